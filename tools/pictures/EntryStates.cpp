// Pictures of the entry pages as a user fills them (the frames red and
// green, the price panel over and within the limit), of the pick-list, of
// the list after a save, and of the contract date box while it is typed
// into and with its calendar open.

#include <QApplication>
#include <QCalendarWidget>
#include <QTabWidget>
#include <QTest>

#include "EntryLookups.h"
#include "MainModes.h"
#include "PickList.h"
#include "PictureStates.h"
#include "RecordSaving.h"
#include "ResultTable.h"
#include "Session.h"
#include "TDataPage.h"
#include "TDrugPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TfrmMain.h"
#include "TfrmTable.h"

namespace {

// Types key by key into the box, as the keyboard would.
void TypeInto(QWidget* box, const QString& text) {
  box->setFocus(Qt::OtherFocusReason);
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The first few letters of the first value of the column in the register.
QString Prefix(const char* sql, int letters) {
  const auto table = RestClient ? RestClient->ExecuteList(sql) : nullptr;
  if (!table || table->RowCount() == 0) return QString();
  return QString::fromStdString(table->GetString(1, 0)).left(letters).toUpper();
}

QString DrugPrefix() { return Prefix("select TradeNmR from RZLS where Actual = 1 order by TradeNmR", 5); }
QString VendorPart() { return Prefix("select VendorNm from RZVendor where Actual = 1 order by VendorNm", 6); }

// Drug and supplier typed in, the details of a purchase whose markup is
// over the limit (or within it).
void FillForm(bool overLimit) {
  TfrmMain& f = *frmMain;
  ClientControl(0);
  TypeInto(f.tsDataLS->edtDrug, DrugPrefix());
  TypeInto(f.tsDataLS->edtVendor, VendorPart());
  TDataPage& d = *f.tsDataInfo;
  TypeInto(d.edtSeries, QStringLiteral("AB1234"));
  TypeInto(d.edtTotDrugQn, QStringLiteral("24"));
  TypeInto(d.edtMnfPrice, QStringLiteral("120,50"));
  TypeInto(d.edtPrcPrice, overLimit ? QStringLiteral("150") : QStringLiteral("135,2"));
  d.cbbZakupka->setCurrentIndex(0);
  TypeInto(d.edtRekvNum, QStringLiteral("17/2"));
  d.dedtRekvDate->setDate(QDate::currentDate().addDays(-10));
}

// The frames as a validation colours them, without its modal warning.
void ColourFrames() {
  TfrmMain& f = *frmMain;
  InvalidControlName.clear();
  CheckControls({f.tsDataLS->edtDrug, f.tsDataLS->edtVendor});
  const TDataPage& d = *f.tsDataInfo;
  CheckControls({d.edtSeries, d.edtTotDrugQn, d.edtMnfPrice, d.edtPrcPrice, f.tsDataLS->edtVendor, d.cbbZakupka,
                 d.cbbRekvType, d.edtRekvNum, d.dedtRekvDate});
}

void HideTable() {
  if (frmTable) frmTable->hide();
}

// The contract date box with the focus, emptied as an addition starts, and
// the keys typed into it.
void TypeDate(const QString& keys) {
  FillForm(false);
  TDataPage& d = *frmMain->tsDataInfo;
  d.cbbRekvType->setCurrentIndex(d.cbbRekvType->findText(QStringLiteral("КОНТРАКТ")));
  frmMain->pcMain->setCurrentWidget(&d);
  d.dedtRekvDate->clear();
  TypeInto(d.dedtRekvDate, keys);
}

// The contract date's calendar, open over the data page.
void OpenCalendar(const QDate& date) {
  FillForm(false);
  TDataPage& d = *frmMain->tsDataInfo;
  frmMain->pcMain->setCurrentWidget(&d);
  d.dedtRekvDate->clear();
  d.dedtRekvDate->setDate(date);
  d.dedtRekvDate->setFocus(Qt::OtherFocusReason);
  d.dedtRekvDate->ShowCalendar();
}

void CloseCalendar() { frmMain->tsDataInfo->dedtRekvDate->calendarWidget()->window()->hide(); }

}  // namespace

static const TPictureStateRegistration registered{
    {"60-entry-drug-green", [] {
       FillForm(false);
       ColourFrames();
       frmMain->pcMain->setCurrentWidget(frmMain->tsDataLS);
     }},
    {"61-entry-data-green", [] {
       FillForm(false);
       ColourFrames();
       frmMain->pcMain->setCurrentWidget(frmMain->tsDataInfo);
     }},
    {"62-entry-drug-red", [] {
       ClientControl(0);
       TypeInto(frmMain->tsDataLS->edtDrug, QStringLiteral("НЕТ ТАКОГО"));
       ColourFrames();
       frmMain->pcMain->setCurrentWidget(frmMain->tsDataLS);
     }},
    {"63-entry-data-red", [] {
       FillForm(true);
       frmMain->tsDataInfo->edtSeries->clear();
       frmMain->tsDataInfo->edtRekvNum->clear();
       ColourFrames();
       frmMain->pcMain->setCurrentWidget(frmMain->tsDataInfo);
     }},
    {"64-picklist-drugs",
     [] {
       ClientControl(0);
       ShowSelectionDialog(frmMain->tsDataLS->edtDrug, pkDrug);
       TypeInto(frmTable->edtFilter, DrugPrefix().left(2));
     },
     HideTable},
    {"65-picklist-vendors-wide",
     [] {
       ClientControl(0);
       ShowSelectionDialog(frmMain->tsDataLS->edtVendor, pkVendor);
       frmTable->RefreshFilter(true);
     },
     HideTable},
    {"66-list-after-save", [] {
       FillForm(false);
       frmMain->btnSaveClick();
     }},
    {"70-date-typing", [] { TypeDate(QStringLiteral("10122")); }},
    {"71-date-typed-without-points", [] { TypeDate(QStringLiteral("10122025")); }},
    {"72-date-refused", [] {
       TypeDate(QStringLiteral("31.02.2025"));
       frmMain->tsDataInfo->edtSeries->setFocus(Qt::OtherFocusReason);
       ColourFrames();
     }},
    {"73-calendar-empty", [] { OpenCalendar(QDate()); }, CloseCalendar},
    {"74-calendar-date", [] { OpenCalendar(QDate(2026, 3, 5)); }, CloseCalendar},
};
