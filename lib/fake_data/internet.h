// URLs, paths, hosts, addresses and user agents. Every host is example.com or one under it.

#pragma once

#include <string>

namespace tarnwhisk::fake_data::internet {

// "https://example." and one of com, biz, info, name, net, org, io, co.
std::string fake_url();

// A bare domain ending, one of the eight of `fake_url`: "org", not a host name.
std::string fake_domain();

std::string fake_api_endpoint();
std::string fake_api_url();
std::string fake_resource_path();
std::string fake_search_url();
std::string fake_webhook_url();
std::string fake_pagination_url();
std::string fake_pagination_url_offset();

// Its expiry is the clock's time plus an hour, so it differs between runs even under a seed.
std::string fake_file_download_url();

std::string fake_user_agent();
std::string fake_user_agent_modern();

// Four bytes, each the low 8 bits of a 32-bit draw.
std::string fake_ipv4();

// Eight groups of the low 16 bits of a 32-bit draw, upper-case hexadecimal, neither padded nor compressed.
std::string fake_ipv6();

// Six bytes as two upper-case hexadecimal digits each, joined by ":".
std::string fake_mac_address();

}  // namespace tarnwhisk::fake_data::internet
