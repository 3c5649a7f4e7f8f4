// Sorted views of archive entries: the order of every sort mode and its tie-breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "zip/TEndCentral.h"
#include "zip/TSortedZip.h"
#include "zip/TZipReader.h"

using namespace zip;

namespace {

struct Row {
  const char* dir;
  const char* name;
  std::uint32_t dos;
  std::int64_t packed, size, offset;
};

// Entries owned by a ByNone directory (as the reader keeps them), in archive order.
class SortedZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Row rows[] = {
        {"b/", "x.txt", 0x5A8B6C2A, 50, 100, 0},    // 2025-04-11, rate 50
        {"a/", "y.txt", 0x5A8C6C2A, 10, 100, 200},  // 2025-04-12, rate 10
        {"", "Z.txt", 0x00000000, 50, 0, 400},      // unconvertible date (day 0), rate 0
        {"A/", "x.txt", 0x5A8B6C2A, 90, 100, 600},  // same name as "a/" in other case, rate 90
        {"b/", "w.txt", 0x5A8A6C2A, 10, 300, 100},  // 2025-04-10, rate 3
    };
    for (int i = 0; i < 5; ++i) {
      auto e = std::make_unique<TZipHeaderInfo>();
      e->SetDirectory(rows[i].dir);
      e->SetFileName(rows[i].name);
      e->DateTime = rows[i].dos;
      e->CompressedSize = rows[i].packed;
      e->UncompressedSize = rows[i].size;
      e->LocalHeaderOffset = rows[i].offset;
      e->CRC32 = static_cast<std::uint32_t>(i);  // tag: insertion order
      entries.push_back(e.get());
      directory.AddOwned(std::move(e));
    }
  }

  // Tags of the entries of a view of the given mode, built by adding in insertion order.
  std::vector<std::uint32_t> View(TZipSortMode mode) {
    TSortedZip view(TDuplicates::dupAccept, mode);
    for (auto* e : entries) view.Add(e);
    std::vector<std::uint32_t> tags;
    for (auto* e : view) tags.push_back(e->CRC32);
    return tags;
  }

  TSortedZip directory{TDuplicates::dupError, TZipSortMode::ByNone};
  std::vector<TZipHeaderInfo*> entries;
};

}  // namespace

TEST_F(SortedZipTest, EveryModeOrdersAsDocumented) {
  using V = std::vector<std::uint32_t>;
  // ByNone: archive order by local header offset.
  V archiveOrder;
  for (auto* e : directory) archiveOrder.push_back(e->CRC32);
  EXPECT_EQ(archiveOrder, (V{0, 4, 1, 2, 3}));
  // Names ascending, case-insensitive; "A/x.txt" equals nothing but sorts with "a/".
  EXPECT_EQ(View(TZipSortMode::ByName), (V{3, 1, 4, 0, 2}));
  // Equal file names ("x.txt" twice) end up in reverse insertion order.
  EXPECT_EQ(View(TZipSortMode::ByFileName), (V{4, 3, 0, 1, 2}));
  EXPECT_EQ(View(TZipSortMode::ByDirectoryName), (V{2, 3, 1, 4, 0}));
  // Newest first; equal dates keep insertion order; the unconvertible date sorts oldest.
  EXPECT_EQ(View(TZipSortMode::ByDate), (V{1, 0, 3, 4, 2}));
  // Largest first; equal sizes keep insertion order.
  EXPECT_EQ(View(TZipSortMode::ByCompressedSize), (V{3, 0, 2, 1, 4}));
  EXPECT_EQ(View(TZipSortMode::ByUnCompressedSize), (V{4, 0, 1, 3, 2}));
  // Least compressed (highest percentage) first; rate 0 for an empty uncompressed size.
  EXPECT_EQ(View(TZipSortMode::ByRate), (V{3, 0, 1, 4, 2}));
}

