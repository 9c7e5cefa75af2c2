// The assembled receiver's recordings and snapshots with a Chromium phone, against a private sound
// server (with_camera_services.sh with TAVIO_TEST_SOUND=1) in a private mount namespace: a
// recording hears the chosen output, not a microphone described like it, and is saved only once
// complete; a snapshot that does not fit on its disk leaves no file.
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "movie_probe.h"
#include "receiver_harness.h"

using namespace std::chrono_literals;
using testsupport::await;
using testsupport::waitUntil;

namespace {

const auto* const nativePlugin = ::testing::AddGlobalTestEnvironment(new receivertest::NativePlugin);

// The output the phone plays on, and a microphone with the same description.
constexpr char kSpeakers[] = "tavio_test_speakers";
constexpr char kLookalike[] = "tavio_test_lookalike";

QString pactl(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(' ').toStdString();
  EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The name of every source some stream records from, as the sound server lists them.
QStringList recordedSources() {
  QMap<QString, QString> names;
  for (const QString& line : pactl({"list", "short", "sources"}).split('\n', Qt::SkipEmptyParts)) {
    const QStringList columns = line.split('\t');
    if (columns.size() > 1) names.insert(columns[0], columns[1]);
  }
  QStringList recorded;
  for (const QString& line : pactl({"list", "short", "source-outputs"}).split('\n', Qt::SkipEmptyParts)) {
    const QStringList columns = line.split('\t');
    if (columns.size() > 1) recorded << names.value(columns[1], columns[1]);
  }
  return recorded;
}

// Whether this process has a mount namespace of its own (unshare -m), which a process it descends
// from does not share: mounts made here then never reach the rest of the machine.
bool ownMountNamespace() {
  std::error_code error;
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/ns/mnt", error);
  if (error) return false;
  for (pid_t pid = ::getppid(); pid > 1;) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::filesystem::path theirs = std::filesystem::read_symlink(proc + "/ns/mnt", error);
    if (error) return false;
    if (theirs != own) return true;
    std::ifstream stat(proc + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || std::sscanf(line.c_str() + end + 1, " %*c %d", &pid) != 1) return false;
  }
  return false;
}

class ReceiverCaptureTest : public receivertest::ReceiverHarness {
 protected:
  // The sound server's socket is in the wrapper's runtime directory.
  bool ownRuntimeDirectory() const override { return false; }

  void SetUp() override {
    ReceiverHarness::SetUp();
    QObject::connect(controller(), &tavio::app::ReceiverController::notices, controller(),
                     [this](const tavio::app::Notice& notice) { notices.push_back(notice); });
  }

  // A small phone (only its sound and some picture matter), shown.
  void showPhone() {
    ChromiumPhoneOptions options;
    options.deviceId = "capture";
    options.codec = "VP8";
    options.width = 320;
    options.height = 240;
    phone(std::move(options));
    ASSERT_TRUE(waitUntil([&] { return controller()->phones().active() != nullptr; }, 60s));
    ASSERT_TRUE(showing(controller()->phones().active()));
  }

