// `get_random(start, end, seed)`: an integer in [start, end).
//
// Without a seed it draws from `TarnRng`, so a render under the global seed repeats its numbers. With one, the number
// is a pure function of the seed's printed text and the bounds: the same in every call, render and process, whatever
// the global seed. Generated templates rely on that to repeat an element a stable number of times.

#pragma once

#include <cstdint>
#include <string_view>

#include "jinja/environment.h"

namespace tarnwhisk::templates {

void add_get_random(jinja::Environment& environment);

// The number that a seeded call gives for the seed text: in [start, end), which must not be empty.
std::int64_t seeded_random(std::string_view seed, std::int64_t start, std::int64_t end);

}  // namespace tarnwhisk::templates