TEST_F(SortedZipTest, DirectoryRefusesASecondEntryAtTheSameOffset) {
  auto dup = std::make_unique<TZipHeaderInfo>();
  dup->LocalHeaderOffset = 200;
  EXPECT_THROW(
      {
        try {
          directory.AddOwned(std::move(dup));
        } catch (const base::EListError& e) {
          EXPECT_STREQ(e.what(), "Duplicate Object index");
          throw;
        }
      },
      base::EListError);
  EXPECT_EQ(directory.Count(), 5);
  // Entries on a later volume sort after every entry of an earlier one.
  auto later = std::make_unique<TZipHeaderInfo>();
  later->DiskNumberStart = 1;
  later->CRC32 = 9;
  directory.AddOwned(std::move(later));
  EXPECT_EQ(directory.Items(directory.Count() - 1)->CRC32, 9u);
}

// Look-ups of entry names compare bytes: names differing only in case are two entries, and a key
// finds only its own name. Views shown to the user keep folding case.
TEST(SortedZipNames, ExactComparisonKeepsNamesThatDifferOnlyInCase) {
  auto entry = [](const char* dir, const char* name) {
    auto e = std::make_unique<TZipHeaderInfo>();
    e->SetDirectory(dir);
    e->SetFileName(name);
    return e;
  };
  std::vector<std::unique_ptr<TZipHeaderInfo>> owned;
  for (auto [dir, name] : {std::pair{"", "makefile"},
                           {"", "Makefile"},
                           {"inc/", "xt_connmark.h"},
                           {"inc/", "xt_CONNMARK.h"},
                           {"Inc/", "xt_connmark.h"}})
    owned.push_back(entry(dir, name));

  TSortedZip exact(TDuplicates::dupError, TZipSortMode::ByName, TNameCompare::Exact);
  for (auto& e : owned) exact.Add(e.get());
  std::vector<std::string> order;
  for (auto* e : exact) order.push_back(e->FullName());
  // Byte order: upper case before lower case.
  EXPECT_EQ(order, (std::vector<std::string>{"Inc/xt_connmark.h", "Makefile", "inc/xt_CONNMARK.h",
                                             "inc/xt_connmark.h", "makefile"}));
  int index;
  for (auto& e : owned) {
    ASSERT_TRUE(exact.Find(e.get(), index)) << e->FullName();
    EXPECT_EQ(exact.Items(index), e.get());
  }
  EXPECT_FALSE(exact.Find(entry("", "MAKEFILE").get(), index));
  auto duplicate = entry("", "Makefile");
  EXPECT_THROW(exact.Add(duplicate.get()), base::EListError) << "a true duplicate";

  // The file and folder name modes compare exactly too.
  TSortedZip byFile(TDuplicates::dupError, TZipSortMode::ByFileName, TNameCompare::Exact);
  byFile.Add(owned[0].get());
  EXPECT_NO_THROW(byFile.Add(owned[1].get()));
  TSortedZip byFolder(TDuplicates::dupError, TZipSortMode::ByDirectoryName, TNameCompare::Exact);
  byFolder.Add(owned[2].get());
  EXPECT_NO_THROW(byFolder.Add(owned[4].get()));

  TSortedZip folded(TDuplicates::dupError, TZipSortMode::ByName);
  folded.Add(owned[0].get());
  EXPECT_THROW(folded.Add(owned[1].get()), base::EListError);
}

