#include "RecordInfo.h"

#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"

namespace {

template <class TBox>
bool SetBackgroundOf(QWidget* control, const QColor& color) {
  auto* box = qobject_cast<TBox*>(control);
  if (!box) return false;
  box->SetColor(color);
  box->SetFocusColor(color);
  return true;
}

}  // namespace

// Filled with the information page's own work.
void ShowRecordInfo() {}

void SetListBackgroundColor(const std::vector<QWidget*>& controls, const QColor& color) {
  for (QWidget* control : controls)
    SetBackgroundOf<TRzEdit>(control, color) || SetBackgroundOf<TRzDateTimeEdit>(control, color) ||
        SetBackgroundOf<TRzComboBox>(control, color);
}
