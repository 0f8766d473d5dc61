// The message and login window: its three pages, sizes, keys, the login with
// its shake, the layout indicator and the modal results.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScreen>
#include <QTimer>

#include "Animations.h"
#include "Application.h"
#include "GuiFixture.h"
#include "TRzEdit.h"

namespace {

// findChild matches by object name and returns null when no child of that name and type exists.
TRzEdit* Edit(TfrmMessage* form, const char* name) { return form->findChild<TRzEdit*>(QString::fromLatin1(name)); }
QLabel* Label(TfrmMessage* form, const char* name) { return form->findChild<QLabel*>(QString::fromLatin1(name)); }

// Waits up to five seconds for the form's fade or shake animation to end, so that positions and
// alpha are read in their final state.
void WaitUntilStill(TfrmMessage* form) {
  EXPECT_TRUE(QTest::qWaitFor([form] { return !IsAnimating(form); }, 5000));
}

// Counts the moves of a window, to see a shake happen.
class MoveCounter : public QObject {
 public:
  // The counter filters events on the widget it is given, so it must be created before the moves
  // it should count.
  explicit MoveCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Moves = 0;

 protected:
  // Returning false lets every event, moves included, still reach the window.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) ++Moves;
    return false;
  }
};

// Builds readable names for the parameterised tests; msgtPreview leaves the switch and gets its
// name from the final return.
std::string KindName(TMsgType kind) {
  switch (kind) {
    case msgtError:
      return "Error";
    case msgtLogin:
      return "Login";
    case msgtButton:
      return "Button";
    case msgtPreview:
      break;
  }
  return "Preview";
}

// Centres a window of the given size using only the primary screen's size, so it assumes that
// screen starts at the desktop origin.
QPoint CentredOnPrimaryScreen(const QSize& size) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

}  // namespace

// Each test gets a fresh form. TearDown destroys the form before clearing the application's main
// form, so the form is gone before the main form pointer it may use is reset.
class MessageFormTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    SetAppDefaults();
    InitializeAnimationModule();
    Form = std::make_unique<TfrmMessage>();
  }
  void TearDown() override {
    Form.reset();
    SetApplicationMainForm(nullptr);
    GuiFixture::TearDown();
  }
  std::unique_ptr<TfrmMessage> Form;
};

struct SizeCase {
  int Dpi;
  TMsgType Kind;
  QSize Expected;
};

class MessageFormSizeTest : public MessageFormTest, public ::testing::WithParamInterface<SizeCase> {};

// The size scales with the pixels per inch from the 96 base, with the fraction dropped: at 120 the
// error page's 550×210 becomes 687.5 and 262.5, so 687×262, and at 144 it becomes 825×315.
TEST_P(MessageFormSizeTest, SizeFollowsTheScreensPixelsPerInchAndTheWindowIsCentred) {
  TfrmMessage::PixelsPerInchOverride = GetParam().Dpi;
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Escape); });

  EXPECT_EQ(Form->ShowModalForm(GetParam().Kind, QStringLiteral("Заголовок"), QStringLiteral("Текст")), mrCancel);

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Size, GetParam().Expected);
  EXPECT_EQ(Form->pos(), CentredOnPrimaryScreen(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Dpi, MessageFormSizeTest,
    ::testing::Values(SizeCase{96, msgtError, {550, 210}}, SizeCase{96, msgtLogin, {500, 360}},
                      SizeCase{96, msgtButton, {500, 280}}, SizeCase{120, msgtError, {687, 262}},
                      SizeCase{120, msgtLogin, {625, 450}}, SizeCase{120, msgtButton, {625, 350}},
                      SizeCase{144, msgtError, {825, 315}}, SizeCase{144, msgtLogin, {750, 540}},
                      SizeCase{144, msgtButton, {750, 420}}),
    [](const auto& info) { return KindName(info.param.Kind) + std::to_string(info.param.Dpi) + "dpi"; });

// While the form is shown the other windows are dimmed (GrayOutForms is set) and the form fades in
// to alpha 255; after it closes both are undone, with the alpha at 0.
TEST_F(MessageFormTest, ShowingDimsTheScreensFadesInAndClosingUndoesBoth) {
  bool dimmedWhileShown = false;
  int alphaWhileShown = -1;
  AnswerShowings([&](TfrmMessage* form, int) {
    WaitUntilStill(form);
    dimmedWhileShown = GrayOutForms != nullptr;
    alphaWhileShown = AlphaBlendValue(form);
    PressKey(form, Qt::Key_Escape);
  });

  EXPECT_EQ(Form->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QStringLiteral("Нет связи")), mrCancel);

  EXPECT_TRUE(dimmedWhileShown);
  EXPECT_EQ(alphaWhileShown, 255);
  EXPECT_EQ(GrayOutForms, nullptr);
  EXPECT_EQ(AlphaBlendValue(Form.get()), 0);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Авторизация. Ценомер"));
}

