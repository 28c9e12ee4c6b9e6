#include "platform/open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/application.h"

Seam<ShownOpenDialog, std::optional<QString>> OpenDialogSeam;

namespace {
std::optional<QString> ShowReal(TOpenDialog& d) {
  QFileDialog dialog(ModalOwner(), d.Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The type list shows each name alone, exactly as the filter gives it;
  // the patterns ride along in parentheses that the dialog hides.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((d.Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  // "Name|pattern;...|Name|pattern;..."
  const QStringList parts = d.Filter.split(QLatin1Char('|'));
  QStringList names, filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" is every file here, also a name without a dot; Qt's needs a dot.
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    names << parts[i].trimmed();
    filters << parts[i] + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  dialog.setNameFilters(filters);
  if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[d.FilterIndex - 1]);
  if (!d.FileName.isEmpty()) {
    const QFileInfo info(d.FileName);
    if (info.isAbsolute()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  if (const qsizetype chosen = names.indexOf(dialog.selectedNameFilter()); chosen >= 0) d.FilterIndex = int(chosen) + 1;
  return dialog.selectedFiles().first();
}
}  // namespace

bool TOpenDialog::Execute() {
  const std::optional<QString> answer =
      OpenDialogSeam.Show({Title, Filter, FilterIndex, FileName, Options}, std::nullopt, [this] { return ShowReal(*this); });
  if (!answer) return false;
  // In the system's own form: C:\saves\x.sav on Windows.
  FileName = QDir::toNativeSeparators(QFileInfo(*answer).absoluteFilePath());
  return true;
}
