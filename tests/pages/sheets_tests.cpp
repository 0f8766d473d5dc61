// The settings, help and about sheets: the stored period, the hidden
// maintenance button, the background of the required boxes, the help text,
// and the maker's logo and links.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include "Execute.h"
#include "MONameSeeds.h"
#include "MainModes.h"
#include "PagesFixture.h"
#include "RecordInfo.h"
#include "TAboutPage.h"
#include "THelpPage.h"
#include "TRzComboBox.h"
#include "TRzDateTimeEdit.h"
#include "TRzEdit.h"
#include "TLineBreakLabel.h"
#include "TRzURLLabel.h"
#include "TSettingPage.h"

using SheetsTest = PagesFixture;

TEST_F(SheetsTest, TheHelpTextHasItsLinesJoinedByLineFeedAndReturn) {
  CreateWindows();
  const QString text = Main->tsHelp->lblHelp->text();

  // The whole text is 1273 characters long.
  EXPECT_EQ(text.size(), 1273);
  EXPECT_FALSE(text.endsWith(QLatin1Char('\r')));
  // All three counts are 20, so every line feed is followed by a return. There is no lone LF or
  // CR, and the text splits into 21 lines.
  EXPECT_EQ(text.count(QStringLiteral("\n\r")), 20);
  EXPECT_EQ(text.count(QLatin1Char('\n')), 20);
  EXPECT_EQ(text.count(QLatin1Char('\r')), 20);
  const QStringList lines = text.split(QStringLiteral("\n\r"));
  EXPECT_EQ(lines[0], QStringLiteral("Для корректного заполнения записи необходимо заполнить все поля и загрузить 2 скана "
                                     "передней и задней стороны в формате jpg."));
  EXPECT_EQ(lines[1], QString());
  EXPECT_TRUE(lines[2].contains(QStringLiteral("клавишу \"стрелка влево\", затем")));
  EXPECT_EQ(lines[6], QStringLiteral("Горячие клавиши:"));
  for (int i = 7; i <= 11; ++i) EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  ")) && lines[i][2] != ' ') << i;
  EXPECT_EQ(lines[8], QStringLiteral("  Enter - сохранить"));
  // The thirteenth line after the first repeats at index 19.
  EXPECT_EQ(lines[19], lines[13]);
  EXPECT_EQ(lines[20], QStringLiteral("Наркотические препараты в списке выделяются фиолетовым, если не превышена оптовая "
                                      "наценка, иначе красным."));

  // Drawn, each LF CR is one line break and no line starts with a stray blank.
  auto* label = qobject_cast<TLineBreakLabel*>(Main->tsHelp->lblHelp);
  // qobject_cast gives nullptr if lblHelp is not a TLineBreakLabel, and ASSERT stops the test
  // there.
  ASSERT_NE(label, nullptr);
  const QStringList shown = label->DisplayText().split(QLatin1Char('\n'));
  EXPECT_EQ(shown.size(), 21);
  EXPECT_EQ(shown[2], lines[2]);
  EXPECT_FALSE(label->DisplayText().contains(QLatin1Char('\r')));
}

TEST_F(SheetsTest, TheSettingsSheetShowsTheStoredPeriodAndRereadsTheYear) {
  StorePeriod(5, 2018);
  CreateWindows();
  TSettingPage* page = Main->tsSetting;

  // ClientControl(3) makes the settings sheet current, as the next check shows.
  ClientControl(3);

  EXPECT_EQ(Main->pcMain->currentWidget(), page);
  EXPECT_EQ(page->lblCurrentYear->text(), QStringLiteral("Отчетный период"));
  EXPECT_EQ(page->cbbCurrentMonth->currentText(), QStringLiteral("Май"));
  EXPECT_EQ(page->cbbCurrentYear->currentText(), QStringLiteral("2018"));
  EXPECT_FALSE(page->cbbCurrentMonth->isEditable());
  EXPECT_FALSE(page->cbbCurrentYear->isEditable());
  // The maintenance button is hidden, but it still works when clicked from code, as the next test
  // does.
  EXPECT_FALSE(page->btnAddUser->isVisibleTo(page));

  // A cancelled pick stays in the boxes; opening the sheet again rereads
  // only the stored year.
  page->cbbCurrentMonth->setCurrentIndex(0);
  page->cbbCurrentYear->setCurrentIndex(0);
  ClientCancelClick();
  ClientControl(3);
  EXPECT_EQ(page->cbbCurrentMonth->currentText(), QStringLiteral("Январь"));
  EXPECT_EQ(page->cbbCurrentYear->currentText(), QStringLiteral("2018"));
}

