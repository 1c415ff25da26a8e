// The catalogue: filled from a tree of photos made here, read back after a
// restart, after a kill in the middle of its writes, after files change or
// go, and rebuilt from whatever else is found at its name.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "catalogue/catalogue_fill.h"
#include "catalogue/catalogue_store.h"
#include "support/photo_files.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempHome("catalogue");
    ASSERT_FALSE(home_.empty());
    tree_ = fs::path(home_) / "photos";
    db_ = (fs::path(home_) / "catalogue.sqlite").string();
  }
  void TearDown() override { fs::remove_all(home_); }

  // Every picture file below the tree, folder by folder, names sorted.
  std::vector<FolderPictures> Pictures() const {
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& e : fs::recursive_directory_iterator(tree_))
      if (e.is_regular_file()) found[e.path().parent_path().string() + "/"].push_back(e.path().filename().string());
    std::vector<FolderPictures> out;
    for (auto& [folder, names] : found) {
      std::sort(names.begin(), names.end());
      out.push_back({folder, names});
    }
    return out;
  }

  FillCounts Fill(CatalogueFacts* facts = nullptr, std::string* notes = nullptr) {
    CatalogueFacts own;
    std::string lines;
    std::atomic<bool> stop{false};
    return FillCatalogue(db_, Pictures(), tree_.string() + "/", 0, &stop, facts ? facts : &own, notes ? notes : &lines);
  }

  int64_t Rows() {
    CatalogueStore store;
    std::string notes;
    EXPECT_EQ(store.Open(db_, &notes), CatalogueStore::Opened::kKept) << notes;
    return store.RowCount();
  }

  std::string home_;
  fs::path tree_;
  std::string db_;
};

TEST_F(CatalogueTest, FillsFromATreeAndKeepsEveryFact) {
  WritePhotoJpeg(tree_ / "2019" / "beach.jpg", 4000, 3000, {"2019:07:14 10:30:00", "+02:00", 6, 3},
                 XmpPacket("5", {Area("0.5", "0.2", "0.2", "0.1")}));
  WritePhotoJpeg(tree_ / "2019" / "unrated.jpg", 640, 480, {"2019:07:15 09:00:00", "", 0, -1});
  WritePhotoJpeg(tree_ / "2020" / "zero.jpg", 640, 480, {"", "", 0, 0});
  WritePhotoPng(tree_ / "2020" / "scan.png", 300, 500, XmpPacket("2", {}));
  CatalogueFacts facts;
  const FillCounts counts = Fill(&facts);
  EXPECT_TRUE(counts.opened);
  EXPECT_EQ(counts.read, 4);
  EXPECT_EQ(Rows(), 4);

  // A second fill reads no file again and answers the same notes.
  CatalogueFacts again;
  const FillCounts second = Fill(&again);
  EXPECT_EQ(second.read, 0);
  EXPECT_EQ(second.kept, 4);
  ASSERT_EQ(again.notes.size(), 4u);
  ASSERT_EQ(facts.notes.size(), 4u);
  for (const CatalogueFacts* f : {&facts, &again}) {
    const PictureNote& beach = f->notes[0];  // 2019/beach.jpg, turned a quarter: upright 3000 x 4000
    EXPECT_TRUE(beach.dated);
    EXPECT_EQ(beach.taken, DateTakenSeconds("2019:07:14 10:30:00"));
    EXPECT_EQ(beach.width, 3000);
    EXPECT_EQ(beach.height, 4000);
    EXPECT_TRUE(beach.Portrait());
    EXPECT_EQ(beach.rating, 5);  // XMP over EXIF
    ASSERT_EQ(beach.faceCount, 1);
    const FaceBox face = f->faces[beach.firstFace];
    EXPECT_NEAR(face.x, 0.4, 1e-3);
    EXPECT_NEAR(face.y, 0.15, 1e-3);
    EXPECT_NEAR(face.w, 0.2, 1e-3);
    EXPECT_NEAR(face.h, 0.1, 1e-3);
    EXPECT_EQ(f->notes[1].rating, kUnrated);
    EXPECT_EQ(f->notes[3].rating, 0);  // 2020/zero.jpg: rated, no stars
    EXPECT_FALSE(f->notes[3].dated);
    EXPECT_EQ(f->notes[2].rating, 2);  // 2020/scan.png
    EXPECT_TRUE(f->notes[2].Portrait());
  }
  // The offset is kept in the row.
  CatalogueStore store;
  std::string notes;
  ASSERT_NE(store.Open(db_, &notes), CatalogueStore::Opened::kNone);
  const auto rows = store.FolderRows((tree_ / "2019").string() + "/");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "beach.jpg");
  EXPECT_EQ(rows[0].facts.offset, 120);
  EXPECT_EQ(rows[1].facts.offset, kNoOffset);
}