struct KeyCase {
  const char* Name;
  TMsgType Kind;
  Qt::Key Key;
  int Result;
};

class MessageFormKeyTest : public MessageFormTest, public ::testing::WithParamInterface<KeyCase> {};

// On the error and preview pages Enter closes with mrCancel, as Esc does; only the question page
// treats Return and keypad Enter as mrOk. The result also stays readable from ModalResult() after
// the window hides.
TEST_P(MessageFormKeyTest, KeysCloseByPageAndTheResultStaysOnTheWindow) {
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, GetParam().Key); });

  EXPECT_EQ(Form->ShowModalForm(GetParam().Kind, QStringLiteral("Внимание"), QStringLiteral("Удалить запись?")),
            GetParam().Result);
  EXPECT_EQ(Form->ModalResult(), GetParam().Result);
  EXPECT_FALSE(Form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Pages, MessageFormKeyTest,
                         ::testing::Values(KeyCase{"ErrorEsc", msgtError, Qt::Key_Escape, mrCancel},
                                           KeyCase{"ErrorEnter", msgtError, Qt::Key_Return, mrCancel},
                                           KeyCase{"ButtonEsc", msgtButton, Qt::Key_Escape, mrCancel},
                                           KeyCase{"ButtonEnter", msgtButton, Qt::Key_Return, mrOk},
                                           KeyCase{"ButtonKeypadEnter", msgtButton, Qt::Key_Enter, mrOk},
                                           KeyCase{"PreviewEnter", msgtPreview, Qt::Key_Return, mrCancel}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Clicking the delete button on the question page closes with mrOk; this page does not show the
// layout indicator.
TEST_F(MessageFormTest, QuestionPageConfirmsWithItsButtonAndShowsItsText) {
  AnswerShowings([](TfrmMessage* form, int) {
    QTest::mouseClick(form->findChild<QAbstractButton*>(QStringLiteral("btnDelete")), Qt::LeftButton);
  });

  EXPECT_EQ(Form->ShowModalForm(msgtButton, QStringLiteral("Внимание"), QStringLiteral("Удалить запись?")), mrOk);

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Внимание"));
  EXPECT_EQ(Showings[0].Text, QStringLiteral("Удалить запись?"));
  EXPECT_FALSE(Showings[0].LocaleShown);
}

// The window keeps the error page's 550×210 size whatever the length of the caption and text, and
// the error label wraps its lines.
TEST_F(MessageFormTest, LongCaptionAndTextStayWithinTheWindow) {
  const QString longText = QStringLiteral("Очень длинный текст сообщения ").repeated(20);
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Escape); });

  Form->ShowModalForm(msgtError, longText, longText);

  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Size, QSize(550, 210));
  EXPECT_EQ(Showings[0].Caption, longText);
  EXPECT_TRUE(Label(Form.get(), "lblError")->wordWrap());
}

// The layout indicator belongs to the login page only: the error showing in between hides it, and
// the next login showing shows it again.
TEST_F(MessageFormTest, ErrorAfterALoginShowingHidesTheLayoutIndicatorAgain) {
  AnswerShowings([](TfrmMessage* form, int) { PressKey(form, Qt::Key_Escape); });

  Form->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString());
  Form->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QStringLiteral("Ошибка при добавления записи"));
  Form->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString());

  ASSERT_EQ(Showings.size(), 3u);
  EXPECT_TRUE(Showings[0].LocaleShown);
  EXPECT_FALSE(Showings[1].LocaleShown);
  EXPECT_EQ(Showings[1].Size, QSize(550, 210));
  EXPECT_TRUE(Showings[2].LocaleShown);
}

