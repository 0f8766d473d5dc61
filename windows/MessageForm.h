#pragma once
// The program's one modal dialog: a borderless window over dimmed screens
// that fades in, shows an error or a notice, asks a confirm-or-cancel
// question, or takes the login, and fades out when it closes.

#include <QDialog>
#include <functional>

class QLabel;
class QProxyStyle;
class QStackedWidget;
class TPngSpeedButton;
class TRzEdit;
class TRzPanel;

// The kind of a showing; the ordinal is the page shown (msgtPreview shows
// the error page without setting its text).
enum TMsgType { msgtError = 0, msgtLogin = 1, msgtButton = 2, msgtPreview = 3 };

class TfrmMessage : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMessage(QWidget* parent = nullptr);
  ~TfrmMessage() override;

  // Shows the window modally; returns mrOk when it closed by confirmation or
  // a successful login and mrCancel otherwise. The result stays readable in
  // ModalResult() afterwards. The text is used by msgtError and msgtButton.
  int ShowModalForm(TMsgType kind, const QString& caption, const QString& text);
  // Everything ShowModalForm does before the window shows.
  void PrepareShowing(TMsgType kind, const QString& caption, const QString& text);

  int ModalResult() const { return result(); }
  TMsgType MsgType() const { return fMsgType; }

  // The screen's pixels per inch that sizes are scaled by; a value above 0
  // replaces the primary screen's (tests, whose platform reports a fixed one).
  static int PixelsPerInchOverride;
  static int ScreenPixelsPerInch();
  // value x pixels per inch / 96 in integer arithmetic.
  static int ScaleByPixelsPerInch(int value);

  // Called from the modal loop once the window has been shown, so that tests
  // can drive the dialog; empty in the program.
  static std::function<void(TfrmMessage* form)> ShownHook;

  void btnCloseClick();
  void btnLoginClick();
  void SuccessClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A close request of the window system fades out like the close button.
  void reject() override;

 private:
  void FormCreate();
  void BuildTitleBar();
  void BuildErrorPage();
  void BuildLoginPage();
  void BuildButtonPage();
  void WatchChildren();
  void PlaceOverMainForm();

  void FormShow();
  // True when the key was handled and must not reach the focused control.
  bool FormKeyDown(int key);
  void lblInfoMouseDown();
  void edtLoginEnter();
  void edtPasswordEnter();
  void CloseWithOk();
  void CloseWithCancel();

  TMsgType fMsgType = msgtError;
  QWidget* fEnteredControl = nullptr;  // the control whose enter event ran last

  TRzPanel* pnlToC;
  QLabel* lblInfo;
  QLabel* lblLocale;
  TRzPanel* pnlCloseHolder;
  TPngSpeedButton* btnClose;
  QStackedWidget* pcMessage;
  QWidget* tsError;
  QLabel* lblError;
  QWidget* tsLogin;
  TRzPanel* pnlLogin;
  QLabel* lblLogin;
  TRzEdit* edtLogin;
  TRzPanel* pnlPassword;
  QLabel* lblPassword;
  TRzEdit* edtPassword;
  TRzPanel* pnlEnter;
  TPngSpeedButton* btnLogin;
  QWidget* tsButton;
  QLabel* lblMessage;
  TRzPanel* pnlSaveHolder;
  TPngSpeedButton* btnDelete;
  QProxyStyle* fPasswordStyle;
};

// The error every window shows in frmMessage when the server gave it nothing:
// "Ошибка!" over the text that the server does not answer.
void ShowServerNotAnswering();