// The full-name order is that of Directory + FileName joined, also where two entries split the
// same text at different places, for both ways of comparing names: bytes as unsigned values,
// a to z folded to A to Z (so "_" and "[" fall on either side of the letters), a prefix first.
TEST(SortedZipNames, FullNameOrderIsTheOrderOfTheJoinedNames) {
  const std::pair<const char*, const char*> names[] = {
      {"", "ab"}, {"a/", "b"},   {"a/", "bc"},      {"a/b/", "c"}, {"A/", "B"},  {"a/", ""},
      {"", "a"},  {"ab/", ""},   {"", "a/"},        {"a_/", "x"},  {"A[/", "x"}, {"", "z"},
      {"", "{"},  {"", "a\x7F"}, {"", "a\xC3\xA9"}, {"", ""},      {"a/b/", ""}, {"a/", "B/c"},
  };
  std::vector<std::unique_ptr<TZipHeaderInfo>> entries;
  for (auto [dir, name] : names) {
    entries.push_back(std::make_unique<TZipHeaderInfo>());
    entries.back()->SetDirectory(dir);
    entries.back()->SetFileName(name);
  }
  auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (TNameCompare mode : {TNameCompare::IgnoreCase, TNameCompare::Exact}) {
    TSortedZip list(TDuplicates::dupAccept, TZipSortMode::ByName, mode);
    for (auto& a : entries) {
      for (auto& b : entries) {
        std::string ja = a->FullName(), jb = b->FullName();
        int expected =
            mode == TNameCompare::IgnoreCase ? base::CompareText(ja, jb) : ja.compare(jb);
        EXPECT_EQ(sign(list.Compare(a.get(), b.get())), sign(expected))
            << "'" << ja << "' with '" << jb << "', exact " << (mode == TNameCompare::Exact);
      }
    }
  }
}

// An archive of empty stored entries whose central directory lists them in a shuffled order (as
// some tools write it); with a duplicate, that central record points at the local header of the
// entry listed first, the damage that sends the reader to the local headers.
std::string ShuffledCentralArchive(int count, bool duplicate) {
  base::MemoryStream out;
  std::vector<std::unique_ptr<TZipHeaderInfo>> entries;
  for (int i = 0; i < count; ++i) {
    auto e = std::make_unique<TZipHeaderInfo>();
    e->SetDirectory("d" + std::to_string(i % 7) + "/");
    e->SetFileName("f" + std::to_string((i * 7919) % count) + ".txt");
    e->CompressionMethod = 0;
    e->CRC32 = 0;
    e->SaveLocalToStream(out);
    entries.push_back(std::move(e));
  }
  std::mt19937 rng(99);
  std::shuffle(entries.begin(), entries.end(), rng);
  if (duplicate) entries[count - 5]->LocalHeaderOffset = entries[0]->LocalHeaderOffset;
  TEndCentral end;
  end.CentralDirectoryOffset = out.Position();
  for (auto& e : entries) e->SaveCentralToStream(out);
  end.CentralDirectorySize = out.Position() - end.CentralDirectoryOffset;
  end.TotalEntries = end.EntriesThisDisk = static_cast<std::uint64_t>(count);
  end.SaveToStream(out);
  return std::string(out.Data().begin(), out.Data().end());
}

// A directory read from a shuffled central directory is in archive order, its name view in name
// order, and a duplicate far down the list is still caught (and the local headers read instead).
TEST(SortedZipDirectory, ShuffledCentralDirectoryReadsInArchiveOrder) {
  testsupport::TempDir dir;
  const int count = 3000;
  for (bool duplicate : {false, true}) {
    SCOPED_TRACE(duplicate ? "with a duplicate" : "intact");
    std::string path = dir / (duplicate ? "dup.zip" : "shuffled.zip");
    testsupport::WriteFile(path, ShuffledCentralArchive(count, duplicate));
    for (TZipSortMode mode : {TZipSortMode::ByNone, TZipSortMode::ByName}) {
      TZipReader reader;
      reader.SortMode = mode;
      reader.SetZipName(path);
      reader.LoadZipDirectory();
      ASSERT_EQ(reader.EntryCount(), count);
      EXPECT_EQ(reader.Rebuilt(), duplicate);
      std::vector<std::string> names;
      for (int i = 0; i < count; ++i) {
        if (mode == TZipSortMode::ByNone && i > 0) {
          ASSERT_LT(reader.Entry(i - 1).LocalHeaderOffset, reader.Entry(i).LocalHeaderOffset);
        }
        names.push_back(reader.Entry(i).FullName());
      }
      if (mode == TZipSortMode::ByName) {
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](auto& a, auto& b) { return base::CompareText(a, b) < 0; }));
      }
      // (After the rebuild the duplicate record names the entry it points at; names repeat.)
      if (!duplicate) {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "entry repeated";
      }
    }
  }
}
