#pragma once
// A picture of everything in a folder, to show that nothing but the
// declared bytes changed and nothing appeared or went.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "files.h"

namespace qmt_test {

// What a folder holds, entry by entry (relative path -> description): the
// kind, the permission bits and, for a file, its bytes (only its size and a
// sample of its bytes when it is large); for a link, where it points.
using Picture = std::map<std::string, std::string>;

inline std::string FileDescription(mode_t mode, const std::string& bytes) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
  return std::string("file ") + octal + " size " + std::to_string(bytes.size()) + ": " + bytes;
}

inline std::string Describe(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "<gone>";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (S_ISLNK(st.st_mode)) return "link -> " + std::filesystem::read_symlink(path).string();
  if (S_ISDIR(st.st_mode)) return std::string("folder ") + mode;
  if (S_ISFIFO(st.st_mode)) return std::string("fifo ") + mode;
  if (!S_ISREG(st.st_mode)) return std::string("special ") + mode;
  if (st.st_size <= (1 << 20)) return FileDescription(st.st_mode, ReadFile(path));
  return std::string("file ") + mode + " size " + std::to_string(st.st_size) + " (large)";
}

inline Picture Take(const std::string& folder) {
  Picture picture;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    picture[it->path().lexically_relative(folder).string()] = Describe(it->path().string());
  }
  return picture;
}

// The entries that differ between two pictures, for failure messages.
inline std::string Differences(const Picture& before, const Picture& after) {
  std::string out;
  for (const auto& [name, d] : before) {
    auto it = after.find(name);
    if (it == after.end()) out += "  gone: " + name + "\n";
    else if (it->second != d) out += "  changed: " + name + ": " + it->second.substr(0, 200) + "\n";
  }
  for (const auto& [name, d] : after) {
    if (!before.count(name)) out += "  appeared: " + name + ": " + d.substr(0, 200) + "\n";
  }
  return out;
}

}  // namespace qmt_test
