/*
 * Shrinks a collection of recorded mocks by merging those that ask alike. Mocks are grouped by a
 * key, exact duplicates in a group collapse to one, and the rest are split by response and merged
 * under a generalised path with a fixed or templated answer, or kept as recorded. The merged
 * results are then checked against the recorded requests, given rising priorities and, where their
 * matchers are equal, put back in recording order. Provenance is written along the way and read by
 * that last step, so a mock's origins must be recorded before its group reaches it. The input and
 * output counts and the provenance belong to the latest consolidation.
 */
#include "consolidator/consolidator.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include <fmt/format.h>

#include "consolidator/duplicate_key.h"
#include "consolidator/pattern.h"
#include "consolidator/response_reading.h"
#include "consolidator/segments.h"
#include "consolidator/shape.h"
#include "json/writer.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/url.h"
#include "template/engine.h"

namespace tarnwhisk::consolidator {
namespace {

// Placeholder host for reading a URL text that is not absolute.
constexpr std::string_view kKeyBase = "http://consolidation.invalid";

// Different spellings of one setting give one word: the flag true, "*" and "true" all read "any",
// so mocks written either way can share a partition.
std::string_view introspection_word(const config::IntrospectionMatchConfig& introspection) {
  if (const auto* flag = std::get_if<bool>(&introspection.value)) return *flag ? "any" : "none";
  const auto& text = std::get<std::string>(introspection.value);
  if (text == "*" || text == "true") return "any";
  if (text == "type" || text == "schema" || text == "typename") return text;
  return "unknown";
}

// The GraphQL part of the partition key. Both forms of a match meet in the same text: a plain text
// "GetUser" and a structured operation "GetUser" each give "gql:op:GetUser". In the structured
// form the first field set wins, in the order tested here, so an operation name counts only when
// no query, mutation, subscription or introspection is given.
std::string graphql_part(const std::optional<config::GraphQLMatchConfig>& graphql) {
  if (!graphql) return "rest";
  if (const auto* flag = std::get_if<bool>(&graphql->form)) return *flag ? "gql:introspection:any" : "gql:invalid";
  if (const auto* text = std::get_if<std::string>(&graphql->form)) {
    if (*text == "*") return "gql:any";
    if (*text == "query" || *text == "mutation" || *text == "subscription") return fmt::format("gql:{}:*", *text);
    return fmt::format("gql:op:{}", *text);
  }
  const auto& structured = std::get<config::GraphQLStructuredConfig>(graphql->form);
  if (structured.query) return fmt::format("gql:query:{}", *structured.query);
  if (structured.mutation) return fmt::format("gql:mutation:{}", *structured.mutation);
  if (structured.subscription) return fmt::format("gql:subscription:{}", *structured.subscription);
  if (structured.introspection)
    return fmt::format("gql:introspection:{}", introspection_word(*structured.introspection));
  if (structured.operation) return fmt::format("gql:op:{}", *structured.operation);
  return "gql:generic";
}

// Bands keep mocks of clearly different priority in separate partitions: 100 and 499 are both
// "normal", while 499 and 500 part.
std::string_view priority_class(std::uint32_t priority) {
  if (priority >= 500) return "high";
  if (priority >= 100) return "normal";
  return "low";
}

// Returns owned copies, because callers overwrite single segments with parameter names and join
// them again.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  for (const auto piece : support::split(path, "/")) segments.emplace_back(piece);
  return segments;
}

std::size_t slash_count(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '/'));
}

