/*
 * Builds one frameless modal dialog that serves as an error box, a login form or a confirmation
 * with a delete button, switched by a stacked widget. PrepareShowing picks the page, caption, text
 * and a size scaled from 96-dpi pixels, then centres the dialog on the primary screen. On a shown
 * event it is re-centred over the main window, the gray overlay is raised and the dialog fades in.
 * Keys, caption presses and focus changes of all children arrive through one event filter, which
 * maps Escape and Enter to the page's close or confirm and switches the keyboard layout for each
 * edit. Every close fades out first, and only then hides the overlay and ends the modal loop.
 */
#include "MessageForm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Animations.h"
#include "Application.h"
#include "Connection.h"
#include "ControlHelpers.h"
#include "GrayOut.h"
#include "KeyboardLayout.h"
#include "Program.h"
#include "Session.h"
#include "TPngSpeedButton.h"
#include "TRzEdit.h"
#include "TRzPanel.h"

// The resources of a static library are registered by hand: nothing refers to
// their initialiser, so the linker would drop it.
static void InitMessageResources() { Q_INIT_RESOURCE(message); }

namespace {

const QColor kTitleColor(240, 240, 240);
const QColor kCloseColor(255, 21, 21);
const QColor kConfirmColor(128, 255, 0);
const QColor kLocaleColor(128, 128, 128);
const QColor kEditColor(255, 255, 244);
const QColor kEditFrameColor(240, 240, 240);
const QColor kEditFrameHotColor(192, 192, 192);  // silver

// Window sizes at 96 pixels per inch.
const QSize kErrorSize(550, 210);
const QSize kLoginSize(500, 360);
const QSize kButtonSize(500, 280);

// The layout is drawn in pixels, so fonts are given by their pixel height.
QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

QFont Tahoma(int pixels) { return PixelFont(QStringLiteral("Tahoma"), pixels); }

// Without setAutoFillBackground the Window colour set here is not painted behind the widget.
void SetTextColors(QWidget* widget, const QColor& text, const QColor& background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Window, background);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// The password box shows one "*" per character on every style.
class TPasswordStarStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

TRzPanel* NewPanel(QWidget* parent, const QString& name, const QColor& color) {
  auto* panel = new TRzPanel(parent);
  panel->setObjectName(name);
  panel->SetColor(color);
  return panel;
}

// A flat picture button that fills its holder with margins of 5.
TPngSpeedButton* NewHeldButton(TRzPanel* holder, const QString& name, const QString& caption,
                               const QString& glyph, int fontPixels) {
  auto* button = new TPngSpeedButton(holder);
  button->setObjectName(name);
  button->setText(caption);
  button->SetGlyph(QPixmap(glyph));
  button->SetSpacing(10);
  button->setFont(Tahoma(fontPixels));
  // The button never takes focus, so a click leaves the focus where it was. btnLogin alone later
  // restores StrongFocus for the tab order.
  button->setFocusPolicy(Qt::NoFocus);
  // With an Ignored size policy the button takes whatever size the holder's layout gives it, not
  // the size its caption and glyph would ask for.
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(button);
  return button;
}

QWidget* NewPage(QStackedWidget* pages, const QString& name) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  SetWidgetColor(page, Qt::white);
  pages->addWidget(page);
  return page;
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  return label;
}

// A label whose text is cut or wrapped within its place instead of widening
// the fixed-size window.
void LetTextFit(QLabel* label) {
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  label->setMinimumSize(0, 0);
}

}  // namespace

// Zero means the primary screen's DPI is used; a positive value replaces it in
// ScreenPixelsPerInch.
int TfrmMessage::PixelsPerInchOverride = 0;
// When set, it is called on the next event-loop pass after each program-made show, with the dialog
// already raised, so it can answer the dialog at once.
std::function<void(TfrmMessage* form)> TfrmMessage::ShownHook;

