#include "server/file_watcher.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tarnwhisk::server {
namespace {

namespace fs = std::filesystem;

// What a directory watch reports. Reads and closes are left out: they change nothing.
constexpr std::uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// How often a watched directory that went away is looked for again.
constexpr int kRetryMilliseconds = 250;

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
};

bool within(std::string_view path, std::string_view directory) {
  return path.starts_with(directory) && (path.size() == directory.size() || path[directory.size()] == '/');
}

}  // namespace

class FileWatcher::Thread {
 public:
  Thread(FileEventFilter filter, runtime::UnboundedSender<FileEvent> sender)
      : filter_(std::move(filter)), sender_(std::move(sender)) {}
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      // An eventfd takes the write unless its counter is full, and a full counter wakes the thread all the same.
      [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
      thread_.join();
    }
  }

  // The error text of the platform, or none once the thread runs.
  std::optional<std::string> start() {
    if (!inotify_.valid() || !wake_.valid()) return TarnwhiskError::from_errno(errno).text();
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      return TarnwhiskError::from_errno(error.code().value()).text();
    }
    pthread_setname_np(thread_.native_handle(), "tarnwhisk-watch");
    return std::nullopt;
  }

  Result<> watch_root(const fs::path& root) {
    std::lock_guard lock(mutex_);
    return add_tree(root, Announce::Nothing, Root::Yes);
  }

 private:
  enum class Announce : std::uint8_t { Nothing, Content };
  enum class Root : std::uint8_t { No, Yes };

  struct Directory {
    fs::path path;
    Root root;
  };

  void run() {
    std::array<pollfd, 2> descriptors{{{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    for (;;) {
      const int timeout = has_missing_roots() ? kRetryMilliseconds : -1;
      if (::poll(descriptors.data(), descriptors.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (descriptors[1].revents != 0) return;
      if ((descriptors[0].revents & (POLLERR | POLLNVAL)) != 0) break;
      if ((descriptors[0].revents & POLLIN) != 0) drain();
      if (has_missing_roots()) watch_missing_roots();
    }
    // The reader learns that no event will come.
    std::lock_guard lock(mutex_);
    sender_.reset();
  }

  // A directory moved out of one watched place, until the other half of the rename, if any, says where to.
  struct Departure {
    std::uint32_t cookie;
    fs::path path;
  };

  void drain() {
    alignas(inotify_event) std::array<char, std::size_t{64} * 1024> buffer;
    for (;;) {
      const ssize_t size = ::read(inotify_.get(), buffer.data(), buffer.size());
      if (size <= 0) return;
      std::lock_guard lock(mutex_);
      std::vector<Departure> departures;
      for (ssize_t offset = 0; offset < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        handle(*event, departures);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      // Those moved out of every watched directory.
      for (const Departure& departure : departures) forget_tree(departure.path);
    }
  }

  void handle(const inotify_event& event, std::vector<Departure>& departures) {
    // An overflow loses events that nobody can name any more; there is nothing to send for it.
    if ((event.mask & IN_Q_OVERFLOW) != 0) return;
    const auto found = directories_.find(event.wd);
    if (found == directories_.end()) return;
    if ((event.mask & IN_IGNORED) != 0) {
      forget(found);
      return;
    }
    const Directory directory = found->second;
    const bool is_directory = (event.mask & IN_ISDIR) != 0;
    // A name is padded with NULs to the event's length.
    const fs::path path = event.len > 0 ? directory.path / std::string_view(event.name) : directory.path;

    if ((event.mask & IN_CREATE) != 0) {
      send(FileEvent::Kind::Created, path);
      if (is_directory) adopt_tree(path);
    }
    if ((event.mask & IN_MOVED_FROM) != 0) {
      send(FileEvent::Kind::Modified, path);
      if (is_directory) departures.push_back({event.cookie, path});
    }
    if ((event.mask & IN_MOVED_TO) != 0) {
      send(FileEvent::Kind::Modified, path);
      // Within the tree the watches stay with the directory and only take its new name: a watch removed and added
      // again on one directory can lose the events in between.
      const auto departure = std::ranges::find(departures, event.cookie, &Departure::cookie);
      if (is_directory && departure != departures.end()) {
        rename_tree(departure->path, path);
        departures.erase(departure);
      }
      if (is_directory) adopt_tree(path);
    }
    if ((event.mask & (IN_MODIFY | IN_ATTRIB)) != 0) send(FileEvent::Kind::Modified, path);
    if ((event.mask & IN_DELETE) != 0) send(FileEvent::Kind::Removed, path);
    // Below a root, the parent directory tells of the move or removal.
    if (directory.root == Root::Yes && (event.mask & IN_DELETE_SELF) != 0) {
      send(FileEvent::Kind::Removed, directory.path);
    }
    if (directory.root == Root::Yes && (event.mask & IN_MOVE_SELF) != 0) {
      send(FileEvent::Kind::Modified, directory.path);
      // Its events would carry a name it no longer has.
      forget_tree(directory.path);
    }
  }

  void send(FileEvent::Kind kind, const fs::path& path) {
    if (sender_ && filter_.should_process(path)) sender_->send(FileEvent{kind, path});
  }

  // Watches `top` and the directories below it, without following links below `top`. Only a failure at `top`
  // counts: a directory below may go while the walk runs.
  Result<> add_tree(const fs::path& top, Announce announce, Root root) {
    std::vector<fs::path> pending{top};
    for (bool first = true; !pending.empty(); first = false) {
      const fs::path directory = std::move(pending.back());
      pending.pop_back();
      const std::uint32_t mask = kEvents | (first ? 0 : IN_DONT_FOLLOW);
      const int descriptor = ::inotify_add_watch(inotify_.get(), directory.c_str(), mask);
      if (descriptor < 0) {
        if (first) return Failure(TarnwhiskError::from_errno(errno));
        continue;
      }
      directories_.insert_or_assign(descriptor, Directory{directory, first ? root : Root::No});
      std::error_code error;
      for (fs::directory_iterator entry(directory, fs::directory_options::skip_permission_denied, error), end;
           !error && entry != end; entry.increment(error)) {
        std::error_code kind_error;
        if (fs::is_directory(entry->symlink_status(kind_error))) pending.push_back(entry->path());
        if (announce == Announce::Content) send(FileEvent::Kind::Created, entry->path());
      }
    }
    return {};
  }

  // A directory that came into a watched one. One gone again before it could be watched needs nothing more: its
  // parent tells of the removal.
  void adopt_tree(const fs::path& path) {
    [[maybe_unused]] const Result<> added = add_tree(path, Announce::Content, Root::No);
  }

  void forget(boost::unordered_flat_map<int, Directory>::iterator found) {
    if (found->second.root == Root::Yes) missing_roots_.push_back(found->second.path);
    directories_.erase(found);
  }

  void forget_tree(const fs::path& top) {
    std::vector<int> gone;
    for (const auto& [descriptor, directory] : directories_) {
      if (within(directory.path.native(), top.native())) gone.push_back(descriptor);
    }
    for (const int descriptor : gone) {
      ::inotify_rm_watch(inotify_.get(), descriptor);
      forget(directories_.find(descriptor));
    }
  }

  void rename_tree(const fs::path& from, const fs::path& to) {
    for (auto& [descriptor, directory] : directories_) {
      const std::string& text = directory.path.native();
      if (within(text, from.native())) directory.path = to.native() + text.substr(from.native().size());
    }
  }

  bool has_missing_roots() {
    std::lock_guard lock(mutex_);
    return !missing_roots_.empty();
  }

  void watch_missing_roots() {
    std::lock_guard lock(mutex_);
    std::erase_if(missing_roots_,
                  [&](const fs::path& root) { return add_tree(root, Announce::Content, Root::Yes).has_value(); });
  }

  FileEventFilter filter_;
  std::optional<runtime::UnboundedSender<FileEvent>> sender_;  // Gone once the thread ends.
  Descriptor inotify_{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
  Descriptor wake_{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

  std::mutex mutex_;  // Over the maps, which `watch` reaches from other threads.
  boost::unordered_flat_map<int, Directory> directories_;
  std::vector<fs::path> missing_roots_;

  std::thread thread_;
};

Result<FileWatcher> FileWatcher::create(FileEventFilter filter) {
  auto [sender, receiver] = runtime::unbounded_channel<FileEvent>();
  auto thread = std::make_unique<Thread>(filter, std::move(sender));
  if (const auto error = thread->start()) return fail("Failed to create file watcher: {}", *error);
  return FileWatcher(std::move(filter), std::move(thread), std::move(receiver));
}

FileWatcher::FileWatcher(FileEventFilter filter, std::unique_ptr<Thread> thread,
                         runtime::UnboundedReceiver<FileEvent> receiver)
    : filter_(std::move(filter)), thread_(std::move(thread)), receiver_(std::move(receiver)) {}

FileWatcher::FileWatcher(FileWatcher&&) noexcept = default;
FileWatcher& FileWatcher::operator=(FileWatcher&&) noexcept = default;
FileWatcher::~FileWatcher() = default;

Result<> FileWatcher::watch(const support::Path& path) {
  std::error_code error;
  fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
  // Paths below it are then spelled with one separator, however the folder was given.
  while (absolute.native().size() > 1 && absolute.native().ends_with('/'))
    absolute = absolute.native().substr(0, absolute.native().size() - 1);
  if (error)
    return fail("Failed to watch path: {}: {}", path.native(), TarnwhiskError::from_errno(error.value()).text());
  const auto watched = thread_->watch_root(absolute);
  if (!watched) return fail("Failed to watch path: {}: {}", path.native(), watched.error().text());
  return {};
}

}  // namespace tarnwhisk::server
