/*
 * Writes the information page. ShowRecordInfo empties mInfo and, inside one TInfoUpdate, adds the
 * drug lines, the supplier lines and the record lines, each through AddLine. The drug and the
 * supplier are fetched from the server by their IDs. The purchase method and contract type are
 * spelled as the entry page's combo boxes spell them, and those boxes are found by object name.
 * The copy functions work on mInfo's selection. SetListBackgroundColor colours the entry fields.
 */
#include "RecordInfo.h"

#include <QComboBox>
#include <QTextCursor>
#include <QTextEdit>

#include "Formatting.h"
#include "PriceRules.h"
#include "RecordList.h"
#include "Session.h"
#include "SqlBinding.h"
#include "TInfoPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TextConvert.h"
#include "TfrmMain.h"

namespace {

// The contract types the entry form offers, as it spells them.
const QStringList kContractTypes = {QStringLiteral("ДОГОВОР"), QStringLiteral("КОНТРАКТ")};

// Null while there is no main form.
QTextEdit* InfoBox() { return frmMain ? frmMain->tsInfo->mInfo : nullptr; }

void AddLine(const std::string& text) {
  QTextEdit* box = InfoBox();
  QTextCursor cursor(box->document());
  cursor.movePosition(QTextCursor::End);
  // The first line goes into the document's existing empty block, so the text never starts with an
  // empty paragraph.
  if (!box->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(QString::fromStdString(text));
}

// Holds the box's drawing back until the last line is in, however the
// lines end.
class TInfoUpdate {
 public:
  explicit TInfoUpdate(QTextEdit* box) : fBox(box) { fBox->setUpdatesEnabled(false); }
  // Runs on every way out of the scope, also when an exception leaves it. It puts the caret at the
  // start so that the box shows its first line.
  ~TInfoUpdate() {
    fBox->moveCursor(QTextCursor::Start);
    fBox->setUpdatesEnabled(true);
    fBox->setVisible(true);
  }
  TInfoUpdate(const TInfoUpdate&) = delete;
  TInfoUpdate& operator=(const TInfoUpdate&) = delete;

 private:
  QTextEdit* fBox;
};

// The general float text: up to 15 significant digits, no grouping.
std::string GeneralNumber(double value) { return FloatToStr(value); }

// A currency text with two decimals.
std::string CurrencyText(long double value) { return FloatToStrF(value, TFloatFormat::ffCurrency, 10, 2); }

std::string MarkupText(long double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 4, 2); }

QComboBox* FindBox(const char* name) {
  return frmMain ? frmMain->findChild<QComboBox*>(QString::fromLatin1(name)) : nullptr;
}

std::string PurchaseMethodText(qint32 zakupkaID) {
  const QComboBox* box = FindBox("cbbZakupka");
  // Widened before the 1 is subtracted, so the lowest qint32 cannot overflow. An ID of 0, or one
  // past the box's items, gives empty text.
  const qint64 index = static_cast<qint64>(zakupkaID) - 1;
  if (!box || index < 0 || index >= box->count()) return {};
  return box->itemText(static_cast<int>(index)).toStdString();
}

std::string ContractTypeText(const std::string& stored) {
  QStringList types = kContractTypes;
  // When the entry page's box has items, they replace the built-in pair.
  if (const QComboBox* box = FindBox("cbbRekvType"); box && box->count() > 0) {
    types.clear();
    for (int i = 0; i < box->count(); ++i) types << box->itemText(i);
  }
  const QString text = QString::fromStdString(stored);
  for (const QString& type : types)
    if (type.compare(text, Qt::CaseInsensitive) == 0) return type.toStdString();
  return {};
}

void AddRecordLines(const TSQLRecs& record) {
  AddLine("Серия: " + record.Series);
  AddLine("Количество упаковок: " + GeneralNumber(record.TotDrugQn));
  AddLine("Фактическая отпускная цена производителя (без НДС): " + GeneralNumber(record.MnfPrice) + " руб.");
  AddLine("Фактическая отпускная цена организации оптовой торговли (без НДС): " + GeneralNumber(record.PrcPrice) +
          " руб.");
  // The price with VAT is rounded to cents before the cost is worked out, so the cost is the
  // rounded price times the packages.
  const double vatPrice = RoundToCents(AddVAT(record.PrcPrice));
  AddLine("Фактическая отпускная цена организации оптовой торговли (с НДС): " + CurrencyText(vatPrice));
  AddLine("Стоимость имеющихся в наличии упаковок: " + CurrencyText(CalcCost(vatPrice, record.TotDrugQn)));
  // A record without a manufacturer price has no markup; its other lines
  // still tell the user everything else.
  if (record.MnfPrice != 0) {
    // For example, PrcPrice 110 and MnfPrice 100 give (1.1 - 1) * 100 = 10 percent. The sum is
    // done in long double.
    const long double markup =
        (static_cast<long double>(record.PrcPrice) / record.MnfPrice - 1) * 100;
    AddLine("Оптовая наценка: " + MarkupText(markup) + "%");
  }
  AddLine("Способ закупки: " + PurchaseMethodText(record.ZakupkaID));
  AddLine("Реквизиты: " + ContractTypeText(record.RekvType) + " № " + record.RekvNum + " от " +
          FormatDate(record.RekvDate));
}

}  // namespace

