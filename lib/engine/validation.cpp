/*
 * Turns a collection file, a text or every matching file of a directory into lists of findings.
 * Each way in first settles the format, then hands the text to `validate_parsed`, which makes a
 * parse failure a finding with its source line and otherwise passes the collection on to
 * `validate_config_internal`. There the rule checks, the world file checks and the compilation
 * write into one shared result, in that order. The source text travels beside the parsed
 * collection because line numbers are found by searching it. File reads, listings and file tests
 * made here run on the blocking pool.
 */
#include "engine/validation.h"

#include <array>
#include <charconv>
#include <utility>

#include "config/collection_file.h"
#include "engine/validation_steps.h"
#include "record/record.h"
#include "runtime/blocking.h"
#include "support/regex.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::engine {
namespace {

// Indexed by the enumerator's value, so the order must be that of `ErrorType`: `ParseError` is 0
// and `ScriptError` is 21. A new enumerator needs its name at the same position here.
constexpr std::array<std::string_view, 22> kErrorNames{"ParseError",
                                                       "InvalidMethod",
                                                       "InvalidRegex",
                                                       "InvalidStatusCode",
                                                       "InvalidHeaderName",
                                                       "TemplateError",
                                                       "FileNotFound",
                                                       "MissingField",
                                                       "ConversionError",
                                                       "FileReadError",
                                                       "UnsupportedFormat",
                                                       "InvalidDuration",
                                                       "InvalidUrl",
                                                       "InvalidRewritePathTemplate",
                                                       "InvalidRequestHeaderName",
                                                       "InvalidRequestBodyRegex",
                                                       "ConflictingModes",
                                                       "MutuallyExclusiveFields",
                                                       "InvalidPatchRegex",
                                                       "InvalidPatchHeaderName",
                                                       "InvalidStreamingConfig",
                                                       "ScriptError"};

// Indexed by the value of `WarningType`, under the same rule of order.
constexpr std::array<std::string_view, 4> kWarningNames{"DuplicateId", "DisabledMock", "OverlappingPatterns",
                                                        "EmptyRequestTransform"};

// Written without the dot. These double as the format names that `validate_content` accepts.
constexpr std::array<std::string_view, 3> kCollectionExtensions{"json", "yaml", "yml"};
constexpr std::array<std::string_view, 4> kScriptExtensions{"js", "mjs", "ts", "mts"};

// The source split at line feeds, a carriage return before one dropped; a final line feed starts no line.
std::vector<std::string_view> source_lines(std::string_view content) {
  // The views point into `content`, which must outlive them. "a\r\n\r\nb\n" gives "a", an empty
  // line and "b"; empty content gives no lines at all.
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without this exit an unterminated last line would loop forever: `npos + 1` wraps to 0, so
    // nothing would be removed from `content`.
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

// For failures that leave nothing further to check: the result holds one error, with no mock, line
// or snippet.
ValidationResult single_error(std::optional<std::string> file_path, ErrorType type, std::string message,
                              std::optional<std::string> suggestion = std::nullopt) {
  ValidationResult result{.file_path = std::move(file_path)};
  result.errors.push_back({.error_type = type, .message = std::move(message), .suggestion = std::move(suggestion)});
  return result;
}

// The optional extension as a debugger shows it: `Some("txt")`, or `None`.
std::string debug_extension(const std::optional<std::string>& extension) {
  return extension ? fmt::format("Some({})", support::debug_quote(*extension)) : "None";
}

struct Parsed {
  Result<config::MockCollectionConfig> collection;
  std::string_view format_name;  // "JSON" or "YAML", as the parse error says.
};

// Every format but "json" is read as YAML, so callers must have ruled out unknown formats first.
Parsed parse(std::string_view format, std::string_view content) {
  if (format == "json") return {record::read_json<config::MockCollectionConfig>(content), "JSON"};
  return {record::read_yaml<config::MockCollectionConfig>(content), "YAML"};
}

// `content` is taken by value so that this task owns the text while the later checks, which borrow
// it as a view, are awaited. `format` is borrowed; both callers keep its string in their own frame
// until this task is done.
runtime::Task<ValidationResult> validate_parsed(std::string_view format, std::string content,
                                                std::optional<std::string> file_path,
                                                std::optional<support::Path> base_dir) {
  const Parsed parsed = parse(format, content);
  if (!parsed.collection) {
    const std::string text = parsed.collection.error().text();
    // The place comes out of the reader's message, so a message that gives no line leaves the
    // finding without line number and snippet.
    ParseErrorPlace place = extract_parse_error_info(text, content);
    ValidationResult result{.file_path = std::move(file_path)};
    result.errors.push_back({.error_type = ErrorType::ParseError,
                             .message = fmt::format("{} parse error: {}", parsed.format_name, text),
                             .suggestion = "Check syntax according to the file format",
                             .line_number = place.line_number,
                             .snippet = std::move(place.snippet)});
    co_return result;
  }
  co_return co_await validate_config_internal(*parsed.collection, content, std::move(file_path), std::move(base_dir));
}

}  // namespace

// `at` throws on a value beyond the table instead of reading past its end.
std::string_view name_of(ErrorType type) { return kErrorNames.at(static_cast<std::size_t>(type)); }
std::string_view name_of(WarningType type) { return kWarningNames.at(static_cast<std::size_t>(type)); }

std::optional<std::size_t> find_line_number(std::string_view content, std::string_view needle) {
  const std::vector<std::string_view> lines = source_lines(content);
  // A plain substring test per line, so `needle` may stand anywhere in the line. The index counts
  // from 0, the answer from 1.
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at].contains(needle)) return at + 1;
  }
  return std::nullopt;
}

