// Open files on Windows: handles from the wide-character calls, read and
// written at offsets given with each call, in binary always.
#include "os/windows/win32.h"

#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace os {

using faults::Call;

namespace windows {

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool Describe(HANDLE handle, FileInfo& info) {
  info = FileInfo{};
  const DWORD type = ::GetFileType(handle);
  if (type == FILE_TYPE_DISK) {
    // A disk or a partition (\\.\PhysicalDrive0, \\.\C:) tells its length;
    // a file does not.
    GET_LENGTH_INFORMATION length{};
    DWORD got = 0;
    if (::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &got, nullptr)) {
      info.kind = Kind::Disk;
      info.size = static_cast<int64_t>(length.Length.QuadPart);
      return true;
    }
    BY_HANDLE_FILE_INFORMATION file{};
    if (!::GetFileInformationByHandle(handle, &file)) return false;
    info.kind = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::Regular;
    info.size = static_cast<int64_t>((uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow);
    info.id = IdOf(file);
    info.readOnly = (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
  }
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return false;
  // Only the null device takes writes at any offset, as /dev/null does; a
  // console, a serial port (COM9, and AUX or aux.sav with it), a printer or
  // a pipe has no offsets.
  IO_STATUS_BLOCK status{};
  FILE_FS_DEVICE_INFORMATION device{};
  const bool null = type == FILE_TYPE_CHAR &&
                    ::NtQueryVolumeInformationFile(handle, &status, &device, sizeof device, FileFsDeviceInformation) >= 0 &&
                    device.DeviceType == FILE_DEVICE_NULL;
  info.kind = null ? Kind::Device : Kind::Stream;
  return true;
}

}  // namespace windows

using namespace windows;

namespace {

constexpr const char* UnknownSize = "a file of unknown size";
// The most one ReadFile or WriteFile call is given.
constexpr size_t CallBytes = size_t{1} << 30;

const intptr_t Closed = Value(INVALID_HANDLE_VALUE);

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// Opens the existing `path`. For reading, folders open too, to be told
// apart as on Linux, where they can be opened for reading.
HANDLE OpenPath(const std::string& path, DWORD access, DWORD sharing, Error& error) {
  std::wstring wide;
  if (!WidePath(path, wide, error)) return INVALID_HANDLE_VALUE;
  const DWORD folders = (access & GENERIC_WRITE) == 0 ? FILE_FLAG_BACKUP_SEMANTICS : 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  while (!Sys(Call::Open, [&] {
    handle = ::CreateFileW(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | folders,
                           nullptr);
    return handle != INVALID_HANDLE_VALUE;
  })) {
    if (injectedError != EINTR) {  // as on Linux, where a signal cut the call short
      SystemFailure(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  return handle;
}

// The file's end now.
bool SizeNow(HANDLE handle, int64_t& size) {
  LARGE_INTEGER end{};
  if (!::GetFileSizeEx(handle, &end)) return false;
  size = end.QuadPart;
  return true;
}

// A file of size 0 from which bytes can be read: content that no size tells
// of. Not one that was empty and has been written meanwhile (its size then
// tells of the bytes).
bool StatesNoSizeButHasContent(HANDLE handle) {
  OVERLAPPED start = At(0);
  char byte;
  DWORD got = 0;
  int64_t size = 0;
  return ::ReadFile(handle, &byte, 1, &got, &start) && got > 0 && SizeNow(handle, size) && size == 0;
}

// The whole file as it is now, for the fault tests' record of writes.
std::string Content(HANDLE handle) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    OVERLAPPED at = At(static_cast<int64_t>(bytes.size()));
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, &at) || got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

// Tells the fault tests of a write about to be made.
void Writing(HANDLE handle, const FileId& id) {
  if (faults::Recording()) faults::Writing(id, [handle] { return Content(handle); });
}

// Before a file grows past its end by a write or a new size: the gap
// becomes a hole, as on Linux, where the file system allows it, instead
// of zeros written to the disk.
void GapsAsHoles(HANDLE handle, const FileInfo& info, int64_t newEnd) {
  int64_t size = 0;
  if (info.kind != Kind::Regular || !SizeNow(handle, size) || newEnd <= size) return;
  DWORD unused = 0;
  (void)::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
}

}  // namespace

File::File() : handle_(Closed) {}

File::~File() {
  Error ignored;
  Close(ignored);
}

File::File(File&& other) noexcept : handle_(other.handle_), standard_(other.standard_), info_(other.info_) {
  other.handle_ = Closed;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Error ignored;
    Close(ignored);
    handle_ = std::exchange(other.handle_, Closed);
    standard_ = other.standard_;
    info_ = other.info_;
  }
  return *this;
}

bool File::IsOpen() const { return handle_ != Closed; }

bool File::Adopt(intptr_t handle, Error& error) {
  handle_ = handle;
  if (!Sys(Call::Status, [&] { return Describe(Handle(handle), info_); })) {
    SystemFailure(error);
    Error ignored;
    Close(ignored);
    return false;
  }
  return true;
}

bool File::OpenForUpdate(const std::string& path, Error& error) {
  Close(error);
  // Other readers may come in; another writer may not, nor may we while
  // another program writes.
  const HANDLE handle = OpenPath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, error);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder, or a file with the read-only attribute, refuses writers;
    // the folder is told as Linux tells it.
    if (error.number == EACCES) {
      std::wstring wide;
      Error ignored;
      const DWORD attributes = WidePath(path, wide, ignored) ? ::GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) error = ErrorFor(EISDIR);
    }
    return false;
  }
  if (!Adopt(Value(handle), error)) return false;
  if (info_.kind == Kind::Regular && faults::TakenForDisk()) info_.kind = Kind::Disk;
  // A program with the backup privilege may open a file with the
  // read-only attribute; such a file is read-only for us as well.
  if (info_.readOnly) {
    Close(error);
    error = ErrorFor(EACCES);
    return false;
  }
  return true;
}

