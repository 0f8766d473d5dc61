// The export, statistics and report pages: their layout, the date modes, the
// files the buttons save and open, the messages when nothing was saved, and
// the busy cursor after an error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QStackedWidget>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "Application.h"
#include "Execute.h"
#include "ExportPage.h"
#include "Exports.h"
#include "Formatting.h"
#include "LibreOfficeHere.h"
#include "MainModes.h"
#include "MainWindowFixture.h"
#include "PickList.h"
#include "ResultTable.h"
#include "TExportPage.h"
#include "TPngSpeedButton.h"
#include "TReportPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TRzPanel.h"
#include "TStatisticsPage.h"
#include "TfrmTable.h"

namespace {

// One message box as the shower in SetUp recorded it: its text and whether it was shown as an
// error. Entries are appended in the order the boxes appear.
struct TBox {
  QString Text;
  bool Error = false;
};

// The twelve month names in calendar order, so index 0 is January. The tests pick months by index:
// 0 is January, 2 March, 4 May (no records), 5 June, 6 July.
const QStringList kMonths = {QStringLiteral("ЯНВАРЬ"),  QStringLiteral("ФЕВРАЛЬ"),  QStringLiteral("МАРТ"),
                             QStringLiteral("АПРЕЛЬ"),  QStringLiteral("МАЙ"),      QStringLiteral("ИЮНЬ"),
                             QStringLiteral("ИЮЛЬ"),    QStringLiteral("АВГУСТ"),   QStringLiteral("СЕНТЯБРЬ"),
                             QStringLiteral("ОКТЯБРЬ"), QStringLiteral("НОЯБРЬ"),   QStringLiteral("ДЕКАБРЬ")};

// Copies a combo box's item texts in index order, so a whole list can be compared with kMonths in
// one assertion. An empty box gives an empty list.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

// Adds the supplier and purchase method the exports join, then swaps the shell launcher and
// message-box shower for recorders. Those recorders fill Opened, Boxes, Said and CursorAtBox.
// TearDown restores the previous hooks.
class ExportPageTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // If the base SetUp hit a fatal assertion, the rest of the setup would run on a half-built
    // fixture.
    if (HasFatalFailure()) return;
    // The records' supplier and purchase method, which the exports join.
    TSQLRZVendor vendor;
    vendor.VendorID = 1;
    vendor.VendorNm = "ПУЛЬС";
    vendor.Actual = true;
    // A result of 0 stops the test, and the admin's last error message is printed as the reason.
    ASSERT_NE(Admin->Add(vendor), 0) << Admin->LastErrorMessage();
    TSQLZakupka zakupka;
    zakupka.Name = "АУКЦИОН";
    ASSERT_NE(Admin->Add(zakupka), 0) << Admin->LastErrorMessage();

