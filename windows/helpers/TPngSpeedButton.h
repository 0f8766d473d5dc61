#pragma once
// A flat button with a PNG glyph beside its caption. Margin is the glyph's
// distance from the left edge (-1 centres glyph and caption together); Spacing
// is the gap between glyph and caption. Buttons of one parent that share a
// GroupIndex other than 0 form a group in which at most one is Down; without
// AllowAllUp a click on the down button keeps it down.

#include <QAbstractButton>
#include <QPixmap>

class TPngSpeedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TPngSpeedButton(QWidget* parent = nullptr);

  QPixmap Glyph() const { return fGlyph; }
  void SetGlyph(const QPixmap& glyph);
  int Margin() const { return fMargin; }
  void SetMargin(int margin);
  int Spacing() const { return fSpacing; }
  void SetSpacing(int spacing);

  int GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(int index);
  bool AllowAllUp() const { return fAllowAllUp; }
  void SetAllowAllUp(bool allow) { fAllowAllUp = allow; }
  // Pressed look; only a button with a group index stays down.
  bool Down() const { return fDown; }
  void SetDown(bool down);

  qint32 Tag() const { return fTag; }
  void SetTag(qint32 tag) { fTag = tag; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap fGlyph;
  int fMargin = -1;
  int fSpacing = 4;
  int fGroupIndex = 0;
  bool fAllowAllUp = false;
  bool fDown = false;
  qint32 fTag = 0;
};
