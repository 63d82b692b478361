#include "net/body_windows.h"

#include <algorithm>
#include <ranges>
#include <tuple>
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
  if (found == bodies_.end() || !std::exchange(found->second.incoming, false)) return;
  --incoming_;
  hand_back(stream, found->second);
}

std::size_t BodyWindows::release(std::int32_t stream) {
  const auto found = bodies_.find(stream);
  if (found == bodies_.end()) return 0;
  hand_back(stream, found->second);
  const Body body = found->second;
  bodies_.erase(found);
  held_ -= body.held;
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
  if (!owing_.empty()) press(now);
  return due_;
}

void BodyWindows::press(Clock::time_point now) {
  pass_over_stalled(now);
  // Room for one body more is left to the shares, so that a new stream still goes on.
  if (held_ + limit_ > 2 * bound_) return;
  auto candidates =
      owing_ | std::views::filter([this](std::int32_t stream) { return !bodies_.find(stream)->second.passed; });
  if (candidates.empty()) return;
  // One that sent of late goes before those that have long waited: some of them may have nothing more to send. Of
  // those, the one that sent last goes first: held back while others are finished and stall one after another, a body
  // sent after them would otherwise wait behind each one nearer its end.
  const std::int32_t nearest = std::ranges::min(candidates, {}, [&](std::int32_t stream) {
    const Body& body = bodies_.find(stream)->second;
    const bool waited = now - body.last >= kStall;
    return std::tuple(waited, waited ? now - body.last : Clock::duration::zero(), left(body), stream);
  });
  // The body being finished keeps its turn while it sends, unless another has at most half as much left to come (bodies
  // about as near their ends would otherwise take turns and none would finish) and the window given so leaves room.
  const auto finishing = bodies_.find(finishing_);
  const bool sending = finishing != bodies_.end() && finishing->second.incoming && !finishing->second.passed &&
                       now - finishing->second.last < kStall;
  const bool keeps =
      sending && (pressed_ > limit_ || 2 * left(bodies_.find(nearest)->second) >= left(finishing->second));
  if (keeps && !finishing->second.owing) {
    recheck_ = finishing->second.last + kStall;
    return;
  }
  if (!keeps) {
    if (pressed_ > limit_) {
      recheck_stalling();
      return;
    }
    finishing_ = nearest;
  }
  Body& body = bodies_.find(finishing_)->second;
  if (body.pressed == 0 && body.owed > 0) pressing_.push_back(finishing_);
  body.last = now;
  body.pressed += body.owed;
  pressed_ += body.owed;
  grant(finishing_, body);
  std::erase(owing_, finishing_);
  // The others wait on it, and should it stall with nothing else coming, would wait for good.
  if (!owing_.empty()) recheck_ = body.last + kStall;
}

void BodyWindows::recheck_stalling() {
  // Those given window past the bound that have it hand their part back should they stall; those that wait go on.
  auto sending =
      pressing_ | std::views::filter([this](std::int32_t stream) { return !bodies_.find(stream)->second.owing; });
  if (sending.empty()) return;
  recheck_ = std::ranges::min(sending | std::views::transform([this](std::int32_t stream) {
                                return bodies_.find(stream)->second.last;
                              })) +
             kStall;
}

void BodyWindows::pass_over_stalled(Clock::time_point now) {
  std::erase_if(pressing_, [&](std::int32_t stream) {
    // One that waits for window is not stalled: it is held back, most likely by the one being finished.
    Body& body = bodies_.find(stream)->second;
    if (body.owing || now - body.last < kStall) return false;
    body.passed = true;
    pressed_ -= std::exchange(body.pressed, 0);
    return true;
  });
}

void BodyWindows::hand_back(std::int32_t stream, Body& body) {
  if (body.pressed == 0) return;
  std::erase(pressing_, stream);
  pressed_ -= std::exchange(body.pressed, 0);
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
