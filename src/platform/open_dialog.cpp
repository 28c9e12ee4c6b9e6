#include "platform/open_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/application.h"

namespace {
std::deque<std::optional<QString>> g_answers;
std::vector<ShownOpenDialog> g_shown;
bool g_scripted = false;
std::function<void(const ShownOpenDialog&)> g_onUnscripted;

// One file type of "Name|pattern|...": the name as shown, the patterns as
// the dialog matches them.
struct FileType {
  QString name;
  QString patterns;
};

std::vector<FileType> FileTypes(const QString& filter) {
  std::vector<FileType> out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" is every file here, also a name without a dot; Qt's "*.*"
    // needs a dot.
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    out.push_back({parts[i], patterns.join(QLatin1Char(' '))});
  }
  return out;
}

std::optional<QString> ShowReal(TOpenDialog& d) {
  QFileDialog dialog(ModalOwner(), d.Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The type list shows each name alone, exactly as the filter gives it;
  // the patterns ride along in parentheses that the dialog hides.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((d.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  const std::vector<FileType> types = FileTypes(d.Filter);
  QStringList filters;
  for (const FileType& t : types) filters << t.name + QLatin1String(" (") + t.patterns + QLatin1Char(')');
  dialog.setNameFilters(filters);
  if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[d.FilterIndex - 1]);
  if (!d.FileName.isEmpty()) {
    const QFileInfo info(d.FileName);
    if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i].name.trimmed() == dialog.selectedNameFilter()) d.FilterIndex = static_cast<int>(i) + 1;
  return dialog.selectedFiles().first();
}
}  // namespace

namespace OpenDialogSeam {
void QueueAnswer(std::optional<QString> path) { g_answers.push_back(std::move(path)); }
const std::vector<ShownOpenDialog>& Shown() { return g_shown; }
void Clear() {
  g_shown.clear();
  g_answers.clear();
}
void SetScripted(bool scripted, std::function<void(const ShownOpenDialog&)> onUnscripted) {
  g_scripted = scripted;
  g_onUnscripted = std::move(onUnscripted);
}
int Pending() { return static_cast<int>(g_answers.size()); }
}  // namespace OpenDialogSeam

bool TOpenDialog::Execute() {
  ShownOpenDialog shown{Title, Filter, FilterIndex, FileName, Options};
  g_shown.push_back(shown);
  std::optional<QString> answer;
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
    if (answer) answer = QFileInfo(*answer).absoluteFilePath();
  } else if (g_scripted) {
    if (g_onUnscripted) {
      g_onUnscripted(shown);
    } else {
      std::fprintf(stderr, "unscripted open dialog: %s\n", qUtf8Printable(Title));
      std::abort();
    }
  } else {
    answer = ShowReal(*this);
  }
  if (!answer) return false;
  FileName = *answer;
  return true;
}
