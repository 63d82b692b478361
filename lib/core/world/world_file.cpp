#include "core/world/world_file.h"

#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "json/scanner.h"
#include "json/writer.h"
#include "record/messages.h"
#include "support/files.h"

namespace tarnwhisk::core::world {
namespace {

constexpr std::array<std::string_view, 4> kVariants{"Created", "Patched", "Replaced", "Tombstone"};

json::Value key_json(const EntityKey& key) {
  json::Array parts;
  parts.reserve(key.parts.size());
  for (const std::string& part : key.parts) parts.emplace_back(part);
  return parts;
}

json::Value delta_json(const Delta& delta) {
  if (delta.form == Delta::Form::Tombstone) return json::Value("Tombstone");
  json::Object wrapped;
  wrapped[kVariants[static_cast<std::size_t>(delta.form)]] = delta.fields;
  return wrapped;
}

// Reads the world file's records over the scanner. A failure that belongs to a whole map or array (a missing or
// repeated member, too few elements) is placed where that map or array stopped reading: after the white space that
// follows and after its closing bracket when that is next. Every other failure is placed where it was found.
class Reader {
 public:
  explicit Reader(std::string_view text) : scanner_(text) {}

  Result<PersistedWorld> world() {
    PersistedWorld world;
    const char first = TRY(scanner_.peek_value());
    if (first == '{') {
      std::array<bool, 3> got{};
      TRY(scanner_.enter());
      while (const auto key = TRY(scanner_.next_key())) {
        const std::string name(*key);
        if (name == "seed") {
          TRY(one(got[0], "seed", [&] { return u64(world.seed); }));
        } else if (name == "delta") {
          TRY(one(got[1], "delta", [&] { return snapshot(world.delta); }));
        } else if (name == "anchor") {
          TRY(one(got[2], "anchor", [&] -> Result<> {
            world.anchor = TRY(i64());
            return {};
          }));
        } else {
          TRY(skip_member());
        }
      }
      TRY(scanner_.leave_object());
      if (!got[0]) return here("missing field `seed`");
    } else if (first == '[') {
      TRY(elements("struct PersistedWorld with 2 elements", 1,
                   {[&] { return u64(world.seed); }, [&] { return snapshot(world.delta); }}));
    } else {
      return wrong_type("struct PersistedWorld");
    }
    TRY(scanner_.finish());
    return world;
  }

 private:
  json::Scanner scanner_;

  Failure here(std::string_view message) { return scanner_.fail_here(message); }

  // Placed where the enclosing map or array stops reading.
  Failure closing(char closer, std::string_view message) {
    if (scanner_.peek() == closer) (void)(closer == '}' ? scanner_.leave_object() : scanner_.leave_array());
    return scanner_.fail_here(message);
  }

  // "invalid type: ..., expected ..." for the value that comes next; arrays and objects are not read.
  Failure wrong_type(std::string_view expecting) {
    const auto first = scanner_.peek_value();
    if (!first) return Failure(first.error());
    if (*first == '[' || *first == '{') {
      return here(record::invalid_type(*first == '[' ? "sequence" : "map", expecting));
    }
    const auto value = scanner_.read_value();
    if (!value) return Failure(value.error());
    return here(record::invalid_type(record::describe(*value), expecting));
  }

  template <typename Read>
  Result<> one(bool& seen, std::string_view name, Read read) {
    if (seen) return closing('}', fmt::format("duplicate field `{}`", name));
    seen = true;
    TRY(scanner_.read_colon());
    return read();
  }

  // A member of another name, whatever its value.
  Result<> skip_member() {
    TRY(scanner_.read_colon());
    return scanner_.skip_value();
  }

  // An array holding the given values in order; `least` of them must be there.
  Result<> elements(std::string_view expecting, std::size_t least, std::vector<std::function<Result<>()>> reads) {
    TRY(scanner_.enter());
    std::size_t given = 0;
    while (given < reads.size() && TRY(scanner_.next_element())) TRY(reads[given++]());
    if (given < least) return closing(']', record::invalid_length(given, expecting));
    return scanner_.leave_array();
  }

