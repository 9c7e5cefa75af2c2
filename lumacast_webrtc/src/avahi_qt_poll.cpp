#include "avahi_qt_poll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <avahi-common/timeval.h>

#include <algorithm>

// Avahi declares these as opaque structs in the global namespace; the poll implementation
// defines them.
struct AvahiWatch {
  int fd;
  AvahiWatchCallback callback;
  void* userdata;
  QSocketNotifier* read;
  QSocketNotifier* write;
  AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
};

struct AvahiTimeout {
  AvahiTimeoutCallback callback;
  void* userdata;
  QTimer* timer;
};

namespace lumacast {

namespace {

void applyEvents(AvahiWatch* w, AvahiWatchEvent events) {
  w->read->setEnabled(events & AVAHI_WATCH_IN);
  w->write->setEnabled(events & AVAHI_WATCH_OUT);
}

// The callback may free the watch, so nothing touches it afterwards.
void dispatch(AvahiWatch* w, AvahiWatchEvent event) {
  w->happened = event;
  w->callback(w, w->fd, event, w->userdata);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata) {
  auto* w = new AvahiWatch{fd, callback, userdata, new QSocketNotifier(fd, QSocketNotifier::Read),
                           new QSocketNotifier(fd, QSocketNotifier::Write)};
  QObject::connect(w->read, &QSocketNotifier::activated, [w] { dispatch(w, AVAHI_WATCH_IN); });
  QObject::connect(w->write, &QSocketNotifier::activated, [w] { dispatch(w, AVAHI_WATCH_OUT); });
  applyEvents(w, events);
  return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent events) { applyEvents(w, events); }

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

// Called from inside a notifier's own signal at times: the notifiers go later, disabled now.
void watchFree(AvahiWatch* w) {
  for (QSocketNotifier* n : {w->read, w->write}) {
    n->setEnabled(false);
    n->disconnect();
    n->deleteLater();
  }
  delete w;
}

void arm(AvahiTimeout* t, const struct timeval* when) {
  if (!when) {
    t->timer->stop();
    return;
  }
  // avahi_age is positive once the moment has passed; round up so the timer is never early.
  const AvahiUsec wait = -avahi_age(when);
  t->timer->start(static_cast<int>(std::clamp<AvahiUsec>((wait + 999) / 1000, 0, 24 * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* when, AvahiTimeoutCallback callback, void* userdata) {
  auto* t = new AvahiTimeout{callback, userdata, new QTimer};
  t->timer->setSingleShot(true);
  QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
  arm(t, when);
  return t;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* when) { arm(t, when); }

void timeoutFree(AvahiTimeout* t) {
  t->timer->stop();
  t->timer->disconnect();
  t->timer->deleteLater();
  delete t;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll()
    : api_{this, watchNew, watchUpdate, watchGetEvents, watchFree, timeoutNew, timeoutUpdate, timeoutFree} {}

}  // namespace lumacast