    // Each file the program asks the shell to open is recorded, even when the launch then fails.
    // While LaunchError is empty the stub returns 0. Otherwise it fills the reason and returns
    // LaunchCode. The previous launcher is kept for TearDown.
    PreviousLauncher_ = SetShellLauncher([this](const TShellRequest& request, QString& reason) {
      Opened.push_back(request.FileName);
      if (LaunchError.isEmpty()) return 0;
      reason = LaunchError;
      return LaunchCode;
    });
    // Each box goes into both Boxes and Said. CursorAtBox notes whether an override cursor was
    // active at that moment, so tests can check the hourglass was removed before the box appeared.
    // Boxes and CursorAtBox grow together, one entry per box.
    PreviousShower_ = SetMessageBoxShower([this](const QString& text, bool error) {
      Boxes.push_back({text, error});
      Said.push_back(text);
      CursorAtBox.push_back(QApplication::overrideCursor() != nullptr);
    });
  }

  // DataPath and ExportPath are cleared here so the next test does not read this test's template
  // or export folder. The hooks are restored before the base TearDown.
  void TearDown() override {
    SetShellLauncher(PreviousLauncher_);
    SetMessageBoxShower(PreviousShower_);
    DataPath.clear();
    ExportPath.clear();
    MainWindowFixture::TearDown();
  }

  // The window after login with the period March 2024, records of March and
  // January 2024, the templates and an empty export folder.
  void CreateWithRecords() {
    // March 2024 is the period that the page's month and year boxes show after opening.
    StorePeriod(3, 2024);
    // The fixture numbers its drugs from 1001 on.
    AddRecord({"АНАЛЬГИН", false, 40, 50}, 3, 2024);
    AddRecord({"МОРФИН", true, 100, 150}, 3, 2024);
    // Within its limit: the upload without over-limit records has a line.
    AddRecord({"ПАРАЦЕТАМОЛ", false, 10, 11}, 3, 2024);
    // The January record gives the comparison its second month and gives the January list its
    // content.
    AddRecord({"АСПИРИН", false, 10, 11}, 1, 2024);
    CreateMainWindow();
    // Each message window is recorded in Said and dismissed with Escape, so modal windows never
    // block a test.
    AnswerShowings([this](TfrmMessage* form, int) {
      Said.push_back(Showings.back().Text);
      PressKey(form, Qt::Key_Escape);
    });
    // ExportPath ends in a slash because Exported appends file names directly.
    DataPath = TEMPLATE_DIR;
    ExportPath = Export.Path().string() + "/";
    // Opening through ClientControl(8) is also what resets the period boxes to March 2024, as the
    // date-mode test shows.
    ClientControl(8);
  }

  void Click(const char* name) { Find<TPngSpeedButton>(name)->click(); }

  // With ExportPath ending in "/", Exported("Выгрузка 3.2024.csv") is that file inside the
  // temporary export folder.
  std::string Exported(const std::string& name) const { return ExportPath + name; }
  // The file name is the given name, a space, today's date as FormatNow(false) writes it, and
  // ".xlsx". Dated("Список ЛС") is the path the plain list button saves to today.
  std::string Dated(const std::string& name) const { return Exported(name + " " + FormatNow(false) + ".xlsx"); }

  // The folder exports are written to. Tests check that it is empty or count its entries.
  ScopedTempDir Export;
  std::vector<QString> Opened;
  QString LaunchError;
  // Returned only when LaunchError is set. ENoAssociatedProgram instead makes the program report
  // the file as saved rather than raise an error.
  int LaunchCode = ENOENT;
  std::vector<TBox> Boxes;
  // Parallel to Boxes: entry i tells whether the override cursor was set when box i appeared.
  std::vector<bool> CursorAtBox;
  // The texts of the message boxes and of the message window, in the order shown.
  QStringList Said;
  // The id of АНАЛЬГИН, the first record added. The statistics tests either set it by hand or
  // expect the pick list to set it.
  static constexpr int32_t kMarchDrug = 1001;

 private:
  // Saved in SetUp and put back in TearDown.
  TShellLauncher PreviousLauncher_;
  TMessageBoxShower PreviousShower_;
};

