#include "platform/ui_font.h"

#include <QFontDatabase>
#include <QStringList>

QString UiFontFamily() {
  static const QString family = [] {
    // One listing of the installed families for all the names: asking for
    // each name on its own lists them again and also runs it through the
    // font configuration's substitution rules.
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPA Pゴシック"}) {
      const QString family = QString::fromUtf8(name);
      if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return QString();
  }();
  return family;
}

QFont UiFont(int pixelHeight) {
  QFont font;
  if (!UiFontFamily().isEmpty()) font.setFamily(UiFontFamily());
  font.setPixelSize(pixelHeight);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}
