// The start-up of the client: every way out of it ends with exit code 0 and
// shows what the user has to know; a second instance leaves the first alone.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "Animations.h"
#include "Application.h"
#include "GuiFixture.h"
#include "Program.h"
#include "SingleInstance.h"
#include "TRzEdit.h"
#include "TfrmMain.h"

namespace {

// A port on 127.0.0.1 that nothing listens on: connecting is refused at once.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

void CloseWithEsc(TfrmMessage* form, int) { PressKey(form, Qt::Key_Escape); }

void WaitUntilStill(TfrmMessage* form) {
  EXPECT_TRUE(QTest::qWaitFor([form] { return !IsAnimating(form); }, 5000));
}

const QString kOutdated = QString::fromUtf8(OutdatedVersionText);

}  // namespace

using ProgramTest = GuiFixture;

TEST_F(ProgramTest, ServerNotAnsweringShowsTheErrorAndEndsWritingConfig) {
  WriteConfig("127.0.0.1", std::to_string(ClosedPort()), 12);
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Return); });

  EXPECT_EQ(RunApplication(), 0);

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Kind, msgtError);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(Showings[0].Text, QString::fromStdString(GetServerNotAnsweringText()));
  EXPECT_FALSE(Showings[0].LocaleShown);
  // The module ends ran: config.xml is written anew with the organisation read at start.
  EXPECT_NE(Cwd.Read("config.xml").find("\t\t<mo_id>12</mo_id>"), std::string::npos) << Cwd.Read("config.xml");
}

using ProgramServerTest = SeededServerFixture;

struct VersionCase {
  const char* Name;
  const char* Stored;
  bool Passes;
  const char* Shown;  // the version at the end of the outdated-version text
};

class ProgramVersionTest : public SeededServerFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ProgramVersionTest, RequiredVersionDecidesWhetherTheLoginShows) {
  SetVersionText(GetParam().Stored);
  AnswerShowings(CloseWithEsc);

  EXPECT_EQ(RunApplication(), 0);

  ASSERT_EQ(Showings.size(), 1u);
  if (GetParam().Passes) {
    EXPECT_EQ(Showings[0].Kind, msgtLogin);
    EXPECT_EQ(Showings[0].Caption, QStringLiteral("Авторизация"));
  } else {
    EXPECT_EQ(Showings[0].Kind, msgtError);
    EXPECT_EQ(Showings[0].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Showings[0].Text, kOutdated + QString::fromUtf8(GetParam().Shown));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ProgramVersionTest,
                         ::testing::Values(VersionCase{"Higher", "1,72", false, "1.72"},
                                           VersionCase{"WholeNumber", "2", false, "2.00"},
                                           // Written under a locale whose separator is the point.
                                           VersionCase{"HigherWithAPoint", "1.72", false, "1.72"},
                                           VersionCase{"LowerWithAPoint", "1.5", true, ""},
                                           VersionCase{"Equal", "1,71", true, ""},
                                           VersionCase{"Lower", "1,5", true, ""},
                                           // A text no conversion reads is shown as stored.
                                           VersionCase{"Unreadable", "1.7.2", false, "1.7.2"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramServerTest, MissingVersionRowLetsTheLoginShow) {
  DeleteVersionRow();
  AnswerShowings(CloseWithEsc);

  EXPECT_EQ(RunApplication(), 0);

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Kind, msgtLogin);
}

namespace {

// The entries of the text box's context menu as the right button opens it,
// without the "&" marks and the shortcuts.
QStringList ContextMenuTexts(QLineEdit* box) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {};
  QStringList texts;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
  menu->close();
  return texts;
}

}  // namespace

// Qt's own texts read in Russian like the program's, on a desktop of any
// language (the tests run in the C locale).
TEST_F(ProgramServerTest, TheTextBoxesContextMenuIsInRussian) {
  QStringList texts;
  AnswerShowings([&texts](TfrmMessage* form, int) {
    texts = ContextMenuTexts(form->findChild<TRzEdit*>(QStringLiteral("edtLogin")));
    PressKey(form, Qt::Key_Escape);
  });

  EXPECT_EQ(RunApplication(), 0);

  EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(),
            "Отменить действие | Повторить действие | Вырезать | Копировать | Вставить | Удалить | Выделить всё");
}

// Without a readable catalogue the program runs on with Qt's texts as they are.
TEST_F(ProgramTest, AMissingOrBrokenTranslationIsNoFault) {
  EXPECT_FALSE(InstallQtTranslations(QString::fromStdString((Cwd.Path() / "missing").string())));
  Cwd.Write("qtbase_ru.qm", "not a catalogue");
  EXPECT_FALSE(InstallQtTranslations(QString::fromStdString(Cwd.Path().string())));
}

