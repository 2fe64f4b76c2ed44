// Tasks run at the same time or one after another: every one has ended when
// run_tasks returns, and an exception of one is thrown again there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tasks.h"

namespace {

TEST(Tasks, EveryTaskEndsAndAFailureIsThrownAgainAfterAll) {
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "at once" : "one after another");
    std::vector<int> done(6, 0);
    std::vector<std::function<void()>> tasks;
    for (std::size_t k = 0; k < done.size(); ++k) tasks.emplace_back([&done, k] { done[k] = static_cast<int>(k) + 1; });
    model::run_tasks(tasks, at_once);
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // The first task fails at once while a later one still works: that one ends
    // before the failure comes back; of two failures, the first task's.
    std::atomic<bool> slow_done{false};
    const std::vector<std::function<void()>> failing = {
        [] { throw std::bad_alloc(); },
        [&slow_done] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          slow_done = true;
        },
        [] { throw std::runtime_error("later"); },
    };
    EXPECT_THROW(model::run_tasks(failing, at_once), std::bad_alloc);
    EXPECT_TRUE(slow_done);
  }
  model::run_tasks({}, true);  // nothing to run
}

}  // namespace