TEST_F(ExportPageTest, PagesCarryTheirControlsMonthListsAndStartingValues) {
  CreateWithRecords();

  for (const char* name : {"cbbExpMonth", "cbbBetween", "cbbStatMonth", "cbbRepMonth"})
    EXPECT_EQ(Items(Find<QComboBox>(name)), kMonths) << name;
  // In period mode only the month box is visible; the between-month box and its label stay hidden.
  EXPECT_FALSE(Find("cbbBetween")->isVisibleTo(Main->tsExport));
  EXPECT_FALSE(Find("lblBetween")->isVisibleTo(Main->tsExport));
  EXPECT_TRUE(Find("cbbExpMonth")->isVisibleTo(Main->tsExport));
  EXPECT_EQ(Find<QComboBox>("cbbBetween")->currentIndex(), 0);
  // The begin date lies after the end date, so an export in range mode finds nothing until the
  // dates are changed.
  EXPECT_EQ(Find<TRzDateTimeEdit>("dedtExpBegin")->date(), QDate(2015, 2, 18));
  EXPECT_EQ(Find<TRzDateTimeEdit>("dedtExpEnd")->date(), QDate(2010, 2, 18));

  // Seven buttons: the first five sit on the export page, the statistics and report buttons on
  // their own pages.
  const std::pair<const char*, const char*> buttons[] = {
      {"btnExportExcel", "Список в Excel файл"},
      {"btnExportExcelOverOptNac", "Список в Excel файл только превышенных наценок"},
      {"btnExportBetween", "Список в Excel файл сравнения с предыдущим периодом"},
      {"btnExportCSV", "СVS файл для Росздравнадзора"},
      {"btnExportCSVSkipOptNac", "СVS файл для Росздравнадзора без превышений наценки"},
      {"btnStat", "Сформировать"},
      {"btnReport", "Отчет по внесению данных"}};
  // Zero marks that no export panel has been seen yet, so the first panel's top is not compared.
  int previousTop = 0;
  for (const auto& [name, caption] : buttons) {
    auto* button = Find<TPngSpeedButton>(name);
    EXPECT_EQ(button->text(), QString::fromUtf8(caption)) << name;
    EXPECT_FALSE(button->Glyph().isNull()) << name;
    EXPECT_EQ(button->height(), 50) << name;
    // The five export panels lie one under the other, 20 pixels apart.
    if (button->window() && button->parentWidget()->parentWidget() == Main->tsExport) {
      const QRect panel = button->parentWidget()->geometry();
      EXPECT_EQ(panel.height(), 70) << name;
      EXPECT_EQ(panel.left(), 20) << name;
      EXPECT_EQ(panel.width(), Main->tsExport->width() - 40) << name;
      if (previousTop) {
        EXPECT_EQ(panel.top(), previousTop + 90) << name;
      }
      previousTop = panel.top();
    }
  }
  // The last panel's top is 445: the first panel at 65 + 20 = 85, plus four steps of 90.
  EXPECT_EQ(previousTop, 65 + 20 + 4 * 90);

  // The statistics page: only the drug can be chosen, by the pick-list.
  auto* drug = Find<TRzEdit>("edtDrugStat");
  // Disabled, so the drug can only be set by the pick list, which also sets its tag.
  EXPECT_FALSE(drug->isEnabled());
  EXPECT_TRUE(drug->UpperCase());
  EXPECT_EQ(Find<QLabel>("lblOPStat")->text(), QStringLiteral("Отчетный период"));
  for (const char* hidden : {"edtMOStat", "edtMnfStat", "edtVendorStat"})
    EXPECT_FALSE(Find(hidden)->isVisibleTo(Main->tsStatistics)) << hidden;
  // The button that opens the pick list used in the statistics test at the end.
  EXPECT_TRUE(Find("PngSpeedButton6")->isVisibleTo(Main->tsStatistics));
  EXPECT_EQ(Find<QComboBox>("cbbStatMonth")->currentText(), QStringLiteral("МАРТ"));
  EXPECT_EQ(Find<QComboBox>("cbbStatYear")->currentText(), QStringLiteral("2024"));

  // The report page: its date-mode copy cannot be used, its year starts empty.
  EXPECT_FALSE(Find("btnRepOP")->isEnabled());
  EXPECT_FALSE(Find("btnRepDates")->isEnabled());
  EXPECT_TRUE(Find<TPngSpeedButton>("btnRepOP")->Down());
  // Index -1 leaves the year text empty. The report then fails to read the year, as the report
  // test shows.
  EXPECT_EQ(Find<QComboBox>("cbbRepYear")->currentIndex(), -1);
  EXPECT_EQ(Find<QComboBox>("cbbRepMonth")->currentText(), QStringLiteral("ЯНВАРЬ"));
}

TEST_F(ExportPageTest, DateModeSwitchesTheSheetAndKeepsTheBoxesAndStaysAcrossOpenings) {
  CreateWithRecords();
  auto* pages = Find<QStackedWidget>("pcExpDateType");
  auto* month = Find<QComboBox>("cbbExpMonth");
  auto* year = Find<QComboBox>("cbbExpYear");
  EXPECT_EQ(pages->currentWidget(), Find("tsExpOP"));
  // A month and year other than the defaults, so the test can see they survive switching modes.
  month->setCurrentIndex(6);
  year->setCurrentIndex(1);

  Click("btnExportDates");
  EXPECT_EQ(pages->currentWidget(), Find("tsExpBetween"));
  EXPECT_TRUE(Find<TPngSpeedButton>("btnExportDates")->Down());
  EXPECT_FALSE(Find<TPngSpeedButton>("btnExportOP")->Down());
  // A second press keeps the button down and the sheet.
  Click("btnExportDates");
  EXPECT_TRUE(Find<TPngSpeedButton>("btnExportDates")->Down());
  EXPECT_EQ(pages->currentWidget(), Find("tsExpBetween"));

  Click("btnExportOP");
  EXPECT_EQ(pages->currentWidget(), Find("tsExpOP"));
  EXPECT_EQ(month->currentIndex(), 6);
  EXPECT_EQ(year->currentIndex(), 1);

  // Leaving and opening again resets the period, not the mode.
  Click("btnExportDates");
  // The page is left and opened again through the client controls.
  ClientCancelClick();
  ClientControl(8);
  EXPECT_EQ(pages->currentWidget(), Find("tsExpBetween"));
  EXPECT_EQ(month->currentText(), QStringLiteral("МАРТ"));
  EXPECT_EQ(year->currentText(), QStringLiteral("2024"));
}

