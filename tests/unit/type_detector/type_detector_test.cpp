/*
 * Checks the complete detector, from typing bare values to combining them with a field name and a
 * profile. The profile is asked first, then the name rules, and only an answer drawn from the
 * values is adjusted by the name. Samples that were JSON strings keep that form through a
 * Stringified wrapper around number and Boolean types. The remaining tests cover the parts around
 * this path: placeholders, single values, the completion of formats, and copies of nested types.
 */
#include "type_detector/type_detector.h"

#include <string>
#include <tuple>

#include "tests/unit/type_detector/detection.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;

// The samples are a JSON list, and the confidence belongs to the type that list as a whole
// receives.
struct Case {
  std::string_view samples;
  FieldType type;
  double confidence;
};

TEST(DetectFromValues, TypesNumbersByRangeAndProgression) {
  // Time stamps win over progressions: 1700000000 and 1700003600 also form a sequence of step
  // 3600. Two different numbers always make a progression, so [-5, 10] has step 15, and the 7
  // added after them breaks it. Equal numbers have step 0 and stay an Integer. Coordinates need
  // both signs and a number with at least three decimals, so [-45, 12.125] is a Latitude while
  // [45.5, -12.25] is a Float. The last member of Float is the largest number of decimals seen, 4
  // for [1234.5678, 2.5].
  const std::vector<Case> cases = {
      {"[1, 2, 3]", FieldType::Sequence{1, 1}, 0.95},
      {"[3, 2, 1]", FieldType::Sequence{3, -1}, 0.95},
      {"[5, 5]", FieldType::Integer{5, 5}, 0.8},
      {"[7]", FieldType::Integer{7, 7}, 0.8},
      {"[1700000000, 1700003600]", FieldType::UnixSeconds{}, 0.85},
      {"[1700000000000]", FieldType::UnixMillis{}, 0.9},
      {"[1700000000000000]", FieldType::UnixMicros{}, 0.9},
      {"[946684800]", FieldType::UnixSeconds{}, 0.85},
      {"[946684799]", FieldType::Integer{946684799, 946684799}, 0.8},
      {"[-5, 10]", FieldType::Sequence{-5, 15}, 0.95},
      {"[-5, 10, 7]", FieldType::Integer{-5, 10}, 0.8},
      // A step that does not fit in 64 bits is no sequence.
      {"[-9223372036854775808, 9223372036854775807]", FieldType::Integer{INT64_MIN, INT64_MAX}, 0.8},
      {"[45.5123, -12.25]", FieldType::Latitude{}, 0.7},
      {"[-45, 12.125]", FieldType::Latitude{}, 0.7},
      {"[120.5, -3.0001]", FieldType::Longitude{}, 0.65},
      // Prices and amounts are no coordinates: they keep their decimals, and their sign through the bounds, as do
      // precise numbers of one sign. In the range of coordinates they are as little sure as one.
      {"[9.99, 19.5, 5.25, 100]", FieldType::Float{5.25, 100.0, 2}, 0.65},
      {"[45.5, -12.25]", FieldType::Float{-12.25, 45.5, 2}, 0.7},
      {"[52.3702, 48.8566]", FieldType::Float{48.8566, 52.3702, 4}, 0.7},
      {"[-0.125, -120.5]", FieldType::Float{-120.5, -0.125, 3}, 0.65},
      {"[0.0, 0.0]", FieldType::Float{0.0, 0.0, 0}, 0.8},
      {"[500.5]", FieldType::Float{500.5, 500.5, 1}, 0.8},
      {"[1234.5678, 2.5]", FieldType::Float{2.5, 1234.5678, 4}, 0.8},
      {"[true, false]", FieldType::Boolean{}, 1.0},
      {"[1, \"a\"]", FieldType::String{}, 0.5},
      {"[null, \"a\"]", FieldType::String{}, 0.5},
      {"[]", FieldType::String{}, 0.5},
  };
  for (const Case& c : cases) {
    const auto [type, confidence] = from_values(c.samples);
    // The variant name is printed so that a failure shows which type was chosen instead.
    EXPECT_EQ(type, c.type) << c.samples << " gave " << type.variant_name();
    EXPECT_DOUBLE_EQ(confidence, c.confidence) << c.samples;
  }
}

