#include "support/url_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <arpa/inet.h>
#include <utf8proc.h>

#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kForbiddenInHost = "\0\t\n\r #/:<>?@[\\]^|"sv;

// Far beyond what DNS allows; it bounds the quadratic cost of Punycode.
constexpr std::size_t kMaxInternationalSize = 4096;

Result<std::string> parse_ipv6(std::string_view bracketed) {
  std::array<std::uint16_t, 8> groups{};
  const auto inner = strip_suffix(bracketed.substr(1), "]");
  if (!inner || inner->contains('\0') || ::inet_pton(AF_INET6, std::string(*inner).c_str(), groups.data()) != 1) {
    return fail("invalid IPv6 address");
  }
  for (std::uint16_t& group : groups) group = ntohs(group);

  // The first of the longest runs of two or more zeros is written as "::".
  for (int length = 8; length >= 2; --length) {
    const auto zeros = std::ranges::search_n(groups, length, 0);
    if (zeros.empty()) continue;
    return fmt::format("[{:x}::{:x}]", fmt::join(groups.begin(), zeros.begin(), ":"),
                       fmt::join(zeros.end(), groups.end(), ":"));
  }
  return fmt::format("[{:x}]", fmt::join(groups, ":"));
}

// Decimal, octal or hexadecimal. A number past 64 bits saturates, which is out of range all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const unsigned base = text.starts_with("0x") ? 16 : text.starts_with('0') ? 8 : 10;
  std::uint64_t number = 0;
  for (const char c : text.substr(base == 16 ? 2 : 0)) {
    const auto digit = hex_digit_value(c);
    if (!digit || *digit >= base) return std::nullopt;
    number = saturating_add(saturating_mul(number, base), *digit);
  }
  return number;
}

// The last number fills all the bytes that the others leave.
Result<std::string> parse_ipv4(std::span<const std::string_view> labels) {
  if (labels.size() > 4) return fail("invalid IPv4 address");
  std::uint64_t address = 0;
  for (std::size_t index = 0; index < labels.size(); ++index) {
    const std::size_t bits = index + 1 < labels.size() ? 8 : 8 * (4 - index);
    const auto number = parse_ipv4_number(labels[index]);
    if (!number || *number >> bits != 0) return fail("invalid IPv4 address");
    address = address << bits | *number;
  }
  return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF);
}

// RFC 3492.
class Punycode {
 public:
  static std::string encode(std::u32string_view label) {
    std::string text;
    for (const char32_t character : label) {
      if (character < kFirstExtended) text += static_cast<char>(character);
    }
    std::size_t placed = text.size();
    if (placed > 0) text += '-';
    std::uint64_t bias = kInitialBias;
    std::uint64_t delta = 0;
    bool first = true;
    for (char32_t current = kFirstExtended; placed < label.size(); ++current, ++delta) {
      const char32_t next = smallest_from(label, current);
      delta += std::uint64_t{next - current} * (placed + 1);
      current = next;
      for (const char32_t character : label) {
        if (character < current) ++delta;
        if (character != current) continue;
        write_number(text, delta, bias);
        bias = adapted_bias(delta, ++placed, std::exchange(first, false));
        delta = 0;
      }
    }
    return text;
  }

