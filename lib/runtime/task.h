// The coroutine type of all asynchronous work: a lazy task that runs on the executor that awaits or spawns it.
//
// Tasks report failure through their value (`Task<Result<T>>`), never by throwing: an exception that escapes a task
// is a bug, and the runtime ends the task there.

#pragma once

#include <boost/asio/awaitable.hpp>

namespace tarnwhisk::runtime {

template <typename T = void>
using Task = boost::asio::awaitable<T>;

}  // namespace tarnwhisk::runtime
