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
// - Tags ("{{ }}", "{% %}", "{# #}") in text that renders JSON but for its tags: one element or member a line, two
//   spaces a level, statement tags on lines of their own with levels of their own, and one space inside each tag's
//   delimiters. Strings are copied as they are, tags within them included. A tag is taken to output what its place
//   asks for, unless it prints a literal that could not stand there (`"{{ "say \"hi\"" }}"`), and a template without
//   statement tags must be JSON with each tag so filled; what fails either is other text.
// - Tags in other text: each tag spaced as above, the text between them and at either end as it stands.
//
// Tags are read as the template language reads them: a closer inside a tag's strings or brackets does not end it. A
// template whose tags the layout would make read otherwise, or that does not read (a tag that never closes), comes
// back unchanged. So does one that would gain or lose the comment that opens a template answering bytes, and one
// that holds a `raw` block, whose tags it outputs as written.
std::string format_body(std::string_view body);

// A body that is served as written, tags and all: JSON comes back in the pretty writer's layout, as `format_body`
// gives it for JSON without tags; anything else unchanged.
std::string format_literal_body(std::string_view body);

}  // namespace tarnwhisk::config
