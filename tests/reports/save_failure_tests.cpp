// A save that fails says why and spoils no file: a nearly full temporary
// folder, a file-size limit, a full export folder, a file open in an office
// program or made read-only, and a save killed midway. The conditions that
// need a process of their own (a limit, a mount) are made in a child.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "ExcelModule.h"
#include "ExportSupport.h"
#include "FileSizeLimit.h"
#include "LibreOfficeHere.h"
#include "ReadBack.h"

#include "ScopedTempDir.h"
#include "ZipArchive.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoSpace = "на диске не хватает места";
// A child that cannot make its condition (not root, no mount namespace).
constexpr int kCannotArrange = 77;

std::string Template(const std::string& name) { return std::string(TEMPLATE_DIR) + name + ".xlsx"; }

// The organisation's list with rows of distinct texts: its sheet and its
// shared strings are megabytes, the packed file a few hundred kilobytes.
std::unique_ptr<Workbook> ListOf(int rows) {
  std::unique_ptr<Workbook> book;
  EXPECT_TRUE(OpenExcelWorkbook(book, Template("Список ЛС")));
  Worksheet& sheet = *book->Sheet(1);
  for (int row = 2; row < rows + 2; ++row) {
    sheet.Cells(row, 1).SetInteger(row - 1);
    for (int column = 2; column <= 17; ++column)
      sheet.Cells(row, column).SetText("Запись " + std::to_string(row) + " столбец " + std::to_string(column));
  }
  return book;
}

// What a save tells: "saved", or the sentence a user reads.
std::string Outcome(bool saved, Workbook& book, const std::string& path) {
  return saved ? "saved" : SaveFailureMessage(path, book.LastErrorCode());
}
std::string SaveWorkbook(Workbook& book, const std::string& path) { return Outcome(book.SaveAs(path), book, path); }
std::string SaveText(Workbook& book, const std::string& path) { return Outcome(book.SaveAsText(path), book, path); }

std::string Failure(const std::string& path, const std::string& reason) {
  return "Не удалось сохранить файл «" + path + "»: " + reason + ".";
}

// The refusal of a file that an office program has open, naming its mark.
std::string InUse(const std::string& path, const std::string& mark) {
  return Failure(path, "файл занят другой программой, закройте его там и сохраните снова") +
         " Если файл не открыт ни в одной программе, файл блокировки «" + mark + "» можно удалить.";
}

