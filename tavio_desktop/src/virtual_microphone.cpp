#include "virtual_microphone.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <memory>

#include <qcoro/qcorosignal.h>

namespace tavio::app {

namespace {

using namespace std::chrono_literals;

struct PactlResult {
  QByteArray output;
  std::optional<QString> error;
};

// One pactl command, never through a shell. A sound server answers in milliseconds; the limit only
// keeps a wedged one from holding the operation forever.
QCoro::Task<PactlResult> pactl(QStringList arguments) {
  constexpr auto kLimit = 15s;
  auto process = std::make_unique<QProcess>();
  process->setStandardInputFile(QProcess::nullDevice());
  process->start(QStringLiteral("pactl"), arguments, QIODevice::ReadOnly);
  if (process->state() == QProcess::Starting) co_await qCoro(process.get(), &QProcess::stateChanged, kLimit);
  if (process->state() != QProcess::Running) co_return PactlResult{{}, QStringLiteral("pactl: ") + process->errorString()};
  if (!co_await qCoro(process.get(), &QProcess::finished, kLimit)) {
    process->kill();
    process->waitForFinished(1000);
    co_return PactlResult{{}, QStringLiteral("pactl did not answer")};
  }
  if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    const QString message = QString::fromUtf8(process->readAllStandardError()).trimmed();
    co_return PactlResult{{}, message.isEmpty() ? QStringLiteral("pactl failed") : message};
  }
  co_return PactlResult{process->readAllStandardOutput(), std::nullopt};
}

// The names in `pactl list short sinks` (or sources): the second of the tab-separated columns.
bool listsName(const QByteArray& list, const char* name) {
  for (const QByteArray& line : list.split('\n')) {
    const QList<QByteArray> columns = line.split('\t');
    if (columns.size() > 1 && columns[1] == name) return true;
  }
  return false;
}

// The description as a property list inside one module argument: quoted so that the space
// survives both servers' argument parsers.
QString describedAs(const char* what) {
  return QStringLiteral("%1_properties='device.description=\"%2\"'")
      .arg(QLatin1String(what), QLatin1String(kVirtualMicrophoneLabel));
}

}  // namespace

QCoro::Task<std::optional<QString>> ensureVirtualMicrophone() {
  // g++ 12 wants the argument lists built outside the co_await expressions.
  const QStringList listSinks{QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")};
  const PactlResult sinks = co_await pactl(listSinks);
  if (sinks.error) co_return sinks.error;
  if (!listsName(sinks.output, kVirtualMicrophoneSink)) {
    const QStringList load{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                           QStringLiteral("sink_name=") + QLatin1String(kVirtualMicrophoneSink), describedAs("sink")};
    const PactlResult loaded = co_await pactl(load);
    if (loaded.error) co_return loaded.error;
  }
  const QStringList listSources{QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")};
  const PactlResult sources = co_await pactl(listSources);
  if (sources.error) co_return sources.error;
  if (!listsName(sources.output, kVirtualMicrophoneSource)) {
    const QStringList load{QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                           QStringLiteral("master=") + QLatin1String(kVirtualMicrophoneSink) + QStringLiteral(".monitor"),
                           QStringLiteral("source_name=") + QLatin1String(kVirtualMicrophoneSource),
                           describedAs("source")};
    const PactlResult loaded = co_await pactl(load);
    if (loaded.error) co_return loaded.error;
  }
  co_return std::nullopt;
}

}  // namespace tavio::app
