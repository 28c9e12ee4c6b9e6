// Starts programs for cli_test inside Wine, one request after another,
// and answers with each one's exit status. A program that Wine starts
// from Linux is one Wine process from start to end, and Wine (8.0 on
// Debian 12) loses the status of about one in some thousands: glibc's
// "Inconsistency detected by ld.so: dl-fini.c" as the process ends, after
// the program itself has ended. A status that a Windows program reads
// with GetExitCodeProcess is the one the program gave, whatever happens to
// its process after that; this program stays up for all the requests.
//
// Requests come on standard input, answers go to standard output. A field
// is "LENGTH:BYTES" (UTF-8); a request is the fields PROGRAM, FOLDER,
// INPUT, OUTPUT, ERROR, the number of changes of the environment and each
// change ("NAME=VALUE" sets, "NAME" removes), the number of arguments and
// each argument. OUTPUT "|closed" is a pipe whose reader is gone; INPUT,
// OUTPUT or ERROR "|none" gives the program no handle for that stream. The
// answer is the status in decimal and a line end, or "error N" for a
// program that could not be started (Windows' error N). "ready" comes
// first.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool ReadField(std::string& field) {
  size_t length = 0;
  int c;
  while ((c = std::getchar()) != ':') {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  field.resize(length);
  return std::fread(field.data(), 1, length, stdin) == length;
}

bool ReadCount(size_t& count) {
  std::string field;
  if (!ReadField(field)) return false;
  count = std::stoul(field);
  return true;
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(n));
  return wide;
}

// One argument as the C run-time splits the command line again: quoted
// where needed, the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++backslashes;
      ++i;
    }
    if (i == argument.size()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted += argument[i];
  }
  return quoted + L"\"";
}

// This process's environment with `changes` made, as CreateProcessW takes
// it. Names compare without case, as Windows compares them.
std::wstring Environment(const std::vector<std::string>& changes) {
  std::vector<std::wstring> entries;
  const wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* at = block; *at != L'\0'; at += wcslen(at) + 1) entries.emplace_back(at);
  ::FreeEnvironmentStringsW(const_cast<wchar_t*>(block));
  for (const std::string& change : changes) {
    const std::wstring wide = Wide(change);
    const std::wstring name = wide.substr(0, wide.find(L'='));
    std::erase_if(entries, [&](const std::wstring& entry) {
      return entry.size() > name.size() && entry[name.size()] == L'=' &&
             ::CompareStringOrdinal(entry.data(), static_cast<int>(name.size()), name.data(),
                                    static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    });
    if (wide.find(L'=') != std::wstring::npos) entries.push_back(wide);
  }
  std::wstring environment;
  for (const std::wstring& entry : entries) environment += entry + L'\0';
  return environment + L'\0';
}

HANDLE Open(const std::string& path, bool write) {
  if (path == "|none") return nullptr;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                                      write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (write && handle != INVALID_HANDLE_VALUE) ::SetEndOfFile(handle);  // a device has no end to set
  return handle;
}

}  // namespace

int main() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (;;) {
    std::string program, folder, input, output, error;
    size_t count = 0;
    if (!ReadField(program) || !ReadField(folder) || !ReadField(input) || !ReadField(output) || !ReadField(error) ||
        !ReadCount(count)) {
      return 0;
    }
    std::vector<std::string> changes(count);
    for (std::string& change : changes) {
      if (!ReadField(change)) return 1;
    }
    std::wstring line = Quoted(Wide(program));
    if (!ReadCount(count)) return 1;
    for (size_t i = 0; i < count; ++i) {
      std::string argument;
      if (!ReadField(argument)) return 1;
      line += L" " + Quoted(Wide(argument));
    }

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Open(input, false);
    start.hStdError = Open(error, true);
    HANDLE reader = nullptr;
    if (output == "|closed") {
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      ::CreatePipe(&reader, &start.hStdOutput, &inherited, 0);
      ::CloseHandle(reader);
    } else {
      start.hStdOutput = Open(output, true);
    }
    std::wstring environment = Environment(changes);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                          environment.data(), Wide(folder).c_str(), &start, &process);
    const DWORD why = ::GetLastError();
    for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) {
      if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
    }
    if (!started) {
      std::printf("error %lu\n", why);
    } else {
      ::WaitForSingleObject(process.hProcess, INFINITE);
      DWORD status = 0;
      ::GetExitCodeProcess(process.hProcess, &status);
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
      std::printf("%lu\n", status);
    }
    std::fflush(stdout);
  }
}
