#include "TRzDateTimeEdit.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "FormatSettings.h"

namespace {

const QDate kZeroDate(1899, 12, 30);

// The arrow's strip at the right, and the room kept between it and the text.
constexpr int kArrowWidth = 18;
constexpr int kArrowGap = 4;

bool IsDigit(QChar key) { return key >= u'0' && key <= u'9'; }

// Keys that stand for the point between day, month and year: the usual
// marks, and the Cyrillic letters on the point and comma keys of a Russian
// keyboard, so that the date can be typed whichever layout is active.
bool IsSeparatorKey(QChar key) {
  switch (key.toUpper().unicode()) {
    case u'.':
    case u',':
    case u'/':
    case u'-':
    case u'\u0411':  // Б
    case u'\u042E':  // Ю
      return true;
    default:
      return false;
  }
}

// A date on its way: up to eight digits, or a day and a month of one or
// two digits and a year of up to four, each ended by a point.
bool IsDateShape(const QString& text) {
  static const QRegularExpression shape(
      QStringLiteral("^([0-9]{0,8}|[0-9]{1,2}\\.[0-9]{0,2}|[0-9]{1,2}\\.[0-9]{1,2}\\.[0-9]{0,4})$"));
  return shape.match(text).hasMatch();
}

// A day or a month of two digits has been typed at the end: its point follows.
bool EndsWithFullDayOrMonth(const QString& text) {
  static const QRegularExpression group(QStringLiteral("^([0-9]{2}|[0-9]{1,2}\\.[0-9]{2})$"));
  return group.match(text).hasMatch();
}

int DigitsBefore(const QString& text, int at) {
  int count = 0;
  while (at - count > 0 && IsDigit(text[at - count - 1])) ++count;
  return count;
}

QString MonthName(int month) {
  if (month < 1 || month > 12) return QString();
  return QString::fromStdString(FormatSettings.LongMonthNames[static_cast<size_t>(month - 1)]);
}

// Russian names for the months and the weekdays, Monday first, no week
// numbers. The month names are the program's own, as the settings page shows
// them; the weekdays are the locale's, with a capital as the program writes
// them.
void SetUpCalendar(QCalendarWidget* calendar) {
  calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  calendar->setFirstDayOfWeek(Qt::Monday);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  QTextCharFormat header;
  header.setFontCapitalization(QFont::Capitalize);
  calendar->setHeaderTextFormat(header);

  auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  if (!month) return;
  if (QMenu* menu = month->menu())
    for (QAction* action : menu->actions()) action->setText(MonthName(action->data().toInt()));
  // The calendar names the month anew on every page; the name is replaced after it.
  QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month,
                   [month](int, int shown) { month->setText(MonthName(shown)); });
  month->setText(MonthName(calendar->monthShown()));
}

}  // namespace

QDate DateFromDateTime(TDateTime value) {
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return {};
  // The whole days count, whatever the sign; the fraction is the time of day.
  return kZeroDate.addDays(static_cast<qint64>(std::trunc(value)));
}

TDateTime DateTimeFromDate(const QDate& date) {
  return date.isValid() ? static_cast<TDateTime>(kZeroDate.daysTo(date)) : 0;
}

TRzDateTimeEdit::TRzDateTimeEdit(QWidget* parent) : TRzDateTimeEditBase(parent) {
  setTextMargins(0, 0, kArrowWidth + kArrowGap, 0);
  setMouseTracking(true);
  // Every character comes as a key press, which the box checks itself.
  setAttribute(Qt::WA_InputMethodEnabled, false);

  auto* popup = new QFrame(this, Qt::Popup);
  popup->setFrameStyle(QFrame::Box | QFrame::Plain);
  popup->setLineWidth(1);
  // The click that closes the calendar on the arrow must not open it again.
  popup->setAttribute(Qt::WA_NoMouseReplay);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  fPopup = popup;
  fCalendar = new QCalendarWidget(popup);
  layout->addWidget(fCalendar);
  SetUpCalendar(fCalendar);
  connect(fCalendar, &QCalendarWidget::clicked, this, &TRzDateTimeEdit::PickDate);
  connect(fCalendar, &QCalendarWidget::activated, this, &TRzDateTimeEdit::PickDate);
}

TDateTime TRzDateTimeEdit::Date() const { return DateTimeFromDate(date()); }

void TRzDateTimeEdit::SetDate(TDateTime value) { setDate(DateFromDateTime(value)); }

bool TRzDateTimeEdit::IsEmpty() const { return text().trimmed().isEmpty(); }

void TRzDateTimeEdit::clear() { QLineEdit::clear(); }

QDate TRzDateTimeEdit::date() const { return ReadDate(text()); }

void TRzDateTimeEdit::setDate(const QDate& date) {
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return;
  setText(DateText(date));
}

QString TRzDateTimeEdit::DateText(const QDate& date) { return date.toString(u"dd.MM.yyyy"); }

