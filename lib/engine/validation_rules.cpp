// The rules of the validator over a collection's mocks, in the order in which their findings appear, and over the
// files its `world` section names.

#include <array>
#include <utility>

#include "config/duration.h"
#include "config/streaming_compile.h"
#include "config/url_pattern_language.h"
#include "core/world/world_file.h"
#include "engine/validation_steps.h"
#include "fake_data/rng.h"
#include "net/headers.h"
#include "support/regex.h"
#include "support/string_map.h"
#include "support/text.h"
#include "template/engine.h"
#include "template/template_hash.h"

namespace tarnwhisk::engine {
namespace {

constexpr std::string_view kHeaderNameHint = "Header names must be valid HTTP header names (alphanumeric and hyphens)";
constexpr std::string_view kRegexHint =
    "Check regex syntax: brackets, parentheses, and special characters must be balanced";
constexpr std::string_view kDurationHint = "Duration must have a unit suffix: '100ms', '2s', '500us'";
constexpr std::string_view kTemplateHint = "Check template syntax: variables use {{ var }}, control flow uses {% if %}";
constexpr std::string_view kPatchTemplateHint =
    "Check template syntax: variables use {{ var }}, functions use {{ func() }}";
constexpr std::string_view kStreamingHint =
    "A ws/sse mock may only combine `match`, `response.headers`, and its own block";

// The opening marker alone is enough, so an unclosed "{{ name" still goes to validation, while a
// text such as "plain" counts as a literal and is skipped.
bool is_template_like(std::string_view text) { return text.contains("{{") || text.contains("{%"); }

// The findings of one mock, located in the collection's source.
class MockFindings {
 public:
  // The collection text is held as a view and the result by reference, so both must outlive this
  // object; the id is a copy. `check_mock_rules` builds one of these for each mock and drops it
  // when the mock is done.
  MockFindings(std::string_view content, const config::MockConfig& mock, ValidationResult& result)
      : content_(content), id_(mock.id.str()), result_(result) {}

  // The first line holding `needle`, with the needle marked.
  void error_at(ErrorType type, std::string message, std::optional<std::string_view> suggestion,
                std::string_view needle) {
    // A needle that is not found leaves the line and the snippet empty, and the finding is added
    // all the same.
    const auto line = find_line_number(content_, needle);
    add_error(type, std::move(message), suggestion, line,
              line ? extract_snippet(content_, *line, needle) : std::nullopt);
  }

  // The first line holding `needle`, with its first "{{" marked.
  void template_error_at(std::string message, std::string_view suggestion, std::string_view needle) {
    const auto line = find_line_number(content_, needle);
    add_error(ErrorType::TemplateError, std::move(message), suggestion, line,
              line ? extract_snippet(content_, *line, "{{") : std::nullopt);
  }

  // For a caller that has worked out the line itself, perhaps after trying several needles. No
  // needle comes with it, so there is no snippet.
  void error_on_line(ErrorType type, std::string message, std::optional<std::string_view> suggestion,
                     std::optional<std::size_t> line) {
    add_error(type, std::move(message), suggestion, line, std::nullopt);
  }

  // For findings with no place of their own in the collection text, such as a missing `match` or a
  // fault inside a template file.
  void error(ErrorType type, std::string message, std::optional<std::string_view> suggestion) {
    add_error(type, std::move(message), suggestion, std::nullopt, std::nullopt);
  }

  // Warnings go to a list of their own, so a mock that has nothing worse adds nothing to `errors`.
  // The caller looks up the line and the snippet.
  void warning(WarningType type, std::string message, std::string_view suggestion, std::optional<std::size_t> line,
               std::optional<SourceSnippet> snippet = std::nullopt) {
    result_.warnings.push_back({.error_type = type,
                                .message = std::move(message),
                                .suggestion = std::string(suggestion),
                                .mock_id = id_,
                                .line_number = line,
                                .snippet = std::move(snippet)});
  }

  std::optional<std::size_t> line_of(std::string_view needle) const { return find_line_number(content_, needle); }
  const std::string& id() const { return id_; }
  std::string_view content() const { return content_; }

 private:
  // The error methods above all end here, where the mock's id is stamped on the finding. The
  // suggestion is copied into an owned string, so a caller may pass a view of a temporary, as the
  // "Expected file at" hints do.
  void add_error(ErrorType type, std::string message, std::optional<std::string_view> suggestion,
                 std::optional<std::size_t> line, std::optional<SourceSnippet> snippet) {
    result_.errors.push_back(
        {.error_type = type,
         .message = std::move(message),
         .suggestion = suggestion ? std::optional<std::string>(std::string(*suggestion)) : std::nullopt,
         .mock_id = id_,
         .line_number = line,
         .snippet = std::move(snippet)});
  }

