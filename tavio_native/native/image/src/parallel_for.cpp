#include "tavio/image/parallel_for.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavio {
namespace {

constexpr int kMinParallelRows = 64;
constexpr int kMaxWorkers = 8;
// Far above any task count: storing it as the next task index closes a job.
constexpr int kClosed = 1 << 30;

struct Job {
  detail::RowRangeFn fn = nullptr;
  void* context = nullptr;
  int n = 0;
  int chunk = 0;
  int tasks = 0;
};

class Pool {
 public:
  explicit Pool(int workers) : workers_(workers) {
    threads_.reserve(workers);
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }

  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  int workers() const { return workers_; }

  // The caller holds the submit lock.
  void Run(int n, detail::RowRangeFn fn, void* context) {
    Job job;
    job.fn = fn;
    job.context = context;
    job.n = n;
    job.tasks = std::min(2 * workers_ + 2, n);
    job.chunk = (n + job.tasks - 1) / job.tasks;
    {
      std::lock_guard<std::mutex> lock(lock_);
      job_ = job;
      remaining_ = job.tasks;
      next_.store(0);
      ++generation_;
    }
    wake_.notify_all();
    RunTasks(job);
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [this] { return remaining_ == 0; });
    next_.store(kClosed);
    // A worker that joined this job may still be between its last claim and leaving; it must
    // be gone before the next job reuses the task counter.
    done_.wait(lock, [this] { return inside_ == 0; });
  }

 private:
  void RunTasks(const Job& job) {
    for (;;) {
      const int k = next_.fetch_add(1);
      if (k >= job.tasks) return;
      const int begin = k * job.chunk;
      const int end = std::min(begin + job.chunk, job.n);
      if (begin < end) job.fn(job.context, begin, end);
      std::lock_guard<std::mutex> lock(lock_);
      if (--remaining_ == 0) done_.notify_all();
    }
  }

  void Work() {
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (next_.load() >= job_.tasks) continue;  // closed or fully claimed already
      const Job job = job_;
      ++inside_;
      lock.unlock();
      RunTasks(job);
      lock.lock();
      if (--inside_ == 0) done_.notify_all();
    }
  }

  const int workers_;
  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job job_;
  int remaining_ = 0;
  int inside_ = 0;
  unsigned long long generation_ = 0;
  bool stop_ = false;
  std::atomic<int> next_{kClosed};
};

// The cores this process may run on, not the machine's: a process pinned to two cores would
// otherwise wake eight workers that only queue for them.
int DefaultWorkers() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  return std::min(std::max(cores, 2) - 1, kMaxWorkers);
}

// The submit lock serialises callers and guards the pool's creation and replacement; the pool
// is stopped and joined when the process exits.
struct PoolHolder {
  std::mutex submit;
  std::unique_ptr<Pool> pool;

  Pool& Get() {
    if (!pool) pool = std::make_unique<Pool>(DefaultWorkers());
    return *pool;
  }
};

PoolHolder& Holder() {
  static PoolHolder holder;
  return holder;
}

}  // namespace

namespace detail {

void ParallelForImpl(int n, RowRangeFn fn, void* context) {
  if (n < 1) return;
  if (n < kMinParallelRows) {
    fn(context, 0, n);
    return;
  }
  PoolHolder& holder = Holder();
  std::lock_guard<std::mutex> submit(holder.submit);
  holder.Get().Run(n, fn, context);
}

}  // namespace detail

int ParallelWorkers() {
  PoolHolder& holder = Holder();
  std::lock_guard<std::mutex> submit(holder.submit);
  return holder.Get().workers();
}

void SetParallelWorkers(int workers) {
  PoolHolder& holder = Holder();
  std::lock_guard<std::mutex> submit(holder.submit);
  holder.pool.reset();
  holder.pool = std::make_unique<Pool>(std::clamp(workers, 0, kMaxWorkers));
}

}  // namespace tavio
