// An acknowledged write survives a power cut. The database lies on a small
// ext4 file system of its own (an image on a loop device), which is shut
// down without flushing anything, as a power failure leaves a disk: what the
// server answered 201 or 200 for must be there when the file system is
// mounted again. Needs root, loop devices and mkfs.ext4; skipped otherwise.
// It survives the end of room too, a full disk or a file-size limit, which
// the server answers as a failure of its own while it goes on reading.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RawRestClient.h"
#include "ScopedTempDir.h"
#include "TestServer.h"

namespace {

// From the kernel's ext4 header, which is not installed as a user header.
#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
constexpr __u32 kShutdownWithoutFlush = 0x2;  // EXT4_GOING_FLAGS_NOLOGFLUSH

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An ext4 file system in an image file, mounted through a loop device while
// the object lives.
class Ext4Image {
 public:
  explicit Ext4Image(const std::filesystem::path& dir)
      : Image_((dir / "disk.ext4").string()), Mount_((dir / "mnt").string()) {
    std::filesystem::create_directory(Mount_);
  }
  ~Ext4Image() { Unmount(); }

  // An empty reason, or why the file system could not be made.
  std::string Make() {
    if (geteuid() != 0) return "needs root to mount a loop device";
    if (!Run("command -v mkfs.ext4")) return "mkfs.ext4 is not installed";
    if (!Run("truncate -s 64M " + Image_) || !Run("mkfs.ext4 -q -F " + Image_)) return "mkfs.ext4 failed";
    if (!Mount()) return "mounting an ext4 image on a loop device failed (no loop devices here?)";
    return {};
  }
  bool Mount() {
    Mounted_ = Run("timeout 20 mount -o loop " + Image_ + " " + Mount_);
    return Mounted_;
  }
  // Mounts what the disk holds after the cut, from a copy of the image. A
  // process that made a mount namespace of its own meanwhile (other tests
  // do) keeps the stopped file system alive after our unmount, and a mount of
  // the same image would be handed that one again, whose every read fails.
  bool MountAfterCut() {
    const std::string copy = Image_ + ".after";
    if (!Run("cp --sparse=always " + Image_ + " " + copy)) return false;
    Image_ = copy;
    return Mount();
  }
  void Unmount() {
    if (Mounted_) Run("umount " + Mount_ + " || umount -l " + Mount_);
    Mounted_ = false;
  }
  // What a power cut does: the file system stops, and nothing that was only
  // in memory, data or journal, reaches the disk.
  bool CutPower() const {
    const int fd = open(Mount_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    __u32 flags = kShutdownWithoutFlush;
    const bool done = ioctl(fd, EXT4_IOC_SHUTDOWN, &flags) == 0;
    close(fd);
    return done;
  }
  std::string Path(const std::string& name) const { return Mount_ + "/" + name; }

 private:
  std::string Image_;
  std::string Mount_;
  bool Mounted_ = false;
};

struct Stored {
  std::set<std::string> Names;
  std::string Integrity;
};

Stored ReadBack(const std::string& path) {
  Stored stored;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return stored;
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  if (sqlite3_step(stmt) == SQLITE_ROW) stored.Integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db, "SELECT Name FROM Reason", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) stored.Names.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return stored;
}

// Whether the process still runs; an ended one is left for TestServer to reap.
bool Running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::set<std::string> ReasonNames(RawRestClient& admin) {
  const RawAnswer answer = admin.Signed("GET", "root", "SELECT Name FROM Reason");
  if (answer.Status != 200) return {"answered " + std::to_string(answer.Status)};
  const auto list = nlohmann::json::parse(answer.Body);
  std::set<std::string> names;
  for (size_t i = 1; i < list["values"].size(); ++i) names.insert(list["values"][i].get<std::string>());
  return names;
}

RawAnswer AddReason(RawRestClient& admin, const std::string& name) {
  return admin.Signed("POST", "root/Reason", nlohmann::json{{"Name", name}}.dump());
}

std::string ErrorText(const RawAnswer& answer) {
  const auto error = nlohmann::json::parse(answer.Body, nullptr, false);
  return error.is_object() && error.contains("errorText") ? error["errorText"].get<std::string>() : answer.Body;
}

TEST(ServerDurability, AcknowledgedWritesSurviveAPowerCut) {
  ScopedTempDir dir;
  Ext4Image disk(dir.Path());
  if (const std::string reason = disk.Make(); !reason.empty()) GTEST_SKIP() << "no power-cut test here: " << reason;

  std::set<std::string> expected;
  {
    TestServer server(TestServer::ExistingDatabase{disk.Path("register.db3")});
    RawRestClient admin(server.BaseUrl());
    ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
    // Inserts, updates of some and deletes of others, each acknowledged on
    // its own, then a batch.
    for (int i = 0; i < 120; ++i) {
      std::string name = "R";
      name += std::to_string(i);
      const RawAnswer added = admin.Signed("POST", "root/Reason", "{\"Name\":\"" + name + "\"}");
      ASSERT_EQ(added.Status, 201) << added.Body;
      const std::string row = added.Location.substr(added.Location.find('/') + 1);
      if (i % 3 == 1) {
        ASSERT_EQ(admin.Signed("PUT", "root/Reason/" + row, "{\"Name\":\"" + name + "U\"}").Status, 200);
        expected.insert(name + "U");
      } else if (i % 3 == 2) {
        ASSERT_EQ(admin.Signed("DELETE", "root/Reason/" + row).Status, 200);
      } else {
        expected.insert(name);
      }
    }
    ASSERT_EQ(admin.Signed("PUT", "root/Reason/Batch", R"({"Reason":["SIMPLE",["B1"],"SIMPLE",["B2"]]})").Status, 200);
    expected.insert({"B1", "B2"});

    ASSERT_TRUE(disk.CutPower()) << "EXT4_IOC_SHUTDOWN failed";
    kill(server.Pid(), SIGKILL);
    server.Stop();
  }
  disk.Unmount();
  ASSERT_TRUE(disk.MountAfterCut());
  const Stored stored = ReadBack(disk.Path("register.db3"));
  EXPECT_EQ(stored.Integrity, "ok");
  EXPECT_EQ(stored.Names, expected);
}

// Writes that arrive together share a commit; a write that fails in such a
// group is undone alone, and every write answered as done is there.
TEST(ServerDurability, WritesCommittedTogetherStayApartInFailure) {
  TestServer server;
  {
    RawRestClient admin(server.BaseUrl());
    ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
    ASSERT_EQ(admin.Signed("POST", "root/Reason", R"({"Name":"first"})").Status, 201);
  }
  constexpr int kWriters = 12;
  constexpr int kWrites = 40;
  auto writer = [&](int w) {
    RawRestClient client(server.BaseUrl());
    std::set<std::string> done;
    if (client.Login("АДМИН", "BRAXTUL") != 200) return done;
    for (int i = 0; i < kWrites; ++i) {
      std::string name = "W";
      name += std::to_string(w);
      name += '-';
      name += std::to_string(i);
      if (i % 4 == 3) {
        // Refused by the row rules (a taken logon name) in the middle of others.
        const nlohmann::json user = {{"LogonName", "АДМИН"}, {"DisplayName", name}};
        if (client.Signed("POST", "root/User", user.dump()).Status < 400) done.insert(name);
      } else if (i % 4 == 2) {
        const std::string batch = R"({"Reason":["SIMPLE",[")" + name + R"("],"SIMPLE",[")" + name + R"(b"]]})";
        if (client.Signed("PUT", "root/Reason/Batch", batch).Status == 200) done.insert({name, name + "b"});
      } else if (client.Signed("POST", "root/Reason", nlohmann::json{{"Name", name}}.dump()).Status == 201) {
        done.insert(name);
      }
    }
    return done;
  };
  std::vector<std::future<std::set<std::string>>> writers;
  for (int w = 0; w < kWriters; ++w) writers.push_back(std::async(std::launch::async, writer, w));
  std::set<std::string> expected = {"first"};
  for (auto& w : writers) {
    const auto done = w.get();
    expected.insert(done.begin(), done.end());
  }
  // Three writes of four are done, one of them a batch of two rows.
  EXPECT_EQ(expected.size(), 1u + kWriters * kWrites) << "every valid write is answered as done";

  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
  EXPECT_EQ(ReasonNames(admin), expected);
  EXPECT_EQ(admin.Signed("GET", "root", "SELECT count(*) FROM User").Body,
            "{\"fieldCount\":1,\"values\":[\"count(*)\",1],\"rowCount\":1}\n");
}

// Where the server's writes meet the end of their room: a full file system, or
// a file-size limit of its process (ulimit -f; systemd's LimitFSIZE, a
// container's limit), which used to end the server with SIGXFSZ once the log
// of its commits reached it, cutting every user off.
struct RoomEnd {
  const char* Name;
  bool FullDisk;
  const char* Refusal;  // the errorText of a refused write
  // A list whose sort spills to a temporary file: that file lies elsewhere
  // than a full disk, but under the limit all the same.
  long SpilledSortStatus;
};

// A small tmpfs mounted at a folder while the object lives.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, const char* size) : Folder_(std::move(folder)) {
    std::filesystem::create_directory(Folder_);
    const std::string options = std::string("size=") + size;
    Mounted_ = geteuid() == 0 && mount("tmpfs", Folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (Mounted_) umount2(Folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return Mounted_; }
  // What an operator does who frees room.
  bool Grow(const char* size) {
    return mount(nullptr, Folder_.c_str(), nullptr, MS_REMOUNT, (std::string("size=") + size).c_str()) == 0;
  }

 private:
  std::filesystem::path Folder_;
  bool Mounted_ = false;
};

TEST(ServerDurability, TheEndOfRoomRefusesWritesServesReadsAndLosesNothingAcknowledged) {
  constexpr rlim_t kRoom = 2 << 20;
  const RoomEnd ends[] = {
      {"a full disk", true, "the commit failed: database or disk is full", 200},
      {"a file-size limit", false,
       "the commit failed: database or disk is full: a file reached the file size limit of the server's process "
       "(ulimit -f)",
       500},
  };
  for (const RoomEnd& end : ends) {
    SCOPED_TRACE(end.Name);
    ScopedTempDir dir;
    std::optional<SmallDisk> disk;
    if (end.FullDisk && !disk.emplace(dir.Path() / "disk", "2m").Mounted()) {
      std::cerr << "not tried without root (a small file system): " << end.Name << "\n";
      continue;
    }
    const std::string db = ((end.FullDisk ? dir.Path() / "disk" : dir.Path()) / "register.db3").string();
    const TestServer::ProcessLimits limits{.FileSize = end.FullDisk ? 0 : kRoom};
    std::set<std::string> expected;
    std::string firstRow;
    {
      TestServer server(TestServer::ExistingDatabase{db}, {}, limits);
      RawRestClient admin(server.BaseUrl());
      ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
      expected = ReasonNames(admin);
      // Rows of 20 KB until one is refused: about sixty fit.
      RawAnswer refused;
      for (int i = 0; i < 400 && refused.Status == 0; ++i) {
        const std::string name = std::to_string(i) + std::string(20000, 'x');
        const RawAnswer added = AddReason(admin, name);
        if (added.Status != 201) {
          refused = added;
        } else {
          expected.insert(name);
          if (firstRow.empty()) firstRow = added.Location.substr(added.Location.find('/') + 1);
        }
      }
      ASSERT_TRUE(Running(server.Pid())) << "the server ended; its log:\n" << server.LogText();
      ASSERT_FALSE(firstRow.empty());
      EXPECT_EQ(refused.Status, 500);
      EXPECT_EQ(ErrorText(refused), end.Refusal);
      const RawAnswer again = AddReason(admin, std::string(20000, 'y'));
      EXPECT_EQ(again.Status, 500);
      EXPECT_EQ(ErrorText(again), end.Refusal);

      EXPECT_EQ(admin.Signed("GET", "root/Reason/" + firstRow).Status, 200);
      EXPECT_EQ(ReasonNames(admin), expected);
      // Over 2 MiB to sort: spilled to a temporary file.
      const RawAnswer sorted = admin.Signed(
          "GET", "root", "SELECT a.Name FROM Reason a, Reason b WHERE b.RowID < 8 ORDER BY a.Name || b.RowID");
      EXPECT_EQ(sorted.Status, end.SpilledSortStatus);
      if (end.SpilledSortStatus != 200) {
        EXPECT_NE(ErrorText(sorted).find("ulimit -f"), std::string::npos) << sorted.Body;
      }
      EXPECT_TRUE(Running(server.Pid()));
      const int status = server.Stop();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    {
      SCOPED_TRACE("started again as it was");
      TestServer server(TestServer::ExistingDatabase{db}, {}, limits);
      RawRestClient admin(server.BaseUrl());
      ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
      EXPECT_EQ(ReasonNames(admin), expected);
    }
    SCOPED_TRACE("started again with room");
    if (end.FullDisk) {
      ASSERT_TRUE(disk->Grow("64m"));
    }
    TestServer server(TestServer::ExistingDatabase{db});
    RawRestClient admin(server.BaseUrl());
    ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
    EXPECT_EQ(ReasonNames(admin), expected);
    ASSERT_EQ(AddReason(admin, "after").Status, 201);
  }
}

// The request log (standard error, a file here) meets the file-size limit
// long before the database when the requests are many and change little: its
// lines are dropped from then on, and the server goes on serving, writes too.
TEST(ServerDurability, ARequestLogAtTheFileSizeLimitDropsLinesAndTheServerGoesOn) {
  ScopedTempDir dir;
  const std::string db = (dir.Path() / "register.db3").string();
  { TestServer made(TestServer::ExistingDatabase{db}); }
  // Above the made database, with room for the log of a few writes.
  const rlim_t room = std::filesystem::file_size(db) + (64 << 10);
  TestServer server(TestServer::ExistingDatabase{db}, {}, TestServer::ProcessLimits{.FileSize = room});
  RawRestClient anonymous(server.BaseUrl());
  // A line of about 300 bytes each: the target is logged up to 256 bytes.
  const std::string clock = "root/Timestamp?pad=" + std::string(1000, 'p');
  for (int i = 0; i < 20000 && server.LogText().size() + 400 < room; ++i) {
    ASSERT_EQ(anonymous.Request("GET", clock).Status, 200) << "after " << i << " requests";
  }
  ASSERT_GE(server.LogText().size() + 400, room) << "the log never reached the limit";
  for (int i = 0; i < 20; ++i) ASSERT_EQ(anonymous.Request("GET", clock).Status, 200);

  RawRestClient admin(server.BaseUrl());
  ASSERT_EQ(admin.Login("АДМИН", "BRAXTUL"), 200);
  const RawAnswer added = AddReason(admin, "logged or not");
  ASSERT_EQ(added.Status, 201);
  EXPECT_EQ(admin.Signed("GET", "root/Reason/" + added.Location.substr(added.Location.find('/') + 1)).Status, 200);
  EXPECT_TRUE(Running(server.Pid()));
  EXPECT_LE(server.LogText().size(), room);
  const int status = server.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
