// The file rules of the reference files that need no server: decoding, line
// ends, fields, quotes, upper case, the value conversions and the lists.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ControlledSubstances.h"
#include "CsvText.h"
#include "ReferenceImport.h"
#include "RegisterRefresh.h"

namespace {

using Lines = std::vector<std::string>;

// The UTF-16 cases are built with an explicit length of 10 because their bytes contain zeros,
// which would end a string built from a plain C literal. For each case, DetectTextEncoding must
// name the encoding and DecodeText must give the same UTF-8 text.
TEST(CsvDecode, EncodingFollowsTheSignatureOrElseWindows1251) {
  struct Case {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
  };
  // "Жё;A" in each encoding.
  const std::vector<Case> cases = {
      {"utf-8 signature", "\xEF\xBB\xBF\xD0\x96\xD1\x91;A", TTextEncoding::Utf8},
      {"utf-16 le signature", std::string("\xFF\xFE\x16\x04\x51\x04;\0A\0", 10), TTextEncoding::Utf16LE},
      {"utf-16 be signature", std::string("\xFE\xFF\x04\x16\x04\x51\0;\0A", 10), TTextEncoding::Utf16BE},
      {"windows-1251", "\xC6\xB8;A", TTextEncoding::Ansi},
  };
  // Detection and decoding are checked separately, so a case cannot pass by decoding correctly
  // after the wrong encoding was reported.
  for (const Case& c : cases) {
    EXPECT_EQ(DetectTextEncoding(c.bytes), c.encoding) << c.name;
    EXPECT_EQ(DecodeText(c.bytes), "Жё;A") << c.name;
  }
  // UTF-8 without a signature is not recognised: its bytes are read as Windows-1251.
  EXPECT_EQ(DecodeText("\xD0\x96"), "Р–");
  // Empty input has no signature to read and decodes to empty text.
  EXPECT_EQ(DecodeText(""), "");
}

// After the UTF-8 signature, the invalid 0xFF byte is replaced by U+FFFD (bytes EF BF BD), and the
// letters on either side are kept.
TEST(CsvDecode, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBF" "a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

// CR LF, a lone CR and a lone LF each end a line, and one file may mix them.
TEST(CsvLines, EveryLineEndSplitsAndAFinalBreakAddsNoLine) {
  EXPECT_EQ(SplitLines("h\r\na\r\nb\r\n"), (Lines{"h", "a", "b"}));
  EXPECT_EQ(SplitLines("h\ra\rb"), (Lines{"h", "a", "b"}));
  EXPECT_EQ(SplitLines("h\na\nb\n"), (Lines{"h", "a", "b"}));
  EXPECT_EQ(SplitLines("h\r\na\rb\nc"), (Lines{"h", "a", "b", "c"}));
  // A CR LF is one break, LF CR two, and an empty line in between stays.
  EXPECT_EQ(SplitLines("h\n\ra"), (Lines{"h", "", "a"}));
  // Two CR LF pairs in a row leave one empty line between them.
  EXPECT_EQ(SplitLines("h\r\n\r\na"), (Lines{"h", "", "a"}));
  // Empty text gives no lines, yet a single break gives one empty line. The count is the number of
  // line ends, plus one only when text follows the last break.
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("\r\n"), Lines{""});
}

// Quotes are not considered here, so a quoted semicolon still splits and the halves keep their
// quote marks. The count is always semicolons plus one, so even an empty line gives one empty
// field. Commas and tabs are data.
TEST(CsvFields, OnlySemicolonsSeparateAndEmptyFieldsCount) {
  EXPECT_EQ(SplitFields("a;b;c"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitFields("a;"), (Lines{"a", ""}));
  EXPECT_EQ(SplitFields(";;"), (Lines{"", "", ""}));
  EXPECT_EQ(SplitFields(""), Lines{""});
  EXPECT_EQ(SplitFields("\"x;y\";z"), (Lines{"\"x", "y\"", "z"}));
  EXPECT_EQ(SplitFields("a,b\tc"), Lines{"a,b\tc"});
}

// Quotes are removed only when a field of at least two characters starts and ends with a quote.
// Inside such a field a doubled quote becomes one and a single one is dropped; any other field is
// returned unchanged.
TEST(CsvFields, QuoteRemoval) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"abc\"", "abc"},
      {"\"a\"\"b\"", "a\"b"},
      {"\"ООО \"\"ФАРМ\"\"\"", "ООО \"ФАРМ\""},
      {"\"a\"b\"", "ab"},          // a single inner quote is dropped
      {"\"\"", ""},
      {"\"\"\"\"", "\""},
      {"\"", "\""},                // too short to be quoted
      {"abc\"", "abc\""},          // not quoted at both ends
      {"\"abc", "\"abc"},
      {"a\"\"b", "a\"\"b"},        // unquoted fields keep their doubled quotes
      {"", ""},
  };
  for (const auto& [field, expected] : cases) EXPECT_EQ(RemoveQuotes(field), expected) << field;
}

