/*
 * Runs libyaml over a text and turns its event stream into a flat vector for the first document,
 * where indices tie a start to its end and an alias to its node. `run` pulls events and hands them
 * to `take`, whose phase decides when to stop. `open` and `close` share a stack of unfinished
 * starts, while `add` and `add_alias` share the anchor table. A failure ends the loop and is
 * stored beside the events gathered so far.
 */
#include "yaml/document.h"

#include <algorithm>
#include <string>

#include <boost/unordered/unordered_flat_map.hpp>
#include <fmt/format.h>
#include <yaml.h>

#include "yaml/message.h"

namespace tarnwhisk::yaml {
namespace {

// libyaml counts lines and columns from 0, `Mark` from 1.
Mark mark_of(const yaml_mark_t& mark) { return {mark.line + 1, mark.column + 1}; }

// Taking the length keeps a NUL inside a scalar, which "\0" in double quotes can produce.
std::string text_of(const yaml_char_t* text, std::size_t length) {
  return text ? std::string(reinterpret_cast<const char*>(text), length) : std::string();
}

// For tags and anchors, which end at a NUL. An absent one is null and becomes the empty string
// that `Event` uses for "none".
std::string text_of(const yaml_char_t* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

Style style_of(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE: return Style::SingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return Style::DoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE: return Style::Literal;
    case YAML_FOLDED_SCALAR_STYLE: return Style::Folded;
    default: return Style::Plain;
  }
}

// Where the byte at `offset` stands, counted as the parser counts: "\n", "\r\n" and a lone "\r" end a line, the
// column counts characters, and a byte order mark counts for nothing.
Mark mark_at(std::string_view text, std::size_t offset) {
  Mark mark;
  for (std::size_t at = text.starts_with("\xef\xbb\xbf") ? 3 : 0; at < std::min(offset, text.size()); ++at) {
    const char c = text[at];
    if (c == '\n' || (c == '\r' && !text.substr(at + 1).starts_with('\n'))) {
      ++mark.line;
      mark.column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
      // UTF-8 continuation bytes (10xxxxxx) do not get here, so a character of several bytes moves
      // the column by one.
      ++mark.column;
    }
  }
  return mark;
}

// The parser's problem and context, each with its position; the context's only where it adds something. A problem of
// decoding the text is placed by its byte offset, the only place the parser gives it.
TarnwhiskError syntax_error(const yaml_parser_t& parser, std::string_view input) {
  if (parser.error == YAML_MEMORY_ERROR) return {ErrorKind::Yaml, "memory allocation failed"};
  const Mark problem =
      parser.error == YAML_READER_ERROR ? mark_at(input, parser.problem_offset) : mark_of(parser.problem_mark);
  std::string text = fmt::format("{}{}", parser.problem ? parser.problem : "unknown error", position_suffix(problem));
  if (parser.context) {
    const Mark context = mark_of(parser.context_mark);
    text += fmt::format(", {}{}", parser.context, context == problem ? "" : position_suffix(context));
  }
  return {ErrorKind::Yaml, std::move(text)};
}

// Serves one text once: `run` moves the document out, hence its `&&`. The text must outlive the
// parser, as libyaml reads from it in place.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    // libyaml asserts on a null input, which an empty view may carry.
    static constexpr unsigned char kNothing = 0;
    const auto* input = text.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(text.data());
    yaml_parser_set_input_string(&parser_, input, text.size());
  }
  // A copy would share libyaml's buffers, and both destructors would free them.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser() { yaml_parser_delete(&parser_); }

  Document run() && {
    while (phase_ != Phase::Done) {
      yaml_event_t event;
      // On failure libyaml hands over no event, so leaving without the delete below leaks nothing.
      if (!yaml_parser_parse(&parser_, &event)) {
        // What cannot be parsed after the first document has ended belongs to a further one.
        if (phase_ == Phase::AfterDocument) {
          document_.more_documents = true;
        } else {
          document_.error = syntax_error(parser_, text_);
        }
        break;
      }
      // `take` must copy all it keeps, since the delete frees the event's strings.
      take(event);
      yaml_event_delete(&event);
    }
    // A text of nothing but comments has no document start. The default `Event` is the empty plain
    // scalar that stands for it; after an error none is added, so that readers meet the error
    // instead.
    if (!seen_document_ && !document_.error) document_.events.push_back({});
    return std::move(document_);
  }

 private:
  enum class Phase { BeforeDocument, InDocument, AfterDocument, Done };

