// The receiver's own TLS identity on disk: made at the first start, reused by later starts, and
// made afresh when the certificate expires within 30 days, cannot be read, does not carry the key,
// or lacks one of the names it must carry (the key is kept whenever it is sound). The key file is
// mode 0600; both files are replaced atomically. Plain functions; call from one thread at a time.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "lumacast_webrtc/self_signed.h"

namespace lumacast {

constexpr int kCertificateDays = 397;
constexpr int kRenewWithinDays = 30;

struct StoredIdentity {
  TlsIdentity identity;
  CertificateFacts facts;
};

// Where the two files live inside the directory.
std::string certificatePath(const std::string& directory);
std::string keyPath(const std::string& directory);

// The identity for these names, read from `directory` or made (and written there). `log` gets
// one line (no prefix) for each file found unreadable and for a write that failed; a failed write still
// gives a working identity for this run. Throws only when OpenSSL cannot make a key at all.
StoredIdentity loadOrMakeIdentity(const std::string& directory, const CertificateNames& names, std::time_t now,
                                  const std::function<void(const std::string&)>& log);

}  // namespace lumacast
