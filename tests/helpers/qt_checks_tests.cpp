// Qt's test checks inside GoogleTest bodies: a failing one must fail the test,
// also from a helper function or a lambda, and the waiting ones must keep
// their meaning.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>

#include "QtTestApplication.h"

static auto* const qtEnvironment = AddQtTestApplication();

namespace {

int Counter = 0;

void FailingVerify() { QVERIFY(Counter == 1); }
void FailingVerify2() { QVERIFY2(Counter == 1, "the counter"); }
void FailingCompare() { QCOMPARE(Counter, 1); }
void FailingFail() { QFAIL("given up"); }
void FailingTryVerify() { QTRY_VERIFY_WITH_TIMEOUT(Counter == 1, 100); }
void FailingTryVerify2() { QTRY_VERIFY2_WITH_TIMEOUT(Counter == 1, "the counter", 100); }
void FailingTryCompare() { QTRY_COMPARE_WITH_TIMEOUT(Counter, 1, 100); }
void FailingInLambda() {
  [] { QTRY_COMPARE_WITH_TIMEOUT(Counter, 1, 100); }();
}
// A helper that fails stops only itself, as with Qt; the test is still failed.
void CallsFailingHelper() {
  FailingCompare();
  ++Counter;
}

struct FailingCheck {
  const char* Name;
  void (*Check)();
  const char* Message;  // a part of the recorded failure
};

const FailingCheck kFailingChecks[] = {
    {"QVERIFY", FailingVerify, "Counter == 1"},
    {"QVERIFY2", FailingVerify2, "the counter"},
    {"QCOMPARE", FailingCompare, "Counter"},
    {"QFAIL", FailingFail, "given up"},
    {"QTRY_VERIFY_WITH_TIMEOUT", FailingTryVerify, "still not so after 100 ms"},
    {"QTRY_VERIFY2_WITH_TIMEOUT", FailingTryVerify2, "the counter"},
    {"QTRY_COMPARE_WITH_TIMEOUT", FailingTryCompare, "still not so after 100 ms"},
    {"QTRY_COMPARE in a lambda", FailingInLambda, "Counter"},
};

void (*CurrentCheck)() = nullptr;

}  // namespace

TEST(QtChecks, FailingCheckFailsTheTest) {
  for (const FailingCheck& check : kFailingChecks) {
    SCOPED_TRACE(check.Name);
    Counter = 0;
    CurrentCheck = check.Check;
    EXPECT_FATAL_FAILURE(CurrentCheck(), check.Message);
  }
}

TEST(QtChecks, FailingCheckInHelperStopsTheHelperOnly) {
  Counter = 0;
  EXPECT_FATAL_FAILURE(CallsFailingHelper(), "Counter");
  EXPECT_EQ(Counter, 1) << "the caller goes on after its helper's failure";
}

TEST(QtChecks, PassingChecksRecordNothing) {
  Counter = 1;
  QVERIFY(Counter == 1);
  QVERIFY2(Counter == 1, "the counter");
  QCOMPARE(Counter, 1);
  QTRY_VERIFY(Counter == 1);
  QTRY_COMPARE(Counter, 1);
}

// The waits process events: a value set by a timer arrives within them.
TEST(QtChecks, WaitsProcessEventsUntilTheConditionHolds) {
  Counter = 0;
  QTimer::singleShot(50, [] { Counter = 1; });
  QTRY_COMPARE(Counter, 1);
  QTimer::singleShot(50, [] { Counter = 2; });
  QTRY_VERIFY(Counter == 2);
}

// Without a given timeout they wait longer than a second (Qt's five).
TEST(QtChecks, DefaultTimeoutOutlastsASecond) {
  Counter = 0;
  QTimer::singleShot(1200, [] { Counter = 1; });
  QTRY_COMPARE(Counter, 1);
}

// A condition that already holds ends the wait before any event is handled,
// so the check cannot disturb the state it has just confirmed.
TEST(QtChecks, HoldingConditionHandlesNoEvents) {
  Counter = 1;
  bool handled = false;
  QTimer::singleShot(0, [&handled] { handled = true; });
  QTRY_COMPARE(Counter, 1);
  QTRY_VERIFY(Counter == 1);
  EXPECT_FALSE(handled);
  QTRY_VERIFY(handled);
}
