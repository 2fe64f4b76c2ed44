#include "tasks.h"

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace model {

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
