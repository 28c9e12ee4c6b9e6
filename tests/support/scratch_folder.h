#pragma once
// A fresh folder for a test's files, removed with everything in it when the
// test is done, also what the test made unreadable or unwritable.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "files.h"

namespace qmt_test {

class ScratchFolder {
public:
  // "<tag>-XXXXXX" in `base`, the system's temporary folder by default,
  // X being letters or digits that no other folder there has; only its
  // owner may enter it.
  explicit ScratchFolder(std::string_view tag = "qmt-test",
                         const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    namespace fs = std::filesystem;
    constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::error_code ec;
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = std::string(tag) + "-";
      for (int i = 0; i < 6; ++i) name += Letters[random() % (sizeof Letters - 1)];
      const fs::path path = base / name;
      if (fs::create_directory(path, ec)) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
        path_ = path.string();
        return;
      }
    }
    ADD_FAILURE() << "cannot make a folder in " << base.string() << ": " << ec.message();
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` in the folder ("" gives the folder with a
  // separator), in the system's form: a backslash on Windows.
  std::string operator/(std::string_view name) const {
#ifdef _WIN32
    return path_ + "\\" + std::string(name);
#else
    return path_ + "/" + std::string(name);
#endif
  }

  // Writes `bytes` as the file `name` in the folder; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = *this / name;
    WriteFile(path, bytes);
    return path;
  }

  // Removes the folder now: for a process that is about to end without
  // running destructors (std::exit, _exit).
  void Remove() {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }

private:
  std::string path_;
};

}  // namespace qmt_test
