#include "schemas/semantics.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/world/wiring.h"
#include "profile/consolidation_profile.h"
#include "support/ascii.h"
#include "support/text.h"
#include "type_detector/semantic.h"
#include "type_detector/type_detector.h"

namespace tarnwhisk::schemas::semantics {

namespace {

using types::FieldType;
using Words = std::initializer_list<std::string_view>;

struct WordRow {
  Words words;
  FieldType (*type)();
};

FieldType uuid() { return FieldType::Uuid{}; }
FieldType timestamp() { return FieldType::Timestamp{types::TimestampFormat::Rfc3339}; }
FieldType iso_date() { return FieldType::IsoDate{types::DateFormat::Iso}; }
FieldType email() { return FieldType::Email{}; }
FieldType username() { return FieldType::Username{}; }
FieldType name() { return FieldType::Name{}; }
FieldType sentence() { return FieldType::Sentence{}; }
FieldType paragraph() { return FieldType::Paragraph{}; }
FieldType url() { return FieldType::Url{}; }
FieldType image_url() { return FieldType::ImageUrl{}; }
FieldType ip_address() { return FieldType::IpAddress{}; }
FieldType phone_number() { return FieldType::PhoneNumber{}; }
FieldType file_name() { return FieldType::FileName{}; }
FieldType token() { return FieldType::Token{}; }
FieldType etag() { return FieldType::ETag{}; }
FieldType mime_type() { return FieldType::MimeType{}; }

// Formats and labels are compared whole, in ASCII lower case.
const WordRow kFormats[] = {
    {{"ip", "ipv4", "ipv6"}, ip_address},
    {{"uri", "url", "iri", "hostname", "idn-hostname"}, url},
    {{"tel", "phone", "phone-number"}, phone_number},
    {{"uuid", "guid"}, uuid},
    {{"date"}, iso_date},
    {{"email", "idn-email"}, email},
    {{"datetime", "date-time"}, timestamp},
};

const WordRow kLabels[] = {
    {{"ip", "ipaddress"}, ip_address},
    {{"url", "uri", "link"}, url},
    {{"uuid", "guid"}, uuid},
    {{"date", "isodate"}, iso_date},
    {{"datetime", "timestamp", "isodatetime"}, timestamp},
    {{"email", "emailaddress"}, email},
    {{"phone", "phonenumber"}, phone_number},
};

std::optional<FieldType> whole_word(std::span<const WordRow> rows, std::string_view text) {
  const std::string lowered = support::to_ascii_lower(text);
  for (const WordRow& row : rows) {
    if (support::is_one_of(lowered, row.words)) return row.type();
  }
  return std::nullopt;
}

// A field name as the name rules see it: the name itself for keyword matches, and its squashed form (ASCII lower
// case, without "_" and "-") for endings and parts.
struct FieldName {
  std::string_view raw;
  std::string squashed;

  explicit FieldName(std::string_view name) : raw(name) {
    for (char c : name) {
      if (c != '_' && c != '-') squashed += support::ascii_lower(c);
    }
  }

