// The HAR conversion service: a recording turned into the text of a collection file that loads as it stands. Reads
// one file and writes none.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/har_loader.h"
#include "config/mock_config.h"
#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::services {

struct ConvertInput {
  std::string path;
  std::string format = "yaml";               // Exactly "json" writes pretty JSON; anything else YAML.
  std::vector<std::string> allowed_domains;  // Empty: every host.
  // The import switches; its domain filter is made from `allowed_domains`, and bodies always stay inline.
  config::HarLoader loader;
};

struct ConvertResult {
  std::vector<config::MockConfig> mocks;  // HTTP mocks, then WebSocket mocks.
  std::string content;
  std::size_t entries_processed = 0;  // The mocks written, not the entries read.
};

// Keeps a host that is one of the domains or lies below one, label by label, compared in lower case.
class AllowedDomainsFilter final : public config::DomainFilter {
 public:
  explicit AllowedDomainsFilter(std::vector<std::string> domains);
  bool is_allowed(std::string_view host) const override;

 private:
  std::vector<std::string> domains_;  // Lower case.
};

runtime::Task<Result<ConvertResult>> convert(ConvertInput input);

}  // namespace tarnwhisk::services
