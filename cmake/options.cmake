# Compiler and linker settings, the same for every target so that all share one precompiled header.

set(TARNWHISK_SANITIZERS "" CACHE STRING "The value of -fsanitize=, or empty")
option(TARNWHISK_FUZZ "Build the fuzz targets with libFuzzer" OFF)

set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(
  -std=gnu++23 -fPIC -pthread
  -Wall -Wextra -Wshadow -Wimplicit-fallthrough -Wno-missing-field-initializers -Werror
  -fvisibility=hidden -fvisibility-inlines-hidden -ffunction-sections -fdata-sections
  # process.exit() runs static destructors while our threads are still serving.
  -fno-c++-static-destructors
  # Seeded values must be the same bits everywhere.
  -ffp-contract=off
  "SHELL:-Xclang -fno-pch-timestamp")
add_link_options(-fuse-ld=mold -pthread LINKER:--gc-sections)

if(TARNWHISK_SANITIZERS)
  add_compile_options(-fsanitize=${TARNWHISK_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TARNWHISK_SANITIZERS})
endif()
if(TARNWHISK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(precompiled_headers
    <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <coroutine> <cstdint> <deque> <expected> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <ranges> <set> <shared_mutex> <span> <string> <string_view>
    <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>
    <boost/json/value.hpp> <boost/unordered/unordered_flat_map.hpp> <boost/unordered/unordered_flat_set.hpp>
    <fmt/format.h>)