// The texts a mock is matched on; two mocks with equal signatures answer exactly the same requests.
std::string matcher_signature(const config::MockConfig& mock) {
  // Without a match there is nothing to compare, so the id stands in and two such mocks sign alike
  // only if their ids are equal.
  if (!mock.match) return "none:" + mock.id.str();
  const auto& match = *mock.match;
  // Sorting makes the order in which texts were written irrelevant. Writing them as a JSON array
  // quotes each one, so the two texts "a" and "b" cannot be mistaken for the single text "a,b".
  const auto list = [](std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    json::Array array;
    for (auto& text : texts) array.emplace_back(std::move(text));
    return json::Value(std::move(array));
  };
  std::vector<std::string> methods = match.methods;
  if (match.method) methods.push_back(*match.method);
  std::vector<std::string> urls;
  // The "exact:" prefix is dropped so that "exact:/users" and "/users" sign alike. A single url
  // joins the list for the same reason, as a single method does above.
  for (const auto& url : match.urls) urls.emplace_back(support::strip_prefix(url, "exact:").value_or(url));
  if (match.url) urls.emplace_back(support::strip_prefix(*match.url, "exact:").value_or(*match.url));
  std::vector<std::string> headers;
  for (const auto& [name, header] : match.headers) headers.push_back(name + "=" + config::debug_text(header));
  std::vector<std::string> query;
  for (const auto& [name, value] : match.query) query.push_back(fmt::format("{}={}", name, value));
  std::vector<std::string> body;
  for (const auto& [key, value] : match.body) body.push_back(key + "=" + json::to_string(value));
  // Each kind of text has a fixed place, even when its list is empty, so a query "a=1" never signs
  // like a body "a=1".
  json::Array parts;
  parts.push_back(list(std::move(methods)));
  parts.push_back(list(std::move(urls)));
  parts.push_back(list(std::move(headers)));
  parts.push_back(list(std::move(query)));
  parts.push_back(list(std::move(body)));
  parts.emplace_back(config::debug_text(match.graphql));
  return json::to_string(json::Value(std::move(parts)));
}

// Sorts the variables of the partition's structured GraphQL matches into constant and varying
// ones. If two mocks send limit 10 with id 1 and id 2, limit becomes a constant and id a variable
// name. Only mocks that carry a variable are compared for it, and the names keep the order in
// which they were first seen. The collected pointers refer into the partition, so values are
// copied into the result.
codegen::GraphQLVariableInfo graphql_variables(const std::vector<config::MockConfig>& partition) {
  std::vector<std::string> order;
  support::StringMap<std::vector<const json::Value*>> values;
  for (const auto& mock : partition) {
    if (!mock.match || !mock.match->graphql) continue;
    const auto* structured = std::get_if<config::GraphQLStructuredConfig>(&mock.match->graphql->form);
    if (!structured) continue;
    for (const auto& [name, value] : structured->variables) {
      auto [entry, inserted] = values.try_emplace(name);
      if (inserted) order.push_back(name);
      entry->second.push_back(&value);
    }
  }
  codegen::GraphQLVariableInfo info;
  // Set by the variables found, not by the presence of a GraphQL match: a partition whose matches
  // list no variables reads false.
  info.is_graphql = !order.empty();
  for (const auto& name : order) {
    const auto& seen = values.find(name)->second;
    if (std::all_of(seen.begin(), seen.end(), [&](const json::Value* value) { return *value == *seen.front(); })) {
      info.constant_values.emplace_back(name, *seen.front());
    } else {
      info.variable_names.push_back(name);
    }
  }
  info.has_variables = !info.variable_names.empty();
  return info;
}

// The status and headers that every member answers alike.
config::StructuredResponse shared_response_head(const std::vector<config::MockConfig>& partition) {
  // Needs at least one member. The status stays unset when the first member has none or another
  // differs.
  config::StructuredResponse response;
  const auto& first = partition.front();
  const auto status = response_status(first);
  if (status && std::all_of(partition.begin(), partition.end(),
                            [&](const config::MockConfig& mock) { return response_status(mock) == status; })) {
    response.status = status;
  }
  const auto structured = [](const config::MockConfig& mock) {
    return mock.response ? std::get_if<config::StructuredResponse>(&mock.response->form) : nullptr;
  };
  if (const auto* head = structured(first)) {
    // The first member's headers are the starting set, since a header it lacks cannot be shared.
    // One goes as soon as a member lacks it, has another value for it or has no structured
    // response: with an equal Content-Type and differing X-Request-Id, only Content-Type stays.
    response.headers = head->headers;
    std::erase_if(response.headers, [&](const auto& header) {
      return !std::all_of(partition.begin(), partition.end(), [&](const config::MockConfig& mock) {
        const auto* other = structured(mock);
        const auto* value = other ? support::lookup(other->headers, header.first) : nullptr;
        return value && *value == header.second;
      });
    });
  }
  return response;
}

}  // namespace

