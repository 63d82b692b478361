// The events of one YAML document, as the parser gives them: the starts and ends of mappings and sequences, scalars
// and aliases, each with the position where its node begins.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwhisk::yaml {

// A place in the text, both counted from 1. The column counts characters, as the parser does.
struct Mark {
  std::size_t line = 1;
  std::size_t column = 1;

  bool operator==(const Mark&) const = default;
};

enum class EventKind : std::uint8_t { Scalar, Alias, SequenceStart, SequenceEnd, MappingStart, MappingEnd };

// How a scalar was written; mappings and sequences are `Block` or `Flow`.
enum class Style : std::uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded, Block, Flow };

// The tag of YAML's own types, as "!!str" expands.
inline constexpr std::string_view kStandardTagPrefix = "tag:yaml.org,2002:";

struct Event {
  EventKind kind = EventKind::Scalar;
  Style style = Style::Plain;
  Mark mark;
  // A scalar's text after the rules of its style; an alias's anchor name.
  std::string value;
  // The full tag ("tag:yaml.org,2002:str", "!local"), or empty.
  std::string tag;
  // The anchor the node defines, or empty.
  std::string anchor;
  // For a start, the index just past its end; for an alias, the index of the node it names. `kOpen` for a node that
  // the document's syntax error left unfinished.
  std::size_t link = 0;

  static constexpr std::size_t kOpen = SIZE_MAX;

  bool is_start() const { return kind == EventKind::MappingStart || kind == EventKind::SequenceStart; }
  bool is_end() const { return kind == EventKind::MappingEnd || kind == EventKind::SequenceEnd; }
  bool is_plain() const { return kind == EventKind::Scalar && style == Style::Plain; }

  // A tag that is neither empty nor one of the standard or `%TAG`-declared ones: "!name", or the bare "!".
  bool has_local_tag() const { return tag.starts_with('!'); }

  // The standard tag's short name ("str" for "!!str"), or empty.
  std::string_view standard_tag() const {
    const std::string_view full = tag;
    return full.starts_with(kStandardTagPrefix) ? full.substr(kStandardTagPrefix.size()) : std::string_view();
  }
};

}  // namespace tarnwhisk::yaml
