// Tests of the sorted object list: ownership, index errors, duplicates policies and binary search.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "zip/TSortedObjectList.h"

namespace zip {
namespace {

// A list item that counts how many of its kind are alive, so frees and leaks are visible.
struct Item {
  // Counts constructions minus destructions. The fixture resets it before each test and expects
  // zero afterwards, so every item a test makes must be freed exactly once by the end of the body.
  static inline int live = 0;

  Item(int k, int t = 0) : key(k), tag(t) { ++live; }
  ~Item() { --live; }
  // Copying is deleted so the count stays one per object; items only travel as pointers.
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  int key;
  int tag;
};

class ObjectListTest : public ::testing::Test {
 protected:
  void SetUp() override { Item::live = 0; }
  // This runs after the test body's locals are destroyed, so items in test vectors and lists are
  // already gone; a positive count means a leak, a negative one a double free.
  void TearDown() override { EXPECT_EQ(Item::live, 0) << "items leaked or freed twice"; }
};

// Sorted by key; equal keys compare equal.
class KeyList : public TSortedObjectList<Item> {
 public:
  using TSortedObjectList::TSortedObjectList;
  int Compare(const Item* a, const Item* b) const override {
    // The result is three-way, so equal keys give 0 and the duplicates policy applies to them.
    return a->key < b->key ? -1 : a->key > b->key ? 1 : 0;
  }
};

// Sorted by key with a comparison that never says equal (a tie counts as "before").
class NeverEqualList : public TSortedObjectList<Item> {
 public:
  using TSortedObjectList::TSortedObjectList;
  // Equal keys give -1, so a search never reports a match; the tests expect a new key to go after
  // its equals and no duplicates policy to take effect.
  int Compare(const Item* a, const Item* b) const override { return a->key > b->key ? 1 : -1; }
};

template <class List>
std::vector<std::pair<int, int>> KeysAndTags(const List& list) {
  std::vector<std::pair<int, int>> out;
  // Walks the list in its sorted order, so the result compares directly with expected sequences.
  for (const Item* item : list) out.emplace_back(item->key, item->tag);
  return out;
}

// Returns the message of an EListError thrown by the action, or a sentinel text if none was
// thrown; other exception types propagate to the test.
std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::EListError& e) {
    return e.what();
  }
  return "<no EListError>";
}

using SortedObjectList = ObjectListTest;

TEST_F(SortedObjectList, BadIndexRaisesListErrorWithTheIndex) {
  KeyList list(TDuplicates::dupAccept);
  // AddOwned hands the items to the list, which must free them by the end of the test.
  for (int i = 0; i < 3; ++i) list.AddOwned(std::make_unique<Item>(i));
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {"Items(-1)", [&] { list.Items(-1); }, "List index out of bounds (-1)"},
      {"Items(3)", [&] { list.Items(3); }, "List index out of bounds (3)"},
      {"[5]", [&] { (void)list[5]; }, "List index out of bounds (5)"},
  };
  // Each message carries the bad index; the count check shows a failed access leaves all three
  // items in place.
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.action), c.text) << c.what;
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(SortedObjectList, FreesTheItemsItOwnsAndNoOthers) {
  std::vector<std::unique_ptr<Item>> kept;
  for (int i = 0; i < 5; ++i) kept.push_back(std::make_unique<Item>(i));
  {
    KeyList list(TDuplicates::dupAccept);
    for (int i = 0; i < 5; ++i) list.AddOwned(std::make_unique<Item>(10 + i));
    // Add only stores the pointer; these five stay owned by kept.
    for (auto& item : kept) list.Add(item.get());
    EXPECT_EQ(list.Count(), 10);
    // Ten live: the five in kept plus the five the list owns.
    EXPECT_EQ(Item::live, 10);
  }
  // The list's destructor freed only the five it was given through AddOwned.
  EXPECT_EQ(Item::live, 5);
}

TEST_F(SortedObjectList, DuplicatePolicies) {
  // (key, tag) in insertion order.
  const std::vector<std::pair<int, int>> input = {{5, 0}, {1, 1}, {3, 2}, {1, 3}, {5, 4}, {1, 5}};
  {
    // Worked example: with dupIgnore the first item of each key wins, so 5/0, 1/1 and 3/2 stay,
    // and 1/3, 5/4 and 1/5 are refused.
    KeyList list(TDuplicates::dupIgnore);
    std::vector<std::unique_ptr<Item>> kept, rejected;
    for (auto [k, t] : input) {
      auto item = std::make_unique<Item>(k, t);
      const int before = list.Count();
      // Add returns whether the item went in. A refused item is not stored, so the test keeps it
      // alive and frees it through rejected.
      const bool placed = list.Add(item.get());
      EXPECT_EQ(placed, list.Count() > before);
      if (placed)
        kept.push_back(std::move(item));
      else
        rejected.push_back(std::move(item));  // left out
    }
    EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {5, 0}}));
    EXPECT_EQ(rejected.size(), 3u);
  }
  {
    KeyList list(TDuplicates::dupAccept);
    // Worked example: the key-1 items arrive with tags 1, 3, 5, and each goes in front of its
    // equals, giving 5, 3, 1.
    for (auto [k, t] : input) list.AddOwned(std::make_unique<Item>(k, t));
    // Each equal key goes before the earlier ones: reverse insertion order.
    EXPECT_EQ(KeysAndTags(list),
              (std::vector<std::pair<int, int>>{{1, 5}, {1, 3}, {1, 1}, {3, 2}, {5, 4}, {5, 0}}));
  }
  {
    KeyList list(TDuplicates::dupError);
    for (int i = 0; i < 3; ++i)
      list.AddOwned(std::make_unique<Item>(input[i].first, input[i].second));
    auto duplicate = std::make_unique<Item>(1, 3);
    // Under dupError, Add of a duplicate throws; the item stays owned by duplicate.
    EXPECT_EQ(ErrorText([&] { list.Add(duplicate.get()); }), "Duplicate Object index");
    // The TearDown count requires the item handed to a throwing AddOwned to be freed as well.
    EXPECT_EQ(ErrorText([&] { list.AddOwned(std::make_unique<Item>(5, 9)); }),
              "Duplicate Object index");
    EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {5, 0}}));
  }
}