  bool matches(Words keywords) const {
    return std::ranges::any_of(keywords, [&](std::string_view keyword) {
      return type_detector::matches_field_name(raw, keyword) || support::equals_ignore_case(raw, keyword);
    });
  }
  bool ends_with(Words endings) const { return support::ends_with_any(squashed, endings); }
  bool contains(Words parts) const { return support::contains_any(squashed, parts); }
};

bool time_rule(const FieldName& name);
bool person_name_rule(const FieldName& name);

struct NameRule {
  Words matches;
  Words ends;
  Words contains;
  FieldType (*type)();
  // A test of its own, in place of the three word lists.
  bool (*holds)(const FieldName&) = nullptr;
};

// After the owner-decided "name" rule; the first that holds decides.
const NameRule kNameRules[] = {
    {{"id", "uuid", "guid"}, {"uuid", "guid"}, {}, uuid},
    {{}, {}, {"email"}, email},
    {{"username", "login", "handle", "nickname"}, {}, {}, username},
    {{}, {}, {}, name, person_name_rule},
    {{}, {}, {"avatar", "thumbnail", "imageurl", "photourl", "picture"}, image_url},
    {{"website", "homepage"}, {"url", "uri", "href", "link"}, {}, url},
    {{"phone", "mobile", "telephone", "tel"}, {"phone"}, {}, phone_number},
    {{}, {}, {}, timestamp, time_rule},
    {{"birthday", "dob"}, {"date"}, {}, iso_date},
    {{"ip", "ipaddress", "clientip", "remoteaddr"}, {}, {}, ip_address},
    {{"filename", "file"}, {"filename"}, {}, file_name},
    {{"mimetype", "contenttype"}, {}, {}, mime_type},
    {{"token", "accesstoken", "refreshtoken", "apikey"}, {"token"}, {}, token},
    {{"etag"}, {}, {}, etag},
    {{"description", "bio", "summary", "body", "content", "excerpt"}, {}, {}, paragraph},
    {{"subject", "headline", "caption"}, {}, {}, sentence},
};

// The wiring reads a field as a part of a person's name, or as the whole, by its letters and digits alone, so "First
// Name" and "family.name" are names here too.
bool person_name_rule(const FieldName& name) {
  static constexpr std::string_view kPersonNames[] = {"fullname",  "firstname", "lastname", "displayname",
                                                      "givenname", "surname",   "forename", "familyname"};
  return support::is_one_of(core::world::bus::bus_key(name.raw), kPersonNames);
}

bool time_rule(const FieldName& name) {
  return (name.ends_with({"at"}) && name.contains({"created", "updated", "deleted", "modified", "expires"})) ||
         name.contains({"timestamp"}) || name.ends_with({"time"});
}

FieldType name_by_owner(std::string_view owner) {
  std::string squashed;
  for (char c : owner) {
    if (c != '_' && c != '-' && c != '.') squashed += support::ascii_lower(c);
  }
  static constexpr std::string_view kPeople[] = {"user",  "person",   "author",  "customer",  "contact", "member",
                                                 "owner", "employee", "profile", "recipient", "sender",  "assignee"};
  static constexpr std::string_view kFiles[] = {"file",  "document", "attachment", "asset",
                                                "image", "photo",    "upload",     "media"};
  if (support::contains_any(squashed, kPeople)) return FieldType::Name{};
  if (support::contains_any(squashed, kFiles)) return FieldType::FileName{};
  return FieldType::Sentence{};
}

std::optional<FieldType> from_examples(std::string_view field, std::span<const json::Value> examples) {
  static const auto* const detector = new type_detector::TypeDetector(std::make_shared<profile::DefaultProfile>());
  std::vector<const json::Value*> samples;
  samples.reserve(examples.size());
  for (const json::Value& example : examples) samples.push_back(&example);
  auto [type, confidence] = detector->detect_type(field, samples);
  if (confidence < 0.8 || type.is<FieldType::String>() || type.is<FieldType::Constant>()) return std::nullopt;
  return std::move(type);
}

bool is_number_type(const FieldType& type) {
  return type.is<FieldType::Sequence>() || type.is<FieldType::Integer>() || type.is<FieldType::Float>();
}

}  // namespace

std::optional<FieldType> from_field_name(std::string_view field, std::string_view owner) {
  const FieldName name(field);
  if (name.matches({"name", "title", "label"})) return name_by_owner(owner);
  for (const NameRule& rule : kNameRules) {
    const bool holds = rule.holds
                           ? rule.holds(name)
                           : name.matches(rule.matches) || name.ends_with(rule.ends) || name.contains(rule.contains);
    if (holds) return rule.type();
  }
  return std::nullopt;
}

std::optional<FieldType> semantic_of(std::string_view field, std::string_view label,
                                     std::optional<std::string_view> format, std::string_view owner,
                                     std::span<const json::Value> examples) {
  if (format && !format->empty()) {
    if (auto type = whole_word(kFormats, *format)) return type;
  }
  if (!examples.empty()) {
    if (auto type = from_examples(field, examples)) return type;
  }
  if (!label.empty()) {
    if (auto type = whole_word(kLabels, label)) return type;
  }
  return from_field_name(field, owner);
}

core::world::TextShape text_shape_of(std::string_view field) {
  using core::world::TextShape;
  const std::string& n = FieldName(field).squashed;
  if (n.size() == 3) return n == "key" ? TextShape::Slug : TextShape::Prose;
  if (n.size() < 4) return TextShape::Prose;
  if (support::ends_with_any(n, Words{"slug", "key", "code", "handle"})) return TextShape::Slug;
  if (support::ends_with_any(n, Words{"type", "kind"})) return TextShape::Token;
  if (n.size() >= 6 && n.ends_with("status")) return TextShape::Token;
  if (n.size() >= 5 && support::ends_with_any(n, Words{"state", "mode", "level", "role", "stage", "phase"})) {
    return TextShape::Token;
  }
  if (n == "mode" || n == "role") return TextShape::Token;
  return TextShape::Prose;
}

bool suits_kind(const core::world::ScalarKind& kind, const FieldType& type) {
  using core::world::ScalarKind;
  return std::visit(
      [&]<typename Form>(const Form&) {
        if constexpr (std::is_same_v<Form, ScalarKind::String> || std::is_same_v<Form, ScalarKind::Id>) {
          return !is_number_type(type);
        } else if constexpr (std::is_same_v<Form, ScalarKind::Integer> || std::is_same_v<Form, ScalarKind::Number>) {
          const auto* constant = type.get_if<FieldType::Constant>();
          return is_number_type(type) || (constant && constant->value.is_number());
        } else if constexpr (std::is_same_v<Form, ScalarKind::Boolean>) {
          const auto* constant = type.get_if<FieldType::Constant>();
          const auto* flag = type.get_if<FieldType::Boolean>();
          return (constant && constant->value.is_bool()) || (flag && flag->spelling == types::BooleanSpelling::Plain);
        } else {
          return true;
        }
      },
      kind.form);
}

}  // namespace tarnwhisk::schemas::semantics
