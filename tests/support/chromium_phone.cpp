#include "chromium_phone.h"

#include <QUrlQuery>

ChromiumPhone::ChromiumPhone(int port, const std::string& codec)
    : ChromiumPhone(port, ChromiumPhoneOptions{.codec = codec}) {}

ChromiumPhone::ChromiumPhone(int port, const ChromiumPhoneOptions& options) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("port"), QString::number(port));
  query.addQueryItem(QStringLiteral("codec"), QString::fromStdString(options.codec));
  query.addQueryItem(QStringLiteral("device"), QString::fromStdString(options.deviceId));
  query.addQueryItem(QStringLiteral("name"), QString::fromStdString(options.name));
  query.addQueryItem(QStringLiteral("pin"), QString::fromStdString(options.pin));
  query.addQueryItem(QStringLiteral("width"), QString::number(options.width));
  query.addQueryItem(QStringLiteral("height"), QString::number(options.height));
  QUrl url = QUrl::fromLocalFile(QStringLiteral(TAVIO_PHONE_PAGE));
  url.setQuery(query);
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
                  QStringLiteral("--user-data-dir=") + profile_.path(), url.toString(QUrl::FullyEncoded)});
  process_.waitForStarted();
}

void ChromiumPhone::kill() {
  process_.kill();
  process_.waitForFinished(5000);
}

ChromiumPhone::~ChromiumPhone() {
  if (!running()) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}