TEST_F(SheetsTest, TheHiddenButtonRenamesTheListedOrganisationsKeepingTheirAddress) {
  const auto addOrganisation = [this](const std::string& login, const std::string& address) {
    TSQLMO mo;
    mo.Login = login;
    mo.Name = "СТАРОЕ ИМЯ";
    mo.FullName = "СТАРОЕ ПОЛНОЕ ИМЯ";
    mo.Address = address;
    mo.Region = "РАЙОН";
    const TID id = Admin->Add(mo);
    EXPECT_NE(id, 0) << Admin->LastErrorMessage();
    return id;
  };
  // The first and last seeds cover both ends of the list.
  const TMONameSeed& first = MONameSeeds.front();
  const TMONameSeed& last = MONameSeeds.back();
  const TID firstID = addOrganisation(first.Code, "ул. Первая, 1");
  const TID lastID = addOrganisation(last.Code, "ул. Последняя, 2");
  const TID otherID = addOrganisation("ДРУГАЯ", "ул. Другая, 3");
  CreateWindows();

  // click() acts on the button even though it is hidden.
  Main->tsSetting->btnAddUser->click();

  // Only an organisation whose Login equals a seed code gets that seed's Name and FullName. Its
  // Address and Region stay as stored.
  for (const auto& [id, seed, address] : {std::tuple{firstID, &first, "ул. Первая, 1"},
                                          std::tuple{lastID, &last, "ул. Последняя, 2"}}) {
    TSQLMO mo;
    ASSERT_TRUE(Admin->Retrieve(id, mo));
    EXPECT_EQ(mo.Name, seed->Name);
    EXPECT_EQ(mo.FullName, seed->FullName);
    EXPECT_EQ(mo.Address, address);
    EXPECT_EQ(mo.Region, "РАЙОН");
  }
  TSQLMO other;
  ASSERT_TRUE(Admin->Retrieve(otherID, other));
  EXPECT_EQ(other.Name, "СТАРОЕ ИМЯ");
  // The click leaves nothing in Showings.
  EXPECT_TRUE(Showings.empty());
}

TEST_F(SheetsTest, TheSeedListHoldsThirtyOrganisationsOfTheLoginForm) {
  // A code is 3 to 6 capital Cyrillic letters, Ё included, optionally followed by one digit.
  const QRegularExpression code(QStringLiteral("^[А-ЯЁ]{3,6}[0-9]?$"));
  QSet<QString> codes;
  int withDigit = 0;
  for (const TMONameSeed& seed : MONameSeeds) {
    const QString login = QString::fromUtf8(seed.Code);
    EXPECT_TRUE(code.match(login).hasMatch()) << seed.Code;
    withDigit += login.back().isDigit() ? 1 : 0;
    codes.insert(login);
    const QString name = QString::fromUtf8(seed.Name);
    EXPECT_EQ(name, name.toUpper()) << seed.Name;
    // FullName must end with a space, then Name inside «».
    EXPECT_TRUE(QString::fromUtf8(seed.FullName).endsWith(QStringLiteral(" «") + name + QStringLiteral("»")))
        << seed.FullName;
  }
  // The set drops duplicates, so 30 here means 30 distinct codes. Exactly two of them end in a
  // digit.
  EXPECT_EQ(codes.size(), 30);
  EXPECT_EQ(withDigit, 2);
}

TEST_F(SheetsTest, TheRequiredBoxesGetTheBackgroundALabelAmongThemKeepsItsOwn) {
  CreateWindows();
  // The stack-held parent deletes the four child widgets when the test ends.
  QWidget parent;
  auto* edit = new TRzEdit(&parent);
  auto* label = new QLabel(&parent);
  auto* date = new TRzDateTimeEdit(&parent);
  auto* combo = new TRzComboBox(&parent);
  const QPalette labelPalette = label->palette();
  const QColor blue(160, 210, 255);

  // Color and FocusColor are both set on each box, while a plain QLabel's palette is left
  // untouched.
  SetListBackgroundColor({edit, label, date, combo}, blue);

  EXPECT_EQ(edit->Color(), blue);
  EXPECT_EQ(edit->FocusColor(), blue);
  EXPECT_EQ(date->Color(), blue);
  EXPECT_EQ(date->FocusColor(), blue);
  EXPECT_EQ(combo->Color(), blue);
  EXPECT_EQ(combo->FocusColor(), blue);
  EXPECT_EQ(label->palette(), labelPalette);
  // The window did the same to its own required boxes.
  EXPECT_EQ(Find<TRzEdit>("edtDrug")->Color(), blue);
}

