// Named options: their text in the locale, and reading and writing them on
// the real server.

#include <gtest/gtest.h>

#include "Errors.h"
#include "Options.h"
#include "SessionFixture.h"

namespace {

struct TextCase {
  const char* Name;
  TValue Value;
  bool Russian;
  const char* Text;
};

// Under the Russian settings the decimal separator is a comma, and under the invariant ones a
// point. A whole currency drops its decimals, four decimals survive, booleans are spelled True and
// False, and text passes through unchanged, commas included.
const TextCase kTextCases[] = {
    {"Integer", TValue(int32_t{3}), true, "3"},
    {"NegativeInteger", TValue(int32_t{-12}), true, "-12"},
    {"CurrencyRussian", CurrencyValue(1.7), true, "1,7"},
    {"CurrencyInvariant", CurrencyValue(1.7), false, "1.7"},
    {"CurrencyWhole", CurrencyValue(2), true, "2"},
    {"CurrencyFourDecimals", CurrencyValue(0.1234), true, "0,1234"},
    {"True", TValue(true), true, "True"},
    {"False", TValue(false), true, "False"},
    {"Text", TValue(std::string("abc, d")), true, "abc, d"},
};

class ValueTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ValueTextTest, WrittenAsTheRunTimeWritesIt) {
  const TextCase& c = GetParam();
  // Each case picks its settings by the Russian flag, and the text must match exactly.
  EXPECT_EQ(ValueToText(c.Value, c.Russian ? RussianFormatSettings() : InvariantFormatSettings()), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Values, ValueTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Texts are read with the Russian locale: a comma separates decimals and a no-break space groups
// thousands, while empty or non-numeric text throws EConvertError. ValueToInt rejects trailing
// characters, and ValueToBool accepts True and false but throws on other words.
TEST(ValueConversion, TextsTurnIntoNumbersUnderTheRussianLocale) {
  EXPECT_DOUBLE_EQ(ValueToFloat(std::string("1,72")), 1.72);
  EXPECT_DOUBLE_EQ(ValueToFloat(std::string("1\u00A0000,5")), 1000.5);
  EXPECT_DOUBLE_EQ(ValueToFloat(CurrencyValue(1.7)), 1.7);
  EXPECT_THROW(ValueToFloat(std::string("abc")), EConvertError);
  EXPECT_THROW(ValueToFloat(std::string("")), EConvertError);
  EXPECT_EQ(ValueToInt(std::string("11")), 11);
  EXPECT_THROW(ValueToInt(std::string("11x")), EConvertError);
  EXPECT_TRUE(ValueToBool(std::string("True")));
  EXPECT_FALSE(ValueToBool(std::string("false")));
  EXPECT_THROW(ValueToBool(std::string("maybe")), EConvertError);
}

class OptionsOnServer : public SessionFixture {
 protected:
  // Connects in cmNormal, which leaves no session open; tests that write open one themselves.
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(ConnectToServer(cmNormal)) << Server.LogText();
  }
  // Leaves exactly one Options row: the version with the given text, under the row's default
  // organisation. Add returns 0 on failure.
  void StoreVersion(const std::string& text) {
    ASSERT_TRUE(Admin->Execute("DELETE FROM Options")) << Admin->LastErrorMessage();
    TSQLOptions row;
    row.Name = "version";
    row.Value = text;
    ASSERT_NE(Admin->Add(row), 0) << Admin->LastErrorMessage();
  }
};

TEST_F(OptionsOnServer, AMissingVersionIsAddedWithTheLocaleTextOfTheDefault) {
  ASSERT_TRUE(Admin->Execute("DELETE FROM Options")) << Admin->LastErrorMessage();
  // Writing needs a session; the start-up path reads without one.
  ASSERT_TRUE(RestClient->SetUser(AdminLogonName, AdminPassword));

  // A missing row reads as 1.7 and, with a session open, is added under organisation 0 as the
  // Russian text 1,7. The second read finds that row and adds no other.
  EXPECT_FLOAT_EQ(GetServerVersion(), 1.7f);
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{"0", "version", "1,7"}}));
  EXPECT_LE(GetServerVersion(), static_cast<float>(AppVersion));
  EXPECT_EQ(OptionRows().size(), 1u);
}

TEST_F(OptionsOnServer, WithoutASessionAMissingVersionStillReadsAsTheDefault) {
  ASSERT_TRUE(Admin->Execute("DELETE FROM Options")) << Admin->LastErrorMessage();
  ASSERT_FALSE(RestClient->SessionOpened());
  // Without a session, a missing row still yields the default number.
  EXPECT_FLOAT_EQ(GetServerVersion(), 1.7f);
}

TEST_F(OptionsOnServer, TheSeededVersionLetsThisClientPass) {
  EXPECT_LE(GetServerVersion(), static_cast<float>(AppVersion));
}

struct VersionCase {
  const char* Name;
  const char* Stored;
  float Expected;
  bool Passes;
};

class VersionTextTest : public OptionsOnServer, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTextTest, DecidesWhetherTheClientMayGoOn) {
  const VersionCase& c = GetParam();
  StoreVersion(c.Stored);
  const float version = GetServerVersion();
  EXPECT_FLOAT_EQ(version, c.Expected);
  // Mirrors the start-up rule that only a version strictly above AppVersion stops the client,
  // which is why the equal case passes.
  EXPECT_EQ(!(version > static_cast<float>(AppVersion)), c.Passes);
}

