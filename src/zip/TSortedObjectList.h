// TSortedObjectList: a list of object pointers kept in the order of a comparison, with a
// duplicates policy. The items given to it with AddOwned are its own; those given with Add stay
// their owner's.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "zip/Exceptions.h"

namespace zip {

enum class TDuplicates : unsigned char { dupIgnore = 0, dupAccept = 1, dupError = 2 };

// Sorted inserts cost O(log n) comparisons each, amortised, whatever the order of arrival: an
// item that belongs at (or near) the end goes straight into place; any other is kept in one of a
// few pending runs, each ordered in itself, that are merged pairwise like the digits of a binary
// counter. Searches look into the runs as they are; the first access by index or iteration merges
// them into the list in O(n). The result is the very order that inserting one at a time gives.
template <class T>
class TSortedObjectList {
 public:
  explicit TSortedObjectList(TDuplicates duplicates) : duplicates_(duplicates) {}
  virtual ~TSortedObjectList() = default;
  TSortedObjectList(const TSortedObjectList&) = delete;
  TSortedObjectList& operator=(const TSortedObjectList&) = delete;

  TDuplicates Duplicates() const { return duplicates_; }
  int Count() const { return static_cast<int>(items_.size() + pendingCount_); }
  // The item at index; throws EListError for an index outside 0 to Count - 1.
  T* Items(int index) const {
    if (index < 0 || index >= Count()) throw base::EListError(base::ListIndexText(index));
    return Ordered()[static_cast<std::size_t>(index)];
  }
  T* operator[](int index) const { return Items(index); }
  auto begin() const { return Ordered().begin(); }
  auto end() const { return Ordered().end(); }

  // Negative when key1 sorts before key2, zero when equal, positive after.
  virtual int Compare(const T* key1, const T* key2) const = 0;

  // Binary search: index is where key is or would be inserted. With policy accept an equal key
  // lands before the first of its equals.
  bool Find(const T* key, int& index) const {
    bool found = false;
    // An item precedes the key's place in the merged list exactly when it does in its own run.
    std::size_t at = FindIn(items_, key, found);
    for (const auto& run : runs_) at += FindIn(run, key, found);
    index = static_cast<int>(at);
    return found;
  }

  // Places item, which stays the caller's, at its sorted position. False for a duplicate under
  // policy ignore, which is left out; under policy error a duplicate throws EListError
  // "Duplicate Object index".
  bool Add(T* item) { return InsertSorted(item); }
  // The same for an item the list takes over; an ignored duplicate is freed with the unique_ptr.
  bool AddOwned(std::unique_ptr<T> item) {
    if (!InsertSorted(item.get())) return false;
    owned_.push_back(std::move(item));
    return true;
  }

 private:
  bool InsertSorted(T* item) {
    const T* key = item;
    auto& items = items_;
    auto& runs = runs_;
    // The common case, items arriving in order: straight to the end.
    if (runs.empty() && (items.empty() || Compare(items.back(), key) < 0)) {
      items.push_back(item);
      return true;
    }
    // Under policy accept nothing is refused: the place is needed only for an insert in place.
    int index = 0;
    if ((duplicates_ != TDuplicates::dupAccept || runs.empty()) && Find(key, index)) {
      if (duplicates_ == TDuplicates::dupIgnore) return false;
      if (duplicates_ == TDuplicates::dupError) throw base::EListError("Duplicate Object index");
    }
    if (runs.empty() && items.size() - static_cast<std::size_t>(index) <= kDirectInsertLimit) {
      items.insert(items.begin() + index, item);
      return true;
    }
    // The newest item goes last among the pending ones: at the end of the newest run when it
    // sorts after that run's last item, else in a run of its own.
    if (!runs.empty() && Compare(runs.back().back(), key) < 0)
      runs.back().push_back(item);
    else
      runs.push_back({item});
    ++pendingCount_;
    // Keep each run more than twice the size of the next newer one: O(log n) runs.
    while (runs.size() >= 2 && runs[runs.size() - 2].size() <= 2 * runs.back().size()) {
      runs[runs.size() - 2] = Merge(runs[runs.size() - 2], runs.back());
      runs.pop_back();
    }
    return true;
  }

  // The items in list order, the pending runs placed first.
  const std::vector<T*>& Ordered() const {
    if (!runs_.empty()) MergeRuns();
    return items_;
  }

  void MergeRuns() const {
    auto& runs = runs_;
    while (runs.size() >= 2) {
      runs[runs.size() - 2] = Merge(runs[runs.size() - 2], runs.back());
      runs.pop_back();
    }
    items_ = Merge(items_, runs.front());
    runs.clear();
    pendingCount_ = 0;
  }

  // Items closer than this to the end are inserted in place at once: moving them costs less than
  // keeping a run.
  static constexpr std::size_t kDirectInsertLimit = 64;

  // The binary search over one ordered run: the number of its items that precede key's place.
  std::size_t FindIn(const std::vector<T*>& run, const T* key, bool& found) const {
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(run.size()) - 1;
    while (hi >= lo) {
      std::ptrdiff_t mid = lo + (hi - lo) / 2;
      int c = Compare(run[static_cast<std::size_t>(mid)], key);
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
      if (Compare(older[i], newer[j]) < 0)
        out.push_back(older[i++]);
      else
        out.push_back(newer[j++]);
    }
    out.insert(out.end(), older.begin() + static_cast<std::ptrdiff_t>(i), older.end());
    out.insert(out.end(), newer.begin() + static_cast<std::ptrdiff_t>(j), newer.end());
    return out;
  }

  TDuplicates duplicates_;
  // items_ holds the list in order; runs_ holds items added since, not yet placed, as runs each
  // ordered in itself, oldest first. pendingCount_ counts them.
  mutable std::vector<T*> items_;
  mutable std::vector<std::vector<T*>> runs_;
  mutable std::size_t pendingCount_ = 0;
  // The items the list owns, in the order they came.
  std::vector<std::unique_ptr<T>> owned_;
};

}  // namespace zip
