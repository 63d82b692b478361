#include "net/body_windows.h"

#include <algorithm>
#include <utility>

#include "support/number.h"

namespace tarnwhisk::net {

void BodyWindows::open(std::int32_t stream, std::optional<std::uint64_t> declared) {
  if (bodies_.try_emplace(stream, Body{.declared = declared}).second) ++incoming_;
}

void BodyWindows::hold(std::int32_t stream, std::size_t size, Clock::time_point now) {
  const auto found = bodies_.find(stream);
  if (found == bodies_.end()) return;
  Body& body = found->second;
  body.last = now;
  body.held += size;
  held_ += size;
  body.owed += size;
  if (!std::exchange(body.owing, true)) owing_.push_back(stream);
}

void BodyWindows::finish(std::int32_t stream) {
  const auto found = bodies_.find(stream);
  if (found != bodies_.end() && std::exchange(found->second.incoming, false)) --incoming_;
}

std::size_t BodyWindows::release(std::int32_t stream) {
  const auto found = bodies_.find(stream);
  if (found == bodies_.end()) return 0;
  const Body body = found->second;
  bodies_.erase(found);
  held_ -= body.held;
  pressed_ -= body.pressed;
  if (body.incoming) --incoming_;
  if (body.owing) std::erase(owing_, stream);
  return body.owed;
}

void BodyWindows::close(std::int32_t stream) {
  const auto found = bodies_.find(stream);
  if (found == bodies_.end()) return;
  if (found->second.incoming) {
    release(stream);
  } else if (std::exchange(found->second.owing, false)) {
    found->second.owed = 0;
    std::erase(owing_, stream);
  }
}

const std::vector<BodyWindows::Grant>& BodyWindows::due(Clock::time_point now) {
  due_.clear();
  recheck_.reset();
  const std::uint64_t share = bound_ / std::max<std::size_t>(incoming_, 1);
  std::erase_if(owing_, [&](std::int32_t stream) {
    Body& body = bodies_.find(stream)->second;
    if (!may_take(body, share)) return false;
    grant(stream, body);
    return true;
  });
  if (!owing_.empty() && pressed_ <= limit_) press(now);
  return due_;
}

void BodyWindows::press(Clock::time_point now) {
  const std::int32_t nearest = std::ranges::min(
      owing_, {}, [this](std::int32_t stream) { return std::pair(left(bodies_.find(stream)->second), stream); });
  // The body being finished keeps its turn while it sends, unless another has at most half as much left to come: bodies
  // about as near their ends would otherwise take turns and none would finish.
  const auto finishing = bodies_.find(finishing_);
  const bool keeps = finishing != bodies_.end() && finishing->second.incoming &&
                     now - finishing->second.last < kStall &&
                     2 * left(bodies_.find(nearest)->second) >= left(finishing->second);
  if (keeps && !finishing->second.owing) {
    recheck_ = finishing->second.last + kStall;
    return;
  }
  if (!keeps) finishing_ = nearest;
  Body& body = bodies_.find(finishing_)->second;
  body.pressed += body.owed;
  pressed_ += body.owed;
  grant(finishing_, body);
  std::erase(owing_, finishing_);
}

std::uint64_t BodyWindows::left(const Body& body) const {
  // Of its declared length, else of the most a body may be.
  return support::saturating_sub(body.declared.value_or(limit_), body.held);
}

bool BodyWindows::may_take(const Body& body, std::uint64_t share) const {
  return !body.incoming || held_ <= bound_ || (body.held < share && held_ <= 2 * bound_);
}

void BodyWindows::grant(std::int32_t stream, Body& body) {
  body.owing = false;
  due_.push_back({stream, std::exchange(body.owed, 0)});
}

}  // namespace tarnwhisk::net