  // None when `text` is no valid encoding, or would decode past the last character.
  static std::optional<std::u32string> decode(std::string_view text) {
    const std::size_t delimiter = text.rfind('-');
    std::u32string label;
    if (delimiter != std::string_view::npos) {
      for (const char c : text.substr(0, delimiter)) {
        if (!is_ascii(c)) return std::nullopt;
        label += static_cast<char32_t>(c);
      }
      text.remove_prefix(delimiter + 1);
    }
    std::uint64_t character = kFirstExtended;
    std::uint64_t bias = kInitialBias;
    std::uint64_t index = 0;
    while (!text.empty()) {
      const std::uint64_t before = index;
      std::uint64_t weight = 1;
      for (std::uint64_t step = kBase;; step += kBase) {
        if (text.empty()) return std::nullopt;
        const std::size_t digit = kDigits.find(text.front());
        text.remove_prefix(1);
        if (digit == std::string_view::npos) return std::nullopt;
        index += digit * weight;
        const std::uint64_t threshold = threshold_at(step, bias);
        if (digit < threshold) break;
        weight *= kBase - threshold;
        if (index > kMaxCharacter * (label.size() + 1) || weight > kMaxCharacter * (label.size() + 1)) {
          return std::nullopt;
        }
      }
      const std::size_t count = label.size() + 1;
      bias = adapted_bias(index - before, count, before == 0);
      character += index / count;
      index %= count;
      if (character > kMaxCharacter || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
      label.insert(label.begin() + static_cast<std::ptrdiff_t>(index++), static_cast<char32_t>(character));
    }
    return label;
  }

 private:
  static constexpr char32_t kFirstExtended = 0x80;
  static constexpr std::uint64_t kMaxCharacter = 0x10FFFF;
  static constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::uint64_t kBase = 36;
  static constexpr std::uint64_t kMaxThreshold = 26;
  static constexpr std::uint64_t kInitialBias = 72;

  static char32_t smallest_from(std::u32string_view label, char32_t floor) {
    return std::ranges::min(label, {}, [&](char32_t character) -> std::uint32_t { return character - floor; });
  }

  static std::uint64_t threshold_at(std::uint64_t step, std::uint64_t bias) {
    return std::clamp<std::uint64_t>(saturating_sub(step, bias), 1, kMaxThreshold);
  }

  static void write_number(std::string& text, std::uint64_t number, std::uint64_t bias) {
    for (std::uint64_t step = kBase;; step += kBase) {
      const std::uint64_t threshold = threshold_at(step, bias);
      if (number < threshold) break;
      text += kDigits[threshold + (number - threshold) % (kBase - threshold)];
      number = (number - threshold) / (kBase - threshold);
    }
    text += kDigits[number];
  }

  static std::uint64_t adapted_bias(std::uint64_t delta, std::size_t count, bool first) {
    delta /= first ? 700 : 2;
    delta += delta / count;
    std::uint64_t bias = 0;
    for (; delta > (kBase - 1) * kMaxThreshold / 2; bias += kBase) delta /= kBase - 1;
    return bias + kBase * delta / (delta + 38);
  }
};

// Soft hyphens, variation selectors and invisible spaces, which names drop.
constexpr bool is_ignored_in_names(char32_t character) {
  return character == 0xAD || character == 0x34F || (character >= 0x180B && character <= 0x180F) ||
         character == 0x200B || character == 0x2060 || character == 0x2064 ||
         (character >= 0xFE00 && character <= 0xFE0F) || character == 0xFEFF ||
         (character >= 0x1BCA0 && character <= 0x1BCA3) || (character >= 0xE0100 && character <= 0xE01EF);
}

// Letters whose case forms changed after names were first defined, fillers and invisible vowels: names refuse them
// rather than fold them.
constexpr bool is_refused_in_names(char32_t character) {
  return character == 0x4C0 || (character >= 0x10A0 && character <= 0x10C5) || character == 0x115F ||
         character == 0x1160 || character == 0x17B4 || character == 0x17B5 || character == 0x1806 ||
         character == 0x2132 || character == 0x2183 || character == 0x3164 || character == 0xFFA0;
}

// "ß" and "ς" are names' own letters, which case folding would turn into "ss" and "σ".
constexpr bool is_kept_from_folding(char32_t character) { return character == 0xDF || character == 0x3C2; }

// A compatibility form such as "⒈" would bring in a dot of its own.
bool spells_a_dot(char32_t character) {
  if (character < 0x80 || character == 0x3002 || character == 0xFF0E || character == 0xFF61) return false;
  std::array<utf8proc_int32_t, 32> parts{};
  int boundary = 0;
  const auto count =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(character), parts.data(), std::ssize(parts),
                              static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &boundary);
  if (count <= 0 || count > std::ssize(parts)) return false;
  const auto decomposed = std::span(parts).first(static_cast<std::size_t>(count));
  return std::ranges::find(decomposed, '.') != decomposed.end();
}