std::optional<SourceSnippet> extract_snippet(std::string_view content, std::size_t line, std::string_view needle) {
  const std::vector<std::string_view> lines = source_lines(content);
  if (line < 1 || line > lines.size()) return std::nullopt;
  const std::string_view text = lines[line - 1];
  const std::size_t start = text.find(needle);
  if (start == std::string_view::npos) return std::nullopt;
  // The marked range is half-open: "users" in the line "id: users" starts at 4 and ends at 9.
  return SourceSnippet{
      .text = std::string(text), .line = line, .highlight_start = start, .highlight_end = start + needle.size()};
}

ParseErrorPlace extract_parse_error_info(std::string_view message, std::string_view content) {
  // The first "line " that digits follow.
  std::string_view digits;
  for (std::size_t at = message.find("line "); at != std::string_view::npos; at = message.find("line ", at + 1)) {
    const std::string_view rest = message.substr(at + 5);
    digits = rest.substr(0, std::min(rest.find_first_not_of("0123456789"), rest.size()));
    if (!digits.empty()) break;
  }
  if (digits.empty()) return {};
  std::size_t line = 0;
  // A number too large for `std::size_t` is reported as an error by `from_chars`, and then no
  // place is given.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), line).ec != std::errc()) return {};
  ParseErrorPlace place{.line_number = line};
  const std::vector<std::string_view> lines = source_lines(content);
  if (line >= 1 && line <= lines.size()) {
    const std::string_view text = lines[line - 1];
    place.snippet = SourceSnippet{.text = std::string(text), .line = line, .highlight_end = text.size()};
  }
  return place;
}

// The file is read before its extension is looked at, so an unreadable file gives `FileReadError`
// whatever its name.
runtime::Task<ValidationResult> validate_file(support::Path path) {
  std::string file_path = path.native();
  auto content = co_await runtime::run_blocking([path] { return support::read_text_file(path); });
  if (!content) {
    co_return single_error(std::move(file_path), ErrorType::FileReadError,
                           fmt::format("Failed to read file: {}", content.error().text()));
  }
  const std::optional<std::string> extension = config::file_extension(path);
  // Tested ahead of the collection formats, or a script would be reported as an unsupported
  // format.
  if (extension && support::is_one_of(*extension, kScriptExtensions)) {
    co_return single_error(std::move(file_path), ErrorType::ScriptError,
                           "Script mock validation requires the `scripting` feature",
                           "Build tarnwhisk with the `scripting` feature to validate script mocks");
  }
  // A file without an extension ends here too, with `None` in the message.
  if (!extension || !support::is_one_of(*extension, kCollectionExtensions)) {
    co_return single_error(std::move(file_path), ErrorType::UnsupportedFormat,
                           fmt::format("Unsupported file format: {}", debug_extension(extension)),
                           "Use .json, .yaml, .yml, .js, .mjs, .ts, or .mts extension");
  }
  // The directory of the file is the base directory; having one is also what turns on the world
  // file checks later.
  support::Path base_dir = path.parent_path();
  co_return co_await validate_parsed(*extension, *std::move(content), std::move(file_path), std::move(base_dir));
}

runtime::Task<ValidationResult> validate_content(std::string content, std::string format) {
  if (!support::is_one_of(format, kCollectionExtensions)) {
    co_return single_error(std::nullopt, ErrorType::UnsupportedFormat, fmt::format("Unsupported format: {}", format),
                           "Use json, yaml, or yml");
  }
  // Bare text has neither a path nor a base directory, so `check_world_files` is skipped for it.
  co_return co_await validate_parsed(format, std::move(content), std::nullopt, std::nullopt);
}

runtime::Task<std::vector<ValidationResult>> validate_directory(support::Path directory) {
  auto entries = co_await runtime::run_blocking([directory] { return support::list_directory(directory); });
  if (!entries) {
    // A directory that cannot be listed still gives one result, under the directory's own path, so
    // that the failure is not mistaken for an empty directory.
    co_return std::vector{single_error(directory.native(), ErrorType::FileReadError,
                                       fmt::format("Failed to read directory: {}", entries.error().text()))};
  }
  std::vector<ValidationResult> results;
  for (const support::Path& entry : *entries) {
    const auto extension = config::file_extension(entry);
    // Files of other kinds are passed over in silence here, while `validate_file` called on one
    // directly reports it.
    if (!extension || (!support::is_one_of(*extension, kCollectionExtensions) &&
                       !support::is_one_of(*extension, kScriptExtensions))) {
      continue;
    }
    // The name alone proves nothing: a subdirectory called "mocks.json" gets this far and is
    // dropped here. Testing the extension first saves a trip to the blocking pool for every other
    // entry.
    if (!co_await runtime::run_blocking([entry] { return support::is_file(entry); })) continue;
    results.push_back(co_await validate_file(entry));
  }
  co_return results;
}

runtime::Task<ValidationResult> validate_config_internal(const config::MockCollectionConfig& collection,
                                                         std::string_view content, std::optional<std::string> file_path,
                                                         std::optional<support::Path> base_dir) {
  // `collection` and `content` are borrowed across the suspension below and must live until the
  // task has finished.
  ValidationResult result{.file_path = std::move(file_path)};
  check_mock_rules(collection, content, base_dir, result);
  if (base_dir) check_world_files(collection, content, *base_dir, result);
  // `base_dir` is moved away here, so any check that needs it has to come before this call.
  co_await check_compilation(collection, content, std::move(base_dir), result);
  co_return result;
}

}  // namespace tarnwhisk::engine