TfrmMessage::TfrmMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  InitMessageResources();
  setObjectName(QStringLiteral("frmMessage"));
  setFont(Tahoma(11));
  setModal(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kTitleColor);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  layout->addWidget(pnlToC);

  pcMessage = new QStackedWidget(this);
  pcMessage->setObjectName(QStringLiteral("pcMessage"));
  pcMessage->setFocusPolicy(Qt::NoFocus);
  // The build order fixes the page indices (error 0, login 1, button 2). PrepareShowing uses the
  // message kind's integer value as the index, so the kinds and this order must match.
  BuildErrorPage();
  BuildLoginPage();
  BuildButtonPage();
  auto* pagesHolder = new QVBoxLayout;
  pagesHolder->setContentsMargins(5, 0, 5, 5);
  pagesHolder->addWidget(pcMessage);
  layout->addLayout(pagesHolder, 1);

  // Login size until PrepareShowing sets the size for the kind being shown.
  setFixedSize(kLoginSize);
  FormCreate();
  // Called last so that every child built above gets the filter; a child added later would not be
  // watched.
  WatchChildren();
}

TfrmMessage::~TfrmMessage() = default;

void TfrmMessage::FormCreate() {
  // The task bar names the window; the layout stays in 96-dpi pixels, only
  // the window size follows the screen (see PrepareShowing).
  setWindowTitle(QStringLiteral("Авторизация. ") + QString::fromStdString(AppTitle));
  // Invisible until the fade-in.
  SetAlphaBlendValue(this, 0);
}

void TfrmMessage::BuildTitleBar() {
  pnlToC = NewPanel(this, QStringLiteral("pnlToC"), kTitleColor);
  pnlToC->setFixedHeight(65);
  auto* bar = new QHBoxLayout(pnlToC);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);

  lblInfo = NewLabel(pnlToC, QStringLiteral("lblInfo"), QStringLiteral("Ошибка"),
                     PixelFont(QStringLiteral("Myriad Pro"), 37));
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette infoPalette = lblInfo->palette();
  infoPalette.setColor(QPalette::WindowText, Qt::black);
  lblInfo->setPalette(infoPalette);
  LetTextFit(lblInfo);
  bar->addSpacing(10);
  bar->addWidget(lblInfo, 1);

  lblLocale = NewLabel(pnlToC, QStringLiteral("lblLocale"), QStringLiteral("РУ"), Tahoma(37));
  lblLocale->setAlignment(Qt::AlignCenter);
  lblLocale->setFixedSize(65, 65);
  SetTextColors(lblLocale, QApplication::palette().color(QPalette::ToolTipBase), kLocaleColor);
  lblLocale->setToolTip(QStringLiteral("Текущая раскладка"));
  bar->addWidget(lblLocale);

  pnlCloseHolder = NewPanel(pnlToC, QStringLiteral("pnlCloseHolder"), kCloseColor);
  pnlCloseHolder->setFixedWidth(170);
  btnClose = NewHeldButton(pnlCloseHolder, QStringLiteral("btnClose"), QStringLiteral("Закрыть"),
                           QStringLiteral(":/message/close.png"), 27);
  connect(btnClose, &QAbstractButton::clicked, this, &TfrmMessage::btnCloseClick);
  bar->addWidget(pnlCloseHolder);
}

void TfrmMessage::BuildErrorPage() {
  tsError = NewPage(pcMessage, QStringLiteral("tsError"));
  lblError = NewLabel(tsError, QStringLiteral("lblError"), QString(), Tahoma(24));
  lblError->setAlignment(Qt::AlignCenter);
  lblError->setWordWrap(true);
  LetTextFit(lblError);
  auto* layout = new QVBoxLayout(tsError);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->addWidget(lblError);
}

