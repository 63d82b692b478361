// Which recorded mocks each consolidated mock stands for: its own id when it passed through, every member's id when
// it replaced a group.

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/mock_config.h"
#include "support/string_map.h"

namespace tarnwhisk::consolidator {

class Provenance {
 public:
  void record_identity(std::string_view id) { lineage_[std::string(id)].emplace_back(id); }

  void record_group(std::string_view target, const std::vector<config::MockConfig>& mocks) {
    auto& lineage = lineage_[std::string(target)];
    for (const auto& mock : mocks) lineage.push_back(mock.id.str());
  }

  std::size_t origins(std::string_view id) const {
    const auto* lineage = support::lookup(lineage_, id);
    return lineage ? lineage->size() : 0;
  }

  const std::vector<std::string>* lineage(std::string_view id) const { return support::lookup(lineage_, id); }

  void clear() { lineage_.clear(); }

 private:
  support::StringMap<std::vector<std::string>> lineage_;
};

}  // namespace tarnwhisk::consolidator
