/*
 * Runs the pick-list's server queries into its grid and hands the chosen row back to a main-window
 * box. ShowSelectionDialog picks a caption and a query by kind. FilterTable executes the query and
 * rebinds the grid, keeping LookupTable pointed at the table the grid now owns. The GetFiltered
 * routines read the selected row's key, fetch the full record again from the server, and fill
 * either the box or, on the drug page, its card. BindSelectionButtons wires the main window's pick
 * buttons to ShowSelectionDialog and needs both frmMain and frmTable to exist.
 */
#include "PickList.h"

#include <QLabel>
#include <QTabWidget>
#include <memory>

#include "KeyFilters.h"
#include "MessageForm.h"
#include "RecordEntry.h"
#include "ResultTable.h"
#include "Session.h"
#include "SqlBinding.h"
#include "SqlBuilders.h"
#include "TDrugPage.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TSQLTableToGrid.h"
#include "TSettingPage.h"
#include "TfrmMain.h"
#include "TfrmTable.h"

TfrmTable* frmTable = nullptr;
ResultTable* LookupTable = nullptr;

namespace {

// Every drug lookup query contains this select text; FilterTable searches for it to recognise a
// drug list and give that list its fixed column types.
const char* const kDrugLookupSelect =
    "select DrugID, TradeNmR, InnR, DosageR, PackQn, DrugFmNmRS, Pack, MnfNm, MaxMnfPrice, EAN from RZLS";
// Grid width in pixels used when the user asks to widen the columns; otherwise -1 is passed to
// Resize.
constexpr int kWideGridWidth = 2500;

// The drug list's fixed column weights, in characters. The maximum price
// is shown as the server sent it.
void SetDrugColumnTypes(ResultTable& table) {
  table.SetFieldType("PackQn", ColumnType::Integer, 4);
  table.SetFieldType("MaxMnfPrice", ColumnType::Text, 6);
  table.SetFieldType("DrugFmNmRS", ColumnType::Text, 10);
  table.SetFieldType("Pack", ColumnType::Text, 10);
  table.SetFieldType("EAN", ColumnType::Text, 9);
}

// The selected row's value of the column; empty when there is none.
std::string SelectedValue(const char* column) {
  // Grid rows count from 1 to RowCount, so row 0, a row beyond the table, or a column the current
  // table lacks all give an empty key.
  if (!LookupTable || !frmTable) return {};
  const int field = LookupTable->FieldIndex(column);
  const int row = frmTable->dgTable->Row();
  if (field < 0 || row < 1 || row > LookupTable->RowCount()) return {};
  return LookupTable->GetString(row, field);
}

// Looks up the record whose column equals the selected row's value of that column. An empty key or
// a missing client fails at once; otherwise success means the record's ID is non-zero after
// Retrieve.
bool Refetch(const char* column, TSQLRecord& record) {
  const std::string key = SelectedValue(column);
  if (key.empty() || !RestClient) return false;
  RestClient->Retrieve(std::string(column) + " = ?", {BoundText(key)}, record);
  return record.ID != 0;
}

bool DrugPageShown() { return frmMain && frmMain->pcMain->currentWidget() == frmMain->tsDataLS; }

// Null widgets are skipped, so the statistics-page lookups may come back empty. The connection
// lives in frmTable's context and ends with it; the box and kind are fixed when binding.
void Connect(TPngSpeedButton* button, TRzEdit* box, int kind) {
  if (!button || !box) return;
  QObject::connect(button, &QAbstractButton::clicked, frmTable, [box, kind] { ShowSelectionDialog(box, kind); });
}

}  // namespace

QString FormatFoundCount(int count) {
  if (count == 0) return QStringLiteral("значений не найдено");
  return QStringLiteral("найдено ") + QString::number(count);
}

bool CheckTableRows() { return LookupTable != nullptr && LookupTable->RowCount() > 0; }