  void take(const yaml_event_t& event) {
    const Mark mark = mark_of(event.start_mark);
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        // The start of a second document is enough to know that there is one; its content is not
        // parsed.
        if (phase_ == Phase::AfterDocument) {
          document_.more_documents = true;
          phase_ = Phase::Done;
        } else {
          seen_document_ = true;
          phase_ = Phase::InDocument;
        }
        break;
      case YAML_DOCUMENT_END_EVENT: phase_ = Phase::AfterDocument; break;
      case YAML_STREAM_END_EVENT: phase_ = Phase::Done; break;
      case YAML_ALIAS_EVENT: add_alias(text_of(event.data.alias.anchor), mark); break;
      case YAML_SCALAR_EVENT: {
        const auto& scalar = event.data.scalar;
        add({.kind = EventKind::Scalar,
             .style = style_of(scalar.style),
             .mark = mark,
             .value = text_of(scalar.value, scalar.length),
             .tag = text_of(scalar.tag)},
            scalar.anchor);
        break;
      }
      case YAML_SEQUENCE_START_EVENT: {
        const auto& sequence = event.data.sequence_start;
        open(EventKind::SequenceStart, sequence.style == YAML_FLOW_SEQUENCE_STYLE, sequence.tag, sequence.anchor, mark);
        break;
      }
      case YAML_MAPPING_START_EVENT: {
        const auto& mapping = event.data.mapping_start;
        open(EventKind::MappingStart, mapping.style == YAML_FLOW_MAPPING_STYLE, mapping.tag, mapping.anchor, mark);
        break;
      }
      case YAML_SEQUENCE_END_EVENT: close(EventKind::SequenceEnd, mark); break;
      case YAML_MAPPING_END_EVENT: close(EventKind::MappingEnd, mark); break;
      default: break;
    }
  }

  void add(Event event, const yaml_char_t* anchor) {
    if (anchor) {
      event.anchor = text_of(anchor);
      // The size before the push is the index this event will get. A redefined anchor replaces the
      // entry, while earlier aliases keep their link: in `[&a 1, *a, &a 2, *a]` the aliases link
      // to 1 and 3. A collection is entered at its start, so an alias inside it can name it.
      anchors_.insert_or_assign(event.anchor, document_.events.size());
    }
    document_.events.push_back(std::move(event));
  }

  void open(EventKind kind, bool flow, const yaml_char_t* tag, const yaml_char_t* anchor, Mark mark) {
    // Checked before anything is stored: 1024 flow nodes may be open, and the next one stops
    // parsing with its start left out of the events.
    if (flow && flow_depth_ == kMaxFlowDepth) {
      document_.error = node_error("", "recursion limit exceeded", mark);
      phase_ = Phase::Done;
      return;
    }
    open_.push_back(document_.events.size());
    flow_depth_ += flow;
    const Style style = flow ? Style::Flow : Style::Block;
    add({.kind = kind, .style = style, .mark = mark, .tag = text_of(tag), .link = Event::kOpen}, anchor);
  }

  void close(EventKind kind, Mark mark) {
    // The end goes in before `start` is taken, because the push may move the vector's storage. For
    // `[a]` the start is 0 and the end 2, so the link becomes 3.
    document_.events.push_back({.kind = kind, .mark = mark});
    Event& start = document_.events[open_.back()];
    start.link = document_.events.size();
    flow_depth_ -= start.style == Style::Flow;
    open_.pop_back();
  }

  void add_alias(std::string name, Mark mark) {
    const auto anchor = anchors_.find(name);
    if (anchor == anchors_.end()) {
      document_.error = node_error("", "unknown anchor", mark);
      phase_ = Phase::Done;
      return;
    }
    // An alias enters no anchor of its own, so a link leads to a scalar or a start, not to another
    // alias.
    document_.events.push_back(
        {.kind = EventKind::Alias, .mark = mark, .value = std::move(name), .link = anchor->second});
  }

  std::string_view text_;
  yaml_parser_t parser_;
  Document document_;
  Phase phase_ = Phase::BeforeDocument;
  bool seen_document_ = false;
  // Indices of the starts not yet closed, innermost last. libyaml pairs starts with ends, so
  // `close` finds its start on top.
  std::vector<std::size_t> open_;
  std::size_t flow_depth_ = 0;
  boost::unordered_flat_map<std::string, std::size_t> anchors_;
};

}  // namespace

Result<> Document::finish() const {
  if (error) return Failure(*error);
  if (more_documents) {
    return fail(ErrorKind::Yaml, "deserializing from YAML containing more than one document is not supported");
  }
  return {};
}

Document parse_document(std::string_view text) { return Parser(text).run(); }

}  // namespace tarnwhisk::yaml
