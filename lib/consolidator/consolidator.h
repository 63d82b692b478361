// Turns a recorded collection into fewer, more general mocks. Mocks are grouped by method, generalised path, resource,
// GraphQL operation, priority class and enabled state; each group collapses when its mocks are exact duplicates, and
// otherwise splits into partitions of one response shape, each of which may become one mock with "{name}" path
// parameters that answers the first member's response or a generated template. Whatever cannot be generalised comes
// out as it went in, so consolidation never fails on its input.
//
// A consolidator runs on its caller's thread and is held exclusively for a run; only the shared profile is read by
// others.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codegen/template_generator.h"
#include "config/collection_config.h"
#include "consolidator/analysis.h"
#include "consolidator/provenance.h"
#include "profile/consolidation_profile.h"
#include "support/string_map.h"

namespace tarnwhisk::consolidator {

// Decides for a partition whether it is worth generalising, before the size rule: at least the threshold generalises,
// none leaves the size rule to decide.
class PartitionScorer {
 public:
  virtual ~PartitionScorer() = default;
  virtual std::optional<double> score(const std::vector<config::MockConfig>& partition,
                                      const profile::ConsolidationProfile& profile) const = 0;
};

struct ConsolidatorOptions {
  std::string total_key_template = "api.{path}.total";
  std::shared_ptr<const profile::ConsolidationProfile> profile = std::make_shared<profile::DefaultProfile>();
  std::size_t min_pattern = 3;  // The smallest partition the size rule generalises.
  std::shared_ptr<const PartitionScorer> scorer;
  double score_threshold = 0.5;
  bool generalise_groups = true;
  bool enable_templates = true;
  // Single mocks and small partitions are generalised too, with the single-sample rules of the analysis.
  bool generalise_singletons = false;
  bool detect_pagination = true;
};

class MockConsolidator {
 public:
  explicit MockConsolidator(ConsolidatorOptions options);

  config::MockCollectionConfig consolidate(config::MockCollectionConfig collection);

  std::size_t input_count() const { return input_count_; }
  std::size_t output_count() const { return output_count_; }
  double reduction() const { return reduction_; }
  const Provenance& provenance() const { return provenance_; }

  std::vector<config::MockConfig> process_mock_group(std::vector<config::MockConfig> group);

  // The group key that brings together the mocks one generalised mock could stand for.
  std::string partition_key(const config::MockConfig& mock) const;

 private:
  struct PartitionResult {
    std::vector<config::MockConfig> mocks;
    bool merged = false;
    // The recorded mocks that a merged mock stands for.
    std::vector<config::MockConfig> members;
    // The merged mock matches its members' URLs rather than a generalised path.
    bool on_recorded_urls = false;

    // A merged mock on a generalised path.
    bool general() const { return merged && !on_recorded_urls; }
  };

  PartitionResult process_partition(std::vector<config::MockConfig> partition);
  void keep_recorded_answers(std::vector<PartitionResult>& results);
  bool should_generalise(const std::vector<config::MockConfig>& partition) const;
  std::string generalised_path(const std::vector<config::MockConfig>& partition) const;
  std::optional<config::MockConfig> templated_mock(const std::vector<config::MockConfig>& partition,
                                                   const codegen::ResponseAnalysis& analysis, const std::string& path);
  config::MockConfig merged_copy(const std::vector<config::MockConfig>& partition, std::string_view suffix,
                                 const std::string& path);
  std::vector<config::MockConfig> kept_as_recorded(std::vector<config::MockConfig> mocks);
  void sequence_identical_matchers(std::vector<config::MockConfig>& mocks,
                                   const support::StringMap<std::size_t>& recorded_at) const;

  ConsolidatorOptions options_;
  codegen::TemplateGenerator generator_;
  ResponseAnalyzer analyzer_;
  Provenance provenance_;
  std::size_t input_count_ = 0;
  std::size_t output_count_ = 0;
  double reduction_ = 0;
};

}  // namespace tarnwhisk::consolidator
