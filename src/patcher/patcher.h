#pragma once
// The target file patcher: choosing the target file and writing flag values
// into it, one byte per flag at the flag's offset.
#include <cstdint>
#include <string>

// What the patcher needs of the window. The main window installs one; the
// tests install their own.
class PatcherWindow {
public:
  virtual ~PatcherWindow() = default;
  // The target path field's whole text, as the system's path bytes.
  virtual std::string TargetPath() = 0;
  virtual void SetTargetPath(const std::string& path) = 0;
  // Sets the shared open dialog's title and filter index, shows it, and on
  // confirmation returns true with the chosen full path.
  virtual bool ShowOpenDialog(const std::string& title, int filterIndex, std::string& path) = 0;
  // Selected page (tab) and flag (list item); -1 for none.
  virtual int SelectedPage() = 0;
  virtual int SelectedFlag() = 0;
  // The modal error box: caption "エラー", OK only, no icon. UTF-8 text.
  virtual void ShowError(const std::string& message) = 0;
};
// Installs the window that SelectTargetFile, OpenTargetFile and the write
// commands work through; null takes it away. One must be installed before
// they run: without one they end the program with a message on standard
// error. The other functions need none.
void SetPatcherWindow(PatcherWindow* window);

extern const char* const TargetOpenFailedMessage;   // "ﾀｰｹﾞｯﾄﾌｧｲﾙが開けませんでした。"
extern const char* const TargetWriteFailedMessage;  // "ﾀｰｹﾞｯﾄﾌｧｲﾙに書き込めませんでした。"

// Shows the open dialog ("Open save-data file.", filter 2) and puts the
// chosen path into the target field. 0, or -1 when it was cancelled.
int SelectTargetFile();
// Opens the path of the target field for reading and writing, as
// os::File::OpenForUpdate opens a file: one that exists, never created or
// shortened; one that nobody may write is refused, also for root. A target
// still open is closed first. 0, or TargetOpenFailedMessage shown and -1.
int OpenTargetFile();
// Closes the file. Returns 0, or -1 when the close failed; does nothing
// and returns 0 when it is not open.
int CloseTargetFile();
// Each writes into the open target through the one ByteWriter: nothing
// when the target is not open or an offset lies at or beyond the file size
// limit, else byte by byte in declaration order up to the first failed
// write. 0, or -1 on failure. WriteFlagByte writes the low 8 bits of
// `value`; WritePage writes every declared flag of `page` (nothing for a
// page that is not there), WriteAllPages those of every page.
int WriteFlagByte(int32_t offset, int32_t value);
int WritePage(int page);
int WriteAllPages();

// The write commands, as the three buttons run them: the target is opened
// (a failure is reported by OpenTargetFile and ends the command), written
// and closed, a failed write or close reported with TargetWriteFailedMessage. The selected flag
// or page is written only when it is declared: with none, the target is
// opened and closed and nothing is written.
void WriteSelectedFlagCommand();
void WriteSelectedPageCommand();
void WriteAllPagesCommand();