// The generator and analyzer read options_, not the parameter that has been moved from, so
// options_ must be declared before them in the class.
MockConsolidator::MockConsolidator(ConsolidatorOptions options)
    : options_(std::move(options)),
      generator_(options_.total_key_template, options_.profile),
      analyzer_(options_.profile, options_.generalise_singletons, options_.detect_pagination) {}

// Mocks with equal keys land in one group, so the key decides what may be merged at all. Of the
// URL only the path counts once it parses. Segments recognised as parameters are replaced by a
// name, which lets paths differing only there meet, and locked segments stay as the profile's
// normalizers left them. The method is the first of the list, then the single one, then GET.
std::string MockConsolidator::partition_key(const config::MockConfig& mock) const {
  if (!mock.match) return "unknown";
  const auto& match = *mock.match;
  const std::string_view url = url_text(mock);
  const std::string_view method = !match.methods.empty() ? std::string_view(match.methods.front())
                                  : match.method         ? std::string_view(*match.method)
                                                         : std::string_view("GET");
  const auto gql = graphql_part(match.graphql);
  const auto priority = priority_class(mock.priority);
  const std::string_view enabled = mock.enabled ? "enabled" : "disabled";

  auto parsed = support::Url::parse(url);
  if (!parsed) parsed = support::Url::parse(std::string(kKeyBase) + std::string(url));
  // Text that still does not parse is used whole, so such a mock groups only with mocks of the
  // same text.
  if (!parsed) return fmt::format("{}:{}:{}:{}:{}", method, url, gql, priority, enabled);

  const std::string& path = parsed->path;
  const auto resource = options_.profile->resource_key(path).value_or("");
  auto normalised = apply_profile_normalizers(split_path(path), path, *options_.profile);
  // A new namer for each key keeps the names independent of the mocks read before.
  ParameterNamer namer;
  for (std::size_t i = 0; i < normalised.segments.size(); ++i) {
    if (normalised.locked[i]) continue;
    const auto name = lone_segment_name(normalised.segments[i], 1);
    if (!name.empty()) normalised.segments[i] = namer.name(name);
  }
  return fmt::format("{}:{}:{}:{}:{}:{}", method, support::join(normalised.segments, "/"), resource, gql, priority,
                     enabled);
}

// Groups are handled in the order their keys first appear, and provenance is cleared first so that
// it describes this call alone.
config::MockCollectionConfig MockConsolidator::consolidate(config::MockCollectionConfig collection) {
  input_count_ = collection.mocks.size();
  provenance_.clear();
  std::vector<config::MockConfig> streaming;
  std::vector<std::vector<config::MockConfig>> groups;
  support::StringMap<std::size_t> group_of;
  for (auto& mock : collection.mocks) {
    // SSE and WebSocket mocks are never grouped. They come out unchanged, after all the others.
    if (mock.sse || mock.ws) {
      streaming.push_back(std::move(mock));
      continue;
    }
    // The map holds an index rather than a pointer because the vector of groups may reallocate as
    // it grows. A new key gets the current size, which is the index of the group appended next.
    const auto [entry, inserted] = group_of.try_emplace(partition_key(mock), groups.size());
    if (inserted) groups.emplace_back();
    groups[entry->second].push_back(std::move(mock));
  }
  std::vector<config::MockConfig> output;
  for (auto& group : groups) {
    for (auto& mock : process_mock_group(std::move(group))) output.push_back(std::move(mock));
  }
  for (auto& mock : streaming) {
    provenance_.record_identity(mock.id);
    output.push_back(std::move(mock));
  }
  output_count_ = output.size();
  // Ten mocks reduced to four give 1 - 4/10 = 0.6, shown as 60.0%. The divisor is at least 1, so
  // an empty collection does not divide by zero.
  reduction_ = 1.0 - static_cast<double>(output_count_) / static_cast<double>(std::max<std::size_t>(input_count_, 1));

  config::MockCollectionConfig result;
  result.name = collection.name ? fmt::format("{} (Consolidated)", *collection.name) : "Consolidated Mocks";
  result.description = fmt::format("Consolidated from {} mocks. Reduction: {:.1f}%", input_count_, 100 * reduction_);
  result.enabled = collection.enabled;
  // Mocks that read variables, the world or machines still need them.
  result.vars = std::move(collection.vars);
  result.world = std::move(collection.world);
  result.machines = std::move(collection.machines);
  result.mocks = std::move(output);
  return result;
}

