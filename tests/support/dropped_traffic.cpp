/*
 * Builds an nftables table holding one output chain and one counting drop rule by running the nft
 * program, and reads the count back from nft's own listing. The table name is fixed, so use one
 * object at a time in a namespace.
 */
#include "dropped_traffic.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString kTable = QStringLiteral("tavio_test_drop");

// Runs nft with the arguments; its standard output when it succeeded.
std::optional<QString> nft(const QStringList& arguments) {
  QString program = QStandardPaths::findExecutable(QStringLiteral("nft"));
  // PATH is searched first; /usr/sbin is often missing from an ordinary user's PATH.
  if (program.isEmpty()) program = QStandardPaths::findExecutable(QStringLiteral("nft"), {QStringLiteral("/usr/sbin")});
  if (program.isEmpty()) return std::nullopt;
  QProcess process;
  process.start(program, arguments);
  // A failed start also makes waitForFinished return false, so it ends like a timeout, a crash or
  // a non-zero exit.
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

DroppedTraffic::DroppedTraffic(const QString& match) {
  // One table per namespace: a previous test's leftover goes first.
  nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), kTable});
  // The first failing command skips the rest and leaves active_ false. nft takes `match` as
  // separate words: "tcp dport 47801" becomes three arguments. "counter" stands before "drop"
  // because a drop ends the rule's evaluation.
  active_ = nft({QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"), kTable}) &&
            nft({QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"), kTable, QStringLiteral("out"),
                 QStringLiteral("{ type filter hook output priority 0; policy accept; }")}) &&
            nft(QStringList{QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), kTable,
                            QStringLiteral("out")} +
                match.split(QLatin1Char(' ')) + QStringList{QStringLiteral("counter"), QStringLiteral("drop")});
}

DroppedTraffic::~DroppedTraffic() { nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), kTable}); }

std::int64_t DroppedTraffic::packets() const {
  const auto listing = nft({QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), kTable});
  if (!listing) return -1;
  // A listing with "counter packets 12 bytes 720" gives 12.
  static const QRegularExpression counter(QStringLiteral("counter packets (\\d+)"));
  const auto found = counter.match(*listing);
  return found.hasMatch() ? found.captured(1).toLongLong() : -1;
}
