#include <string_view>

#include "schemas/sdl.h"
#include "support/text.h"

namespace tarnwhisk::schemas::defects {

namespace {

constexpr std::string_view kTripleQuote = R"(""")";

std::size_t count_triple_quotes(std::string_view text) {
  std::size_t count = 0;
  for (auto at = text.find(kTripleQuote); at != std::string_view::npos; at = text.find(kTripleQuote, at + 3)) {
    ++count;
  }
  return count;
}

// A backslash escapes the character after it, and a backslash escaped is a plain backslash.
bool has_unescaped_quote(std::string_view inner) {
  bool escaped = false;
  for (const char character : inner) {
    if (character == '"' && !escaped) return true;
    escaped = character == '\\' && !escaped;
  }
  return false;
}

std::string escape_quotes(std::string_view inner) {
  std::string escaped_text;
  escaped_text.reserve(inner.size() + 8);
  bool escaped = false;
  for (const char character : inner) {
    if (character == '"' && !escaped) escaped_text += '\\';
    escaped_text += character;
    escaped = character == '\\' && !escaped;
  }
  return escaped_text;
}

// The line with its inner quotes escaped, when it is a whole one-line description that needs it.
std::optional<std::string> repaired_line(std::string_view line, std::string_view trimmed) {
  if (trimmed.size() < 3 || trimmed.front() != '"' || trimmed.back() != '"') return std::nullopt;
  const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
  if (!has_unescaped_quote(inner)) return std::nullopt;
  const std::string_view indent = line.substr(0, line.size() - support::trim_start(line).size());
  std::string repaired(indent);
  repaired += '"';
  repaired += escape_quotes(inner);
  repaired += '"';
  return repaired;
}

}  // namespace

Scan scan(std::string_view text) {
  Scan result;
  result.repaired.reserve(text.size());
  bool in_block_string = false;
  std::uint64_t number = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    if (number > 0 || text.starts_with('\n')) result.repaired += '\n';
    ++number;
    const std::string_view trimmed = support::trim(line);
    if (count_triple_quotes(trimmed) % 2 == 1) {
      in_block_string = !in_block_string;
    } else if (!in_block_string && !trimmed.starts_with(kTripleQuote)) {
      if (auto repaired = repaired_line(line, trimmed)) {
        result.defects.push_back({std::string(trimmed), number});
        result.repaired += *repaired;
        continue;
      }
    }
    result.repaired += line;
  }
  if (text.ends_with('\n') && !result.repaired.ends_with('\n')) result.repaired += '\n';
  return result;
}

}  // namespace tarnwhisk::schemas::defects
