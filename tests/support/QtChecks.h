#pragma once
// Qt's test checks, made to report to GoogleTest. Outside a QTest::qExec run
// a failing QVERIFY, QCOMPARE or QTRY_* logs to nobody and only returns from
// the function, so the GoogleTest around it passes while wrong. Here the same
// names stop the function the same way (a fatal GoogleTest failure, so they
// still want a void-returning function, as Qt's do) and the failure is
// recorded. The waiting ones keep Qt's meaning: events are processed until
// the condition holds or the timeout (5 s unless given) runs out, and the
// condition is not waited for at all when it already holds.
//
// Every test program that links Qt6::Test gets this header before its first
// line (see add_register_test), so no test file can miss it.

#include <gtest/gtest.h>

#include <QTest>

#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#undef QFAIL
#undef QSKIP
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QVERIFY(statement) ASSERT_TRUE(statement)
#define QVERIFY2(statement, description) ASSERT_TRUE(statement) << (description)
#define QCOMPARE(actual, expected) ASSERT_EQ(actual, expected)
#define QFAIL(message) FAIL() << (message)
#define QSKIP(message) GTEST_SKIP() << (message)

// The lambda only answers whether the wait may end; the check after it
// evaluates the expression once more so that the failure shows its values.
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                \
  do {                                                                                         \
    const int qtChecksTimeout = (timeout);                                                     \
    (void)QTest::qWaitFor([&]() -> bool { return static_cast<bool>(expr); }, qtChecksTimeout); \
    ASSERT_TRUE(expr) << "still not so after " << qtChecksTimeout << " ms";                    \
  } while (false)

#define QTRY_VERIFY2_WITH_TIMEOUT(expr, description, timeout)                                  \
  do {                                                                                         \
    const int qtChecksTimeout = (timeout);                                                     \
    (void)QTest::qWaitFor([&]() -> bool { return static_cast<bool>(expr); }, qtChecksTimeout); \
    ASSERT_TRUE(expr) << "still not so after " << qtChecksTimeout << " ms: " << (description); \
  } while (false)

#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define QTRY_VERIFY2(expr, description) QTRY_VERIFY2_WITH_TIMEOUT(expr, description, 5000)

#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                    \
  do {                                                                                                          \
    const int qtChecksTimeout = (timeout);                                                                      \
    (void)QTest::qWaitFor([&]() -> bool { return static_cast<bool>((actual) == (expected)); }, qtChecksTimeout); \
    ASSERT_EQ(actual, expected) << "still not so after " << qtChecksTimeout << " ms";                          \
  } while (false)

#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
