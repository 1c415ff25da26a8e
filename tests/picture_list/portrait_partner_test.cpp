// Partners for portrait pairs: the same folder first, then the nearest
// date, landscapes never, and none taken twice before the round is over.
#include <set>

#include <gtest/gtest.h>

#include "show/list/path_table.h"
#include "show/list/portrait_partner.h"

namespace {

struct Entry {
  const char* path;
  int64_t taken;
  bool portrait;
};

class PortraitPartnerTest : public ::testing::Test {
 protected:
  void Make(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      table_.push_back(e.path);
      PictureNote n;
      n.taken = e.taken;
      n.dated = true;
      n.width = e.portrait ? 3 : 4;
      n.height = e.portrait ? 4 : 3;
      notes_.push_back(n);
    }
    std::vector<const PictureNote*> pointers;
    for (const PictureNote& n : notes_) pointers.push_back(&n);
    partners_.Build(pointers, table_);
  }
  PathTable table_;
  std::vector<PictureNote> notes_;
  PortraitPartners partners_;
};

}  // namespace

TEST_F(PortraitPartnerTest, SameFolderFirstThenTheNearestDate) {
  Make({{"C:\\a\\1.jpg", 100, true},   // 0
        {"C:\\a\\2.jpg", 5000, true},  // 1: same folder, far in time
        {"C:\\b\\3.jpg", 110, true},   // 2: other folder, near in time
        {"C:\\c\\4.jpg", 900, true},   // 3: alone in its folder
        {"C:\\c\\5.jpg", 905, false},  // 4: a landscape
        {"C:\\d\\6.jpg", 800, true}}); // 5
  EXPECT_EQ(partners_.Take(0), 1);   // the same folder wins over a nearer date
  EXPECT_EQ(partners_.Take(3), 5);   // 900: 800 is nearer than 110; 1 is taken
  EXPECT_EQ(partners_.Take(4), -1);  // no partner for a landscape
  // The last portrait of the round ends it: its partner comes from the next.
  EXPECT_EQ(partners_.Take(2), 0);
}

TEST_F(PortraitPartnerTest, NeverTheSameTwiceInARound) {
  std::vector<Entry> entries;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back("C:\\p\\" + std::to_string(100 + i) + ".jpg");
  for (int i = 0; i < 40; ++i) entries.push_back({paths[static_cast<size_t>(i)].c_str(), i * 10, true});
  Make(entries);
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    if (seen.count(i)) continue;  // shown as a partner already
    seen.insert(i);
    const int partner = partners_.Take(i);
    ASSERT_GE(partner, 0);
    EXPECT_TRUE(seen.insert(partner).second) << partner << " twice";
  }
  EXPECT_EQ(seen.size(), 40u);
}