bool File::OpenRegularForReading(const std::string& path, Error& error) {
  Close(error);
  const HANDLE handle = OpenPath(path, GENERIC_READ, ShareAll, error);
  if (handle == INVALID_HANDLE_VALUE || !Adopt(Value(handle), error)) return false;
  if (info_.kind == Kind::Folder) {
    error = ErrorFor(EISDIR);
  } else if (info_.kind != Kind::Regular) {
    error = {0, "not a regular file"};
  } else if (info_.size == 0 && StatesNoSizeButHasContent(Handle(handle_))) {
    error = {0, UnknownSize};
  } else {
    return true;
  }
  Error ignored;
  Close(ignored);
  return false;
}

bool File::OpenForReading(const std::string& path, Error& error) {
  Close(error);
  const HANDLE handle = OpenPath(path, GENERIC_READ, ShareAll, error);
  if (handle == INVALID_HANDLE_VALUE || !Adopt(Value(handle), error)) return false;
  if (info_.kind != Kind::Folder) return true;
  Close(error);
  error = ErrorFor(EISDIR);
  return false;
}

void File::OpenStandardInput() {
  Error ignored;
  Close(ignored);
  handle_ = Value(::GetStdHandle(STD_INPUT_HANDLE));
  standard_ = true;
  info_ = FileInfo{Kind::Stream, 0, {}};
}

bool File::ReadAt(int64_t offset, void* buffer, size_t size, size_t& got, Error& error) const {
  got = 0;
  // As pread: an offset of -1 would read from the handle's own position.
  if (offset < 0) {
    error = ErrorFor(EINVAL);
    return false;
  }
  DWORD n = 0;
  OVERLAPPED at = At(offset);
  while (!Sys(Call::Read, [&] {
    return ::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(size, CallBytes)), &n, &at);
  })) {
    if (LastCode() == ERROR_HANDLE_EOF) return true;  // at or past the end
    if (injectedError != EINTR) return SystemFailure(error);
  }
  got = n;
  return true;
}

bool File::Read(void* buffer, size_t size, size_t& got, Error& error) {
  got = 0;
  DWORD n = 0;
  while (!Sys(Call::Read, [&] {
    return ::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(size, CallBytes)), &n, nullptr);
  })) {
    // A pipe whose writer is gone has come to its end.
    if (LastCode() == ERROR_BROKEN_PIPE || LastCode() == ERROR_HANDLE_EOF) return true;
    if (injectedError != EINTR) return SystemFailure(error);
  }
  got = n;
  return true;
}