// Takes one group from key to final mocks: a lone mock passes through unless singletons are
// generalised, a group of duplicates becomes its first member, and anything else is partitioned by
// response, merged, checked and ordered.
std::vector<config::MockConfig> MockConsolidator::process_mock_group(std::vector<config::MockConfig> group) {
  if (group.empty()) return group;
  if (group.size() == 1 && !options_.generalise_singletons) {
    provenance_.record_identity(group.front().id);
    return group;
  }
  if (group.size() >= 2) {
    const auto first_key = DuplicateKey::of(group.front());
    // Every member is compared with the first only, whose key is therefore computed once.
    const bool all_duplicates = std::all_of(group.begin() + 1, group.end(), [&](const config::MockConfig& mock) {
      return are_duplicates(group.front(), first_key, mock, DuplicateKey::of(mock));
    });
    if (all_duplicates) {
      // The group must be recorded before its front is moved out. The move is also why the test of
      // the once flags starts at the second member and reads the first one's flag from the moved
      // copy.
      provenance_.record_group(group.front().id, group);
      auto first = std::move(group.front());
      // A sequence recorded as one answer each stays answerable once merged only if every answer was once.
      first.once =
          std::all_of(group.begin() + 1, group.end(), [](const auto& mock) { return mock.once; }) && first.once;
      return {std::move(first)};
    }
  }
  // Duplicates have been merged by now even with this option off; it only stops the merging of
  // mocks that differ.
  if (!options_.generalise_groups) return kept_as_recorded(std::move(group));

  // Where each member stands in the recording: mocks that keep their recorded answers answer in that order.
  support::StringMap<std::size_t> recorded_at;
  // Filled before the group is moved into partitions. A repeated id keeps its earliest position.
  for (std::size_t i = 0; i < group.size(); ++i) recorded_at.try_emplace(std::string(group[i].id.str()), i);

  // Mocks on generalised paths go first so that the mocks on recorded URLs beside them are raised above them, rather
  // than hidden behind a generalised path that matches their requests too.
  std::vector<PartitionResult> results;
  for (auto& partition : partition_by_response(std::move(group)))
    results.push_back(process_partition(std::move(partition)));
  // Must come before the ordering, because moving a mock to its recorded URLs or undoing a merge
  // can change whether its result counts as general.
  keep_recorded_answers(results);
  std::vector<PartitionResult> ordered;
  for (const bool general : {true, false}) {
    for (auto& result : results) {
      if (result.general() == general) ordered.push_back(std::move(result));
    }
  }

  // Each result is raised above everything before it; the running highest keeps this linear in the group.
  std::vector<config::MockConfig> output;
  std::uint32_t highest = 0;
  for (auto& result : ordered) {
    if (!output.empty()) {
      // Three results at priority 100 come out at 100, 101 and 102. A mock already above the
      // highest keeps its own: after 100, a result with 50 and 120 gives 101 and 120, and the next
      // one starts from 121. At the type's maximum the value stays put, since adding one would
      // wrap to zero and drop the mock to the bottom.
      const auto raised = highest == std::numeric_limits<std::uint32_t>::max() ? highest : highest + 1;
      for (auto& mock : result.mocks) {
        if (mock.priority <= highest) mock.priority = raised;
      }
    }
    for (auto& mock : result.mocks) {
      highest = std::max(highest, mock.priority);
      output.push_back(std::move(mock));
    }
  }
  // Comes last, since the raise above would pull apart the priorities that this step makes equal.
  sequence_identical_matchers(output, recorded_at);
  return output;
}

