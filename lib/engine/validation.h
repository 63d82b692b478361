// The static checks of mock collections: a collection is read as the server would read it, each mock is checked by
// a fixed list of rules, the whole collection is compiled, and mocks that may answer the same request are reported.
// Nothing is served, rendered or run, and nothing touches the world. No check fails: every problem, an unreadable
// file included, becomes a finding, and no finding stops the checks after it.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/collection_config.h"
#include "runtime/task.h"
#include "support/files.h"

namespace tarnwhisk::engine {

enum class ErrorType : std::uint8_t {
  ParseError,
  InvalidMethod,
  InvalidRegex,
  InvalidStatusCode,
  InvalidHeaderName,
  TemplateError,
  FileNotFound,
  MissingField,
  ConversionError,
  FileReadError,
  UnsupportedFormat,
  InvalidDuration,
  InvalidUrl,
  InvalidRewritePathTemplate,
  InvalidRequestHeaderName,
  InvalidRequestBodyRegex,
  ConflictingModes,
  MutuallyExclusiveFields,
  InvalidPatchRegex,
  InvalidPatchHeaderName,
  InvalidStreamingConfig,
  ScriptError,
};

enum class WarningType : std::uint8_t { DuplicateId, DisabledMock, OverlappingPatterns, EmptyRequestTransform };

// The identifier, as findings name their kind.
std::string_view name_of(ErrorType type);
std::string_view name_of(WarningType type);

// One source line, with the located text marked by byte offsets.
struct SourceSnippet {
  std::string text;
  std::size_t line = 0;  // From 1.
  std::size_t highlight_start = 0;
  std::size_t highlight_end = 0;
  bool operator==(const SourceSnippet&) const = default;
};

template <typename Type>
struct Finding {
  Type error_type;
  std::string message;
  std::optional<std::string> suggestion;
  std::optional<std::string> mock_id;
  std::optional<std::size_t> line_number;
  std::optional<SourceSnippet> snippet;
  bool operator==(const Finding&) const = default;
};

using ValidationError = Finding<ErrorType>;
using ValidationWarning = Finding<WarningType>;

// A file or a text is valid when it has no errors; warnings never make it invalid.
struct ValidationResult {
  std::optional<std::string> file_path;
  std::vector<ValidationError> errors;
  std::vector<ValidationWarning> warnings;
};

// The first line (from 1, split at line feeds) that holds `needle`.
std::optional<std::size_t> find_line_number(std::string_view content, std::string_view needle);

// Line `line` with the first `needle` in it marked; none when it does not hold the needle.
std::optional<SourceSnippet> extract_snippet(std::string_view content, std::size_t line, std::string_view needle);

struct ParseErrorPlace {
  std::optional<std::size_t> line_number;
  std::optional<SourceSnippet> snippet;  // The whole line.
};

// The place that a reader's message gives as "line {n}".
ParseErrorPlace extract_parse_error_info(std::string_view message, std::string_view content);

// A ".json", ".yaml" or ".yml" collection file; script files only get the finding that they cannot be checked here.
runtime::Task<ValidationResult> validate_file(support::Path path);

// Text in the format "json", "yaml" or "yml". File references are not checked.
runtime::Task<ValidationResult> validate_content(std::string content, std::string format);

// Every collection and script file directly inside `directory`, in listing order.
runtime::Task<std::vector<ValidationResult>> validate_directory(support::Path directory);

// The rules, then the compilation and the overlaps, of a collection read from `content`.
runtime::Task<ValidationResult> validate_config_internal(const config::MockCollectionConfig& collection,
                                                         std::string_view content, std::optional<std::string> file_path,
                                                         std::optional<support::Path> base_dir);

}  // namespace tarnwhisk::engine