// The input is UTF-8 and Cyrillic is raised, including ё to Ё, along with Latin letters. Digits,
// blanks and punctuation pass through unchanged.
TEST(CsvFields, UnicodeUpperCase) {
  EXPECT_EQ(UnicodeUpperCase("фентанил"), "ФЕНТАНИЛ");
  EXPECT_EQ(UnicodeUpperCase("ёлка Ёж"), "ЁЛКА ЁЖ");
  EXPECT_EQ(UnicodeUpperCase("Кодеин N-окись, 10 мг/мл"), "КОДЕИН N-ОКИСЬ, 10 МГ/МЛ");
  // The upper-case form of an entity such as "&laquo," is the text the vendor-name statements
  // search for.
  EXPECT_EQ(UnicodeUpperCase("&laquo,i"), "&LAQUO,I");
  EXPECT_EQ(UnicodeUpperCase(""), "");
}

// Leading blanks are skipped, then an optional sign and digits are read up to the first other
// character, and no digits gives 0. For example "  -45x" gives -45 and "3.9" stops at the point to
// give 3.
TEST(CsvValues, LeadingIntegerOfIntegerColumns) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"123", 123}, {"  -45x", -45}, {"+7", 7}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"-", 0}, {"3.9", 3},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(LeadingInteger(text), expected) << text;
}

// The whole text must be a number with a point as decimal mark, or the result is 0 rather than an
// error. So "12,5" and "1.5x" give 0, and "2.5E-2" gives 0.025.
TEST(CsvValues, FloatColumnsTakeAPointAndAnExponentOrGiveZero) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"12.5", 12.5}, {"-0.25", -0.25}, {"1e3", 1000}, {"2.5E-2", 0.025}, {"+4", 4}, {"7", 7},
      {"12,5", 0},    {"", 0},          {"abc", 0},    {"1.5x", 0},       {"inf", 0}, {"nan", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(FrameworkFloat(text), expected) << text;
}

// Empty and "~" are kept and a leading zero is dropped. A comma-decimal exponent is expanded in
// full: "4,6E+12" is 4.6 × 10^12 = 4600000000000.
TEST(CsvValues, BarCodeRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"~", "~"},
      {"4601234567890", "4601234567890"},
      {"0460123", "460123"},
      {"4,6E+12", "4600000000000"},
      {"4,60123E+12", "4601230000000"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeBarCode(text), expected) << text;
  // Letters, a point decimal mark or a lone sign raise EConvertError instead of giving a value.
  for (const char* bad : {"46012345678AB", "4.6E+12", "-"}) EXPECT_THROW(NormalizeBarCode(bad), EConvertError) << bad;
}