// Mocks on generalised paths answer below the mocks that match recorded URLs only, each above those before it. A
// generalised mock must not answer a request recorded with another answer below it, nor a mock on recorded URLs one of
// another partition: where one would, a merged mock with a fixed answer moves to its recorded URLs, and any other, or
// one that still would, is kept as recorded.
void MockConsolidator::keep_recorded_answers(std::vector<PartitionResult>& results) {
  // Holds the requests recorded for each result. A merged result is read from its members, because
  // its single mock carries the generalised path instead of the recorded ones.
  std::vector<RecordedRequests> requests(results.size());
  const auto read_requests = [&](std::size_t p) {
    requests[p] = RecordedRequests(results[p].merged ? results[p].members : results[p].mocks);
  };
  for (std::size_t p = 0; p < results.size(); ++p) read_requests(p);
  const auto answers_any = [&](const config::MockConfig& mock, std::size_t p) {
    return requests[p].any_answered_by(mock);
  };
  const auto general = [&](std::size_t p) { return results[p].general(); };
  // A fixed answer stays right on the recorded URLs; a template may read the path parameters it would lose.
  const auto liftable = [&](std::size_t p) {
    const auto& response = results[p].mocks.front().response;
    const auto* structured = response ? std::get_if<config::StructuredResponse>(&response->form) : nullptr;
    return !(structured && structured->template_text);
  };
  // Undoes a merge. The requests are read again, as the members have moved into the result's mocks
  // and it no longer counts as merged.
  const auto keep = [&](std::size_t p) {
    results[p] = PartitionResult{kept_as_recorded(std::move(results[p].members))};
    read_requests(p);
  };
  // Falls back to undoing the merge when the mock is templated or cannot be narrowed to recorded
  // URLs. A successful lift leaves the members alone, so the requests stay valid.
  const auto lift = [&](std::size_t p) {
    auto narrowed = liftable(p) ? on_recorded_urls(results[p].mocks.front(), results[p].members) : std::nullopt;
    if (!narrowed) return keep(p);
    results[p].mocks.front() = *std::move(narrowed);
    results[p].on_recorded_urls = true;
  };

  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!general(i)) continue;
    std::vector<std::size_t> hidden;
    // Only earlier results are checked, because each result will be raised above those before it.
    // Results already lifted or kept no longer count as general and are skipped.
    for (std::size_t below = 0; below < i; ++below) {
      if (general(below) && answers_any(results[i].mocks.front(), below)) hidden.push_back(below);
    }
    if (hidden.empty()) continue;
    // A template cannot be lifted without being undone, so if all the results it hides have fixed
    // answers, those move up instead and the template survives. In every other case the upper
    // result gives way.
    if (!liftable(i) && std::ranges::all_of(hidden, liftable)) {
      std::ranges::for_each(hidden, lift);
    } else {
      lift(i);
    }
  }
  // Only results on recorded URLs are considered as the hiding side, as the general ones end up
  // below them. When p is itself on recorded URLs its mock may hide the others just as well, so
  // the check runs both ways.
  const auto hidden_above = [&](std::size_t p) {
    for (std::size_t other = 0; other < results.size(); ++other) {
      if (other == p || general(other)) continue;
      const bool hides =
          std::ranges::any_of(results[other].mocks, [&](const auto& mock) { return answers_any(mock, p); });
      if (hides || (results[p].on_recorded_urls && answers_any(results[p].mocks.front(), other))) return true;
    }
    return false;
  };
  // Repeated because a result that has just moved to recorded URLs can hide one that was clear
  // before. It ends because changes go one way, from generalised to recorded URLs to kept as
  // recorded.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t p = 0; p < results.size(); ++p) {
      if (!results[p].merged || !hidden_above(p)) continue;
      if (general(p)) {
        lift(p);
      } else {
        keep(p);
      }
      changed = true;
    }
  }
}

