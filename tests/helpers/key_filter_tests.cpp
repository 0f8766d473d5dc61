#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "FormatSettings.h"
#include "KeyFilters.h"
#include "KeyPressFilter.h"
#include "QtTestApplication.h"
#include "TypeText.h"

static auto* const qtEnvironment = AddQtTestApplication();

namespace {

constexpr char16_t kDropped = 0;

// Keeps the program-wide settings of one test from leaking into the next.
class LocaleGuard {
 public:
  LocaleGuard() : fSaved(FormatSettings) {}
  ~LocaleGuard() { FormatSettings = fSaved; }

 private:
  TFormatSettings fSaved;
};

struct KeyCase {
  char16_t Key;
  QString Text;
  char16_t Expected;
};

TEST(KeyFilters, NumberKey) {
  const KeyCase cases[] = {
      {8, "12", 8},           {13, "12", 13},          {u'0', "", u'0'},          {u'9', "12", u'9'},
      {u'3', "12", u'3'},     {u'#', "", u'#'},        {u'#', "12", kDropped},    {u'№', "", u'№'},
      {u'№', "1", kDropped},  {u'a', "", kDropped},    {u',', "1", kDropped},     {u' ', "", kDropped},
      {0x16, "", kDropped},   {u'٣', "", kDropped},
  };
  for (const auto& c : cases) {
    char16_t key = c.Key;
    ValidateNumberKey(key, c.Text);
    EXPECT_EQ(key, c.Expected) << "key " << int(c.Key) << " text " << c.Text.toStdString();
  }
}

struct DecimalCase {
  char16_t Key;
  QString Text;
  bool Decimals;
  bool Minus;
  char16_t Expected;
};

TEST(KeyFilters, DecimalKeyWithRussianSeparator) {
  LocaleGuard guard;
  FormatSettings = RussianFormatSettings();
  const DecimalCase cases[] = {
      // separators and the Cyrillic letters on their keys, lower and upper case
      {u',', "12", true, false, u','},   {u'.', "12", true, false, u','},    {u'б', "12", true, false, u','},
      {u'Б', "12", true, false, u','},   {u'ю', "12", true, false, u','},    {u'Ю', "", true, false, u','},
      {u',', "12,5", true, false, kDropped}, {u'.', "1,", true, false, kDropped},
      {u',', "12", false, false, kDropped},  {u'б', "12", false, false, kDropped},
      // at most two digits after the separator, wherever the caret stands
      {u'5', "12,", true, false, u'5'},  {u'0', "12,5", true, false, u'0'},  {u'7', "12,50", true, false, kDropped},
      {u'7', "1234", true, false, u'7'}, {u'7', "1234", false, false, u'7'},
      // minus only first and only when allowed
      {u'-', "", true, true, u'-'},      {u'-', "1", true, true, kDropped},  {u'-', "", true, false, kDropped},
      {8, "12,50", true, false, 8},      {13, "", false, false, 13},
      {u'a', "", true, true, kDropped},  {u' ', "1", true, false, kDropped}, {0x16, "", true, false, kDropped},
  };
  for (const auto& c : cases) {
    char16_t key = c.Key;
    ValidateDecimalKey(key, c.Text, c.Decimals, c.Minus);
    EXPECT_EQ(key, c.Expected) << "key " << int(c.Key) << " text " << c.Text.toStdString() << " decimals "
                               << c.Decimals << " minus " << c.Minus;
  }
}

TEST(KeyFilters, DecimalKeyFollowsTheProgramSeparator) {
  LocaleGuard guard;
  FormatSettings = InvariantFormatSettings();
  ASSERT_EQ(FormatSettings.DecimalSeparator, '.');
  char16_t key = u'б';
  ValidateDecimalKey(key, "12", true, false);
  EXPECT_EQ(key, u'.');
  key = u',';
  ValidateDecimalKey(key, "12", true, false);
  EXPECT_EQ(key, u'.');
  // A comma in the text is no separator here, so digits after it are not limited.
  key = u'9';
  ValidateDecimalKey(key, "1,234", true, false);
  EXPECT_EQ(key, u'9');
}

struct CodeCase {
  char16_t Key;
  bool Extras;
  char16_t Expected;
};

TEST(KeyFilters, CodeKey) {
  const CodeCase cases[] = {
      {u'a', false, u'A'},      {u'Z', false, u'Z'},      {u'ё', false, u'Ё'},      {u'я', false, u'Я'},
      {u'Ж', false, u'Ж'},      {u'7', false, u'7'},      {u'/', false, u'/'},      {u'-', false, u'-'},
      {u',', false, u','},      {8, false, 8},            {13, false, 13},
      {u'.', false, kDropped},  {u'_', false, kDropped},  {u'.', true, u'.'},       {u'_', true, u'_'},
      {u' ', true, kDropped},   {u'№', true, kDropped},   {u'ä', true, kDropped},   {u'і', true, kDropped},
      {0x03, true, kDropped},   {0x16, false, kDropped},
  };
  for (const auto& c : cases) {
    char16_t key = c.Key;
    ValidateCodeKey(key, c.Extras);
    EXPECT_EQ(key, c.Expected) << "key " << int(c.Key) << " extras " << c.Extras;
  }
}

TEST(KeyFilters, NameKey) {
  const KeyCase cases[] = {
      {u'q', "", kDropped}, {u'Q', "", kDropped}, {u'щ', "", u'Щ'}, {u'Щ', "", u'Щ'}, {u'ё', "", u'Ё'},
      {u' ', "", u' '},     {u'+', "", u'+'},     {u'-', "", u'-'}, {u'5', "", u'5'}, {8, "", 8},
      {13, "", 13},         {u',', "", kDropped}, {u'#', "", kDropped}, {u'/', "", kDropped}, {0x16, "", kDropped},
  };
  for (const auto& c : cases) {
    char16_t key = c.Key;
    ValidateNameKey(key);
    EXPECT_EQ(key, c.Expected) << "key " << int(c.Key);
  }
}

TEST(KeyFilters, IsAllDigits) {
  const std::pair<QString, bool> cases[] = {
      {"", true},
      {"0123456789", true},
      {"12A", false},
      {"12 ", false},
      {"-1", false},
      {QString::fromUtf8("\u0661\u0662\u0663"), true},   // Arabic-Indic digits, category Nd
      {QString::fromUtf8("\uFF11\uFF12"), true},         // fullwidth digits
      {QString::fromUtf8("1\u00B2"), false},             // superscript two lies below U+0100
      {QString::fromUtf8("\u00BD"), false},              // one half is no digit
      {QString::fromUtf8("\U0001D7CE"), true},           // mathematical bold zero, outside the BMP
      {QString::fromUtf8("\u2167"), false},              // Roman numeral eight is Nl, not Nd
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsAllDigits(text), expected) << text.toStdString();
}

// The boxes of the entry page, as the main window wires them.
class KeyPressFilterTest : public ::testing::Test {
 protected:
  void SetUp() override { FormatSettings = RussianFormatSettings(); }

