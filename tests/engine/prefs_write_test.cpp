// Writes of the preference store: several keys in one transaction, a best
// score no writer lowers, and a disk that fills up.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "support/faulty_disk.h"

namespace eng {
namespace {
namespace fs = std::filesystem;
using zorvat::testing::FaultyDisk;
using Trouble = Prefs::Trouble;

// Each test works in a directory of its own, named by process id and test, so runs side by side do
// not share a store. The troubles told by every store opened through Open() gather in one list, in
// order, which lets a test compare them across several stores.
class PrefsWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zorvat-prefs-write-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.sqlite3").string();
    log::SetStderr(false);
  }
  void TearDown() override {
    fs::remove_all(dir);
    log::SetStderr(true);
  }
  // Opens the store and records what it tells the player.
  void Open(Prefs& p) {
    ASSERT_TRUE(p.Open(path));
    p.SetOnTrouble([this](Trouble t) { told.push_back(t); });
  }
  int Stored(const std::string& key) {
    // A second, read-only handle sees what is in the file, not the changes that the store under
    // test still holds in memory. The default -99 stands for an absent key.
    Prefs q;
    EXPECT_TRUE(q.OpenReadOnly(path));
    return q.GetInt(key, -99);
  }
  std::string StoredText(const std::string& key) {
    Prefs q;
    EXPECT_TRUE(q.OpenReadOnly(path));
    return q.GetText(key, "<absent>");
  }
  fs::path dir;
  std::string path;
  std::vector<Trouble> told;
};

TEST_F(PrefsWriteTest, SeveralKeysAreOneTransactionAtThePriceOfOne) {
  // Declared before the store and therefore destroyed after it: a store may still write in its
  // destructor, and the disk's settings must hold until then.
  FaultyDisk disk;
  Prefs p;
  Open(p);
  // The key is written as a number and as text so that its removal can be checked through both
  // getters at the end.
  ASSERT_TRUE(p.Write({Prefs::Int("Gone", 1), Prefs::Text("Gone", "t")}));
  auto syncsOf = [&](const std::function<void()>& write) {
    const int before = disk.syncs;
    write();
    return disk.syncs - before;
  };
  const int one = syncsOf([&] { EXPECT_TRUE(p.SetInt("BS1", 3)); });
  const int three = syncsOf([&] {
    EXPECT_TRUE(p.Write({Prefs::Raise("BS1", 7), Prefs::Text("KeptGame1", "kept"), Prefs::Remove("Gone")}));
  });
  const int apart = syncsOf([&] {
    EXPECT_TRUE(p.RaiseInt("BS1", 8));
    EXPECT_TRUE(p.SetText("KeptGame1", "kept again"));
  });
  EXPECT_GT(one, 0);
  // Three changes in one Write cost as many syncs as a single SetInt, while the two separate calls
  // below cost twice that.
  EXPECT_EQ(three, one);
  EXPECT_EQ(apart, 2 * one);
  EXPECT_EQ(Stored("BS1"), 8);
  EXPECT_EQ(StoredText("KeptGame1"), "kept again");
  EXPECT_EQ(Stored("Gone"), -99);
  EXPECT_EQ(StoredText("Gone"), "<absent>");
}