QDate TRzDateTimeEdit::ReadDate(const QString& text) {
  static const QRegularExpression pointed(QStringLiteral("^([0-9]{1,2})[.,/-]([0-9]{1,2})[.,/-]([0-9]{4})$"));
  static const QRegularExpression packed(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
  const QString trimmed = text.trimmed();
  QRegularExpressionMatch match = pointed.match(trimmed);
  if (!match.hasMatch()) match = packed.match(trimmed);
  if (!match.hasMatch()) return {};
  // A day the month does not have gives no date at all.
  const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
  return date.isValid() ? date : QDate();
}

QPushButton* TRzDateTimeEdit::AddCalendarButton(const QString& name, const QString& caption) {
  if (!fButtonBar) {
    fButtonBar = new QWidget(fPopup);
    fButtonLayout = new QHBoxLayout(fButtonBar);
    fButtonLayout->setContentsMargins(4, 4, 4, 4);
    fPopup->layout()->addWidget(fButtonBar);
  }
  auto* button = new QPushButton(caption, fButtonBar);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFont(font());
  fButtonLayout->addWidget(button);
  connect(button, &QPushButton::clicked, fPopup, &QWidget::hide);
  return button;
}

void TRzDateTimeEdit::ShowCalendar() {
  if (fPopup->isVisible()) return;
  const QDate shown = date().isValid() ? date() : QDate::currentDate();
  fCalendar->setSelectedDate(shown);
  fCalendar->setCurrentPage(shown.year(), shown.month());
  fPopup->adjustSize();
  const QSize size = fPopup->size();

  const QPoint top = mapToGlobal(QPoint(0, 0));
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* display = screen()) {
    const QRect area = display->availableGeometry();
    if (at.y() + size.height() > area.bottom() + 1 && top.y() - size.height() >= area.top())
      at.setY(top.y() - size.height());
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  }
  fPopup->move(at);
  fPopup->show();
  fCalendar->setFocus(Qt::PopupFocusReason);
}

void TRzDateTimeEdit::PickDate(const QDate& date) {
  setDate(date);
  fPopup->hide();
}

QRect TRzDateTimeEdit::TextRect() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  // The line edit keeps two pixels beside the text and one above and below it.
  return contents.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
}

QRect TRzDateTimeEdit::ArrowRect() const {
  const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
  return QRect(width() - frame - kArrowWidth, frame, kArrowWidth, height() - 2 * frame);
}

void TRzDateTimeEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (modifiers & Qt::AltModifier))) {
    ShowCalendar();
    event->accept();
    return;
  }
  const QString typed = event->text();
  if (typed.size() == 1 && typed[0].isPrint() &&
      !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    TypeCharacter(typed[0]);
    event->accept();
    return;
  }
  TRzDateTimeEditBase::keyPressEvent(event);
}

// Digits and points only. Typed over a selection, a character replaces it;
// inside the text, a digit takes the place of the digit under the caret
// (stepping over a point once the day or the month is full) and a point steps
// over the point under the caret; at the end it is added. A full day or
// month typed at the end gets its point at once, and a point typed after a
// point is dropped, so "10.12.2025" and "10122025" both give 10.12.2025.
void TRzDateTimeEdit::TypeCharacter(QChar key) {
  const bool digit = IsDigit(key);
  if (!digit && !IsSeparatorKey(key)) return;
  const QChar typed = digit ? key : QChar(u'.');
  QString text = this->text();
  int at = cursorPosition();
  if (hasSelectedText()) {
    at = selectionStart();
    text.remove(at, selectedText().size());
  } else if (at < text.size()) {
    if (!digit && text[at] == u'.') {
      setCursorPosition(at + 1);
      return;
    }
    if (digit && text[at] == u'.' && DigitsBefore(text, at) >= 2) {
      ++at;
      setCursorPosition(at);
    }
    if (digit && at < text.size() && IsDigit(text[at])) {
      setSelection(at, 1);
      insert(QString(typed));
      return;
    }
  }
  if (!digit && (at == 0 || text[at - 1] == u'.')) return;
  QString result = text;
  result.insert(at, typed);
  if (!IsDateShape(result)) return;
  insert(QString(typed));
  if (digit && cursorPosition() == this->text().size() && EndsWithFullDayOrMonth(this->text()))
    insert(QStringLiteral("."));
}

void TRzDateTimeEdit::focusOutEvent(QFocusEvent* event) {
  TRzDateTimeEditBase::focusOutEvent(event);
  // A date typed in short is shown in full once the box is left.
  const QDate typed = date();
  if (typed.isValid() && text() != DateText(typed)) setText(DateText(typed));
}

void TRzDateTimeEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && ArrowRect().contains(event->position().toPoint())) {
    ShowCalendar();
    event->accept();
    return;
  }
  TRzDateTimeEditBase::mousePressEvent(event);
}

void TRzDateTimeEdit::mouseMoveEvent(QMouseEvent* event) {
  setCursor(ArrowRect().contains(event->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
  TRzDateTimeEditBase::mouseMoveEvent(event);
}

void TRzDateTimeEdit::changeEvent(QEvent* event) {
  TRzDateTimeEditBase::changeEvent(event);
  if (event->type() != QEvent::FontChange || !fPopup) return;
  // The calendar in the box's font. Under a style sheet a window's font does
  // not reach its children, so each part gets it.
  for (QWidget* part : fPopup->findChildren<QWidget*>()) part->setFont(font());
  fPopup->setFont(font());
  // The calendar measures its columns by the weekday names as the locale
  // writes them, in small letters; the capitals need a little more.
  const QFontMetrics metrics(font());
  int column = metrics.horizontalAdvance(QStringLiteral("00"));
  for (const std::string& name : FormatSettings.ShortDayNames)
    column = std::max(column, metrics.horizontalAdvance(QString::fromStdString(name)));
  fCalendar->setMinimumWidth(7 * (column + metrics.averageCharWidth()));
}

void TRzDateTimeEdit::paintEvent(QPaintEvent* event) {
  TRzDateTimeEditBase::paintEvent(event);
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const QRect strip = ArrowRect();
  const int side = std::min(strip.width(), strip.height()) / 2;
  option.rect = QRect(0, 0, side, side);
  option.rect.moveCenter(strip.center());
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
}
