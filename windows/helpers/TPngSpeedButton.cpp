/*
 * A flat button with a glyph and a caption, whose sticky Down state is kept in fDown beside
 * QAbstractButton's own pressed state. nextCheckState turns a click into SetDown, and SetDown
 * releases whichever other button with the same group index, among the parent's direct children,
 * was down. sizeHint and paintEvent lay out glyph, gap and caption by the same arithmetic, and the
 * hover events repaint so the hover shade follows the mouse.
 */
#include "TPngSpeedButton.h"

#include <QIcon>
#include <QPainter>

namespace {

QSize GlyphSize(const QPixmap& glyph) {
  // A null glyph gives an empty size, so neither glyph nor gap is laid out. The size is in
  // device-independent pixels: a 32x32 picture at ratio 2 counts as 16x16.
  return glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize();
}

}  // namespace

TPngSpeedButton::TPngSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void TPngSpeedButton::SetGlyph(const QPixmap& glyph) {
  fGlyph = glyph;
  updateGeometry();
  update();
}

void TPngSpeedButton::SetMargin(int margin) {
  fMargin = margin;
  update();
}

void TPngSpeedButton::SetSpacing(int spacing) {
  fSpacing = spacing;
  updateGeometry();
  update();
}

void TPngSpeedButton::SetGroupIndex(int index) {
  fGroupIndex = index;
  // Leaving every group releases the button.
  if (fGroupIndex == 0) SetDown(false);
}

void TPngSpeedButton::SetDown(bool down) {
  // Ungrouped buttons never stay down.
  if (fGroupIndex == 0) down = false;
  if (down == fDown) return;
  fDown = down;
  if (fDown && parentWidget()) {
    // Only direct children of the same parent count as the group. The peer's flag is cleared
    // directly rather than through SetDown, so no second sweep starts.
    for (auto* other : parentWidget()->findChildren<TPngSpeedButton*>(Qt::FindDirectChildrenOnly))
      if (other != this && other->fGroupIndex == fGroupIndex && other->fDown) {
        other->fDown = false;
        other->update();
      }
  }
  update();
}

void TPngSpeedButton::nextCheckState() {
  // As a speed button: a grouped button goes down on a click and comes up again
  // only when the group allows all buttons up.
  if (fGroupIndex == 0) return;
  // Traces: up gives true; down without AllowAllUp gives false || true, so it stays down; down
  // with AllowAllUp gives false, and it comes up.
  SetDown(!fDown || !fAllowAllUp);
}

QSize TPngSpeedButton::sizeHint() const {
  const QSize glyph = GlyphSize(fGlyph);
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int gap = (!glyph.isEmpty() && !text().isEmpty()) ? fSpacing : 0;
  // A centred button (negative margin) measures with 4 pixels each side: a 16x16 glyph, spacing 4
  // and a 40-pixel caption give 8+16+4+40 = 68 wide.
  const int margin = fMargin >= 0 ? fMargin : 4;
  return QSize(margin * 2 + glyph.width() + gap + textWidth,
               std::max(glyph.height(), fontMetrics().height()) + 8);
}

void TPngSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  // Flat: no face of its own, only a shade while pressed or under the mouse.
  if (fDown || isDown())
    painter.fillRect(area, QColor(0, 0, 0, 40));
  else if (underMouse() && isEnabled())
    painter.fillRect(area, QColor(255, 255, 255, 70));

  const QSize glyph = GlyphSize(fGlyph);
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int gap = (!glyph.isEmpty() && !text().isEmpty()) ? fSpacing : 0;
  const int content = glyph.width() + gap + textWidth;
  // The pressed look moves the contents one pixel down and right.
  const int shift = (fDown || isDown()) ? 1 : 0;
  // Centred: a 100-pixel button with 60 pixels of content starts at 20, or 21 while pressed.
  int x = (fMargin >= 0 ? fMargin : (area.width() - content) / 2) + shift;

  if (!glyph.isEmpty()) {
    // A disabled button draws the glyph in QIcon's disabled mode at the widget's pixel ratio.
    const QPixmap picture = isEnabled() ? fGlyph
                                        : QIcon(fGlyph).pixmap(glyph, devicePixelRatio(), QIcon::Disabled);
    painter.drawPixmap(QPoint(x, (area.height() - glyph.height()) / 2 + shift), picture);
    x += glyph.width() + gap;
  }
  if (!text().isEmpty()) {
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(font());
    // The caption takes the rest of the width from x to the right edge, vertically centred on one
    // line.
    painter.drawText(QRect(x, area.top() + shift, area.right() - x, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
}

// Repaints so the hover shade appears.
void TPngSpeedButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

// Repaints so the hover shade goes away.
void TPngSpeedButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}
