#pragma once
// Exceptions of the text layer: the string list throws them. Messages are
// UTF-8 text, as the user will read them; the default report appends a full
// stop.
#include <stdexcept>
#include <string>
#include <utility>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file that cannot be opened or read: "ﾌｧｲﾙ <path> は開けません". The
// reason (English, as strerror gives it) is for the command line, which
// names it; the window's message does not.
class EFOpenError : public Exception {
public:
  explicit EFOpenError(const std::string& path, std::string reason = "Input/output error")
      : Exception("ﾌｧｲﾙ " + path + " は開けません"), path_(path), reason_(std::move(reason)) {}
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

private:
  std::string path_;
  std::string reason_;
};
