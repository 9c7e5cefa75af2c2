// A serial work queue: one thread runs its tasks in order, at once or after a delay, and drives
// repeating timers. Stands in for the dispatch queue the extension's state lives on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace tavio::camera {

class TimerSource {
 public:
  // No handler call starts after cancel returns on the queue's thread; from other threads a
  // call already running finishes.
  void cancel();
  bool cancelled() const;

 private:
  friend class WorkQueue;
  mutable std::mutex lock_;
  bool cancelled_ = false;
};

class WorkQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WorkQueue(std::string label);
  // Tasks not yet run are dropped. Safe from a task on the queue itself (the thread then ends
  // on its own after that task).
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  const std::string& label() const { return label_; }
  void async(std::function<void()> task);
  void asyncAfter(Clock::duration delay, std::function<void()> task);
  // First deadline now, then every interval (deadlines do not drift), no leeway.
  std::shared_ptr<TimerSource> makeTimer(Clock::duration interval, std::function<void()> handler);
  bool onQueue() const { return std::this_thread::get_id() == threadID_; }

 private:
  struct State;
  const std::string label_;
  std::shared_ptr<State> state_;  // shared with the thread, which may outlive this object
  std::thread thread_;
  std::thread::id threadID_;
};

}  // namespace tavio::camera