TEST(DetectFromValues, DescribesArrays) {
  // Arrays without any element still give a full description: the element type falls back to
  // String, and the confidence is 1.0 because nothing contradicts it.
  const auto [empty, sure] = from_values("[[], []]");
  const types::ArrayPattern& none = *empty.get_if<FieldType::Array>()->pattern;
  EXPECT_TRUE(none.homogeneous);
  EXPECT_EQ(none.element, FieldType::String{});
  EXPECT_EQ(none.max_length, 0U);
  EXPECT_EQ(sure, 1.0);

  // Nulls tell nothing about the element type, so the result is not homogeneous and only half
  // sure, yet they count towards the lengths 1 and 2.
  const auto [nulls, unsure] = from_values("[[null], [null, null]]");
  const types::ArrayPattern& of_nulls = *nulls.get_if<FieldType::Array>()->pattern;
  EXPECT_FALSE(of_nulls.homogeneous);
  EXPECT_EQ(of_nulls.min_length, 1U);
  EXPECT_EQ(of_nulls.max_length, 2U);
  EXPECT_EQ(unsure, 0.5);

  // Read one after the other, the elements run from 1 to 5 with step 1, which is the sequence
  // expected for the element.
  const FieldType numbers = from_values("[[1, 2, 3], [4, 5]]").first;
  const types::ArrayPattern& of_numbers = *numbers.get_if<FieldType::Array>()->pattern;
  EXPECT_TRUE(of_numbers.homogeneous);
  EXPECT_EQ(of_numbers.element, (FieldType::Sequence{1, 1}));

  // Objects whose keys differ are never homogeneous; the longest array's positions are typed one by one.
  const FieldType mixed = from_values(R"([[{"a": 1}], [{"a": 2}, {"b": "x"}, {"a": 3}]])").first;
  const types::ArrayPattern& of_mixed = *mixed.get_if<FieldType::Array>()->pattern;
  EXPECT_FALSE(of_mixed.homogeneous);
  // The longer array has three elements, hence three positions. Position 1 exists only there and
  // holds the object with key "b". The assertion keeps the index below from running past the end.
  ASSERT_EQ(of_mixed.element_types.size(), 3U);
  EXPECT_TRUE(of_mixed.element_types[1].is<FieldType::Object>());
}

TEST(DetectFromValues, SortsObjectKeysIntoGeneratedAndFixed) {
  // Key "a" is in every object and varies, so it becomes a field. "b" has the same value in both
  // objects that hold it, and "n" is null twice and 5 once; both are kept as fixed values. "once"
  // occurs in one object of three and lands in neither list.
  const auto [type, confidence] =
      from_values(R"([{"a": 1, "b": "x", "n": null}, {"a": 2, "b": "x", "n": null}, {"a": 3, "once": 1, "n": 5}])");
  const types::ObjectAnalysis& analysis = *type.get_if<FieldType::Object>()->analysis;
  EXPECT_EQ(confidence, 0.9);
  ASSERT_EQ(analysis.fields.size(), 1U);
  EXPECT_EQ(analysis.fields[0].first, "a");
  // A varying key gets the answer that its own name and collected values would get at the top
  // level.
  EXPECT_EQ(analysis.fields[0].second, detect("a", "[1, 2, 3]").first);
  ASSERT_EQ(analysis.fixed_values.size(), 2U);
  EXPECT_EQ(analysis.fixed_values[0], (std::pair<std::string, json::Value>("b", "x")));
  EXPECT_EQ(analysis.fixed_values[1], (std::pair<std::string, json::Value>("n", nullptr)));
}