struct TButtonCase {
  // Exactly one of the two names is used: a non-empty FileName is a fixed name, and otherwise
  // DatedName gets today's date.
  const char* Button;
  const char* FileName;  // "" for the dated names below
  const char* DatedName;
};

// Makes gtest print a failing parameter as its button name rather than its raw bytes.
void PrintTo(const TButtonCase& c, std::ostream* out) { *out << c.Button; }

// Runs each test once for each of the seven buttons listed in INSTANTIATE_TEST_SUITE_P.
class ExportButtonTest : public ExportPageTest, public ::testing::WithParamInterface<TButtonCase> {
 protected:
  // Gets the statistics and report pages ready for their buttons.
  void PrepareOtherPages() {
    // Sets the drug as if it had been chosen from the pick list, without opening the list.
    Main->tsStatistics->edtDrugStat->SetTag(kMarchDrug);
    // Index 2 is March. The year must be set too, because the report box starts empty and the
    // report fails without a year.
    Main->tsReport->cbbRepMonth->setCurrentIndex(2);
    Main->tsReport->cbbRepYear->setCurrentText(QStringLiteral("2024"));
  }
};

TEST_P(ExportButtonTest, SavesItsFileAndOpensIt) {
  CreateWithRecords();
  PrepareOtherPages();

  Click(GetParam().Button);

  // For btnExportCSV this gives Exported("Выгрузка 3.2024.csv"), and for btnStat it gives
  // Dated("Статистика").
  const std::string expected = *GetParam().FileName ? Exported(GetParam().FileName) : Dated(GetParam().DatedName);
  // On a wrong count, the first box's text usually explains why nothing, or more than one thing,
  // was opened.
  ASSERT_EQ(Opened.size(), 1u) << (Boxes.empty() ? "" : Boxes[0].Text.toStdString());
  EXPECT_EQ(Opened[0].toStdString(), expected);
  EXPECT_TRUE(std::filesystem::is_regular_file(expected));
  EXPECT_TRUE(Boxes.empty());
  // The busy cursor must be gone once the export finishes.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(ExportButtonTest, MonthWithoutRecordsSaysNoDataAndOpensNothing) {
  CreateWithRecords();
  PrepareOtherPages();
  // Index 4 is May on all three pages. Only March and January have records, so every button finds
  // nothing.
  for (QComboBox* box : {static_cast<QComboBox*>(Main->tsExport->cbbExpMonth),
                         static_cast<QComboBox*>(Main->tsStatistics->cbbStatMonth),
                         static_cast<QComboBox*>(Main->tsReport->cbbRepMonth)})
    box->setCurrentIndex(4);

  Click(GetParam().Button);

  EXPECT_TRUE(Opened.empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Данные отсутствуют"));
  EXPECT_FALSE(Boxes[0].Error);
  EXPECT_FALSE(CursorAtBox[0]);
  // No message window means no request to the server failed.
  EXPECT_TRUE(Showings.empty()) << "the server answered";
  EXPECT_TRUE(std::filesystem::is_empty(Export.Path()));
}

// The server stops after a first file was written. Each button then says in
// the message window that the server does not answer, as the list does, and
// after it, as for every export that saved nothing, "Данные отсутствуют".
TEST_P(ExportButtonTest, AServerThatStoppedIsToldBeforeNoData) {
  CreateWithRecords();
  PrepareOtherPages();
  // The first export proves the server is up and leaves exactly one file in the folder.
  Click("btnExportExcel");
  ASSERT_EQ(Opened.size(), 1u);
  Opened.clear();
  Server.Stop();

  Click(GetParam().Button);

  EXPECT_TRUE(Opened.empty());
  // Said shows the message window's server text first and the no-data box second, joined here so
  // the whole order is checked at once.
  EXPECT_EQ(Said.join(QStringLiteral(" | ")).toStdString(),
            GetServerNotAnsweringText() + " | " + kNoDataText.toStdString());
  ASSERT_EQ(Showings.size(), 1u);
  EXPECT_EQ(Showings[0].Kind, msgtError);
  EXPECT_EQ(Showings[0].Caption, QStringLiteral("Ошибка!"));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_FALSE(Boxes[0].Error);
  EXPECT_FALSE(CursorAtBox[0]);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Only the file saved before the server stopped is in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Export.Path()), {}), 1) << "the first list alone";
}

