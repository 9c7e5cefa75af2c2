/*
 * Makes and reads the PEM key and certificate of a local TLS server with OpenSSL. A P-256 key is
 * generated first, and a certificate is then built around that key and signed with it. The reading
 * side pulls expiry, names and fingerprints out of a stored certificate and tells whether a stored
 * key and certificate belong together. Making throws std::runtime_error when a checked step fails,
 * while reading reports failure through its return value.
 */
#include "lumacast_webrtc/self_signed.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <memory>
#include <stdexcept>

namespace lumacast {

namespace {

// Turns an OpenSSL free function into a deleter type without state, so the pointers below stay as
// small as raw ones.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

// The BIO reads straight from the string's memory without copying it, so pem must outlive the
// returned Bio.
Bio readBio(const std::string& pem) { return Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))); }

std::string drain(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO, so they are copied out before it is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

// Gives a null pointer for text that holds no readable private key; callers must test it.
PKey readKey(const std::string& pem) {
  Bio bio = readBio(pem);
  return PKey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Cert readCert(const std::string& pem) {
  Bio bio = readBio(pem);
  return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Two upper-case digits for each byte with colons between: the bytes 10 and 255 become "0A:FF".
std::string colonHex(const unsigned char* bytes, unsigned length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    if (i) out += ':';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// A common name is at most 64 characters; cut on a UTF-8 boundary.
std::string boundedCommonName(std::string name) {
  if (name.size() <= 64) return name;
  // name[cut] is the first byte dropped. With 63 ASCII letters and a two-byte "é", byte 64 is a
  // continuation byte, so cut steps back to 63 and the whole letter goes.
  std::size_t cut = 64;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name;
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate stands as both issuer and subject. The "hash" key identifier is computed from
  // the subject's public key, so the key must be set before this is called.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Extension ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  // X509_add_ext stores a copy, so ext still frees its own object.
  check(ext && X509_add_ext(cert, ext.get(), -1), "extension");
}

void addAlternativeNames(X509* cert, const CertificateNames& names) {
  Names general(sk_GENERAL_NAME_new_null());
  for (const std::string& ip : names.ipAddresses) {
    unsigned char raw[4];
    // Only IPv4 literals pass; an IPv6 address or other text is left out of the certificate
    // without an error.
    if (inet_pton(AF_INET, ip.c_str(), raw) != 1) continue;
    GENERAL_NAME* name = GENERAL_NAME_new();
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(octets, raw, 4);
    // Ownership moves inwards: name takes the octets, and the push hands name to general, which
    // frees them all together.
    GENERAL_NAME_set0_value(name, GEN_IPADD, octets);
    sk_GENERAL_NAME_push(general.get(), name);
  }
  for (const std::string& dns : names.dnsNames) {
    if (dns.empty()) continue;
    GENERAL_NAME* name = GENERAL_NAME_new();
    ASN1_IA5STRING* text = ASN1_IA5STRING_new();
    ASN1_STRING_set(text, dns.data(), static_cast<int>(dns.size()));
    GENERAL_NAME_set0_value(name, GEN_DNS, text);
    sk_GENERAL_NAME_push(general.get(), name);
  }
  // The list is encoded into the certificate here, so general can be freed on return.
  check(X509_add1_ext_i2d(cert, NID_subject_alt_name, general.get(), 0, X509V3_ADD_REPLACE) == 1,
        "alternative names");
}

}  // namespace

std::string makeEcKeyPem() {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  Bio out(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase are given, so the key is written unencrypted.
  check(PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key output");
  return drain(out.get());
}

// Accepts just the kind of key that makeEcKeyPem produces. OpenSSL reports the P-256 group as
// "prime256v1"; an EC key on another curve, such as secp384r1, is turned down.
bool isSoundKey(const std::string& keyPem) {
  PKey key = readKey(keyPem);
  if (!key || !EVP_PKEY_is_a(key.get(), "EC")) return false;
  char group[64] = {};
  std::size_t length = 0;
  if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &length) != 1) return false;
  return std::string(group, length) == "prime256v1";
}

std::string makeSelfSignedCertificatePem(const std::string& keyPem, const CertificateNames& names, std::time_t now,
                                         int validDays) {
  PKey key = readKey(keyPem);
  check(key != nullptr, "unreadable key");
  Cert cert(X509_new());
  // The version field counts from zero, so 2 means X.509 v3, which extensions require.
  check(X509_set_version(cert.get(), 2) == 1, "version");

  // A random positive 127-bit serial: browsers refuse a certificate that reuses a serial with
  // the same issuer name, which a remade certificate would otherwise do.
  unsigned char serialBytes[16];
  check(RAND_bytes(serialBytes, sizeof serialBytes) == 1, "serial");
  // Clearing the top bit keeps the number below 2^127: a first byte of 0xFF becomes 0x7F.
  serialBytes[0] &= 0x7F;
  std::unique_ptr<BIGNUM, Deleter<BN_free>> serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
  check(serial && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())), "serial");

  std::time_t start = now;
  check(X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &start) != nullptr, "validity");
  // Both ends are counted from the same start, so validDays of 30 ends exactly 30 days after now.
  check(X509_time_adj_ex(X509_getm_notAfter(cert.get()), validDays, 0, &start) != nullptr, "validity");

  X509_NAME* subject = X509_get_subject_name(cert.get());
  const std::string cn = boundedCommonName(names.commonName);
  check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                                   -1, -1, 0) == 1,
        "subject");
  // Self-signed means that issuer and subject are equal. The name is copied, so the common name
  // must already be in it.
  check(X509_set_issuer_name(cert.get(), subject) == 1, "issuer");
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

  addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), NID_subject_key_identifier, "hash");
  addAlternativeNames(cert.get(), names);

  // The signature covers all the fields above, so it has to come last; a later change would
  // invalidate it.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");
  Bio out(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(out.get(), cert.get()) == 1, "certificate output");
  return drain(out.get());
}