void TfrmMessage::BuildLoginPage() {
  tsLogin = NewPage(pcMessage, QStringLiteral("tsLogin"));

  // Builds one labelled entry row and writes the new label and edit back through the reference
  // arguments, so the members are set as each row is made.
  auto makeRow = [this](const QString& panelName, const QString& labelName, const QString& caption,
                        const QString& editName, QLabel*& label, TRzEdit*& edit) {
    TRzPanel* panel = NewPanel(tsLogin, panelName, Qt::white);
    panel->setFixedHeight(53);
    label = NewLabel(panel, labelName, caption, Tahoma(27));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFixedWidth(100);
    edit = new TRzEdit(panel);
    edit->setObjectName(editName);
    edit->setFont(Tahoma(37));
    edit->setAlignment(Qt::AlignCenter);
    edit->SetUpperCase(true);
    edit->SetColor(kEditColor);
    edit->SetFocusColor(kEditColor);
    edit->SetFrameWidth(2);
    edit->SetFrameColor(kEditFrameColor);
    edit->SetFrameHotColor(kEditFrameHotColor);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(label);
    row->addSpacing(20);
    row->addWidget(edit, 1);
    return panel;
  };
  pnlLogin = makeRow(QStringLiteral("pnlLogin"), QStringLiteral("lblLogin"), QStringLiteral("Логин"),
                     QStringLiteral("edtLogin"), lblLogin, edtLogin);
  pnlPassword = makeRow(QStringLiteral("pnlPassword"), QStringLiteral("lblPassword"),
                        QStringLiteral("Пароль"), QStringLiteral("edtPassword"), lblPassword, edtPassword);
  edtPassword->setEchoMode(QLineEdit::Password);
  // The proxy style gives '*' whatever the platform style's password character is. It is parented
  // to the dialog because setStyle does not take ownership of a style.
  fPasswordStyle = new TPasswordStarStyle;
  fPasswordStyle->setParent(this);
  edtPassword->setStyle(fPasswordStyle);

  pnlEnter = NewPanel(tsLogin, QStringLiteral("pnlEnter"), kConfirmColor);
  pnlEnter->setFixedHeight(62);
  btnLogin = NewHeldButton(pnlEnter, QStringLiteral("btnLogin"), QStringLiteral("Войти"),
                           QStringLiteral(":/message/login.png"), 24);
  // Unlike the other held buttons this one takes focus, so the tab order below can end on it.
  btnLogin->setFocusPolicy(Qt::StrongFocus);
  connect(btnLogin, &QAbstractButton::clicked, this, &TfrmMessage::btnLoginClick);

  auto* layout = new QVBoxLayout(tsLogin);
  layout->setContentsMargins(30, 30, 30, 30);
  layout->setSpacing(0);
  layout->addWidget(pnlLogin);
  layout->addSpacing(30);
  layout->addWidget(pnlPassword);
  layout->addStretch(1);
  layout->addWidget(pnlEnter);

  setTabOrder(edtLogin, edtPassword);
  setTabOrder(edtPassword, btnLogin);
}

void TfrmMessage::BuildButtonPage() {
  tsButton = NewPage(pcMessage, QStringLiteral("tsButton"));
  lblMessage = NewLabel(tsButton, QStringLiteral("lblMessage"), QString(), Tahoma(24));
  lblMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblMessage->setWordWrap(true);
  LetTextFit(lblMessage);

  pnlSaveHolder = NewPanel(tsButton, QStringLiteral("pnlSaveHolder"), kConfirmColor);
  pnlSaveHolder->setFixedHeight(62);
  btnDelete = NewHeldButton(pnlSaveHolder, QStringLiteral("btnDelete"), QStringLiteral("Удалить"),
                            QStringLiteral(":/message/delete.png"), 27);
  // The delete button confirms: it fades the dialog out and ends with mrOk, just as Enter does on
  // this page.
  connect(btnDelete, &QAbstractButton::clicked, this, &TfrmMessage::SuccessClose);

  auto* layout = new QVBoxLayout(tsButton);
  layout->setContentsMargins(30, 30, 30, 30);
  layout->setSpacing(0);
  layout->addWidget(lblMessage, 1);
  layout->addSpacing(20);
  layout->addWidget(pnlSaveHolder);
}

