// The receiver's own TLS certificate for its current name and addresses, kept under the XDG data
// directory ($XDG_DATA_HOME/Tavio, by default ~/.local/share/Tavio). Main thread.
#pragma once

#include <QString>

#include <vector>

#include "lumacast_webrtc/certificate_store.h"
#include "lumacast_webrtc/net.h"

namespace tavio::app {

// $XDG_DATA_HOME/Tavio.
QString dataDirectory();

// The names the certificate must carry: every ranked address, 127.0.0.1, localhost and the host name.
lumacast::CertificateNames receiverCertificateNames(const QString& receiverName,
                                                    const std::vector<lumacast::LocalAddress>& addresses);

// Read from the data directory or made there; problems are logged and never fatal.
lumacast::StoredIdentity receiverIdentity(const QString& receiverName,
                                          const std::vector<lumacast::LocalAddress>& addresses);

}  // namespace tavio::app
