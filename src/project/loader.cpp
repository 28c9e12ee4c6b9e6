#include "project/loader.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "project/tables.h"

namespace {

LoaderWindow* Window = nullptr;
LoadObserver* Observer = nullptr;  // only while a load runs
int StopLine = 0;
LoadStopTexts StopTexts;

// The document sections of the load in progress, per page: the lines of
// ProjectLines that each spans. They go into PageDocs once the walk is done.
struct DocPart {
  int first;
  int lines;
};
struct DocParts {
  std::vector<DocPart> parts;
  int lines = 0;
};
DocParts Documents[MaxPages];

void ForgetDocParts() {
  for (DocParts& doc : Documents) doc = DocParts();
}

// The text of lines first .. first + n - 1, to the start of the next line or
// to the end of the text: each line keeps its line end, so that an empty
// last line is cut again as one.
std::string_view LinesText(int first, int n) {
  const std::string_view text = ProjectLines->Text().bytes;
  const char* start = ProjectLines->Line(first).data();
  const char* stop =
      first + n < ProjectLines->Count() ? ProjectLines->Line(first + n).data() : text.data() + text.size();
  return {start, static_cast<size_t>(stop - start)};
}

// Taking the document lines' entries from ProjectLines made "qmt check" on a
// 256 MiB project of document lines take 1.48 times the processor time of
// the read-and-count floor, against 1.84 times for cutting their text again.
// But it holds two entries for each document line for a moment, so it is
// done only where they fit in half the text's size, as a load's memory
// allows; a file of many short document lines has its sections cut again
// once the table of the file's lines is gone.
void AddDocuments() {
  const SharedText text = ProjectLines->Text();
  size_t lines = 0;
  for (const DocParts& doc : Documents) lines += static_cast<size_t>(doc.lines);
  if (lines * sizeof(std::string_view) <= text.bytes.size() / 2) {
    for (int p = 0; p < MaxPages; ++p) {
      PageDocs[p]->Reserve(Documents[p].lines);
      for (const DocPart& part : Documents[p].parts) PageDocs[p]->AddLines(*ProjectLines, part.first, part.lines);
    }
    ProjectLines->Clear();
  } else {
    std::vector<std::string_view> texts[MaxPages];
    for (int p = 0; p < MaxPages; ++p) {
      for (const DocPart& part : Documents[p].parts) texts[p].push_back(LinesText(part.first, part.lines));
    }
    ProjectLines->Clear();
    for (int p = 0; p < MaxPages; ++p) {
      PageDocs[p]->Reserve(Documents[p].lines);
      for (std::string_view part : texts[p]) PageDocs[p]->AddText(text, part);
    }
  }
}

bool LineIs(int cursor, std::string_view word) { return ProjectLines->Line(cursor) == word; }

// Empties the tables and the window as after a failed load, without a box.
void EmptyProjectAndWindow() {
  ClearFlagValues();
  FreePageLists();
  CreatePageLists();
  if (Window) Window->SetTabs(*PageNames);
  ProjectCredit = NotLoadedCredit;
  if (Window) {
    Window->SetTitleCaption("");
    Window->ShowFlagValue();
    Window->ShowPage(0);
  }
}

// The observer of one load, forgotten however the load ends.
struct ObserverScope {
  explicit ObserverScope(LoadObserver* observer) { Observer = observer; }
  ~ObserverScope() { Observer = nullptr; }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;
};

// Releases ProjectLines, and the document sections found in them, however
// the load ends.
struct ProjectLinesScope {
  ProjectLinesScope() { ProjectLines = std::make_unique<TStringList>(); }
  ~ProjectLinesScope() {
    ForgetDocParts();
    ProjectLines.reset();
  }
  ProjectLinesScope(const ProjectLinesScope&) = delete;
  ProjectLinesScope& operator=(const ProjectLinesScope&) = delete;
};

}  // namespace

void SetLoaderWindow(LoaderWindow* window) { Window = window; }

std::string LoadErrorMessage(int code) {
  switch (code) {
    case ErrEndOfFile:
      return "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの終端に達しました。";
    case ErrBadOffset:
      return "ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙの文法に異常があります。\nｵﾌｾｯﾄが整数ではありません。";
    case ErrTooManyPages:
      return "これ以上ﾍﾟｰｼﾞﾃﾞｰﾀは増やせません。";
    case ErrTooManyFlags:
      return "これ以上ﾌﾗｸﾞﾃﾞｰﾀは増やせません。";
    default:
      return "";
  }
}

int LoadStopLine() { return StopLine; }

const LoadStopTexts& LoadStopText() { return StopTexts; }

int LoadProject(LoadObserver* observer) {
  StopLine = 0;
  StopTexts = {};
  int result;
  {
    ObserverScope watched(observer);
    ProjectLinesScope lines;
    ProjectCredit.clear();
    try {
      result = ParseProject();
    } catch (...) {
      // The file could not be read (or memory ran out): the tables are
      // already emptied, so the window must not go on showing the old
      // project. The caller reports the exception.
      ProjectLines.reset();
      EmptyProjectAndWindow();
      throw;
    }
  }
  if (result < 0) ResetProject(result);
  return result;
}

