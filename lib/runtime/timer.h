// Waiting inside a task, on the timers of the executor that runs it.

#pragma once

#include <chrono>

#include "runtime/task.h"

namespace tarnwhisk::runtime {

// Resumes after `delay`. A delay too long for the clock waits until the end of time; zero or less yields once.
Task<> sleep_for(std::chrono::nanoseconds delay);

}  // namespace tarnwhisk::runtime