TEST_F(SortedObjectList, AddOwnedFreesAnIgnoredDuplicate) {
  KeyList list(TDuplicates::dupIgnore);
  EXPECT_TRUE(list.AddOwned(std::make_unique<Item>(2, 0)));
  // With dupIgnore, AddOwned returns false and frees the refused item, so one item stays live and
  // it keeps tag 0.
  EXPECT_FALSE(list.AddOwned(std::make_unique<Item>(2, 1)));
  EXPECT_EQ(Item::live, 1);
  EXPECT_EQ(list[0]->tag, 0);
}

TEST_F(SortedObjectList, NeverEqualComparisonKeepsInsertionOrder) {
  // No comparison reports equality, so all three policies must give the same result.
  for (TDuplicates policy :
       {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
    NeverEqualList list(policy);
    const std::pair<int, int> input[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {2, 4}, {0, 5}};
    for (auto [k, t] : input) list.AddOwned(std::make_unique<Item>(k, t));
    // Keys ascend, while equal keys stay in arrival order: key 2 holds tags 0, 2 and 4.
    EXPECT_EQ(KeysAndTags(list),
              (std::vector<std::pair<int, int>>{{0, 5}, {1, 1}, {1, 3}, {2, 0}, {2, 2}, {2, 4}}))
        << "policy " << static_cast<int>(policy);
  }
}

// Find reports whether the key is present. It sets index to the first equal item or, when the key
// is absent, to the position where it would be inserted.
TEST_F(SortedObjectList, FindGivesTheInsertionPoint) {
  KeyList accept(TDuplicates::dupAccept);
  KeyList ignore(TDuplicates::dupIgnore);
  for (int k : {1, 3, 3, 3, 5}) accept.AddOwned(std::make_unique<Item>(k));
  for (int k : {1, 3, 5}) ignore.AddOwned(std::make_unique<Item>(k));
  struct Case {
    const KeyList* list;
    int key;
    bool found;
    int index;
  } cases[] = {
      {&accept, 0, false, 0}, {&accept, 1, true, 0},  {&accept, 3, true, 1},
      {&accept, 4, false, 4}, {&accept, 5, true, 4},  {&accept, 9, false, 5},
      {&ignore, 0, false, 0}, {&ignore, 3, true, 1},  {&ignore, 4, false, 2},
      {&ignore, 5, true, 2},  {&ignore, 6, false, 3},
  };
  // Worked example: in accept (1,3,3,3,5), key 3 is found at 1, the first of three. Key 4 is
  // absent with insertion point 4, and key 9 points past the end at 5.
  for (const Case& c : cases) {
    Item key(c.key);
    int index = -99;
    EXPECT_EQ(c.list->Find(&key, index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key << (c.list == &accept ? " accept" : " ignore");
  }
  // An empty list reports not found and sets index to 0 rather than leaving it at -99.
  KeyList empty(TDuplicates::dupAccept);
  Item key(1);
  int index = -99;
  EXPECT_FALSE(empty.Find(&key, index));
  EXPECT_EQ(index, 0);
}

TEST_F(SortedObjectList, RandomInsertsMatchAModel) {
  // The fixed seed keeps the run reproducible; 300 keys drawn from 40 values make most inserts
  // duplicates.
  std::mt19937 rng(12345);
  for (TDuplicates policy : {TDuplicates::dupIgnore, TDuplicates::dupAccept}) {
    KeyList list(policy);
    std::vector<std::pair<int, int>> model;
    for (int tag = 0; tag < 300; ++tag) {
      int key = static_cast<int>(rng() % 40);
      auto at = std::lower_bound(model.begin(), model.end(), key,
                                 [](const auto& e, int k) { return e.first < k; });
      bool present = at != model.end() && at->first == key;
      // The model places a key before its equals, as dupAccept does. Under dupIgnore a present key
      // is skipped, and AddOwned must return false for it.
      if (policy == TDuplicates::dupAccept || !present) model.insert(at, {key, tag});
      EXPECT_EQ(list.AddOwned(std::make_unique<Item>(key, tag)),
                policy == TDuplicates::dupAccept || !present);
    }
    ASSERT_EQ(KeysAndTags(list), model) << "policy " << static_cast<int>(policy);
  }
}

// Thousands of inserts in mixed order (random stretches, ascending stretches, a descending one)
// with a search before each, answered while inserted items may still wait to be placed, and now
// and then a read by index: every answer and the final order match a model that inserts one at a
// time, for every policy and for both kinds of comparison.
TEST_F(SortedObjectList, LargeMixedInsertsMatchAModel) {
  for (bool neverEqual : {false, true}) {
    for (TDuplicates policy :
         {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
      SCOPED_TRACE(::testing::Message()
                   << "never equal " << neverEqual << ", policy " << static_cast<int>(policy));
      std::mt19937 rng(2024 + static_cast<int>(policy));
      std::unique_ptr<TSortedObjectList<Item>> list;
      if (neverEqual)
        list = std::make_unique<NeverEqualList>(policy);
      else
        list = std::make_unique<KeyList>(policy);
      std::vector<std::pair<int, int>> model;
      const int n = 6000;
      for (int tag = 0; tag < n; ++tag) {
        // There are eight phases of 750 inserts. Phases 0, 3 and 6 draw random keys below 3000,
        // and phases 1, 4 and 7 ascend with tag % 3000. Phase 5 descends (tag 3750 gives 2250),
        // and phase 2 draws from 50 multiples of 60, mostly duplicates.
        int phase = tag / 750;
        int key = phase % 3 == 0   ? static_cast<int>(rng() % 3000)
                  : phase % 3 == 1 ? tag % 3000
                  : phase == 5     ? n - tag
                                   : static_cast<int>(rng() % 50) * 60;
        // Equal keys go before their equals, or after them with a comparison that never says
        // equal (it has no equals to find).
        auto at = neverEqual ? std::upper_bound(model.begin(), model.end(), key,
                                                [](int k, const auto& e) { return k < e.first; })
                             : std::lower_bound(model.begin(), model.end(), key,
                                                [](const auto& e, int k) { return e.first < k; });
        // Only the three-way comparison can find a key, so for the never-equal list the expected
        // answer is always false.
        bool present = !neverEqual && at != model.end() && at->first == key;
        Item probe(key);
        int index = -1;
        ASSERT_EQ(list->Find(&probe, index), present) << "tag " << tag;
        // Before every insert, Find must give the model's insertion point, not just report
        // presence.
        ASSERT_EQ(index, at - model.begin()) << "tag " << tag;
        auto item = std::make_unique<Item>(key, tag);
        // Add is used instead of AddOwned so the item stays with its unique_ptr and is freed at
        // the end of the iteration after the throw.
        if (present && policy == TDuplicates::dupError) {
          ASSERT_EQ(ErrorText([&] { list->Add(item.get()); }), "Duplicate Object index");
        } else {
          ASSERT_EQ(list->AddOwned(std::move(item)), !present || policy == TDuplicates::dupAccept);
          if (!present || policy == TDuplicates::dupAccept) model.insert(at, {key, tag});
        }
        ASSERT_EQ(list->Count(), static_cast<int>(model.size()));
        // A full order check every 997 inserts, starting at tag 0, catches a divergence mid-run;
        // the final check covers the end.
        if (tag % 997 == 0) {
          ASSERT_EQ(KeysAndTags(*list), model) << "tag " << tag;
        }
      }
      ASSERT_EQ(KeysAndTags(*list), model);
    }
  }
}

// Items not yet placed are still the list's: counted, found by index and by search, freed by
// the destructor, and kept by a list that does not own them.
TEST_F(SortedObjectList, ItemsWaitingToBePlacedAreOwnedAndReachable) {
  {
    KeyList list(TDuplicates::dupAccept);
    // Keys descend, so each new item belongs before all the others.
    for (int k = 400; k > 0; --k) list.AddOwned(std::make_unique<Item>(k));  // all at the front
    EXPECT_EQ(list.Count(), 400);
    Item probe(2);
    int index = -1;
    // Key 2 is found at index 1 straight after the inserts, with key 1 ahead of it.
    EXPECT_TRUE(list.Find(&probe, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.Items(0)->key, 1);
    EXPECT_EQ(list.Items(399)->key, 400);
    // These 300 are added and then freed by the destructor with no read in between.
    for (int k = 300; k > 0; --k) list.AddOwned(std::make_unique<Item>(k));  // freed unread
  }
  EXPECT_EQ(Item::live, 0);
  std::vector<std::unique_ptr<Item>> owned;
  for (int k = 300; k > 0; --k) owned.push_back(std::make_unique<Item>(k));
  {
    KeyList view(TDuplicates::dupAccept);
    for (auto& item : owned) view.Add(item.get());
    // owned runs from key 300 down to 1, so its last item, key 1, must come first in the view.
    EXPECT_EQ(view.Items(0), owned.back().get());
  }
  // The non-owning view freed none of the 300; they die with owned when the test ends.
  EXPECT_EQ(Item::live, 300);
}

}  // namespace
}  // namespace zip