// A recording or an example may nest values far deeper than detection needs to look.
TEST(DetectFromValues, StopsDescendingBelowSixteenLevels) {
  // The value starts as one array and gains 60 more around it, so it is 61 arrays deep. The
  // brackets added for SampleSet are only the list of samples.
  std::string deep = "[1]";
  for (int level = 0; level < 60; ++level) deep = fmt::format("[{}]", deep);
  const SampleSet samples(fmt::format("[{}]", deep));
  const FieldType type = detector().detect_type_from_values(samples.values).first;
  const FieldType* inner = &type;
  int levels = 0;
  // The walk follows element types until one is no array, where get_if gives null. The pointer
  // stays inside the local type, which must therefore not change meanwhile.
  while (const auto* array = inner->get_if<FieldType::Array>()) {
    inner = &array->pattern->element;
    ++levels;
  }
  // Depths 0 to 16 are described, which makes 17 arrays; whatever lies deeper is kept whole as a
  // Constant.
  EXPECT_EQ(levels, 17);
  EXPECT_TRUE(inner->is<FieldType::Constant>());

  // The two objects differ only in their innermost number, so their values differ at every level
  // and no level can be settled early as a repeated value.
  std::string one = "1";
  std::string two = "2";
  for (int level = 0; level < 100; ++level) {
    // Doubled braces are how fmt writes a literal brace, so the first round gives {"a": 1}.
    one = fmt::format(R"({{"a": {}}})", one);
    two = fmt::format(R"({{"a": {}}})", two);
  }
  const SampleSet nested("[" + one + ", " + two + "]");
  EXPECT_TRUE(detector().detect_type("payload", nested.values).first.is<FieldType::Object>());
}

TEST(DetectType, KeepsTextSamplesText) {
  // Unquoted true and false give a bare Boolean; the wrapper is what records that these samples
  // were strings.
  EXPECT_EQ(detect("flag_text", R"(["true", "false"])").first,
            (FieldType::Stringified{FieldType(FieldType::Boolean{types::BooleanSpelling::Plain})}));
  // A name rule's number-kind answer is wrapped too.
  EXPECT_EQ(detect("is_active", R"(["1", "0"])").first,
            (FieldType::Stringified{FieldType(FieldType::Boolean{types::BooleanSpelling::Digit})}));
}

// Prices written as text stay text of their decimals; colours written as functions stay colours.
TEST(DetectType, KeepsTheFormOfNumbersAndColoursWrittenAsText) {
  // In text, too, the largest number of decimals counts: "-3.5", "12" and "7.125" give 3, and a
  // whole number among them does no harm. The flag of ColourFunction is true for hsl and false for
  // rgb; a mixture of both gives false. The colour samples need the x delimiter, because a closing
  // parenthesis followed by a quote would end a plain raw string.
  const std::vector<std::tuple<std::string_view, std::string_view, FieldType>> cases = {
      {"price", R"(["9.99", "19.50", "5.25", "100.00"])",
       FieldType::Stringified{FieldType(FieldType::Float{5.25, 100, 2})}},
      {"amount", R"(["-3.5", "12", "7.125"])", FieldType::Stringified{FieldType(FieldType::Float{-3.5, 12, 3})}},
      {"color", R"x(["rgb(1, 2, 3)", "rgb(200,10,0)", "RGBA(0, 0, 0, 0.5)"])x", FieldType::ColourFunction{false}},
      {"tint", R"x(["hsl(120, 50%, 50%)", "hsla(0, 0%, 0%, 1)"])x", FieldType::ColourFunction{true}},
      {"shade", R"x(["rgb(1, 2, 3)", "hsl(120, 50%, 50%)"])x", FieldType::ColourFunction{false}},
  };
  for (const auto& [name, samples, type] : cases) EXPECT_EQ(detect(name, samples).first, type) << samples;
  // Whole numbers or other text are no decimal text.
  EXPECT_FALSE(detect("label", R"(["12", "7", "30"])").first.is<FieldType::Stringified>());
  // One text with two points spoils the whole set, although 4.5 and 6.7 are decimals.
  EXPECT_FALSE(detect("label", R"(["1.2.3", "4.5", "6.7"])").first.is<FieldType::Stringified>());
}

