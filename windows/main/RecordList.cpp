/*
 * Loads and drives the record list page. RecordListSQL joins the records with the drug register
 * for the chosen period and organisation condition. LoadRecordList runs that query on the server,
 * hands the result to the grid with its painting hooks and keeps the selected row. A key typed on
 * the grid opens the search panel. As the search text changes, SearchRecord queries for matching
 * IDs and selects the row of the first one through ListTable. The search panel slides between its
 * resting top, just below the grid and the button pages, and one panel height above that.
 */
#include "RecordList.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include "AnimationEngine.h"
#include "Animations.h"
#include "KeyFilters.h"
#include "ListPainting.h"
#include "MainModes.h"
#include "MessageForm.h"
#include "ResultTable.h"
#include "Session.h"
#include "SortOrder.h"
#include "SqlBuilders.h"
#include "TDrawGrid.h"
#include "TListPage.h"
#include "TPngSpeedButton.h"
#include "TRzComboBox.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TSettingPage.h"
#include "TSideMenu.h"
#include "TextConvert.h"
#include "TfrmMain.h"

// OptNac is the wholesale markup in percent, rounded to 2 decimals. For example, PrcPrice 120 with
// MnfPrice 100 gives 20.
const char* const RecordListSelect =
    "select r.id, ls.TradeNmR, ls.InnR, ls.DosageR, r.Series, r.MnfPrice, r.PrcPrice, r.TotDrugQn, "
    "round(((r.PrcPrice / r.MnfPrice - 1) * 100), 2) as OptNac, r.RekvDate, ls.Nark "
    "FROM Recs r inner join RZLS ls on r.DrugID = ls.DrugID";

// Set by TrackHorizontalScroll.
bool ListHScrolled = false;

namespace {

std::string YearText() { return frmMain->tsSetting->cbbCurrentYear->currentText().toStdString(); }

// Box index 0 is month 1.
uint8_t MonthNumber() { return static_cast<uint8_t>(frmMain->tsSetting->cbbCurrentMonth->currentIndex() + 1); }

std::string PeriodCondition() { return BuildPeriodCondition(BuildCurrentMOCondition(), YearText(), MonthNumber()); }

}  // namespace

bool LoadRecordList() {
  TfrmMain& f = *frmMain;
  TDrawGrid* grid = f.tsList->dgList;
  std::unique_ptr<ResultTable> table = RestClient ? RestClient->ExecuteList(RecordListSQL()) : nullptr;
  // The grid keeps its rows; the user learns why nothing changed.
  if (!table) {
    ShowServerNotAnswering();
    return false;
  }
  // These columns reach the grid typed as a date and as a yes/no value.
  table->SetFieldType("RekvDate", ColumnType::DateTime, 7);
  table->SetFieldType("Nark", ColumnType::Boolean, 0);
  // A selected row below 1 is taken as 1.
  const int remembered = std::max(grid->Row(), 1);

  grid->SetTable(std::move(table));
  // SetTable takes ownership of the table, so ListTable only points at the grid's copy.
  ListTable = grid->Table();
  grid->OnHintText = GetGridHeaderText;
  grid->OnValueText = GetGridHeaderText;
  grid->OnDrawCellBackground = DrawCellBackground;
  grid->OnRowMeaning = ListRowMeaning;
  grid->FieldTitleTruncatedNotShownAsHint = true;
  for (int column : {lcMnfPrice, lcPrcPrice, lcQuantity, lcMarkup}) grid->SetAlign(column, Qt::AlignRight);
  for (int column : {lcMnfPrice, lcPrcPrice, lcMarkup}) grid->SetCustomFormat(column, QStringLiteral("0.00"));
  grid->Resize();

  const int last = grid->RowCount() - 1;
  // For example, with 20 rows the last row is 19. A remembered row of 5 stays 5, a remembered row
  // of 19 or more becomes 19, and after an addition (mode 0) the selection is always row 19.
  grid->SetRow(CurrentMode == 0 || remembered >= last ? last : remembered);
  // The list page searches through its panel, not by the grid's own search.
  grid->OnKeyPress = [](QChar key) { ClientListKeyPress(key.unicode()); };

  // The count comes from the new table, so it always matches the grid.
  f.lblCountInfo->setText(QStringLiteral("Кол-во записей: ") + QString::number(ListTable->RowCount()));
  f.pcMain->setTabVisible(f.pcMain->indexOf(f.tsList), true);
  f.pcMain->setCurrentWidget(f.tsList);
  return true;
}

void InitRecordList() {
  TfrmMain& f = *frmMain;
  // The buttons follow ListTable even when loading fails, and then ListTable still holds whatever
  // table it had before.
  LoadRecordList();
  UpdateRecordButtons(ListTable, f.tsList->btnEdit, f.tsList->btnDel);
  f.tsList->pnlSearch->move(f.tsList->pnlSearch->x(), SearchPanelRestingTop());
  // The menu starts parked, at the Left that MenuParkedLeft gives, and 5 px taller than the page
  // control.
  f.pnlMenu->move(f.width(), f.pnlMenu->y());
  f.pnlMenu->resize(f.pnlMenu->width(), f.pcMain->height() + 5);
}

bool UpdateRecordButtons(const ResultTable* table, QAbstractButton* first, QAbstractButton* second) {
  const bool rows = table != nullptr && table->RowCount() > 0;
  first->setEnabled(rows);
  second->setEnabled(rows);
  return rows;
}

// Only the pointer is forgotten; the table itself stays with the grid.
void FreeRecordList() { ListTable = nullptr; }

int SelectedListRow() { return frmMain->tsList->dgList->Row(); }

