// Making and reading the receiver's own TLS identity with OpenSSL: an ECDSA P-256 key, a
// self-signed X.509 server certificate naming the receiver's addresses, and the facts the rest
// of the receiver needs from a certificate (expiry, names, fingerprints). Plain functions with no
// state; callable from any thread.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace lumacast {

// A certificate and its private key, both PEM.
struct TlsIdentity {
  std::string certificatePem;
  std::string keyPem;
};

struct CertificateNames {
  std::string commonName;
  std::vector<std::string> ipAddresses;  // dotted IPv4
  std::vector<std::string> dnsNames;
};

struct CertificateFacts {
  std::time_t notAfter = 0;
  std::vector<std::string> ipAddresses;
  std::vector<std::string> dnsNames;
  // SHA-256 of the whole certificate, upper-case hex bytes joined by colons (as browsers show it).
  std::string sha256Fingerprint;
  // Base64 SHA-256 of the SubjectPublicKeyInfo (what certificate pinning lists take).
  std::string spkiSha256Base64;
};

// A fresh ECDSA P-256 private key (PKCS#8 PEM).
std::string makeEcKeyPem();

// Whether the PEM holds an ECDSA P-256 private key.
bool isSoundKey(const std::string& keyPem);

// A self-signed certificate for the key, valid from `now` for `validDays`, for TLS servers.
// Throws std::runtime_error when OpenSSL refuses (an unreadable key, say).
std::string makeSelfSignedCertificatePem(const std::string& keyPem, const CertificateNames& names, std::time_t now,
                                         int validDays);

// The facts of a PEM certificate, or nothing when it cannot be read.
std::optional<CertificateFacts> readCertificate(const std::string& certificatePem);

// Whether the certificate carries the public half of the key.
bool certificateMatchesKey(const std::string& certificatePem, const std::string& keyPem);

}  // namespace lumacast
