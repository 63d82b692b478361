// How an HTTP/2 connection gives window back to the request bodies of its streams, so that what it holds of them stays
// bounded and no body waits on another.
//
// A body's bytes are held from their arrival until the body is released; their window is owed meanwhile, and given
// back as the bound allows:
// - to every stream while the connection holds at most `kBodies` body limits;
// - past that, to each stream whose body is still coming in, up to its share of that bound (the bound divided among
//   those streams), so that a slow or stalled body holds back no other and a new stream always goes on. Shares are
//   given only while the connection holds at most twice the bound, which bounds streams that took their share while
//   they were fewer;
// - and to the sending stream nearest its end (by its declared length, else by what it has sent; one that sent within
//   `kStall` goes first, and of the others the one that sent last), while the window given so, to bodies still coming
//   in, stays within one body limit and the connection holds at most twice the bound less one body: bodies that pass
//   the bound together still finish one after another. While that body sends, no other is given window so, unless
//   another has at most half as much left to come. One that has sent nothing for `kStall` since it was last given
//   window so is passed over for good and holds what it has, which no longer counts against that body limit: bodies
//   that stall one after another hold back none that follows, even one sent while they are still being finished.
// A connection whose streams send and stop as they please thus holds never more than twice the bound and one body,
// besides a window for each stream.
// What a stream sends past the window it was given is the flow control's to refuse. Not thread-safe.

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

namespace tarnwhisk::net {

class BodyWindows {
 public:
  // The bound, in bodies of the largest size. Node's client refuses an answer that arrives while it holds more than
  // 10 MB unsent, so for it to send bodies side by side, the connection takes in nearly all of them before it answers
  // one: twenty bodies of 9 MiB.
  static constexpr std::uint64_t kBodies = 18;
  static constexpr std::chrono::milliseconds kStall{200};

  using Clock = std::chrono::steady_clock;

  explicit BodyWindows(std::uint64_t body_limit) : limit_(body_limit), bound_(kBodies * body_limit) {}

  struct Grant {
    std::int32_t stream;
    std::size_t size;
  };

  // A stream's body begins to come in, `declared` bytes long when its head says so.
  void open(std::int32_t stream, std::optional<std::uint64_t> declared);
  // `size` more bytes of its body have come, at `now`, and are held.
  void hold(std::int32_t stream, std::size_t size, Clock::time_point now);
  // Its body is whole: still held, by its handler, but no longer coming in.
  void finish(std::int32_t stream);
  // Its body is let go, answered or dropped: the window still owed to it, which its stream may have back at once.
  std::size_t release(std::int32_t stream);
  // Its stream has closed: a body still coming in is let go, and one that its handler holds stays held until then.
  void close(std::int32_t stream);

  // The window to give back at `now`, stream by stream; valid until the next call.
  const std::vector<Grant>& due(Clock::time_point now);
  // Set when `due` held window back for the body being finished: when to call it again, should nothing else come.
  std::optional<Clock::time_point> recheck() const { return recheck_; }

  std::uint64_t held() const { return held_; }

 private:
  struct Body {
    std::optional<std::uint64_t> declared;
    std::uint64_t held = 0;
    std::size_t owed = 0;
    // The window given to it as the body nearest its end, while that counts.
    std::uint64_t pressed = 0;
    // When it last sent, or was given window as the one being finished: whether it stalls is counted from then.
    Clock::time_point last;
    bool incoming = true;
    bool owing = false;
    // Stalled once while being finished, so never finished again.
    bool passed = false;
  };

  bool may_take(const Body& body, std::uint64_t share) const;
  // Gives the body all the window owed to it.
  void grant(std::int32_t stream, Body& body);
  // Gives window past the bound to the body being finished, or to the owing body nearest its end in its place.
  void press(Clock::time_point now);
  // Passes over, for good, each body being finished that has sent nothing for `kStall`, and takes back its part.
  void pass_over_stalled(Clock::time_point now);
  // Sets when to look again for a stall of those given window past the bound that hold it.
  void recheck_stalling();
  // The window given to a body as the one nearest its end stops counting: it is whole or let go.
  void hand_back(std::int32_t stream, Body& body);
  // What is left to come of a body.
  std::uint64_t left(const Body& body) const;

  std::uint64_t limit_;
  std::uint64_t bound_;
  std::uint64_t held_ = 0;
  // The window given to the bodies in `pressing_`: those given window past the bound that still send.
  std::uint64_t pressed_ = 0;
  std::vector<std::int32_t> pressing_;
  std::size_t incoming_ = 0;
  boost::unordered_flat_map<std::int32_t, Body> bodies_;
  // The streams owed window, in the order they became so.
  std::vector<std::int32_t> owing_;
  std::vector<Grant> due_;
  // The body last given window past the bound, if any.
  std::int32_t finishing_ = 0;
  std::optional<Clock::time_point> recheck_;
};

}  // namespace tarnwhisk::net
