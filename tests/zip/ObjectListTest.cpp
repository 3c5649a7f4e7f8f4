// Tests of the object lists: ownership, capacity growth, index errors, neighbours, and the sorted
// list's duplicates policies and binary search.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zip/Exceptions.h"
#include "zip/TObjectList.h"

namespace zip {
namespace {

// A list item that counts how many of its kind are alive, so frees and leaks are visible.
struct Item {
  // Raised in the constructor and lowered in the destructor, so a leak leaves it above zero and a
  // second free drives it below; SetUp zeroes it and TearDown requires zero, which makes every
  // test below also a check of who frees what.
  static inline int live = 0;
  // The error text checked in the Neighbour tests, "tObject TItem not in item list", carries this
  // same name.
  static std::string ClassName() { return "TItem"; }

  // The tag lets two items with equal keys be told apart, so a test can see which of them a list
  // kept and in what order.
  Item(int k, int t = 0) : key(k), tag(t) { ++live; }
  ~Item() { --live; }
  // Without copies each Item is one object, so an identity search and an ownership count can only
  // refer to that object.
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  int key;
  int tag;
};

class ObjectListTest : public ::testing::Test {
 protected:
  // Zeroed again so that a failure in one test does not make every later test fail on the count
  // too.
  void SetUp() override { Item::live = 0; }
  void TearDown() override { EXPECT_EQ(Item::live, 0) << "items leaked or freed twice"; }
};

// Sorted by key; equal keys compare equal.
class KeyList : public TSortedObjectList<Item> {
 public:
  using TSortedObjectList::TSortedObjectList;
  // A three-way answer of -1, 0 or 1; the 0 for equal keys is what the duplicate policies act on.
  int Compare(const Item* a, const Item* b) const override {
    return a->key < b->key ? -1 : a->key > b->key ? 1 : 0;
  }
};

// Sorted by key with a comparison that never says equal (a tie counts as "before").
class NeverEqualList : public TSortedObjectList<Item> {
 public:
  using TSortedObjectList::TSortedObjectList;
  // A tie answers -1, so no two items ever compare equal: in the tests below, every policy keeps
  // every item, and equal keys stay in insertion order after their equals.
  int Compare(const Item* a, const Item* b) const override { return a->key > b->key ? 1 : -1; }
};

// Reduces a list to (key, tag) pairs in its iteration order, so one comparison checks both the
// order and which objects are present.
template <class List>
std::vector<std::pair<int, int>> KeysAndTags(const List& list) {
  std::vector<std::pair<int, int>> out;
  for (const Item* item : list) out.emplace_back(item->key, item->tag);
  return out;
}

// Returns the text of an EListError thrown by action, or a marker when nothing was thrown; any
// other exception type escapes and fails the test.
std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::EListError& e) {
    return e.what();
  }
  return "<no EListError>";
}

using ObjectList = ObjectListTest;
using SortedObjectList = ObjectListTest;

// Both appending and inserting at the front grow the same way: from 0 to 4, then 8, then 16, then
// by 16 at a time, so 70 items pass through 32, 48, 64 and 80.
TEST_F(ObjectList, CapacityGrowsBy4Then8Then16) {
  for (bool viaInsert : {false, true}) {
    TObjectList<Item> list;
    std::vector<int> capacities;
    for (int i = 0; i < 70; ++i) {
      if (viaInsert)
        list.Insert(0, new Item(i));
      else
        list.Add(new Item(i));
      // Records a capacity only when it changes, giving the list of steps.
      if (capacities.empty() || capacities.back() != list.Capacity())
        capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32, 48, 64, 80})) << "insert " << viaInsert;
  }
  // Growth continues from a capacity set by hand: 5 to 8 grows by 8, above 8 by 16.
  for (auto [start, grown] : {std::pair{5, 13}, {8, 16}, {9, 25}, {3, 7}}) {
    TObjectList<Item> list;
    list.SetCapacity(start);
    // One item more than the capacity forces exactly one growth: from 3 the fourth add grows by 4
    // to 7, from 5 the sixth grows by 8 to 13, from 9 the tenth grows by 16 to 25.
    for (int i = 0; i <= start; ++i) list.Add(new Item(i));
    EXPECT_EQ(list.Capacity(), grown) << "from " << start;
  }
}

