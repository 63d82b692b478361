// Watches directory trees and turns their changes into `FileEvent`s for the paths that a filter accepts.
//
// Each watcher runs one thread of its own over inotify. Every directory below a watched one is watched too,
// including those created or moved in later, whose content is announced as created, since it may have been written
// before the watch took hold. A watched directory that goes away is watched again once a directory of that name is
// back. The thread never blocks on the events it sends: they queue on an unbounded channel, which one task reads.
//
// Dropping the watcher wakes its thread and waits for it to end; no event is sent after that.

#pragma once

#include <memory>
#include <optional>

#include "error/error.h"
#include "runtime/channel.h"
#include "runtime/task.h"
#include "server/file_event.h"
#include "server/file_event_filter.h"
#include "support/files.h"

namespace tarnwhisk::server {

class FileWatcher {
 public:
  // Starts the thread. Fails with "Failed to create file watcher: {}".
  static Result<FileWatcher> create(FileEventFilter filter);

  FileWatcher(FileWatcher&&) noexcept;
  FileWatcher& operator=(FileWatcher&&) noexcept;
  ~FileWatcher();

  // Watches the directory at `path`, joined to the current directory when relative, and every directory below it.
  // Blocks while it walks the tree, so keep it off the runtime's workers. Fails with "Failed to watch path: {}: {}",
  // naming `path` as given.
  Result<> watch(const support::Path& path);

  // The next event; none once the thread has ended. One call at a time.
  runtime::Task<std::optional<FileEvent>> next_event() { return receiver_.receive(); }

  // The next event if one is queued.
  std::optional<FileEvent> try_next_event() { return receiver_.try_receive(); }

  const FileEventFilter& filter() const { return filter_; }

  class Thread;

 private:
  FileWatcher(FileEventFilter filter, std::unique_ptr<Thread> thread, runtime::UnboundedReceiver<FileEvent> receiver);

  FileEventFilter filter_;
  std::unique_ptr<Thread> thread_;
  runtime::UnboundedReceiver<FileEvent> receiver_;
};

}  // namespace tarnwhisk::server
