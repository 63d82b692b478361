// Runs a task to its end on the calling thread, with an executor of its own. For tests and tools, never for a worker.

#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "runtime/task.h"

namespace tarnwhisk::runtime {

template <typename T>
T block_on(Task<T> task) {
  boost::asio::io_context context;
  std::optional<T> result;
  std::exception_ptr escaped;
  boost::asio::co_spawn(context, std::move(task), [&](const std::exception_ptr& error, T value) {
    escaped = error;
    if (!error) result.emplace(std::move(value));
  });
  context.run();
  if (escaped) std::rethrow_exception(escaped);
  return std::move(*result);
}

inline void block_on(Task<> task) {
  boost::asio::io_context context;
  std::exception_ptr escaped;
  boost::asio::co_spawn(context, std::move(task), [&](const std::exception_ptr& error) { escaped = error; });
  context.run();
  if (escaped) std::rethrow_exception(escaped);
}

}  // namespace tarnwhisk::runtime
