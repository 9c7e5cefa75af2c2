/*
 * Runs the browser as a child process for as long as the object lives. The constructor passes the
 * port and codec to the page in its URL and waits for the process to start, not for the page to
 * connect.
 */
#include "chromium_phone.h"

ChromiumPhone::ChromiumPhone(int port, const std::string& codec) {
  const QString url = QStringLiteral("file://%1?port=%2&codec=%3")
                          .arg(QStringLiteral(TAVIO_PHONE_PAGE))
                          .arg(port)
                          .arg(QString::fromStdString(codec));
  // Discarded output does not pile up in QProcess's buffers.
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(QProcess::nullDevice());
  // Without --allow-loopback-in-peer-connection Chromium gathers no loopback candidates.
  process_.start(QStringLiteral("chromium"),
                 {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                  QStringLiteral("--use-fake-device-for-media-stream=fps=30"),
                  QStringLiteral("--use-fake-ui-for-media-stream"),
                  QStringLiteral("--allow-loopback-in-peer-connection"),
                  QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                  QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
                  QStringLiteral("--user-data-dir=") + profile_.path(), url});
  process_.waitForStarted();
}

ChromiumPhone::~ChromiumPhone() {
  // Asks for an orderly exit first and kills after five seconds, so the browser has stopped using
  // its profile directory before that is removed.
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}
