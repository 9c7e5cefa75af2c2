// Headless Chromium playing the phone: loads the test phone page (served over HTTP on loopback),
// or any other address given, with a fake camera and microphone. Runs inside the test's private
// network namespace.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

struct ChromiumPhoneOptions {
  std::string codec;  // "VP8", "VP9", "H264"; empty leaves Chromium's own order
  std::string deviceId = "test-phone";
  std::string name = "Test Phone";
  std::string pin;
  int width = 1280;  // the size asked of the fake camera
  int height = 720;
  // A Y4M file the fake camera plays (looped) instead of its own moving pattern; empty keeps it.
  std::string videoFile;
  // Reports the sender's figures and the transport in use once a second ("outbound").
  bool reportStats = false;
  // An address to load in place of the test phone page (which the fields above configure), and
  // further command-line arguments.
  std::string url;
  std::vector<std::string> arguments;
};

class ChromiumPhone {
 public:
  ChromiumPhone(int port, const std::string& codec);
  ChromiumPhone(int port, const ChromiumPhoneOptions& options);
  ~ChromiumPhone();
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // Ends the browser at once, as a phone that goes away without saying goodbye.
  void kill();
  // Stops the browser and all its processes (SIGSTOP): its sockets stay open and nothing
  // answers, as a phone that froze or lost its network without closing anything.
  void freeze();
  // The browser's processes (Chromium runs several), for CPU accounting.
  qint64 processId() const { return process_.processId(); }

 private:
  QTemporaryDir profile_;
  QProcess pages_;
  QProcess process_;
  std::vector<qint64> frozen_;
};
