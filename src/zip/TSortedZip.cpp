// Comparisons of the sort modes of archive entries.
#include "zip/TSortedZip.h"

#include <string>
#include <string_view>

#include "base/DosDateTime.h"
#include "base/FileUtils.h"
#include "base/Text.h"

namespace zip {

namespace {
base::DateTime EntryDate(const TZipHeaderInfo& e) {
  auto dt = base::DosToDateTime(e.DateTime);
  return dt ? *dt : base::DateTime();
}

// Compares the text a1 + a2 with b1 + b2 byte by byte as unsigned values, a prefix first, without
// joining them (sorting a large directory by full name compares often). With fold, a to z count
// as A to Z, as CompareText has it.
int CompareJoined(std::string_view a1, std::string_view a2, std::string_view b1,
                  std::string_view b2, bool fold) {
  auto up = [fold](char c) {
    auto u = static_cast<unsigned char>(c);
    return fold && u >= 'a' && u <= 'z' ? u - 32 : u;
  };
  std::size_t i = 0;
  for (;;) {
    std::string_view a = i < a1.size() ? a1.substr(i) : a2.substr(i - a1.size());
    std::string_view b = i < b1.size() ? b1.substr(i) : b2.substr(i - b1.size());
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n == 0) break;
    for (std::size_t k = 0; k < n; ++k) {
      if (a[k] == b[k]) continue;
      unsigned ca = up(a[k]), cb = up(b[k]);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    i += n;
  }
  const std::size_t na = a1.size() + a2.size(), nb = b1.size() + b2.size();
  return na == nb ? 0 : na < nb ? -1 : 1;
}
}  // namespace

int TSortedZip::Compare(const TZipHeaderInfo* e1, const TZipHeaderInfo* e2) const {
  auto names = [this](const std::string& a, const std::string& b) {
    if (NameCompare == TNameCompare::IgnoreCase) return base::CompareText(a, b);
    int c = a.compare(b);  // bytes as unsigned values, a prefix first
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  switch (SortMode) {
    case TZipSortMode::ByName:
      return CompareJoined(e1->Directory(), e1->FileName(), e2->Directory(), e2->FileName(),
                           NameCompare == TNameCompare::IgnoreCase);
    case TZipSortMode::ByFileName:
      return names(e1->FileName(), e2->FileName());
    case TZipSortMode::ByDirectoryName:
      return names(e1->Directory(), e2->Directory());
    case TZipSortMode::ByDate:
      return EntryDate(*e2) > EntryDate(*e1) ? 1 : -1;
    case TZipSortMode::ByCompressedSize:
      return e2->CompressedSize > e1->CompressedSize ? 1 : -1;
    case TZipSortMode::ByUnCompressedSize:
      return e2->UncompressedSize > e1->UncompressedSize ? 1 : -1;
    case TZipSortMode::ByRate:
      return base::Percent(e2->CompressedSize, e2->UncompressedSize) -
             base::Percent(e1->CompressedSize, e1->UncompressedSize);
    case TZipSortMode::ByNone:
    default:
      if (e1->DiskNumberStart != e2->DiskNumberStart)
        return e1->DiskNumberStart < e2->DiskNumberStart ? -1 : 1;
      if (e1->LocalHeaderOffset == e2->LocalHeaderOffset) return 0;
      return e1->LocalHeaderOffset > e2->LocalHeaderOffset ? 1 : -1;
  }
}

}  // namespace zip
