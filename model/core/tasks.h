// Work of a model that may be done at the same time: the checks of a large model,
// the views of its picture.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace model {

// The size of a model (its objects, wire points or feed points) from which its
// work is worth threads.
inline constexpr std::size_t PARALLEL_FROM = 100000;

// Runs every task and returns once all have ended.  With `at_once`, each task but
// the first runs on a thread of its own and the first on the calling thread;
// without, or where no thread is to be had, they run here one after another.  An
// exception of a task (running out of memory) is thrown again here once all have
// ended, that of the first task that threw one in the tasks' order.  The threads
// leave the signals that interrupt a run to the calling thread.
void run_tasks(const std::vector<std::function<void()>>& tasks, bool at_once);

}  // namespace model