// Over the main form the window is centred at 100+(1000−550)/2 = 325, 50+(700−210)/2 = 295. Over
// the corner form the same sum gives -575, -355, which is clamped to 0, 0.
TEST_F(MessageFormTest, CentresOverTheMainWindowButNotAboveTheDesktopsCorner) {
  QWidget mainForm;
  mainForm.setGeometry(100, 50, 1000, 700);
  SetApplicationMainForm(&mainForm);
  QWidget cornerForm;
  cornerForm.setGeometry(-400, -300, 200, 100);
  std::vector<QPoint> positions;
  AnswerShowings([&](TfrmMessage* form, int) {
    positions.push_back(form->pos());
    PressKey(form, Qt::Key_Escape);
  });

  Form->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QString());
  SetApplicationMainForm(&cornerForm);
  Form->ShowModalForm(msgtError, QStringLiteral("Ошибка!"), QString());

  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], QPoint(100 + (1000 - 550) / 2, 50 + (700 - 210) / 2));
  EXPECT_EQ(positions[1], QPoint(0, 0));
}

// Login tests run against the seeded server with a connection already made, so the login page
// talks to a real endpoint.
class LoginFormTest : public SeededServerFixture {
 protected:
  void SetUp() override {
    SeededServerFixture::SetUp();
    SetAppDefaults();
    InitializeAnimationModule();
    Connect();
    Form = std::make_unique<TfrmMessage>();
  }
  void TearDown() override {
    Form.reset();
    SeededServerFixture::TearDown();
  }
  int ShowLogin() { return Form->ShowModalForm(msgtLogin, QStringLiteral("Авторизация"), QString()); }
  std::unique_ptr<TfrmMessage> Form;
};

// The login box upper-cases what is typed, so the lower-case input reads back as kUserLogin, and
// the password box shows one star per character. A correct login sets CurrentMO and opens the
// session.
TEST_F(LoginFormTest, CorrectLoginClosesWithOkAndSetsTheOrganisation) {
  QString typedLogin, shownPassword;
  AnswerShowings([&](TfrmMessage* form, int) {
    TypeText(Edit(form, "edtLogin"), kUserLogin.toLower());
    TypeText(Edit(form, "edtPassword"), kUserPassword.toLower());
    typedLogin = Edit(form, "edtLogin")->text();
    shownPassword = Edit(form, "edtPassword")->displayText();
    PressKey(form, Qt::Key_Return);
  });

  EXPECT_EQ(ShowLogin(), mrOk);

  EXPECT_EQ(typedLogin, kUserLogin);
  EXPECT_EQ(shownPassword, QString(kUserPassword.size(), u'*'));
  EXPECT_EQ(Form->ModalResult(), mrOk);
  EXPECT_EQ(CurrentMO, MOID);
  EXPECT_TRUE(RestClient->SessionOpened());
}

struct FailedLoginCase {
  const char* Name;
  QString Login;
  QString Password;
};

class FailedLoginTest : public LoginFormTest, public ::testing::WithParamInterface<FailedLoginCase> {};

