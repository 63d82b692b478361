// One world value from its specification, and the fields of one record. Every value is a pure function of the world
// seed, the type, the record's ordinal and the value's scope (its path in the record), so a record comes out the
// same at every read and on every thread; values placed in time count back from the process's present.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/model.h"
#include "error/error.h"
#include "fake_data/place.h"
#include "json/value.h"

namespace tarnwhisk::core::world::values {

struct ValueContext {
  std::string_view type;
  const fake_data::place::Place* place = nullptr;  // Never null.
  std::uint64_t seed = 0;
  std::uint64_t ordinal = 0;
  std::int64_t moment = 0;  // The record's arrival, in epoch seconds.
  // What no generated time lies after, in epoch seconds: the world's anchor. None: the process's.
  std::optional<std::int64_t> anchor;
};

// Renders a template text against an empty request, drawing from the thread's installed stream; none when the
// render fails. The template layer installs one; without it, template-valued fields are null.
using TemplateRenderer = std::optional<std::string> (*)(std::string_view text);
void set_template_renderer(TemplateRenderer renderer);

// The value of `spec` at `scope`, under the value's own seeded stream.
json::Value generate(const ValueSpec& spec, std::string_view scope, const ValueContext& context);

// The same when the caller has installed `seed` as the thread's stream already.
json::Value generate_in_scope(const ValueSpec& spec, std::string_view scope, const ValueContext& context,
                              std::uint64_t seed);

// The fields of a record, or of a nested object under `prefix`: relation fields left out, optional ones left out or
// null by the field's own rates, then wired. With `settled`, says there whether wiring the record again could
// change it (see `wire_settled`).
json::Object generate_fields(const std::vector<FieldDef>& fields, std::string_view prefix, const ValueContext& context,
                             bool* settled = nullptr);

// Refuses a minimum length that no generated text may reach, naming the value by `owner`: "`{owner}`: minLength {}
// is too large (at most 1000000)".
Result<void> check_min_length(const Constraints& constraints, std::string_view owner);

// The instant of a timestamp field named `name`: a later lifecycle stage lies after the arrival `base`; never after
// `anchor`, the world's present.
std::int64_t moment(std::int64_t base, std::uint64_t draw, std::string_view name, std::int64_t anchor);

}  // namespace tarnwhisk::core::world::values
