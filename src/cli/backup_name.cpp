#include "cli/backup_name.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cli/shown_text.h"
#include "os/os.h"

namespace {

struct ControlWord {
  std::string_view word;
  BackupControl control;
};

constexpr ControlWord ControlWords[] = {
    {"none", BackupControl::None},         {"off", BackupControl::None},
    {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
    {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing},
    {"simple", BackupControl::Simple},     {"never", BackupControl::Simple},
};

// The digits N of "NAME.~N~" (no leading zero; any number of them, as GNU
// cp takes them), or none when `entry` is no numbered backup of NAME. NAME
// is compared as the file system compares names (on Windows, S.SAV.~1~ is
// a backup of s.sav).
std::string_view BackupNumber(std::string_view entry, std::string_view name) {
  if (!entry.ends_with('~')) return {};
  const size_t mark = entry.rfind(".~", entry.size() - 1);
  if (mark == std::string_view::npos) return {};
  const std::string_view digits = entry.substr(mark + 2, entry.size() - mark - 3);
  if (digits.empty() || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string_view::npos) return {};
  return os::SameName(entry.substr(0, mark), name) ? digits : std::string_view{};
}

// Whether the number written `a` is below the number written `b`.
bool NumberBelow(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The number after the one written `digits` ("" for 0), in decimal.
std::string NextNumber(std::string digits) {
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
  } else {
    ++digits[i - 1];
  }
  return digits;
}

}  // namespace

bool ParseBackupControl(std::string_view text, BackupControl& control, std::string& error) {
  const ControlWord* found = nullptr;
  bool ambiguous = false;
  for (const ControlWord& w : ControlWords) {
    if (w.word == text) {
      control = w.control;
      return true;
    }
    if (!text.empty() && w.word.starts_with(text)) {
      ambiguous = ambiguous || (found != nullptr && found->control != w.control);
      found = &w;
    }
  }
  if (found != nullptr && !ambiguous) {
    control = found->control;
    return true;
  }
  error = std::string(ambiguous ? "ambiguous" : "invalid") + " backup control \"" + ShownArgument(text) +
          "\": expected none or off, numbered or t, existing or nil, simple or never";
  return false;
}

bool DefaultBackupControl(BackupControl& control, std::string& error) {
  const char* env = std::getenv("VERSION_CONTROL");
  if (env == nullptr || *env == '\0') {
    control = BackupControl::Existing;
    return true;
  }
  if (ParseBackupControl(env, control, error)) return true;
  error = "VERSION_CONTROL: " + error;
  return false;
}

std::string DefaultBackupSuffix() {
  const char* env = std::getenv("SIMPLE_BACKUP_SUFFIX");
  const std::string_view suffix = env != nullptr ? env : "";
  if (!suffix.empty() && std::none_of(suffix.begin(), suffix.end(), os::IsSeparator)) return std::string(suffix);
  return std::string(StandardBackupSuffix);
}

bool CheckBackupSuffix(std::string_view suffix, std::string& error) {
  const auto separator = std::find_if(suffix.begin(), suffix.end(), os::IsSeparator);
  if (!suffix.empty() && separator == suffix.end()) return true;
  // The separator found: '/', or on Windows '\' as well.
  error = "--suffix \"" + ShownArgument(suffix) + "\": a suffix must not be empty or hold a '" +
          (separator == suffix.end() ? '/' : *separator) + "'";
  return false;
}

bool BackupName(const std::string& path, BackupControl control, const std::string& suffix, const os::Folder& folder,
                std::string& name, std::string& error) {
  std::string highest;  // none found
  if (control == BackupControl::Numbered || control == BackupControl::Existing) {
    const std::string base = os::SplitPath(path).second;
    os::Error e;
    const auto look = [&](std::string_view entry) {
      const std::string_view number = BackupNumber(entry, base);
      if (NumberBelow(highest, number)) highest = number;
    };
    // A list cut short could hide the highest number, whose backup the next
    // one would then replace.
    if (!folder.ForEachEntry(look, e)) {
      error = ShownPath(folder.Path()) + ": " + e.reason;
      return false;
    }
  }
  if (control == BackupControl::Numbered || (control == BackupControl::Existing && !highest.empty())) {
    name = path + ".~" + NextNumber(highest) + "~";
  } else {
    name = path + suffix;
  }
  return true;
}
