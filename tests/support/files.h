#pragma once
// A whole file read or written at once, and the bytes a target holds after
// a list of writes: what the tests compare files with.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmt_test {

// The whole file, or "<unreadable>" when it cannot be opened.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the file `path` hold `bytes` and nothing else.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path.string();
}

// A path as the programs take it, UTF-8 on Windows, for the standard
// library, which would read a std::string in the ANSI code page there.
inline std::filesystem::path FsPath(std::string_view path) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
#else
  return std::filesystem::path(path);
#endif
}
inline std::string ReadFile(const std::string& path) { return ReadFile(FsPath(path)); }
inline std::string ReadFile(const char* path) { return ReadFile(FsPath(path)); }
inline void WriteFile(const std::string& path, std::string_view bytes) { WriteFile(FsPath(path), bytes); }
inline void WriteFile(const char* path, std::string_view bytes) { WriteFile(FsPath(path), bytes); }

// The name of a folder's entry as the programs see it (UTF-8 on Windows).
inline std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

// Bytes written: offset and byte, in the order they are written.
using Writes = std::vector<std::pair<int64_t, unsigned char>>;

// `bytes` after `writes`, lengthened with zeros for an offset past the end.
inline std::string Patched(std::string bytes, const Writes& writes) {
  for (auto [offset, value] : writes) {
    const size_t at = static_cast<size_t>(offset);
    if (at >= bytes.size()) bytes.resize(at + 1, '\0');
    bytes[at] = static_cast<char>(value);
  }
  return bytes;
}

}  // namespace qmt_test