  Result<> u64(std::uint64_t& out) {
    const char first = TRY(scanner_.peek_value());
    if (first == '[' || first == '{') return wrong_type("u64");
    const json::Value value = TRY(scanner_.read_value());
    if (const auto* unsigned_value = value.if_uint64()) {
      out = *unsigned_value;
    } else if (const auto* signed_value = value.if_int64(); signed_value && *signed_value >= 0) {
      out = static_cast<std::uint64_t>(*signed_value);
    } else if (signed_value) {
      return here(record::invalid_value(record::describe(value), "u64"));
    } else {
      return here(record::invalid_type(record::describe(value), "u64"));
    }
    return {};
  }

  Result<std::int64_t> i64() {
    const char first = TRY(scanner_.peek_value());
    if (first == '[' || first == '{') return wrong_type("i64");
    const json::Value value = TRY(scanner_.read_value());
    if (const auto* signed_value = value.if_int64()) return *signed_value;
    if (value.is_uint64()) return here(record::invalid_value(record::describe(value), "i64"));
    return here(record::invalid_type(record::describe(value), "i64"));
  }

  Result<std::string> text() {
    const char first = TRY(scanner_.peek_value());
    if (first != '"') return wrong_type("a string");
    return std::string(TRY(scanner_.read_string()));
  }

  Result<> key(EntityKey& out) {
    if (TRY(scanner_.peek_value()) != '[') return wrong_type("a sequence");
    TRY(scanner_.enter());
    while (TRY(scanner_.next_element())) out.parts.push_back(TRY(text()));
    return scanner_.leave_array();
  }

  Result<> delta(Delta& out) {
    const char first = TRY(scanner_.peek_value());
    if (first == '"') {
      const std::string name(TRY(scanner_.read_string()));
      if (name == "Tombstone") {
        out = Delta{};
        return {};
      }
      if (std::ranges::find(kVariants, name) != kVariants.end()) {
        return here("invalid type: unit variant, expected newtype variant");
      }
      return here(fmt::format("unknown variant `{}`, expected {}", name, record::expected_keys(kVariants)));
    }
    if (first != '{') return scanner_.fail_next("expected value");
    TRY(scanner_.enter());
    const auto variant = TRY(scanner_.next_key());
    if (!variant) return scanner_.fail_next("expected value");
    const auto found = std::ranges::find(kVariants, *variant);
    if (found == kVariants.end()) {
      return here(fmt::format("unknown variant `{}`, expected {}", *variant, record::expected_keys(kVariants)));
    }
    out.form = static_cast<Delta::Form>(found - kVariants.begin());
    TRY(scanner_.read_colon());
    if (out.form == Delta::Form::Tombstone) {
      if (TRY(scanner_.peek_value()) != 'n') return wrong_type("unit");
      TRY(scanner_.read_value());
    } else {
      if (TRY(scanner_.peek_value()) != '{') return wrong_type("a map");
      out.fields = std::move(TRY(scanner_.read_value()).get_object());
    }
    // A second member is no delta.
    if (const auto next = scanner_.peek(); next && *next != '}') return here("expected value");
    return scanner_.leave_object();
  }

  Result<> entry(std::tuple<std::string, EntityKey, Delta>& out) {
    constexpr std::string_view kTuple = "a tuple of size 3";
    if (TRY(scanner_.peek_value()) != '[') return wrong_type(kTuple);
    return elements(kTuple, 3,
                    {[&] -> Result<> {
                       std::get<0>(out) = TRY(text());
                       return {};
                     },
                     [&] { return key(std::get<1>(out)); }, [&] { return delta(std::get<2>(out)); }});
  }

  Result<> entries(std::vector<std::tuple<std::string, EntityKey, Delta>>& out) {
    if (TRY(scanner_.peek_value()) != '[') return wrong_type("a sequence");
    TRY(scanner_.enter());
    while (TRY(scanner_.next_element())) TRY(entry(out.emplace_back()));
    return scanner_.leave_array();
  }

