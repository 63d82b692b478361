#include "fake_data/internet.h"

#include <chrono>
#include <string_view>

#include <fmt/format.h>

#include "fake_data/identifiers.h"
#include "fake_data/pick.h"

namespace tarnwhisk::fake_data::internet {
namespace {

constexpr std::string_view kApiHost = "api.example.com";
constexpr std::string_view kCdnHost = "cdn.example.com";
constexpr std::string_view kWebhookHost = "hooks.example.com";

constexpr std::string_view kDomainEndings[] = {"com", "biz", "info", "name", "net", "org", "io", "co"};
constexpr std::string_view kEndpointResources[] = {"users", "documents", "files", "projects", "tasks", "teams"};
constexpr std::string_view kApiResources[] = {"users", "documents", "files", "projects", "tasks"};
constexpr std::string_view kPathResources[] = {"users", "posts", "comments", "files", "projects"};
constexpr std::string_view kSearchFilters[] = {"status=active", "type=user", "sort=desc", "filter=new"};
constexpr std::string_view kWebhookEvents[] = {"payment", "user.created", "document.signed", "file.uploaded"};

constexpr std::string_view kUserAgents[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/118.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:119.0) Gecko/20100101 Firefox/119.0",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/117.0.0.0 Safari/537.36 "
    "Edg/117.0.2045.47",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Safari/605.1.15",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 13.5; rv:118.0) Gecko/20100101 Firefox/118.0",
    "Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0",
    "Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/116.0.0.0 Safari/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
    "Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (iPad; CPU OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 "
    "Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Mobile "
    "Safari/537.36",
    "Mozilla/5.0 (Linux; Android 13; SM-S918B) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/118.0.0.0 Mobile "
    "Safari/537.36",
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64; Trident/7.0; rv:11.0) like Gecko",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Safari/537.36 "
    "OPR/105.0.0.0",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 "
    "Safari/537.36",
    "Mozilla/5.0 (X11; CrOS x86_64 15633.69.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.6045.212 "
    "Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; WOW64; rv:102.0) Gecko/20100101 Firefox/102.0",
    "Mozilla/5.0 (Linux; Android 12; moto g(60)) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/117.0.0.0 Mobile "
    "Safari/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 16_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "CriOS/119.0.6045.109 "
    "Mobile/15E148 Safari/604.1",
};

constexpr std::string_view kModernUserAgents[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36",
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36",
};

std::uint64_t one_to(std::uint64_t most) { return 1 + pick_below(most); }

std::int64_t expiry() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600;
}

}  // namespace

std::string fake_url() { return fmt::format("https://example.{}", pick(kDomainEndings)); }

std::string fake_domain() { return std::string(pick(kDomainEndings)); }

std::string fake_api_endpoint() {
  const std::uint64_t version = one_to(3);
  const std::string_view resource = pick(kEndpointResources);
  return fmt::format("/api/v{}/{}/{}", version, resource, identifiers::fake_uuid());
}

std::string fake_api_url() {
  const std::uint64_t version = one_to(3);
  const std::string_view resource = pick(kApiResources);
  const std::uint64_t id = one_to(10000);
  return fmt::format("https://{}/v{}/{}/{}", kApiHost, version, resource, id);
}

std::string fake_resource_path() {
  const std::string_view resource = pick(kPathResources);
  const std::uint64_t id = one_to(10000);
  return fmt::format("/{}/{}", resource, id);
}

std::string fake_search_url() { return fmt::format("https://{}/v1/search?q={}", kApiHost, pick(kSearchFilters)); }

std::string fake_webhook_url() { return fmt::format("https://{}/callbacks/{}", kWebhookHost, pick(kWebhookEvents)); }

std::string fake_pagination_url() {
  const std::uint64_t page = one_to(100);
  const std::uint64_t limit = 10 + pick_below(41);
  return fmt::format("https://{}/v1/items?page={}&limit={}", kApiHost, page, limit);
}

std::string fake_pagination_url_offset() {
  const std::uint64_t offset = pick_below(1001);
  const std::uint64_t limit = 10 + pick_below(41);
  return fmt::format("https://{}/v1/items?offset={}&limit={}", kApiHost, offset, limit);
}

std::string fake_file_download_url() {
  const std::string file = identifiers::fake_token().substr(0, 16);
  const std::string token = identifiers::fake_token();
  return fmt::format("https://{}/files/{}/download?token={}&expires={}", kCdnHost, file, token, expiry());
}

std::string fake_user_agent() { return std::string(pick(kUserAgents)); }

std::string fake_user_agent_modern() { return std::string(pick(kModernUserAgents)); }

std::string fake_ipv4() {
  const unsigned a = TarnRng().random_byte();
  const unsigned b = TarnRng().random_byte();
  const unsigned c = TarnRng().random_byte();
  const unsigned d = TarnRng().random_byte();
  return fmt::format("{}.{}.{}.{}", a, b, c, d);
}

std::string fake_ipv6() {
  std::string out;
  for (int group = 0; group < 8; ++group) {
    if (group > 0) out += ':';
    fmt::format_to(std::back_inserter(out), "{:X}", TarnRng().next_u32() & 0xFFFF);
  }
  return out;
}

std::string fake_mac_address() {
  std::string out;
  for (int index = 0; index < 6; ++index) {
    if (index > 0) out += ':';
    fmt::format_to(std::back_inserter(out), "{:02X}", TarnRng().random_byte());
  }
  return out;
}

}  // namespace tarnwhisk::fake_data::internet