void AddDrugInfoLines(qint32 drugID) {
  TSQLRZLS drug;
  // Without a client the drug stays as constructed, and an ID of 0 is taken as not found.
  if (RestClient) RestClient->Retrieve("DrugID = ?", {BoundInt(drugID)}, drug);
  if (drug.ID == 0) return;
  AddLine("Торговое наименование: " + drug.TradeNmR);
  AddLine("МНН: " + drug.InnR);
  AddLine("Дозировка: " + drug.DosageR + " №" + drug.PackQn);
  AddLine("Производитель: " + drug.MnfNm);
  // A no-break space follows the currency abbreviation.
  AddLine("Предельная отпускная цена производителя (без НДС): " + GeneralNumber(drug.MaxMnfPrice) + " руб\u00A0");
}

void AddVendorInfoLines(qint32 vendorID) {
  TSQLRZVendor vendor;
  if (RestClient) RestClient->Retrieve("VendorID = ?", {BoundInt(vendorID)}, vendor);
  if (vendor.ID == 0) return;
  AddLine("Поставщик: " + vendor.VendorNm);
  AddLine("Адрес: " + vendor.VendorAddress);
}

void ShowRecordInfo() {
  QTextEdit* box = InfoBox();
  if (!box) return;
  box->clear();
  TInfoUpdate update(box);
  const std::unique_ptr<TSQLRecs> record = TSQLRecs::GetCurrent(SelectedListRow());
  AddDrugInfoLines(record->DrugID);
  AddVendorInfoLines(record->VendorID);
  AddRecordLines(*record);
}

void ClientCopySelected() {
  if (QTextEdit* box = InfoBox()) box->copy();
}

void ClientCopyAll() {
  if (QTextEdit* box = InfoBox()) {
    // The copy happens after selectAll, so all of the text goes to the clipboard.
    box->selectAll();
    ClientCopySelected();
  }
}

void SetListBackgroundColor(const std::vector<QWidget*>& controls, const QColor& color) {
  for (QWidget* control : controls) {
    // The focus colour is set to the same value, so focusing a box does not change its background.
    if (auto* edit = qobject_cast<TRzEdit*>(control)) {
      edit->SetColor(color);
      edit->SetFocusColor(color);
    } else if (auto* date = qobject_cast<TRzDateTimeEdit*>(control)) {
      date->SetColor(color);
      date->SetFocusColor(color);
    } else if (auto* combo = qobject_cast<TRzComboBox*>(control)) {
      combo->SetColor(color);
      combo->SetFocusColor(color);
    }
  }
}