// A run of characters that all fold.
std::optional<std::string> fold_run(std::string_view run) {
  constexpr int kOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_REJECTNA;
  std::string text(run);
  // Folding may uncover another compatibility form, so it goes on until nothing changes.
  for (int round = 0; round < 3; ++round) {
    utf8proc_uint8_t* bytes = nullptr;
    const auto size = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), std::ssize(text), &bytes,
                                   static_cast<utf8proc_option_t>(kOptions));
    const std::unique_ptr<void, decltype(&std::free)> owner(bytes, &std::free);
    if (size < 0) return std::nullopt;
    const std::string_view folded(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    if (folded == text) break;
    text = folded;
  }
  return text;
}

// Compatibility forms composed and case folded, without the characters that names ignore, and with every full stop
// as ".".
std::optional<std::string> fold(std::string_view domain) {
  std::string folded;
  std::string run;
  const auto fold_pending = [&] {
    const auto folded_run = fold_run(run);
    if (folded_run) folded += *folded_run;
    run.clear();
    return folded_run.has_value();
  };
  for (std::size_t position = 0; position < domain.size();) {
    const char32_t character = next_char(domain, position);
    if (is_ignored_in_names(character)) continue;
    if (spells_a_dot(character) || is_refused_in_names(character)) return std::nullopt;
    if (!is_kept_from_folding(character)) {
      append_utf8(run, character);
    } else if (fold_pending()) {
      append_utf8(folded, character);
    } else {
      return std::nullopt;
    }
  }
  if (!fold_pending()) return std::nullopt;
  return replace_all(folded, "。", ".");
}

utf8proc_category_t category_of(char32_t character) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(character));
}

// A joiner may only stand after a virama, whose shape it changes.
bool has_stray_joiner(std::u32string_view characters) {
  for (std::size_t index = 0; index < characters.size(); ++index) {
    if (characters[index] != 0x200C && characters[index] != 0x200D) continue;
    if (index == 0 ||
        utf8proc_get_property(static_cast<utf8proc_int32_t>(characters[index - 1]))->combining_class != 9) {
      return true;
    }
  }
  return false;
}

// Spaces, controls, format and private characters, surrogates and unassigned ones have no place in a name.
bool is_disallowed(char32_t character) {
  if (character == 0x200C || character == 0x200D) return false;  // Judged by `has_stray_joiner`.
  switch (category_of(character)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN: return true;
    default: return false;
  }
}

// A mark belongs to the character before it, so none may begin a label.
bool is_mark(char32_t character) {
  const utf8proc_category_t category = category_of(character);
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

bool is_valid_label(std::u32string_view label) {
  return !label.empty() && !is_mark(label.front()) && std::ranges::none_of(label, is_disallowed) &&
         !has_stray_joiner(label);
}

utf8proc_propval_t bidi_class_of(char32_t character) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(character))->bidi_class;
}

bool is_right_to_left(char32_t character) {
  const auto bidi_class = bidi_class_of(character);
  return bidi_class == UTF8PROC_BIDI_CLASS_R || bidi_class == UTF8PROC_BIDI_CLASS_AL ||
         bidi_class == UTF8PROC_BIDI_CLASS_AN;
}

bool is_left_to_right_kind(char32_t character) {
  switch (bidi_class_of(character)) {
    case UTF8PROC_BIDI_CLASS_L:
    case UTF8PROC_BIDI_CLASS_EN:
    case UTF8PROC_BIDI_CLASS_ES:
    case UTF8PROC_BIDI_CLASS_CS:
    case UTF8PROC_BIDI_CLASS_ET:
    case UTF8PROC_BIDI_CLASS_ON:
    case UTF8PROC_BIDI_CLASS_BN:
    case UTF8PROC_BIDI_CLASS_NSM: return true;
    default: return false;
  }
}

