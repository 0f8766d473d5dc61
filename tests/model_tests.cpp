#include <gtest/gtest.h>

#include "DateTime.h"
#include "Model.h"
#include "ResultTable.h"

TEST(TimeLog, RoundTripsKnownValues) {
  EXPECT_EQ(TimeLogFromParts({2024, 5, 17, 10, 30, 15}), 135847257999);
  EXPECT_EQ(TimeLogFromParts({2015, 1, 1, 0, 0, 0}), 135224360960);
}
