/*
 * Shows a modal message box through MessageBoxSeam, with the critical icon only when MB_ICONERROR
 * is set; the box offers only OK, so its answer is always IDOK.
 */
#include "platform/message_box.h"

#include <QMessageBox>

#include "platform/application.h"

Seam<ShownMessageBox, int> MessageBoxSeam;

int ShowMessageBox(const QString& text, const QString& caption, int flags) {
  return MessageBoxSeam.Show({text, caption, flags}, IDOK, [&] {
    QMessageBox box(flags & MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Ok, ModalOwner());
    box.setWindowModality(Qt::ApplicationModal);
    if (Application && !Application->Icon().isNull()) box.setWindowIcon(Application->Icon());
    box.exec();
    return int{IDOK};
  });
}
