// How an audio device's label fits its drop-down option: long labels are cut with an ellipsis.
// Any thread.
#pragma once

#include <QString>

namespace tavio::app {

// A label of up to 34 characters whole; a longer one as its first 33 characters and "…".
QString shortDeviceLabel(const QString& label);

}  // namespace tavio::app
