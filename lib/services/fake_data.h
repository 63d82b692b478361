// Sample values of one named fake-data generator, each as text, and the catalogue of generators shown to users.
//
// The name is matched exactly (143 spellings of 78 generators: "first_name" and "firstname", not "firstName"). The
// generators are the ones templates call; only the defaults differ. Nothing installs a seed scope, so with a global
// seed successive calls continue one sequence of the global stream.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::services {

struct FakeDataOptions {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::uint64_t> words;   // Words of `words` and `sentence`, sentences of `paragraph`.
  std::optional<std::uint64_t> length;  // Characters of `alphanumeric`.
};

struct FakeDataInput {
  std::string generator;
  std::uint64_t count = 1;  // 0 counts as 1.
  FakeDataOptions options;
};

// `count` values; the first failure fails the call. An unknown name fails with "Unknown generator: {}" before
// anything is drawn; counts above a million and more than 256 MiB of text in all fail too.
Result<std::vector<std::string>> generate(const FakeDataInput& input);

// One value of the generator called `name`.
Result<std::string> generate_single(std::string_view name, const FakeDataOptions& options);

struct GeneratorInfo {
  std::string name;
  std::string category;
  std::string description;
  std::string example;
};

// The catalogue rows whose category equals `category` (ASCII letters in any case) and whose name contains `search`,
// or whose description does, both lower-cased; in catalogue order.
std::vector<GeneratorInfo> list_generators(std::optional<std::string_view> category,
                                           std::optional<std::string_view> search);

}  // namespace tarnwhisk::services
