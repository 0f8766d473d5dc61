/*
 * Draws and measures the label with its own text flags on DisplayText, so size hints,
 * height-for-width and painting all work on the same normalised text while text() keeps the line
 * ends as given.
 */
#include "TLineBreakLabel.h"

#include <QPainter>
#include <QStyle>

TLineBreakLabel::TLineBreakLabel(QWidget* parent) : QLabel(parent) {}

QString TLineBreakLabel::DisplayText() const {
  QString display = text();
  // Pairs go first: "a\n\rb" becomes "a\nb"; swapping the two steps would turn each pair into
  // "\n\n", a blank line.
  display.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return display;
}

int TLineBreakLabel::TextFlags() const {
  return static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
}

QSize TLineBreakLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  // With word wrap the preferred size wraps at 600 pixels; without it the very wide rectangle
  // keeps every line whole.
  const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, wordWrap() ? 600 : 100000, 100000), TextFlags(),
                                                  DisplayText());
  return bounds.size().grownBy(margins);
}

// A wrapping label may shrink to nothing; its height then comes from heightForWidth.
QSize TLineBreakLabel::minimumSizeHint() const { return wordWrap() ? QSize(0, 0) : sizeHint(); }

int TLineBreakLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  // At least one pixel, so a width narrower than the margins still measures.
  const int textWidth = std::max(1, width - margins.left() - margins.right());
  return fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), TextFlags(), DisplayText()).height() +
         margins.top() + margins.bottom();
}

void TLineBreakLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  painter.setFont(font());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  painter.drawText(contentsRect(), TextFlags(), DisplayText());
}
