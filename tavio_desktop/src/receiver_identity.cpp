/*
 * Gathers the names the receiver's TLS certificate must cover and has the certificate store load
 * an identity or make one. ReceiverPhones asks for it when its server starts and when addresses
 * are refreshed, so the names follow the current state.
 */
#include "receiver_identity.h"

#include <QStandardPaths>
#include <QSysInfo>

#include <ctime>

#include "log.h"

namespace tavio::app {

QString dataDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavio");
}

lumacast::CertificateNames receiverCertificateNames(const QString& receiverName,
                                                    const std::vector<lumacast::LocalAddress>& addresses) {
  lumacast::CertificateNames names;
  names.commonName = "Tavio " + receiverName.toStdString();
  for (const auto& address : addresses) names.ipAddresses.push_back(address.address);
  names.ipAddresses.emplace_back("127.0.0.1");
  names.dnsNames = {"localhost"};
  const std::string host = QSysInfo::machineHostName().toStdString();
  // An empty host name is no usable entry, and "localhost" is already listed.
  if (!host.empty() && host != "localhost") names.dnsNames.push_back(host);
  return names;
}

lumacast::StoredIdentity receiverIdentity(const QString& receiverName,
                                          const std::vector<lumacast::LocalAddress>& addresses) {
  return lumacast::loadOrMakeIdentity(dataDirectory().toStdString(), receiverCertificateNames(receiverName, addresses),
                                      std::time(nullptr),
                                      [](const std::string& line) { logLine(QString::fromStdString(line)); });
}

}  // namespace tavio::app
