#include "net/dial_stop.h"

#include <boost/asio/post.hpp>

#include "net/dial_watch.h"

namespace tarnwhisk::net {

DialStop::DialStop() : state_(std::make_shared<State>()) {}

void DialStop::stop() const {
  std::scoped_lock lock(state_->mutex);
  state_->stopped = true;
  if (!state_->signal) return;
  // A signal is used on its own executor only. Once the dial is over the emit reaches nothing.
  boost::asio::post(*state_->executor,
                    [signal = state_->signal] { signal->emit(boost::asio::cancellation_type::terminal); });
}

}  // namespace tarnwhisk::net