  QLineEdit* PriceBox() {
    auto* edit = new QLineEdit(&fWindow);
    edit->setMaxLength(9);
    AttachKeyPressFilter(edit, [](QLineEdit*, const QString& text, char16_t& key) {
      ValidateDecimalKey(key, text, true, false);
    });
    return edit;
  }

  LocaleGuard fGuard;
  QWidget fWindow;
};

TEST_F(KeyPressFilterTest, PriceBoxTakesTwoDecimals) {
  QLineEdit* edit = PriceBox();
  TypeText(edit, QString::fromUtf8("12б50"));
  EXPECT_EQ(edit->text(), "12,50");
  TypeText(edit, "7");
  EXPECT_EQ(edit->text(), "12,50");

  edit->setText("12,5");
  TypeText(edit, ".");
  EXPECT_EQ(edit->text(), "12,5");

  // The caret before the comma changes nothing: the whole text is judged.
  edit->setText("12,50");
  edit->setCursorPosition(0);
  TypeText(edit, "3");
  EXPECT_EQ(edit->text(), "12,50");
}

TEST_F(KeyPressFilterTest, ReplacedKeyIsTypedOverTheSelection) {
  QLineEdit* edit = PriceBox();
  edit->setText("15");
  edit->selectAll();
  TypeText(edit, QString::fromUtf8("ю"));
  EXPECT_EQ(edit->text(), ",");

  // The selection is not considered: a comma over a selected "1,5" is dropped.
  edit->setText("1,5");
  edit->selectAll();
  TypeText(edit, ",");
  EXPECT_EQ(edit->text(), "1,5");
}

TEST_F(KeyPressFilterTest, NumberOfPackagesTakesDigitsUpToTheLimit) {
  auto* edit = new QLineEdit(&fWindow);
  edit->setMaxLength(5);
  AttachKeyPressFilter(edit, [](QLineEdit*, const QString& text, char16_t& key) {
    ValidateDecimalKey(key, text, false, false);
  });
  TypeText(edit, QString::fromUtf8("1,2.3-aб4567"));
  EXPECT_EQ(edit->text(), "12345");
}

TEST_F(KeyPressFilterTest, SeriesIsUpperCasedAndContractNumberTakesExtras) {
  auto* series = new QLineEdit(&fWindow);
  AttachKeyPressFilter(series, [](QLineEdit*, const QString&, char16_t& key) { ValidateCodeKey(key, false); });
  TypeText(series, QString::fromUtf8("ab-ё/1._"));
  EXPECT_EQ(series->text(), QString::fromUtf8("AB-Ё/1"));

  auto* contract = new QLineEdit(&fWindow);
  AttachKeyPressFilter(contract, [](QLineEdit*, const QString&, char16_t& key) { ValidateCodeKey(key, true); });
  TypeText(contract, QString::fromUtf8("№12.к_3"));
  EXPECT_EQ(contract->text(), QString::fromUtf8("12.К_3"));
}

// What typing would add, judged against the text as it grows: the filter
// sees each character's predecessors in place, the first character replaces
// the selection, and a full box takes nothing more.
TEST_F(KeyPressFilterTest, TypedCharactersFollowTheGrowingText) {
  QLineEdit* edit = PriceBox();
  struct Case {
    QString Typed;
    QString Text;
    qsizetype At;
    qsizetype Replaced;
    QString Added;
  };
  const Case cases[] = {
      {"1 259,30", "", 0, 0, "1259,30"},
      // Before the comma of "1,5" the digits are not after it.
      {"234", "1,5", 1, 0, "234"},
      {"234", "1,5", 3, 0, "2"},
      // The comma over the selected "1,5" is judged against "1,5" and dropped;
      // the digit after it replaces the selection.
      {",7,", "1,5", 0, 3, "7,"},
      // Nine characters at most, a selection making room.
      {"123456789", "12345", 5, 0, "1234"},
      {"123456789", "12345", 0, 5, "123456789"},
      // No control characters, nothing outside the BMP (a pair of halves).
      {QString::fromUtf8("1\t2\n3\r\b\u00854\U0001F600,5"), "", 0, 0, "1234,5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyPressFilterOf(edit)->TypedCharacters(c.Typed, c.Text, c.At, c.Replaced), c.Added)
        << c.Typed.toStdString() << " into " << c.Text.toStdString();
}

// Pasted, dropped or typed several at once, characters pass the filter as
// if typed one by one.
TEST_F(KeyPressFilterTest, TextWithoutKeysPassesTheFilter) {
  QLineEdit* edit = PriceBox();
  const QString arriving = QStringLiteral("ab 12.5,7x");
  const QString filtered = QStringLiteral("12,57");

  QApplication::clipboard()->setText(arriving);
  KeyPressFilterOf(edit)->Paste();
  EXPECT_EQ(edit->text(), filtered);

  edit->clear();
  QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), filtered);

  // One key that gives several characters, as an input method may.
  edit->clear();
  QKeyEvent several(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, arriving);
  QApplication::sendEvent(edit, &several);
  EXPECT_EQ(edit->text(), filtered);

  // A read-only box takes nothing.
  edit->clear();
  edit->setReadOnly(true);
  KeyPressFilterOf(edit)->Paste();
  EXPECT_EQ(edit->text(), QString());
}

// A change that no key release follows is told, once; one that a key makes
// is not, because the key's release comes after it, as after every typed
// key. What the filter drops changes nothing and is not told.
TEST_F(KeyPressFilterTest, EditsWithoutAKeyReleaseAreToldOnce) {
  QLineEdit* edit = PriceBox();
  TKeyPressFilter* filter = KeyPressFilterOf(edit);
  // Opens the box's context menu and triggers the entry with that caption.
  auto menuEntry = [edit](const char* caption) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (action->text().section(u'\t', 0, 0) == QCoreApplication::translate("QLineEdit", caption)) action->trigger();
    menu->close();
  };
  auto commit = [edit](const QString& preedit, const QString& committed) {
    QInputMethodEvent event(preedit, {});
    event.setCommitString(committed);
    QApplication::sendEvent(edit, &event);
  };
  struct Case {
    const char* Way;
    QString Before;  // all of it selected
    std::function<void()> Deliver;
    QString After;
    int Told;
  };
  const Case cases[] = {
      {"paste slot", "", [filter] { filter->Paste(); }, "12", 1},
      {"text taken in", "", [filter] { filter->InsertTyped("x7"); }, "7", 1},
      {"nothing taken", "5", [filter] { filter->InsertTyped("x-"); }, "5", 0},
      {"context menu Paste", "", [&] { menuEntry("&Paste"); }, "12", 1},
      {"context menu Delete", "5", [&] { menuEntry("Delete"); }, "", 1},
      {"context menu Copy", "5", [&] { menuEntry("&Copy"); }, "5", 0},
      {"input method commit", "", [&] { commit("", QStringLiteral("1б5x")); }, "1,5", 1},
      {"input method commit, all dropped", "", [&] { commit("", QStringLiteral("xy")); }, "", 0},
      {"input method composing", "", [&] { commit(QStringLiteral("ю"), ""); }, "", 0},
      {"Shift+Insert", "", [edit] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }, "12", 0},
      {"one key, several characters",
       "",
       [edit] { QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("ab12"), Qt::NoModifier); },
       "12",
       0},
      {"typed", "", [edit] { TypeText(edit, "1"); }, "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Way);
    QApplication::clipboard()->setText(QStringLiteral("ab12"));
    edit->setText(c.Before);
    edit->selectAll();
    QSignalSpy told(filter, &TKeyPressFilter::EditedWithoutKey);
    c.Deliver();
    EXPECT_EQ(edit->text().toStdString(), c.After.toStdString());
    EXPECT_EQ(told.count(), c.Told);
  }
}

TEST_F(KeyPressFilterTest, ControlCharactersOfShortcutsAreDropped) {
  QLineEdit* edit = PriceBox();
  edit->setText("12");
  QApplication::clipboard()->setText("99");
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
  QApplication::sendEvent(edit, &paste);
  EXPECT_EQ(edit->text(), "12");
}

TEST_F(KeyPressFilterTest, DeleteKeyStillDeletes) {
  QLineEdit* edit = PriceBox();
  edit->setText("12,50");
  edit->setCursorPosition(0);
  // As X11 delivers it: the key with the character DEL.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QApplication::sendEvent(edit, &del);
  EXPECT_EQ(edit->text(), "2,50");
}

TEST_F(KeyPressFilterTest, TabStillMovesTheFocus) {
  auto* layout = new QVBoxLayout(&fWindow);
  QLineEdit* first = PriceBox();
  QLineEdit* second = PriceBox();
  layout->addWidget(first);
  layout->addWidget(second);
  fWindow.show();
  fWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fWindow));
  first->setFocus();
  QTRY_VERIFY(first->hasFocus());
  QTest::keyClick(first, Qt::Key_Tab);
  QTRY_VERIFY(second->hasFocus());
}

}  // namespace
