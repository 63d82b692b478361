/*
 * Gives the kinds of field and their format enumerations their textual names, and tells which
 * kinds stand for numbers or truth values. The names come from tables indexed by position, so each
 * table must keep the order of the variant or enumeration it mirrors.
 */
#include "types/field_type.h"

#include <array>

namespace tarnwhisk::types {
namespace {

// Runs parallel to `FieldType::Kind`: `String` is alternative 21 and so is its name here. The
// compiler rejects a surplus name but not a swapped pair, and a missing one leaves an empty entry
// at the end.
constexpr std::array<std::string_view, FieldType::kVariants> kVariantNames = {
    "Sequence",    "Integer",    "Float",       "Uuid",       "Timestamp",      "Email",       "Username",
    "Name",        "Sentence",   "Paragraph",   "Url",        "ImageUrl",       "IpAddress",   "PhoneNumber",
    "FileName",    "FileSize",   "DownloadUrl", "DataUri",    "Token",          "ETag",        "MimeType",
    "String",      "Boolean",    "Constant",    "Array",      "Object",         "NumericId",   "PaginationUrl",
    "ApiEndpoint", "IsoDate",    "UnixSeconds", "UnixMillis", "UnixMicros",     "Semver",      "HexString",
    "Base64",      "Latitude",   "Longitude",   "Enum",       "Stringified",    "CountryCode", "CurrencyCode",
    "FilePath",    "PostalCode", "Locale",      "Timezone",   "ColourFunction",
};

}  // namespace

std::string_view name_of(TimestampFormat format) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "rfc3339", "rfc3339_offset", "rfc3339_millis", "rfc3339_nanos", "sql", "rfc2822", "http", "epoch_fractional"};
  // The index is not checked, so a new enumerator needs its name in the table at the same
  // position.
  return kNames[static_cast<std::size_t>(format)];
}

std::string_view name_of(DateFormat format) {
  static constexpr std::array<std::string_view, 4> kNames = {"iso", "slash", "dotted", "compact"};
  return kNames[static_cast<std::size_t>(format)];
}

std::string_view name_of(BooleanSpelling spelling) {
  static constexpr std::array<std::string_view, 7> kNames = {"", "title", "upper", "yes_no", "y_n", "on_off", "digit"};
  return kNames[static_cast<std::size_t>(spelling)];
}

std::string_view FieldType::variant_name() const { return kVariantNames[index()]; }

// A kind not listed here answers false, as `NumericId` and `Timestamp` do.
bool FieldType::is_number_kind() const {
  return is<Sequence>() || is<Integer>() || is<Float>() || is<FileSize>() || is<Boolean>() || is<UnixSeconds>() ||
         is<UnixMillis>() || is<UnixMicros>() || is<Latitude>() || is<Longitude>();
}

}  // namespace tarnwhisk::types
