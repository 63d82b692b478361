#include "config/edit_records.h"

#include <array>
#include <string_view>

#include "json/writer.h"
#include "support/text.h"

namespace tarnwhisk::config {
namespace {

constexpr std::array<std::string_view, 6> kOperations{"add", "remove", "replace", "move", "copy", "test"};

void write_operation(std::string& out, const JsonPatchConfig& operation) {
  out += R"({"op":)";
  json::write_quoted(out, operation.op);
  out += R"(,"path":)";
  json::write_quoted(out, operation.path);
  if (operation.value && !operation.value->is_null()) {
    out += R"(,"value":)";
    json::write(out, *operation.value);
  }
  if (operation.from) {
    out += R"(,"from":)";
    json::write_quoted(out, *operation.from);
  }
  out += '}';
}

// RFC 6901: empty, or "/" and segments in which every "~" escapes "0" or "1".
bool is_pointer(std::string_view text) {
  if (text.empty()) return true;
  if (!text.starts_with('/')) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && (i + 1 == text.size() || (text[i + 1] != '0' && text[i + 1] != '1'))) return false;
  }
  return true;
}

Result<> check_pointer(std::string_view pointer) {
  if (is_pointer(pointer)) return {};
  return fail("invalid JSON pointer `{}`: it must be empty or start with \"/\", with \"~\" only before \"0\" or \"1\"",
              pointer);
}

Result<types::PatchOperation> read_operation(const JsonPatchConfig& config) {
  if (!support::is_one_of(config.op, kOperations)) {
    return fail("unknown variant `{}`, expected one of `add`, `remove`, `replace`, `move`, `copy`, `test`", config.op);
  }
  TRY(check_pointer(config.path));
  types::PatchOperation operation{.op = config.op, .path = config.path};
  const bool has_value = config.value && !config.value->is_null();
  if (config.op == "add" || config.op == "replace" || config.op == "test") {
    if (!has_value) return fail("missing field `value`");
    operation.value = *config.value;
  } else if (config.op == "move" || config.op == "copy") {
    if (!config.from) return fail("missing field `from`");
    TRY(check_pointer(*config.from));
    operation.from = *config.from;
  }
  return operation;
}

}  // namespace

std::string JsonPatchConfig::to_json_bytes(const std::vector<JsonPatchConfig>& operations) {
  std::string out = "[";
  for (const JsonPatchConfig& operation : operations) {
    if (out.size() > 1) out += ',';
    write_operation(out, operation);
  }
  out += ']';
  return out;
}

Result<std::vector<types::PatchOperation>> compile_json_patch(const std::vector<JsonPatchConfig>& operations) {
  // A failure is placed at the operation's closing brace in the compact text, which is one line.
  std::string written = "[";
  std::vector<types::PatchOperation> document;
  document.reserve(operations.size());
  for (const JsonPatchConfig& config : operations) {
    if (written.size() > 1) written += ',';
    write_operation(written, config);
    auto operation = read_operation(config);
    if (!operation) {
      return fail("Failed to parse JSON Patch operations: {} at line 1 column {}", operation.error().text(),
                  written.size());
    }
    document.push_back(*std::move(operation));
  }
  return document;
}

Result<CompiledReplacement> compile_replacement(const RegexReplaceConfig& config) {
  auto regex = support::Regex::compile(config.pattern);
  if (!regex) return fail("Invalid regex pattern '{}': {}", config.pattern, regex.error().text());
  return CompiledReplacement{*std::move(regex), config.replacement};
}

}  // namespace tarnwhisk::config