// The point-separated cases show that both decimal separators are read.
INSTANTIATE_TEST_SUITE_P(Stored, VersionTextTest,
                         ::testing::Values(VersionCase{"Higher", "1,72", 1.72f, false},
                                           VersionCase{"Lower", "1,7", 1.7f, true},
                                           VersionCase{"Equal", "1,71", 1.71f, true},
                                           VersionCase{"Whole", "2", 2.0f, false},
                                           // Written under a locale whose separator is the point.
                                           VersionCase{"HigherWithAPoint", "1.72", 1.72f, false},
                                           VersionCase{"LowerWithAPoint", "1.5", 1.5f, true},
                                           VersionCase{"EqualWithAPoint", "1.71", 1.71f, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(OptionsOnServer, AnUnreadableVersionRaisesAConversionError) {
  // Letters, empty text and a second separator of either kind each throw.
  for (const char* text : {"abc", "", "1.7.2", "1,7.2"}) {
    StoreVersion(text);
    EXPECT_THROW(GetServerVersion(), EConvertError) << text;
  }
}

TEST_F(OptionsOnServer, AGlobalLookupFindsARowOfAnyOrganisation) {
  ASSERT_TRUE(Admin->Execute("DELETE FROM Options"));
  TSQLOptions row;
  // A row under organisation 5 is still found, so the version lookup does not filter by
  // organisation. SetServerVersion then leaves a single row: organisation 0 with 1,7.
  row.MO = 5;
  row.Name = "version";
  row.Value = "1,5";
  ASSERT_NE(Admin->Add(row), 0);
  ASSERT_TRUE(RestClient->SetUser(AdminLogonName, AdminPassword));

  EXPECT_FLOAT_EQ(GetServerVersion(), 1.5f);
  SetServerVersion();
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{"0", "version", "1,7"}}));
}

class OrganisationOptions : public OptionsOnServer {
 protected:
  // Logs in as the organisation's user so CurrentMO is set, then empties Options so each test
  // starts with no rows.
  void SetUp() override {
    OptionsOnServer::SetUp();
    Mo_ = AddMO("Поликлиника");
    AddUser("ИВАНОВ", "PW", urMO, Mo_);
    ASSERT_TRUE(LoginUser("ИВАНОВ", "PW")) << Server.LogText();
    ASSERT_EQ(CurrentMO, Mo_);
    ASSERT_TRUE(Admin->Execute("DELETE FROM Options"));
  }
  std::string MoText() const { return std::to_string(Mo_); }
  TID Mo_ = 0;
};

TEST_F(OrganisationOptions, TheFirstReadAddsTheDefaultAndReturnsItWithItsType) {
  // The first read stores the default's text and returns the default itself, keeping its type.
  const TValue year = GetMOOption("CurrentYear", int32_t{0});
  ASSERT_TRUE(std::holds_alternative<int32_t>(year));
  EXPECT_EQ(std::get<int32_t>(year), 0);
  const TValue month = GetMOOption("CurrentMonth", int32_t{7});
  EXPECT_EQ(std::get<int32_t>(month), 7);
  EXPECT_EQ(OptionRows(),
            (std::vector<OptionRow>{{MoText(), "CurrentYear", "0"}, {MoText(), "CurrentMonth", "7"}}));

  // Read again: the stored text comes back, no second row.
  const TValue again = GetMOOption("CurrentMonth", int32_t{9});
  ASSERT_TRUE(std::holds_alternative<std::string>(again));
  EXPECT_EQ(std::get<std::string>(again), "7");
  EXPECT_EQ(ValueToInt(again), 7);
  EXPECT_EQ(OptionRows().size(), 2u);
}

TEST_F(OrganisationOptions, SettingTwiceCreatesOneRowAndThenUpdatesIt) {
  // The first set adds a row and the second updates that same row.
  SetMOOption("CurrentMonth", int32_t{3});
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{MoText(), "CurrentMonth", "3"}}));
  SetMOOption("CurrentMonth", int32_t{4});
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{MoText(), "CurrentMonth", "4"}}));
  EXPECT_EQ(std::get<std::string>(GetMOOption("CurrentMonth", int32_t{1})), "4");
}

TEST_F(OrganisationOptions, EachOrganisationHasItsOwnRow) {
  TSQLOptions other;
  // A row of the same name under another organisation must be ignored.
  other.MO = static_cast<int32_t>(Mo_ + 100);
  other.Name = "CurrentMonth";
  other.Value = "11";
  ASSERT_NE(Admin->Add(other), 0);

  // With no row of its own, the read returns the default 2. The set then writes 5 to this
  // organisation's row alone.
  EXPECT_EQ(std::get<int32_t>(GetMOOption("CurrentMonth", int32_t{2})), 2);
  SetMOOption("CurrentMonth", int32_t{5});
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{std::to_string(Mo_ + 100), "CurrentMonth", "11"},
                                                  {MoText(), "CurrentMonth", "5"}}));
}

TEST_F(OrganisationOptions, ABooleanDefaultGetsABooleanBack) {
  // Unlike the integer case, a boolean default gets a bool back on later reads too, taken from the
  // stored text.
  EXPECT_EQ(std::get<bool>(GetMOOption("Flag", true)), true);
  EXPECT_EQ(OptionRows(), (std::vector<OptionRow>{{MoText(), "Flag", "True"}}));
  SetMOOption("Flag", false);
  const TValue flag = GetMOOption("Flag", true);
  ASSERT_TRUE(std::holds_alternative<bool>(flag));
  EXPECT_FALSE(std::get<bool>(flag));
}

}  // namespace
