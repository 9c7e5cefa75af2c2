#include "lumacast_webrtc/certificate_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using lumacast::CertificateNames;
using lumacast::loadOrMakeIdentity;

constexpr std::time_t kDay = 24 * 3600;
const std::time_t kNow = 1'800'000'000;

const CertificateNames kNames{"Tavio Desk", {"192.168.1.20", "127.0.0.1"}, {"localhost", "desk"}};

struct Logged {
  std::vector<std::string> lines;
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

class CertificateStoreTest : public ::testing::Test {
 protected:
  std::string dir() const { return (tmp_.path() + "/share/Tavio").toStdString(); }
  lumacast::StoredIdentity load(const CertificateNames& names = kNames, std::time_t now = kNow) {
    return loadOrMakeIdentity(dir(), names, now, log_.sink());
  }
  void overwrite(const std::string& path, const QByteArray& content) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  QTemporaryDir tmp_;
  Logged log_;
};

TEST_F(CertificateStoreTest, MadeOnceKeptPrivateAndReused) {
  const auto first = load();
  EXPECT_EQ(first.facts.notAfter, kNow + lumacast::kCertificateDays * kDay);
  EXPECT_EQ(first.facts.ipAddresses, kNames.ipAddresses);
  EXPECT_EQ(first.facts.dnsNames, kNames.dnsNames);
  struct stat key {};
  ASSERT_EQ(::stat(lumacast::keyPath(dir()).c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 07777, 0600u);
  struct stat folder {};
  ASSERT_EQ(::stat(dir().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0077, 0u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(lumacast::keyPath(dir()) + ".new")));

  // Later starts, one of them a year on, give the very same certificate.
  for (const std::time_t later : {kNow + 1, kNow + 300 * kDay}) {
    const auto again = load(kNames, later);
    EXPECT_EQ(again.facts.sha256Fingerprint, first.facts.sha256Fingerprint);
    EXPECT_EQ(again.identity.certificatePem, first.identity.certificatePem);
    EXPECT_EQ(again.identity.keyPem, first.identity.keyPem);
  }
  // Fewer addresses than the certificate names are fine too.
  EXPECT_EQ(load({"Tavio Desk", {"127.0.0.1"}, {"localhost"}}).facts.sha256Fingerprint, first.facts.sha256Fingerprint);
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(CertificateStoreTest, RemadeWithTheSameKeyWhenExpiringOrMissingAName) {
  struct Case {
    const char* what;
    CertificateNames names;
    std::time_t now;
  } cases[] = {
      {"expires within 30 days", kNames, kNow + (lumacast::kCertificateDays - 29) * kDay},
      {"an address is missing", {"Tavio Desk", {"192.168.1.20", "10.0.0.7", "127.0.0.1"}, {"localhost", "desk"}}, kNow},
      {"the host name is missing", {"Tavio Desk", {"127.0.0.1"}, {"localhost", "desk-renamed"}}, kNow},
  };
  for (const auto& c : cases) {
    QDir(QString::fromStdString(dir())).removeRecursively();
    const auto first = load();
    const auto remade = load(c.names, c.now);
    EXPECT_NE(remade.facts.sha256Fingerprint, first.facts.sha256Fingerprint) << c.what;
    EXPECT_EQ(remade.identity.keyPem, first.identity.keyPem) << c.what;
    EXPECT_EQ(remade.facts.spkiSha256Base64, first.facts.spkiSha256Base64) << c.what;
    EXPECT_EQ(remade.facts.notAfter, c.now + lumacast::kCertificateDays * kDay) << c.what;
    EXPECT_EQ(remade.facts.ipAddresses, c.names.ipAddresses) << c.what;
    // And it is what the next start finds.
    EXPECT_EQ(load(c.names, c.now).facts.sha256Fingerprint, remade.facts.sha256Fingerprint) << c.what;
  }
  EXPECT_TRUE(log_.lines.empty());
}

TEST_F(CertificateStoreTest, UnreadableFilesAreReplacedAndReportedOnce) {
  struct Case {
    bool key;  // which file is spoilt
    QByteArray content;
  } cases[] = {
      {false, "not a certificate"},
      {false, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"},
      {false, ""},
      {true, "-----BEGIN PRIVATE KEY-----\ngarbage\n-----END PRIVATE KEY-----\n"},
      {true, QByteArray(5000, '\xff')},
  };
  for (const auto& c : cases) {
    QDir(QString::fromStdString(dir())).removeRecursively();
    const auto first = load();
    overwrite(c.key ? lumacast::keyPath(dir()) : lumacast::certificatePath(dir()), c.content);
    log_.lines.clear();
    const auto replaced = load();
    ASSERT_EQ(log_.lines.size(), 1u) << c.content.left(20).toStdString();
    EXPECT_NE(log_.lines[0].find(c.key ? "receiver key unreadable" : "receiver certificate unreadable"),
              std::string::npos);
    EXPECT_TRUE(lumacast::certificateMatchesKey(replaced.identity.certificatePem, replaced.identity.keyPem));
    // A sound key survives a spoilt certificate.
    EXPECT_EQ(replaced.identity.keyPem == first.identity.keyPem, !c.key);
    log_.lines.clear();
    EXPECT_EQ(load().facts.sha256Fingerprint, replaced.facts.sha256Fingerprint);
    EXPECT_TRUE(log_.lines.empty());
  }
}

TEST_F(CertificateStoreTest, AnUnwritablePlaceStillGivesAnIdentity) {
  // The directory is a file, or the certificate's place is taken by a directory.
  overwrite((tmp_.path() + "/share").toStdString(), "a file");
  auto identity = load();
  EXPECT_TRUE(lumacast::certificateMatchesKey(identity.identity.certificatePem, identity.identity.keyPem));
  ASSERT_EQ(log_.lines.size(), 1u);
  EXPECT_NE(log_.lines[0].find("cannot create"), std::string::npos);

  QFile::remove(tmp_.path() + "/share");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lumacast::certificatePath(dir()))));
  log_.lines.clear();
  identity = load();
  EXPECT_TRUE(lumacast::certificateMatchesKey(identity.identity.certificatePem, identity.identity.keyPem));
  EXPECT_FALSE(log_.lines.empty());
}

TEST(SelfSignedTest, CertificateFactsAgreeWithQtAndOpenSslTools) {
  const std::string key = lumacast::makeEcKeyPem();
  EXPECT_TRUE(lumacast::isSoundKey(key));
  EXPECT_FALSE(lumacast::isSoundKey("nothing"));
  const std::string pem = lumacast::makeSelfSignedCertificatePem(key, kNames, kNow, 397);
  const auto facts = lumacast::readCertificate(pem);
  ASSERT_TRUE(facts);

  const QSslCertificate qt(QByteArray::fromStdString(pem), QSsl::Pem);
  ASSERT_FALSE(qt.isNull());
  EXPECT_EQ(facts->sha256Fingerprint, qt.digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString());
  EXPECT_EQ(qt.subjectInfo(QSslCertificate::CommonName), QStringList{"Tavio Desk"});
  EXPECT_EQ(qt.issuerDisplayName(), qt.subjectDisplayName());
  EXPECT_EQ(qt.publicKey().algorithm(), QSsl::Ec);
  EXPECT_EQ(qt.expiryDate().toSecsSinceEpoch(), kNow + 397 * kDay);

  // The key hash Chromium's pinning flag takes, as the openssl tool computes it.
  QProcess tool;
  tool.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("openssl x509 -pubkey -noout | openssl pkey -pubin "
                                                                          "-outform der | openssl dgst -sha256 -binary | base64")});
  tool.write(QByteArray::fromStdString(pem));
  tool.closeWriteChannel();
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(facts->spkiSha256Base64, tool.readAllStandardOutput().trimmed().toStdString());

  // A long name is cut to the 64 characters a common name may have, not refused.
  CertificateNames named = kNames;
  named.commonName = "Tavio " + std::string(30, 'x') + "\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7";
  const QSslCertificate cut(QByteArray::fromStdString(lumacast::makeSelfSignedCertificatePem(key, named, kNow, 1)), QSsl::Pem);
  EXPECT_TRUE(cut.subjectInfo(QSslCertificate::CommonName).value(0).startsWith("Tavio xxx"));
  EXPECT_FALSE(lumacast::certificateMatchesKey(pem, lumacast::makeEcKeyPem()));
}

}  // namespace
