/*
 * A borderless frame that fills its own background; its colour is read and set through the
 * widget-colour helpers.
 */
#include "TRzPanel.h"

#include "Animations.h"

TRzPanel::TRzPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
}

QColor TRzPanel::Color() const { return WidgetColor(this); }

void TRzPanel::SetColor(const QColor& color) { SetWidgetColor(this, color); }
