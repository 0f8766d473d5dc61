#pragma once
// A label that shows a link: blue, underlined, a hand cursor, and a click that
// opens its Link (a "mailto:" address, a web page) with the desktop's program.

#include <QLabel>

class TRzURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TRzURLLabel(QWidget* parent = nullptr);

  QString Link() const { return fLink; }
  void SetLink(const QString& link) { fLink = link; }

  // Opens the link; a failure shows its reason in the application's error box.
  void Click();

 protected:
  // Whatever font it is given, the link stays underlined.
  void changeEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString fLink;
};
