// What unit tests share.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error/error.h"
#include "json/reader.h"
#include "support/files.h"

namespace tarnwhisk {

// The value of a result. A failure ends the test, with the error's text.
template <typename T>
T unwrap(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().display());
  return *std::move(result);
}

// The display text of a result's error, or "(no error)".
template <typename T>
std::string error_of(const Result<T>& result) {
  return result ? "(no error)" : result.error().display();
}

inline json::Value operator""_json(const char* text, std::size_t size) { return unwrap(json::parse({text, size})); }

// A fresh directory that is removed, with its content, at the end of the scope.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "tarnwhisk-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }

  const support::Path& path() const { return path_; }

  // Writes the file `name`, with any folders on the way, and returns its path.
  support::Path write(std::string_view name, std::string_view content) const {
    support::Path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    unwrap(support::write_file(file, content));
    return file;
  }

 private:
  support::Path path_;
};

}  // namespace tarnwhisk