// Each test's name ends with the button name. Both upload buttons expect the same March 2024 file
// name.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ExportButtonTest,
    ::testing::Values(TButtonCase{"btnExportExcel", "", "Список ЛС"},
                      TButtonCase{"btnExportExcelOverOptNac", "", "Список ЛС МО 03"},
                      TButtonCase{"btnExportBetween", "", "Сравнение 03, 01"},
                      TButtonCase{"btnExportCSV", "Выгрузка 3.2024.csv", ""},
                      TButtonCase{"btnExportCSVSkipOptNac", "Выгрузка 3.2024.csv", ""},
                      TButtonCase{"btnStat", "", "Статистика"}, TButtonCase{"btnReport", "", "отчет"}),
    [](const ::testing::TestParamInfo<TButtonCase>& info) { return std::string(info.param.Button); });

TEST_F(ExportPageTest, DateRangeModeListsByCreationAndLeavesTheAllOrganisationsListAlone) {
  CreateWithRecords();
  Click("btnExportDates");
  // The layout's range runs backwards and finds nothing.
  Click("btnExportExcel");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Данные отсутствуют"));
  EXPECT_TRUE(Opened.empty());

  // The records were created today.
  Main->tsExport->dedtExpBegin->setDate(QDate::currentDate());
  // Today through tomorrow covers the records, which the fixture created today.
  Main->tsExport->dedtExpEnd->setDate(QDate::currentDate().addDays(1));
  Click("btnExportExcel");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toStdString(), Dated("Список ЛС"));

  // Nothing at all: no file, no message.
  Click("btnExportExcelOverOptNac");
  // The counts stay at one file and one box: no file is saved and no box is shown for this empty
  // result.
  EXPECT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Boxes.size(), 1u);

  // The comparison and the uploads read the hidden period sheet's boxes.
  Click("btnExportBetween");
  Click("btnExportCSV");
  // The comparison is named "03, 01" and the upload "3.2024". Both come from the March period on
  // the hidden period sheet, not from the dates.
  ASSERT_EQ(Opened.size(), 3u);
  EXPECT_EQ(Opened[1].toStdString(), Dated("Сравнение 03, 01"));
  EXPECT_EQ(Opened[2].toStdString(), Exported("Выгрузка 3.2024.csv"));
}

TEST_F(ExportPageTest, ComparisonOfJanuaryComparesJanuaryWithJanuary) {
  CreateWithRecords();
  // Index 0 selects January. In March the same button saves "Сравнение 03, 01".
  Main->tsExport->cbbExpMonth->setCurrentIndex(0);

  Click("btnExportBetween");

  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toStdString(), Dated("Сравнение 01, 01"));
}

TEST_F(ExportPageTest, ReportWithoutAYearShowsTheErrorWithTheCursorBack) {
  CreateWithRecords();
  ASSERT_EQ(Main->tsReport->cbbRepYear->currentIndex(), -1);

  Click("btnReport");

  EXPECT_TRUE(Opened.empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Error);
  // The text comes from converting the empty year text to an integer.
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("'' is not a valid integer value"));
  // The cursor is removed before the error box appears, not after it is closed.
  EXPECT_FALSE(CursorAtBox[0]);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExportPageTest, RunExportShowsTheHourglassOnlyWhileTheExportRuns) {
  CreateWithRecords();
  std::optional<Qt::CursorShape> during;
  // RunExport runs the callable under the hourglass. A thrown exception's message becomes an error
  // box, and nothing is opened. If no override cursor is active during the export, during stays
  // empty and the first check fails.
  RunExport([&during]() -> std::string {
    if (const QCursor* cursor = QApplication::overrideCursor()) during = cursor->shape();
    throw std::runtime_error("Файл занят другой программой");
  });

  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Error);
  EXPECT_EQ(Boxes[0].Text, QStringLiteral("Файл занят другой программой"));
  EXPECT_TRUE(Opened.empty());
}

