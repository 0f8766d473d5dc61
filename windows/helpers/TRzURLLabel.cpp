/*
 * A label styled as a link: the constructor underlines the font, paints the text blue and sets a
 * hand cursor. A left-button release inside the label calls Click, which opens fLink and shows any
 * std::exception in the application's error box.
 */
#include "TRzURLLabel.h"

#include <QMouseEvent>

#include "Application.h"
#include "Execute.h"

TRzURLLabel::TRzURLLabel(QWidget* parent) : QLabel(parent) {
  QFont font = this->font();
  font.setUnderline(true);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  setPalette(palette);
  setCursor(Qt::PointingHandCursor);
  setAutoFillBackground(false);
}

void TRzURLLabel::Click() {
  try {
    OpenLink(fLink);
  } catch (const std::exception& error) {
    ShowApplicationException(error);
  }
}

void TRzURLLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The underline check ends the loop: setFont below raises another FontChange, which then finds
  // the font underlined and does nothing.
  if (event->type() == QEvent::FontChange && !font().underline()) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
  }
}

void TRzURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label, after the press was dragged away, opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}
