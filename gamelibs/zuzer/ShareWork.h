// Items of work shared between the calling thread and a few helper threads.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace zuzer {

// The processors this thread may run on (at least one).
inline size_t UsableProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Up to `wanted` helpers, one fewer than the processors at hand: a helper beyond them
// only takes turns with the caller, and costs a thread.
inline size_t HelperThreads(size_t wanted) { return std::min(wanted, UsableProcessors() - 1); }

// Threads kept waiting for work once started: a share of work is often over in less
// time than starting a thread for it takes, and a build shares out several.
class HelperPool {
 public:
  static HelperPool& Get() {
    static HelperPool* pool = new HelperPool;  // never destroyed: its threads wait while the process ends
    return *pool;
  }
  // Has `task` run once on each of up to `count` helpers, started when too few wait;
  // fewer when no more threads can be had.
  void Offer(const std::function<void()>& task, size_t count) {
    {
      std::lock_guard<std::mutex> g(lock_);
      for (size_t k = 0; k < count; ++k) tasks_.push_back(task);
      while (free_ < tasks_.size() && threads_ < kMaxThreads) {
        try {
          std::thread([this] { Serve(); }).detach();
        } catch (const std::system_error&) {
          break;  // no thread to be had: the caller does the rest
        }
        ++threads_;
        ++free_;
      }
      // Tasks no helper will take: the offer is for as many as there are.
      while (free_ < tasks_.size()) tasks_.pop_back();
    }
    wake_.notify_all();
  }

 private:
  static constexpr size_t kMaxThreads = 16;
  void Serve() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [this] { return !tasks_.empty(); });
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      --free_;
      g.unlock();
      task();
      task = nullptr;  // what the task holds goes before the helper waits again
      g.lock();
      ++free_;
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  size_t threads_ = 0;
  size_t free_ = 0;  // helpers waiting or starting: each takes a task
};

// Runs work(0) ... work(count - 1), each once, on the calling thread and on up to
// `helpers` threads of the pool, and returns when all are done (the first error
// thrown by an item is thrown again here). The caller takes items itself, so it
// never waits for a helper that the system has not yet given time to: a helper that
// starts after the last item was taken leaves at once.
inline void ShareWork(size_t count, size_t helpers, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  struct Shared {
    std::function<void(size_t)> work;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    size_t done = 0;
    std::exception_ptr error;
  };
  auto shared = std::make_shared<Shared>();
  shared->work = work;
  shared->count = count;
  const auto take = [](Shared& s) {
    for (size_t k; (k = s.next.fetch_add(1)) < s.count;) {
      std::exception_ptr error;
      try {
        s.work(k);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> g(s.lock);
      if (error && !s.error) s.error = error;
      if (++s.done == s.count) s.allDone.notify_all();
    }
  };
  const size_t offered = std::min(helpers, count - 1);
  if (offered > 0) HelperPool::Get().Offer([shared, take] { take(*shared); }, offered);
  take(*shared);
  std::unique_lock<std::mutex> g(shared->lock);
  shared->allDone.wait(g, [&] { return shared->done == shared->count; });
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace zuzer