int ParseProject() {
  int page = -1;
  ClearFlagValues();
  FreePageLists();
  CreatePageLists();
  ProjectLines->LoadFromFile(ProjectFileName);
  const int count = ProjectLines->Count();
  if (Observer) Observer->LinesRead(*ProjectLines);
  int cursor = 0;
  int last_read = count;
  while (cursor < count) {
    if (LineIs(cursor, "#copy")) {
      // On the last line there is nothing to take: the text stays.
      if (cursor + 1 < count) {
        CopyToTextBuffer(ProjectCredit, ProjectLines->Line(++cursor));
        if (Observer) Observer->TakenText(cursor);
      }
    } else if (LineIs(cursor, "#title")) {
      if (cursor + 1 < count) {
        CopyToTextBuffer(ProjectTitle, ProjectLines->Line(++cursor));
        if (Observer) Observer->TakenText(cursor);
      }
    } else if (LineIs(cursor, "#tab")) {
      ++cursor;
      int result = ParseTabSection(cursor, count);
      if (result < 0) {
        StopLine = std::min(cursor + 1, count);
        if (cursor < count) {
          StopTexts.line = ProjectLines->Line(cursor).substr(0, LoadStopTextBytes);
          StopTexts.before = ProjectLines->Line(cursor - 1).substr(0, LoadStopTextBytes);
        }
        return result;
      }
      page = result;
    } else if (LineIs(cursor, "#doc")) {
      ++cursor;
      ParseDocSection(cursor, count, page);
    } else if (LineIs(cursor, "#end")) {
      if (Observer) Observer->EndLine(cursor);
      last_read = cursor + 1;
      cursor = count;
    } else if (Observer) {
      Observer->IgnoredLine(cursor);
    }
    ++cursor;
  }
  StopLine = last_read;
  AddDocuments();

  if (Window) {
    Window->SetTitleCaption(ProjectTitle);
    Window->SetTabs(*PageNames);
    Window->RepaintTabs();
    Window->ShowPage(0);
    Window->ShowFlagValue();
  }
  return 0;
}

int ParseTabSection(int& cursor, int count) {
  const int page = AddPage(cursor, count);
  if (page < 0) return page;
  for (;;) {
    ++cursor;
    if (cursor >= count) return ErrEndOfFile;
    if (ProjectLines->Line(cursor).starts_with('#')) {
      --cursor;
      return page;
    }
    const int flag = AddFlag(cursor, count, page);
    if (flag < 0) return flag;
    ++cursor;
    if (cursor >= count) return ErrEndOfFile;
    const int offset = ReadOffset(cursor, FlagOffsets[page][flag]);
    if (offset < 0) return offset;
    if (Observer) Observer->FlagOffset(cursor, page, flag, offset);
  }
}

void ParseDocSection(int& cursor, int count, int page) {
  if (page < 0) {
    if (Observer) Observer->DocSection(cursor - 1, page, cursor, cursor, false);
    return;
  }
  int end = cursor;
  while (end < count && !LineIs(end, "#eodoc")) ++end;
  if (end > cursor) {
    Documents[page].parts.push_back({cursor, end - cursor});
    Documents[page].lines += end - cursor;
  }
  if (Observer) Observer->DocSection(cursor - 1, page, cursor, end, end < count);
  cursor = end;
}

int AddPage(int& cursor, int count) {
  if (SkipBlankLines(cursor, count) < 0) return ErrEndOfFile;
  if (PageNames->Count() >= MaxPages) return ErrTooManyPages;
  const int page = PageNames->Add(ProjectLines->Line(cursor));
  if (Observer) Observer->PageName(cursor, page);
  return page;
}

int AddFlag(int& cursor, int count, int page) {
  if (SkipBlankLines(cursor, count) < 0) return ErrEndOfFile;
  if (FlagNames[page]->Count() >= MaxFlags) return ErrTooManyFlags;
  const int flag = FlagNames[page]->Add(ProjectLines->Line(cursor));
  if (Observer) Observer->FlagName(cursor, page, flag);
  return flag;
}

int ReadOffset(int cursor, int32_t& destination) {
  int32_t value = 0;
  // A negative offset is as bad as no number: no such byte exists.
  if (!ParseOffsetText(ProjectLines->Line(cursor), value) || value < 0) value = ErrBadOffset;
  destination = value;
  return value;
}

int SkipBlankLines(int& cursor, int count) {
  for (;;) {
    if (cursor >= count) return ErrEndOfFile;
    if (!ProjectLines->Line(cursor).empty()) return 0;
    ++cursor;
  }
}

void ResetProject(int code) {
  const std::string message = LoadErrorMessage(code);
  EmptyProjectAndWindow();
  if (Window) Window->ShowLoadError(message);
}
