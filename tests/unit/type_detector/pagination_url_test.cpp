/*
 * Checks how a handful of links is reduced to one paging pattern: a common base address, the
 * parameter that pages, and the parameters that stay constant. Lists that do not belong to one
 * paged address must give no pattern at all.
 */
#include "type_detector/pagination_url.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::type_detector {
namespace {

using types::CursorTokenParam;
using types::PageNumberParam;

// Lets a test write the links as a braced list; the views point at string literals and so stay
// valid.
std::optional<types::PaginationUrlPattern> analyze(std::vector<std::string_view> samples) {
  return analyze_pagination_pattern(samples);
}

TEST(AnalyzePaginationPattern, FindsThePagingParameter) {
  const auto pages =
      analyze({"https://api.example.com/items?page=1&limit=20", "https://api.example.com/items?page=2&limit=20"});
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->base_url, "https://api.example.com/items");
  // The constant `limit=20` supplies both the page size and the name of its parameter.
  EXPECT_EQ(std::get<PageNumberParam>(pages->kind), (PageNumberParam{20, "page", "limit", 1}));
  // The constant size is the size parameter, and so not also a static one: a link names it once.
  EXPECT_EQ(pages->static_params, (std::vector<std::pair<std::string, std::string>>{}));
  const auto sorted =
      analyze({"https://a.example/x?sort=name&page=1&limit=20", "https://a.example/x?sort=name&page=2&limit=20"});
  ASSERT_TRUE(sorted);
  EXPECT_EQ(sorted->static_params, (std::vector<std::pair<std::string, std::string>>{{"sort", "name"}}));

  const auto cursors = analyze({"https://a.example/x?cursor=abc&page=1", "https://a.example/x?cursor=def&page=2"});
  ASSERT_TRUE(cursors);
  // A cursor wins over a page number when the links have both, and the first link's token is kept.
  EXPECT_EQ(std::get<CursorTokenParam>(cursors->kind), (CursorTokenParam{"cursor", "abc"}));

  const auto odd = analyze({"https://a.example/x?page=x&size=%2B25", "https://a.example/x?page=3&size=-5"});
  ASSERT_TRUE(odd);
  // `%2B25` decodes to `+25` and is read as 25, while -5 is no usable size. The first page is 1
  // although the samples hold `x` and 3.
  EXPECT_EQ(std::get<PageNumberParam>(odd->kind), (PageNumberParam{25, "page", "size", 1}));
  const auto negative = analyze({"https://a.example/x?page=1&size=-5", "https://a.example/x?page=3&size=-5"});
  // With no usable size in either link the pattern still stands, only without a page size.
  EXPECT_EQ(std::get<PageNumberParam>(negative->kind).page_size, std::nullopt);

  const auto same_port = analyze({"https://a.example:443/x?page=1", "https://a.example/x?page=2"});
  ASSERT_TRUE(same_port);
  // Port 443 is the default for https, so both links share one base, and it is written without the
  // port.
  EXPECT_EQ(same_port->base_url, "https://a.example/x");
}

TEST(AnalyzePaginationPattern, RefusesWhatIsNoPagedList) {
  // In order: a single link, two paths, two ports, a changing parameter that does not page, and a
  // full link beside a relative one.
  const std::vector<std::vector<std::string_view>> cases = {
      {"https://a.example/items?page=2"},
      {"https://a.example/items?page=1", "https://a.example/orders?page=2"},
      {"https://a.example:8080/x?page=1", "https://a.example:8081/x?page=2"},
      {"https://a.example/x?sort=a", "https://a.example/x?sort=b"},
      {"https://a.example/items?page=1", "/items?page=2"},
  };
  for (const auto& samples : cases) EXPECT_EQ(analyze(samples), std::nullopt) << samples[0];
}

}  // namespace
}  // namespace tarnwhisk::type_detector
