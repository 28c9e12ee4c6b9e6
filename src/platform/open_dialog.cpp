#include "platform/open_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/application.h"

Seam<ShownOpenDialog, std::optional<QString>> OpenDialogSeam;

namespace {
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

bool TOpenDialog::Execute() {
  const std::optional<QString> answer =
      OpenDialogSeam.Show({Title, Filter, FilterIndex, FileName, Options}, std::nullopt, [this] { return ShowReal(*this); });
  if (!answer) return false;
  FileName = QFileInfo(*answer).absoluteFilePath();
  return true;
}
