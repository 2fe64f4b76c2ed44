#include "tasks.h"

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace model {

namespace {

// While one lives, the signals a run is interrupted by (an interrupt, a hangup,
// a request to end) wait on this thread; a thread started meanwhile keeps them
// waiting for its life, so that they reach the thread that started it (where the
// outputs are opened and put in place, with the signals held around each change).
// Any other signal, such as a broken pipe's, goes to the thread it is about.
class SignalsWait {
 public:
  SignalsWait() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsWait() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void run_tasks(const std::vector<std::function<void()>>& tasks, bool at_once) {
  std::vector<std::exception_ptr> failed(tasks.size());
  const auto run = [&tasks, &failed](std::size_t k) {
    try {
      tasks[k]();
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;  // tasks [1, started) run on threads of their own
  if (at_once && tasks.size() > 1) {
    threads.reserve(tasks.size() - 1);
    const SignalsWait held;
    try {
      for (; started < tasks.size(); ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No thread to be had: the tasks not started run here.
    }
  }
  if (!tasks.empty()) run(0);
  for (std::size_t k = started; k < tasks.size(); ++k) run(k);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace model
