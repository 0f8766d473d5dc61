/*
 * Builds the small widgets the main window's pages are made of. Every builder gives the widget the
 * object name it is passed and a Qt parent, and the parent then owns it. NewHeldButton builds on
 * NewSpeedButton, and both set their font through Tahoma and PixelFont.
 */
#include "MainLayout.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Animations.h"
#include "TPngSpeedButton.h"
#include "TRzPanel.h"

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  // A pixel size, not a point size, keeps the text the same height in pixels whatever the screen's
  // dots per inch.
  font.setPixelSize(pixels);
  return font;
}

QFont Tahoma(int pixels) { return PixelFont(QStringLiteral("Tahoma"), pixels); }

TRzPanel* NewPanel(QWidget* parent, const QString& name, const QColor& color) {
  auto* panel = new TRzPanel(parent);
  panel->setObjectName(name);
  panel->SetColor(color);
  return panel;
}

TPngSpeedButton* NewSpeedButton(QWidget* parent, const QString& name, const QString& caption, const QString& glyph,
                                int fontPixels) {
  auto* button = new TPngSpeedButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  if (!glyph.isEmpty()) button->SetGlyph(QPixmap(glyph));
  button->SetSpacing(10);
  button->setFont(Tahoma(fontPixels));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

TPngSpeedButton* NewHeldButton(TRzPanel* holder, const QString& name, const QString& caption, const QString& glyph,
                               int fontPixels) {
  TPngSpeedButton* button = NewSpeedButton(holder, name, caption, glyph, fontPixels);
  // With the Ignored policy the holder's layout sizes the button and ignores its size hint. For
  // example, a 100 x 40 holder gives a 90 x 30 button.
  button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // Constructing the layout with the holder installs it as the holder's layout.
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(button);
  return button;
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  return label;
}

void MakeSheet(QWidget* sheet, const QString& name) {
  sheet->setObjectName(name);
  SetWidgetColor(sheet, Qt::white);
}

// For example, MainGlyph("save") gives ":/main/save.png", a path in the Qt resource system.
QString MainGlyph(const QString& name) { return QStringLiteral(":/main/") + name + QStringLiteral(".png"); }