// A failed login shakes the window more than twice, puts it back where it was, and leaves it shown
// and opaque with both texts kept. The texts read back upper-cased, and no second showing is
// opened.
TEST_P(FailedLoginTest, ShakesTheWindowBackToItsPlaceAndKeepsTheTexts) {
  QPoint before, after;
  int moves = 0;
  bool stillShown = false;
  QString loginAfter, passwordAfter;
  AnswerShowings([&](TfrmMessage* form, int) {
    WaitUntilStill(form);
    TypeText(Edit(form, "edtLogin"), GetParam().Login);
    TypeText(Edit(form, "edtPassword"), GetParam().Password);
    before = form->pos();
    MoveCounter counter(form);
    PressKey(form, Qt::Key_Return);
    WaitUntilStill(form);
    moves = counter.Moves;
    after = form->pos();
    stillShown = form->isVisible() && AlphaBlendValue(form) == 255;
    loginAfter = Edit(form, "edtLogin")->text();
    passwordAfter = Edit(form, "edtPassword")->text();
    PressKey(form, Qt::Key_Escape);
  });

  EXPECT_EQ(ShowLogin(), mrCancel);

  EXPECT_GT(moves, 2);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(loginAfter, GetParam().Login.toUpper());
  EXPECT_EQ(passwordAfter, GetParam().Password.toUpper());
  ASSERT_EQ(Showings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, FailedLoginTest,
    ::testing::Values(FailedLoginCase{"WrongPassword", kUserLogin, QStringLiteral("WRONG")},
                      FailedLoginCase{"UnknownUser", QStringLiteral("ПЕТРОВ"), kUserPassword},
                      FailedLoginCase{"EmptyLogin", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stopped server is no wrong password: instead of the shake the window
// says that the server does not answer, and closing that ends the login.
TEST_F(LoginFormTest, AStoppedServerShowsTheNotAnsweringMessageInsteadOfTheShake) {
  int moves = 0;
  TShowing afterLogin;
  AnswerShowings([&](TfrmMessage* form, int) {
    WaitUntilStill(form);
    TypeText(Edit(form, "edtLogin"), kUserLogin);
    TypeText(Edit(form, "edtPassword"), kUserPassword);
    // The server is stopped after the texts are typed, so only the login request meets the stopped
    // server.
    Server.Stop();
    MoveCounter counter(form);
    PressKey(form, Qt::Key_Return);
    WaitUntilStill(form);
    moves = counter.Moves;
    // The same showing switches in place to the error page: there is still one showing, and Return
    // on that page ends the login with mrCancel and no organisation set.
    afterLogin = ReadShowing(form);
    PressKey(form, Qt::Key_Return);
  });

  EXPECT_EQ(ShowLogin(), mrCancel);

  EXPECT_EQ(afterLogin.Kind, msgtError);
  EXPECT_EQ(afterLogin.Caption, QStringLiteral("Ошибка!"));
  EXPECT_EQ(afterLogin.Text, QString::fromStdString(GetServerNotAnsweringText()));
  EXPECT_FALSE(afterLogin.LocaleShown);
  EXPECT_EQ(afterLogin.Size, QSize(550, 210));
  EXPECT_LE(moves, 1) << "centred once for the new size, not shaken";
  EXPECT_EQ(CurrentMO, 0);
  ASSERT_EQ(Showings.size(), 1u);
}

class LoginEscTest : public LoginFormTest, public ::testing::WithParamInterface<const char*> {};

// Esc cancels from the login box, the password box or the button alike, and leaves no organisation
// set.
TEST_P(LoginEscTest, EscClosesWithCancelWhateverControlHasTheFocus) {
  AnswerShowings([](TfrmMessage* form, int) {
    form->findChild<QWidget*>(QString::fromLatin1(GetParam()))->setFocus();
    PressKey(form, Qt::Key_Escape);
  });

  EXPECT_EQ(ShowLogin(), mrCancel);
  EXPECT_EQ(Form->ModalResult(), mrCancel);
  EXPECT_EQ(CurrentMO, 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, LoginEscTest, ::testing::Values("edtLogin", "edtPassword", "btnLogin"));

// The indicator reads "РУ" on the login box and "EN" on the password box. The test first waits for
// the form to become the active window, because focus changes and Tab presses only take effect in
// the active window.
TEST_F(LoginFormTest, LayoutIndicatorFollowsTheFocusedBoxAndTabOrderEndsAtTheButton) {
  std::vector<QString> indicator;
  QWidget* afterTwoTabs = nullptr;
  AnswerShowings([&](TfrmMessage* form, int) {
    QLabel* locale = Label(form, "lblLocale");
    EXPECT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }, 5000));
    indicator.push_back(locale->text());
    PressKey(form, Qt::Key_Tab);
    indicator.push_back(locale->text());
    PressKey(form, Qt::Key_Tab);
    // Two Tabs from the login box reach the login button, which is the end of the tab order.
    afterTwoTabs = form->focusWidget();
    Edit(form, "edtLogin")->setFocus();
    indicator.push_back(locale->text());
    PressKey(form, Qt::Key_Escape);
  });

  ShowLogin();

  EXPECT_EQ(indicator, (std::vector<QString>{QStringLiteral("РУ"), QStringLiteral("EN"), QStringLiteral("РУ")}));
  EXPECT_EQ(afterTwoTabs, Form->findChild<QWidget*>(QStringLiteral("btnLogin")));
}

// The second showing finds the login box empty even though "abc" was typed in the first one.
TEST_F(LoginFormTest, EveryLoginShowingStartsWithEmptyBoxes) {
  std::vector<QString> loginsAtShow;
  AnswerShowings([&](TfrmMessage* form, int) {
    loginsAtShow.push_back(Edit(form, "edtLogin")->text());
    TypeText(Edit(form, "edtLogin"), QStringLiteral("abc"));
    PressKey(form, Qt::Key_Escape);
  });

  ShowLogin();
  ShowLogin();

  EXPECT_EQ(loginsAtShow, (std::vector<QString>{QString(), QString()}));
}