TEST_F(ObjectList, CapacityOutsideCountAndMaximumIsRefused) {
  TObjectList<Item> list;
  for (int i = 0; i < 3; ++i) list.Add(new Item(i));
  // A capacity below Count is refused, and the message carries the value that was asked for.
  EXPECT_EQ(ErrorText([&] { list.SetCapacity(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorText([&] { list.SetCapacity(TObjectList<Item>::kMaxCapacity + 1); }),
            "List index out of bounds (536870911)");
  // A capacity equal to Count is accepted and keeps every item.
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(ObjectList, BadIndexRaisesListErrorWithTheIndex) {
  TObjectList<Item> list;
  // With three items, Items, the index operator, Put, Delete and Extract take 0 to 2, while Insert
  // also takes 3, the end of the list.
  for (int i = 0; i < 3; ++i) list.Add(new Item(i));
  Item spare(99);
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {"Items(-1)", [&] { list.Items(-1); }, "List index out of bounds (-1)"},
      {"Items(3)", [&] { list.Items(3); }, "List index out of bounds (3)"},
      {"[5]", [&] { (void)list[5]; }, "List index out of bounds (5)"},
      {"Insert(4)", [&] { list.Insert(4, &spare); }, "List index out of bounds (4)"},
      {"Insert(-1)", [&] { list.Insert(-1, &spare); }, "List index out of bounds (-1)"},
      {"Put(3)", [&] { list.Put(3, &spare); }, "List index out of bounds (3)"},
      {"Delete(3)", [&] { list.Delete(3); }, "List index out of bounds (3)"},
      {"Extract(-2)", [&] { list.Extract(-2); }, "List index out of bounds (-2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.action), c.text) << c.what;
  // Each refused call leaves the list as it was; none of them took spare.
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(ObjectList, AddInsertAndIdentitySearch) {
  TObjectList<Item> list;
  Item* a = new Item(1);
  Item* b = new Item(2);
  Item* c = new Item(3);
  Item* d = new Item(4);
  // Add returns the index where the item landed.
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(b), 1);
  list.Insert(0, c);             // c a b
  list.Insert(list.Count(), d);  // c a b d
  EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{3, 0}, {1, 0}, {2, 0}, {4, 0}}));
  EXPECT_EQ(list.IndexOf(b), 2);
  // IndexOf compares pointers, so an equal-looking object that is not in the list is not found.
  Item lookalike(2);  // same value, different object
  EXPECT_EQ(list.IndexOf(&lookalike), -1);
  // A null item is stored like any other and can be searched for.
  EXPECT_EQ(list.Add(nullptr), 4);
  EXPECT_EQ(list.IndexOf(nullptr), 4);
}

TEST_F(ObjectList, Neighbour) {
  // Neighbour with a null start begins from an end: forward gives the first item and backward the
  // last; stepping past either end gives null.
  TObjectList<Item> list;
  Item* a = new Item(1);
  Item* b = new Item(2);
  Item* c = new Item(3);
  for (Item* i : {a, b, c}) list.Add(i);
  struct Case {
    Item* from;
    bool forward;
    Item* expected;
  } cases[] = {
      {nullptr, true, a}, {nullptr, false, c}, {a, true, b},        {b, true, c},
      {c, true, nullptr}, {c, false, b},       {a, false, nullptr},
  };
  for (const Case& k : cases)
    EXPECT_EQ(list.Neighbour(k.from, k.forward), k.expected)
        << (k.from ? k.from->key : 0) << " forward " << k.forward;

  // On an empty list both directions give null rather than an error.
  TObjectList<Item> empty;
  EXPECT_EQ(empty.Neighbour(nullptr, true), nullptr);
  EXPECT_EQ(empty.Neighbour(nullptr, false), nullptr);

  // An item not in the list is an error, not a null answer.
  Item stranger(7);
  EXPECT_EQ(ErrorText([&] { list.Neighbour(&stranger, true); }), "tObject TItem not in item list");
}

// The owning list frees an item whenever it removes it (Delete, a replacing Put, a shrinking
// SetCount, Clear, the destructor); only Extract hands one over unfreed.
TEST_F(ObjectList, OwningListFreesItsItemsAndOthersDoNot) {
  {
    TObjectList<Item> list;
    for (int i = 0; i < 5; ++i) list.Add(new Item(i));
    list.Delete(0);
    EXPECT_EQ(Item::live, 4);
    list.Put(0, new Item(10));  // frees the item it replaces
    EXPECT_EQ(Item::live, 4);
    // Putting the item that is already in the slot must not free it, or the slot would point at
    // freed memory.
    list.Put(0, list[0]);  // putting the same item back keeps it
    EXPECT_EQ(list[0]->key, 10);
    // After the extract, three remain in the list and one sits in taken, so four are alive; the
    // unique_ptr frees it when the block ends.
    std::unique_ptr<Item> taken(list.Extract(1));
    EXPECT_EQ(Item::live, 4);
    // Three items to one frees the two cut off: one left in the list plus taken makes two.
    list.SetCount(1);  // drops and frees two
    EXPECT_EQ(Item::live, 2);
    list.SetCount(3);  // grows with empty slots
    EXPECT_EQ(list[2], nullptr);
    list.Clear();
    EXPECT_EQ(Item::live, 1);
    EXPECT_EQ(list.Count(), 0);
    // Clear also gives up the storage, taking capacity back to 0.
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(new Item(20));  // freed by the destructor
  }
  EXPECT_EQ(Item::live, 0);

  std::vector<std::unique_ptr<Item>> owned;
  for (int i = 0; i < 5; ++i) owned.push_back(std::make_unique<Item>(i));
  {
    // Built with false, the list owns nothing: none of the removal calls below frees anything, so
    // all five items outlive it.
    TObjectList<Item> index(false);
    EXPECT_FALSE(index.OwnsItems());
    for (auto& item : owned) index.Add(item.get());
    index.Delete(0);
    index.Put(0, owned[0].get());
    index.SetCount(2);
    index.Clear();
    for (auto& item : owned) index.Add(item.get());
  }
  EXPECT_EQ(Item::live, 5);
}

TEST_F(SortedObjectList, DuplicatePolicies) {
  // (key, tag) in insertion order.
  const std::vector<std::pair<int, int>> input = {{5, 0}, {1, 1}, {3, 2}, {1, 3}, {5, 4}, {1, 5}};
  {
    // Add answers 0 for every item here, so a rejection shows only as an unchanged Count.
    KeyList list(TDuplicates::dupIgnore);
    std::vector<std::unique_ptr<Item>> rejected;
    for (auto [k, t] : input) {
      auto* item = new Item(k, t);
      int before = list.Count();
      EXPECT_EQ(list.Add(item), 0);
      // A duplicate the list ignored is not owned by it; without this the TearDown count would
      // report a leak. Three of the six are refused: (1,3), (5,4) and (1,5).
      if (list.Count() == before) rejected.emplace_back(item);  // left out: still ours
    }
    EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {5, 0}}));
    EXPECT_EQ(rejected.size(), 3u);
  }
  {
    // Accepting duplicates, each new equal key lands in front of the earlier ones.
    KeyList list(TDuplicates::dupAccept);
    for (auto [k, t] : input) list.Add(new Item(k, t));
    // Each equal key goes before the earlier ones: reverse insertion order.
    EXPECT_EQ(KeysAndTags(list),
              (std::vector<std::pair<int, int>>{{1, 5}, {1, 3}, {1, 1}, {3, 2}, {5, 4}, {5, 0}}));
  }
  {
    KeyList list(TDuplicates::dupError);
    for (int i = 0; i < 3; ++i) list.Add(new Item(input[i].first, input[i].second));
    auto duplicate = std::make_unique<Item>(1, 3);
    // The refused item stays the caller's; with AddOwned the TearDown count requires that the
    // refused item not leak.
    EXPECT_EQ(ErrorText([&] { list.Add(duplicate.get()); }), "Duplicate Object index");
    EXPECT_EQ(ErrorText([&] { list.AddOwned(std::make_unique<Item>(5, 9)); }),
              "Duplicate Object index");
    EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {5, 0}}));
  }
}

