#pragma once
// A line edit with a flat frame in its own colour, a focus background colour,
// optional upper-casing of what the user enters, and a 32-bit Tag.

#include <QLineEdit>

#include "FramedControl.h"

using TRzEditBase = TFramedControl<QLineEdit, QStyle::PM_DefaultFrameWidth>;

class TRzEdit : public TRzEditBase {
  Q_OBJECT
 public:
  explicit TRzEdit(QWidget* parent = nullptr);

  int FrameWidth() const { return fFrame.FrameWidth; }
  void SetFrameWidth(int width);

  // Every letter the user types or pastes becomes upper case.
  bool UpperCase() const { return fUpperCase; }
  void SetUpperCase(bool upper) { fUpperCase = upper; }

 public slots:
  // The clipboard's text; through the key filter, as typed, when the box has
  // one (the context menu's Paste, Shift+Insert and the middle button take
  // that way too).
  void paste();

 private:
  void ForceUpperCase(const QString& text);

  bool fUpperCase = false;
};
