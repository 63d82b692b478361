#include "runtime/timer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarnwhisk::runtime {

Task<> sleep_for(std::chrono::nanoseconds delay) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  const Clock::duration room = Clock::time_point::max() - now;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  timer.expires_at(delay >= room ? Clock::time_point::max() : now + std::chrono::ceil<Clock::duration>(delay));
  // A cancelled wait ends the sleep early; there is nothing else to report.
  co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
}

}  // namespace tarnwhisk::runtime
