// Plausible business text from the system's own word lists: headlines, labels and sentences for titles, names and
// descriptions, and the closed vocabulary that suits an enumerated field.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwhisk::fake_data::prose {

// The text with its first character in upper case (the full mapping: "ß" becomes "SS"); the rest unchanged.
std::string title_case(std::string_view text);

// "Quarterly Invoice", "Q3 Budget Review", "Roadmap for Tenant".
std::string fake_headline();

// One subject, or a qualifier and a subject, in lower case: "archived ledger".
std::string fake_label();

// One sentence from a template; its four slots are drawn whatever the template uses.
std::string fake_prose_sentence();

// `count` sentences joined by spaces.
std::string fake_prose(std::uint64_t count);

// The statuses, roles, levels or kinds that fit a field name by its last segment.
std::span<const std::string_view> token_vocabulary(std::string_view field_name);

}  // namespace tarnwhisk::fake_data::prose
