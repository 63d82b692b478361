// The layout of response bodies that the format service writes back: JSON pretty-printed, JSON-shaped templates laid
// out by a scanner of its own, and other templates with tags only tidied inside its tags. What a body or template
// answers never changes, but for the white space between the tokens of JSON.

#pragma once

#include <string>
#include <string_view>

namespace tarnwhisk::config {

// The body laid out, or unchanged when there is nothing to lay out. Never fails.
//
// - No tag: JSON comes back in the pretty writer's layout; anything else, and JSON that the writer would not spell
//   token for token as it stands ("1.50", "\u00e9", an integer that 64 bits cannot hold), unchanged.
// - Tags ("{{ }}", "{% %}", "{# #}") in text that is JSON but for its tags: one element or member a line, two spaces
//   a level, statement tags on lines of their own with levels of their own, and one space inside each tag's
//   delimiters. Strings are copied as they are, tags within them included.
// - Tags in other text: each tag spaced as above, the text between them and at either end as it stands.
//
// The layout never makes or unmakes the comment that opens a template answering bytes: a template that would gain
// or lose it comes back unchanged, and so does a template that holds a `raw` block, whose tags it outputs as written.
std::string format_body(std::string_view body);

// A body that is served as written, tags and all: JSON comes back in the pretty writer's layout, as `format_body`
// gives it for JSON without tags; anything else unchanged.
std::string format_literal_body(std::string_view body);

}  // namespace tarnwhisk::config
