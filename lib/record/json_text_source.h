// A source over JSON text. Failures are of the kind `Json` and end with " at line {} column {}", the column of the
// last byte read; an unplaced failure takes the place where its map or sequence stopped reading, after stepping over
// white space and that map's or sequence's own closing bracket when it is next.

#pragma once

#include <string_view>
#include <vector>

#include "json/scanner.h"
#include "record/source.h"

namespace tarnwhisk::record {

class JsonTextSource final : public Source {
 public:
  // Borrows `text`.
  explicit JsonTextSource(std::string_view text) : scanner_(text) {}

  const Rules& rules() const override { return kRules; }
  Result<Peek> peek() override;
  Result<Scalar> read_scalar() override;
  Result<json::Value> read_any() override;
  Result<const Node*> buffer(Node& storage) override;
  Rules buffer_rules() const override { return kRules; }
  Result<> skip() override;
  Result<> enter() override;
  Result<std::optional<Key>> next_key(KeyUse use) override;
  Result<bool> next_element() override;
  Result<> close() override;
  Result<> end(Result<> outcome) override;
  TarnwhiskError fail_next(std::string message) override;
  TarnwhiskError fail_read(std::string message) override;
  TarnwhiskError place_outermost(TarnwhiskError error) override;
  TarnwhiskError wrong_type(std::string_view expecting) override;

  // Requires that only white space is left: "trailing characters".
  Result<> finish() { return scanner_.finish(); }

 private:
  static constexpr Rules kRules{};

  struct Frame {
    char closer;
    bool closed = false;
  };

  Result<char> next_value();
  Result<> fill(Node& node);

  json::Scanner scanner_;
  std::vector<Frame> frames_;
  bool colon_pending_ = false;  // A member's name has been read, and its colon not yet.
  json::Value scalar_;          // The last scalar read, which a `Scalar` may point into.
};

}  // namespace tarnwhisk::record
