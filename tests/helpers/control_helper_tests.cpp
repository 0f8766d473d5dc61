/*
 * Tests for the widget helpers: combo-box filling, date conversion and display, the mouse hit
 * test, keyboard layout names and labels, the embedded PNG resources, ExecuteFile, and the mapping
 * of font names. Dates are day counts from 30.12.1899, with the fraction as time of day.
 * ExecuteFileTest swaps the shell launcher for a recorder in SetUp and puts the previous one back
 * in TearDown, so no file is really opened. The month test changes the global FormatSettings and
 * restores the saved copy at its end.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "ControlHelpers.h"
#include "Execute.h"
#include "Fonts.h"
#include "FormatSettings.h"
#include "KeyboardLayout.h"
#include "QtTestApplication.h"
#include "Resources.h"
#include "TRzDateTimeEdit.h"

// Registered at static initialisation, so the Qt application exists for every test here.
static auto* const qtEnvironment = AddQtTestApplication();

namespace {

TEST(FillComboBox, EmptyListLeavesItDisabledWithoutSelection) {
  QComboBox box;
  box.addItems({"old", "items"});
  box.setCurrentIndex(1);
  // An empty list clears the old items, disables the box and leaves no current index.
  FillComboBox(&box, {});
  EXPECT_EQ(box.count(), 0);
  EXPECT_FALSE(box.isEnabled());
  EXPECT_EQ(box.currentIndex(), -1);
}

TEST(FillComboBox, TextsReplaceTheItemsAndTheFirstIsSelected) {
  const QStringList lists[] = {{"ДОГОВОР"}, {"ДОГОВОР", "КОНТРАКТ"}};
  for (const QStringList& texts : lists) {
    QComboBox box;
    box.addItems({"old"});
    // The box starts out disabled; filling it with texts enables it again. Both a one-item and a
    // two-item list are checked.
    box.setEnabled(false);
    FillComboBox(&box, texts);
    EXPECT_EQ(box.count(), texts.size());
    EXPECT_TRUE(box.isEnabled());
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.currentText(), texts.first());
    EXPECT_EQ(box.itemText(box.count() - 1), texts.last());
  }
}

TEST(FillComboBox, MonthNamesOfTheProgramLocale) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings = RussianFormatSettings();
  QComboBox box;
  FillMonthComboBox(&box);
  ASSERT_EQ(box.count(), 12);
  EXPECT_EQ(box.itemText(0), QString::fromUtf8("Январь"));
  EXPECT_EQ(box.itemText(4), QString::fromUtf8("Май"));
  EXPECT_EQ(box.itemText(11), QString::fromUtf8("Декабрь"));
  EXPECT_EQ(box.currentIndex(), 0);

  // The names are read from FormatSettings each time the box is filled, so changing one entry and
  // refilling shows it straight away.
  FormatSettings.LongMonthNames[0] = "January";
  FillMonthComboBox(&box);
  EXPECT_EQ(box.count(), 12);
  EXPECT_EQ(box.itemText(0), "January");
  FormatSettings = saved;
}

TEST(SetDateOrClear, ZeroEmptiesAndOtherValuesShowTheDate) {
  TRzDateTimeEdit edit;
  // The integer part is the date and the fraction the time of day. The time is dropped, so Date()
  // gives 42000.
  SetDateOrClear(&edit, 42000.75);  // 27.12.2014 18:00
  EXPECT_FALSE(edit.IsEmpty());
  EXPECT_EQ(edit.date(), QDate(2014, 12, 27));
  EXPECT_EQ(edit.Date(), 42000);
  EXPECT_EQ(edit.text(), "27.12.2014");

  SetDateOrClear(&edit, 0);
  EXPECT_TRUE(edit.IsEmpty());
  EXPECT_EQ(edit.Date(), 0);
  EXPECT_EQ(edit.text().trimmed(), "");

  SetDateOrClear(&edit, 36892);  // 01.01.2001
  EXPECT_EQ(edit.text(), "01.01.2001");
  // NaN is not 0: it does not empty the box.
  SetDateOrClear(&edit, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(edit.IsEmpty());
}

TEST(DateConversion, DayCountsAndCalendarDates) {
  EXPECT_EQ(DateFromDateTime(0), QDate(1899, 12, 30));
  // The fraction is cut off toward zero, not floored: 1.9 gives day 1 (31.12.1899) and -1.25 gives
  // day -1 (29.12.1899), not day -2.
  EXPECT_EQ(DateFromDateTime(1.9), QDate(1899, 12, 31));
  EXPECT_EQ(DateFromDateTime(-1.25), QDate(1899, 12, 29));
  EXPECT_EQ(DateTimeFromDate(QDate(2015, 2, 18)), 42053);
  // An infinite day count gives an invalid QDate.
  EXPECT_FALSE(DateFromDateTime(std::numeric_limits<double>::infinity()).isValid());
}

TEST(IsMouseOutside, EdgesCountAsInside) {
  QWidget form(nullptr, Qt::FramelessWindowHint);
  form.setGeometry(100, 100, 300, 200);
  auto* menu = new QWidget(&form);
  menu->setGeometry(50, 40, 120, 80);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QPoint topLeft = menu->mapToGlobal(QPoint(0, 0));
  const int right = topLeft.x() + menu->width();
  const int bottom = topLeft.y() + menu->height();
  const int midX = topLeft.x() + 60;
  const int midY = topLeft.y() + 40;
  // Both right = x+width and bottom = y+height still count as inside; only one pixel beyond them
  // is outside. A menu 120 px wide at global x X is inside at X+120 and outside at X+121.
  const std::pair<QPoint, bool> cases[] = {
      {QPoint(midX, midY), false},         {topLeft, false},
      {QPoint(right, midY), false},        {QPoint(right + 1, midY), true},
      {QPoint(topLeft.x(), midY), false},  {QPoint(topLeft.x() - 1, midY), true},
      {QPoint(midX, bottom), false},       {QPoint(midX, bottom + 1), true},
      {QPoint(midX, topLeft.y() - 1), true}, {QPoint(right, bottom), false},
  };
  for (const auto& [cursor, outside] : cases)
    EXPECT_EQ(IsMouseOutside(menu, cursor), outside) << cursor.x() << "," << cursor.y();

  // The overload without a point uses the real cursor position.
  QCursor::setPos(right + 1, midY);
  EXPECT_TRUE(IsMouseOutside(menu));
  QCursor::setPos(right, midY);
  EXPECT_FALSE(IsMouseOutside(menu));
}

TEST(KeyboardLayout, LabelFollowsTheRequest) {
  // Only 1049 gets the label РУ; every other id, 1058 and 0x10409 included, is labelled EN.
  const std::tuple<quint32, QString, QString> cases[] = {
      {1033, "00000409", "EN"},
      {1049, "00000419", QString::fromUtf8("РУ")},
      {1058, "00000422", "EN"},
      {0x10409, "000010409", "EN"},
  };
  for (const auto& [id, name, label] : cases) {
    EXPECT_EQ(KeyboardLayoutName(id), name);
    QString shown = "?";
    SetKeyboardLayout(id, shown);
    EXPECT_EQ(shown, label) << id;
  }
  // Without an X server there is no group to lock; the label is set all the same.
  EXPECT_FALSE(ActivateKeyboardLayout(1049));
}

TEST(Resources, SortArrowsAndMenuPointer) {
  const QImage none = LoadPngResource("sort_none").toImage();
  const QImage up = LoadPngResource("sort_up").toImage();
  const QImage down = LoadPngResource("sort_down").toImage();
  const QImage pointer = LoadPngResource("menu_tr").toImage();
  EXPECT_EQ(none.size(), QSize(16, 16));
  EXPECT_EQ(up.size(), QSize(16, 16));
  EXPECT_EQ(down.size(), QSize(16, 16));
  EXPECT_EQ(pointer.size(), QSize(18, 10));

  auto opaqueInRow = [](const QImage& image, int y) {
    int count = 0;
    // A pixel counts as opaque when its alpha is above 128.
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
    return count;
  };
  for (int y = 0; y < 16; ++y) EXPECT_EQ(opaqueInRow(none, y), 0);
  // Up: narrow at the top, wide at the bottom; down the other way.
  EXPECT_LT(opaqueInRow(up, 5), opaqueInRow(up, 11));
  EXPECT_GT(opaqueInRow(down, 5), opaqueInRow(down, 11));
  // The pointer is solid grey near its centre, transparent at its top corners, and wider lower
  // down than at the top.
  EXPECT_EQ(QColor::fromRgba(pointer.pixel(9, 8)), QColor(128, 128, 128));
  EXPECT_EQ(qAlpha(pointer.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(pointer.pixel(17, 0)), 0);
  EXPECT_LT(opaqueInRow(pointer, 1), opaqueInRow(pointer, 9));
}

TEST(Resources, StreamAndMissingNames) {
  const auto stream = CreateResourceStream("menu_tr");
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->isReadable());
  EXPECT_FALSE(stream->isWritable());
  // The stream is read-only and starts with the eight-byte PNG signature.
  EXPECT_EQ(stream->read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  EXPECT_THROW(CreateResourceStream("no_such_picture"), EResNotFound);
  EXPECT_THROW(LoadPngResource("no_such_picture"), EResNotFound);
  // An unknown name and an empty name both raise EResNotFound, from the stream function and from
  // the PNG loader alike.
  EXPECT_THROW(CreateResourceStream(""), EResNotFound);
}

// Records what would have been started instead of starting it.
class ExecuteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder keeps every request and reports fFailure as the reason, returning 0 when
    // fFailure is empty and ENOEXEC otherwise. The launcher it replaces is kept in fPrevious.
    fPrevious = SetShellLauncher([this](const TShellRequest& request, QString& reason) {
      fStarted.push_back(request);
      reason = fFailure;
      return fFailure.isEmpty() ? 0 : ENOEXEC;
    });
    ASSERT_TRUE(fDir.isValid());
  }
  void TearDown() override { SetShellLauncher(fPrevious); }

  // Writes one byte so that the file really exists for ExecuteFile to find.
  QString MakeFile(const QString& name) {
    QFile file(fDir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return file.fileName();
  }

  TShellLauncher fPrevious;
  std::vector<TShellRequest> fStarted;
  QString fFailure;
  QTemporaryDir fDir;
};

TEST_F(ExecuteFileTest, EmptyNameIsAnAssertionAndStartsNothing) {
  try {
    // An empty name fails an assertion whose message mentions uExecute, before the launcher is
    // reached.
    ExecuteFile("", "", "");
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& error) {
    EXPECT_NE(std::string(error.what()).find("uExecute"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(fStarted.empty());
}

TEST_F(ExecuteFileTest, MissingFileRaisesTheSystemReason) {
  try {
    // A missing file raises EOSError with ENOENT and the system text for it, and nothing is
    // started.
    ExecuteFile(fDir.filePath("missing.xlsx"), "", "");
    FAIL() << "no error";
  } catch (const EOSError& error) {
    EXPECT_EQ(error.ErrorCode, ENOENT);
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos) << error.what();
  }
  EXPECT_TRUE(fStarted.empty());
}

TEST_F(ExecuteFileTest, OpensTheFullPathWithTheDefaultVerb) {
  const QString path = MakeFile("Список.xlsx");
  ExecuteFile(path, "", "");
  ASSERT_EQ(fStarted.size(), 1u);
  EXPECT_EQ(fStarted[0].FileName, path);
  EXPECT_TRUE(fStarted[0].Verb.isEmpty());
  EXPECT_TRUE(fStarted[0].Parameters.isEmpty());
  EXPECT_TRUE(fStarted[0].Folder.isEmpty());

  // A bare name is looked for in the given folder.
  ExecuteFile("Список.xlsx", fDir.path(), "");
  ASSERT_EQ(fStarted.size(), 2u);
  EXPECT_EQ(fStarted[1].FileName, path);
}

TEST_F(ExecuteFileTest, AFailedStartRaisesItsReason) {
  const QString path = MakeFile("upload.csv");
  fFailure = "No application is associated with the file";
  try {
    // The launcher's reason ends up in the text of the EOSError.
    ExecuteFile(path, "", "");
    FAIL() << "no error";
  } catch (const EOSError& error) {
    EXPECT_NE(std::string(error.what()).find("No application"), std::string::npos) << error.what();
  }
}

TEST(Fonts, RussianTextRendersInTheNamedFonts) {
  RegisterApplicationFonts();
  const QString text = QString::fromUtf8("Авторизация. Ошибка! Ёё Щщ РУ № 12,50 ₽");
  const std::pair<const char*, const char*> fonts[] = {
      {"Tahoma", "Tahoma"}, {"Myriad Pro", "PT Sans"}, {"Verdana", "DejaVu Sans"}, {"MS Sans Serif", "DejaVu Sans"}};
  for (const auto& [name, expected] : fonts) {
    QFont font(name);
    font.setPixelSize(24);
    EXPECT_EQ(QFontInfo(font).family(), expected) << name;
    const QFontMetrics metrics(font);
    for (const QChar c : text) {
      if (c == QChar(0x20BD)) continue;  // the rouble sign is younger than these fonts
      EXPECT_TRUE(metrics.inFont(c)) << name << " lacks U+" << std::hex << int(c.unicode());
    }

    QImage image(600, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(Qt::black);
      // Drawing a word and counting more than 50 dark pixels shows that glyphs were really drawn,
      // not just reported as present.
      painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Ошибка"));
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(inked, 50) << name;
  }
}

}  // namespace
