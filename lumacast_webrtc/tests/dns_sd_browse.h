// What the Avahi daemon sees of "_tavio._tcp", read with avahi-browse. Tests that need the daemon
// run only inside the private network namespace that tests/e2e/discovery_test.sh sets up.
#pragma once

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "event_loop.h"

namespace dnssd {

inline bool daemonAvailable() { return qEnvironmentVariableIsSet("TAVIO_TEST_AVAHI"); }

struct Browsed {
  std::string name;
  int port = 0;
  std::map<std::string, std::string> txt;
};

// avahi-browse -p writes "\DDD" (decimal) for special characters and "\." for dots.
inline std::string unescape(const QString& text) {
  std::string out;
  const std::string raw = text.toStdString();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 3 < raw.size() && isdigit(raw[i + 1]) && isdigit(raw[i + 2]) && isdigit(raw[i + 3])) {
      out += static_cast<char>(std::stoi(raw.substr(i + 1, 3)));
      i += 3;
    } else if (raw[i] == '\\' && i + 1 < raw.size()) {
      out += raw[++i];
    } else {
      out += raw[i];
    }
  }
  return out;
}

// One browse that resolves every instance; the same instance seen twice (per protocol) is kept once.
inline std::vector<Browsed> browse() {
  QProcess process;
  process.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), QStringLiteral("_tavio._tcp")});
  testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; });
  // An empty answer must mean nothing is published, not that browsing failed.
  EXPECT_TRUE(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
      << process.readAllStandardError().toStdString();
  std::vector<Browsed> found;
  const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
  for (const QString& line : lines) {
    const QStringList f = line.split(';');
    if (f.size() < 10 || f[0] != QStringLiteral("=")) continue;
    Browsed service{unescape(f[3]), f[8].toInt(), {}};
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (const auto& m : quoted.globalMatch(f.mid(9).join(';'))) {
      const QString item = m.captured(1);
      const auto eq = item.indexOf('=');
      service.txt[item.left(eq).toStdString()] = item.mid(eq + 1).toStdString();
    }
    const bool seen = std::any_of(found.begin(), found.end(), [&](const Browsed& b) { return b.name == service.name; });
    if (!seen) found.push_back(std::move(service));
  }
  return found;
}

// Browses until the daemon's view satisfies the check (publishing and withdrawal take a moment).
template <typename Check>
bool browseUntil(Check check, std::vector<Browsed>* last = nullptr) {
  std::vector<Browsed> seen;
  const bool ok = testsupport::waitUntil([&] {
    seen = browse();
    return check(seen);
  }, std::chrono::seconds(20));
  if (last) *last = seen;
  return ok;
}

inline std::string describe(const std::vector<Browsed>& services) {
  std::string out;
  for (const auto& s : services) {
    out += s.name + ":" + std::to_string(s.port);
    for (const auto& [k, v] : s.txt) out += " " + k + "=" + v;
    out += "; ";
  }
  return out.empty() ? "(nothing)" : out;
}

}  // namespace dnssd