// The earlier file of the day is open in LibreOffice, which marks it beside
// it: the export says so in an error box, names the mark and keeps the file;
// nothing opens. A mark that this machine's LibreOffice left when it crashed
// (none runs any more) is removed, and the new file saved and opened.
TEST_F(ExportPageTest, AFileOpenInAnOfficeProgramIsToldAndKept) {
  char host[256] = {};
  // Passing one byte less than the buffer keeps the last byte as a terminating zero.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  CreateWithRecords();
  Click("btnExportExcel");
  ASSERT_EQ(Opened.size(), 1u);
  const std::filesystem::path saved = Opened[0].toStdString();
  // The lock file sits beside the saved file and is named ".~lock." plus the file name plus "#".
  const std::filesystem::path lock = saved.parent_path() / (".~lock." + saved.filename().string() + "#");
  // January, so a save that goes through gives a file of a different size from March's list, which
  // the check at 425 relies on.
  Main->tsExport->cbbExpMonth->setCurrentIndex(0);
  struct Case {
    const char* Name;
    std::string Lock;
    bool Kept;
  };
  for (const Case& c : {Case{"a lock that does not read as one", "x", true},
                        Case{"a lock this machine's LibreOffice left", LibreOfficeLockText(host), LibreOfficeRunsHere()}}) {
    SCOPED_TRACE(c.Name);
    const auto before = std::filesystem::file_size(saved);
    // The lock is written again each round, because the second case may expect it to be removed.
    std::ofstream(lock) << c.Lock;
    Opened.clear();
    Boxes.clear();

    Click("btnExportExcel");

    if (c.Kept) {
      EXPECT_TRUE(Opened.empty());
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_TRUE(Boxes[0].Error);
      EXPECT_EQ(Boxes[0].Text,
                QStringLiteral("Не удалось сохранить файл «") + QString::fromStdString(saved.string()) +
                    QStringLiteral("»: файл занят другой программой, закройте его там и сохраните снова. Если файл "
                                   "не открыт ни в одной программе, файл блокировки «") +
                    QString::fromStdString(lock.string()) + QStringLiteral("» можно удалить."));
      EXPECT_EQ(std::filesystem::file_size(saved), before) << "March's list stays";
      EXPECT_TRUE(std::filesystem::exists(lock));
    } else {
      EXPECT_TRUE(Boxes.empty());
      ASSERT_EQ(Opened.size(), 1u);
      EXPECT_EQ(Opened[0].toStdString(), saved.string());
      EXPECT_NE(std::filesystem::file_size(saved), before) << "January's list replaces March's";
      EXPECT_FALSE(std::filesystem::exists(lock));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// Over-limit records only, in a month without any: no header-only file in
// place of an earlier one, "Данные отсутствуют" as for a month without
// records. The same for the upload without over-limit records in a month of
// nothing else.
TEST_F(ExportPageTest, NothingLeftAfterTheFilterSaysNoDataAndKeepsTheEarlierFile) {
  CreateWithRecords();
  // A June record is added, so June holds this record alone.
  AddRecord({"НО-ШПА", false, 40, 50}, 6, 2024);
  Main->tsExport->cbbExpMonth->setCurrentIndex(5);
  // The June upload is saved first, so that a later header-only save over it would show as a size
  // change.
  Click("btnExportCSV");
  ASSERT_EQ(Opened.size(), 1u);
  const std::string upload = Opened[0].toStdString();
  const auto uploadSize = std::filesystem::file_size(upload);
  Main->tsExport->cbbExpMonth->setCurrentIndex(0);
  // A direct call saves the January list for all organisations. A header-only over-limit save for
  // January would replace this file.
  const std::string january = ExportDrugListAllMO(1, 2024, false);
  ASSERT_EQ(january, Dated("Список ЛС МО 01"));
  const auto januarySize = std::filesystem::file_size(january);
  Opened.clear();

  // January is still selected here, then June is chosen for the upload without over-limit records.
  Click("btnExportExcelOverOptNac");
  Main->tsExport->cbbExpMonth->setCurrentIndex(5);
  Click("btnExportCSVSkipOptNac");

  EXPECT_TRUE(Opened.empty());
  ASSERT_EQ(Boxes.size(), 2u);
  for (const TBox& box : Boxes) {
    EXPECT_EQ(box.Text, QStringLiteral("Данные отсутствуют"));
    EXPECT_FALSE(box.Error);
  }
  EXPECT_EQ(std::filesystem::file_size(january), januarySize);
  EXPECT_EQ(std::filesystem::file_size(upload), uploadSize);
}

TEST_F(ExportPageTest, FileThatCannotBeOpenedShowsTheSystemsReason) {
  CreateWithRecords();
  // LaunchCode stays ENOENT, so the failed launch is reported as an error box carrying the
  // system's reason.
  LaunchError = QStringLiteral("No application is associated with the file for this operation");

  // Opened still gets one entry, because the stub records the file before failing.
  Click("btnExportCSV");

  ASSERT_EQ(Opened.size(), 1u);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Boxes[0].Error);
  EXPECT_TRUE(Boxes[0].Text.contains(LaunchError)) << Boxes[0].Text.toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ExportPageTest, FileThatNoProgramOpensIsSaidToBeSavedAndWhere) {
  CreateWithRecords();
  LaunchError = QStringLiteral("No application is associated with the file for this operation");
  // With this code the program reports the file as saved and where it is, in a box that is not an
  // error.
  LaunchCode = ENoAssociatedProgram;
  for (const char* button : {"btnExportExcel", "btnExportCSV"}) {
    SCOPED_TRACE(button);
    Opened.clear();
    Boxes.clear();

    Click(button);

    ASSERT_EQ(Opened.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(Opened[0].toStdString()));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_FALSE(Boxes[0].Error);
    EXPECT_EQ(Boxes[0].Text, QStringLiteral("Файл сохранен:\n") + Opened[0] +
                                 QStringLiteral("\n\nПрограмма для открытия файлов этого типа не найдена, "
                                                "откройте его сами."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(ExportPageTest, MissingTemplateIsToldBeforeNoData) {
  CreateWithRecords();
  ScopedTempDir emptyData;
  // A data folder without templates, so the list cannot be built from its template.
  DataPath = emptyData.Path().string() + "/";

  Click("btnExportExcel");

  EXPECT_TRUE(Opened.empty());
  ASSERT_EQ(Boxes.size(), 2u);
  // First the template error naming the list, then the no-data box, and no file in the export
  // folder.
  EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Ошибка при работе с excel файлом, возможно он открыть.")))
      << Boxes[0].Text.toStdString();
  EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("Список ЛС")));
  EXPECT_EQ(Boxes[1].Text, QStringLiteral("Данные отсутствуют"));
  EXPECT_TRUE(std::filesystem::is_empty(Export.Path()));
}

TEST_F(ExportPageTest, StatisticsOfADrugChosenFromThePickList) {
  CreateWithRecords();
  ShowMainWindow();
  TfrmTable table;
  ClientControl(5);
  ASSERT_EQ(Main->pcMain->currentWidget(), Main->tsStatistics);

  // The pick-list button opens the table window, which asks for a drug.
  QTest::mouseClick(Find("PngSpeedButton6"), Qt::LeftButton);
  ASSERT_TRUE(table.isVisible());
  EXPECT_EQ(table.lblInfo->text(), QStringLiteral("Выберите препарат"));
  table.edtFilter->setFocus();
  TypeText(table.edtFilter, QStringLiteral("АНАЛЬГИН"));
  // Waits until the lookup has filtered down to the single matching row.
  QTRY_VERIFY(LookupTable && LookupTable->RowCount() == 1);
  // Saving the chosen row fills the drug's text and sets its tag to the drug id.
  table.btnSaveClick();

  auto* drug = Find<TRzEdit>("edtDrugStat");
  EXPECT_EQ(drug->text(), QStringLiteral("АНАЛЬГИН"));
  EXPECT_EQ(drug->Tag(), kMarchDrug);
  Click("btnStat");
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toStdString(), Dated("Статистика"));
}