// A program running under the given name while the object lives: a copy of
// sleep, as LibreOffice's process shows under its own.
class RunningProgram {
 public:
  explicit RunningProgram(const fs::path& name) {
    fs::copy_file("/bin/sleep", name);
    const std::string path = name.string();
    Pid_ = fork();
    if (Pid_ == 0) {
      execl(path.c_str(), path.c_str(), "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Its name shows once exec is done.
    const std::string comm = "/proc/" + std::to_string(Pid_) + "/comm";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::string seen; seen != name.filename().string() && std::chrono::steady_clock::now() < deadline;) {
      std::ifstream in(comm);
      std::getline(in, seen);
      if (seen != name.filename().string()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~RunningProgram() {
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

 private:
  pid_t Pid_ = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body in a child process and gives its exit status and what it wrote
// into its pipe.
struct ChildResult {
  int Status = -1;
  std::string Output;
};
ChildResult RunInChild(const std::function<int(int out)>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    const int status = body(pipeEnds[1]);
    _exit(status);
  }
  close(pipeEnds[1]);
  ChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.Output.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void Tell(int out, const std::string& text) {
  const std::string line = text + "\n";
  [[maybe_unused]] const ssize_t n = write(out, line.data(), line.size());
}

// In the child: a small tmpfs of its own at folder, seen by this process only.
bool MountSmallFolder(const fs::path& folder, const char* size) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = std::string("size=") + size;
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// The library used to pack parts cut short at the end of the temporary
// folder and call the workbook saved; its temporary parts now go beside the
// target.
TEST(SaveFailureTest, ANearlyFullTemporaryFolderNoLongerCutsTheWorkbook) {
  ScopedTempDir dir;
  const fs::path small = dir.Path() / "tmp";
  fs::create_directory(small);
  const std::string path = (dir.Path() / "book.xlsx").string();
  const ChildResult child = RunInChild([&](int out) {
    if (!MountSmallFolder(small, "256k")) return kCannotArrange;
    setenv("TMPDIR", small.c_str(), 1);
    // Its sheet and its shared strings each outgrow the folder.
    auto book = ListOf(1000);
    Tell(out, SaveWorkbook(*book, path));
    return 0;
  });
  if (child.Status == kCannotArrange) GTEST_SKIP() << "a small temporary folder needs root and a mount namespace";
  ASSERT_EQ(child.Status, 0);
  ASSERT_EQ(child.Output, "saved\n");
  const auto read = ReadBackWithOpenpyxl(path);
  EXPECT_EQ(read["sheets"][0]["max_row"], 1001);
  EXPECT_EQ(ReadBackValue(read, "Q1001"), "Запись 1001 столбец 17");
}

// Under a file-size limit a part used to be cut unseen and the cut workbook
// replaced the good one. The programs ignore the signal of the limit as they
// start, as the child does here: the save then fails with the system's error,
// told as a full disk, for a workbook and for the upload file alike.
TEST(SaveFailureTest, AFileSizeLimitFailsTheSaveSaysWhyAndKeepsTheOldFile) {
  for (const char* name : {"book.xlsx", "upload.csv"}) {
    ScopedTempDir dir;
    const std::string path = (dir.Path() / name).string();
    const auto save = fs::path(name).extension() == ".xlsx" ? SaveWorkbook : SaveText;
    auto old = ListOf(10);
    ASSERT_EQ(save(*old, path), "saved");
    const std::string before = ReadFile(path);
    const ChildResult child = RunInChild([&](int out) {
      IgnoreFileSizeSignal();
      const rlimit limit{512 << 10, 512 << 10};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return kCannotArrange;
      auto book = ListOf(3000);
      Tell(out, save(*book, path));
      return 0;
    });
    ASSERT_EQ(child.Status, 0) << name;
    EXPECT_EQ(child.Output, Failure(path, kNoSpace) + "\n") << name;
    EXPECT_TRUE(ReadFile(path) == before) << name << ": the old file is kept";
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{name}) << name << ": nothing is left beside it";
  }
}

// A full export folder: the workbook used to say only that it could not be
// written, while the library wrote its English lines to the terminal, and the
// upload file that the disk reported an input/output error.
TEST(SaveFailureTest, AFullExportFolderNamesTheMissingSpaceAndKeepsTheOldFiles) {
  ScopedTempDir dir;
  const fs::path folder = dir.Path() / "export";
  fs::create_directory(folder);
  const std::string workbook = (folder / "book.xlsx").string();
  const std::string text = (folder / "upload.csv").string();
  const fs::path terminal = dir.Path() / "stderr.txt";
  const ChildResult child = RunInChild([&](int out) {
    if (!MountSmallFolder(folder, "192k")) return kCannotArrange;
    // What the user's terminal would show.
    const int err = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) return 1;
    auto old = ListOf(10);
    if (SaveWorkbook(*old, workbook) != "saved" || SaveText(*old, text) != "saved") return 1;
    const std::string oldWorkbook = ReadFile(workbook), oldText = ReadFile(text);
    auto big = ListOf(10000);
    Tell(out, SaveWorkbook(*big, workbook));
    Tell(out, SaveText(*big, text));
    Tell(out, ReadFile(workbook) == oldWorkbook && ReadFile(text) == oldText ? "kept" : "spoiled");
    for (const std::string& name : FolderNames(folder)) Tell(out, name);
    return 0;
  });
  if (child.Status == kCannotArrange) GTEST_SKIP() << "a small export folder needs root and a mount namespace";
  ASSERT_EQ(child.Status, 0);
  EXPECT_EQ(child.Output, Failure(workbook, kNoSpace) + "\n" + Failure(text, kNoSpace) + "\nkept\nbook.xlsx\nupload.csv\n");
  EXPECT_EQ(ReadFile(terminal), "") << "the workbook library's own lines are kept for the log";
}

// LibreOffice marks an open document with ".~lock.NAME#" beside it, Excel
// with "~$NAME"; either program writes its copy back later over ours. A
// read-only file is the user's word that it stays; the administrator, who
// passes every check of the system, is held to its marks too. A mark that
// is kept is named, for the user to delete when it outlived its program.
TEST(SaveFailureTest, AFileOpenInAnOfficeProgramOrReadOnlyIsKept) {
  struct Case {
    const char* Name;
    std::function<fs::path(const fs::path& file)> Mark;  // "" for none
    std::function<void(const fs::path& file)> Arrange;
  };
  const auto lockOf = [](const fs::path& f) { return f.parent_path() / (".~lock." + f.filename().string() + "#"); };
  const auto ownerOf = [](const fs::path& f) { return f.parent_path() / ("~$" + f.filename().string()); };
  const std::vector<Case> cases = {
      {"LibreOffice's lock", lockOf, [&](const fs::path& f) { std::ofstream(lockOf(f)) << "x"; }},
      {"Excel's owner file", ownerOf, [&](const fs::path& f) { std::ofstream(ownerOf(f)) << "x"; }},
      {"read-only", [](const fs::path&) { return fs::path(); },
       [](const fs::path& f) { fs::permissions(f, fs::perms(0444)); }},
  };
  auto old = ListOf(3);
  auto book = ListOf(20);
  for (const Case& c : cases) {
    for (const char* name : {"book.xlsx", "upload.csv"}) {
      ScopedTempDir dir;
      const fs::path file = dir.Path() / name;
      const bool workbook = fs::path(name).extension() == ".xlsx";
      const auto save = workbook ? SaveWorkbook : SaveText;
      ASSERT_EQ(save(*old, file.string()), "saved");
      const std::string before = ReadFile(file);
      c.Arrange(file);
      const auto beforeNames = FolderNames(dir.Path());
      const fs::path mark = c.Mark(file);
      EXPECT_EQ(save(*book, file.string()),
                mark.empty() ? Failure(file.string(), "файл защищен от записи (только для чтения)")
                             : InUse(file.string(), mark.string()))
          << c.Name << " " << name;
      EXPECT_TRUE(ReadFile(file) == before) << c.Name << " " << name;
      EXPECT_EQ(FolderNames(dir.Path()), beforeNames) << c.Name << " " << name;
      if (std::string(c.Name) == "read-only") {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0444)) << name << " stays read-only";
      }
    }
  }
  // Without the marks the file is replaced as before.
  ScopedTempDir dir;
  const std::string path = (dir.Path() / "book.xlsx").string();
  ASSERT_EQ(SaveWorkbook(*old, path), "saved");
  std::ofstream(dir.Path() / ".~lock.other.xlsx#") << "x";
  fs::permissions(path, fs::perms(0644));
  EXPECT_EQ(SaveWorkbook(*book, path), "saved");
  EXPECT_EQ(ReadBackWithOpenpyxl(path)["sheets"][0]["max_row"], 21);
}

// LibreOffice's lock is one line: the name the user gave LibreOffice, the
// system user, the machine, the time and the profile, each field ended by a
// comma and the last by a semicolon, a backslash before a comma, semicolon or
// backslash inside a field. One that LibreOffice of this machine left when it
// crashed, while no LibreOffice runs here any more, used to refuse every save
// of the name for good: now the file is replaced and the lock removed. A lock
// of another machine (a shared folder), one while LibreOffice runs here, and
// one that cannot be read are kept and named.
TEST(SaveFailureTest, ALockThatThisMachinesLibreOfficeLeftIsClearedAndEveryOtherKept) {
  char hostName[256] = {};
  ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
  const std::string host = hostName;
  std::string upperHost = host;
  for (char& c : upperHost) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto entry = [](const std::string& user, const std::string& machine) {
    return LibreOfficeLockText(machine, user);
  };
  struct Case {
    std::string Name;
    std::function<void(const fs::path& lock)> Make;
    bool LibreOfficeRuns;
    bool Saved;
  };
  const auto text = [](std::string content) {
    return [content](const fs::path& lock) { std::ofstream(lock, std::ios::binary) << content; };
  };
  const std::vector<Case> cases = {
      {"left here", text(entry("", host)), false, true},
      {"left here, a user name with escapes", text(entry(R"(Иванов\\\, Иван\;)", host)), false, true},
      {"left here, the machine's name in capitals", text(entry("", upperHost)), false, true},
      {"another machine", text(entry("", "other-pc")), false, false},
      {"another machine of this one's short name", text(entry("", host + ".elsewhere.invalid")), false, false},
      {"LibreOffice runs here", text(entry("", host)), true, false},
      {"empty", text(""), false, false},
      {"garbled", text("x"), false, false},
      {"four fields", text(",user," + host + ",13.12.2026 11:31;"), false, false},
      {"six fields", text(",user," + host + ",13.12.2026 11:31,file:///p,x;"), false, false},
      {"no end", text(",user," + host + ",13.12.2026 11:31,file:///p"), false, false},
      {"two entries", text(entry("", host) + entry("", host)), false, false},
      {"a stray backslash", text(R"(\x,user,)" + host + ",13.12.2026 11:31,file:///p;"), false, false},
      {"a NUL after the name", text(entry("", host + std::string(1, '\0') + "x")), false, false},
      {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, false, false},
      {"a link to a lock of this machine",
       [&](const fs::path& lock) {
         std::ofstream(lock.string() + ".target") << entry("", host);
         fs::create_symlink(lock.filename().string() + ".target", lock);
       },
       false, false},
  };
  // A LibreOffice of this machine's user keeps every lock of this machine.
  const bool libreOfficeHere = LibreOfficeRunsHere();
  if (libreOfficeHere) std::printf("A LibreOffice runs here: every lock is kept.\n");
  auto old = ListOf(3);
  auto book = ListOf(20);
  for (const Case& c : cases) {
    for (const char* name : {"book.xlsx", "upload.csv"}) {
      SCOPED_TRACE(c.Name + ", " + name);
      ScopedTempDir dir;
      const fs::path file = dir.Path() / name;
      const fs::path lock = dir.Path() / (".~lock." + std::string(name) + "#");
      const auto save = fs::path(name).extension() == ".xlsx" ? SaveWorkbook : SaveText;
      ASSERT_EQ(save(*old, file.string()), "saved");
      const std::string before = ReadFile(file);
      c.Make(lock);
      std::optional<RunningProgram> libreOffice;
      if (c.LibreOfficeRuns) libreOffice.emplace(dir.Path() / "soffice.bin");
      if (c.Saved && !libreOfficeHere) {
        EXPECT_EQ(save(*book, file.string()), "saved");
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << "the lock is removed";
        EXPECT_FALSE(ReadFile(file) == before) << "the file is replaced";
      } else {
        const auto names = FolderNames(dir.Path());
        EXPECT_EQ(save(*book, file.string()), InUse(file.string(), lock.string()));
        EXPECT_TRUE(ReadFile(file) == before) << "the file is kept";
        EXPECT_EQ(FolderNames(dir.Path()), names) << "the lock stays";
      }
    }
  }
}

// A user other than the administrator: the system's own check of the marks
// decides, for a file the user owns and for one of somebody else.
TEST(SaveFailureTest, AUserIsHeldToTheMarksOfHisFiles) {
  ScopedTempDir dir;
  fs::permissions(dir.Path(), fs::perms::all);
  auto old = ListOf(3);
  const uid_t user = geteuid() == 0 ? 65534 : geteuid();  // nobody, when the tests run as root
  struct Case {
    const char* Name;
    fs::perms Mode;
    const char* Outcome;  // "" for saved
  };
  const std::vector<Case> cases = {
      {"readonly.xlsx", fs::perms(0444), "файл защищен от записи (только для чтения)"},
      {"writable.xlsx", fs::perms(0644), ""},
  };
  for (const Case& c : cases) {
    const fs::path file = dir.Path() / c.Name;
    ASSERT_EQ(SaveWorkbook(*old, file.string()), "saved");
    ASSERT_EQ(chown(file.c_str(), user, static_cast<gid_t>(-1)), 0);
    fs::permissions(file, c.Mode);
  }
  const ChildResult child = RunInChild([&](int out) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(user) != 0)) return kCannotArrange;
    auto book = ListOf(20);
    for (const Case& c : cases) Tell(out, SaveWorkbook(*book, (dir.Path() / c.Name).string()));
    return 0;
  });
  ASSERT_EQ(child.Status, 0);
  std::string expected;
  for (const Case& c : cases)
    expected += (*c.Outcome ? Failure((dir.Path() / c.Name).string(), c.Outcome) : std::string("saved")) + "\n";
  EXPECT_EQ(child.Output, expected);
  EXPECT_EQ(ReadBackWithOpenpyxl((dir.Path() / "readonly.xlsx").string())["sheets"][0]["max_row"], 4);
  EXPECT_EQ(ReadBackWithOpenpyxl((dir.Path() / "writable.xlsx").string())["sheets"][0]["max_row"], 21);
}

