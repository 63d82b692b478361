// Where a record reader pulls its values from: JSON text, an in-memory JSON value, the buffered value of a one-of, or
// YAML. The readers of every kind (record/kinds.h) are written once against this interface; what differs between the
// syntaxes is told by the source's `Rules` and by how it describes and places a failure.
//
// Placement. A failure is made without a place (of the kind `Message`) where it is found, or, for a value of the
// wrong kind, placed at once at that value. A map or sequence that is read directly from the syntax gives every
// unplaced failure of its own reading, or of what it holds, the place of its own node, once, in `end`; the failure
// then travels out unchanged. A value source places nothing. Read nothing after a failure.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "json/value.h"
#include "record/node.h"

namespace tarnwhisk::record {

enum class Shape : std::uint8_t { Null, Bool, Integer, Float, Text, Sequence, Map };

// The next value, left unread. Only `Null`, `Sequence` and `Map` are sure: JSON text tells an integer from a float
// only once the number is read.
struct Peek {
  Shape shape = Shape::Null;
  bool empty = false;  // The empty plain scalar of YAML, read directly, tagged or not: an empty list, map or record.
};

// A scalar, read. Views last until the source reads on.
struct Scalar {
  Shape shape = Shape::Null;
  bool boolean = false;
  bool negative = false;         // Integer: the value is minus `magnitude`.
  bool wide = false;             // Integer: beyond 64 bits; `text` holds its digits.
  std::uint64_t magnitude = 0;   // Integer.
  std::optional<double> number;  // What a float wants of it: any number, or a YAML float spelling read directly.
  std::string_view text;         // Text, or any scalar as written where `Rules::scalar_is_text` holds.
};

// A key of a map or a record.
struct Key {
  std::string_view text;
  std::optional<std::uint64_t> index;  // An integer key of a buffered value, which selects a record's field.
};

// Whether a key is wanted as a field's name or as the text key of a map.
enum class KeyUse : std::uint8_t { Field, Text };

struct Rules {
  bool scalar_is_text = false;           // Any scalar is its written text where a text is wanted.
  bool array_form = true;                // A record may be an array of its values.
  bool negative_is_wrong_type = false;   // A negative number for an unsigned kind is of the wrong type, not value.
  std::string_view null_found = "null";  // How a null is named in "invalid type: {}, expected {}".
};

class Source {
 public:
  virtual ~Source() = default;

  virtual const Rules& rules() const = 0;

  virtual Result<Peek> peek() = 0;

  // The next value, which `peek` found to be a scalar.
  virtual Result<Scalar> read_scalar() = 0;

  // The next value whole, by the rules of JSON values in this syntax.
  virtual Result<json::Value> read_any() = 0;

  // Steps over a null that `peek` found. YAML checks here that a null tag holds a null form, or with `needs_word` a
  // null word: the empty text under the tag is then refused too.
  virtual Result<> read_null(bool needs_word) {
    static_cast<void>(needs_word);
    return skip();
  }

  // While it lives, every null read through `source` must be a null word, as a record with `null_tag_needs_word`
  // asks of everything inside it.
  class NullWords {
   public:
    NullWords(Source& source, bool on) : source_(source), on_(on) { source_.null_words_ += on_ ? 1 : 0; }
    ~NullWords() { source_.null_words_ -= on_ ? 1 : 0; }
    NullWords(const NullWords&) = delete;
    NullWords& operator=(const NullWords&) = delete;

   private:
    Source& source_;
    bool on_;
  };
  bool needs_null_words() const { return null_words_ != 0; }

  // Reads the next value whole into `storage`, or points into a tree the source already holds.
  virtual Result<const Node*> buffer(Node& storage) = 0;

  // The rules of a buffer made by `buffer`.
  virtual Rules buffer_rules() const { return Rules{}; }

  // Drops the next value unread: its syntax is checked, nothing else, and it may be nested to any depth.
  virtual Result<> skip() = 0;

  // Opens the map or sequence that `peek` found.
  virtual Result<> enter() = 0;

  // The next key of the innermost open map, or none at its end. A key of the wrong kind fails, placed.
  virtual Result<std::optional<Key>> next_key(KeyUse use) = 0;

  // Whether the innermost open sequence holds another element, which is then next.
  virtual Result<bool> next_element() = 0;

  // Steps over the end of the innermost open map or sequence. A sequence that holds more fails.
  virtual Result<> close() = 0;

  // Leaves the innermost open map or sequence, after `close` or a failure; an unplaced failure gets its place.
  virtual Result<> end(Result<> outcome) = 0;

  // `message` placed at the next value, which is then read no further.
  virtual TarnwhiskError fail_next(std::string message) = 0;

  // An unplaced failure with the place of the whole reading, for what no map or sequence encloses.
  virtual TarnwhiskError place_outermost(TarnwhiskError error) = 0;

  // `message` placed at the scalar just read.
  virtual TarnwhiskError fail_read(std::string message) = 0;

  // "invalid type: {}, expected {}" for the next value, placed there.
  virtual TarnwhiskError wrong_type(std::string_view expecting) = 0;

 private:
  unsigned null_words_ = 0;
};

// An unplaced failure, which the enclosing map or sequence places.
inline bool is_unplaced(const TarnwhiskError& error) { return error.kind() == ErrorKind::Message; }

}  // namespace tarnwhisk::record