bool File::WriteAt(int64_t offset, const void* data, size_t size, Error& error) {
  // As pwrite: Windows takes the offset -1 for the end of the file and
  // would append there.
  if (offset < 0) {
    error = ErrorFor(EINVAL);
    return false;
  }
  GapsAsHoles(Handle(handle_), info_, offset);
  Writing(Handle(handle_), info_.id);
  const int64_t start = offset;
  const size_t total = size;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD n = 0;
    if (!Sys(Call::Write, [&] {
          return ::WriteFile(Handle(handle_), p, static_cast<DWORD>(std::min(size, CallBytes)), &n, &at);
        })) {
      if (injectedError == EINTR) continue;
      return SystemFailure(error);
    }
    if (n == 0) {
      error = ErrorFor(EIO);
      return false;
    }
    p += n;
    size -= n;
    offset += n;
  }
  if (faults::Recording()) faults::Written(info_.id, {start, std::string(static_cast<const char*>(data), total)});
  return true;
}

bool File::SetSize(int64_t size, Error& error) {
  GapsAsHoles(Handle(handle_), info_, size);
  Writing(Handle(handle_), info_.id);
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  while (!Sys(Call::Write, [&] {
    return ::SetFileInformationByHandle(Handle(handle_), FileEndOfFileInfo, &end, sizeof end);
  })) {
    if (injectedError != EINTR) return SystemFailure(error);
  }
  if (faults::Recording()) faults::Written(info_.id, {0, {}, size});
  return true;
}

bool File::NextData(int64_t from, int64_t end, int64_t& start, int64_t& stop, Error& error) const {
  if (from >= end) return false;
  FILE_ALLOCATED_RANGE_BUFFER asked{};
  asked.FileOffset.QuadPart = from;
  asked.Length.QuadPart = end - from;
  FILE_ALLOCATED_RANGE_BUFFER first{};
  DWORD bytes = 0;
  if (Sys(Call::Read, [&] {
        return ::DeviceIoControl(Handle(handle_), FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, &first,
                                 sizeof first, &bytes, nullptr) ||
               ::GetLastError() == ERROR_MORE_DATA;
      })) {
    if (bytes < sizeof first) return false;  // nothing but a hole to the end
    start = std::max(from, static_cast<int64_t>(first.FileOffset.QuadPart));
    stop = std::min(end, static_cast<int64_t>(first.FileOffset.QuadPart + first.Length.QuadPart));
    return start < stop;
  }
  const int number = LastError().number;
  if (number == ENXIO) return false;  // nothing but a hole to the end
  // No holes known here (FAT, a network share, Wine): everything is data.
  if (number != EINVAL && number != ENOTSUP) return SystemFailure(error);
  start = from;
  stop = end;
  return true;
}

bool File::Flush(Error& error) {
  // A device, a pipe or a console keeps nothing to carry.
  if (!Sys(Call::Flush, [&] { return info_.kind != Kind::Regular || ::FlushFileBuffers(Handle(handle_)); })) {
    const int number = LastError().number;
    if (number != EINVAL && number != EROFS) return SystemFailure(error);
  }
  if (faults::Recording()) faults::Flushed(info_.id);
  return true;
}

bool File::Close(Error& error) {
  if (handle_ == Closed) return true;
  const HANDLE handle = Handle(std::exchange(handle_, Closed));
  if (std::exchange(standard_, false)) return true;
  const int injected = faults::Injected(Call::Close);
  // The handle is gone after CloseHandle, also when it reports a failure.
  if (!::CloseHandle(handle) && injected == 0) {
    error = ErrorForCode(::GetLastError());
    return false;
  }
  if (injected == 0) return true;
  error = ErrorFor(injected);
  return false;
}

StandardStreams StandardStreamsOn(const FileId& id) {
  // Only files on a disk have an identity to compare.
  const auto on = [&](DWORD stream) {
    FileInfo info;
    const HANDLE handle = ::GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && Describe(handle, info) &&
           info.kind == Kind::Regular && info.id == id;
  };
  return {on(STD_OUTPUT_HANDLE), on(STD_ERROR_HANDLE)};
}

}  // namespace os
