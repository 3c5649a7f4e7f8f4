// TSortedZip: a sorted list of archive entries, the archive directory and its sorted views.
#pragma once

#include "zip/TSortedObjectList.h"
#include "zip/TZipHeaderInfo.h"

namespace zip {

enum class TZipSortMode : int {
  ByName = 0,
  ByFileName = 1,
  ByDirectoryName = 2,
  ByDate = 3,
  ByCompressedSize = 4,
  ByUnCompressedSize = 5,
  ByRate = 6,
  ByNone = 7,
};

// How the name modes compare names: without regard to the case of a-z (views shown to the user)
// or byte for byte (look-ups of entries, whose names are as exact as the file system's).
enum class TNameCompare { IgnoreCase, Exact };

class TSortedZip : public TSortedObjectList<TZipHeaderInfo> {
 public:
  explicit TSortedZip(TDuplicates duplicates, TZipSortMode mode = TZipSortMode::ByNone,
                      TNameCompare names = TNameCompare::IgnoreCase)
      : TSortedObjectList(duplicates), SortMode(mode), NameCompare(names) {}

  TZipSortMode SortMode;
  TNameCompare NameCompare;

  // Orders: names ascending (case-insensitive for a-z, or by bytes with TNameCompare::Exact);
  // date newest first; sizes largest first; rate least compressed first; ByNone by volume, then
  // local header offset. Date and size modes never return 0, so equal keys keep their insertion
  // order.
  int Compare(const TZipHeaderInfo* e1, const TZipHeaderInfo* e2) const override;
};

}  // namespace zip
