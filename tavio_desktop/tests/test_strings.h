// The app's string table in both languages, for tests that check the texts a model builds.
#pragma once

#include <QString>

#include "lumacast_ui/tavio_strings.h"

namespace testsupport {

inline const lumacast::TavioStrings kEnglish(QStringLiteral("en"));
inline const lumacast::TavioStrings kTurkish(QStringLiteral("tr"));

}  // namespace testsupport
