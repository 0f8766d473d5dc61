#pragma once
// A combo box with a flat frame in its own colour, a focus background colour
// and a 32-bit Tag.

#include <QComboBox>

#include "FramedControl.h"

using TRzComboBoxBase = TFramedControl<QComboBox, QStyle::PM_ComboBoxFrameWidth>;

class TRzComboBox : public TRzComboBoxBase {
  Q_OBJECT
 public:
  explicit TRzComboBox(QWidget* parent = nullptr) : TRzComboBoxBase(parent) {}
};