// Returns nothing if the certificate, its expiry or either digest cannot be read. Missing
// alternative names are no failure and leave both lists empty.
std::optional<CertificateFacts> readCertificate(const std::string& certificatePem) {
  Cert cert = readCert(certificatePem);
  if (!cert) return std::nullopt;
  CertificateFacts facts;

  std::tm expiry{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &expiry) != 1) return std::nullopt;
  // Certificate times are in UTC, hence timegm and not mktime, which would apply the local time
  // zone.
  facts.notAfter = timegm(&expiry);

  Names names(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr)));
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    int type = 0;
    const auto* value = static_cast<const ASN1_STRING*>(GENERAL_NAME_get0_value(name, &type));
    // Four bytes is an IPv4 address; a 16-byte IPv6 entry is passed over.
    if (type == GEN_IPADD && ASN1_STRING_length(value) == 4) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, ASN1_STRING_get0_data(value), text, sizeof text);
      facts.ipAddresses.emplace_back(text);
    } else if (type == GEN_DNS) {
      // ASN.1 strings carry their own length, which is used here in place of a terminator.
      facts.dnsNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                                  static_cast<std::size_t>(ASN1_STRING_length(value)));
    }
  }

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1) return std::nullopt;
  facts.sha256Fingerprint = colonHex(digest, length);

  unsigned char* spki = nullptr;
  // With spki null, OpenSSL allocates the buffer itself, and it must be freed before either return
  // below.
  const int spkiLength = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &spki);
  if (spkiLength <= 0) return std::nullopt;
  const bool hashed = EVP_Digest(spki, static_cast<std::size_t>(spkiLength), digest, &length, EVP_sha256(), nullptr);
  OPENSSL_free(spki);
  if (!hashed) return std::nullopt;
  // Base64 turns each started group of three bytes into four characters, plus a terminator: a
  // 32-byte SHA-256 digest gives 44 characters, and written leaves the terminator out.
  unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int written = EVP_EncodeBlock(base64, digest, static_cast<int>(length));
  facts.spkiSha256Base64.assign(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(written));
  return facts;
}

// Unreadable input on either side counts as no match.
bool certificateMatchesKey(const std::string& certificatePem, const std::string& keyPem) {
  Cert cert = readCert(certificatePem);
  PKey key = readKey(keyPem);
  return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

}  // namespace lumacast