TEST_F(PrefsWriteTest, ARaiseKeepsTheLargerAndReplacesWhatIsNoNumberOfOurs) {
  const struct {
    const char* what;
    const char* stored;  // SQL value, or null for absent
    int raise;
    int expect;
  } cases[] = {
      {"absent", nullptr, 3, 3},
      {"smaller", "3", 5, 5},
      {"larger", "5", 3, 5},
      {"equal", "5", 5, 5},
      {"negative", "-4", -9, -4},
      {"text", "'x'", 2, 2},
      {"a real", "9.5", 2, 2},
      {"beyond 32 bits", "9007199254740993", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row starts from a new file, or the value left by the row before would take part in the
    // raise.
    fs::remove(path);
    Prefs p;
    Open(p);
    if (c.stored) {
      // Plain SQL can put in what SetInt's int cannot carry, such as 9.5 or 9007199254740993. The
      // store is opened first because the INSERT needs the table to be there.
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      const std::string sql = std::string("INSERT INTO prefs VALUES('BS3', ") + c.stored + ")";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    ASSERT_TRUE(p.RaiseInt("BS3", c.raise));
    // A stored 5 raised by 3 stays 5, and -4 raised by -9 stays -4, so a negative number counts as
    // a real score. Text, a real or a number too large for an int loses to the new value even when
    // that is smaller: 9.5 raised by 2 gives 2.
    EXPECT_EQ(p.GetInt("BS3", -99), c.expect);
  }
}

TEST_F(PrefsWriteTest, TwoWritersNeverLowerTheBest) {
  Prefs early, late;
  Open(early);  // opened first, its game reads 0
  Open(late);
  ASSERT_TRUE(late.RaiseInt("BS2", 5));
  // This store was opened before the 5 was written. Its 3 has to be compared with the value in the
  // file at the time of the write, not with anything it knew earlier.
  ASSERT_TRUE(early.RaiseInt("BS2", 3));
  EXPECT_EQ(Stored("BS2"), 5);
  EXPECT_EQ(early.GetInt("BS2"), 5) << "a read shows what is stored";
}

TEST_F(PrefsWriteTest, AFullDiskIsToldOnceKeptInMemoryAndWrittenByTheNextWrite) {
  FaultyDisk disk;
  Prefs p;
  Open(p);
  ASSERT_TRUE(p.Write({Prefs::Int("BS1", 3), Prefs::Text("KeptGame1", "old game")}));
  log::Capture log;

  disk.full = true;
  EXPECT_FALSE(p.RaiseInt("BS1", 6));
  EXPECT_FALSE(p.DeleteKey("KeptGame1"));  // a restart
  EXPECT_FALSE(p.SetInt("BGMusicSwitch", -1));
  EXPECT_GT(disk.failedWrites, 0);
  // Three writes failed, but only the first of the run is told; the log likewise gets one error
  // line, not three.
  EXPECT_EQ(told, std::vector<Trouble>{Trouble::kFull});
  EXPECT_TRUE(p.writesFailing());
  EXPECT_EQ(p.GetInt("BS1"), 3) << "reads give what is stored";
  EXPECT_EQ(p.GetText("KeptGame1"), "old game");
  size_t errors = 0;
  // The local variable has the namespace's name, yet log::Level still works: a name before :: is
  // looked up among namespaces and types only. Each comparison adds 0 or 1.
  for (const auto& l : log.lines()) errors += l.level == log::Level::Error;
  EXPECT_EQ(errors, 1u);
  // One change waits for each key touched: the raise, the removal and the switch. A failed call is
  // thus not lost, although reads go on giving the stored values.
  EXPECT_EQ(p.pendingChanges(), 3u);
  disk.full = false;
  // Room on the disk stores nothing by itself; the waiting changes need another write to carry
  // them.
  EXPECT_EQ(Stored("BS1"), 3);
  EXPECT_EQ(StoredText("KeptGame1"), "old game");

  // The next write, of anything, takes the earlier ones with it.
  EXPECT_TRUE(p.SetInt("Achievement1Button", 1));
  EXPECT_EQ(told, (std::vector<Trouble>{Trouble::kFull, Trouble::kRecovered}));
  EXPECT_FALSE(p.writesFailing());
  EXPECT_EQ(p.pendingChanges(), 0u);
  EXPECT_EQ(Stored("BS1"), 6);
  EXPECT_EQ(StoredText("KeptGame1"), "<absent>");
  EXPECT_EQ(Stored("BGMusicSwitch"), -1);
  EXPECT_EQ(Stored("Achievement1Button"), 1);

  // A new run of failures is news again.
  disk.full = true;
  EXPECT_FALSE(p.SetInt("BS1", 1));
  EXPECT_EQ(told.back(), Trouble::kFull);
  // kFull, kRecovered, kFull: the recovery in between is what allows the second kFull.
  EXPECT_EQ(told.size(), 3u);
}

TEST_F(PrefsWriteTest, WhatStillWaitsAtTheEndIsTriedOnceMoreAndOtherwiseNamed) {
  FaultyDisk disk;
  {
    Prefs p;
    Open(p);
    disk.full = true;
    p.DeleteKey("KeptGame2");  // a restart just before quitting
    p.RaiseInt("BS2", 4);
    disk.full = false;  // room again before the end
  }
  // No write call came after the disk had room, so the 4 was stored when the store was destroyed
  // at the end of the block.
  EXPECT_EQ(Stored("BS2"), 4);
  log::Capture log;
  {
    Prefs p;
    Open(p);
    disk.full = true;
    p.RaiseInt("BS2", 9);
  }
  EXPECT_EQ(Stored("BS2"), 4);
  // The disk is still full when this store ends, so the last try fails and the log names the key
  // that was lost.
  EXPECT_TRUE(log.Contains("1 changes could not be stored: BS2"));
  // One kFull from each block. The first store's last try succeeded, and even that brings no
  // kRecovered.
  EXPECT_EQ(told, (std::vector<Trouble>{Trouble::kFull, Trouble::kFull})) << "the end itself is not told";
}

TEST_F(PrefsWriteTest, WhatWaitsThroughALongFailureStaysOneChangePerKey) {
  FaultyDisk disk;
  Prefs p;
  Open(p);
  disk.full = true;
  for (int move = 1; move <= 200; ++move) {
    p.Write({Prefs::Raise("BS3", move % 50), Prefs::Text("KeptGame3", "move " + std::to_string(move))});
    // Runs at 20, 40 and so on to 200, alternating -1 and 0; the last one, at 200, writes 0.
    if (move % 20 == 0) p.SetInt("BGMusicSwitch", move % 40 ? -1 : 0);
  }
  p.SetInt("ScorePanelSwitch", -1);
  p.DeleteKey("ScorePanelSwitch");
  // Two hundred moves leave one change for each of four keys. Setting and then deleting
  // ScorePanelSwitch also counts as one, the removal.
  EXPECT_EQ(p.pendingChanges(), 4u);
  disk.full = false;
  ASSERT_TRUE(p.Write({}));  // an empty write still takes what waits
  // Waiting raises merge to their maximum: the last one was 200 % 50 = 0, but 49 came earlier.
  // Text simply keeps its latest value.
  EXPECT_EQ(Stored("BS3"), 49);
  EXPECT_EQ(StoredText("KeptGame3"), "move 200");
  EXPECT_EQ(Stored("BGMusicSwitch"), 0);
  EXPECT_EQ(Stored("ScorePanelSwitch"), -99);

  // A raise after a removal is not folded into a change before it.
  disk.full = true;
  p.SetInt("BS2", 9);
  p.DeleteKey("BS2");
  p.RaiseInt("BS2", 4);
  disk.full = false;
  ASSERT_TRUE(p.Write({}));
  // The removal wipes out the 9, so the raise starts from an absent key and gives 4. Merging it
  // with the earlier set would wrongly store 9.
  EXPECT_EQ(Stored("BS2"), 4);
}

TEST_F(PrefsWriteTest, ABatchGathersEveryWriteIntoOneTransaction) {
  FaultyDisk disk;
  Prefs p;
  Open(p);
  ASSERT_TRUE(p.SetInt("BS1", 2));
  int writes = 0;
  // Set after the first SetInt, so the counter covers only the batch and what follows.
  p.SetOnWrite([&] { ++writes; });
  const int syncsBefore = disk.syncs;
  p.BeginBatch();
  EXPECT_TRUE(p.RaiseInt("BS1", 5));
  p.BeginBatch();  // nested: the inner end writes nothing yet
  EXPECT_TRUE(p.SetInt("Achievement2Button", 1));
  EXPECT_TRUE(p.EndBatch());
  EXPECT_TRUE(p.SetText("KeptGame1", "after the move"));
  EXPECT_EQ(disk.syncs, syncsBefore);
  EXPECT_EQ(p.GetInt("BS1"), 2) << "nothing is stored before the batch ends";
  EXPECT_TRUE(p.EndBatch());
  const int one = disk.syncs - syncsBefore;
  // Three changes and a nested batch still count as one write, made by the outer EndBatch.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(p.GetInt("BS1"), 5);
  EXPECT_EQ(p.GetInt("Achievement2Button"), 1);
  EXPECT_EQ(p.GetText("KeptGame1"), "after the move");
  const int single = disk.syncs;
  ASSERT_TRUE(p.SetInt("BS1", 6));
  EXPECT_EQ(one, disk.syncs - single);
  EXPECT_TRUE(p.EndBatch()) << "an end without a begin does nothing";
  // The batch and the single SetInt; the unmatched EndBatch returns true without writing.
  EXPECT_EQ(writes, 2);
}

TEST_F(PrefsWriteTest, AStoreThatLivesInMemoryTellsThePlayerAtTheFirstWrite) {
  Prefs p;
  log::Capture log;
  // The parent directory does not exist, so the open fails, yet the store goes on working in
  // memory: the writes below succeed and can be read back.
  EXPECT_FALSE(p.Open((dir / "no-such-dir" / "prefs.sqlite3").string()));
  ASSERT_EQ(p.status(), Prefs::Status::Failed);
  p.SetOnTrouble([this](Trouble t) { told.push_back(t); });
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(p.SetInt("BS1", 4));
  EXPECT_TRUE(p.SetInt("BS1", 5));
  EXPECT_EQ(p.GetInt("BS1"), 5);
  // Told at the first write and not again at the second; setting the callback alone told nothing.
  EXPECT_EQ(told, std::vector<Trouble>{Trouble::kNotKept});

  Prefs plain;  // a store never opened on a file (the tests' own) says nothing
  plain.SetOnTrouble([this](Trouble t) { told.push_back(t); });
  EXPECT_TRUE(plain.SetInt("BS1", 1));
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace eng