TEST(DetectType, AdjustsOnlyValueAnswersByName) {
  const std::string uuids = R"(["123e4567-e89b-12d3-a456-426614174000", "223e4567-e89b-12d3-a456-426614174001"])";
  // A name that agrees with the values raises the confidence by 15 percent, but 1.0 is the
  // ceiling, so this stays 1.0 and does not become 1.15.
  EXPECT_DOUBLE_EQ(detect("uuid_value", uuids).second, 1.0);
  EXPECT_DOUBLE_EQ(detect("email_ref", uuids).second, 1.0 * (1 - 0.2));
  const std::string names = R"(["Ada Lovelace", "Alan Turing"])";
  // Agreement lifts 0.8 to about 0.92, and the opposing name below lowers it to about 0.64. The
  // products are written out because the comparison is exact and a rounded literal could differ in
  // the last bit.
  EXPECT_EQ(detect("display_name", names), (Detection{FieldType::Name{}, 0.8 * (1 + 0.15)}));
  EXPECT_EQ(detect("person_code", names), (Detection{FieldType::Name{}, 0.8 * (1 - 0.2)}));
  // A name rule's answer stands as it is.
  EXPECT_EQ(detect("full_name", names), (Detection{FieldType::Name{}, 0.85}));
}

TEST(DetectType, UsesTheProfileFirst) {
  // Answers for one field only. Returning nothing for the others hands them on to the usual rules,
  // which the "email" check below relies on.
  struct Opinionated final : profile::ConsolidationProfile {
    std::string_view name() const override { return "opinionated"; }
    std::optional<profile::Classification> classify_field(std::string_view field,
                                                          std::span<const json::Value* const>) const override {
      // The odd confidence marks the answer as the profile's own when it comes back unchanged.
      if (field == "score") return profile::Classification{FieldType::Integer{1, 9}, 0.42};
      return std::nullopt;
    }
  };
  const TypeDetector opinionated(std::make_shared<Opinionated>());
  // The samples are strings, so even the profile's Integer has to come back wrapped as
  // Stringified.
  const SampleSet texts(R"(["3", "4"])");
  EXPECT_EQ(opinionated.detect_type("score", texts.values),
            (Detection{FieldType::Stringified{FieldType(FieldType::Integer{1, 9})}, 0.42}));
  EXPECT_EQ(opinionated.detect_type("email", SampleSet(R"(["a@b.co"])").values).first, FieldType::Email{});
  EXPECT_EQ(profile::DefaultProfile().name(), "default");
}

TEST(IsAbsent, KnowsPlaceholders) {
  // Absent are null, blank text, certain words, bracketed words and runs of at least three mask
  // characters. A run of asterisks counts inside other text as well, as in "ab***cd".
  for (const std::string_view absent :
       {R"(null)", R"("")", R"("   ")", R"("***")", R"("•••")", R"("XXX")", R"("<redacted>")", R"("[hidden]")",
        R"("N/A")", R"("None")", R"("Not Set")", R"("ab***cd")"}) {
    EXPECT_TRUE(is_absent(unwrap(json::parse(absent)))) << absent;
  }
  // These come close to placeholders but are values: two characters are too short for a mask,
  // "xxx" is in lower case, and "**•••" mixes two masks. Zero, false and an empty list are real
  // data.
  for (const std::string_view present :
       {R"("**")", R"("xxx")", R"("XX")", R"("0")", R"("false")", R"("n")", R"("**•••")", "0", "false", "[]"}) {
    EXPECT_FALSE(is_absent(unwrap(json::parse(present)))) << present;
  }
  // With nothing present, the samples are examined as they are.
  EXPECT_EQ(detect("field", R"(["N/A", null])").first, FieldType::String{});
}

