// Lorem filler: words, sentences, paragraphs, random letters and digits, and slugs.
//
// The generators set no bound of their own on counts: their callers check them (`kMaxCount`).

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwhisk::fake_data::text {

std::string fake_word();

// `count` lorem words joined by spaces; one draw over count..count+1 first, which always gives `count`.
std::string fake_words(std::uint64_t count);

// As `fake_words`, with at least one word; no capital and no full stop.
std::string fake_sentence(std::uint64_t word_count);

// At least one sentence of 4 to 9 words, each ended by "."; no capitals.
std::string fake_paragraph(std::uint64_t sentence_count);

std::string fake_alphanumeric(std::uint64_t length);

// Two or three distinct words joined by "-", about one in four with a number from 2 to 98 after them.
std::string fake_slug();

// The 48 words of slugs, in the order in which the picks of `fake_slug` index them.
extern const std::span<const std::string_view> slug_words;

}  // namespace tarnwhisk::fake_data::text
