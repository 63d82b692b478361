// The identity of a recorded mock for finding exact duplicates: two mocks with equal keys answer the same requests
// with the same response, so one of them stands for both.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/mock_config.h"

namespace tarnwhisk::consolidator {

struct DuplicateKey {
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  std::vector<std::string> methods;  // Sorted; the lists make the key blind to the order criteria were written in.
  std::vector<std::string> urls;     // As written, "exact:" included.
  Pairs headers;
  Pairs query;
  Pairs body;  // Values as compact JSON.
  Pairs response_headers;
  std::optional<std::string> graphql;  // Compact JSON.
  std::optional<std::string> body_text;
  std::optional<std::uint16_t> status;

  static DuplicateKey of(const config::MockConfig& mock);

  bool operator==(const DuplicateKey&) const = default;
};

// Equal keys and the same behaviour besides (response_reading.h): one of the two may stand for the other.
bool are_duplicates(const config::MockConfig& a, const DuplicateKey& a_key, const config::MockConfig& b,
                    const DuplicateKey& b_key);

}  // namespace tarnwhisk::consolidator
