// The meaning of one field of a JSON body: not just a string, but an e-mail address, a timestamp in RFC 2822 form, the
// link to the next page, one of five fixed words, or an array of objects of a known shape.
//
// Field detection infers a `FieldType` from a name and sample values, template generation turns it back into an
// expression that produces fresh values of the same kind, and the world keeps one in every scalar value
// specification. A `FieldType` is a plain value: it owns its payload, and a copy is a deep copy.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.h"

namespace tarnwhisk::types {

// An owning pointer that copies what it points to, so that a recursive value stays small and copies deeply. It deletes
// and copies through functions made where `T` is complete, so that it can be a member while `T` is still being
// declared.
template <typename T>
class Box {
 public:
  Box(T value) : value_(new T(std::move(value)), destroy), copy_(clone) {}
  Box(const Box& other) : value_(other.copy_(*other.value_), destroy), copy_(other.copy_) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_.reset(other.copy_(*other.value_));
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a == *b; }

 private:
  static void destroy(T* value) { delete value; }
  static T* clone(const T& value) { return new T(value); }

  std::unique_ptr<T, void (*)(T*)> value_;
  T* (*copy_)(const T&);
};

// Shapes of date-time text. The names are how templates and value generation refer to them.
enum class TimestampFormat : std::uint8_t {
  Rfc3339,          // "2024-01-15T10:30:00Z"
  Rfc3339Offset,    // "2024-01-15T10:30:00+02:00"
  Rfc3339Millis,    // up to 6 digits of fraction
  Rfc3339Nanos,     // 7 or more
  Sql,              // "2024-01-15 10:30:00"
  Rfc2822,          // "Mon, 15 Jan 2024 10:30:00 +0000"
  Http,             // "Mon, 15 Jan 2024 10:30:00 GMT"
  EpochFractional,  // "1705314600.123"
};

enum class DateFormat : std::uint8_t {
  Iso,      // YYYY-MM-DD
  Slash,    // DD/MM/YYYY
  Dotted,   // DD.MM.YYYY
  Compact,  // YYYYMMDD
};

// The plain form, true and false, has no name.
enum class BooleanSpelling : std::uint8_t { Plain, Title, Upper, YesNo, YN, OnOff, Digit };

std::string_view name_of(TimestampFormat format);
std::string_view name_of(DateFormat format);
std::string_view name_of(BooleanSpelling spelling);  // "" for `Plain`.

struct ArrayPattern;
struct ObjectAnalysis;
struct PaginationUrlPattern;

struct FieldType {
  // Integers that advance by a fixed step.
  struct Sequence {
    std::int64_t start = 0;
    std::int64_t step = 0;
    bool operator==(const Sequence&) const = default;
  };
  struct Integer {
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    bool operator==(const Integer&) const = default;
  };
  struct Float {
    std::optional<double> min;
    std::optional<double> max;
    // The most digits after the point that a recorded value had, which generated values keep.
    std::optional<std::uint8_t> decimals;
    bool operator==(const Float&) const = default;
  };
  struct Uuid {
    bool operator==(const Uuid&) const = default;
  };
  struct Timestamp {
    TimestampFormat format = TimestampFormat::Rfc3339;
    bool operator==(const Timestamp&) const = default;
  };
  struct Email {
    bool operator==(const Email&) const = default;
  };
  struct Username {
    bool operator==(const Username&) const = default;
  };
  struct Name {
    bool operator==(const Name&) const = default;
  };
  struct Sentence {
    bool operator==(const Sentence&) const = default;
  };
  struct Paragraph {
    bool operator==(const Paragraph&) const = default;
  };
  struct Url {
    bool operator==(const Url&) const = default;
  };
  struct ImageUrl {
    bool operator==(const ImageUrl&) const = default;
  };
  struct IpAddress {
    bool operator==(const IpAddress&) const = default;
  };
  struct PhoneNumber {
    bool operator==(const PhoneNumber&) const = default;
  };
  struct FileName {
    bool operator==(const FileName&) const = default;
  };
  struct FileSize {
    bool operator==(const FileSize&) const = default;
  };
  // The hint is a sample link, whose extension tells the kind of file.
  struct DownloadUrl {
    std::optional<std::string> hint;
    bool operator==(const DownloadUrl&) const = default;
  };
  // The hint is the media type of the samples.
  struct DataUri {
    std::optional<std::string> hint;
    bool operator==(const DataUri&) const = default;
  };
  struct Token {
    bool operator==(const Token&) const = default;
  };
  struct ETag {
    bool operator==(const ETag&) const = default;
  };
  struct MimeType {
    bool operator==(const MimeType&) const = default;
  };
  // Text with no recognised meaning.
  struct String {
    bool operator==(const String&) const = default;
  };
  struct Boolean {
    BooleanSpelling spelling = BooleanSpelling::Plain;
    bool operator==(const Boolean&) const = default;
  };
  // One value, reproduced as it is.
  struct Constant {
    json::Value value;
    bool operator==(const Constant&) const = default;
  };
  struct Array {
    Box<ArrayPattern> pattern;
    bool operator==(const Array&) const = default;
  };
  struct Object {
    Box<ObjectAnalysis> analysis;
    bool operator==(const Object&) const = default;
  };
  struct NumericId {
    bool operator==(const NumericId&) const = default;
  };
  struct PaginationUrl {
    Box<PaginationUrlPattern> pattern;
    bool operator==(const PaginationUrl&) const = default;
  };
  struct ApiEndpoint {
    bool operator==(const ApiEndpoint&) const = default;
  };
  struct IsoDate {
    DateFormat format = DateFormat::Iso;
    bool operator==(const IsoDate&) const = default;
  };
  struct UnixSeconds {
    bool operator==(const UnixSeconds&) const = default;
  };
  struct UnixMillis {
    bool operator==(const UnixMillis&) const = default;
  };
  struct UnixMicros {
    bool operator==(const UnixMicros&) const = default;
  };
  struct Semver {
    bool operator==(const Semver&) const = default;
  };
  // `length` excludes a leading "#" and is known when all samples agree.
  struct HexString {
    std::optional<std::size_t> length;  // Of the digits, without a leading "#".
    bool upper = false;
    bool hash = false;  // Every recorded value opened with "#", as a colour does.
    bool operator==(const HexString&) const = default;
  };
  struct Base64 {
    bool operator==(const Base64&) const = default;
  };
  struct Latitude {
    bool operator==(const Latitude&) const = default;
  };
  struct Longitude {
    bool operator==(const Longitude&) const = default;
  };
  struct Enum {
    std::vector<std::string> values;
    bool operator==(const Enum&) const = default;
  };
  // A number or truth value whose samples are JSON strings: values of `inner`, written as text.
  struct Stringified {
    Box<FieldType> inner;
    bool operator==(const Stringified&) const = default;
  };
  struct CountryCode {
    bool operator==(const CountryCode&) const = default;
  };
  struct CurrencyCode {
    bool operator==(const CurrencyCode&) const = default;
  };
  struct FilePath {
    bool operator==(const FilePath&) const = default;
  };
  struct PostalCode {
    bool operator==(const PostalCode&) const = default;
  };
  struct Locale {
    bool operator==(const Locale&) const = default;
  };
  struct Timezone {
    bool operator==(const Timezone&) const = default;
  };
  // A colour written as a CSS function: "rgb(1, 2, 3)", or "hsl(120, 50%, 50%)" when every sample was one.
  struct ColourFunction {
    bool hsl = false;
    bool operator==(const ColourFunction&) const = default;
  };

