// A source over a tree held in memory: the buffered value of a one-of, or an in-memory JSON value turned into a tree.
// It places nothing: its failures stay unplaced, for the reader that made the buffer, or for the caller.

#pragma once

#include <cstddef>
#include <vector>

#include "record/source.h"

namespace tarnwhisk::record {

class TreeSource final : public Source {
 public:
  // Borrows `root`.
  TreeSource(const Node& root, const Rules& rules) : rules_(rules), pending_(&root) {}

  const Rules& rules() const override { return rules_; }
  Result<Peek> peek() override;
  Result<Scalar> read_scalar() override;
  Result<json::Value> read_any() override;
  Result<const Node*> buffer(Node& storage) override;
  Rules buffer_rules() const override { return rules_; }
  Result<> skip() override;
  Result<> enter() override;
  Result<std::optional<Key>> next_key(KeyUse use) override;
  Result<bool> next_element() override;
  Result<> close() override;
  Result<> end(Result<> outcome) override;
  TarnwhiskError fail_next(std::string message) override;
  TarnwhiskError fail_read(std::string message) override;
  TarnwhiskError place_outermost(TarnwhiskError error) override { return error; }
  TarnwhiskError wrong_type(std::string_view expecting) override;

 private:
  struct Frame {
    const Node* node;
    std::size_t next = 0;
  };

  const Node& take();

  Rules rules_;
  const Node* pending_;  // The next value, or null when it has been read.
  std::vector<Frame> frames_;
};

}  // namespace tarnwhisk::record