// Swaps the shell launcher for one that records each requested file name and reports success with
// 0. TearDown puts the previous launcher back, so later tests see it again.
class AboutSheetTest : public PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    Previous_ = SetShellLauncher([this](const TShellRequest& request, QString&) {
      Opened.push_back(request.FileName);
      return 0;
    });
  }
  void TearDown() override {
    SetShellLauncher(Previous_);
    PagesFixture::TearDown();
  }

  QStringList Opened;

 private:
  TShellLauncher Previous_;
};

TEST_F(AboutSheetTest, TheSheetShowsTheLogoTheTitleLineAndTheMakersContacts) {
  CreateWindows();
  ShowMainWindow();
  ClientControl(4);
  TAboutPage* page = Main->tsAbout;

  // The logo image is loaded, and both the image and the label are 300 × 122.
  ASSERT_FALSE(page->imgVELT->pixmap().isNull());
  EXPECT_EQ(page->imgVELT->pixmap().size(), QSize(300, 122));
  EXPECT_EQ(page->imgVELT->size(), QSize(300, 122));
  EXPECT_TRUE(page->lblPO->text().contains(QStringLiteral(" v1.71, ")));
  // The title line repeats the window title exactly.
  EXPECT_EQ(page->lblPO->text(), Main->windowTitle());
  const QStringList address = page->Label2->text().split(QLatin1Char('\n'));
  ASSERT_EQ(address.size(), 4);
  EXPECT_TRUE(address[0].startsWith(QStringLiteral("Адрес: ")));
  EXPECT_TRUE(address[2].startsWith(QStringLiteral("Тел.: ")));
  EXPECT_EQ(address[3], QStringLiteral("E-mail:"));
  const QStringList developer = page->RzLabel1->text().split(QLatin1Char('\n'));
  ASSERT_EQ(developer.size(), 3);
  EXPECT_TRUE(developer[0].startsWith(QStringLiteral("Разработчик: ")));
  EXPECT_TRUE(developer[1].startsWith(QStringLiteral("тел.: ")) && developer[1].contains(QStringLiteral("; icq: ")));
  EXPECT_EQ(developer[2], QStringLiteral("E-mail:"));
  EXPECT_TRUE(page->RzLabel2->text().startsWith(QStringLiteral("г. ")));
  EXPECT_TRUE(page->RzLabel2->text().endsWith(QStringLiteral(", 2014 г.")));
  // Each link is "mailto:" plus its shown text, and it is drawn underlined in blue.
  for (TRzURLLabel* link : {page->RzURLLabel1, page->lbl1}) {
    EXPECT_EQ(link->Link(), QStringLiteral("mailto:") + link->text()) << link->objectName().toStdString();
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
  }
}

TEST_F(AboutSheetTest, AClickOnALinkOpensItsMailAddress) {
  CreateWindows();
  ClientControl(4);
  TAboutPage* page = Main->tsAbout;

  QTest::mouseClick(page->RzURLLabel1, Qt::LeftButton);
  QTest::mouseClick(page->lbl1, Qt::LeftButton);

  // Each click hands that label's Link to the launcher, in click order, and the two addresses
  // differ.
  EXPECT_EQ(Opened, (QStringList{page->RzURLLabel1->Link(), page->lbl1->Link()}));
  EXPECT_NE(page->RzURLLabel1->Link(), page->lbl1->Link());
}

TEST(OpenLinkTest, AnEmptyLinkIsAProgrammingErrorAFailedOneTheSystemsReason) {
  // An empty link raises EAssertionFailed.
  EXPECT_THROW(OpenLink(QString()), EAssertionFailed);
  // A launcher returning 2 with a reason makes OpenLink throw EOSError. The error carries
  // ErrorCode 2 and the reason inside what().
  const TShellLauncher previous = SetShellLauncher([](const TShellRequest&, QString& reason) {
    reason = QStringLiteral("no mail program");
    return 2;
  });
  try {
    OpenLink(QStringLiteral("mailto:someone@example.org"));
    ADD_FAILURE() << "no error";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.ErrorCode, 2);
    EXPECT_NE(std::string(error.what()).find("no mail program"), std::string::npos);
  }
  SetShellLauncher(previous);
}
