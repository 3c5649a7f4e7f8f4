// TObjectList: an ordered list of object pointers that owns (frees) its items unless told not to;
// TSortedObjectList: the same, kept in the order of a comparison, with a duplicates policy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "zip/Exceptions.h"

namespace zip {

template <class T>
class TObjectList {
 public:
  static constexpr int kMaxCapacity = 536870910;

  explicit TObjectList(bool ownsItems = true) : owns_(ownsItems) {}
  virtual ~TObjectList() { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int Count() const { return static_cast<int>(items_.size() + pendingCount_); }
  // The capacity the list reports: it grows by 4, 8 or 16 slots when an add finds it full. The
  // storage underneath grows geometrically, so adding stays amortised constant time.
  int Capacity() const { return capacity_; }
  bool OwnsItems() const { return owns_; }
  void SetOwnsItems(bool owns) { owns_ = owns; }

  // The item at index; throws EListError for an index outside 0 to Count - 1.
  T* Items(int index) const {
    CheckIndex(index, Count() - 1);
    return Ordered()[static_cast<std::size_t>(index)];
  }
  T* operator[](int index) const { return Items(index); }

  // Appends item (owned from now on by an owning list) and returns its index.
  virtual int Add(T* item) {
    GrowIfFull();
    Ordered();
    items_.push_back(item);
    return Count() - 1;
  }
  // Inserts at index 0 to Count; later items move up. Throws EListError for a bad index.
  virtual void Insert(int index, T* item) {
    CheckIndex(index, Count());
    InsertAt(index, item);
  }
  // Replaces the item at index, freeing the old one in an owning list.
  virtual void Put(int index, T* item) {
    CheckIndex(index, Count() - 1);
    Ordered();
    T*& slot = items_[static_cast<std::size_t>(index)];
    if (slot != item) FreeItem(slot);
    slot = item;
  }
  // Position of this very object (identity), -1 when absent.
  virtual int IndexOf(const T* item) const {
    const std::vector<T*>& items = Ordered();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return static_cast<int>(i);
    return -1;
  }
  // Removes every item (freeing them in an owning list); count and capacity become 0.
  virtual void Clear() {
    for (T* item : items_) FreeItem(item);
    for (const auto& run : runs_)
      for (T* item : run) FreeItem(item);
    items_.clear();
    items_.shrink_to_fit();
    runs_.clear();
    pendingCount_ = 0;
    capacity_ = 0;
  }
  // Removes the item at index and frees it in an owning list.
  void Delete(int index) {
    T* item = Extract(index);
    FreeItem(item);
  }
  // Removes the item at index without freeing it; the caller owns it.
  T* Extract(int index) {
    T* item = Items(index);
    items_.erase(items_.begin() + index);
    return item;
  }
  T* First() const { return Count() == 0 ? nullptr : Ordered().front(); }
  T* Last() const { return Count() == 0 ? nullptr : Ordered().back(); }
  // The item after (forward) or before item; with no item, the first or the last. Null beyond
  // the ends. Throws EListError "tObject <class> not in item list" for an item not in the list.
  T* Neighbour(const T* item, bool forward) const {
    if (!item) return forward ? First() : Last();
    int i = IndexOf(item);
    if (i < 0) throw base::EListError("tObject " + ClassName() + " not in item list");
    i += forward ? 1 : -1;
    return (i < 0 || i >= Count()) ? nullptr : Ordered()[static_cast<std::size_t>(i)];
  }
  // Capacity below the count or above the maximum throws EListError.
  void SetCapacity(int capacity) {
    if (capacity < Count() || capacity > kMaxCapacity)
      throw base::EListError(base::ListIndexText(capacity));
    capacity_ = capacity;
  }
  // Grows with null slots or shrinks (freeing the dropped items in an owning list).
  void SetCount(int count) {
    if (count < 0 || count > kMaxCapacity) throw base::EListError(base::ListIndexText(count));
    Ordered();
    while (Count() > count) {
      FreeItem(items_.back());
      items_.pop_back();
    }
    if (count > capacity_) SetCapacity(count);
    items_.resize(static_cast<std::size_t>(count), nullptr);
  }

  auto begin() const { return Ordered().begin(); }
  auto end() const { return Ordered().end(); }

 protected:
  virtual void FreeItem(T* item) {
    if (owns_) delete item;
  }
  static void CheckIndex(int index, int last) {
    if (index < 0 || index > last) throw base::EListError(base::ListIndexText(index));
  }
  static std::string ClassName() {
    if constexpr (requires { T::ClassName(); }) return T::ClassName();
    return typeid(T).name();
  }
  void InsertAt(int index, T* item) {
    GrowIfFull();
    Ordered();
    items_.insert(items_.begin() + index, item);
  }
  void GrowIfFull() {
    if (Count() < capacity_) return;
    int delta = capacity_ > 8 ? 16 : capacity_ > 4 ? 8 : 4;
    SetCapacity(capacity_ + delta);
  }
  // The items in list order. A subclass may hold items back in runs (below) to place many of
  // them at once; this places them first.
  const std::vector<T*>& Ordered() const {
    if (!runs_.empty()) MergeRuns();
    return items_;
  }
  // Places the items of runs_ into items_ and empties runs_; only a subclass that fills runs_
  // has anything to do here.
  virtual void MergeRuns() const {}

  // items_ holds the list in order; runs_ holds items added since, not yet placed, as runs each
  // ordered in itself, oldest first (see TSortedObjectList). pendingCount_ counts them.
  mutable std::vector<T*> items_;
  mutable std::vector<std::vector<T*>> runs_;
  mutable std::size_t pendingCount_ = 0;

 private:
  bool owns_;
  int capacity_ = 0;
};

enum class TDuplicates : unsigned char { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// Sorted inserts cost O(log n) comparisons each, amortised, whatever the order of arrival: an
// item that belongs at (or near) the end goes straight into place; any other is kept in one of a
// few pending runs, each ordered in itself, that are merged pairwise like the digits of a binary
// counter. Searches look into the runs as they are; the first access by index or iteration merges
// them into the list in O(n). The result is the very order that inserting one at a time gives.
template <class T>
class TSortedObjectList : public TObjectList<T> {
 public:
  explicit TSortedObjectList(TDuplicates duplicates, bool ownsItems = true)
      : TObjectList<T>(ownsItems), duplicates_(duplicates) {}