// Equal matchers answer the same requests, so their order alone decides which answer is served.
// This gives such mocks one common priority and sorts them among the places they already hold,
// leaving all other mocks where they are. With equal mocks at places 1 and 4, sorting can only
// swap those two.
void MockConsolidator::sequence_identical_matchers(std::vector<config::MockConfig>& mocks,
                                                   const support::StringMap<std::size_t>& recorded_at) const {
  support::StringMap<std::vector<std::size_t>> positions;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < mocks.size(); ++i) {
    auto signature = matcher_signature(mocks[i]);
    auto [entry, inserted] = positions.try_emplace(std::move(signature));
    if (inserted) order.push_back(entry->first);
    entry->second.push_back(i);
  }
  for (const auto& signature : order) {
    const auto& slots = positions.find(signature)->second;
    if (slots.size() < 2) continue;
    std::vector<std::size_t> sorted = slots;
    const auto merged = [&](std::size_t slot) { return provenance_.origins(mocks[slot].id) >= 2; };
    // One request after another takes the first of these that still answers, so their order is the recording's.
    const auto first_recorded = [&](std::size_t slot) {
      // A merged mock is placed by the first of its origins. One without a known origin gets the
      // largest position and so comes last among its kind.
      const auto* lineage = provenance_.lineage(mocks[slot].id);
      const auto* at = lineage && !lineage->empty() ? support::lookup(recorded_at, lineage->front()) : nullptr;
      return at ? *at : std::numeric_limits<std::size_t>::max();
    };
    std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
      // False sorts before true, so mocks with a single origin come before merged ones. The slot
      // settles ties, which keeps the result deterministic although std::sort is not stable.
      return std::tuple(merged(a), first_recorded(a), a) < std::tuple(merged(b), first_recorded(b), b);
    });
    // The lowest priority of the set is used so that no member is raised over a mock it stood
    // below: 101 and 103 both become 101.
    std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
    for (const auto slot : slots) lowest = std::min(lowest, mocks[slot].priority);
    // Built completely before anything is written back, since a place written early may hold a
    // mock that is still to be read.
    std::vector<config::MockConfig> reordered;
    for (const auto slot : sorted) {
      reordered.push_back(mocks[slot]);
      reordered.back().priority = lowest;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) mocks[slots[i]] = std::move(reordered[i]);
  }
}

std::vector<config::MockConfig> MockConsolidator::kept_as_recorded(std::vector<config::MockConfig> mocks) {
  for (const auto& mock : mocks) provenance_.record_identity(mock.id);
  return mocks;
}

// A score, when the scorer gives one, decides alone, even against the size of the partition.
// Without one, a minimum of 3 leaves a partition of 2 as recorded unless singletons are
// generalised.
bool MockConsolidator::should_generalise(const std::vector<config::MockConfig>& partition) const {
  if (options_.scorer) {
    if (const auto score = options_.scorer->score(partition, *options_.profile))
      return *score >= options_.score_threshold;
  }
  return options_.generalise_singletons || partition.size() >= options_.min_pattern;
}

// Merges a partition into one mock or gives it back as recorded. With no varying fields the bodies
// must be the same for a fixed answer; with some, a template is needed, and templates being
// disabled or failing to compile leaves the members untouched.
MockConsolidator::PartitionResult MockConsolidator::process_partition(std::vector<config::MockConfig> partition) {
  if (!should_generalise(partition)) return {kept_as_recorded(std::move(partition))};
  const std::string path = generalised_path(partition);
  const auto analysis = analyzer_.analyze_response_patterns(partition, path);
  if (analysis.fields.empty()) {
    // A fixed answer is right only where every member was answered alike: texts, numbers and lists that differ keep
    // their own answers.
    if (!same_bodies(partition)) return {kept_as_recorded(std::move(partition))};
    // The order inside the braces matters: initialisers run left to right, so merged_copy has read
    // the partition before it is moved into the members.
    return {{merged_copy(partition, "-consolidated", path)}, true, std::move(partition)};
  }
  if (!options_.enable_templates) return {kept_as_recorded(std::move(partition))};
  if (auto templated = templated_mock(partition, analysis, path))
    return {{std::move(*templated)}, true, std::move(partition)};
  return {kept_as_recorded(std::move(partition))};
}