// AddOwned answers whether the item was placed and frees one it did not take: one item alive, the
// first one kept.
TEST_F(SortedObjectList, AddOwnedFreesAnIgnoredDuplicate) {
  KeyList list(TDuplicates::dupIgnore);
  EXPECT_TRUE(list.AddOwned(std::make_unique<Item>(2, 0)));
  EXPECT_FALSE(list.AddOwned(std::make_unique<Item>(2, 1)));
  EXPECT_EQ(Item::live, 1);
  EXPECT_EQ(list[0]->tag, 0);
}

TEST_F(SortedObjectList, NeverEqualComparisonKeepsInsertionOrder) {
  for (TDuplicates policy :
       {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
    // The comparison never reports equality, so no policy finds a duplicate and all six items stay
    // in the list.
    NeverEqualList list(policy);
    const std::pair<int, int> input[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {2, 4}, {0, 5}};
    for (auto [k, t] : input) list.Add(new Item(k, t));
    EXPECT_EQ(KeysAndTags(list),
              (std::vector<std::pair<int, int>>{{0, 5}, {1, 1}, {1, 3}, {2, 0}, {2, 2}, {2, 4}}))
        << "policy " << static_cast<int>(policy);
  }
}

// Find answers whether the key is present and sets index to where it is or would be inserted; in a
// run of equals that is the first of them, for example 3 in 1,3,3,3,5 gives 1 and 4 gives 4.
TEST_F(SortedObjectList, FindGivesTheInsertionPoint) {
  KeyList accept(TDuplicates::dupAccept);
  KeyList ignore(TDuplicates::dupIgnore);
  for (int k : {1, 3, 3, 3, 5}) accept.Add(new Item(k));
  for (int k : {1, 3, 5}) ignore.Add(new Item(k));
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
  for (const Case& c : cases) {
    Item key(c.key);
    int index = -99;
    EXPECT_EQ(c.list->Find(&key, index), c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key << (c.list == &accept ? " accept" : " ignore");
  }
  KeyList empty(TDuplicates::dupAccept);
  Item key(1);
  int index = -99;
  // An empty list still sets the index, to 0.
  EXPECT_FALSE(empty.Find(&key, index));
  EXPECT_EQ(index, 0);
}

TEST_F(SortedObjectList, RandomInsertsMatchAModel) {
  std::mt19937 rng(12345);
  for (TDuplicates policy : {TDuplicates::dupIgnore, TDuplicates::dupAccept}) {
    KeyList list(policy);
    std::vector<std::pair<int, int>> model;
    for (int tag = 0; tag < 300; ++tag) {
      int key = static_cast<int>(rng() % 40);
      // The model puts a new key in front of its equals, as dupAccept does, and leaves it out
      // under dupIgnore when the key is present.
      auto at = std::lower_bound(model.begin(), model.end(), key,
                                 [](const auto& e, int k) { return e.first < k; });
      bool present = at != model.end() && at->first == key;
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
      // A different seed for each policy, so each one sees its own sequence.
      std::mt19937 rng(2024 + static_cast<int>(policy));
      std::unique_ptr<TSortedObjectList<Item>> list;
      if (neverEqual)
        list = std::make_unique<NeverEqualList>(policy);
      else
        list = std::make_unique<KeyList>(policy);
      std::vector<std::pair<int, int>> model;
      const int n = 6000;
      for (int tag = 0; tag < n; ++tag) {
        // Eight phases of 750 inserts: phases 0, 3 and 6 draw random keys, phases 1, 4 and 7 count
        // upward, phase 2 draws multiples of 60 for many duplicates, and phase 5 counts down, for
        // example tag 3800 giving key 2200.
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
        // With the never-equal comparison nothing is ever present, so Find answers false while its
        // index points after the equal keys.
        bool present = !neverEqual && at != model.end() && at->first == key;
        Item probe(key);
        int index = -1;
        // The search comes before each insert, so it runs while earlier inserts may still be
        // waiting to be placed.
        ASSERT_EQ(list->Find(&probe, index), present) << "tag " << tag;
        ASSERT_EQ(index, at - model.begin()) << "tag " << tag;
        auto item = std::make_unique<Item>(key, tag);
        // Under dupError a present key throws, and the item stays in the unique_ptr, which frees
        // it.
        if (present && policy == TDuplicates::dupError) {
          ASSERT_EQ(ErrorText([&] { list->Add(item.get()); }), "Duplicate Object index");
        } else {
          ASSERT_EQ(list->AddOwned(std::move(item)), !present || policy == TDuplicates::dupAccept);
          if (!present || policy == TDuplicates::dupAccept) model.insert(at, {key, tag});
        }
        ASSERT_EQ(list->Count(), static_cast<int>(model.size()));
        // An occasional full read by index, at tags 0, 997, 1994 and so on, mixes reads into the
        // stream of inserts.
        if (tag % 997 == 0) {
          ASSERT_EQ(KeysAndTags(*list), model) << "tag " << tag;
        }
      }
      ASSERT_EQ(KeysAndTags(*list), model);
    }
  }
}

// Items not yet placed are still the list's: counted, found by index, freed by Clear, Delete and
// the destructor, and kept by a list that does not own them.
TEST_F(SortedObjectList, ItemsWaitingToBePlacedAreOwnedAndReachable) {
  {
    KeyList list(TDuplicates::dupAccept);
    // Descending keys each go to the front; Count, First and Last must already reflect them.
    for (int k = 400; k > 0; --k) list.Add(new Item(k));  // every one lands at the front
    EXPECT_EQ(list.Count(), 400);
    EXPECT_EQ(list.First()->key, 1);
    EXPECT_EQ(list.Last()->key, 400);
    // Deleting index 0 frees the item with key 1.
    list.Delete(0);
    EXPECT_EQ(Item::live, 399);
    for (int k = 300; k > 0; --k) list.Add(new Item(k));
    list.Clear();
    EXPECT_EQ(Item::live, 0);
    for (int k = 300; k > 0; --k) list.Add(new Item(k));  // freed by the destructor unread
  }
  EXPECT_EQ(Item::live, 0);
  std::vector<std::unique_ptr<Item>> owned;
  for (int k = 300; k > 0; --k) owned.push_back(std::make_unique<Item>(k));
  {
    // The second argument makes the sorted list non-owning, so the items outlive it; the last
    // item, key 1, sorts first.
    KeyList view(TDuplicates::dupAccept, false);
    for (auto& item : owned) view.Add(item.get());
    EXPECT_EQ(view.IndexOf(owned.back().get()), 0);
  }
  EXPECT_EQ(Item::live, 300);
}

TEST_F(SortedObjectList, PutInsertAndIndexOf) {
  KeyList list(TDuplicates::dupAccept);
  // A sorted list refuses Put, since it would bypass the ordering.
  EXPECT_EQ(ErrorText([&] { list.Put(0, nullptr); }), "Cannot <Put> an Object in a sorted list!");
  Item* three = new Item(3);
  // Insert ignores its index, out of range or not, and places the item by its key.
  list.Insert(-7, three);  // the index is ignored
  list.Insert(1000, new Item(1));
  list.Insert(0, new Item(5));
  EXPECT_EQ(KeysAndTags(list), (std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {5, 0}}));

  // IndexOf searches by key, not identity.
  Item lookalike(3);
  // Unlike the unsorted list, IndexOf here searches by key, so an equal-keyed object that is not
  // in the list is still found at the position of its equal.
  Item absent(4);
  EXPECT_EQ(list.IndexOf(three), 1);
  EXPECT_EQ(list.IndexOf(&lookalike), 1);
  EXPECT_EQ(list.IndexOf(&absent), -1);
  EXPECT_EQ(list.Neighbour(three, true)->key, 5);
  EXPECT_EQ(list.Neighbour(three, false)->key, 1);
  EXPECT_EQ(ErrorText([&] { list.Neighbour(&absent, true); }), "tObject TItem not in item list");

  // Sorted inserts grow the capacity the same way as appends.
  for (int i = 0; i < 6; ++i) list.Add(new Item(i));
  // Nine items: the first three filled a capacity of 4, and the next six grew it to 8 and then 16.
  EXPECT_EQ(list.Count(), 9);
  EXPECT_EQ(list.Capacity(), 16);
}

}  // namespace
}  // namespace zip
