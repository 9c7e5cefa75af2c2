// Headless Chromium playing the phone: loads the test phone page with a fake camera and
// microphone. Runs inside the test's private network namespace.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

class ChromiumPhone {
 public:
  ChromiumPhone(int port, const std::string& codec);
  ~ChromiumPhone();
  bool running() const { return process_.state() != QProcess::NotRunning; }

 private:
  QTemporaryDir profile_;
  QProcess process_;
};