// The window sees every key before its controls, and the caption and the
// edits report mouse presses and focus changes.
void TfrmMessage::WatchChildren() {
  // The filter on the dialog itself catches keys while the dialog holds the focus, as it does on
  // the pages other than login.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Returns the override when it is set, otherwise the primary screen's logical DPI rounded, or 96
// when there is no screen.
int TfrmMessage::ScreenPixelsPerInch() {
  if (PixelsPerInchOverride > 0) return PixelsPerInchOverride;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

// Integer arithmetic truncates: at 120 dpi a height of 210 gives 210*120/96 = 262 (262.5 cut
// down), and a width of 550 gives 687.
int TfrmMessage::ScaleByPixelsPerInch(int value) { return value * ScreenPixelsPerInch() / 96; }

void TfrmMessage::PrepareShowing(TMsgType kind, const QString& caption, const QString& text) {
  fMsgType = kind;
  // Preview reuses page 0, the error page; any other kind is cast directly to the stack index.
  pcMessage->setCurrentIndex(kind == msgtPreview ? 0 : static_cast<int>(kind));
  lblInfo->setText(caption);
  // Only the error and button pages show the text; the login page ignores it and has its edits
  // emptied below.
  if (kind == msgtError) lblError->setText(text);
  if (kind == msgtButton) lblMessage->setText(text);

  // Preview keeps the current size, which is why the setFixedSize below skips it.
  QSize size = this->size();
  switch (kind) {
    case msgtError:
      lblError->setAlignment(Qt::AlignCenter);
      lblLocale->hide();
      size = kErrorSize;
      break;
    case msgtLogin:
      lblLocale->show();
      size = kLoginSize;
      edtLogin->clear();
      edtPassword->clear();
      break;
    case msgtButton:
      lblLocale->hide();
      size = kButtonSize;
      break;
    case msgtPreview:
      break;
  }
  if (kind != msgtPreview)
    setFixedSize(ScaleByPixelsPerInch(size.width()), ScaleByPixelsPerInch(size.height()));

  // Centred on the primary screen, which need not start at the desktop's
  // origin when it is not the leftmost or topmost monitor.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Example: a 1920x1080 primary screen starting at x 1920, with a 550x210 window, gives left
    // 1920+685 = 2605 and top 435.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
}

int TfrmMessage::ShowModalForm(TMsgType kind, const QString& caption, const QString& text) {
  PrepareShowing(kind, caption, text);
  // Returns the value passed to done: mrOk from SuccessClose, mrCancel from btnCloseClick or
  // reject, or whatever ShownHook chooses.
  return exec();
}

// Once the main window exists the dialog is centred over it, but never above
// or left of the desktop's top-left corner.
void TfrmMessage::PlaceOverMainForm() {
  const QWidget* mainForm = ApplicationMainForm();
  // Before login there is no main form, so the screen centring from PrepareShowing stands.
  if (!mainForm || mainForm == this) return;
  const QRect over = mainForm->frameGeometry();
  QPoint origin;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) origin = screen->virtualGeometry().topLeft();
  const int left = over.left() + (over.width() - width()) / 2;
  const int top = over.top() + (over.height() - height()) / 2;
  // Example: a main window at left 0 and 300 wide, with a 550-wide dialog, gives left -125, which
  // is raised to the desktop's left edge, 0.
  move(qMax(left, origin.x()), qMax(top, origin.y()));
}

void TfrmMessage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore; only a show the program
  // asked for places the dialog, fades it in and runs the hook.
  if (event->spontaneous()) return;
  PlaceOverMainForm();
  FormShow();
  // Deferred to the next event-loop pass so that raise and activate act after the window is
  // mapped; by then the dialog may already be hidden.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    // The window system may stack or activate the overlays over a window
    // that was mapped right after them; this window belongs on top, active.
    raise();
    activateWindow();
    if (ShownHook) ShownHook(this);
  });
}

void TfrmMessage::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // The next showing enters its first control anew.
  if (!event->spontaneous()) fEnteredControl = nullptr;
}

void TfrmMessage::FormShow() {
  // The overlays come first so that this window lies above them.
  ShowGrayOut();
  // The login page starts in the login edit, whose focus-in switches the layout; the other pages
  // have no edit, so the dialog itself takes the focus.
  if (pcMessage->currentWidget() == tsLogin)
    edtLogin->setFocus(Qt::OtherFocusReason);
  else
    setFocus(Qt::OtherFocusReason);
  // Fades from the zero alpha set in FormCreate up to fully opaque.
  AnimateAlpha(this, 255);
}

