// The target file patcher. The target file is opened by each write command
// and closed again before the command returns; it is written one byte per
// flag and never read, created or shortened.
#include "patcher/patcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "os/os.h"
#include "patcher/byte_writer.h"
#include "project/tables.h"

const char* const TargetOpenFailedMessage = "ﾀｰｹﾞｯﾄﾌｧｲﾙが開けませんでした。";
const char* const TargetWriteFailedMessage = "ﾀｰｹﾞｯﾄﾌｧｲﾙに書き込めませんでした。";

namespace {

PatcherWindow* patcherWindow = nullptr;

// The open target file; closed outside a write command.
os::File TargetFile;

// Every command needs the window for its path, selection and messages.
PatcherWindow& Window() {
  if (patcherWindow == nullptr) {
    std::fputs("qmtedit: the patcher was used before a window was installed\n", stderr);
    std::abort();
  }
  return *patcherWindow;
}

// Adds the writes of every declared flag of `page`, in declaration order.
void AddPage(int page, BytePlan& plan) {
  if (page < 0 || page >= MaxPages) return;
  const int count = std::min(FlagNames[page]->Count(), MaxFlags);
  for (int flag = 0; flag < count; ++flag) {
    plan.push_back({FlagOffsets[page][flag], static_cast<unsigned char>(FlagValues[page][flag] & 0xFF)});
  }
}

// Checks and writes `plan` into the open target; 0, or -1 when the file
// size limit keeps it from being written whole (then nothing is) or a write
// failed (then the bytes before it are written).
int WritePlanned(BytePlan plan) {
  if (!TargetFile.IsOpen()) return -1;
  ByteWriter writer(TargetFile, std::move(plan));
  os::Error error;
  return writer.Check(error) && writer.Write(error) ? 0 : -1;
}

// Ends a write command: closes the file and reports a failed write or close.
void FinishWriteCommand(int writeResult) {
  int closeResult = CloseTargetFile();
  if (writeResult != 0 || closeResult != 0) Window().ShowError(TargetWriteFailedMessage);
}

}  // namespace

void SetPatcherWindow(PatcherWindow* window) { patcherWindow = window; }

int SelectTargetFile() {
  std::string path;
  if (!Window().ShowOpenDialog("Open save-data file.", 2, path)) return -1;
  Window().SetTargetPath(path);
  return 0;
}

int OpenTargetFile() {
  // A file size limit (ulimit -f) makes the write that passes it fail, to be
  // reported, instead of ending the program with the rest unwritten.
  os::IgnoreWriteSignals();
  os::Error error;
  if (!TargetFile.OpenForUpdate(Window().TargetPath(), error)) {
    Window().ShowError(TargetOpenFailedMessage);
    return -1;
  }
  return 0;
}

int CloseTargetFile() {
  os::Error error;
  return TargetFile.Close(error) ? 0 : -1;
}

int WriteFlagByte(int32_t offset, int32_t value) {
  return WritePlanned({{offset, static_cast<unsigned char>(value & 0xFF)}});
}

int WritePage(int page) {
  BytePlan plan;
  AddPage(page, plan);
  return WritePlanned(std::move(plan));
}

int WriteAllPages() {
  BytePlan plan;
  const int count = std::min(PageNames->Count(), MaxPages);
  for (int page = 0; page < count; ++page) AddPage(page, plan);
  return WritePlanned(std::move(plan));
}

void WriteSelectedFlagCommand() {
  if (OpenTargetFile() != 0) return;
  const int page = Window().SelectedPage();
  const int flag = Window().SelectedFlag();
  int result = 0;
  // Only a declared flag: the offsets of undeclared ones may be left over
  // from an earlier project.
  if (page >= 0 && flag >= 0 && page < MaxPages && flag < FlagNames[page]->Count()) {
    result = WriteFlagByte(FlagOffsets[page][flag], FlagValues[page][flag]);
  }
  FinishWriteCommand(result);
}

void WriteSelectedPageCommand() {
  if (OpenTargetFile() != 0) return;
  FinishWriteCommand(WritePage(Window().SelectedPage()));
}

void WriteAllPagesCommand() {
  if (OpenTargetFile() != 0) return;
  FinishWriteCommand(WriteAllPages());
}
