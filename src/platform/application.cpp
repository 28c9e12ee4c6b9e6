#include "platform/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QTranslator>

#include "platform/classic_style.h"
#include "platform/form.h"
#include "platform/message_box.h"
#include "platform/path_text.h"
#include "text/exceptions.h"

TApplication* Application = nullptr;

namespace {
const char* const* g_mainIconXpm = nullptr;
QApplication* g_ownQt = nullptr;
int g_qtArgc = 1;
char* g_qtArgv[2] = {nullptr, nullptr};

// Qt's own texts (the file dialog, the edit fields' context menus) in the
// system's language, as every Qt program shows them; the program's own texts
// are fixed and take no translation. A shared Qt has its translations in
// files beside it; the static one of the Windows build carries the Japanese
// one inside the program (ToolkitTranslationsResource).
void LoadToolkitTranslation() {
  static QPointer<QTranslator> translator;  // owned by the Qt application
  if (translator) return;
  translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QString::fromLatin1(ToolkitTranslationsResource)))
    QCoreApplication::installTranslator(translator);
}

}  // namespace

void TApplication::RegisterMainIcon(const char* const* xpm) { g_mainIconXpm = xpm; }

TApplication::TApplication(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
  if (args_.empty()) args_.emplace_back("qmtedit");
  if (!QApplication::instance()) {
    // Qt sees only the program name: every argument is the program's own.
    static std::string argv0;
    argv0 = args_[0];
    g_qtArgv[0] = argv0.data();
    g_ownQt = new QApplication(g_qtArgc, g_qtArgv);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  LoadToolkitTranslation();
  // The classic look the layout was drawn for: captions on group box frames.
  if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE")) QApplication::setStyle(new ClassicStyle);
#ifdef _WIN32
  // The program file's name without ".exe"; the arguments are UTF-8 here.
  title_ = QFileInfo(PathToText(args_[0])).fileName();
  if (title_.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) title_.chop(4);
#else
  title_ = QFileInfo(QString::fromLocal8Bit(args_[0].c_str())).fileName();
#endif
  if (g_mainIconXpm) icon_ = QIcon(QPixmap(g_mainIconXpm));
  Application = this;
}

TApplication::~TApplication() {
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) delete *it;
  forms_.clear();
  if (Application == this) Application = nullptr;
  delete g_ownQt;
  g_ownQt = nullptr;
}

void TApplication::Adopt(TForm* form) {
  forms_.push_back(form);
  if (!mainForm_) mainForm_ = form;
  Dispatch([form] { form->DoCreate(); });
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->show();
  QApplication::exec();
}

int TApplication::MessageBox(const QString& text, const QString& caption, int flags) {
  return ShowMessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& e) {
  MessageBox(QString::fromUtf8(e.what()) + QLatin1Char('.'), title_, MB_OK | MB_ICONERROR);
}

QWidget* ModalOwner() {
  if (!Application || !Application->MainForm()) return nullptr;
  QWidget* main = Application->MainForm();
  return main->isVisible() ? main : nullptr;
}

void Dispatch(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    if (Application) Application->ShowException(e);
  } catch (...) {
    if (Application) Application->ShowException(Exception("Unknown error"));
  }
}
