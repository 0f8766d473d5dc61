#include "RecordSaving.h"

#include "TDataPage.h"
#include "TDrugPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TfrmMain.h"

std::vector<QWidget*> RequiredFields;
std::vector<QWidget*> OptionalFields;

namespace {

template <class TBox>
bool SetFrameOf(QWidget* control, const QColor& color) {
  auto* box = qobject_cast<TBox*>(control);
  if (!box) return false;
  box->SetFrameColor(color);
  box->SetFrameHotColor(color);
  return true;
}

}  // namespace

void InitFieldLists() {
  const TfrmMain& f = *frmMain;
  RequiredFields = {f.tsDataLS->edtDrug,        f.tsDataInfo->edtSeries,   f.tsDataInfo->edtTotDrugQn,
                    f.tsDataInfo->edtMnfPrice,   f.tsDataInfo->edtPrcPrice, f.tsDataLS->edtVendor,
                    f.tsDataInfo->cbbZakupka,    f.tsDataInfo->cbbRekvType, f.tsDataInfo->edtRekvNum,
                    f.tsDataInfo->dedtRekvDate};
  OptionalFields = {f.tsDataInfo->cbbReason};
}

void SetListFrameColor(const std::vector<QWidget*>& controls, const QColor& color) {
  for (QWidget* control : controls)
    SetFrameOf<TRzEdit>(control, color) || SetFrameOf<TRzDateTimeEdit>(control, color) ||
        SetFrameOf<TRzComboBox>(control, color);
}

// Saving and deleting arrive with the entry pages' own work.
void ClientSaveClick() {}

void DeleteRecord() {}
