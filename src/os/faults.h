#pragma once
// Faults on demand, for the tests that fail every call of a run in turn:
// every call of the file layer counts under its kind, and the n-th call of
// one kind can be made to fail with a chosen error number instead of
// reaching the system. Off (nothing counted, nothing failed) until a test
// asks; the programs never do.
#include <functional>

namespace os::faults {

enum class Call {
  Open,        // a file, a new file or a folder opened
  Status,      // what a file or a path is, and whether it may be changed
  Read,
  Write,       // also a change of size
  Flush,
  Close,
  Rename,
  Link,
  FolderRead,  // the next entries of a folder
  Attributes,  // owner, permissions, access control list, each attribute
};
constexpr int CallKinds = 10;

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
// Stops counting and failing.
void Off();

// For the layer's implementations: counts a call and gives the error number
// it must fail with, or 0 to go on.
int Injected(Call call);
// Whether a regular file opened for update is to be taken for a disk.
bool TakenForDisk();

}  // namespace os::faults
