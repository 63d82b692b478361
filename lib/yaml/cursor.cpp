/*
 * Walks the flat event list of a parsed document as if each alias were replaced by the node it
 * names. A stack of frames holds the ranges being read: following an alias pushes the range of its
 * target, and a used-up range is popped on the next peek. `peek` and `next` follow aliases, while
 * `skip` steps over them.
 */
#include "yaml/cursor.h"

#include <algorithm>

#include "yaml/message.h"

namespace tarnwhisk::yaml {
namespace {

constexpr std::uint64_t kAliasesPerEvent = 100;
constexpr std::uint64_t kReplayAlwaysAllowed = 1'000'000;

// The index just past the node that starts at `index`; `Event::kOpen` when its end was never parsed.
std::size_t end_of(const std::vector<Event>& events, std::size_t index) {
  const Event& event = events[index];
  return event.is_start() ? event.link : index + 1;
}

}  // namespace

Cursor::Cursor(const Document& document) : document_(document) {
  const std::size_t end = document.events.empty() ? Event::kOpen : end_of(document.events, 0);
  frames_.push_back({0, 0, end});
}

Failure Cursor::ran_out() const {
  // A parse error surfaces only here, once the events before it have been consumed.
  if (document_.error) return Failure(*document_.error);
  return fail(ErrorKind::Yaml, "unexpected end of document");
}

Result<const Event*> Cursor::peek_unfollowed() {
  while (frames_.size() > 1 && frames_.back().position == frames_.back().end) frames_.pop_back();
  const Frame& frame = frames_.back();
  if (frame.position == frame.end || frame.position >= document_.events.size()) return ran_out();
  return &document_.events[frame.position];
}

Result<> Cursor::follow(const Event& alias) {
  const auto& events = document_.events;
  const std::size_t end = end_of(events, alias.link);
  // With 50 events, at most 5,000 aliases may be followed, but 1,000,000 events may be replayed;
  // above 10,000 events both limits are equal. This also ends an alias that lies inside its own
  // target.
  const std::uint64_t budget = kAliasesPerEvent * events.size();
  ++aliases_followed_;
  // The end may be `Event::kOpen`, so it is capped at the events that exist.
  events_replayed_ += std::min(end, events.size()) - alias.link;
  if (aliases_followed_ > budget || events_replayed_ > std::max(budget, kReplayAlwaysAllowed)) {
    return fail(ErrorKind::Yaml, "repetition limit exceeded");
  }
  // Step past the alias before pushing, or popping the new frame would land on the same alias
  // again.
  ++frames_.back().position;
  frames_.push_back({alias.link, alias.link, end});
  return {};
}

Result<const Event*> Cursor::peek() {
  for (;;) {
    const Event* event = TRY(peek_unfollowed());
    if (event->kind != EventKind::Alias) return event;
    TRY(follow(*event));
  }
}

Result<const Event*> Cursor::next() {
  const Event* event = TRY(peek());
  Frame& frame = frames_.back();
  // True only for the first event of a replayed node.
  at_alias_ = frames_.size() > 1 && frame.position == frame.begin;
  if (event->is_start()) {
    if (depth_ == kMaxDepth) return Failure(node_error("", "recursion limit exceeded", event->mark));
    ++depth_;
  } else if (event->is_end()) {
    --depth_;
  }
  ++frame.position;
  return event;
}

Result<> Cursor::skip() {
  const Event* event = TRY(peek_unfollowed());
  if (event->is_end()) return fail(ErrorKind::Yaml, "no value to skip");
  Frame& frame = frames_.back();
  // An alias counts as a single event here, so skipping one uses none of the replay budget.
  const std::size_t end = end_of(document_.events, frame.position);
  if (end > document_.events.size()) return ran_out();
  frame.position = end;
  at_alias_ = false;
  return {};
}

}  // namespace tarnwhisk::yaml
