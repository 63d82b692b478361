/*
 * Reads, writes, replaces and lists files through blocking system calls, turning each failure into
 * an error value. Reading and writing go through an owned descriptor that closes itself when the
 * full expression using it ends. Replacing resolves the target first, fills a temporary file in
 * the same directory and renames it over the target as the last step. Paths with a NUL byte are
 * turned away before they reach the system in the calls that open, create or list, and count as
 * missing in the yes-or-no queries.
 */
#include "support/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

// A device or a pipe tells no size and may never end, so it is given up on much sooner.
constexpr std::size_t kMaxStreamSize = std::size_t{64} << 20;

// The default reads `errno` at the point of the call, so call this before anything else can
// overwrite it.
Failure os_failure(int code = errno) { return Failure(TarnwhiskError::from_errno(code)); }

// The system would silently cut such a path short.
bool holds_nul(const Path& path) { return path.native().contains('\0'); }

Result<> check_name(const Path& path) {
  if (holds_nul(path)) return fail(ErrorKind::Io, "file name contained an unexpected NUL byte");
  return {};
}

// On an error the status is of type none or not_found, and the queries below answer false to both.
fs::file_status status_of(const Path& path) {
  std::error_code ignored;
  return holds_nul(path) ? fs::file_status(fs::file_type::not_found) : fs::status(path, ignored);
}

// Sole owner of an open descriptor. A moved-from object holds -1, so the descriptor is closed
// once.
class File {
 public:
  // Opening never waits, as it would on a pipe that nobody has open.
  static Result<File> open(const Path& path, int flags) {
    TRY(check_name(path));
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0) return os_failure();
    return File(descriptor);
  }

  File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  File& operator=(File&&) = delete;
  ~File() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  Result<std::string> read_all() const {
    struct stat status{};
    if (::fstat(descriptor_, &status) != 0) return os_failure();
    const std::size_t limit = S_ISREG(status.st_mode) ? kMaxFileSize : kMaxStreamSize;
    if (static_cast<std::size_t>(status.st_size) > limit) return os_failure(EFBIG);

    // One byte to spare lets the read that finds the end do so without growing the buffer.
    std::string bytes(status.st_size + 1, '\0');
    // The buffer may reach one byte past the limit: a file of exactly `limit` bytes still gets the
    // read that finds its end, and one byte more ends the loop with EFBIG.
    for (std::size_t size = 0; size <= limit;) {
      // Some sources report size 0 yet hold data: the buffer then grows from 1 byte to 4096, 8192
      // and so on.
      if (size == bytes.size()) bytes.resize(std::clamp<std::size_t>(2 * size, 4096, limit + 1));
      const ssize_t count = TEMP_FAILURE_RETRY(::read(descriptor_, bytes.data() + size, bytes.size() - size));
      if (count < 0) return os_failure();
      if (count == 0) {
        bytes.resize(size);
        return bytes;
      }
      size += count;
    }
    return os_failure(EFBIG);
  }

  Result<> write_all(std::string_view bytes) const {
    // One write may take only part of the bytes, so the rest is offered again.
    while (!bytes.empty()) {
      const ssize_t count = TEMP_FAILURE_RETRY(::write(descriptor_, bytes.data(), bytes.size()));
      if (count < 0) return os_failure();
      bytes.remove_prefix(count);
    }
    return {};
  }

  // Fills this file, which is at `path`, and moves it over `target`.
  Result<> take_place_of(const Path& target, const Path& path, std::string_view bytes) const {
    struct stat old{};
    // The mode given at opening was narrowed by the umask, so the old file's mode is set
    // explicitly. Without an old file the opening mode stands.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(descriptor_, old.st_mode & ALLPERMS) != 0) return os_failure();
    TRY(write_all(bytes));
    // The content must reach the disk before the name does, or a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(descriptor_) != 0 || ::rename(path.c_str(), target.c_str()) != 0) return os_failure();
    return {};
  }

 private:
  explicit File(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

// `path` made absolute, with links followed as far as it exists.
Path resolve(const Path& path) {
  std::error_code error;
  // An empty path, such as the parent of a bare file name, means the current directory.
  const Path absolute = fs::absolute(path.empty() ? "." : path, error);
  if (error) return path;
  Path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

}  // namespace

Result<std::string> read_file(const Path& path) { return TRY(File::open(path, O_RDONLY)).read_all(); }

Result<std::string> read_text_file(const Path& path) {
  Result<std::string> text = read_file(path);
  if (text && !is_valid_utf8(*text)) return fail(ErrorKind::Io, "stream did not contain valid UTF-8");
  return text;
}

// The old content is gone once the file opens, so a failed write leaves it empty or partial.
Result<> write_file(const Path& path, std::string_view bytes) {
  return TRY(File::open(path, O_WRONLY | O_CREAT | O_TRUNC)).write_all(bytes);
}

Result<> replace_file(const Path& path, std::string_view bytes) {
  static std::atomic<std::uint64_t> serial = 0;
  TRY(check_name(path));
  // Links are followed first; otherwise the rename would replace the link instead of the file
  // behind it.
  const Path target = resolve(path);
  // A rename would get past a file's own write protection.
  if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT) return os_failure();

  // It sits in the target's own directory because a rename cannot cross file systems. Process id
  // and serial keep simultaneous calls apart.
  const Path temporary = target.parent_path() / fmt::format(".tarnwhisk-{}-{}.tmp", ::getpid(), serial++);
  ::unlink(temporary.c_str());  // A killed process with the same id may have left it.
  Result<> replaced = TRY(File::open(temporary, O_WRONLY | O_CREAT | O_EXCL)).take_place_of(target, temporary, bytes);
  if (!replaced) ::unlink(temporary.c_str());
  return replaced;
}

Result<> create_directories(const Path& path) {
  TRY(check_name(path));
  std::error_code error;
  // An empty path is a success with nothing to create.
  if (!path.empty()) fs::create_directories(path, error);
  if (error) return os_failure(error.value());
  return {};
}

std::expected<std::vector<Path>, ListingFailure> read_directory(const Path& path) {
  if (auto named = check_name(path); !named) return std::unexpected(ListingFailure{false, std::move(named).error()});
  std::error_code error;
  fs::directory_iterator entry(path, error);
  if (error) return std::unexpected(ListingFailure{false, TarnwhiskError::from_errno(error.value())});
  std::vector<Path> entries;
  for (; entry != end(entry); entry.increment(error)) {
    if (error) break;
    entries.push_back(entry->path());
  }
  // A failed step also ends the loop, so without this check a partial listing would pass for a
  // whole one.
  if (error) return std::unexpected(ListingFailure{true, TarnwhiskError::from_errno(error.value())});
  std::ranges::sort(entries, {}, &Path::native);
  return entries;
}

Result<std::vector<Path>> list_directory(const Path& path) {
  auto entries = read_directory(path);
  if (!entries) return Failure(std::move(entries).error().error);
  return *std::move(entries);
}

bool path_exists(const Path& path) { return fs::exists(status_of(path)); }

bool is_file(const Path& path) { return fs::is_regular_file(status_of(path)); }

bool is_dir(const Path& path) { return fs::is_directory(status_of(path)); }

// "a.tar.gz" gives "gz"; ".profile" and "name." give an empty string.
std::string extension_of(const Path& path) {
  const std::string dotted = path.extension();
  return dotted.empty() ? dotted : dotted.substr(1);
}

// Only the folder is resolved, so a link and the file it points to keep separate identities.
Path file_identity(const Path& path) { return resolve(path.parent_path()) / path.filename(); }

}  // namespace tarnwhisk::support
