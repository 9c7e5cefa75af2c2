/*
 * Launches a headless browser against a page served by a local Python process, and later stops,
 * freezes or ends it. The constructor takes the address from the options or builds it around the
 * port that the page server prints, then starts the browser on a temporary profile. Freezing
 * remembers the ids it stopped, because the destructor has to resume them before the browser can
 * react to a request to end.
 */
#include "chromium_phone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <signal.h>

namespace {

// The process and every process below it, from /proc.
std::vector<qint64> processTree(qint64 root) {
  std::vector<qint64> tree{root};
  std::vector<std::pair<qint64, qint64>> parents;  // (pid, parent)
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    // A process can end between the directory listing and this open; it is then left out.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, so read after its closing parenthesis.
    const QByteArray line = stat.readAll();
    // The +2 steps over the parenthesis and the space after it, so "12 (a b) S 10 ..." gives "S"
    // as the first field and the parent, 10, as the second.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1) parents.emplace_back(pid, fields[1].toLongLong());
  }
  // The list is also the work queue and grows during the walk, hence the index instead of
  // iterators. With 10 the parent of 11 and 11 of 12, the round for 10 appends 11, whose own round
  // appends 12.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

ChromiumPhoneOptions withCodec(const std::string& codec) {
  ChromiumPhoneOptions options;
  options.codec = codec;
  return options;
}

}  // namespace

ChromiumPhone::ChromiumPhone(int port, const std::string& codec) : ChromiumPhone(port, withCodec(codec)) {}

ChromiumPhone::ChromiumPhone(int port, const ChromiumPhoneOptions& options) {
  QUrl url(QString::fromStdString(options.url));
  if (options.url.empty()) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("port"), QString::number(port));
    query.addQueryItem(QStringLiteral("codec"), QString::fromStdString(options.codec));
    query.addQueryItem(QStringLiteral("device"), QString::fromStdString(options.deviceId));
    query.addQueryItem(QStringLiteral("name"), QString::fromStdString(options.name));
    query.addQueryItem(QStringLiteral("pin"), QString::fromStdString(options.pin));
    query.addQueryItem(QStringLiteral("width"), QString::number(options.width));
    query.addQueryItem(QStringLiteral("height"), QString::number(options.height));
    if (options.reportStats) query.addQueryItem(QStringLiteral("stats"), QStringLiteral("1"));
    // Served over HTTP on loopback: the receiver refuses the origin of a file:// page.
    const QFileInfo page(QStringLiteral(TAVIO_PHONE_PAGE));
    pages_.setStandardErrorFile(QProcess::nullDevice());
    // Unbuffered output (-u) brings the printed port through the pipe at once; otherwise Python
    // would hold it back while the server runs.
    pages_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral(TAVIO_PAGE_SERVER), page.absolutePath()});
    int pagePort = 0;
    if (pages_.waitForStarted() && pages_.waitForReadyRead(10000)) pagePort = pages_.readLine().trimmed().toInt();
    // Two ports are in play: pagePort is where the page is fetched, while the constructor's port
    // travels in the query.
    url = QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(pagePort).arg(page.fileName()));
    url.setQuery(query);
  }
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(QProcess::nullDevice());
  // Without --allow-loopback-in-peer-connection Chromium gathers no loopback candidates.
  QStringList arguments{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--use-fake-device-for-media-stream=fps=30"),
                        QStringLiteral("--use-fake-ui-for-media-stream"),
                        QStringLiteral("--allow-loopback-in-peer-connection"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                        QStringLiteral("--no-first-run"), QStringLiteral("--user-data-dir=") + profile_.path()};
  if (!options.videoFile.empty()) {
    arguments << QStringLiteral("--use-file-for-fake-video-capture=") + QString::fromStdString(options.videoFile);
  }
  for (const std::string& argument : options.arguments) arguments << QString::fromStdString(argument);
  // Full encoding keeps the address valid when a value holds spaces: "Test Phone" is passed as
  // "Test%20Phone".
  arguments << url.toString(QUrl::FullyEncoded);
  process_.start(QStringLiteral("chromium"), arguments);
  process_.waitForStarted();
}

void ChromiumPhone::freeze() {
  if (!running()) return;
  // The ids are kept for the destructor, which resumes exactly these processes.
  frozen_ = processTree(process_.processId());
  for (const qint64 pid : frozen_) ::kill(static_cast<pid_t>(pid), SIGSTOP);
}

void ChromiumPhone::kill() {
  // SIGKILL also ends a stopped process, so this works after freeze().
  process_.kill();
  process_.waitForFinished(5000);
}

ChromiumPhone::~ChromiumPhone() {
  // A stopped process takes no signal but SIGKILL until it runs again.
  for (const qint64 pid : frozen_) ::kill(static_cast<pid_t>(pid), SIGCONT);
  pages_.kill();
  pages_.waitForFinished(5000);
  if (!running()) return;
  // SIGTERM lets the browser close its own helper processes; SIGKILL follows if five seconds are
  // not enough. The wait matters because the profile directory is removed once this body is done.
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}
