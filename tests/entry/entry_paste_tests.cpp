// Text that reaches a filtered box without a key per character (a paste from
// the context menu or with Shift+Insert, a drop, the X selection with the
// middle button, a key that gives several characters, an input method's
// commit) ends as typing the same characters would leave it, in every
// filtered box of the main window.

#include <gtest/gtest.h>

#include "EntryFixture.h"
#include "FormatSettings.h"
#include "TListPage.h"
#include "TextArrival.h"

using EntryPasteTest = EntryPagesFixture;

TEST_F(EntryPasteTest, ArrivingTextPassesTheBoxsKeyFilterCharacterByCharacter) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  TDataPage& page = DataPage();
  TRzEdit* search = Main->tsList->edtSearch;
  struct Case {
    TRzEdit* Box;
    QString Before;  // the box's text before; all of it selected when Selected
    bool Selected;
    QString Arriving;
    QString After;
  };
  const Case cases[] = {
      // Series: upper case; letters, digits, "," "-" "/" only.
      {page.edtSeries, "", false, QStringLiteral("ab c;d"), QStringLiteral("ABCD")},
      {page.edtSeries, "", false, QStringLiteral("Σ1€😀"), QStringLiteral("1")},
      {page.edtSeries, "X", false, QStringLiteral("ё-1/2.5_z\n7"), QStringLiteral("XЁ-1/25Z7")},
      {page.edtSeries, "OLD", true, QStringLiteral("new,2"), QStringLiteral("NEW,2")},
      // Contract number: also "." and "_".
      {page.edtRekvNum, "", false, QStringLiteral("№12.к_3 x"), QStringLiteral("12.К_3X")},
      // Packages: digits, at most 5.
      {page.edtTotDrugQn, "", false, QStringLiteral("1 259,30"), QStringLiteral("12593")},
      {page.edtTotDrugQn, "", false, QStringLiteral("ab c;"), QString()},
      {page.edtTotDrugQn, "99", true, QStringLiteral("-7"), QStringLiteral("7")},
      // Prices: one separator, two decimals, at most 9 characters.
      {page.edtMnfPrice, "", false, QStringLiteral("1 259,30"), QStringLiteral("1259,30")},
      {page.edtMnfPrice, "", false, QStringLiteral("12.5руб"), QStringLiteral("12,5")},
      {page.edtMnfPrice, "", false, QStringLiteral("1,2,3,4"), QStringLiteral("1,23")},
      {page.edtMnfPrice, "12,50", false, QStringLiteral("3"), QStringLiteral("12,50")},
      {page.edtPrcPrice, "1234567", false, QStringLiteral("89,12"), QStringLiteral("123456789")},
      // The separator over a selected "1,5" is dropped: the whole text is judged.
      {page.edtPrcPrice, "1,5", true, QStringLiteral("ю75"), QStringLiteral("75")},
      {page.edtPrcPrice, "", false, QStringLiteral("-0.999"), QStringLiteral("0,99")},
      // Search box: a number keeps to digits, a name to Cyrillic letters,
      // digits, blank, "+" and "-"; the first character passes as typed.
      {search, "", false, QStringLiteral("28abc"), QStringLiteral("28")},
      {search, "", false, QStringLiteral("асп+12;q"), QStringLiteral("АСП+12")},
      {search, "", false, QStringLiteral("ab c;d"), QStringLiteral("A ")},
      {search, "", false, QStringLiteral("№5"), QStringLiteral("№5")},
  };
  for (const TArrival way : kEveryArrival) {
    if (!ArrivalAvailable(way)) continue;
    for (const Case& c : cases) {
      if (c.Selected && !ArrivalReplacesSelection(way)) continue;
      SCOPED_TRACE(ArrivalName(way) + " into " + c.Box->objectName().toStdString() + ": " +
                   c.Arriving.toStdString());
      c.Box->setFocus(Qt::OtherFocusReason);
      c.Box->setText(c.Before);
      if (c.Selected) c.Box->selectAll();
      DeliverText(c.Box, way, c.Arriving);
      EXPECT_EQ(c.Box->text(), c.After);
    }
  }
}