// The path under which the whole partition is matched. A segment becomes a parameter only where
// the members differ, and each early return covers a case in which there is nothing to compare
// segment by segment.
std::string MockConsolidator::generalised_path(const std::vector<config::MockConfig>& partition) const {
  const auto& first = partition.front();
  if (partition.size() == 1 && options_.generalise_singletons) {
    const auto target = request_url(first);
    const auto mark = target.find('?');
    const std::string_view path = std::string_view(target).substr(0, mark);
    // Only the part before the question mark is generalised, and the recorded query is put back
    // unchanged behind it.
    auto generalised = generalise_lone_path(path, *options_.profile, 6, true);
    if (mark != std::string::npos) generalised += target.substr(mark);
    return generalised;
  }
  auto base = extract_base_path(first);
  const auto query = analyze_query_param_variations(partition);
  // The members differ in their query on one path, so the path itself needs no parameter.
  if (query.any_varying && query.single_path) return base;
  const auto written = [](const config::MockConfig& mock) -> std::string_view {
    if (!mock.match) return {};
    if (!mock.match->urls.empty()) return mock.match->urls.front();
    return mock.match->url ? std::string_view(*mock.match->url) : std::string_view();
  };
  if (std::all_of(partition.begin(), partition.end(),
                  [&](const auto& mock) { return written(mock) == written(first); })) {
    return std::string(url_text(first));
  }
  std::vector<std::string> bases;
  for (const auto& mock : partition) bases.push_back(extract_base_path(mock));
  const auto slashes = slash_count(bases.front());
  // Paths of different depth cannot be lined up by position, so the first member's base path is
  // returned. Past this point every path has the same number of segments.
  if (std::any_of(bases.begin(), bases.end(), [&](const auto& other) { return slash_count(other) != slashes; })) {
    return base;
  }
  // Holds one column per segment position: "users/1/posts" and "users/2/posts" give {users,
  // users}, {1, 2} and {posts, posts}.
  std::vector<std::vector<std::string>> samples;
  for (const auto& other : bases) {
    const auto segments = split_path(other);
    samples.resize(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) samples[i].push_back(segments[i]);
  }
  auto normalised = apply_profile_normalizers(split_path(base), base, *options_.profile, samples);
  ParameterNamer namer;
  for (std::size_t i = 0; i < normalised.segments.size(); ++i) {
    if (normalised.locked[i]) continue;
    const auto& seen = samples[i];
    // A column with one value throughout stays literal.
    if (std::all_of(seen.begin(), seen.end(), [&](const auto& text) { return text == seen.front(); })) continue;
    const auto all = [&](auto test) { return std::all_of(seen.begin(), seen.end(), test); };
    // A specific name needs the whole column to agree; a UUID beside a plain number gives "id".
    const std::string_view name = all(is_uuid_segment) ? "uuid" : all(is_iso_date_segment) ? "date" : "id";
    normalised.segments[i] = namer.name(name);
  }
  return support::join(normalised.segments, "/");
}

// Builds the mock that stands for the partition from its first member, whose id gains the suffix:
// "m1" becomes "m1-consolidated". Provenance is written under the new id, which later tells this
// mock from one with a single origin.
config::MockConfig MockConsolidator::merged_copy(const std::vector<config::MockConfig>& partition,
                                                 std::string_view suffix, const std::string& path) {
  config::MockConfig copy = partition.front();
  copy.id = types::SharedText(copy.id.str() + std::string(suffix));
  provenance_.record_group(copy.id, partition);
  // One member that answers repeatedly is enough to make the merged mock do so too.
  copy.once = std::all_of(partition.begin(), partition.end(), [](const auto& mock) { return mock.once; });
  if (copy.match) {
    // Both fields are set, since a single url left behind would still name the first member's
    // recorded address beside the generalised path.
    copy.match->urls = {path};
    copy.match->url.reset();
  }
  relax_match_to_group(copy, partition);
  if (options_.generalise_singletons) pin_lasting_query(copy, partition);
  return copy;
}

std::optional<config::MockConfig> MockConsolidator::templated_mock(const std::vector<config::MockConfig>& partition,
                                                                   const codegen::ResponseAnalysis& analysis,
                                                                   const std::string& path) {
  const auto text =
      generator_.generate_template(analysis, extract_base_path(partition.front()), graphql_variables(partition));
  // A template that does not compile would fail every request: the recorded mocks serve better.
  if (!templates::validate_template(text)) return std::nullopt;
  // Called only once the template has compiled, because it writes provenance: a rejected template
  // must leave no entry for a mock that is never returned.
  auto copy = merged_copy(partition, "-smart-template", path);
  auto response = shared_response_head(partition);
  response.template_text = text;
  // Replaces the first member's response entirely, so nothing of its own answer remains beyond the
  // shared status and headers.
  copy.response = config::ResponseConfig{std::move(response)};
  return copy;
}

}  // namespace tarnwhisk::consolidator
