// The status pill's items, in order, each present only when it has something to say: REC while
// recording, the link (transport icon and phone name), latency, bit rate, frame size and rate,
// battery. The pill draws a thin divider between neighbouring items. Plain functions on values;
// any thread.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "lumacast_protocol/stats.h"
#include "lumacast_ui/tavio_strings.h"
#include "rows/stage_text.h"

namespace tavio::app {

struct PillState {
  QString name;
  lumacast::LinkStats stats;
  bool recording = false;
  std::optional<int> batteryPercent;
  bool charging = false;
};

struct PillItem {
  QString icon;  // lumacast_ui's icon name, drawn before the text in the text's colour; empty: none
  QString text;
  TextTone tone = TextTone::normal;
  QString tooltip;      // empty: none
  bool strong = false;  // headline weight: REC and the phone's name
  // Gives way (cut with an ellipsis) when the pill has less room than it asks for: the name.
  bool elides = false;

  bool operator==(const PillItem&) const = default;
};

std::vector<PillItem> pillItems(const lumacast::TavioStrings& strings, const PillState& state);

// The pill read as one text, as a screen reader says it: the items in order, each after its
// tooltip where it has one ("Latency 83 ms"), separated by commas.
QString pillText(const std::vector<PillItem>& items);

}  // namespace tavio::app
