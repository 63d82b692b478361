/*
 * Pins the hash of template texts to fixed 64-bit values and checks that every byte of the input
 * has a say in it.
 */
#include "template/template_hash.h"

#include <set>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {
namespace {

TEST(TemplateHash, GivesTheReferenceValues) {
  EXPECT_EQ(template_hash(""), 0xc15c636231f9c328);
  EXPECT_EQ(template_hash("abc"), 0x46984880e1507cc2);
  EXPECT_EQ(template_hash("tpl"), 0x5ee6abf7fd9140cf);
  EXPECT_EQ(template_hash("Check for missing closing braces {{ }} or {% %}"), 0xeddd4d323c9f6322);
  EXPECT_EQ(template_hash("Or use conditional: {% if variable %}{{ variable.field }}{% endif %}"), 0xca36c5b77bb8eb3b);
}

// Every branch reads every byte it is given: changing any one byte of a text of any length changes the hash.
TEST(TemplateHash, DependsOnEveryByteAtEveryLength) {
  const std::string base = "{{ query.page | default(value=1) }} and the rest of a longer template";
  // The base text must be at least as long as the largest size, or `substr` would cut it short and
  // the loop would index past its end.
  for (const std::size_t size : {1, 3, 4, 7, 8, 16, 17, 32, 33, 48}) {
    const std::string text = base.substr(0, size);
    // The unchanged text's hash goes in first, so a text of 3 bytes must end with 4 distinct
    // hashes.
    std::set<std::uint64_t> hashes{template_hash(text)};
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = text;
      changed[at] ^= 0x20;
      hashes.insert(template_hash(changed));
    }
    EXPECT_EQ(hashes.size(), size + 1) << "length " << size;
  }
  // The explicit length keeps the zero byte in the view.
  EXPECT_NE(template_hash(std::string_view("a\0", 2)), template_hash("a"));
}

}  // namespace
}  // namespace tarnwhisk::templates