TEST_F(CatalogueTest, RereadsChangedFilesAndDropsGoneOnes) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    WritePhotoJpeg(tree_ / "x" / name, 640, 480, {"2010:01:01 00:00:00", "", 0, 1});
  WritePhotoJpeg(tree_ / "gone" / "d.jpg", 640, 480, {});
  Fill();
  EXPECT_EQ(Rows(), 4);
  WritePhotoJpeg(tree_ / "x" / "b.jpg", 640, 480, {"2010:01:01 00:00:00", "", 0, 4}, XmpPacket("4", {}));
  fs::remove(tree_ / "x" / "c.jpg");
  fs::remove_all(tree_ / "gone");
  CatalogueFacts facts;
  const FillCounts counts = Fill(&facts);
  EXPECT_EQ(counts.read, 1);
  EXPECT_EQ(counts.kept, 1);
  EXPECT_EQ(counts.dropped, 2);
  EXPECT_EQ(Rows(), 2);
  ASSERT_EQ(facts.notes.size(), 2u);
  EXPECT_EQ(facts.notes[1].rating, 4);
}

// A writer killed between its batches leaves a catalogue that opens as it
// is, with every batch before the kill, and a fill after it completes it.
TEST_F(CatalogueTest, SurvivesAKillInTheMiddleOfItsWrites) {
  for (int i = 0; i < 3000; ++i) WritePhotoPng(tree_ / "many" / ("p" + std::to_string(10000 + i) + ".png"), 4, 3);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) {  // fills again and again, each time from nothing
      Fill();
      CatalogueStore store;
      std::string notes;
      store.Open(db_, &notes);
      store.Begin();
      for (const CatalogueRow& row : store.FolderRows((tree_ / "many").string() + "/"))
        store.Drop((tree_ / "many").string() + "/", row.name);
      store.Commit();
    }
  }
  // Waits for the write-ahead log to hold a batch, then kills the writer.
  const std::string wal = db_ + "-wal";
  for (;;) {
    struct stat st;
    if (stat(wal.c_str(), &st) == 0 && st.st_size > 64 * 1024) break;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the writer ended by itself";
    sched_yield();
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  CatalogueStore store;
  std::string notes;
  EXPECT_EQ(store.Open(db_, &notes), CatalogueStore::Opened::kKept) << notes;
  const int64_t rows = store.RowCount();
  EXPECT_GE(rows, 0);
  EXPECT_LE(rows, 3000);
  EXPECT_EQ(rows % 512 == 0 || rows == 3000, true) << rows << " rows: a batch landed in part";
  store.Close();
  Fill();
  EXPECT_EQ(Rows(), 3000);
  EXPECT_FALSE(fs::exists(db_ + ".broken"));
}

// Two shows (one per monitor) fill the same catalogue at once: both finish,
// every row lands once, and neither takes the other's locks for damage.
TEST_F(CatalogueTest, TwoShowsFillItAtOnce) {
  for (int i = 0; i < 4000; ++i)
    WritePhotoPng(tree_ / ("f" + std::to_string(i / 400)) / ("p" + std::to_string(i) + ".png"), 4, 3);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const FillCounts counts = Fill();
      _exit(counts.opened && counts.read + counts.kept == 4000 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Rows(), 4000);
  EXPECT_FALSE(fs::exists(db_ + ".broken"));
}

