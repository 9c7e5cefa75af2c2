/*
 * Runs the given shutdown coroutine at most once per object: request() latches underWay_ and
 * starts run(), which emits finished() at its end.
 */
#include "orderly_quit.h"

#include <QPointer>

#include <exception>

#include "host_log.h"
#include "toolkit/detached.h"

namespace tavio::host {

OrderlyQuit::OrderlyQuit(std::function<QCoro::Task<>()> shutdown, QObject* parent)
    : QObject(parent), shutdown_(std::move(shutdown)) {}

void OrderlyQuit::request() {
  if (underWay_) {
    qCInfo(lcHost).noquote() << "already shutting down";
    return;
  }
  underWay_ = true;
  qCInfo(lcHost).noquote() << "shutting down";
  toolkit::detached(this, &OrderlyQuit::run);
}

QCoro::Task<> OrderlyQuit::run() {
  // This object may be destroyed while the shutdown is suspended, so the emit checks the guard
  // first.
  QPointer<OrderlyQuit> self(this);
  try {
    co_await shutdown_();
  } catch (const std::exception& error) {
    qCWarning(lcHost).noquote() << "the shutdown failed:" << error.what();
  }
  if (self) Q_EMIT finished();
}

}  // namespace tavio::host