class ProgramLoginClosedTest : public SeededServerFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ProgramLoginClosedTest, ClosingTheLoginAfterAFailedAttemptWritesOrganisationZero) {
  const bool byEsc = GetParam();
  WriteConfig(Server.Host(), Server.PortText(), static_cast<int32_t>(MOID));
  AnswerShowings([byEsc](TfrmMessage* form, int) {
    WaitUntilStill(form);
    TypeText(form->findChild<TRzEdit*>(QStringLiteral("edtLogin")), QStringLiteral("никто"));
    PressKey(form, Qt::Key_Return);
    WaitUntilStill(form);
    if (byEsc)
      PressKey(form, Qt::Key_Escape);
    else
      QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("btnClose")), Qt::LeftButton);
  });

  EXPECT_EQ(RunApplication(), 0);

  EXPECT_EQ(Showings.size(), 1u);
  EXPECT_EQ(ConfigMO(), 0) << Cwd.Read("config.xml");
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramLoginClosedTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Esc" : "CloseButton"); });

TEST_F(ProgramServerTest, SuccessfulLoginShowsTheMainWindowUntilItIsClosed) {
  AnswerShowings([](TfrmMessage* form, int) {
    TypeText(form->findChild<TRzEdit*>(QStringLiteral("edtLogin")), kUserLogin);
    TypeText(form->findChild<TRzEdit*>(QStringLiteral("edtPassword")), kUserPassword);
    PressKey(form, Qt::Key_Return);
  });
  // Once the main window is up with its list, its close button ends the loop.
  bool mainShown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!frmMain || !frmMain->isVisible() || IsAnimating(frmMain)) return;
    mainShown = true;
    closer.stop();
    QTest::mouseClick(frmMain->findChild<QWidget*>(QStringLiteral("btnClose")), Qt::LeftButton);
  });
  closer.start(50);

  EXPECT_EQ(RunApplication(), 0);

  EXPECT_TRUE(mainShown);
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(Showings.size(), 1u);
  EXPECT_EQ(ConfigMO(), MOID);
}

// The first instance is the real client waiting in its login window; the
// second runs the start-up in a child of this test and must end at once.
TEST_F(ProgramServerTest, SecondInstanceShowsTheNoticeAndEndsWithoutWriting) {
  GTEST_FLAG_SET(death_test_style, "fast");
  ScopedTempDir firstDir;
  firstDir.Write("config.xml", Cwd.Read("config.xml"));
  const std::string secondConfig = Cwd.Read("config.xml");

  QProcess first;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Cwd.Path().string()));
  first.setProcessEnvironment(environment);
  first.setWorkingDirectory(QString::fromStdString(firstDir.Path().string()));
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const size_t logStart = Server.LogText().size();
  first.start(QStringLiteral(REGISTER_CLIENT));
  ASSERT_TRUE(first.waitForStarted());
  // The client asks the server's clock only after it holds the guard.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Server.LogText().substr(logStart).find("/root/Timestamp") != std::string::npos; }, 15000));

  EXPECT_EXIT(
      {
        auto* answer = new QTimer;
        QObject::connect(answer, &QTimer::timeout, [] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            fprintf(stderr, "notice: %s\n", box->text().toUtf8().constData());
            box->accept();
          }
        });
        answer->start(20);
        RunApplication();
      },
      ::testing::ExitedWithCode(0), "notice: Внимание! Программа уже запущена\\.");

  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(Cwd.Read("config.xml"), secondConfig);
  EXPECT_EQ(firstDir.Read("config.xml"), Cwd.Read("config.xml"));
  first.kill();
  first.waitForFinished();
}

TEST(SingleInstanceLockTest, LockFileLivesInTheSessionRuntimeFolderOrTheUsersTempName) {
  const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
  ScopedTempDir runtime;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.Path().string()));
  EXPECT_EQ(TSingleInstanceLock::LockFilePath(QStringLiteral("Ценомер")),
            QString::fromStdString(runtime.Path().string()) + QStringLiteral("/Ценомер.lock"));

  qunsetenv("XDG_RUNTIME_DIR");
  const QString fallback = TSingleInstanceLock::LockFilePath(QStringLiteral("Ценомер"));
  EXPECT_TRUE(fallback.endsWith(QStringLiteral("/Ценомер-%1.lock").arg(getuid()))) << fallback.toStdString();
  qputenv("XDG_RUNTIME_DIR", previous);
}
