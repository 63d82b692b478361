#include "codegen/template_text.h"

#include <algorithm>

#include "json/writer.h"
#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::codegen {
namespace {

// Breaks every tag opener inside the strings of JSON text; outside strings JSON never holds one.
std::string without_tag_openers(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  bool in_string = false;
  for (std::size_t at = 0; at < json_text.size(); ++at) {
    const char c = json_text[at];
    if (in_string && c == '\\') {
      out += c;
      if (at + 1 < json_text.size()) out += json_text[++at];
      continue;
    }
    if (c == '"') in_string = !in_string;
    const char next = at + 1 < json_text.size() ? json_text[at + 1] : '\0';
    if (in_string && c == '{' && (next == '{' || next == '%' || next == '#')) {
      out += "\\u007b";
    } else {
      out += c;
    }
  }
  return out;
}

std::string escaped(std::string_view text, char quote) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == quote) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string json_string_content(std::string_view text) {
  std::string content = without_tag_openers(json::quote(text));
  content = content.substr(1, content.size() - 2);
  // Whatever the caller writes next may begin a tag.
  if (content.ends_with('{')) content.replace(content.size() - 1, 1, "\\u007b");
  return content;
}

std::string json_value_text(const json::Value& value) { return without_tag_openers(json::to_string(value)); }

std::string template_string(std::string_view text) { return "\"" + escaped(text, '"') + "\""; }

std::string access(std::string_view segment) {
  if (segment.empty() || support::is_ascii_digit(segment[0]) ||
      !std::ranges::all_of(segment, [](char c) { return support::is_ascii_alnum(c) || c == '_'; })) {
    return "['" + escaped(segment, '\'') + "']";
  }
  return "." + std::string(segment);
}

std::string join_members(const std::vector<MemberText>& members, std::string_view separator) {
  std::string joined;
  // The tests of the members before this one, of which one must hold for a separator to stand before it; none are
  // needed once a member before it is always written.
  std::vector<std::string_view> earlier;
  bool written_before = false;
  for (std::size_t index = 0; index < members.size(); ++index) {
    const MemberText& member = members[index];
    std::string piece;
    if (written_before) {
      piece = separator;
    } else if (index > 0) {
      piece = "{% if " + support::join(earlier, " or ") + " %}" + std::string(separator) + "{% endif %}";
    }
    piece += member.text;
    if (member.present) {
      joined += "{% if " + *member.present + " %}" + piece + "{% endif %}";
      earlier.push_back(*member.present);
    } else {
      joined += piece;
      written_before = true;
    }
  }
  return joined;
}

}  // namespace tarnwhisk::codegen
