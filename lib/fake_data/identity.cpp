/*
 * Builds made-up personal details by drawing from word lists and small local tables through `pick`
 * and `pick_below`, so the order of the draw statements decides which text a given random sequence
 * yields.
 */
#include "fake_data/identity.h"

#include <string_view>

#include "fake_data/pick.h"
#include "fake_data/word_lists.h"
#include "support/ascii.h"

namespace tarnwhisk::fake_data::identity {
namespace {

constexpr std::string_view kTitles[] = {"Mr.", "Mrs.", "Ms.", "Miss", "Dr."};
constexpr std::string_view kSuffixes[] = {"Jr.", "Sr.", "I", "II", "III", "IV", "V", "MD", "DDS", "PhD", "DVM"};
constexpr std::string_view kPasswordCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The letters and digits of a name, in lower case: the names are ASCII, and apostrophes or spaces drop out.
void append_handle(std::string& out, std::string_view name) {
  // A name such as "O'Brien" becomes "obrien", which leaves "." and "_" free to act as separators
  // in `fake_username`.
  for (const char character : name) {
    if (support::is_ascii_alnum(character)) out += support::ascii_lower(character);
  }
}

}  // namespace

std::string fake_first_name() { return std::string(pick(word_lists::first_names)); }

std::string fake_last_name() { return std::string(pick(word_lists::last_names)); }

std::string fake_name() {
  std::string name(pick(word_lists::first_names));
  name += ' ';
  name += pick(word_lists::last_names);
  return name;
}

std::string fake_username() {
  // The form is drawn before any name. Form 0 gives first.last, form 1 gives first_last, and form
  // 2 appends a number from 1 to 99 and returns without drawing a last name.
  const std::uint64_t form = pick_below(3);
  std::string out;
  append_handle(out, pick(word_lists::first_names));
  if (form == 2) {
    const std::uint64_t number = 1 + pick_below(99);
    out += std::to_string(number);
    return out;
  }
  out += form == 0 ? '.' : '_';
  append_handle(out, pick(word_lists::last_names));
  return out;
}

std::string fake_title() { return std::string(pick(kTitles)); }

std::string fake_suffix() { return std::string(pick(kSuffixes)); }

std::string fake_password() {
  const std::uint64_t length = 8 + pick_below(8);
  std::string out;
  out.reserve(length);
  // The bound 62 is the length of `kPasswordCharacters` (10 digits and two alphabets of 26) and
  // must change with it.
  for (std::uint64_t index = 0; index < length; ++index) out += kPasswordCharacters[pick_below(62)];
  return out;
}

}  // namespace tarnwhisk::fake_data::identity
