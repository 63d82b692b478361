/*
 * Checks how a field's meaning is inferred from its format, label, name, owner and examples, and
 * how hints are read from free-text descriptions. Most tests walk a table of cases and compare
 * short strings or enum values. The two helpers turn an optional type or a hint into such a
 * string, with "none" standing for no result, so that one column can hold hits and misses alike.
 * On failure the input is printed, which tells the rows of a table apart.
 */
#include "schemas/semantics.h"

#include <gtest/gtest.h>

#include "schemas/descriptions.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas {
namespace {

using types::FieldType;

// An empty optional becomes "none", which lets a table row expect the absence of a type in the
// same column as a type's variant name.
std::string type_name(const std::optional<FieldType>& type) {
  return type ? std::string(type->variant_name()) : "none";
}

// Flattens the hint's variant into its kind followed by its contents, so values "a" and "b" read
// "values a b". The order of the values is part of the text and so is tested too.
std::string hint_text(std::string_view description) {
  const auto found = descriptions::hint(description);
  if (!found) return "none";
  using Hint = descriptions::DescriptionHint;
  if (const auto* constant = std::get_if<Hint::Constant>(&found->form)) return "constant " + constant->value;
  if (const auto* values = std::get_if<Hint::Values>(&found->form)) {
    std::string text = "values";
    for (const std::string& value : values->values) text += " " + value;
    return text;
  }
  // Constant and Values are ruled out above, so this takes Semantic as the remaining form;
  // std::get would throw for any other alternative.
  return "semantic " + std::string(std::get<Hint::Semantic>(found->form).type.variant_name());
}

TEST(Semantics, ReadsTypesFromFormatLabelAndName) {
  struct Case {
    std::string_view field;
    std::string_view label;
    std::optional<std::string_view> format;
    std::string_view owner;
    std::string_view type;
  };
  // The rows pin an order of precedence. A known format wins: "UUID" matches in any case, "uuid "
  // with a trailing space does not, and email labelled Email with format uuid is still Uuid.
  // Without a format the label Email types a field called contact, and otherwise the name decides.
  // Camel case and snake case read alike, but matching stays narrow: id gives Uuid while user_id
  // gives none, and created_at gives Timestamp while last_seen_at gives none. The owner settles a
  // plain name: Name for UserProfile, FileName for Attachment.
  const Case cases[] = {
      {"x", "string", "UUID", "T", "Uuid"},
      {"x", "string", "uuid ", "T", "none"},
      {"x", "string", "int64", "T", "none"},
      {"x", "string", "date-time", "T", "Timestamp"},
      {"email", "Email", "uuid", "T", "Uuid"},
      {"contact", "Email", std::nullopt, "T", "Email"},
      {"contact", "string", std::nullopt, "T", "none"},
      {"id", "string", std::nullopt, "T", "Uuid"},
      {"user_id", "string", std::nullopt, "T", "none"},
      {"createdAt", "string", std::nullopt, "T", "Timestamp"},
      {"created_at", "string", std::nullopt, "T", "Timestamp"},
      {"expiresAt", "string", std::nullopt, "T", "Timestamp"},
      {"last_seen_at", "string", std::nullopt, "T", "none"},
      {"updated_time", "string", std::nullopt, "T", "Timestamp"},
      {"name", "string", std::nullopt, "UserProfile", "Name"},
      {"name", "string", std::nullopt, "Attachment", "FileName"},
      {"title", "string", std::nullopt, "media-item", "FileName"},
      {"label", "string", std::nullopt, "Product", "Sentence"},
      {"full_name", "string", std::nullopt, "T", "Name"},
      {"nick-name", "string", std::nullopt, "T", "Username"},
      {"userName", "string", std::nullopt, "T", "Username"},
      {"emailAddress", "string", std::nullopt, "T", "Email"},
      {"avatar_url", "string", std::nullopt, "T", "ImageUrl"},
      {"download_link", "string", std::nullopt, "T", "Url"},
      {"homepage_url", "string", std::nullopt, "T", "Url"},
      {"apiKey", "string", std::nullopt, "T", "Token"},
      {"authToken", "string", std::nullopt, "T", "Token"},
      {"birth_date", "string", std::nullopt, "T", "IsoDate"},
      {"dob", "string", std::nullopt, "T", "IsoDate"},
      {"mobile", "string", std::nullopt, "T", "PhoneNumber"},
      {"remote_addr", "string", std::nullopt, "T", "IpAddress"},
      {"content_type", "string", std::nullopt, "T", "MimeType"},
      {"etag", "string", std::nullopt, "T", "ETag"},
      {"bio", "string", std::nullopt, "T", "Paragraph"},
      {"headline", "string", std::nullopt, "T", "Sentence"},
      {"file", "string", std::nullopt, "T", "FileName"},
      {"colour", "string", std::nullopt, "T", "none"},
  };
  for (const Case& c : cases) {
    // The empty last argument passes no examples, so the result rests on the four columns of the
    // row alone.
    EXPECT_EQ(type_name(semantics::semantic_of(c.field, c.label, c.format, c.owner, {})), c.type)
        << c.field << " / " << c.label;
  }
}

TEST(Semantics, TakesExamplesOnlyWhenTheDetectorIsSure) {
  // With the same name and label but no examples, contact has no type in the table above, so Email
  // here can come only from the two addresses.
  const std::vector<json::Value> addresses = {json::Value("ann@example.com"), json::Value("bo@example.org")};
  EXPECT_EQ(type_name(semantics::semantic_of("contact", "string", std::nullopt, "T", addresses)), "Email");
  // A plain word as an example neither gives a type nor displaces the one that the name createdAt
  // already yields.
  const std::vector<json::Value> words = {json::Value("blue")};
  EXPECT_EQ(type_name(semantics::semantic_of("createdAt", "string", std::nullopt, "T", words)), "Timestamp");
  // A number in the range of coordinates says too little of a field to be kept, whatever its decimals.
  for (const double example : {9.99, 20.04, 52.3702}) {
    const std::vector<json::Value> examples = {json::Value(example)};
    EXPECT_EQ(type_name(semantics::semantic_of("figure", "string", std::nullopt, "T", examples)), "none") << example;
  }
}

TEST(Semantics, ShapesTextByName) {
  using core::world::TextShape;
  struct Case {
    std::string_view field;
    TextShape shape;
  };
  // The deciding word may be the last of several, as in order_status or userRole. It has to match
  // as a whole word: ode ends like mode and code, yet stays Prose. Names without a listed word,
  // such as description, fall back to Prose, and so does id.
  const Case cases[] = {
      {"status", TextShape::Token}, {"order_status", TextShape::Token}, {"userRole", TextShape::Token},
      {"stage", TextShape::Token},  {"kind", TextShape::Token},         {"mode", TextShape::Token},
      {"api_key", TextShape::Slug}, {"product-code", TextShape::Slug},  {"key", TextShape::Slug},
      {"handle", TextShape::Slug},  {"id", TextShape::Prose},           {"description", TextShape::Prose},
      {"role", TextShape::Token},   {"ode", TextShape::Prose},
  };
  for (const Case& c : cases) EXPECT_EQ(semantics::text_shape_of(c.field), c.shape) << c.field;
}

TEST(Semantics, KeepsOnlyTypesThatSuitTheKind) {
  using core::world::ScalarKind;
  const ScalarKind integer{ScalarKind::Integer{}};
  const ScalarKind boolean{ScalarKind::Boolean{}};
  const ScalarKind text{ScalarKind::String{}};
  // A type that would generate text is refused for an integer even where the name suggests it, so
  // a numeric time field does not become a Timestamp.
  EXPECT_FALSE(semantics::suits_kind(integer, FieldType::Timestamp{}));
  EXPECT_TRUE(semantics::suits_kind(integer, FieldType::Integer{}));
  // A constant is judged by the value it holds: the number 3 fits an integer.
  EXPECT_TRUE(semantics::suits_kind(integer, FieldType::Constant{json::Value(3)}));
  EXPECT_FALSE(semantics::suits_kind(boolean, FieldType::Email{}));
  EXPECT_TRUE(semantics::suits_kind(boolean, FieldType::Boolean{}));
  // The variant alone does not settle the match. Boolean in its default spelling suits a boolean,
  // but the YesNo spelling does not.
  EXPECT_FALSE(semantics::suits_kind(boolean, FieldType::Boolean{types::BooleanSpelling::YesNo}));
  EXPECT_FALSE(semantics::suits_kind(text, FieldType::Sequence{}));
  EXPECT_TRUE(semantics::suits_kind(text, FieldType::Email{}));
  // The named kind "any" puts no such limit on the type, so even Float passes.
  EXPECT_TRUE(semantics::suits_kind(ScalarKind{ScalarKind::Named{"any"}}, FieldType::Float{}));
}

TEST(Descriptions, ReadsHints) {
  struct Case {
    std::string_view description;
    std::string_view hint;
  };
  // Some rows mark limits. A constant may be quoted or bare, but a long run of words after
  // "always" gives none. Among quoted values "Mr. Brown" is dropped as not value-like, the escaped
  // quote in a\"b is kept, and the quote that is left open adds nothing. A list needs more than
  // one value, so "One of: small." gives none. The letters "url" inside "curly" are enough for
  // Url.
  const Case cases[] = {
      {"The value is always 'open'; never changed.", "constant open"},
      {"Always set to a value.", "constant a value"},
      {"value is always 1.5", "constant 1"},
      {"It is always a very long value indeed here", "none"},
      {R"(A colour, for example "red" or "blue".)", "values red blue"},
      {R"(e.g. "Mr. Brown" or "a\"b" and "open)", "values a\"b"},
      {"One of: small, medium, large.", "values small medium large"},
      {"One of: small.", "none"},
      {"Possible values are: small, medium or large.", "values medium large"},
      {"Possible values are small, medium or large.", "values small medium large"},
      {"Either ACTIVE or INACTIVE", "values ACTIVE INACTIVE"},
      {"Either yes or no; default yes", "values yes no"},
      {"None of these, or all.", "values these all"},
      {"A link. See the URL field.", "none"},
      {"Unique URL of the page", "semantic Url"},
      {"The curly brace", "semantic Url"},
      {"An ISO 8601 instant", "semantic Timestamp"},
      {"The e-mail to write to", "semantic Email"},
      {"   ", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(hint_text(c.description), c.hint) << c.description;
}

TEST(Descriptions, TellsValueLikeText) {
  // Dots, slashes and dashes inside a word are allowed, and so are up to three words.
  for (std::string_view text : {"2024-01-01", "1.2/beta", "a.b-c", "open", "a b c"}) {
    EXPECT_TRUE(descriptions::is_value_like(text)) << text;
  }
  // Kept in a named variable because the loop below holds only a view of it. At 49 characters it
  // is refused for its length, having neither spaces nor punctuation.
  const std::string long_text(49, 'a');
  for (std::string_view text : {std::string_view("Mr. Brown"), std::string_view("see (below)"),
                                std::string_view("a b c d"), std::string_view(), std::string_view(long_text)}) {
    EXPECT_FALSE(descriptions::is_value_like(text)) << text;
  }
}

}  // namespace
}  // namespace tarnwhisk::schemas
