// One key press is one action: Delete on the list, Enter on the entry pages
// and the key that answers the question, whether the key's release arrives
// long after the press or is already queued behind it when the press is
// handled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "EntryFixture.h"
#include "TDrawGrid.h"

namespace {

// When the release arrives: queued together with the press, before the
// press is handled (a quick tap on a busy machine), or after the press was
// handled in full.
enum class TTiming { Together, Apart };

const char* TimingName(TTiming timing) { return timing == TTiming::Together ? "together" : "apart"; }

// The character the X11 keyboard gives the key.
QString KeyText(Qt::Key key) {
  switch (key) {
    case Qt::Key_Delete: return QStringLiteral("\x7f");
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    default: return {};
  }
}

// Presses and releases the key on the widget as the window system would
// deliver them.
void Tap(QWidget* target, Qt::Key key, TTiming timing) {
  const QString text = KeyText(key);
  if (timing == TTiming::Together) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    QCoreApplication::sendPostedEvents();
  } else {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
  }
}

struct TKeyCase {
  TTiming Press;      // the key on the main window
  Qt::Key Answer;     // the key that answers the message window
  TTiming AnswerTap;  // and how its release arrives
};

std::string CaseName(const TKeyCase& c) {
  return std::string("press ") + TimingName(c.Press) + ", answered by " +
         (c.Answer == Qt::Key_Escape ? "Esc " : "Enter ") + TimingName(c.AnswerTap);
}

std::vector<TKeyCase> AllKeyCases() {
  std::vector<TKeyCase> cases;
  for (TTiming press : {TTiming::Together, TTiming::Apart})
    for (Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape})
      for (TTiming tap : {TTiming::Together, TTiming::Apart}) cases.push_back({press, answer, tap});
  return cases;
}

}  // namespace

class EntryKeysTest : public EntryFixture {
 protected:
  void SetUp() override {
    EntryFixture::SetUp();
    if (HasFatalFailure()) return;
    Open();
  }

  // Every showing of the message window is answered with the key, tapped
  // on the window's focused control.
  void AnswerWith(Qt::Key key, TTiming timing) {
    AnswerShowings([key, timing](TfrmMessage* form, int) {
      Tap(form->focusWidget() ? form->focusWidget() : form, key, timing);
    });
  }

  size_t DeleteRequests() const {
    const std::string log = Server.LogText();
    size_t count = 0;
    for (size_t at = log.find("DELETE "); at != std::string::npos; at = log.find("DELETE ", at + 1)) ++count;
    return count;
  }

  // Waits until the message window has gone, so that the next case starts
  // from the main window alone.
  void WaitForQuiet() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Message->isVisible() && !GrayOutForms; }));
  }
};

TEST_F(EntryKeysTest, DeleteOnTheListAsksOnceAndDeletesAtMostOneRecord) {
  const std::vector<TKeyCase> cases = AllKeyCases();
  for (size_t i = 0; i < cases.size() + 1; ++i)
    AddStoredRecord(TEntryRegister::kAspirin, TEntryRegister::kFarmaPlus);
  ASSERT_TRUE(LoadRecordList());
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(CaseName(c));
    AnswerWith(c.Answer, c.AnswerTap);
    Main->tsList->dgList->SetRow(1);
    Main->tsList->dgList->setFocus(Qt::OtherFocusReason);
    const int records = StoredRecordCount();
    const size_t deletes = DeleteRequests();
    Showings.clear();

    Tap(Main->tsList->dgList, Qt::Key_Delete, c.Press);
    ASSERT_NO_FATAL_FAILURE(WaitForQuiet());

    ASSERT_EQ(Showings.size(), 1u);
    EXPECT_EQ(Showings[0].Caption, QStringLiteral("Удаление записи"));
    const bool confirmed = c.Answer == Qt::Key_Return;
    EXPECT_EQ(StoredRecordCount(), records - (confirmed ? 1 : 0));
    // The record's blob, then the record.
    EXPECT_EQ(DeleteRequests(), deletes + (confirmed ? 2 : 0));
    EXPECT_EQ(ListTable->RowCount(), records - (confirmed ? 1 : 0));
    EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
  }
}

TEST_F(EntryKeysTest, EnterOnAnIncompleteFormWarnsOnceOnEitherPage) {
  for (const bool drugPage : {true, false}) {
    for (const TKeyCase& c : AllKeyCases()) {
      SCOPED_TRACE(std::string(drugPage ? "drug page, " : "data page, ") + CaseName(c));
      AnswerWith(c.Answer, c.AnswerTap);
      FillValidForm();
      DataPage().edtSeries->clear();
      Main->pcMain->setCurrentWidget(drugPage ? static_cast<QWidget*>(Main->tsDataLS) : Main->tsDataInfo);
      QWidget* box = drugPage ? static_cast<QWidget*>(DrugPage().edtVendor) : DataPage().edtRekvNum;
      box->setFocus(Qt::OtherFocusReason);
      const int records = StoredRecordCount();
      Showings.clear();

      Tap(box, Qt::Key_Return, c.Press);
      ASSERT_NO_FATAL_FAILURE(WaitForQuiet());

      ASSERT_EQ(Showings.size(), 1u);
      EXPECT_EQ(Showings[0].Text, QStringLiteral("Все поля должны быть верно заполнены"));
      EXPECT_EQ(StoredRecordCount(), records);
      EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsDataInfo));
      EXPECT_EQ(CurrentMode, 0);
      ClientCancelClick();
    }
  }
}

TEST_F(EntryKeysTest, EnterOnACompleteFormSavesOnceAndOpensNothing) {
  for (const bool drugPage : {true, false}) {
    for (TTiming timing : {TTiming::Together, TTiming::Apart}) {
      SCOPED_TRACE(std::string(drugPage ? "drug page, " : "data page, ") + TimingName(timing));
      FillValidForm();
      Main->pcMain->setCurrentWidget(drugPage ? static_cast<QWidget*>(Main->tsDataLS) : Main->tsDataInfo);
      QWidget* box = drugPage ? static_cast<QWidget*>(DrugPage().edtVendor) : DataPage().edtRekvNum;
      box->setFocus(Qt::OtherFocusReason);
      const int records = StoredRecordCount();
      Showings.clear();

      Tap(box, Qt::Key_Return, timing);

      EXPECT_TRUE(Showings.empty());
      EXPECT_EQ(StoredRecordCount(), records + 1);
      // Back on the list, which the same key does not take for an Enter of
      // its own: the saved record is not opened for editing.
      EXPECT_EQ(Main->pcMain->currentWidget(), static_cast<QWidget*>(Main->tsList));
      EXPECT_EQ(CurrentMode, 0);
      EXPECT_EQ(ListTable->RowCount(), records + 1);
    }
  }
}