TEST(DetectFromValues, TypesKeysOfASingleObjectWhenAsked) {
  // With a single object no key can be seen to vary, so by default both keys are kept as fixed
  // values.
  const SampleSet one(R"([{"email": "a@b.co", "note": "plain words"}])");
  const FieldType fixed = detector().detect_type_from_values(one.values).first;
  EXPECT_EQ(fixed.get_if<FieldType::Object>()->analysis->fixed_values.size(), 2U);

  // The second argument asks for keys to be typed even from one object. Only "email" gets a
  // specific type; plain words fit no format, so "note" stays fixed.
  const TypeDetector generalising(std::make_shared<profile::DefaultProfile>(), true);
  const FieldType typed = generalising.detect_type_from_values(one.values).first;
  const types::ObjectAnalysis& analysis = *typed.get_if<FieldType::Object>()->analysis;
  ASSERT_EQ(analysis.fields.size(), 1U);
  EXPECT_EQ(analysis.fields[0], (std::pair<std::string, FieldType>("email", FieldType::Email{})));
  ASSERT_EQ(analysis.fixed_values.size(), 1U);
  EXPECT_EQ(analysis.fixed_values[0].first, "note");
}

TEST(ClassifySingle, AnswersOnlyForSpecificValues) {
  // The parsed value is a temporary that lives until classify_single has returned.
  const auto single = [](std::string_view name, std::string_view value) {
    return detector().classify_single(name, unwrap(json::parse(value)));
  };
  EXPECT_EQ(single("x", "true"), std::nullopt);
  EXPECT_EQ(single("x", R"("")"), std::nullopt);
  EXPECT_EQ(single("x", R"("N/A")"), std::nullopt);
  EXPECT_EQ(single("note", R"("plain words")"), std::nullopt);
  // A lone number is answered exactly as detect answers a list holding just that number.
  EXPECT_EQ(single("note", "42"), detect("note", "[42]").first);
  EXPECT_TRUE(single("x", R"({"a": 1})").has_value());
}

TEST(Refine, CompletesFormatsWhereSamplesAgree) {
  const auto refined = [](FieldType type, std::string_view samples) {
    return refine(std::move(type), SampleSet(samples).texts());
  };
  // The text "x" has no time format and does not stand in the way of the one that was recognised.
  EXPECT_EQ(refined(FieldType::Timestamp{}, R"(["2024-01-15 10:30:00", "x"])"),
            (FieldType::Timestamp{types::TimestampFormat::Sql}));
  // Two formats that disagree clear even a format that was already set.
  EXPECT_EQ(
      refined(FieldType::Timestamp{types::TimestampFormat::Http}, R"(["2024-01-15 10:30:00", "2024-01-15T10:30:00Z"])"),
      FieldType::Timestamp{});
  // The members are the length, upper case and the leading "#". Only one text has the "#" here, so
  // that flag stays false; in the next check both have it. Lengths 3 and 6 in the last check leave
  // the length empty.
  EXPECT_EQ(refined(FieldType::HexString{}, R"(["#ABC123", "FF00AA"])"), (FieldType::HexString{6, true}));
  EXPECT_EQ(refined(FieldType::HexString{}, R"(["#ff0000", "#00aa11"])"), (FieldType::HexString{6, false, true}));
  EXPECT_EQ(refined(FieldType::HexString{}, R"(["abc", "123456"])"), (FieldType::HexString{std::nullopt, false}));
}

TEST(FieldType, CopiesDeeply) {
  // The nesting is array, object, array, so a copy has to follow pointers at several levels.
  types::ObjectAnalysis inner{{{"tags", FieldType::Array{types::ArrayPattern{{}, FieldType::Email{}, 1, 2, true}}}},
                              {}};
  const FieldType original = FieldType::Array{types::ArrayPattern{{}, FieldType::Object{std::move(inner)}, 1, 3, true}};
  FieldType copy = original;
  auto& copied_object = *copy.get_if<FieldType::Array>()->pattern->element.get_if<FieldType::Object>()->analysis;
  // The change is made deep inside the copy. If copies shared the object behind the pointer, the
  // original's "tags" would change too and both checks below would fail.
  copied_object.fields[0].first = "changed";
  EXPECT_NE(copy, original);
  EXPECT_EQ(
      original.get_if<FieldType::Array>()->pattern->element.get_if<FieldType::Object>()->analysis->fields[0].first,
      "tags");
}

}  // namespace
}  // namespace tarnwhisk::type_detector
