// The scaffolding service: one new mock for a URL, with sample content, as the text of a collection file that holds
// only it. Reads and writes no file.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::services {

enum class MockKind : std::uint8_t { Http, Ws, Sse };

// "http", "ws" or "websocket", "sse", in any ASCII case.
Result<MockKind> mock_kind_from(std::string_view text);

struct CreateInput {
  std::string url;
  std::string method = "GET";
  std::uint32_t status = 200;  // 100 to 999 for an HTTP mock.
  std::optional<std::string> body;
  bool template_body = false;
  std::optional<std::string> id;
  std::uint32_t priority = 100;
  std::optional<std::string> collection;
  std::string format = "yaml";  // Exactly "json" writes pretty JSON; anything else YAML.
  MockKind kind = MockKind::Http;
};

struct CreateResult {
  std::string mock_id;
  std::string content;
};

// "get-api-users-id" for GET /api/users/:id.
std::string derived_mock_id(const CreateInput& input);

Result<CreateResult> create(const CreateInput& input);

}  // namespace tarnwhisk::services
