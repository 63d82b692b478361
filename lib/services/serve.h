// The serve service: a project's mocks as a standalone HTTP server, with a registry of its own.
//
// The registry is filled from `mocks_dir` and then `mock_file` (both when both are given), or, with neither, from
// the directory named by `MOCKS_DIR`, else "mocks/collections"; a directory that does not exist loads nothing. With
// `watch`, hot reload keeps the registry in step with the mocks directory. Unmatched requests are answered with the
// 404 report, explained unless `explain_unmatched` is off. A started service runs until the runtime goes down.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error/error.h"
#include "runtime/runtime.h"
#include "runtime/task.h"

namespace tarnwhisk::services {

struct ServeInput {
  std::string host = "127.0.0.1";
  // Above 65535 is refused with "Invalid port: {}"; 0 lets the system choose.
  std::uint32_t port = 3006;
  std::optional<std::string> mocks_dir;
  std::optional<std::string> mock_file;
  bool watch = false;
  bool cors = false;
  bool verbose = false;
  bool explain_unmatched = true;
};

struct ServeResult {
  std::uint16_t port = 0;
  // "http://{host}:{port}" with the host as given, not as resolved.
  std::string url;
};

// Fails with the loader's text, the watcher's, "Invalid port: {}", or the system's reason when nothing binds.
runtime::Task<Result<ServeResult>> serve(runtime::Runtime& runtime, ServeInput input);

}  // namespace tarnwhisk::services