// A save killed midway keeps the old file; what it had begun is cleared by
// the next save into the folder, once its process is gone.
TEST(SaveFailureTest, ASaveKilledMidwayLeavesNothingAfterTheNextSave) {
  ScopedTempDir dir;
  const fs::path path = dir.Path() / "book.xlsx";
  auto old = ListOf(3);
  ASSERT_EQ(SaveWorkbook(*old, path.string()), "saved");
  const std::string before = ReadFile(path);
  auto big = ListOf(20000);
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) big->SaveAs((dir.Path() / "big.xlsx").string());
  }
  ASSERT_GT(pid, 0);
  const fs::path part = dir.Path() / ("big.xlsx.part" + std::to_string(pid));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(part) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(fs::exists(part)) << "the child began its save";
  EXPECT_TRUE(ReadFile(path) == before);

  // A running process's part file is its own and stays.
  const fs::path ours = dir.Path() / ("book.csv.part" + std::to_string(getppid()));
  std::ofstream(ours) << "x";
  EXPECT_EQ(SaveText(*old, (dir.Path() / "upload.csv").string()), "saved");
  EXPECT_FALSE(fs::exists(part)) << "the killed save's part is cleared";
  EXPECT_TRUE(fs::exists(ours));
  EXPECT_TRUE(ReadFile(path) == before);
  // Nor are the library's temporary parts left: they have no name.
  for (const std::string& name : FolderNames(dir.Path()))
    EXPECT_TRUE(name == "book.xlsx" || name == "upload.csv" || name == "big.xlsx" || name == ours.filename().string())
        << name;
}