  TDuplicates Duplicates() const { return duplicates_; }

  // The key an item is sorted by; the item itself unless a subclass says otherwise.
  virtual const T* KeyOf(const T* item) const { return item; }
  // Negative when key1 sorts before key2, zero when equal, positive after.
  virtual int Compare(const T* key1, const T* key2) const = 0;

  // Binary search: index is where key is or would be inserted. With policy accept an equal key
  // lands before the first of its equals.
  virtual bool Find(const T* key, int& index) const {
    bool found = false;
    // An item precedes the key's place in the merged list exactly when it does in its own run.
    std::size_t at = FindIn(this->items_, key, found);
    for (const auto& run : this->runs_) at += FindIn(run, key, found);
    index = static_cast<int>(at);
    return found;
  }

  void Put(int, T*) override { throw base::EListError("Cannot <Put> an Object in a sorted list!"); }
  // Ignores index and places item at its sorted position. A duplicate under policy ignore is left
  // out and stays the caller's; under policy error it throws EListError "Duplicate Object index"
  // and stays the caller's.
  void Insert(int, T* item) override { InsertSorted(item); }
  // Inserts at the sorted position and returns 0.
  int Add(T* item) override {
    InsertSorted(item);
    return 0;
  }
  // Adds an item the caller owns: the list takes it over when it was inserted; an ignored
  // duplicate is freed with the unique_ptr.
  bool AddOwned(std::unique_ptr<T> item) {
    if (!InsertSorted(item.get())) return false;
    item.release();
    return true;
  }
  int IndexOf(const T* item) const override {
    int index;
    return Find(KeyOf(item), index) ? index : -1;
  }

