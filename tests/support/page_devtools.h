// Evaluates script in the page a headless Chromium shows, over the DevTools protocol: the browser
// runs with --remote-debugging-port=0 and writes the port it took into its profile. For tests
// that act on a page as its user would (typing into a field) or call into its modules. Runs on the
// test's Qt event loop.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QWebSocket>

#include <chrono>
#include <optional>

class PageDevTools {
 public:
  // Chromium's command-line argument this needs.
  static constexpr const char* kArgument = "--remote-debugging-port=0";

  // Connects to the page of the browser whose profile is `profileDir` once it is up.
  bool connect(const QString& profileDir, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // The value of the expression (a promise is awaited), or nothing when it threw or timed out.
  std::optional<QJsonValue> evaluate(const QString& expression, std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  QWebSocket socket_;
  int nextId_ = 1;
};
