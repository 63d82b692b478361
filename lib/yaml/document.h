// The first document of a YAML text, parsed whole into events before anything reads it.
//
// Parsing never fails: what stops it (a syntax error, an alias of an unknown anchor, flow nesting too deep for the
// parser to stay fast) is kept as the document's `error`, and the events end where it was found. Readers report a
// failure of their own that comes first, and this one when they reach the end of the events or finish.
//
//   const Document document = parse_document(text);
//   Cursor cursor(document);
//   ... read the top node ...
//   TRY(document.finish());

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "yaml/event.h"

namespace tarnwhisk::yaml {

// How deep flow mappings and sequences ("[", "{") may nest before parsing stops, skipped values included. The parser's
// work on each token grows with the depth of flow nesting, so an unbounded depth would let a small text take minutes.
// Block nesting needs its depth in indentation on every line, which bounds it by the size of the text.
inline constexpr std::size_t kMaxFlowDepth = 1024;

struct Document {
  // The nodes of the first document. An alias links to the node its anchor named last before it; an anchor may be
  // defined again. A text without any document holds one empty plain scalar, like a document that is empty.
  std::vector<Event> events;
  // What stopped the parsing early, as its display text says.
  std::optional<TarnwhiskError> error;
  // Whether the text goes on with another document, parsable or not.
  bool more_documents = false;

  // Fails with the kept error, else when there is a second document. Call it once the top node has been read.
  Result<> finish() const;
};

Document parse_document(std::string_view text);

}  // namespace tarnwhisk::yaml
