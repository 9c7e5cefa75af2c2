// lumacast_protocol: the Qt-free wire protocol between phone and receiver.
//  - messages.h: the signalling messages (TavioMessage) and their JSON codec, DecodeError.
//  - camera_settings.h: the phone camera's settings record, its JSON and patch merging.
//  - caps.h: the phone's device capabilities.
//  - quality.h: the video bit rate of a stream profile.
//  - pairing.h: the pairing PIN and the "tavio://" pairing link.
#pragma once

#include "lumacast_protocol/camera_settings.h"
#include "lumacast_protocol/caps.h"
#include "lumacast_protocol/decode_error.h"
#include "lumacast_protocol/messages.h"
#include "lumacast_protocol/pairing.h"
#include "lumacast_protocol/quality.h"
