// A source over a parsed YAML document. Read directly, any scalar is its written text where a text is wanted and the
// empty plain scalar is an empty list, map or record; a one-of's buffer holds every scalar resolved, keys included,
// and refuses local tags. Failures are of the kind `Yaml`: "path: message at line L column C", placed at the node
// they belong to, as yaml/message.h words it.

#pragma once

#include <string>
#include <vector>

#include "record/source.h"
#include "yaml/cursor.h"
#include "yaml/document.h"

namespace tarnwhisk::record {

class YamlSource final : public Source {
 public:
  // Borrows `document`.
  explicit YamlSource(const yaml::Document& document) : document_(document), cursor_(document) {}

  const Rules& rules() const override { return kRules; }
  Result<Peek> peek() override;
  Result<Scalar> read_scalar() override;
  Result<json::Value> read_any() override;
  Result<> read_null(bool needs_word) override;
  Result<const Node*> buffer(Node& storage) override;
  Rules buffer_rules() const override { return kBufferRules; }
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

 private:
  static constexpr Rules kRules{
      .scalar_is_text = true, .array_form = false, .negative_is_wrong_type = true, .null_found = "unit value"};
  static constexpr Rules kBufferRules{.negative_is_wrong_type = true, .null_found = "unit value"};

  struct Frame {
    std::string path;
    yaml::Mark mark;
    bool mapping;
    std::size_t count = 0;  // Entries or elements begun.
    std::string key;        // The latest key as the path names it.
  };

  // The path of the value that stands next, or was read last, in the innermost open node.
  std::string value_path() const;
  Result<> fill(Node& node, std::string& path);

  const yaml::Document& document_;
  yaml::Cursor cursor_;
  std::vector<Frame> frames_;
  yaml::Mark last_mark_;
  std::string wide_digits_;  // Of the last scalar read, which a `Scalar` may point into.
};

}  // namespace tarnwhisk::record
