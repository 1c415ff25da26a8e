// The catalogue over a generated tree of 100,000 pictures (folders of 100
// hard links to one small PNG, which needs no EXIF read), against a plain
// stat of every file: the first fill into an empty catalogue, a fill that
// finds every row current, and the size of the file per picture. Then the
// orders on 1,000,000 notes: a round of the recent order, and a portrait's
// partner.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_fill.h"
#include "catalogue/catalogue_store.h"
#include "platform/dos.h"
#include "settings/settings.h"
#include "show/list/catalogue_order.h"
#include "show/list/path_table.h"
#include "show/list/picture_list.h"
#include "show/list/picture_order.h"
#include "show/list/portrait_partner.h"

namespace fs = std::filesystem;

namespace {

std::string Name(const char* prefix, int n) {
  char text[32];
  snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

struct Tree {
  fs::path root;
  std::vector<FolderPictures> pictures;
};

// 0x89 PNG, an IHDR of 300 x 400 and an IEND: what the fill reads of a PNG.
void WriteSmallPng(const fs::path& path) {
  const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 1, 44, 0, 0, 1, 144, 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 'I', 'E', 'N', 'D', 0, 0, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

Tree tree;
bool TreeMade() { return !tree.root.empty(); }

Tree& TheTree() {
  if (!tree.root.empty()) return tree;
  tree.root = fs::temp_directory_path() / Name("pivora_catalogue_bench_", getpid());
  for (int n = 0; n < 100000; ++n) {
    const fs::path dir = tree.root / Name("y", n / 5000) / Name("m", n / 100 % 50);
    if (n % 100 == 0) {
      fs::create_directories(dir);
      tree.pictures.push_back({dir.string() + "/", {}});
    }
    const fs::path source = tree.root / Name("source", n / 50000);
    if (n % 50000 == 0) WriteSmallPng(source);
    const std::string name = Name("IMG_", 10000 + n % 100) + ".png";
    fs::create_hard_link(source, dir / name);
    tree.pictures.back().names.push_back(name);
  }
  return tree;
}

std::string DbPath() { return (fs::temp_directory_path() / Name("pivora_catalogue_bench_db_", getpid())).string(); }

void RemoveDb() {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(DbPath() + suffix);
}

void Fill(benchmark::State& state, bool fresh) {
  Tree& tree = TheTree();
  std::atomic<bool> stop{false};
  std::string notes;
  if (!fresh) {
    RemoveDb();
    CatalogueFacts facts;
    FillCatalogue(DbPath(), tree.pictures, tree.root.string() + "/", 0, &stop, &facts, &notes);
  }
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      RemoveDb();
      state.ResumeTiming();
    }
    CatalogueFacts facts;
    const FillCounts counts = FillCatalogue(DbPath(), tree.pictures, tree.root.string() + "/", 0, &stop, &facts, &notes);
    if (facts.notes.size() != 100000 || (fresh ? counts.read : counts.kept) != 100000) state.SkipWithError("rows missing");
  }
  state.counters["files_per_s"] = benchmark::Counter(100000.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  CatalogueStore store;
  store.Open(DbPath(), &notes);
  store.Close();  // the last connection folds the log into the file
  state.counters["bytes_per_file"] = static_cast<double>(fs::file_size(DbPath())) / 100000.0;
}

void FirstFill(benchmark::State& state) { Fill(state, true); }
void FillAgain(benchmark::State& state) { Fill(state, false); }

// The yardstick: a stat of every file, nothing else.
void StatEveryFile(benchmark::State& state) {
  Tree& tree = TheTree();
  for (auto _ : state) {
    int64_t total = 0;
    for (const FolderPictures& folder : tree.pictures)
      for (const std::string& name : folder.names) {
        FileStamp stamp;
        if (StampOf(folder.folder + name, &stamp)) total += stamp.size;
      }
    benchmark::DoNotOptimize(total);
  }
  state.counters["files_per_s"] = benchmark::Counter(100000.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

std::vector<PictureNote>& MillionNotes() {
  static std::vector<PictureNote> notes;
  if (!notes.empty()) return notes;
  const int64_t now = DateTakenSeconds("2026:06:15 12:00:00");
  for (int i = 0; i < 1000000; ++i) {
    PictureNote n;
    n.dated = true;
    n.taken = now - static_cast<int64_t>((i * 7919LL) % (20 * 365)) * 86400;
    n.width = i % 2 ? 3000 : 4000;
    n.height = i % 2 ? 4000 : 3000;
    notes.push_back(n);
  }
  return notes;
}

void RecentRoundOfAMillion(benchmark::State& state) {
  std::vector<const PictureNote*> pointers;
  for (const PictureNote& n : MillionNotes()) pointers.push_back(&n);
  OrderRules rules;
  rules.order = kOrderRecent;
  rules.now = DateTakenSeconds("2026:06:15 12:00:00");
  std::string message;
  for (auto _ : state) {
    ++rules.seed;
    benchmark::DoNotOptimize(OrderRound(pointers, rules, &message).data());
  }
}

void PortraitPartnerOfAMillion(benchmark::State& state) {
  std::vector<const PictureNote*> pointers;
  for (const PictureNote& n : MillionNotes()) pointers.push_back(&n);
  PathTable table;
  for (int i = 0; i < 1000000; ++i) table.push_back(Name("C:\\y\\", i / 100) + "\\" + Name("p", i % 100) + ".jpg");
  PortraitPartners partners;
  partners.Build(pointers, table);
  int at = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(partners.Take(at));
    at = (at + 7919 * 2) % 1000000 | 1;  // portraits have odd numbers
  }
}

// The show's next pick by the recent order from a million notes: the round
// was made beside the show, so each pick is one step; a new round is made on
// its own thread while the last one is shown.
void NextPickOfAMillion(benchmark::State& state) {
  gPictureList.Clear();
  for (int i = 0; i < 1000000; ++i) gPictureList.Add((Name("C:\\y\\", i / 100) + "\\" + Name("p", i % 100) + ".jpg").c_str());
  gSaverOptions.Order = kOrderRecent;
  CatalogueOrder order;
  CatalogueFacts facts;
  facts.notes = MillionNotes();
  order.Adopt(std::move(facts));
  int shown = -1;
  while ((shown = order.Next(shown)) < 0) std::this_thread::yield();
  for (auto _ : state) benchmark::DoNotOptimize(shown = order.Next(shown));
  gSaverOptions.Order = kOrderName;
  gPictureList.Clear();
}

BENCHMARK(FirstFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FillAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(StatEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecentRoundOfAMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(PortraitPartnerOfAMillion)->Unit(benchmark::kMicrosecond);
BENCHMARK(NextPickOfAMillion)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  gSaverOptions = SaverOptions{1, 1, 1, 0, 0, 1};
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (TreeMade()) fs::remove_all(TheTree().root);
  RemoveDb();
  return 0;
}