// The finished file is read back before it replaces the old one: every part
// with its checksum, every XML part to the end of its root.
TEST(SaveFailureTest, APackageReadsBackWholeOnlyWithEveryPartComplete) {
  ScopedTempDir dir;
  // A package of three parts, the sheet as given; "damage" changes a byte of
  // a part after its checksum was written.
  dir.Write("make.py",
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n"
            "z.writestr('[Content_Types].xml', '<?xml version=\"1.0\"?><Types a=\"/>\"><!-- <x> -->'\n"
            "           '<![CDATA[</Types>]]></Types>\\r\\n')\n"
            "z.writestr('xl/worksheets/sheet1.xml', open(sys.argv[2]).read())\n"
            "z.writestr('docProps/app.bin', 'ABCDEFGH')\n"
            "z.close()\n"
            "if len(sys.argv) > 3:\n"
            "  b = open(sys.argv[1], 'rb').read().replace(b'ABCDEFGH', b'ABCDEFGX', 1)\n"
            "  open(sys.argv[1], 'wb').write(b)\n");
  struct Case {
    const char* Name;
    const char* Sheet;
    bool Damage;
    bool Whole;
  };
  const std::vector<Case> cases = {
      {"whole", "<worksheet><sheetData><row r='1'/></sheetData></worksheet>\n", false, true},
      {"cut inside a tag", "<worksheet><sheetData><row r='1'/></sheetData></works", false, false},
      {"cut between elements", "<worksheet><sheetData><row r='1'/></sheetData>", false, false},
      {"cut in a value", "<worksheet><sheetData><row r='1", false, false},
      {"crossed elements", "<worksheet><sheetData></worksheet></sheetData>", false, false},
      {"empty", "", false, false},
      {"a damaged part", "<worksheet/>", true, false},
  };
  for (const Case& c : cases) {
    dir.Write("sheet.xml", c.Sheet);
    const fs::path path = dir.Path() / "p.xlsx";
    const std::string command = std::string(DEBIAN_PYTHON) + " " + (dir.Path() / "make.py").string() + " " +
                                path.string() + " " + (dir.Path() / "sheet.xml").string() +
                                (c.Damage ? " damage" : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path.string())) << c.Name;
    std::string problem;
    unsigned long long cutSize = 0;
    EXPECT_EQ(zip.CheckWhole(problem, cutSize), c.Whole) << c.Name << ": " << problem;
    if (!c.Whole && !c.Damage) {
      EXPECT_EQ(cutSize, std::string(c.Sheet).size()) << c.Name;
    }
  }
}

}  // namespace