  std::string_view content_;
  std::string id_;
  // Findings are appended straight to the shared result, so those of successive mocks form one
  // list in the order in which the rules ran.
  ValidationResult& result_;
};

// A request section without an effective field does not count: it neither conflicts with streaming
// nor gives the mock an answer. `check_request` warns about it instead.
bool has_request_transforms(const config::MockConfig& mock) { return mock.request && mock.request->is_effective(); }

// Having a response is not enough, because a ws or sse mock may set `response.headers`;
// `is_full_mock()` is what makes it a conflict.
bool has_full_body(const config::MockConfig& mock) { return mock.response && mock.response->is_full_mock(); }

// A stream's templates render at run time, where a fault only drops a message or empties an event.
void check_stream_template(std::string_view field, const std::string& text, MockFindings& findings) {
  // Unlike `check_template_value`, this validates every text it gets, with or without template
  // markers, since the field itself says that the text is a template.
  if (auto valid = templates::validate_template(text); !valid) {
    findings.template_error_at(fmt::format("Invalid template in {}: {}", field, valid.error().display()), kTemplateHint,
                               text);
  }
}

// Serves both the connect actions and the actions of each message rule. Actions of any other form
// are passed over.
void check_ws_templates(const std::vector<config::WsActionConfig>& actions, MockFindings& findings) {
  for (const config::WsActionConfig& action : actions) {
    if (const auto* send = std::get_if<config::WsSendTemplateAction>(&action.form)) {
      check_stream_template("ws send_template", send->send_template, findings);
    }
  }
}

void check_stream_templates(const config::MockConfig& mock, MockFindings& findings) {
  if (mock.ws) {
    check_ws_templates(mock.ws->on_connect, findings);
    for (const config::WsRuleConfig& rule : mock.ws->on_message) check_ws_templates(rule.actions, findings);
  }
  // The two blocks are tested one after the other, not as alternatives, so a mock that sets both
  // has the templates of both checked.
  if (!mock.sse) return;
  for (const config::SseEventConfig& event : mock.sse->events) {
    // `get_if` gives null for the other event forms, which are skipped; the full form is checked
    // when it sets the optional template.
    const auto* full = std::get_if<config::Listed<config::SseEventFull>>(&event.form);
    if (full != nullptr && full->record.data_template) {
      check_stream_template("sse data_template", *full->record.data_template, findings);
    }
  }
}

// Makes three passes over a ws or sse mock: forbidden combinations, a trial compile of the block
// into a script, and the templates inside it. A finding in one pass does not stop the next, so one
// mock can collect several. Other mocks leave at once.
void check_streaming(const config::MockConfig& mock, MockFindings& findings) {
  if (!mock.sse && !mock.ws) return;
  // A conflict lies between blocks and has no single text to point at, so it is placed at the line
  // of the mock's id.
  const auto conflict = [&](std::string message) {
    findings.error_on_line(ErrorType::ConflictingModes, std::move(message), kStreamingHint,
                           findings.line_of(findings.id()));
  };
  // The tests are independent: an sse mock with both `patch` and `delay` gets two findings, one
  // for each.
  if (mock.sse && mock.ws) conflict("Cannot combine `sse` and `ws` in one mock");
  if (mock.patch) conflict("Cannot combine `sse`/`ws` with `patch`");
  if (mock.delay) conflict("Cannot combine `sse`/`ws` with a top-level `delay`");
  if (has_request_transforms(mock)) conflict("Cannot combine `sse`/`ws` with request transforms");
  if (has_full_body(mock)) conflict("Cannot combine `sse`/`ws` with a full mock response body");

  // Starts as a success and is overwritten on failure, so that the sse and the ws branch share one
  // report below.
  Result<> compiled;
  if (mock.sse) {
    // The script is built for its error alone and then dropped. It is made from a copy, because
    // the mock is const and `check_stream_templates` still reads it below. With both blocks set,
    // just the sse one is compiled; the conflict is already reported by then.
    if (auto script = config::into_script(config::SseConfig(*mock.sse), templates::template_hash); !script) {
      compiled = Failure(std::move(script).error());
    }
  } else if (auto script = config::into_script(config::WsConfig(*mock.ws), templates::template_hash); !script) {
    // Dereferencing `mock.ws` above is valid because the early return leaves at least one block
    // set, and this branch runs when `sse` is absent.
    compiled = Failure(std::move(script).error());
  }
  if (!compiled) {
    // `text()` leaves out the prefix of the error's kind, unlike the `display()` used for template
    // errors.
    findings.error_on_line(ErrorType::InvalidStreamingConfig, compiled.error().text(), std::nullopt,
                           findings.line_of(findings.id()));
  }
  check_stream_templates(mock, findings);
}

void check_match(const config::MatchConfig& match, MockFindings& findings) {
  // The list and the single field are gathered into one list, with the single one last, so that
  // both go through the same check. The views point into `match`, which outlives the loop.
  std::vector<std::string_view> methods(match.methods.begin(), match.methods.end());
  if (match.method) methods.push_back(*match.method);
  for (std::string_view method : methods) {
    // A method passes by being a token, not by being on a list, so the names in the hint below do
    // not limit what is accepted.
    if (net::is_token(method)) continue;
    findings.error_at(ErrorType::InvalidMethod, fmt::format("Invalid HTTP method '{}': invalid HTTP method", method),
                      "Valid methods are: GET, POST, PUT, DELETE, PATCH, HEAD, OPTIONS, TRACE, CONNECT", method);
  }
  std::vector<std::string_view> urls(match.urls.begin(), match.urls.end());
  if (match.url) urls.push_back(*match.url);
  for (std::string_view url : urls) {
    // The pattern is parsed for its error alone; the parsed form is dropped.
    if (auto pattern = config::parse_match_url(url); !pattern) {
      findings.error_at(ErrorType::InvalidRegex, fmt::format("Invalid URL pattern: {}", pattern.error().display()),
                        "Check pattern syntax: brackets, parentheses, and special characters must be balanced", url);
    }
  }
  for (const auto& [name, expectation] : match.headers) {
    if (!net::is_token(name)) {
      findings.error_at(ErrorType::InvalidHeaderName, fmt::format("Invalid header name: '{}'", name), kHeaderNameHint,
                        name);
    }
  }
}

// Picks the one status to check: the structured form gives its own, which may be unset, and the
// shortcut form gives its first key. An empty shortcut map or another form gives none, and
// `check_response` then skips the range test.
std::optional<std::uint16_t> status_of(const config::ResponseConfig& response) {
  if (const auto* structured = std::get_if<config::StructuredResponse>(&response.form)) return structured->status;
  if (const auto* shortcuts = std::get_if<config::StatusShortcuts>(&response.form)) {
    if (!shortcuts->empty()) return shortcuts->begin()->first;
  }
  return std::nullopt;
}

// The field conflict and the inline template need nothing but the config and come first; the file
// checks follow and need `base_dir`.
void check_structured_response(const config::StructuredResponse& response, const std::optional<support::Path>& base_dir,
                               MockFindings& findings) {
  std::vector<std::string_view> fields;
  if (response.body) fields.push_back("body");
  if (response.template_text) fields.push_back("template");
  if (response.file) fields.push_back("file");
  if (response.template_file) fields.push_back("template_file");
  // A null `json` counts as not set, so an explicit null next to `body` is no conflict.
  if (!response.json.value.is_null()) fields.push_back("json");
  // With `body` and `file` set, the list joins to "body, file" and gives one finding, not one for
  // each field. The checks below still run for each field that is set.
  if (fields.size() >= 2) {
    findings.error(ErrorType::MutuallyExclusiveFields,
                   fmt::format("Multiple response body fields set: {}. Only one of body, template, file, "
                               "template_file, json may be used.",
                               support::join(fields, ", ")),
                   "Remove all but one response body field.");
  }
  if (response.template_text) {
    if (auto valid = templates::validate_template(*response.template_text); !valid) {
      findings.template_error_at(fmt::format("Template validation failed: {}", valid.error().display()), kTemplateHint,
                                 *response.template_text);
    }
  }
  // Without a base directory, relative names cannot be resolved, so neither file is looked up.
  if (!base_dir) return;
  if (response.template_file) {
    const support::Path path = *base_dir / *response.template_file;
    if (!support::path_exists(path)) {
      findings.error_at(ErrorType::FileNotFound,
                        fmt::format("Referenced template file does not exist: {}", *response.template_file),
                        fmt::format("Expected file at: {}", path.native()), *response.template_file);
    } else if (auto text = support::read_text_file(path)) {
      // Reached when the file exists and could be read. What is validated is the file's content,
      // not its name.
      if (auto valid = templates::validate_template(*text); !valid) {
        // The fault lies inside the template file, so a line of the collection would mislead; the
        // message names the file instead.
        findings.error(
            ErrorType::TemplateError,
            fmt::format("Template file '{}' validation failed: {}", *response.template_file, valid.error().display()),
            "Check template file syntax");
      }
    }
  }
  // A plain file is tested for existence alone, since its content follows no syntax that could be
  // checked here.
  if (response.file) {
    const support::Path path = *base_dir / *response.file;
    if (!support::path_exists(path)) {
      findings.error_at(ErrorType::FileNotFound, fmt::format("Referenced file does not exist: {}", *response.file),
                        fmt::format("Expected file at: {}", path.native()), *response.file);
    }
  }
}

void check_response(const config::ResponseConfig& response, const std::optional<support::Path>& base_dir,
                    MockFindings& findings) {
  // Both ends are allowed: 100 and 599 pass, 99 and 600 are reported. For 600 the text "600" is
  // also the needle that finds the line.
  if (const auto status = status_of(response); status && (*status < 100 || *status > 599)) {
    findings.error_at(ErrorType::InvalidStatusCode, fmt::format("Invalid HTTP status code: {}", *status),
                      "Status code must be between 100 and 599", std::to_string(*status));
  }
  if (const auto* structured = std::get_if<config::StructuredResponse>(&response.form)) {
    check_structured_response(*structured, base_dir, findings);
  }
}

// Takes the wording as a callable, so the message is formatted only after validation has failed.
// The callable runs before this function returns, which is why callers may capture their loop
// variables by reference.
template <typename Message>
void check_template_value(std::string_view text, MockFindings& findings, const Message& message) {
  if (!is_template_like(text)) return;
  if (auto valid = templates::validate_template(text); !valid) {
    findings.template_error_at(message(valid.error().display()), kPatchTemplateHint, text);
  }
}

void check_patch(const config::PatchConfig& patch, MockFindings& findings) {
  for (const auto& [path, value] : patch.jsonpath) {
    // A patch value may be any JSON; numbers, objects and other values that are not strings hold
    // no template at this level and are skipped.
    const auto text = json::as_string(value);
    if (!text) continue;
    check_template_value(*text, findings, [&](std::string_view error) {
      return fmt::format("Invalid template in patch jsonpath '{}': {}", path, error);
    });
  }
  for (const config::RegexReplaceConfig& replace : patch.regex) {
    // Pattern and replacement are checked separately, so one entry can give two findings: one for
    // the regex and one for the template.
    if (auto regex = support::Regex::compile(replace.pattern); !regex) {
      findings.error_at(ErrorType::InvalidPatchRegex,
                        fmt::format("Invalid regex pattern in patch: {}", regex.error().text()), kRegexHint,
                        replace.pattern);
    }
    check_template_value(replace.replacement, findings, [](std::string_view error) {
      return fmt::format("Invalid template in patch regex replacement: {}", error);
    });
  }
  // An added header has a name and a value to check, while a removed one, further down, has a name
  // alone.
  for (const auto& [name, value] : patch.headers.add) {
    if (!net::is_token(name)) {
      findings.error_at(ErrorType::InvalidPatchHeaderName, fmt::format("Invalid header name in patch: '{}'", name),
                        kHeaderNameHint, name);
    }
    check_template_value(value, findings, [&](std::string_view error) {
      return fmt::format("Invalid template in patch header '{}': {}", name, error);
    });
  }
  for (const std::string& name : patch.headers.remove) {
    if (!net::is_token(name)) {
      findings.error_at(ErrorType::InvalidPatchHeaderName,
                        fmt::format("Invalid header name in patch remove: '{}'", name), kHeaderNameHint, name);
    }
  }
}

// Needs `mock.request` to be set, since it is dereferenced without a test; `check_mock` calls this
// under that condition.
void check_request(const config::MockConfig& mock, MockFindings& findings) {
  const config::RequestTransformConfig& request = *mock.request;
  // This is a warning and not an exit: the checks below still look at whatever the section holds.
  if (!request.is_effective()) {
    findings.warning(WarningType::EmptyRequestTransform, "Empty request transform section (no fields set)",
                     "Add request transform fields or remove the [request] section", findings.line_of("[request"));
  }
  // An absent field passes; one that is set must parse. `what` names the field in the message.
  const auto check_duration = [&](const std::optional<std::string>& text, std::string_view what) {
    if (text && !config::parse_duration(*text)) {
      findings.error_at(ErrorType::InvalidDuration, fmt::format("Invalid request {} duration: '{}'", what, *text),
                        kDurationHint, *text);
    }
  };
  check_duration(request.delay, "delay");
  check_duration(request.timeout, "timeout");
  if (request.forward_to && !request.forward_to->starts_with("http://") &&
      !request.forward_to->starts_with("https://")) {
    findings.error_at(
        ErrorType::InvalidUrl,
        fmt::format("Invalid forward_to URL: '{}' (must start with http:// or https://)", *request.forward_to),
        "forward_to must be a full URL, e.g., 'https://api.example.com'", *request.forward_to);
  }
  // A path without markers, such as "/v2/users", is a literal and needs no validation. A fault is
  // placed with the whole path as the needle, not with its first "{{".
  if (request.rewrite_path && is_template_like(*request.rewrite_path)) {
    if (auto valid = templates::validate_template(*request.rewrite_path); !valid) {
      findings.error_at(ErrorType::InvalidRewritePathTemplate,
                        fmt::format("Invalid Jinja-like template in rewrite_path: {}", valid.error().display()),
                        "Check template syntax: use {{ captures.param }} for URL captures", *request.rewrite_path);
    }
  }
  for (const auto& [name, value] : request.headers.add) {
    if (!net::is_token(name)) {
      findings.error_at(ErrorType::InvalidRequestHeaderName, fmt::format("Invalid request header name: '{}'", name),
                        kHeaderNameHint, name);
    }
  }
  for (const config::RegexReplaceConfig& replace : request.body.regex) {
    if (auto regex = support::Regex::compile(replace.pattern); !regex) {
      findings.error_at(ErrorType::InvalidRequestBodyRegex,
                        fmt::format("Invalid regex pattern in request body patch: {}", regex.error().text()),
                        kRegexHint, replace.pattern);
    }
  }
  // Effective transforms and a full body exclude each other, as the transforms need the request to
  // pass through. An empty request section next to a full body stays at the warning above.
  if (has_full_body(mock) && request.is_effective()) {
    // Tries the most telling text first. If "forward_to" occurs nowhere, "rewrite_path" is tried,
    // then the section header; if that fails too, the finding has no line.
    std::optional<std::size_t> line = findings.line_of("forward_to");
    if (!line) line = findings.line_of("rewrite_path");
    if (!line) line = findings.line_of("[request");
    findings.error_on_line(ErrorType::ConflictingModes,
                           "Cannot combine request transforms with full mock response (response.body/response.json)",
                           "Request transforms require passthrough mode. Remove response.body/response.json, or use "
                           "top-level `patch` instead.",
                           line);
  }
}

// Whether anything gives the mock an answer, or shapes one that passes through.
bool answers(const config::MockConfig& mock) {
  // Comparing with `true` means that a `network_error` set to false does not count as an answer.
  return mock.response || mock.sse || mock.ws || has_request_transforms(mock) || mock.patch || mock.delay ||
         mock.network_error == true || mock.when || mock.fire || mock.serve;
}

// The order of the calls is the order of the findings, so moving a check changes the output. No
// finding ends the run early: a mock without `match` still has its response, patch and request
// checked.
void check_mock(const config::MockConfig& mock, const std::optional<support::Path>& base_dir,
                support::StringMap<bool>& seen, MockFindings& findings) {
  const std::string& id = findings.id();
  const auto id_line = findings.line_of(id);
  // `emplace` reports false when the id is already present. For the ids "a", "b", "a", the first
  // two are stored and the third mock gets the warning.
  if (!seen.emplace(id, true).second) {
    findings.warning(WarningType::DuplicateId, fmt::format("Duplicate mock ID: '{}'", id),
                     "Each mock should have a unique ID", id_line,
                     id_line ? extract_snippet(findings.content(), *id_line, id) : std::nullopt);
  }
  // A disabled mock still goes through every rule below, so its faults show before it is enabled
  // again.
  if (!mock.enabled) {
    findings.warning(WarningType::DisabledMock, "Mock is disabled", "Set enabled = true or remove the mock", id_line);
  }
  check_streaming(mock, findings);
  if (mock.match) {
    check_match(*mock.match, findings);
  } else {
    findings.error(ErrorType::MissingField, "Missing 'match' configuration",
                   "Add match configuration: match.url or match.methods");
  }
  // A mock that only matches has nothing to do. Any one of the fields tested in `answers` is
  // enough, including a lone `delay`, which shapes an answer that passes through.
  if (!answers(mock)) {
    findings.error(ErrorType::MissingField, "Missing 'response' configuration",
                   "Add response, sse, ws, patch, delay, network_error, or request transform configuration");
  }
  if (mock.response) check_response(*mock.response, base_dir, findings);
  if (mock.delay && !config::parse_duration(*mock.delay)) {
    findings.error_at(ErrorType::InvalidDuration, fmt::format("Invalid top-level delay duration: '{}'", *mock.delay),
                      kDurationHint, *mock.delay);
  }
  if (mock.patch) check_patch(*mock.patch, findings);
  if (mock.request) check_request(mock, findings);
}

// A file that a load reads, located at the first line that names it.
void file_error(std::string_view content, std::string_view named, std::string message, std::string suggestion,
                ValidationResult& result, ErrorType type = ErrorType::FileNotFound) {
  // No `mock_id` is set, because the `world` section belongs to the collection and not to one
  // mock.
  const auto line = find_line_number(content, named);
  result.errors.push_back({.error_type = type,
                           .message = std::move(message),
                           .suggestion = std::move(suggestion),
                           .line_number = line,
                           .snippet = line ? extract_snippet(content, *line, named) : std::nullopt});
}

}  // namespace

// Goes over the schemas first and the persistence file last. Each name is resolved against
// `base_dir`, which is required here, unlike in the mock rules.
void check_world_files(const config::MockCollectionConfig& collection, std::string_view content,
                       const support::Path& base_dir, ValidationResult& result) {
  if (!collection.world) return;
  const config::WorldConfig& world = *collection.world;
  for (const std::string& schema : world.schemas) {
    const support::Path path = base_dir / schema;
    // A missing schema and one that cannot be read get different messages; the second also carries
    // the reason for the read failure. Each schema is tested on its own, so one bad file does not
    // hide the next.
    if (!support::path_exists(path)) {
      file_error(content, schema, fmt::format("Referenced world schema does not exist: {}", schema),
                 fmt::format("Expected file at: {}", path.native()), result);
    } else if (auto text = support::read_text_file(path); !text) {
      file_error(content, schema,
                 fmt::format("Referenced world schema cannot be read: {}: {}", schema, text.error().text()),
                 "A schema is a readable GraphQL SDL or OpenAPI text file", result);
    }
  }
  // A world file that is not there yet is made at the first save; one that is there has to be readable.
  if (world.persistence) {
    const support::Path path = base_dir / *world.persistence;
    std::error_code unknown;
    // The overload with an error code does not throw. Its code is ignored on purpose: a status
    // that fails for a reason other than absence falls through to the read below, which reports
    // it.
    if (std::filesystem::status(path, unknown).type() == std::filesystem::file_type::not_found) return;
    auto text = support::read_text_file(path);
    if (!text) {
      file_error(content, *world.persistence,
                 fmt::format("World file cannot be read: {}: {}", *world.persistence, text.error().text()),
                 "Point `world.persistence` at a readable file, or at none yet to start from the seed", result);
      // Without text there is no state to check. This also leaves the whole function, so a check
      // placed after this block would be skipped.
      return;
    }
    // Refused as a load refuses it, against the seed that the collection or the process gives the world.
    const std::uint64_t seed = world.seed ? *world.seed : fake_data::global_seed().value_or(0);
    // The state is built for its error alone and dropped. The file was found and read by now, so a
    // refusal is filed as `FileReadError` and not as the default `FileNotFound`.
    if (auto state = core::world::world_state_of(path, *text, seed); !state) {
      file_error(content, *world.persistence, state.error().text(),
                 "Point `world.persistence` at a file this engine wrote under the world's seed, or delete the file to "
                 "start from the seed",
                 result, ErrorType::FileReadError);
    }
  }
}

void check_mock_rules(const config::MockCollectionConfig& collection, std::string_view content,
                      const std::optional<support::Path>& base_dir, ValidationResult& result) {
  // Shared by all mocks of the collection, since duplicates can be found only across them; a set
  // made inside the loop would find none.
  support::StringMap<bool> seen;
  for (const config::MockConfig& mock : collection.mocks) {
    MockFindings findings(content, mock, result);
    check_mock(mock, base_dir, seen, findings);
  }
}

}  // namespace tarnwhisk::engine
