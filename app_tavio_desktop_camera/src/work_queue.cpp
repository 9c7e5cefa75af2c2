/*
 * Runs tasks one at a time on a single thread, by due time and then by order of submission.
 * Immediate tasks, delayed tasks and timer ticks share one priority queue, kept in a state object
 * that the thread co-owns so that it can finish after the WorkQueue is gone. A timer is a task
 * that queues its own successor before calling its handler.
 */
#include "work_queue.h"

#include <pthread.h>

namespace tavio::camera {

struct WorkQueue::State {
  struct Entry {
    Clock::time_point due;
    uint64_t order;
    std::function<void()> task;
    // std::greater puts the smallest entry on top; the order number makes tasks with equal due
    // times run first in, first out.
    bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  std::mutex lock;
  std::condition_variable wake;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> entries;
  uint64_t order = 0;
  bool stopping = false;

  void schedule(Clock::time_point due, std::function<void()> task) {
    {
      std::lock_guard guard(lock);
      if (stopping) return;
      entries.push(Entry{due, order++, std::move(task)});
    }
    // The thread may be sleeping towards a later deadline; waking it makes it look at the top
    // entry again.
    wake.notify_one();
  }

  static void scheduleTick(const std::shared_ptr<State>& state, std::weak_ptr<TimerSource> timer,
                           Clock::time_point due, Clock::duration interval,
                           std::shared_ptr<std::function<void()>> handler) {
    // The queue holds the timer only weakly: a timer nobody keeps stops by itself.
    std::weak_ptr<State> home = state;
    state->schedule(due, [home, timer, due, interval, handler] {
      auto t = timer.lock();
      auto s = home.lock();
      if (!t || !s || t->cancelled()) return;
      auto next = due + interval;
      // A tick due at 100 ms with a 33 ms interval is followed by 133, even if it ran at 105. If
      // it ran at 150, the next is due at 150, so missed ticks do not pile up.
      if (next < Clock::now()) next = Clock::now();
      scheduleTick(s, timer, next, interval, handler);
      (*handler)();
    });
  }

  static void run(std::shared_ptr<State> state) {
    std::unique_lock guard(state->lock);
    for (;;) {
      if (state->stopping) break;
      if (state->entries.empty()) {
        state->wake.wait(guard);
        continue;
      }
      auto due = state->entries.top().due;
      if (due > Clock::now()) {
        state->wake.wait_until(guard, due);
        continue;
      }
      // top() is const, but the comparison reads only due and order, so emptying the task does not
      // disturb pop().
      auto task = std::move(const_cast<Entry&>(state->entries.top()).task);
      state->entries.pop();
      guard.unlock();
      task();
      task = nullptr;  // its captures go outside the lock too
      guard.lock();
    }
    // Dropped tasks are destroyed after the unlock: a capture whose destructor schedules something
    // would otherwise deadlock on this lock.
    auto dropped = std::move(state->entries);
    guard.unlock();
  }
};

void TimerSource::cancel() {
  std::lock_guard lock(lock_);
  cancelled_ = true;
}

bool TimerSource::cancelled() const {
  std::lock_guard lock(lock_);
  return cancelled_;
}

WorkQueue::WorkQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  thread_ = std::thread(&State::run, state_);
  threadID_ = thread_.get_id();
  // Thread names hold 15 characters: keep the end of the label, the part that says what it is.
  std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(thread_.native_handle(), name.c_str());
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(state_->lock);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // A thread cannot join itself. Detached, it finishes the current task, sees stopping and ends,
  // with its own reference keeping the state alive.
  if (onQueue())
    thread_.detach();
  else
    thread_.join();
}

void WorkQueue::async(std::function<void()> task) { state_->schedule(Clock::now(), std::move(task)); }

void WorkQueue::asyncAfter(Clock::duration delay, std::function<void()> task) {
  state_->schedule(Clock::now() + delay, std::move(task));
}

std::shared_ptr<TimerSource> WorkQueue::makeTimer(Clock::duration interval, std::function<void()> handler) {
  auto timer = std::make_shared<TimerSource>();
  State::scheduleTick(state_, timer, Clock::now(), interval,
                      std::make_shared<std::function<void()>>(std::move(handler)));
  return timer;
}

}  // namespace tavio::camera
