#pragma once
// Fixtures of the window tests. GuiFixture: a temporary current directory
// (config.xml is read and written there) that is also the session's runtime
// folder of the single-instance lock, and the window globals reset after each
// test. SeededServerFixture adds a running register server with one
// organisation and one of its users, and config.xml pointing at it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Connection.h"
#include "GrayOut.h"
#include "MessageForm.h"
#include "Options.h"
#include "ScopedTempDir.h"
#include "Session.h"
#include "TestServer.h"
#include "WorkingFolders.h"
#include "WorkingFoldersLock.h"

// Readable failure messages for the positions and sizes the tests compare.
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << "(" << point.x() << ", " << point.y() << ")"; }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }

// The user that the seeded server lets in, as the login window delivers it.
inline const QString kUserLogin = QStringLiteral("ИВАНОВ");
inline const QString kUserPassword = QStringLiteral("SECRET7");

// What one showing of the message window displayed.
struct TShowing {
  TMsgType Kind = msgtPreview;
  QString Caption;
  QString Text;  // the error page's or the question page's text
  bool LocaleShown = false;
  QSize Size;
};

inline TShowing ReadShowing(TfrmMessage* form) {
  TShowing showing;
  showing.Kind = form->MsgType();
  showing.Caption = form->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
  const QString textLabel = showing.Kind == msgtButton ? QStringLiteral("lblMessage") : QStringLiteral("lblError");
  showing.Text = form->findChild<QLabel*>(textLabel)->text();
  showing.LocaleShown = form->findChild<QLabel*>(QStringLiteral("lblLocale"))->isVisibleTo(form);
  showing.Size = form->size();
  return showing;
}

// Presses a key on the widget that has the focus in the form (the form
// itself when no control has it), as a user would.
inline void PressKey(TfrmMessage* form, Qt::Key key) {
  QWidget* target = form->focusWidget() ? form->focusWidget() : form;
  QTest::keyClick(target, key);
}

// Types text into a widget key by key, as a keyboard of any layout would
// (QTest::keyClicks takes Latin-1 characters only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session and GUI test programs share data/ and export/ beside them.
    Folders_ = std::make_unique<WorkingFoldersLock>(std::initializer_list<const char*>{"data", "export"});
    chmod(Cwd.Path().c_str(), 0700);
    PreviousRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Cwd.Path().string()));
    TfrmMessage::PixelsPerInchOverride = 96;
    // A test that fails inside a modal window must not hang the run.
    Watchdog_ = std::make_unique<QTimer>();
    Watchdog_->setSingleShot(true);
    QObject::connect(Watchdog_.get(), &QTimer::timeout, [] {
      ADD_FAILURE() << "a modal window was still open after 60 s";
      for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->done(2);
    });
    Watchdog_->start(60000);
  }

  void TearDown() override {
    Watchdog_.reset();
    TfrmMessage::ShownHook = {};
    TfrmMessage::PixelsPerInchOverride = 0;
    HideGrayOut();
    FreeSession();
    FinalizePaths();
    CurrentMO = 0;
    qputenv("XDG_RUNTIME_DIR", PreviousRuntimeDir_);
    Folders_.reset();
  }

  void WriteConfig(const std::string& host, const std::string& port, int32_t mo) {
    Cwd.Write("config.xml", "<config><connection><ip>" + host + "</ip><port>" + port + "</port><mo_id>" +
                                std::to_string(mo) + "</mo_id></connection></config>");
  }

  // The mo_id that config.xml holds now; -1 when the element is missing.
  int ConfigMO() const {
    const std::string text = Cwd.Read("config.xml");
    const auto start = text.find("<mo_id>");
    const auto end = text.find("</mo_id>");
    if (start == std::string::npos || end == std::string::npos) return -1;
    return std::stoi(text.substr(start + 7, end - start - 7));
  }

  // Records every showing of a message window and answers it with
  // `answer`, which gets the showing's number from 0.
  void AnswerShowings(std::function<void(TfrmMessage*, int)> answer) {
    TfrmMessage::ShownHook = [this, answer](TfrmMessage* form) {
      Showings.push_back(ReadShowing(form));
      answer(form, static_cast<int>(Showings.size()) - 1);
    };
  }

  ScopedTempDir Cwd{true};
  std::vector<TShowing> Showings;

 private:
  std::unique_ptr<QTimer> Watchdog_;
  QByteArray PreviousRuntimeDir_;
  std::unique_ptr<WorkingFoldersLock> Folders_;
};

class SeededServerFixture : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    AdminModel_ = CreateDataModel();
    Admin = std::make_unique<TSQLHttpClient>(Server.Host(), Server.PortText(), *AdminModel_);
    ASSERT_TRUE(Admin->SetUser(AdminLogonName, AdminPassword)) << Server.LogText();

    TSQLMO mo;
    mo.Name = "ГБУЗ ТЕСТОВАЯ БОЛЬНИЦА";
    mo.Login = "TEST";
    MOID = Admin->Add(mo);
    ASSERT_NE(MOID, 0) << Admin->LastErrorMessage();

    TSQLUser user;
    user.LogonName = kUserLogin.toStdString();
    user.DisplayName = user.LogonName;
    user.SetPasswordPlain(kUserPassword.toStdString());
    user.GroupRights = 3;  // the User group of a fresh server
    user.MO = MOID;
    user.Role = urMO;
    user.DateB = 42000;
    ASSERT_NE(Admin->Add(user), 0) << Admin->LastErrorMessage();

    // The version as the client's own maintenance mode writes it.
    SetVersionText("1,7");
    WriteConfig(Server.Host(), Server.PortText(), 0);
  }

  TID VersionRowID() {
    TSQLOptions option;
    Admin->Retrieve("Name = ?", {BoundText("version")}, option);
    return option.ID;
  }

  void SetVersionText(const std::string& text) {
    TSQLOptions option;
    Admin->Retrieve("Name = ?", {BoundText("version")}, option);
    option.Name = "version";
    option.MO = 0;
    option.Value = text;
    if (option.ID != 0)
      ASSERT_TRUE(Admin->Update(option)) << Admin->LastErrorMessage();
    else
      ASSERT_NE(Admin->Add(option), 0) << Admin->LastErrorMessage();
  }

  void DeleteVersionRow() {
    const TID id = VersionRowID();
    ASSERT_NE(id, 0);
    ASSERT_TRUE(Admin->Delete(TSQLOptions::Descriptor(), id)) << Admin->LastErrorMessage();
  }

  // Connects the session globals to the server as the program does at start.
  void Connect() { ASSERT_TRUE(ConnectToServer(cmNormal)) << Server.LogText(); }

  TestServer Server;
  std::unique_ptr<TSQLModel> AdminModel_;  // outlives the client that uses it
  std::unique_ptr<TSQLHttpClient> Admin;
  TID MOID = 0;
};