TEST(ControlledSubstanceLists, SizesOrderAndLetters) {
  EXPECT_EQ(NarcoticSubstances.size(), 45u);
  EXPECT_EQ(PsychotropicSubstances.size(), 74u);
  EXPECT_EQ(OtherControlledSubstances.size(), 17u);
  EXPECT_EQ(NarcoticSubstances.front(), "р-Аминопропиофенон");
  EXPECT_EQ(NarcoticSubstances.back(), "Эскодол");
  EXPECT_EQ(PsychotropicSubstances.front(), "Аллобарбитал");
  EXPECT_EQ(PsychotropicSubstances.back(), "Этхлорвинол");
  EXPECT_EQ(OtherControlledSubstances.front(), "Амобарбитал");
  EXPECT_EQ(OtherControlledSubstances.back(), "Система");

  // The letters that look alike in both alphabets, byte for byte.
  EXPECT_EQ(NarcoticSubstances[0].substr(0, 2), "\xD1\x80");                        // Cyrillic р
  EXPECT_EQ(NarcoticSubstances[1], "\xD0\xA0\xD0\x90\xD0\xA0\xD0\xA0");              // Cyrillic РАРР
  EXPECT_EQ(NarcoticSubstances[3], "BZP");                                           // Latin
  EXPECT_EQ(NarcoticSubstances[4].substr(0, 1), "N");                                // Latin N
  EXPECT_EQ(NarcoticSubstances[20], "Кодеин N-окись");
  // The offset is in bytes. "Кодеин" is six Cyrillic letters of two bytes each, and with the blank
  // that makes 13, so the Latin N sits at byte 13.
  EXPECT_EQ(NarcoticSubstances[20].substr(13, 1), "N");                              // Latin N
  EXPECT_EQ(NarcoticSubstances[21], "4-\xD0\x9C\xD0\xA2\xD0\x90");                   // Cyrillic МТА

  // Apart from those, every letter is Cyrillic.
  for (const auto* list : {&NarcoticSubstances, &PsychotropicSubstances, &OtherControlledSubstances}) {
    for (const std::string& name : *list) {
      // "BZP" is the one name allowed to be wholly Latin.
      if (name == "BZP") continue;
      for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // UTF-8 bytes of Cyrillic letters are all 0x80 or above, so they can never fall in these
        // ASCII ranges whether char is signed or not.
        const bool latinLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (latinLetter) {
          // Any Latin letter must be the N that begins the first "N-" of its name.
          EXPECT_TRUE(c == 'N' && name.find("N-") == i) << name;
        }
      }
    }
  }
}

// The vendor statement puts the entity in twice. In REPLACE it sits in single quotes with any
// quote doubled, and in LIKE it stands as written between % signs. The replacement """" is one
// double-quote character. The narcotic statement upper-cases the name, the leading Cyrillic letter
// included, and wraps both values in :( ): markers.
TEST(RefreshStatements, TextsAsTheServerReceivesThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {VendorNameEntityStatement("&LAQUO,"),
       "update RZVendor set VendorNm = REPLACE(VendorNm, '&LAQUO,', \"\"\"\") WHERE VendorNm LIKE \"%&LAQUO,%\""},
      {VendorNameEntityStatement("&RAQUO,"),
       "update RZVendor set VendorNm = REPLACE(VendorNm, '&RAQUO,', \"\"\"\") WHERE VendorNm LIKE \"%&RAQUO,%\""},
      // A quote of the entity is doubled inside the single quotes only.
      {VendorNameEntityStatement("&A'B,"),
       "update RZVendor set VendorNm = REPLACE(VendorNm, '&A''B,', \"\"\"\") WHERE VendorNm LIKE \"%&A'B,%\""},
      // Two blanks before WHERE; the name in the upper case of the stored InnR.
      {NarcoticMarkStatement("Фентанил"), "update RZLS set Nark = :(1):  WHERE InnR = :('ФЕНТАНИЛ'):"},
      {NarcoticMarkStatement(NarcoticSubstances[0]), "update RZLS set Nark = :(1):  WHERE InnR = :('\xD0\xA0-АМИНОПРОПИОФЕНОН'):"},
      {NarcoticMarkStatement(NarcoticSubstances[20]), "update RZLS set Nark = :(1):  WHERE InnR = :('КОДЕИН N-ОКИСЬ'):"},
      {NarcoticMarkStatement(PsychotropicSubstances[70]), "update RZLS set Nark = :(1):  WHERE InnR = :('ЭТИЛ ЛОФЛАЗЕПАТ'):"},
  };
  // Whole texts are compared, so the two blanks before WHERE are part of what is checked.
  for (const auto& [statement, expected] : cases) EXPECT_EQ(statement, expected);
}

}  // namespace
