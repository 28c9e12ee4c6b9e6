// The floor of qmtedit's start-up and idle memory: a plain Qt program that
// shows the window qmtedit shows (the same controls in the same places, the
// same labels, menus and icon, in the same style and fonts) and makes the
// hidden about box as qmtedit does, with plain Qt widgets and nothing else:
// no project loader, no handlers, no translation, no style of its own.
//   plain_window [TEXTS]
// TEXTS is a UTF-8 file of lines "KEY<tab>TEXT" with the texts a loaded
// project puts into the window (KEY title, tab, flag, doc or target), for the
// start with a project; the page's document and flag names are those of the
// first page.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>

#include "platform/ui_font.h"

#include "app/mainicon.xpm"

namespace {

struct Texts {
  QString title;
  QStringList tabs;
  QStringList flags;
  QStringList doc;
  QString target;
};

Texts ReadTexts(const char* path) {
  Texts texts;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return texts;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const qsizetype tab = raw.indexOf('\t');
    if (tab < 0) continue;
    const QByteArray key = raw.left(tab);
    const QString text = QString::fromUtf8(raw.mid(tab + 1));
    if (key == "title") texts.title = text;
    if (key == "tab") texts.tabs << text;
    if (key == "flag") texts.flags << text;
    if (key == "doc") texts.doc << text;
    if (key == "target") texts.target = text;
  }
  return texts;
}

template <typename W>
W* Place(W* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Label(QWidget* parent, int left, int top, int width, int height, const QString& text) {
  return Place(new QLabel(text, parent), left, top, width, height);
}

QPushButton* Button(QWidget* parent, int left, int top, int width, int height, const QString& text) {
  return Place(new QPushButton(text, parent), left, top, width, height);
}

QGroupBox* Group(QWidget* parent, int left, int top, int width, int height, const QString& text) {
  return Place(new QGroupBox(text, parent), left, top, width, height);
}

QFrame* Bevel(QWidget* parent, int left, int top, int width, int height) {
  auto* bevel = Place(new QFrame(parent), left, top, width, height);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  return bevel;
}

// A fixed-size window whose client area is `width` x `height`.
QWidget* Client(QMainWindow& window, int width, int height) {
  auto* client = new QWidget(&window);
  client->setFixedSize(width, height);
  window.setCentralWidget(client);
  window.setFont(UiFont(12));
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  return client;
}

void MakeMainWindow(QMainWindow& window, const Texts& texts, const QIcon& icon) {
  QWidget* w = Client(window, 312, 302);
  QLabel* title = Label(w, 0, 5, 312, 16, texts.title);
  title->setFont(UiFont(16));
  title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  Bevel(w, 0, 0, 312, 5);
  // The tab strip over the top edge of the pages' frame.
  auto* pageFrame = new QFrame(w);
  pageFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  auto* tabs = new QTabBar(w);
  tabs->setDrawBase(false);
  tabs->setExpanding(false);
  for (const QString& tab : texts.tabs) tabs->addTab(tab);
  const int tabsHeight = tabs->count() > 0 ? tabs->sizeHint().height() : 1;
  tabs->setGeometry(4, 64, 305, tabsHeight);
  pageFrame->setGeometry(4, 64 + tabsHeight - 1, 305, 213 - tabsHeight + 1);
  Button(w, 232, 280, 73, 21, QStringLiteral("全部変更"));
  QGroupBox* targetBox = Group(w, 4, 24, 305, 37, QStringLiteral("Targt Savedata File"));
  Place(new QLineEdit(texts.target, targetBox), 4, 12, 253, 20);
  Button(targetBox, 260, 12, 41, 21, QStringLiteral("参照"));
  QGroupBox* flagBox = Group(w, 8, 88, 153, 77, QStringLiteral("Target Flag"));
  auto* flags = Place(new QComboBox(flagBox), 12, 20, 129, 20);
  flags->addItems(texts.flags);
  QGroupBox* valueBox = Group(w, 168, 88, 129, 77, QStringLiteral("Offset"));
  Label(valueBox, 8, 20, 28, 12, QStringLiteral("１０進"))->setBuddy(Place(new QLineEdit(QStringLiteral("0"), valueBox), 44, 16, 73, 20));
  Label(valueBox, 8, 48, 28, 12, QStringLiteral("１６進"))->setBuddy(Place(new QLineEdit(QStringLiteral("0"), valueBox), 44, 44, 73, 20));
  QGroupBox* docBox = Group(w, 8, 168, 289, 73, QStringLiteral("Document"));
  auto* doc = Place(new QPlainTextEdit(docBox), 4, 12, 281, 57);
  doc->setReadOnly(true);
  doc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  doc->setPlainText(texts.doc.join(QLatin1Char('\n')));
  Button(w, 176, 248, 121, 21, QStringLiteral("このページだけ変更"));
  Button(w, 80, 136, 73, 21, QStringLiteral("ここだけ変更"));

  QMenu* file = window.menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->addAction(QStringLiteral("ﾌﾟﾛｼﾞｪｸﾄﾌｧｲﾙを開く(&O)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addAction(QStringLiteral("ﾀｰｹﾞｯﾄﾌｧｲﾙを開く"));
  file->addSeparator();
  file->addAction(QStringLiteral("終了(&Q)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  window.menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"))->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
  window.setWindowTitle(QStringLiteral("トルメリア"));
  window.setWindowIcon(icon);
}

// Made at start and never shown, as qmtedit's about box.
void MakeAboutBox(QMainWindow& window) {
  QWidget* w = Client(window, 219, 83);
  window.setWindowTitle(QStringLiteral("バージョン情報"));
  Label(w, 48, 8, 5, 16, QString())->setFont(UiFont(16));
  Label(w, 212, 24, 5, 12, QString());
  Label(w, 124, 36, 93, 12, QStringLiteral("(C)2026 qmtedit"));
  Button(w, 176, 60, 41, 21, QStringLiteral("&OK"));
  Label(w, 8, 0, 33, 33, QString());
  Label(w, 4, 56, 118, 12, QStringLiteral("Projectfile produce by..."));
  Bevel(w, 0, 52, 221, 5);
  Label(w, 12, 69, 4, 12, QString());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Windows"));
  const Texts texts = argc > 1 ? ReadTexts(argv[1]) : Texts();
  QMainWindow window;
  MakeMainWindow(window, texts, QIcon(QPixmap(mainicon_xpm)));
  QMainWindow about;
  MakeAboutBox(about);
  window.show();
  return QApplication::exec();
}
