/*
 * Decides whether a web origin names this machine: the origin is parsed strictly, and its host
 * must be localhost, a loopback address, or a name or address collected beforehand.
 */
#include "lumacast_webrtc/origin_check.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QUrl>

namespace lumacast {

namespace {

QString withoutTrailingDot(QString host) {
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return host;
}

}  // namespace

ComputerNames thisComputer() {
  ComputerNames names;
  names.hostName = QSysInfo::machineHostName().toStdString();
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    QHostAddress plain(address);
    // The scope id names a network interface, which would end up in the text and spoil the
    // comparison.
    plain.setScopeId({});
    names.addresses.push_back(plain.toString().toStdString());
  }
  return names;
}

bool originIsThisComputer(const std::string& origin, const ComputerNames& names) {
  const QUrl url(QString::fromStdString(origin), QUrl::StrictMode);
  // An origin is a scheme, a host and maybe a port: nothing else may be in it.
  if (!url.isValid() || url.scheme().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
      (!url.path().isEmpty() && url.path() != QLatin1String("/"))) {
    return false;
  }
  const QString host = withoutTrailingDot(url.host(QUrl::FullyDecoded).toLower());
  if (host.isEmpty()) return false;
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  if (!address.isNull()) {
    if (address.isLoopback()) return true;
    for (const std::string& local : names.addresses) {
      if (address.isEqual(QHostAddress(QString::fromStdString(local)), QHostAddress::TolerantConversion)) return true;
    }
    // A numeric host is settled here and is not compared with the host name.
    return false;
  }
  const QString hostName = withoutTrailingDot(QString::fromStdString(names.hostName).toLower());
  return !hostName.isEmpty() && host == hostName;
}

}  // namespace lumacast
