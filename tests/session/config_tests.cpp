// config.xml: reading with its fall-backs, the exact bytes written, and the
// session module's start and end.

#include <gtest/gtest.h>

#include <filesystem>

#include "ScopedTempDir.h"
#include "Session.h"

namespace {

// One config.xml case: the file's bytes, or nullptr for no file, and the address, port and MO the
// session globals must hold after LoadConfig.
struct LoadCase {
  const char* Name;
  const char* Content;  // nullptr: no file at all
  const char* Address;
  const char* Port;
  int32_t MO;
};

// Before every case the session holds these, so "unchanged" shows.
constexpr const char* kHost = "preset-host";
constexpr const char* kPort = "1";
constexpr int32_t kMO = 7;

const LoadCase kLoadCases[] = {
    {"Missing", nullptr, "127.0.0.1", "8098", kMO},
    {"Complete",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n\t<connection>\r\n\t\t<ip>10.1.2.3</ip>\r\n"
     "\t\t<port>9001</port>\r\n\t\t<mo_id>42</mo_id>\r\n\t</connection>\r\n</config>\r\n",
     "10.1.2.3", "9001", 42},
    {"NotXml", "this is not < xml", "127.0.0.1", "8098", kMO},
    {"Empty", "", "127.0.0.1", "8098", kMO},
    {"NoConnection", "<config><server><ip>10.0.0.1</ip></server></config>", kHost, kPort, kMO},
    {"ConnectionNotAChildOfRoot",
     "<config><group><connection><ip>a</ip><port>2</port><mo_id>3</mo_id></connection></group></config>", kHost,
     kPort, kMO},
    {"CapitalsInNames",
     "<CONFIG><Connection><IP>10.0.0.9</IP><Port>9000</Port><MO_ID>12</MO_ID></Connection></CONFIG>", "10.0.0.9",
     "9000", 12},
    {"AnyRootName", "<settings><connection><ip>h</ip><port>80</port><mo_id>5</mo_id></connection></settings>", "h",
     "80", 5},
    {"LettersInMoId", "<config><connection><ip>10.0.0.1</ip><port>9000</port><mo_id>12a</mo_id></connection></config>",
     "127.0.0.1", "8098", kMO},
    {"EmptyMoId", "<config><connection><ip>10.0.0.1</ip><port>9000</port><mo_id/></connection></config>",
     "127.0.0.1", "8098", kMO},
    {"MoIdBeyond32Bits",
     "<config><connection><ip>10.0.0.1</ip><port>9000</port><mo_id>2147483648</mo_id></connection></config>",
     "127.0.0.1", "8098", kMO},
    {"HexMoId", "<config><connection><ip>x</ip><port>9</port><mo_id>$1F</mo_id></connection></config>", "x", "9", 31},
    {"DollarAloneMoId", "<config><connection><ip>x</ip><port>9</port><mo_id>$</mo_id></connection></config>",
     "127.0.0.1", "8098", kMO},
    {"SignAfterDollarMoId", "<config><connection><ip>x</ip><port>9</port><mo_id>$-5</mo_id></connection></config>",
     "127.0.0.1", "8098", kMO},
    {"HexPrefixAfterDollarMoId",
     "<config><connection><ip>x</ip><port>9</port><mo_id>$0x10</mo_id></connection></config>", "127.0.0.1", "8098",
     kMO},
    {"NegativeMoId", "<config><connection><ip>x</ip><port>9</port><mo_id>-3</mo_id></connection></config>", "x", "9",
     -3},
    {"MissingPort", "<config><connection><ip>10.0.0.1</ip><mo_id>4</mo_id></connection></config>", "127.0.0.1",
     "8098", kMO},
    {"MissingIp", "<config><connection><port>9000</port><mo_id>4</mo_id></connection></config>", "127.0.0.1", "8098",
     kMO},
    {"EmptyIpAndPort", "<config><connection><ip></ip><port/><mo_id>4</mo_id></connection></config>", "", "", 4},
    {"EscapedText", "<config><connection><ip>a&amp;b&lt;c</ip><port>1</port><mo_id>2</mo_id></connection></config>",
     "a&b<c", "1", 2},
    {"Cyrillic", "<config><connection><ip>сервер.рф</ip><port>8098</port><mo_id>2</mo_id></connection></config>",
     "сервер.рф", "8098", 2},
};

class LoadConfigTest : public ::testing::TestWithParam<LoadCase> {};

// ServerAddress, ServerPort and CurrentMO are shared globals. They are preset to kHost, kPort and
// kMO before every run, so a case that changes nothing is told apart from one that falls back.
TEST_P(LoadConfigTest, ReadsOrFallsBack) {
  const LoadCase& c = GetParam();
  ScopedTempDir dir(true);
  if (c.Content) dir.Write("config.xml", c.Content);
  ServerAddress = kHost;
  ServerPort = kPort;
  CurrentMO = kMO;

  LoadConfig();

  EXPECT_EQ(ServerAddress, c.Address);
  EXPECT_EQ(ServerPort, c.Port);
  EXPECT_EQ(CurrentMO, c.MO);
}

// The name generator gives each instance its case name, for example
// Files/LoadConfigTest.ReadsOrFallsBack/HexMoId.
INSTANTIATE_TEST_SUITE_P(Files, LoadConfigTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A directory where the file should be reads like a missing file: the default address and port,
// with the MO kept.
TEST(LoadConfig, AFolderNamedConfigXmlGivesTheDefaults) {
  ScopedTempDir dir(true);
  std::filesystem::create_directory(dir.Path() / "config.xml");
  ServerAddress = kHost;
  ServerPort = kPort;
  CurrentMO = kMO;
  LoadConfig();
  EXPECT_EQ(ServerAddress, "127.0.0.1");
  EXPECT_EQ(ServerPort, "8098");
  EXPECT_EQ(CurrentMO, kMO);
}

TEST(SaveConfig, WritesTheExactLayout) {
  ScopedTempDir dir(true);
  // If the new text were written over the old file in place, part of these 500 bytes would remain
  // after the shorter text and the exact comparison below would fail.
  dir.Write("config.xml", std::string(500, 'x'));  // a longer old file is replaced, not overwritten in place
  ServerAddress = "127.0.0.1";
  ServerPort = "8098";
  CurrentMO = 12;

  ASSERT_TRUE(SaveConfig());

  EXPECT_EQ(dir.Read("config.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<config>\r\n"
            "\t<connection>\r\n"
            "\t\t<ip>127.0.0.1</ip>\r\n"
            "\t\t<port>8098</port>\r\n"
            "\t\t<mo_id>12</mo_id>\r\n"
            "\t</connection>\r\n"
            "</config>\r\n");
}

// The file must start with "<?xml" at offset 0, so no byte order mark comes first. The characters
// &, < and > are escaped, Cyrillic bytes are written as they are, and an empty port is written as
// an open and close tag pair.
TEST(SaveConfig, EscapesTextAndWritesUtf8WithoutBom) {
  ScopedTempDir dir(true);
  ServerAddress = "сервер&<a>";
  ServerPort = "";
  CurrentMO = -5;
  ASSERT_TRUE(SaveConfig());
  const std::string bytes = dir.Read("config.xml");
  EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
  EXPECT_NE(bytes.find("\t\t<ip>сервер&amp;&lt;a&gt;</ip>\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\t\t<port></port>\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\t\t<mo_id>-5</mo_id>\r\n"), std::string::npos);
}

// The values include quotes, CR LF, a tab, an ampersand, a space in the port, and 2147483647, the
// largest MO that reads back; the case with 2147483648 falls back instead. The globals are cleared
// before LoadConfig so that only the file can restore them.
TEST(SaveConfig, WhatIsWrittenReadsBackUnchanged) {
  ScopedTempDir dir(true);
  ServerAddress = "a\"b'c\r\nd\te&f";
  ServerPort = "80 80";
  CurrentMO = 2147483647;
  ASSERT_TRUE(SaveConfig());
  ServerAddress.clear();
  ServerPort.clear();
  CurrentMO = 0;
  LoadConfig();
  EXPECT_EQ(ServerAddress, "a\"b'c\r\nd\te&f");
  EXPECT_EQ(ServerPort, "80 80");
  EXPECT_EQ(CurrentMO, 2147483647);
}

// After the failure, only the directory may be left in the folder, so no temporary or partial file
// stays behind.
TEST(SaveConfig, ReportsAFileThatCannotBeWritten) {
  ScopedTempDir dir(true);
  std::filesystem::create_directory(dir.Path() / "config.xml");
  EXPECT_FALSE(SaveConfig());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing left beside it";
}

// The new text is complete before it takes the old file's place, so a write
// that cannot finish leaves the old settings.
TEST(SaveConfig, AFailedWriteKeepsTheOldFile) {
  ScopedTempDir dir(true);
  dir.Write("config.xml", "old settings");
  // A directory named config.xml.new blocks the text that SaveConfig writes there before that text
  // replaces config.xml, so the save fails early.
  std::filesystem::create_directory(dir.Path() / "config.xml.new");
  ServerAddress = "127.0.0.1";
  EXPECT_FALSE(SaveConfig());
  EXPECT_EQ(dir.Read("config.xml"), "old settings");
}

TEST(SessionModule, StartSetsTheTitleAndReadsTheFileOfTheCurrentDirectory) {
  ScopedTempDir dir(true);
  dir.Write("config.xml", "<config><connection><ip>h1</ip><port>81</port><mo_id>9</mo_id></connection></config>");
  AppTitle.clear();
  CurrentMO = 0;
  // Besides reading config.xml, the start sets AppTitle.
  InitializeClientAppData();
  EXPECT_EQ(AppTitle, "Ценомер");
  EXPECT_EQ(ServerAddress, "h1");
  EXPECT_EQ(ServerPort, "81");
  EXPECT_EQ(CurrentMO, 9);
}

TEST(SessionModule, StartWithoutAFileAndEndWriteTheDefaults) {
  ScopedTempDir dir(true);
  CurrentMO = 0;
  InitializeClientAppData();
  // The MO saved at the end is 31, not the one held after the start, so FinalizeClientAppData
  // writes the values it holds at that moment.
  CurrentMO = 31;  // a login changed it meanwhile
  FinalizeClientAppData();

  EXPECT_EQ(dir.Read("config.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n\t<connection>\r\n"
            "\t\t<ip>127.0.0.1</ip>\r\n\t\t<port>8098</port>\r\n\t\t<mo_id>31</mo_id>\r\n"
            "\t</connection>\r\n</config>\r\n");
  // After writing the file, the end clears the title, address and port and leaves RestClient and
  // DataModel null.
  EXPECT_EQ(AppTitle, "");
  EXPECT_EQ(ServerAddress, "");
  EXPECT_EQ(ServerPort, "");
  EXPECT_EQ(RestClient, nullptr);
  EXPECT_EQ(DataModel, nullptr);
}

// As in the NoConnection load case, the start leaves the values it finds. Because they were
// cleared first, the end writes an empty ip and port and MO 0 over the old file's server element.
TEST(SessionModule, AFileWithoutConnectionLeavesAnEmptyAddressThatTheEndWritesBack) {
  ScopedTempDir dir(true);
  dir.Write("config.xml", "<config><server><ip>10.0.0.1</ip></server></config>");
  ServerAddress.clear();
  ServerPort.clear();
  CurrentMO = 0;
  InitializeClientAppData();
  EXPECT_EQ(ServerAddress, "");
  EXPECT_EQ(ServerPort, "");
  FinalizeClientAppData();
  EXPECT_EQ(dir.Read("config.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n\t<connection>\r\n"
            "\t\t<ip></ip>\r\n\t\t<port></port>\r\n\t\t<mo_id>0</mo_id>\r\n"
            "\t</connection>\r\n</config>\r\n");
}

// The save fails because config.xml is a directory, yet DataModel and AppTitle are still reset.
TEST(SessionModule, EndFreesTheSessionEvenWhenTheFileCannotBeWritten) {
  ScopedTempDir dir(true);
  std::filesystem::create_directory(dir.Path() / "config.xml");
  DataModel = CreateDataModel();
  FinalizeClientAppData();
  EXPECT_EQ(DataModel, nullptr);
  EXPECT_EQ(AppTitle, "");
}

TEST(SessionModule, NotAnsweringTextHasLineFeedThenCarriageReturn) {
  // The exact bytes 0x0A then 0x0D are pinned here, so both their order and the spaces around them
  // matter.
  EXPECT_EQ(GetServerNotAnsweringText(),
            "Удаленный сервер не отвечает. \x0A\x0D"
            "Проверьте поключение к ведомственной сети.");
}

TEST(SessionModule, DefaultConnectionLeavesTheOrganisationAlone) {
  ServerAddress = "x";
  ServerPort = "y";
  CurrentMO = 77;
  SetDefaultConnection();
  EXPECT_EQ(ServerAddress, "127.0.0.1");
  EXPECT_EQ(ServerPort, "8098");
  EXPECT_EQ(CurrentMO, 77);
}

}  // namespace
