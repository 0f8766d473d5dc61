#pragma once
// Builders the main window and its pages share: fonts by pixel height, plain
// coloured panels, flat picture buttons, labels and white tab sheets.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;
class TPngSpeedButton;
class TRzPanel;

inline const QColor kSilver(192, 192, 192);
inline const QColor kGray(128, 128, 128);
inline const QColor kFaceColor(240, 240, 240);

// The layout is drawn in pixels, so fonts are given by their pixel height.
QFont PixelFont(const QString& family, int pixels);
QFont Tahoma(int pixels);

TRzPanel* NewPanel(QWidget* parent, const QString& name, const QColor& color);
// A flat picture button: glyph 10 px from its caption, no focus of its own.
// An empty glyph name leaves the button without a picture.
TPngSpeedButton* NewSpeedButton(QWidget* parent, const QString& name, const QString& caption, const QString& glyph,
                                int fontPixels);
// NewSpeedButton filling its holder with margins of 5.
TPngSpeedButton* NewHeldButton(TRzPanel* holder, const QString& name, const QString& caption, const QString& glyph,
                               int fontPixels);
QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font);
// A white sheet of the page control: the page class itself sets its name.
void MakeSheet(QWidget* sheet, const QString& name);

// The glyphs of the main window's buttons (":/main/<name>.png").
QString MainGlyph(const QString& name);
