/*
 * Loads a key and self-signed certificate from a directory, or makes replacements and stores them.
 * The key is settled first, because a certificate is reused only if it matches that key; a new key
 * therefore forces a new certificate. Failure to store them is logged, and the identity is
 * returned all the same.
 */
#include "lumacast_webrtc/certificate_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace lumacast {

namespace {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// lstat does not follow links, so a dangling symlink counts as present and its replacement is
// logged.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Writes the whole file under a temporary name with `mode` from the start, then renames it over
// the old one, so no reader ever sees a partial file and the key is never readable by others.
bool writeAtomically(const std::string& path, const std::string& content, mode_t mode, std::string& error) {
  const std::string temporary = path + ".new";
  ::unlink(temporary.c_str());
  // O_EXCL insists on a fresh file, hence the unlink before it: a leftover from an interrupted run
  // would make this open fail.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0;  // the umask may have taken bits away; never added any
  std::size_t written = 0;
  while (ok && written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename, so a crash cannot leave the final name on
  // unwritten content.
  ok = ok && ::fsync(fd) == 0;
  // Read before close, which may overwrite errno.
  if (!ok) error = std::strerror(errno);
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// Creates one level at a time: "/a//b" tries "/a/", then "/a/b/", skipping the empty part. Levels
// that exist are accepted as they are; new ones are open to the owner only. On failure errno still
// holds the reason, which the caller logs.
bool makeDirectories(const std::string& directory) {
  std::string path;
  std::stringstream parts(directory);
  std::string part;
  if (!directory.empty() && directory.front() == '/') path = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    path += part + "/";
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Extra names in `have` do no harm and empty wanted names are ignored: losing an address keeps the
// certificate, gaining one replaces it.
bool containsAll(const std::vector<std::string>& have, const std::vector<std::string>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& name) {
    return name.empty() || std::find(have.begin(), have.end(), name) != have.end();
  });
}

}  // namespace

std::string certificatePath(const std::string& directory) { return directory + "/receiver-certificate.pem"; }

std::string keyPath(const std::string& directory) { return directory + "/receiver-key.pem"; }

StoredIdentity loadOrMakeIdentity(const std::string& directory, const CertificateNames& names, std::time_t now,
                                  const std::function<void(const std::string&)>& log) {
  const std::string keyFile = keyPath(directory);
  const std::string certificateFile = certificatePath(directory);
  bool writeKey = false;
  bool writeCertificate = false;

  StoredIdentity stored;
  std::optional<std::string> key = readFile(keyFile);
  if (key && isSoundKey(*key)) {
    stored.identity.keyPem = *key;
  } else {
    if (exists(keyFile)) log("receiver key unreadable, making a new one: " + keyFile);
    stored.identity.keyPem = makeEcKeyPem();
    writeKey = true;
  }

  const std::optional<std::string> certificate = readFile(certificateFile);
  std::optional<CertificateFacts> facts;
  if (certificate) facts = readCertificate(*certificate);
  if (!facts && exists(certificateFile)) log("receiver certificate unreadable, making a new one: " + certificateFile);
  // `facts` is set only when the file was read, so testing it first makes both dereferences valid.
  // Exactly kRenewWithinDays left already means renewal, as the comparison is strict.
  const bool reusable = facts && !writeKey && certificateMatchesKey(*certificate, stored.identity.keyPem) &&
                        facts->notAfter - now > std::time_t{kRenewWithinDays} * 24 * 3600 &&
                        containsAll(facts->ipAddresses, names.ipAddresses) && containsAll(facts->dnsNames, names.dnsNames);
  if (reusable) {
    stored.identity.certificatePem = *certificate;
    stored.facts = *facts;
  } else {
    stored.identity.certificatePem =
        makeSelfSignedCertificatePem(stored.identity.keyPem, names, now, kCertificateDays);
    stored.facts = *readCertificate(stored.identity.certificatePem);
    writeCertificate = true;
  }

  // The key is written first, and if that fails the certificate is not written. A stop between the
  // two leaves a new key beside an old certificate, which the next load finds mismatched and
  // replaces.
  if (writeKey || writeCertificate) {
    std::string error;
    if (!makeDirectories(directory)) {
      log("cannot create " + directory + ": " + std::strerror(errno));
    } else if ((writeKey && !writeAtomically(keyFile, stored.identity.keyPem, 0600, error)) ||
               (writeCertificate && !writeAtomically(certificateFile, stored.identity.certificatePem, 0644, error))) {
      log("cannot store the receiver certificate in " + directory + ": " + error);
    }
  }
  return stored;
}

}  // namespace lumacast
