// An acknowledged write survives a power cut. The database lies on a small
// ext4 file system of its own (an image on a loop device), which is shut
// down without flushing anything, as a power failure leaves a disk: what the
// server answered 201 or 200 for must be there when the file system is
// mounted again. Needs root, loop devices and mkfs.ext4; skipped otherwise.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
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
  const auto list = nlohmann::json::parse(admin.Signed("GET", "root", "SELECT Name FROM Reason").Body);
  std::set<std::string> stored;
  for (size_t i = 1; i < list["values"].size(); ++i) stored.insert(list["values"][i].get<std::string>());
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(admin.Signed("GET", "root", "SELECT count(*) FROM User").Body,
            "{\"fieldCount\":1,\"values\":[\"count(*)\",1],\"rowCount\":1}\n");
}

}  // namespace