  std::vector<tavio::app::Notice> notices;
};

TEST_F(ReceiverCaptureTest, RecordingHearsTheChosenOutputNotAMicrophoneOfItsNameAndIsSavedWhenComplete) {
  ASSERT_FALSE(qgetenv("TAVIO_TEST_DEFAULT_SINK").isEmpty()) << "run under with_camera_services.sh with TAVIO_TEST_SOUND=1";
  // A sound card's speakers and its microphone, described alike; the microphone hears only the
  // default output, where nothing plays.
  pactl({"load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(kSpeakers),
         "sink_properties=device.description=Speakers"});
  pactl({"load-module", "module-remap-source", QStringLiteral("source_name=%1").arg(kLookalike),
         QStringLiteral("master=%1.monitor").arg(QString::fromLocal8Bit(qgetenv("TAVIO_TEST_DEFAULT_SINK"))),
         "source_properties=device.description=Speakers"});
  showPhone();
  await(controller()->audio().refresh());
  await(controller()->audio().select(std::string(kSpeakers)));
  ASSERT_EQ(controller()->audio().outputId(), std::optional<std::string>(kSpeakers));

  // At the notice the movie must already be complete: read it there, before anything else runs.
  std::vector<std::string> boxesAtNotice;
  QStringList filesAtNotice;
  QObject::connect(controller(), &tavio::app::ReceiverController::notices, controller(),
                   [&](const tavio::app::Notice& notice) {
                     if (notice.key != QStringLiteral("recordingSaved") || !notice.detail) return;
                     boxesAtNotice = moviecheck::TopLevelBoxes(notice.detail->toStdString());
                     filesAtNotice = QFileInfo(*notice.detail).dir().entryList(QDir::Files | QDir::Hidden);
                   });
  await(controller()->output().toggleRecording());
  ASSERT_TRUE(controller()->output().recording());
  // The recorder reads the speakers' monitor, and nothing reads the microphone (the microphone
  // itself reads the default output's monitor).
  const QString monitor = QStringLiteral("%1.monitor").arg(kSpeakers);
  ASSERT_TRUE(waitUntil([&] { return recordedSources().contains(monitor); }, 20s)) << recordedSources().join(' ').toStdString();
  EXPECT_FALSE(recordedSources().contains(kLookalike));
  // Long enough for several of the phone's beeps (one a second).
  testsupport::pump(6s);
  await(controller()->output().toggleRecording());
  EXPECT_FALSE(controller()->output().recording());

  const auto saved = std::find_if(notices.begin(), notices.end(),
                                  [](const tavio::app::Notice& n) { return n.key == QStringLiteral("recordingSaved"); });
  ASSERT_NE(saved, notices.end());
  ASSERT_TRUE(saved->detail);
  const std::string movie = saved->detail->toStdString();
  EXPECT_EQ(std::count(boxesAtNotice.begin(), boxesAtNotice.end(), "moov"), 1);
  EXPECT_EQ(std::count(boxesAtNotice.begin(), boxesAtNotice.end(), "moof"), 0);
  EXPECT_EQ(filesAtNotice.join(' ').toStdString(), QFileInfo(*saved->detail).fileName().toStdString());
  ASSERT_EQ(moviecheck::Stream(moviecheck::Streams(movie), "audio")["codec_name"], "aac");
  const double loudest = moviecheck::MaxVolume(movie);
  std::printf("sound in the movie: loudest %.1f dB, mean %.1f dB\n", loudest, moviecheck::MeanVolume(movie));
  EXPECT_GT(loudest, -30) << "the phone's beeps are missing";
}

TEST_F(ReceiverCaptureTest, ASnapshotThatDoesNotFitLeavesNoFileAndSaysSo) {
  // The mount below must stay inside this test's own mount namespace.
  ASSERT_TRUE(ownMountNamespace()) << "run under unshare -m";
  showPhone();
  // How large a snapshot is, on a disk with room.
  await(controller()->output().snapshot());
  ASSERT_FALSE(notices.empty());
  ASSERT_EQ(notices.back().key, "snapshotSaved");
  const QString first = *notices.back().detail;
  const qint64 size = QFileInfo(first).size();
  const QString folder = QFileInfo(first).absolutePath();
  ASSERT_TRUE(QFile::remove(first));

  // The pictures folder on a small disk filled up to less than half a snapshot: a write that
  // stops part way would leave a truncated picture.
  const std::string mountPoint = folder.toStdString();
  ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
  {
    const std::string filler = mountPoint + "/filler";
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
    }
    std::fclose(file);
    const auto room = static_cast<std::uintmax_t>(std::max<qint64>(4096, size / 2 / 4096 * 4096));
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - room);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &disk), 0);
    const qint64 free = static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
    ASSERT_GT(free, 0);
    ASSERT_LT(free, size) << "the snapshot would fit";
  }

  const std::size_t before = notices.size();
  await(controller()->output().snapshot());
  ASSERT_EQ(notices.size(), before + 1);
  EXPECT_EQ(notices.back().key, "snapshotFailed");
  EXPECT_TRUE(notices.back().error);
  EXPECT_EQ(notices.back().detail, QStringLiteral("Cannot write the image"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "filler");
  ::umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace
