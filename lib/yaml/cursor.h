// A pull reader over a parsed document: the events of its top node in order, with each alias replaced by the events
// of the node it names.
//
// It keeps the limits that make reading any text safe. Mappings and sequences may stand at most 128 inside one another
// ("recursion limit exceeded", at the node one level too deep); a skipped value does not count. Replay is bounded in
// two ways, both failing with "repetition limit exceeded": the aliases followed may not exceed 100 times the events of
// the document, nor the events they replay both that and a million, so that no small text expands into a huge one.
//
// When the events run out before the reader expects, it fails with the document's kept error. It borrows the document.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "error/error.h"
#include "yaml/document.h"
#include "yaml/event.h"

namespace tarnwhisk::yaml {

inline constexpr std::size_t kMaxDepth = 128;

class Cursor {
 public:
  explicit Cursor(const Document& document);
  explicit Cursor(Document&&) = delete;

  // The next event, left unread. An alias is followed; a start is not yet counted in the depth.
  Result<const Event*> peek();

  // The next event, read.
  Result<const Event*> next();

  // Whether the event that `next` gave last is the first that an alias replays, so that it stands at the alias's place.
  bool at_alias() const { return at_alias_; }

  // Steps over the next node whole, an alias as itself, without counting its depth. Not to be called before an end.
  Result<> skip();

  // How many mappings and sequences are open.
  std::size_t depth() const { return depth_; }

 private:
  // A range of events being read: the whole document, or the node that an alias replays.
  struct Frame {
    std::size_t begin;
    std::size_t position;
    std::size_t end;
  };

  Result<const Event*> peek_unfollowed();
  Result<> follow(const Event& alias);
  Failure ran_out() const;

  const Document& document_;
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  bool at_alias_ = false;
  std::uint64_t aliases_followed_ = 0;
  std::uint64_t events_replayed_ = 0;
};

}  // namespace tarnwhisk::yaml