 protected:
  bool InsertSorted(T* item) {
    const T* key = KeyOf(item);
    auto& items = this->items_;
    auto& runs = this->runs_;
    // The common case, items arriving in order: straight to the end.
    if (runs.empty() && (items.empty() || Compare(KeyOf(items.back()), key) < 0)) {
      this->GrowIfFull();
      items.push_back(item);
      return true;
    }
    // Under policy accept nothing is refused: the place is needed only for an insert in place.
    int index = 0;
    if ((duplicates_ != TDuplicates::dupAccept || runs.empty()) && Find(key, index)) {
      if (duplicates_ == TDuplicates::dupIgnore) return false;
      if (duplicates_ == TDuplicates::dupError) throw base::EListError("Duplicate Object index");
    }
    this->GrowIfFull();
    if (runs.empty() && items.size() - static_cast<std::size_t>(index) <= kDirectInsertLimit) {
      items.insert(items.begin() + index, item);
      return true;
    }
    // The newest item goes last among the pending ones: at the end of the newest run when it
    // sorts after that run's last item, else in a run of its own.
    if (!runs.empty() && Compare(KeyOf(runs.back().back()), key) < 0)
      runs.back().push_back(item);
    else
      runs.push_back({item});
    ++this->pendingCount_;
    // Keep each run more than twice the size of the next newer one: O(log n) runs.
    while (runs.size() >= 2 && runs[runs.size() - 2].size() <= 2 * runs.back().size()) {
      runs[runs.size() - 2] = Merge(runs[runs.size() - 2], runs.back());
      runs.pop_back();
    }
    return true;
  }

  void MergeRuns() const override {
    auto& runs = this->runs_;
    while (runs.size() >= 2) {
      runs[runs.size() - 2] = Merge(runs[runs.size() - 2], runs.back());
      runs.pop_back();
    }
    this->items_ = Merge(this->items_, runs.front());
    runs.clear();
    this->pendingCount_ = 0;
  }

 private:
  // Items closer than this to the end are inserted in place at once: moving them costs less than
  // keeping a run.
  static constexpr std::size_t kDirectInsertLimit = 64;

  // The binary search over one ordered run: the number of its items that precede key's place.
  std::size_t FindIn(const std::vector<T*>& run, const T* key, bool& found) const {
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(run.size()) - 1;
    while (hi >= lo) {
      std::ptrdiff_t mid = lo + (hi - lo) / 2;
      int c = Compare(KeyOf(run[static_cast<std::size_t>(mid)]), key);
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
        if (c == 0) {
          found = true;
          if (duplicates_ != TDuplicates::dupAccept) lo = mid;
        }
      }
    }
    return static_cast<std::size_t>(lo);
  }

  // Merges an older run with a newer one as inserting the newer items one by one would: a newer
  // item goes before an older one unless the older compares as less (so equal keys end up newest
  // first, and with a comparison that never says equal, oldest first).
  std::vector<T*> Merge(const std::vector<T*>& older, const std::vector<T*>& newer) const {
    std::vector<T*> out;
    out.reserve(older.size() + newer.size());
    std::size_t i = 0, j = 0;
    while (i < older.size() && j < newer.size()) {
      if (Compare(KeyOf(older[i]), KeyOf(newer[j])) < 0)
        out.push_back(older[i++]);
      else
        out.push_back(newer[j++]);
    }
    out.insert(out.end(), older.begin() + static_cast<std::ptrdiff_t>(i), older.end());
    out.insert(out.end(), newer.begin() + static_cast<std::ptrdiff_t>(j), newer.end());
    return out;
  }

  TDuplicates duplicates_;
};

}  // namespace zip
