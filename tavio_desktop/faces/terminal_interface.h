// The receiver's interface when it runs without a window: the terminal. At start and after every
// change of them it prints the pairing link, its QR code and the PIN, then the browser links and
// the certificate's fingerprint; each notice is one line.
// Main thread.
#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

#include "notice.h"

namespace tavio::app {

class ReceiverController;

class TerminalInterface : public QObject {
  Q_OBJECT

 public:
  // Prints to `out`; call `begin` once the controller has started.
  TerminalInterface(ReceiverController& controller, std::FILE* out);

  void begin();

 private:
  void onChanged();
  void onNotice(const tavio::app::Notice& notice);
  void write(const QString& text);

  ReceiverController& controller_;
  std::FILE* out_;
  bool begun_ = false;
  bool colour_ = false;
  QString shown_;  // the pairing details last printed
};

}  // namespace tavio::app