std::string RecordListSQL() {
  return std::string(RecordListSelect) + BuildWhereClause(PeriodCondition()) + OrderByClause;
}

std::string SearchRecordSQL(const QString& text) {
  // Blank text builds no query, and an empty result means there is nothing to search.
  if (IsBlank(text.toStdString())) return {};
  const QString upper = text.toUpper();
  const std::optional<int32_t> number =
      upper.contains(u'+') ? std::nullopt : TryStrToInt(QString(text).trimmed().toStdString());
  if (number)
    return "select id from recs r " + BuildWhereClause(PeriodCondition() + " AND " + BuildIDCondition(*number)) +
           ToggleSortDirection(OrderByClause, " ORDER BY r.id ?");
  const qsizetype plus = upper.indexOf(u'+');
  // For example, "aspir+ab1" becomes the name "ASPIR" and the series "AB1". The series condition
  // is built with "%" and the name condition without it.
  const std::string name = (plus < 0 ? upper : upper.left(plus)).toStdString();
  const std::string series = plus < 0 ? std::string() : upper.mid(plus + 1).toStdString();
  // A blank name matches nothing; no request is needed to find that out.
  if (IsBlank(name)) return {};
  std::string condition = PeriodCondition() + " AND " + BuildLikeCondition(name, "ls.TradeNmR", "");
  if (!IsBlank(series)) condition += " AND " + BuildLikeCondition(series, "r.Series", "%");
  return std::string(RecordListSelect) + BuildWhereClause(condition) + " ORDER BY ls.TradeNmR";
}

void SearchRecord(const QString& text) {
  const std::string sql = SearchRecordSQL(text);
  if (sql.empty()) return;
  const std::unique_ptr<ResultTable> found = RestClient ? RestClient->ExecuteList(sql) : nullptr;
  // With no match, or no list to select in, the selection stays where it is.
  if (!found || found->RowCount() == 0 || ListTable == nullptr) return;
  const std::optional<int32_t> id = TryStrToInt(found->GetString(1, 0));
  if (!id || *id == 0) return;
  frmMain->tsList->dgList->SetRow(ListTable->RowFromID(*id));
}

// For example, a 400 px grid above 50 px of buttons gives a resting top of 450.
int SearchPanelRestingTop() {
  const TListPage* page = frmMain->tsList;
  return page->dgList->height() + page->pcButtons->height();
}

void ToggleSearchPanel(const QString& text) {
  TListPage* page = frmMain->tsList;
  TRzPanel* panel = page->pnlSearch;
  const int resting = SearchPanelRestingTop();
  // At rest, the panel takes the focus, starts with the typed key and slides up by its own height:
  // a 30 px panel resting at 450 opens at 420. Anywhere else, it slides back down.
  if (panel->y() == resting) {
    page->edtSearch->setFocus(Qt::OtherFocusReason);
    page->edtSearch->clear();
    // Put in as typed, so that the box's upper case holds for the first
    // letter too; the caret ends after it.
    page->edtSearch->insert(text);
    AnimateMove(panel, resting - panel->height(), 1);
  } else {
    AnimateMove(panel, resting, 1);
  }
}

void ClientListKeyPress(char16_t key) {
  // Escape (27) and carriage return (13) never open the search.
  if (key == 27 || key == 13) return;
  if (frmMain->pcMain->currentWidget() == frmMain->tsList) ToggleSearchPanel(QString(QChar(key)));
}

void ClientSearchKeyPress(char16_t& key, const QString& text) {
  // The first character may be any key; after that, digits-only text allows only number keys.
  if (text.isEmpty()) return;
  if (IsAllDigits(text))
    ValidateNumberKey(key, text);
  else
    ValidateNameKey(key);
}

void ClientSearchKeyUp() {
  // Each key released in the search box parks an open menu and searches again.
  if (frmMain->pnlMenu->x() != MenuParkedLeft()) HideMenu();
  SearchRecord(frmMain->tsList->edtSearch->text());
}

void ClientSearchEnter() {
  TRzEdit* edit = frmMain->tsList->edtSearch;
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, Qt::black);
  edit->setPalette(palette);
}

void ClientSearchExit() {
  TRzEdit* edit = frmMain->tsList->edtSearch;
  QPalette palette = edit->palette();
  // Light grey text while the box does not have the focus; ClientSearchEnter restores black.
  palette.setColor(QPalette::Text, QColor(192, 192, 192));
  edit->setPalette(palette);
  // Leaving the box only ever hides the panel. The box is also left when the
  // list page comes back from an entry page and hands the focus on to the
  // grid; a toggle would then open the panel again and take the focus back.
  HideSearchPanel();
}

void HideSearchPanel() {
  TRzPanel* panel = frmMain->tsList->pnlSearch;
  const int resting = SearchPanelRestingTop();
  // A panel that is still sliding is also sent back to rest, so a slide that is opening is turned
  // around.
  if (panel->y() != resting || IsAnimating(panel)) AnimateMove(panel, resting, 1);
}

// Dragging the thumb (SliderMove) sets false; any other slider action sets true.
void TrackHorizontalScroll(int action) { ListHScrolled = action != QAbstractSlider::SliderMove; }

QString AllOrganisationsText() { return QStringLiteral("ВСЕ МЕДИЦИНСКИЕ ОРГАНИЗАЦИИ"); }

void ClearOrganisationFilter() {
  frmMain->tsList->edtMO->setText(AllOrganisationsText());
  // The organisation filter is set back to all organisations, with Tag 0, and the list is loaded
  // again.
  frmMain->tsList->edtMO->SetTag(0);
  LoadRecordList();
}