// Whatever else is at the catalogue's name is set aside and a new one made;
// what a link there points to is never touched.
struct FoundThere {
  const char* name;
  void (*make)(const std::string& path, const std::string& home);
  const char* aside = ".broken";  // the name it is set aside under, after the catalogue's
};

class CatalogueFoundTest : public CatalogueTest, public ::testing::WithParamInterface<FoundThere> {};

TEST_P(CatalogueFoundTest, IsSetAsideAndMadeAgain) {
  WritePhotoJpeg(tree_ / "a.jpg", 640, 480, {});
  const fs::path outside = fs::path(home_) / "outside.txt";
  std::ofstream(outside) << "root:x:0:0:root:/root:/bin/bash\n";
  struct stat passwdBefore {};
  stat("/etc/passwd", &passwdBefore);
  GetParam().make(db_, home_);
  std::string notes;
  CatalogueStore store;
  EXPECT_EQ(store.Open(db_, &notes), CatalogueStore::Opened::kRebuilt);
  EXPECT_NE(notes.find("set aside"), std::string::npos) << notes;
  EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
  store.Close();
  EXPECT_TRUE(fs::exists(fs::symlink_status(db_ + GetParam().aside)));
  Fill();
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(fs::status(db_).type(), fs::file_type::regular);
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "root:x:0:0:root:/root:/bin/bash\n");
  struct stat passwdAfter {};
  stat("/etc/passwd", &passwdAfter);
  EXPECT_EQ(passwdBefore.st_mtime, passwdAfter.st_mtime);
  EXPECT_EQ(passwdBefore.st_size, passwdAfter.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueFoundTest,
    ::testing::Values(
        FoundThere{"Damaged", [](const std::string& p, const std::string&) {
                     std::ofstream(p) << std::string("SQLite format 3") + '\0' + std::string(4000, 'x');
                   }},
        FoundThere{"Garbage", [](const std::string& p, const std::string&) { std::ofstream(p) << "not a database"; }},
        FoundThere{"Foreign", [](const std::string& p, const std::string&) {
                     sqlite3* db = nullptr;
                     sqlite3_open(p.c_str(), &db);
                     sqlite3_exec(db, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');", nullptr,
                                  nullptr, nullptr);
                     sqlite3_close(db);
                   }},
        FoundThere{"Folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
        FoundThere{"Fifo", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }},
        FoundThere{"LinkToPasswd", [](const std::string& p, const std::string&) { fs::create_symlink("/etc/passwd", p); }},
        FoundThere{"LinkOutside",
                   [](const std::string& p, const std::string& home) { fs::create_symlink(home + "/outside.txt", p); }},
        FoundThere{"LinkedLog", [](const std::string& p, const std::string& home) {
                     fs::create_symlink(home + "/outside.txt", p + "-wal");
                   }, "-wal.broken"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogueTest, GoesOnWithoutACatalogue) {
  WritePhotoJpeg(tree_ / "a.jpg", 640, 480, {"2001:02:03 04:05:06", "", 0, 5});
  CatalogueFacts facts;
  std::string notes;
  std::atomic<bool> stop{false};
  const FillCounts counts = FillCatalogue("", Pictures(), tree_.string() + "/", 0, &stop, &facts, &notes);
  EXPECT_FALSE(counts.opened);
  ASSERT_EQ(facts.notes.size(), 1u);
  EXPECT_EQ(facts.notes[0].rating, 5);
}

// The database stays small: rows of numbers, a name and face boxes.
TEST_F(CatalogueTest, KeepsUnderTwoHundredBytesAPicture) {
  for (int i = 0; i < 4000; ++i)
    WritePhotoJpeg(tree_ / ("f" + std::to_string(i / 500)) / ("IMG_" + std::to_string(20000 + i) + ".JPG"), 4000,
                   3000, {"2019:07:14 10:30:00", "+02:00", 1, 3});
  Fill();
  CatalogueStore store;
  std::string notes;
  ASSERT_NE(store.Open(db_, &notes), CatalogueStore::Opened::kNone);
  sqlite3* db = nullptr;
  sqlite3_open(db_.c_str(), &db);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  store.Close();
  EXPECT_LT(fs::file_size(db_), 4000u * 200u);
}
