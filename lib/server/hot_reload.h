// Hot reload: keeps a registry in step with the mock files under a directory, for as long as the runtime runs.
//
// Every accepted change is applied in the order it happened, with no wait: the file is read and compiled again, and
// its new mocks take the place of its old ones in one registry change, so a request never finds a file half
// registered. Changes that queued up while earlier ones were applied go in together, as one change, so that a burst
// costs what its files cost; a file changed twice among them is read once. A schema file or a recording starts a
// change of its own, since what it gives depends on the registry that the changes before it leave. Nothing is
// reported: a file that does not load, or is gone, has no mocks until an edit that loads. Machines, world settings and
// schemas that a file brought stay.
//
// What is served stays what a load of the directory serves: its files one level down, and what they read. A file that
// a collection names (a body or template file of any name, a world schema), wherever it lies, loads that collection
// again when it changes, comes or goes, as a folder that holds it does. The live streams of a stream mock that
// compiles from what it was compiled from before stay open.
//
// The registry's version moves with each change, and the matchers over it drop their remembered answers then, so
// an edited mock never answers on the URL it had before.

#pragma once

#include <cstddef>
#include <string>

#include "engine/mock_registry.h"
#include "error/error.h"
#include "runtime/task.h"
#include "server/file_event.h"
#include "support/files.h"

namespace tarnwhisk::server {

// Starts watching `directory` (relative to the current directory unless absolute) and spawns the task that applies
// its changes to `registry` on the runtime of the calling worker. The task runs until the runtime goes down, and its
// watcher thread ends with it. A directory that cannot be found leaves hot reload off, without a word; a directory
// created later is not picked up. Fails with the watcher's "Failed to create file watcher: {}" or
// "Failed to watch path: {}: {}".
runtime::Task<Result<>> init_hot_reload(std::string directory, engine::MockRegistry registry);

// What the reload task does with one event.
runtime::Task<> apply_file_event(engine::MockRegistry registry, FileEvent event);

// Loads the file at `path` again by its kind and puts its mocks in place of those it gave before, in one change; the
// number of mocks it registered. A file that fails to load loses its mocks, except that a recording keeps those of
// the entries before the one that failed. Kinds that this build cannot load only lose their mocks.
runtime::Task<Result<std::size_t>> reload_file(engine::MockRegistry registry, support::Path path);

// Removes every mock whose source names the file at `path`, with the path and the source both taken absolute and
// normalised, so that "mocks/a.json" loaded at start and an absolute event path agree even when the file is gone.
// The number removed.
runtime::Task<std::size_t> remove_file_mocks(engine::MockRegistry registry, support::Path path);

}  // namespace tarnwhisk::server