  // The order is part of the contract: the index of a variant is its position here.
  using Kind =
      std::variant<Sequence, Integer, Float, Uuid, Timestamp, Email, Username, Name, Sentence, Paragraph, Url, ImageUrl,
                   IpAddress, PhoneNumber, FileName, FileSize, DownloadUrl, DataUri, Token, ETag, MimeType, String,
                   Boolean, Constant, Array, Object, NumericId, PaginationUrl, ApiEndpoint, IsoDate, UnixSeconds,
                   UnixMillis, UnixMicros, Semver, HexString, Base64, Latitude, Longitude, Enum, Stringified,
                   CountryCode, CurrencyCode, FilePath, PostalCode, Locale, Timezone, ColourFunction>;
  static constexpr std::size_t kVariants = std::variant_size_v<Kind>;

  Kind kind;

  FieldType() : kind(String{}) {}
  template <typename Variant>
    requires(!std::same_as<std::remove_cvref_t<Variant>, FieldType>)
  FieldType(Variant&& variant) : kind(std::forward<Variant>(variant)) {}

  std::size_t index() const { return kind.index(); }
  template <typename Variant>
  bool is() const {
    return std::holds_alternative<Variant>(kind);
  }
  template <typename Variant>
  const Variant* get_if() const {
    return std::get_if<Variant>(&kind);
  }
  template <typename Variant>
  Variant* get_if() {
    return std::get_if<Variant>(&kind);
  }

  // The variant's name, as in "Email".
  std::string_view variant_name() const;

  // Whether it stands for a number or truth value, the only kinds that `Stringified` wraps.
  bool is_number_kind() const;

  bool operator==(const FieldType&) const = default;
};

// The shape of an array field.
struct ArrayPattern {
  // The types of the first elements (at most 12) of the longest sample, position by position; filled only when the
  // arrays are not homogeneous.
  std::vector<FieldType> element_types;
  FieldType element;
  std::size_t min_length = 0;
  std::size_t max_length = 0;
  bool homogeneous = false;
  bool operator==(const ArrayPattern&) const = default;
};

// The shape of an object field: keys to generate, and keys reproduced as they are. A key is in at most one list.
struct ObjectAnalysis {
  std::vector<std::pair<std::string, FieldType>> fields;
  std::vector<std::pair<std::string, json::Value>> fixed_values;
  bool operator==(const ObjectAnalysis&) const = default;
};

// Which parameter pages through a list of links: a page number...
struct PageNumberParam {
  std::optional<std::uint64_t> page_size;
  std::string page_param;
  std::optional<std::string> size_param;
  std::uint64_t sample_page = 1;
  bool operator==(const PageNumberParam&) const = default;
};

// ... or an opaque cursor.
struct CursorTokenParam {
  std::string token_param;
  std::string sample_token;
  bool operator==(const CursorTokenParam&) const = default;
};

// The shape of a link to another page of a paged list.
struct PaginationUrlPattern {
  using PageNumber = PageNumberParam;
  using CursorToken = CursorTokenParam;

  std::variant<PageNumber, CursorToken> kind;
  // Scheme, host (with a port other than the scheme's) and path of the first sample.
  std::string base_url;
  // The query parameters whose value was the same in every sample.
  std::vector<std::pair<std::string, std::string>> static_params;
  bool operator==(const PaginationUrlPattern&) const = default;
};

}  // namespace tarnwhisk::types
