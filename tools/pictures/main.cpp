// Saves PNG pictures of the main window in each state the picture states
// name, signed in as a user of a running register server (config.xml of the
// current folder names it), on the offscreen platform unless another is set.
//
//   register-pictures LOGON PASSWORD OUTPUT_FOLDER [STATE_PREFIX]

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>

#include "Animations.h"
#include "Application.h"
#include "Connection.h"
#include "FileSizeLimit.h"
#include "Fonts.h"
#include "Formatting.h"
#include "GrayOut.h"
#include "InterfaceFactory.h"
#include "MainFrame.h"
#include "MainModes.h"
#include "MessageForm.h"
#include "PictureStates.h"
#include "Program.h"
#include "RecordList.h"
#include "Session.h"
#include "TDrawGrid.h"
#include "TListPage.h"
#include "TfrmMain.h"
#include "TfrmTable.h"
#include "WorkingFolders.h"
#include "sortmenu/TfrmMenuSort.h"

namespace {

// The main window with the windows that lie over it and are not faded out
// (the sort popup), as the screen shows them.
QPixmap GrabMainWindow(QWidget& mainForm) {
  QPixmap picture = mainForm.grab();
  QPainter painter(&picture);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == &mainForm || !window->isVisible() || AlphaBlendValue(window) == 0) continue;
    // The pick-list covers the work area in front of the main window, and a
    // drop-down (the date box's calendar) lies over the box it belongs to.
    const bool pickList = window->objectName() == QLatin1String("frmTable");
    const bool dropDown = window->windowType() == Qt::Popup;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint) && !pickList && !dropDown) continue;
    painter.setOpacity(AlphaBlendValue(window) / 255.0);
    painter.drawPixmap(window->pos() - mainForm.pos(), window->grab());
  }
  return picture;
}

// Back to the list look: no task, the menu and the search panel parked.
void ReturnToList() {
  ClientCancelClick();
  HideMenu();
  SettleWindows();
  TListPage* page = frmMain->tsList;
  page->dgList->setFocus();
  SettleWindows();
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  if (argc < 4) {
    std::fprintf(stderr, "usage: register-pictures LOGON PASSWORD OUTPUT_FOLDER [STATE_PREFIX]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  KeepNumbersInCLocale();
  InitializeDataModelModule();
  InitializeFormats();
  InitializeClientAppData();
  InitializeAnimationModule();
  InitializeGrayOut();
  RegisterApplicationFonts();
  SetApplicationTitle(QString::fromStdString(AppTitle));

  if (!ConnectToServer(cmNormal)) {
    std::fprintf(stderr, "register-pictures: the server at %s:%s does not answer\n", ServerAddress.c_str(),
                 ServerPort.c_str());
    return 1;
  }
  if (!LoginUser(QString::fromLocal8Bit(argv[1]).toStdString(), argv[2])) {
    std::fprintf(stderr, "register-pictures: the login was refused\n");
    return 1;
  }
  const QDir output(QString::fromLocal8Bit(argv[3]));
  QDir().mkpath(output.path());
  const QString prefix = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();

  TfrmMessage message;
  frmMessage = &message;
  // A message the states cause is answered at once and shows in no picture.
  TfrmMessage::ShownHook = [](TfrmMessage* form) { form->done(mrCancel); };
  TfrmMain mainForm;
  SetApplicationMainForm(&mainForm);
  ClientAfterLogin();
  TfrmTable table;
  TfrmMenuSort menuSort;
  mainForm.show();
  mainForm.activateWindow();
  SettleWindows();

  int saved = 0;
  for (const TPictureState& state : PictureStates()) {
    if (!prefix.isEmpty() && !QString::fromStdString(state.Name).startsWith(prefix)) continue;
    ReturnToList();
    state.Enter();
    SettleWindows();
    const QString file = output.filePath(QString::fromStdString(state.Name) + QStringLiteral(".png"));
    if (!GrabMainWindow(mainForm).save(file)) {
      std::fprintf(stderr, "register-pictures: cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
    ++saved;
    if (state.Leave) state.Leave();
  }
  SetApplicationMainForm(nullptr);
  frmMessage = nullptr;
  TfrmMessage::ShownHook = {};
  FinalizeClientAppData();
  return saved > 0 ? 0 : 1;
}
