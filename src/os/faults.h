#pragma once
// Faults on demand, for the tests that fail every call of a run in turn:
// every call of the file layer counts under its kind, and the n-th call of
// one kind can be made to fail with a chosen error number instead of
// reaching the system, or be the point where the run is cut off as a kill
// or a power cut would cut it. Off (nothing counted, nothing failed) until a
// test asks; the programs never do.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/os.h"

namespace os::faults {

enum class Call {
  Open,        // a file, a new file or a folder opened or made
  Status,      // what a file or a path is, and whether it may be changed
  Read,
  Write,       // also a change of size
  Flush,
  Close,
  Rename,
  Link,
  FolderRead,  // the next entries of a folder
  Attributes,  // owner, permissions, access control list, each attribute
  Remove,      // a name removed
  Lock,        // a file held against other processes
  Unnamed,     // a new file made without a name (linked into its folder later)
};
constexpr int CallKinds = 13;

const char* Name(Call call);

// Starts counting from 0, failing nothing.
void Count();
// How many calls of `call` were made since Count.
int Calls(Call call);
// From now on until Count or Off, fails the `nth` call (from 1) of `call`
// since Count with `error`; with `later`, every call of that kind after it
// too. Where two such rules meet one call, the first one given decides.
void Fail(Call call, int nth, int error, bool later = false);
// Runs `action` just before the `nth` call of `call` reaches the system
// (to change the world under a running command at an exact point).
void Before(Call call, int nth, std::function<void()> action);
// From now on until Count or Off, a regular file opened for update is
// taken for a disk (Kind::Disk) of its size: a stand-in for a device where
// a test can attach none.
void FilesAsDisks();

// Cuts the run off just before the `nth` call of `call` reaches the system,
// as a kill would: that call and every later one never reach it (a close
// still lets go of its file, as the system does for a process that ends),
// and Crash is thrown where the call was made, so that the command stops
// there. Where it cannot be thrown (a close, made by destructors too), the
// command goes on with every call skipped, which leaves the disk the same.
// From now on, every write of a file is recorded until that file is
// flushed, so that a test can take back what a power cut would lose.
void CrashAt(Call call, int nth);
struct Crash {};
// Whether the run was cut off.
bool Crashed();

// A write since the file's last flush: bytes at an offset, or a new size.
struct UnflushedWrite {
  int64_t offset = 0;
  std::string bytes;   // empty for a change of size
  int64_t size = -1;   // the new size, for a change of size
};
// A file's content at its last flush (or when first written after CrashAt)
// and its writes since, in order.
struct Unflushed {
  std::string flushed;
  std::vector<UnflushedWrite> writes;
};
// By file: what a power cut at the crash may lose.
std::map<std::pair<uint64_t, uint64_t>, Unflushed> UnflushedWrites();

// Stops counting and failing.
void Off();

// For the layer's implementations: counts a call and gives the error number
// it must fail with, or 0 to go on. Throws Crash at the crash point.
int Injected(Call call);
// Whether a regular file opened for update is to be taken for a disk.
bool TakenForDisk();
// Whether writes are recorded; then the layer calls Writing before each
// write reaches the system (`content` gives the file's bytes, asked for the
// first write since its last flush), Written once it was made, and Flushed
// after each flush.
bool Recording();
void Writing(const FileId& id, const std::function<std::string()>& content);
void Written(const FileId& id, UnflushedWrite write);
void Flushed(const FileId& id);

}  // namespace os::faults
