// The pairing QR code read back by a real decoder (zbarimg), the terminal interface of a headless
// receiver, and the one-receiver-per-user socket.
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <future>

#include "controller_fixture.h"
#include "lumacast_ui/tavio_strings.h"
#include "qr_code.h"
#include "single_instance.h"
#include "terminal_interface.h"

using namespace std::chrono_literals;
using tavio::app::QrMatrix;
using testsupport::await;
using testsupport::waitUntil;

namespace {

// Modules drawn 4 pixels each, dark on white.
QString decode(const QImage& image, const QTemporaryDir& dir) {
  // The path is the same on each call, so one directory serves several decodes, each overwriting
  // the last picture. scaled() uses its default fast transformation, which repeats pixels without
  // blending, so module edges stay sharp for the decoder.
  const QString path = dir.filePath("code.png");
  EXPECT_TRUE(image.scaled(image.width() * 4, image.height() * 4).save(path));
  QProcess zbar;
  zbar.start("zbarimg", {"--raw", "-q", path});
  // waitForFinished() also returns false when the program could not be started, so a machine
  // without zbarimg fails here and not just on an empty result. With --raw only the payload is
  // printed; trimmed() drops the newline after it.
  EXPECT_TRUE(zbar.waitForFinished(20000));
  return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The quiet zone is a light border of that many modules on every side: size 37 with quiet 4 gives
// a 45 by 45 image whose first module sits at (4, 4).
QImage moduleImage(const QrMatrix& qr, int quiet) {
  QImage image(qr.size + 2 * quiet, qr.size + 2 * quiet, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < qr.size; ++y)
    for (int x = 0; x < qr.size; ++x)
      if (qr.at(x, y)) image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
  return image;
}

// The terminal drawing turned back into pixels: a block is light, a space dark, half blocks one
// of each.
QImage halfBlockImage(const QString& text) {
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // One text line carries two pixel rows, so the height doubles. The first line sets the width,
  // which means the text needs at least one non-empty line and all lines must be equally long.
  QImage image(lines.first().size(), lines.size() * 2, QImage::Format_Grayscale8);
  for (int row = 0; row < lines.size(); ++row) {
    for (int x = 0; x < lines[row].size(); ++x) {
      const QChar c = lines[row][x];
      // U+2588 is the full block, U+2580 the upper half and U+2584 the lower half. An upper half
      // block therefore gives a light pixel at row * 2 and a dark one at row * 2 + 1.
      const bool topLight = c == QChar(0x2588) || c == QChar(0x2580);
      const bool bottomLight = c == QChar(0x2588) || c == QChar(0x2584);
      image.setPixel(x, row * 2, topLight ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      image.setPixel(x, row * 2 + 1, bottomLight ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  }
  return image;
}

// The %2C and the plus sign have to come back from the decoder exactly as written, because the
// tests compare the whole string without unescaping it.
const QString kLink = "tavio://192.168.1.20:47800?pin=012345&name=Studio+Mac&id=r-123456abc&alt=10.0.0.5%2C172.20.10.2";

TEST(QrCodeTest, DecodesToTheLinkAsModulesAndAsTerminalText) {
  QTemporaryDir dir;
  const auto qr = tavio::app::encodeQr(kLink);
  ASSERT_TRUE(qr);
  // Level L, smallest version: this link needs version 5 (37 modules).
  EXPECT_EQ(qr->size, 37);
  EXPECT_EQ(decode(moduleImage(*qr, 4), dir), kLink);

  const QString text = tavio::app::qrHalfBlocks(*qr);
  // Four rows are added to the 37 of the code, and each line holds two of these 41 rows. The extra
  // 1 rounds up, giving 21 lines.
  EXPECT_EQ(text.count('\n'), (qr->size + 4 + 1) / 2);
  EXPECT_EQ(decode(halfBlockImage(text), dir), kLink);
}

TEST(QrCodeTest, TooLongForAnyVersionGivesNone) {
  // Lower-case letters need the byte mode of QR codes, where even version 40 at level L holds just
  // 2953 bytes.
  EXPECT_FALSE(tavio::app::encodeQr(QString(8000, 'x')));
}

class TerminalTest : public testsupport::ControllerFixture {
 protected:
  void SetUp() override {
    out = std::tmpfile();
    ControllerFixture::SetUp();
  }

  // The terminal is there before the controller starts, as in a headless receiver.
  void prepare() override {
    store->setLanguage("en");
    terminal = std::make_unique<tavio::app::TerminalInterface>(*controller, out);
  }

  void TearDown() override {
    terminal.reset();
    ControllerFixture::TearDown();
    std::fclose(out);
  }

  // Returns all output since the start, not just the new part; callers cut off what they have seen
  // with mid(). The flush and rewind are required between writing and reading one stream, and
  // reading up to the end leaves the position where the next print must continue.
  QString printed() {
    std::fflush(out);
    std::rewind(out);
    QByteArray bytes;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) bytes.append(buffer, static_cast<qsizetype>(n));
    return QString::fromUtf8(bytes);
  }

  std::FILE* out = nullptr;
  std::unique_ptr<tavio::app::TerminalInterface> terminal;
};

TEST_F(TerminalTest, PrintsLinkCodeAndPinAtStartAndAfterEveryChange) {
  terminal->begin();
  const QString pin = controller->phones().pin();
  const QString first = printed();
  EXPECT_TRUE(first.contains(controller->phones().pairingUri() + "\n")) << first.toStdString();
  EXPECT_TRUE(first.contains("PIN: " + pin.left(3) + " " + pin.mid(3) + "\n")) << first.toStdString();
  // For a browser: both links with the PIN in their fragment, and the certificate it will ask about.
  ASSERT_EQ(controller->phones().certificateFingerprint().size(), 95);
  EXPECT_TRUE(first.contains("Browser: https://") &&
              first.contains("Browser: " + controller->phones().browserUri() + "\n"))
      << first.toStdString();
  EXPECT_TRUE(controller->phones().browserUri().endsWith("/#pin=" + pin));
  EXPECT_TRUE(first.contains("Browser over USB: http://localhost:" + QString::number(controller->phones().port()) +
                             "/#pin=" + pin + "\n"))
      << first.toStdString();
  EXPECT_TRUE(
      first.contains("Certificate fingerprint (SHA-256): " + controller->phones().certificateFingerprint() + "\n"))
      << first.toStdString();
  // The code in the output decodes to the link.
  const int start = first.indexOf(QChar(0x2588));
  const int end = first.lastIndexOf(QChar(0x2588)) + 1;
  ASSERT_GT(end, start);
  EXPECT_EQ(decode(halfBlockImage(first.mid(start, end - start)), dir), controller->phones().pairingUri());

  // Nothing changed: nothing printed.
  Q_EMIT controller->phones().changed();
  EXPECT_EQ(printed(), first);

  await(controller->phones().rotatePin());
  const QString second = printed().mid(first.size());
  EXPECT_TRUE(second.contains("PIN: " + controller->phones().pin().left(3))) << second.toStdString();
  EXPECT_TRUE(second.contains(controller->phones().pairingUri()));
  EXPECT_TRUE(second.contains("Browser: " + controller->phones().browserUri() + "\n")) << second.toStdString();
  EXPECT_TRUE(controller->phones().browserUri().endsWith("#pin=" + controller->phones().pin()));

  const qsizetype beforeOff = printed().size();
  await(controller->phones().setRequirePin(false));
  const QString third = printed().mid(beforeOff);
  EXPECT_TRUE(third.contains("\n" + lumacast::TavioStrings("en").t("pinOff") + "\nBrowser: ")) << third.toStdString();

  // Notices are one line each.
  const qsizetype before = printed().size();
  Q_EMIT controller->notices({QStringLiteral("disconnected"), {}, false, QStringLiteral("Pixel")});
  EXPECT_EQ(printed().mid(before), "Disconnected \u2013 Pixel\n");
}

TEST(SingleInstanceTest, SecondStartFindsTheFirstAndAStaleSocketIsTakenOver) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tavio.sock");

  // A receiver that crashed left its socket file behind: nobody answers there.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  tavio::app::SingleInstance first(path);
  EXPECT_FALSE(first.askRunning());
  QString error;
  ASSERT_TRUE(first.listen(&error)) << error.toStdString();
  int shown = 0;
  QByteArray token = "unset";
  QObject::connect(&first, &tavio::app::SingleInstance::showRequested, [&](const QByteArray& given) {
    ++shown;
    token = given;
  });

  // The second start blocks on its socket as a starting process does; the first answers from its
  // event loop.
  auto second = std::async(std::launch::async, [&] { return tavio::app::SingleInstance(path).askRunning(); });
  ASSERT_TRUE(waitUntil([&] { return second.wait_for(0ms) == std::future_status::ready; }));
  EXPECT_TRUE(second.get());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(token, QByteArray());

  // A start from a launcher hands on its activation token.
  auto launched = std::async(std::launch::async, [&] {
    return tavio::app::SingleInstance(path).askRunning("token-from-the-launcher_1");
  });
  ASSERT_TRUE(waitUntil([&] { return launched.wait_for(0ms) == std::future_status::ready; }));
  EXPECT_TRUE(launched.get());
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(token, QByteArray("token-from-the-launcher_1"));

  tavio::app::SingleInstance third(path);
  EXPECT_FALSE(third.listen(&error));
}

}  // namespace
