#include "Program.h"

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Animations.h"
#include "Application.h"
#include "Connection.h"
#include "Errors.h"
#include "Fonts.h"
#include "Formatting.h"
#include "GrayOut.h"
#include "InterfaceFactory.h"
#include "LanguageSetting.h"
#include "MainFrame.h"
#include "MessageForm.h"
#include "Options.h"
#include "Session.h"
#include "SingleInstance.h"
#include "TfrmMain.h"
#include "TfrmTable.h"
#include "sortmenu/TfrmMenuSort.h"
#include "WorkingFolders.h"

float ServerVersion = 0;
TfrmMessage* frmMessage = nullptr;

namespace {

// The client's own version as the comparison sees it: a 32-bit float.
constexpr float kAppVersion = static_cast<float>(AppVersion);

// The starts of the program's modules, in the order the ends undo them.
void StartModules() {
  InitializeDataModelModule();
  InitializeFormats();
  InitializeClientAppData();
  InitializeAnimationModule();
  InitializeGrayOut();
  InitializeLanguageModule();
}

void EndModules() {
  FinalizeLanguageModule();
  FinalizeClientAppData();
  FinalizePaths();
}

// The forms the application owns; freed before the module ends run, so the
// session is written and signed out after every window is gone.
class TApplicationForms {
 public:
  ~TApplicationForms() { Free(); }
  template <typename TForm>
  TForm* Create() {
    Forms_.push_back(std::make_unique<TForm>());
    return static_cast<TForm*>(Forms_.back().get());
  }
  void Free() {
    frmMessage = nullptr;
    SetApplicationMainForm(nullptr);
    while (!Forms_.empty()) Forms_.pop_back();
  }

 private:
  std::vector<std::unique_ptr<QWidget>> Forms_;
};

// Runs the module ends when the start path is left, by any way.
struct TModuleEnds {
  ~TModuleEnds() { EndModules(); }
};

// The version text that no conversion reads is shown as stored: the user
// is told to update all the same, and the start-up does not end unhandled.
QString StoredVersionText() {
  return QString::fromStdString(ValueToText(GetOption("version", CurrencyValue(1.7), 0)));
}

// False when the server requires a newer client; the user has been told.
bool CheckServerVersion() {
  QString required;
  try {
    ServerVersion = GetServerVersion();
    // A value that does not compare (not a number) stops like a higher one.
    if (ServerVersion <= kAppVersion) return true;
    required = QString::fromStdString(FormatFixedPoint(3, ServerVersion));
  } catch (const EConvertError&) {
    required = StoredVersionText();
  }
  frmMessage->ShowModalForm(msgtError, QStringLiteral("Внимание"),
                            QString::fromUtf8(OutdatedVersionText) + required);
  return false;
}

}  // namespace

int RunApplication() {
  StartModules();
  TModuleEnds moduleEnds;
  RegisterApplicationFonts();
  InstallQtTranslations();
  SetApplicationTitle(QString::fromStdString(AppTitle));
  EnsureSingleInstance(QString::fromStdString(AppTitle));

  TApplicationForms forms;
  frmMessage = forms.Create<TfrmMessage>();
  if (!ConnectToServer(cmNormal)) {
    frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                              QString::fromStdString(GetServerNotAnsweringText()));
  } else if (CheckServerVersion()) {
    if (frmMessage->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()) == mrOk) {
      // The first window created after the login is the main window; every
      // message from here on goes through a second message window.
      SetApplicationMainForm(forms.Create<TfrmMain>());
      frmMessage = forms.Create<TfrmMessage>();
      ClientAfterLogin();
      forms.Create<TfrmTable>();
      forms.Create<TfrmMenuSort>();
      frmMain->show();
    }
  }

  // The message loop runs only while there is a main window to close.
  if (ApplicationMainForm()) {
    QApplication::exec();
    // The window system's own quit after the last window closed may still
    // be queued; it must not end a later loop of this application object.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
  }
  forms.Free();
  return 0;
}

void RunProgram(int argc, char** argv) {
  int exitCode = 0;
  {
    QApplication application(argc, argv);
    KeepNumbersInCLocale();
    try {
      exitCode = RunApplication();
    } catch (const std::exception& error) {
      // The module ends have run; the user learns why the program stops.
      ShowApplicationException(error);
      exitCode = 1;
    }
  }
  std::exit(exitCode);
}
