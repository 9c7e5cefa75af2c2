// How the pairing details read: the PIN in two groups of three digits. Any thread.
#pragma once

#include <QString>

namespace tavio::app {

// "123456" gives "123 456"; a PIN of another length is shown as it is.
QString groupedPin(const QString& pin);

}  // namespace tavio::app