// In a name with right-to-left text, each label must keep to one direction, as browsers judge it. A label that begins
// with a left-to-right letter, or has no right-to-left text, holds none before its last character (marks aside). Any
// other holds no left-to-right letters and no mix of European and Arabic digits, and ends in a right-to-left letter
// or a digit.
bool is_bidi_label(std::u32string_view label) {
  const auto is_of = [](utf8proc_propval_t bidi_class) {
    return [=](char32_t character) { return bidi_class_of(character) == bidi_class; };
  };
  const auto last = std::ranges::find_if_not(label.rbegin(), label.rend(), is_of(UTF8PROC_BIDI_CLASS_NSM));
  if (last == label.rend()) return label.empty();
  if (bidi_class_of(label.front()) == UTF8PROC_BIDI_CLASS_L || std::ranges::none_of(label, is_right_to_left)) {
    return std::all_of(label.begin(), last.base() - 1, is_left_to_right_kind);
  }
  const auto holds = [&](utf8proc_propval_t bidi_class) { return std::ranges::any_of(label, is_of(bidi_class)); };
  if (holds(UTF8PROC_BIDI_CLASS_L) || (holds(UTF8PROC_BIDI_CLASS_EN) && holds(UTF8PROC_BIDI_CLASS_AN))) return false;
  return bidi_class_of(*last) == UTF8PROC_BIDI_CLASS_EN || is_right_to_left(*last);
}

// The characters of an "xn--" label, which must decode to a label that folding would leave as it is.
std::optional<std::u32string> decode_label(std::string_view label) {
  if (label.size() > kMaxInternationalSize) return std::nullopt;
  auto decoded = Punycode::decode(label.substr(4));
  if (!decoded || !is_valid_label(*decoded)) return std::nullopt;
  const std::string text = to_utf8(*decoded);
  if (fold(text) != text) return std::nullopt;
  return decoded;
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string folded;
  if (std::ranges::all_of(domain, is_ascii)) {
    folded = to_ascii_lower(domain);
  } else {
    const auto mapped = domain.size() <= kMaxInternationalSize && is_valid_utf8(domain) ? fold(domain) : std::nullopt;
    if (!mapped) return fail("invalid international domain name");
    folded = *mapped;
  }
  std::vector<std::string> labels;
  std::vector<std::u32string> unicode_labels;
  for (const std::string_view label : split(folded, ".")) {
    if (label.starts_with("xn--")) {
      auto decoded = decode_label(label);
      if (!decoded) return fail("invalid international domain name");
      unicode_labels.push_back(*std::move(decoded));
      labels.emplace_back(label);
    } else if (std::ranges::all_of(label, is_ascii)) {
      unicode_labels.push_back(to_chars(label));
      labels.emplace_back(label);
    } else {
      std::u32string characters = to_chars(label);
      if (!is_valid_label(characters)) return fail("invalid international domain name");
      labels.push_back("xn--" + Punycode::encode(characters));
      unicode_labels.push_back(std::move(characters));
    }
  }
  const bool has_right_to_left = std::ranges::any_of(
      unicode_labels, [](const std::u32string& label) { return std::ranges::any_of(label, is_right_to_left); });
  if (has_right_to_left && !std::ranges::all_of(unicode_labels, is_bidi_label)) {
    return fail("invalid international domain name");
  }
  return join(labels, ".");
}

bool is_forbidden_in_domain(char c) { return is_control(c) || c == '%' || kForbiddenInHost.contains(c); }

}  // namespace

Result<std::string> parse_host(std::string_view text) {
  if (text.starts_with('[')) return parse_ipv6(text);
  std::string domain = TRY(domain_to_ascii(percent_decode(text)));
  if (domain.empty()) return fail("empty host");
  if (std::ranges::any_of(domain, is_forbidden_in_domain)) return fail("invalid international domain name");

  const std::vector<std::string_view> labels = split(strip_suffix(domain, ".").value_or(domain), ".");
  if (is_all_digits(labels.back()) || parse_ipv4_number(labels.back())) return parse_ipv4(labels);
  return domain;
}

Result<std::string> parse_opaque_host(std::string_view text) {
  if (text.starts_with('[')) return parse_ipv6(text);
  if (text.find_first_of(kForbiddenInHost) != std::string_view::npos) return fail("invalid domain character");
  std::string host;
  append_percent_encoded(host, text, "");
  return host;
}

}  // namespace tarnwhisk::support
