#include "adb_bridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <array>
#include <memory>

#include <qcoro/qcorosignal.h>

#include "lumacast_webrtc/ice_tcp.h"
#include "toolkit/detached.h"

namespace tavio::app {

namespace {

// Runs one command (never through a shell) and gives its standard output when it ran and exited
// with code 0. The process is a child of `owner` (when there is one), which may end it early.
QCoro::Task<std::optional<QByteArray>> run(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                           QObject* owner) {
  std::unique_ptr<QProcess> process(new QProcess(owner));
  process->setStandardInputFile(QProcess::nullDevice());
  process->start(program, arguments, QIODevice::ReadOnly);
  if (process->state() == QProcess::Starting) co_await qCoro(process.get(), &QProcess::stateChanged, limit);
  if (process->state() != QProcess::Running) co_return std::nullopt;
  const auto finished = co_await qCoro(process.get(), &QProcess::finished, limit);
  if (!finished) {
    process->kill();
    process->waitForFinished(1000);
    co_return std::nullopt;
  }
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) co_return std::nullopt;
  co_return process->readAllStandardOutput();
}

}  // namespace

AdbBridge::AdbBridge(int port, Options options) : port_(port), options_(std::move(options)) {
  timer_.setInterval(options_.interval);
  connect(&timer_, &QTimer::timeout, this, [this] { toolkit::detached(this, &AdbBridge::poll); });
}

AdbBridge::~AdbBridge() {
  // A poll waiting for its command would wait past the bridge, and at exit past the event loop
  // that resumes it. The command is killed and its end delivered here, so the poll (and start)
  // resume now and end without touching the bridge again.
  closing_ = true;
  stop();
  for (QProcess* command : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    command->kill();
    command->waitForFinished(static_cast<int>(options_.commandLimit.count()));
    QCoreApplication::sendPostedEvents(command, QEvent::MetaCall);
  }
}

QStringList AdbBridge::candidates(const QString& appDir, const QProcessEnvironment& env) {
  QStringList paths{appDir + QStringLiteral("/platform-tools/adb")};
  for (const char* variable : {"ANDROID_HOME", "ANDROID_SDK_ROOT"}) {
    const QString name = QString::fromLatin1(variable);
    if (env.contains(name)) paths << env.value(name) + QStringLiteral("/platform-tools/adb");
  }
  if (env.contains(QStringLiteral("HOME"))) {
    const QString home = env.value(QStringLiteral("HOME"));
    paths << home + QStringLiteral("/Library/Android/sdk/platform-tools/adb");
    // Android Studio's default SDK place on Linux.
    paths << home + QStringLiteral("/Android/Sdk/platform-tools/adb");
  }
  return paths;
}

QCoro::Task<std::optional<QString>> AdbBridge::findAdb(QString appDir, std::chrono::milliseconds limit) {
  return findAdb(std::move(appDir), limit, nullptr);
}

QCoro::Task<std::optional<QString>> AdbBridge::findAdb(QString appDir, std::chrono::milliseconds limit,
                                                       QObject* owner) {
  for (const QString& path : candidates(appDir, QProcessEnvironment::systemEnvironment())) {
    if (QFileInfo(path).isFile()) co_return path;
  }
  const QString onPath = QStringLiteral("adb");
  const QStringList arguments{QStringLiteral("version")};
  if (co_await run(onPath, arguments, limit, owner)) co_return onPath;
  co_return std::nullopt;
}

QStringList AdbBridge::onlineDevices(const QString& listing) {
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  QStringList serials;
  const QStringList lines = listing.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (!line.endsWith(QStringLiteral("device"))) continue;
    serials << line.split(whitespace).front();
  }
  return serials;
}

QCoro::Task<> AdbBridge::start() {
  QPointer<AdbBridge> self(this);
  const QString appDir = options_.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : options_.appDir;
  std::optional<QString> found = co_await findAdb(appDir, options_.commandLimit, this);
  if (!self || stopped_) co_return;
  adbPath_ = std::move(found);
  if (!adbPath_) co_return;
  co_await poll();
  if (!self || stopped_) co_return;
  timer_.start();
}

void AdbBridge::stop() {
  stopped_ = true;
  timer_.stop();
}

QCoro::Task<> AdbBridge::poll() {
  // A slow adb can make polls overlap; the one under way covers this turn.
  if (polling_ || !adbPath_) co_return;
  polling_ = true;
  QPointer<AdbBridge> self(this);
  const QString adb = *adbPath_;
  const auto limit = options_.commandLimit;
  const QStringList listArguments{QStringLiteral("devices")};
  const std::optional<QByteArray> listing = co_await run(adb, listArguments, limit, this);
  if (!self || closing_) co_return;
  if (!listing) {
    polling_ = false;
    co_return;
  }
  const QStringList online = onlineDevices(QString::fromUtf8(*listing));
  const qsizetype before = forwarded_.size();
  forwarded_.removeIf([&](const QString& serial) { return !online.contains(serial); });
  bool changedNow = forwarded_.size() != before;

  // The signalling port, and the port of media over TCP: without a network that is the phone's
  // only way to send it.
  const std::array<QString, 2> forwards{QStringLiteral("tcp:%1").arg(port_),
                                        QStringLiteral("tcp:%1").arg(lumacast::iceTcpPort(port_))};
  for (const QString& serial : online) {
    if (forwarded_.contains(serial)) continue;
    bool ok = true;
    for (const QString& forward : forwards) {
      const QStringList arguments{QStringLiteral("-s"), serial, QStringLiteral("reverse"), forward, forward};
      ok = (co_await run(adb, arguments, limit, this)).has_value();
      if (!self || closing_) co_return;
      if (!ok) break;
    }
    // Not forwarded: both are tried again at the next poll.
    if (!ok || forwarded_.contains(serial)) continue;
    forwarded_ << serial;
    changedNow = true;
  }
  polling_ = false;
  if (changedNow) Q_EMIT changed();
}

}  // namespace tavio::app
