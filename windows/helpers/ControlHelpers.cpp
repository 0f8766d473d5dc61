/*
 * Several windows share these helpers. FillComboBox loads a combo box, and FillMonthComboBox uses
 * it for the month names. DragActiveForm checks the window state before it hands over to DragForm.
 * SetDateOrClear treats a zero date as an empty box. Both IsMouseOutside overloads use the same
 * global-coordinate rectangle test.
 */
#include "ControlHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QWidget>
#include <QWindow>

#include "FormatSettings.h"
#include "TRzDateTimeEdit.h"

void FillComboBox(QComboBox* box, const QStringList& texts) {
  box->setEnabled(false);
  box->clear();
  box->addItems(texts);
  box->setEnabled(box->count() > 0);
  if (box->count() > 0) box->setCurrentIndex(0);
}

void FillMonthComboBox(QComboBox* box) {
  QStringList months;
  for (const std::string& name : FormatSettings.LongMonthNames) months << QString::fromStdString(name);
  FillComboBox(box, months);
}

void DragForm(QWidget* form) {
  if (!form) return;
  // The move acts on the top-level window, so passing any child widget of a form moves the whole
  // form.
  QWidget* window = form->window();
  // The window system needs the pressed button; the widget under the mouse lets it go.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (QWindow* handle = window->windowHandle()) handle->startSystemMove();
}

void DragActiveForm() {
  QWidget* form = QApplication::activeWindow();
  if (!form) return;
  // Any one of these state bits is enough to leave the window where it is.
  if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  DragForm(form);
}

void SetDateOrClear(TRzDateTimeEdit* edit, TDateTime date) {
  // The comparison is exact, so a tiny nonzero value such as 0.0001 is still shown as a date.
  if (date == 0)
    edit->clear();
  else
    edit->SetDate(date);
}

bool IsMouseOutside(const QWidget* control) { return IsMouseOutside(control, QCursor::pos()); }

bool IsMouseOutside(const QWidget* control, const QPoint& cursor) {
  const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
  // Mapping (width, height) gives the point one past the last pixel. A 20x10 control at global
  // (100, 50) counts as inside for x 100..120 and y 50..60 inclusive, so x = 121 is outside.
  const QPoint bottomRight = control->mapToGlobal(QPoint(control->width(), control->height()));
  return cursor.x() < topLeft.x() || cursor.x() > bottomRight.x() || cursor.y() < topLeft.y() ||
         cursor.y() > bottomRight.y();
}