  Result<> created(std::map<std::string, std::vector<EntityKey>>& out) {
    if (TRY(scanner_.peek_value()) != '{') return wrong_type("a map");
    TRY(scanner_.enter());
    while (const auto name = TRY(scanner_.next_key())) {
      std::vector<EntityKey>& keys = out[std::string(*name)];
      keys.clear();  // A type named twice keeps its later list.
      TRY(scanner_.read_colon());
      if (TRY(scanner_.peek_value()) != '[') return wrong_type("a sequence");
      TRY(scanner_.enter());
      while (TRY(scanner_.next_element())) TRY(key(keys.emplace_back()));
      TRY(scanner_.leave_array());
    }
    return scanner_.leave_object();
  }

  Result<> snapshot(DeltaSnapshot& out) {
    const char first = TRY(scanner_.peek_value());
    if (first == '[') {
      return elements("struct DeltaSnapshot with 3 elements", 3,
                      {[&] { return entries(out.entries); }, [&] { return created(out.created); },
                       [&] { return u64(out.next_created); }});
    }
    if (first != '{') return wrong_type("struct DeltaSnapshot");
    std::array<bool, 3> got{};
    TRY(scanner_.enter());
    while (const auto key = TRY(scanner_.next_key())) {
      const std::string name(*key);
      if (name == "entries") {
        TRY(one(got[0], "entries", [&] { return entries(out.entries); }));
      } else if (name == "created") {
        TRY(one(got[1], "created", [&] { return created(out.created); }));
      } else if (name == "next_created") {
        TRY(one(got[2], "next_created", [&] { return u64(out.next_created); }));
      } else {
        TRY(skip_member());
      }
    }
    TRY(scanner_.leave_object());
    constexpr std::array<std::string_view, 3> kNames{"entries", "created", "next_created"};
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!got[i]) return here(fmt::format("missing field `{}`", kNames[i]));
    }
    return {};
  }
};

}  // namespace

std::string world_file_text(const PersistedWorld& world) {
  json::Array entries;
  entries.reserve(world.delta.entries.size());
  for (const auto& [type, key, delta] : world.delta.entries) {
    entries.push_back(json::Array{json::Value(type), key_json(key), delta_json(delta)});
  }
  json::Object created;
  for (const auto& [type, keys] : world.delta.created) {
    json::Array list;
    list.reserve(keys.size());
    for (const EntityKey& key : keys) list.push_back(key_json(key));
    created[type] = std::move(list);
  }
  json::Object snapshot;
  snapshot["entries"] = std::move(entries);
  snapshot["created"] = std::move(created);
  snapshot["next_created"] = world.delta.next_created;
  json::Object top;
  top["seed"] = world.seed;
  top["delta"] = std::move(snapshot);
  if (world.anchor) top["anchor"] = *world.anchor;
  return json::to_pretty_string(top);
}

Result<PersistedWorld> read_world_file(std::string_view text) { return Reader(text).world(); }

Result<PersistedWorld> world_state_of(const std::filesystem::path& path, std::string_view text, std::uint64_t seed) {
  auto stored = read_world_file(text);
  if (!stored) return fail("`{}` is not world state this engine wrote: {}", path.string(), stored.error().text());
  if (stored->seed != seed) {
    return fail(
        "`{0}` holds writes taken against seed {1}, but this world is seeded {2} — the records they name derive "
        "differently. Set `world.seed: {1}` to restore them, or delete the file to start from the seed.",
        path.string(), stored->seed, seed);
  }
  return stored;
}

Result<std::optional<PersistedWorld>> read_world_state(const std::filesystem::path& path, std::uint64_t seed) {
  std::error_code missing;
  if (std::filesystem::status(path, missing).type() == std::filesystem::file_type::not_found) return std::nullopt;
  auto text = support::read_text_file(path);
  if (!text) return fail("reading world state from `{}`: {}", path.string(), text.error().text());
  return std::optional<PersistedWorld>(TRY(world_state_of(path, *text, seed)));
}

}  // namespace tarnwhisk::core::world