bool FilterTable(const std::string& sql, bool wide) {
  TSQLTableToGrid* grid = frmTable->dgTable;
  // Without a client this takes the same path as a failed query.
  std::unique_ptr<ResultTable> table = RestClient ? RestClient->ExecuteList(sql) : nullptr;
  if (!table) {
    // The rows of an earlier query must not stay on screen to be chosen.
    LookupTable = nullptr;
    grid->SetTable(std::make_unique<ResultTable>());
    return false;
  }
  // Set before the move, while this local pointer still owns the table.
  if (sql.find(kDrugLookupSelect) != std::string::npos) SetDrugColumnTypes(*table);
  // LookupTable is a non-owning pointer and stays valid only as long as the grid keeps this table.
  LookupTable = table.get();
  grid->SetTable(std::move(table));
  // Quantity in the package and maximum price of the drug list.
  for (int column : {4, 8})
    if (column < LookupTable->FieldCount()) grid->SetAlign(column, Qt::AlignRight);
  grid->Resize(wide ? kWideGridWidth : -1);
  return true;
}

void ShowSelectionDialog(TRzEdit* box, int kind) {
  if (!frmTable || !box) return;
  TfrmTable& t = *frmTable;
  const QString text = box->text();
  std::string sql;
  switch (kind) {
    case pkDrug:
      t.lblInfo->setText(kPickDrugCaption);
      // A number typed for the type-ahead is no name to filter by.
      if (!IsAllDigits(text)) t.edtFilter->setText(text);
      sql = BuildDrugLookupSQL(text.toStdString(), "");
      break;
    case pkVendor:
      t.lblInfo->setText(kPickVendorCaption);
      t.edtFilter->setText(text);
      sql = BuildVendorLookupSQL(text.toStdString());
      break;
    // Any kind other than drug or vendor gets the organisation list. It starts with an empty
    // filter and is built for the year and month chosen on the settings page. The month index is
    // 0-based, so index 0 becomes month 1.
    default:
      t.lblInfo->setText(kPickMOCaption);
      t.edtFilter->clear();
      sql = BuildMOsWithRecordsSQL(frmMain->tsSetting->cbbCurrentYear->currentText().toStdString(),
                                   static_cast<uint8_t>(frmMain->tsSetting->cbbCurrentMonth->currentIndex() + 1));
      break;
  }
  // On failure the window is not shown, and FilterTable has already emptied its grid.
  if (!FilterTable(sql, false)) {
    ShowServerNotAnswering();
    return;
  }
  t.show();
  t.raise();
  t.activateWindow();
  // Focus plus select-all lets the first keystroke replace the copied text.
  t.edtFilter->setFocus(Qt::OtherFocusReason);
  t.edtFilter->selectAll();
}

void GetFilteredDrug(TRzEdit* box) {
  TSQLRZLS drug;
  if (!box || !Refetch("DrugID", drug)) return;
  // The drug page's own box gets the card instead; its text and Tag are not set here.
  if (DrugPageShown() && box == frmMain->tsDataLS->edtDrug) {
    ShowDrug(*frmMain->tsDataLS, drug);
    return;
  }
  box->setText(QString::fromStdString(drug.TradeNmR));
  box->SetTag(drug.DrugID);
}

void GetFilteredVendor(TRzEdit* box) {
  TSQLRZVendor vendor;
  if (!box || !Refetch("VendorID", vendor)) return;
  if (DrugPageShown() && box == frmMain->tsDataLS->edtVendor) {
    ShowVendor(*frmMain->tsDataLS, vendor);
    return;
  }
  box->setText(QString::fromStdString(vendor.VendorNm));
  box->SetTag(vendor.VendorID);
}

void GetFilteredMO(TRzEdit* box) {
  TSQLMO mo;
  if (!box || !Refetch("Name", mo)) return;
  box->setText(QString::fromStdString(mo.Name));
  box->SetTag(static_cast<qint32>(mo.ID));
}

// Called from the pick-list's constructor; if either window is missing, nothing is bound.
void BindSelectionButtons() {
  if (!frmMain || !frmTable) return;
  TfrmMain& f = *frmMain;
  Connect(f.tsDataLS->btnSelectDrug, f.tsDataLS->edtDrug, pkDrug);
  Connect(f.tsDataLS->btnSelectVendor, f.tsDataLS->edtVendor, pkVendor);
  Connect(f.tsList->PngSpeedButton1, f.tsList->edtMO, pkMO);
  // The statistics page's boxes, where its layout has them.
  Connect(f.findChild<TPngSpeedButton*>(QStringLiteral("PngSpeedButton6")),
          f.findChild<TRzEdit*>(QStringLiteral("edtDrugStat")), pkDrug);
  Connect(f.findChild<TPngSpeedButton*>(QStringLiteral("PngSpeedButton2")),
          f.findChild<TRzEdit*>(QStringLiteral("edtVendorStat")), pkVendor);
}