bool TfrmMessage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Seen on the first widget the key reaches; a handled key goes no
      // further, so it is never seen twice.
      return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    case QEvent::MouseButtonPress:
      if (watched == lblInfo) lblInfoMouseDown();
      break;
    case QEvent::FocusIn:
      // Remembering the entered control makes the layout switch run once per control, not again
      // when focus returns to the same edit; hideEvent clears it for the next showing.
      if (watched != fEnteredControl && watched != this) {
        fEnteredControl = qobject_cast<QWidget*>(watched);
        if (watched == edtLogin) edtLoginEnter();
        if (watched == edtPassword) edtPasswordEnter();
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmMessage::FormKeyDown(int key) {
  if (key == Qt::Key_Escape) {
    btnCloseClick();
    return true;
  }
  // Any other key returns false and reaches the control as usual.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  QWidget* page = pcMessage->currentWidget();
  if (page == tsError)
    btnCloseClick();
  else if (page == tsButton)
    SuccessClose();
  else if (page == tsLogin)
    btnLoginClick();
  // Enter is consumed on every page, so no edit or button also acts on it.
  return true;
}

// Pressing on the caption drags the window, except in preview.
void TfrmMessage::lblInfoMouseDown() {
  if (fMsgType != msgtPreview) DragActiveForm();
}

// The login edit switches to the Russian layout and the password edit to US English; the layout's
// label then replaces lblLocale's text.
void TfrmMessage::edtLoginEnter() {
  QString label;
  SetKeyboardLayout(LANG_RUSSIAN_ID, label);
  lblLocale->setText(label);
}

void TfrmMessage::edtPasswordEnter() {
  QString label;
  SetKeyboardLayout(LANG_ENGLISH_US_ID, label);
  lblLocale->setText(label);
}

void TfrmMessage::btnLoginClick() {
  bool loggedIn = false;
  // An exception from the login call is shown in an error box, and the dialog stays on the login
  // page with its texts.
  try {
    loggedIn = LoginUser(edtLogin->text().toStdString(), edtPassword->text().toStdString());
  } catch (const std::exception& error) {
    ShowApplicationException(error);
    return;
  }
  if (loggedIn) {
    SuccessClose();
  } else if (LoginServerNotAnswering()) {
    // An outage is no typo: the window turns into the message the start
    // shows when the server does not answer, and closing it ends the login.
    PrepareShowing(msgtError, QStringLiteral("Ошибка!"), QString::fromStdString(GetServerNotAnsweringText()));
    // Focus goes to the dialog, so Enter or Escape now closes the error page with mrCancel.
    setFocus(Qt::OtherFocusReason);
  } else {
    // A refused login keeps both texts for the user to correct.
    ShakeControl(this);
  }
}

void TfrmMessage::SuccessClose() {
  // The fade to zero runs first; only its completion callback hides the overlay and ends exec with
  // mrOk.
  AnimateAlpha(this, 0, [this](QWidget*) { CloseWithOk(); });
}

void TfrmMessage::btnCloseClick() {
  AnimateAlpha(this, 0, [this](QWidget*) { CloseWithCancel(); });
}

// Routes QDialog's own rejection, such as closing the window, through the same fade-out and
// mrCancel.
void TfrmMessage::reject() { btnCloseClick(); }

void TfrmMessage::CloseWithOk() {
  // The overlay shown in FormShow is hidden before done, so the main window is uncovered as the
  // modal loop ends.
  HideGrayOut();
  done(mrOk);
}

void TfrmMessage::CloseWithCancel() {
  HideGrayOut();
  done(mrCancel);
}

// Does nothing when no dialog has been stored in frmMessage.
void ShowServerNotAnswering() {
  if (frmMessage)
    frmMessage->ShowModalForm(msgtError, QStringLiteral("Ошибка!"),
                              QString::fromStdString(GetServerNotAnsweringText()));
}
