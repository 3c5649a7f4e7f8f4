// The archive commands of ovaruz-cli: list, test and extract, over the library's reader.
#include "cli/ArchiveCommands.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "base/DosDateTime.h"
#include "base/Errors.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "cli/Args.h"
#include "cli/Console.h"
#include "zip/Prompts.h"
#include "zip/TZipReader.h"

namespace cli {

namespace {

// Maps each word that list --sort accepts to a reader sort mode. ListCommand rejects any word
// missing from this map as a usage error, so the keys have to stay the same as the sort words in
// the help text in Commands.cpp.
const std::map<std::string, zip::TZipSortMode> kSortModes = {
    {"none", zip::TZipSortMode::ByNone},
    {"name", zip::TZipSortMode::ByName},
    {"filename", zip::TZipSortMode::ByFileName},
    {"directory", zip::TZipSortMode::ByDirectoryName},
    {"date", zip::TZipSortMode::ByDate},
    {"packed", zip::TZipSortMode::ByCompressedSize},
    {"size", zip::TZipSortMode::ByUnCompressedSize},
    {"rate", zip::TZipSortMode::ByRate},
};

// "yyyy-mm-dd HH:mm:ss" of a DOS date-time after normalisation.
std::string FormatDos(std::uint32_t dos) {
  // The fields follow the MS-DOS date-time packing: years since 1980 in bits 25-31, month in bits
  // 21-24, day in 16-20, hour in 11-15, minute in 5-10 and halved seconds in 0-4. They are read
  // from the normalised value, so a low field of 29 prints as 58 seconds.
  std::uint32_t n = base::NormalizeDosDateTime(dos);
  // No field can print more than four digits for the year or two for the others (seconds reach at
  // most 62), so the 19-character text always fits in 32 bytes.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", (n >> 25) + 1980,
                (n >> 21) & 0x0F, (n >> 16) & 0x1F, (n >> 11) & 0x1F, (n >> 5) & 0x3F,
                (n & 0x1F) * 2);
  return buf;
}

// The stored name with "/" separators, a directory entry ending with "/".
std::string StoredName(const zip::TZipHeaderInfo& e) {
  std::string name = e.FullName();
  // The loop is compiled only where the platform separator is not '/', so the listing shows '/'
  // separators on every platform.
  if constexpr (base::kPathDelim != '/')
    for (char& c : name)
      if (c == base::kPathDelim) c = '/';
  return name;
}

// A name as one field of a tab-separated line: backslash, tab, newline and carriage return are
// written as \\, \t, \n and \r, so every entry stays one line of the same columns.
std::string TsvField(const std::string& text) {
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // Escaping the backslash itself keeps the text reversible: a name holding a backslash
      // followed by 't' becomes "\\t", which cannot be confused with the "\t" written for a real
      // tab.
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\r':
        field += "\\r";
        break;
      default:
        field += c;
    }
  }
  return field;
}

// "1 entry", "3 entries"; "1 error", "0 errors".
std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Opens the archive for a command: a file without an end record is rebuilt from its local
// headers, and one without any is reported as not a ZIP archive.
void OpenReader(zip::TZipReader& reader, const std::string& path) {
  // All reader settings are made before SetZipName and LoadZipDirectory, so they are in force
  // while the directory is loaded. Commands set their other options after this call.
  reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeBad;
  reader.DoProcessMessages = false;
  reader.SetZipName(path);
  reader.LoadZipDirectory();
}

// Names ZIP compression method numbers for the Method column. Methods 2 to 5 are the four Reduce
// variants, numbered from 1 by subtracting one, so 3 gives "Reduced2". Any number not listed, such
// as 7 or 9, prints as "Method" plus the number, for example "Method9".
std::string MethodName(int method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
    case 3:
    case 4:
    case 5:
      return "Reduced" + std::to_string(method - 1);
    case 6:
      return "Imploded";
    case 8:
      return "Deflated";
    default:
      return "Method" + std::to_string(method);
  }
}

// Names what is wrong with the loaded archive as a whole on err; true when anything is.
bool ReportDamage(const zip::TZipReader& reader, std::ostream& err) {
  // An empty Damage() means nothing is wrong with the archive as a whole, and nothing is printed.
  // Callers combine the result with their own entry failures to decide whether to return 1.
  if (reader.Damage().Empty()) return false;
  err << "archive damaged: " << reader.Damage().Text() << '\n';
  return true;
}

// Runs a command body, turning library errors into one line naming the archive.
template <class Body>
int Guarded(const std::string& archive, std::ostream& err, Body body) {
  // Only base::Exception is turned into a line here. Exceptions of other types pass up to the
  // caller.
  try {
    return body();
  } catch (const base::Exception& e) {
    err << "ovaruz-cli: " << e.what() << " (" << archive << ")\n";
    return 1;
  }
}

}  // namespace

int ListCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  // Option parsing and the usage checks happen before Guarded. A bad command line therefore throws
  // UsageError to the caller before the archive is opened.
  Args args(argv, {"--sort"}, {"--tsv"});
  if (args.Positional().size() != 1) throw UsageError("list needs exactly one ARCHIVE");
  const std::string archive = args.Positional()[0];
  zip::TZipSortMode mode = zip::TZipSortMode::ByNone;
  if (auto s = args.Value("--sort")) {
    auto it = kSortModes.find(*s);
    if (it == kSortModes.end()) throw UsageError("unknown sort mode '" + *s + "'");
    mode = it->second;
  }
  return Guarded(archive, err, [&] {
    zip::TZipReader reader;
    // The sort mode goes on the reader before OpenReader loads the directory.
    reader.SortMode = mode;
    OpenReader(reader, archive);
    // The TSV form writes only its header and one row per entry. It has no totals, rebuild note,
    // comment or damage check, and it returns 0 even for a damaged archive.
    if (args.Flag("--tsv")) {
      out << "name\tsize\tpacked\tmethod\tcrc32\tmodified\tencrypted\n";
      for (int i = 0; i < reader.EntryCount(); ++i) {
        const zip::TZipHeaderInfo& e = reader.Entry(i);
        char crc[16];
        // The CRC is written as eight zero-padded lowercase hex digits, so 0x1A2B becomes
        // 00001a2b.
        std::snprintf(crc, sizeof crc, "%08x", e.CRC32);
        out << TsvField(StoredName(e)) << '\t' << e.UncompressedSize << '\t' << e.CompressedSize
            << '\t' << e.CompressionMethod << '\t' << crc << '\t' << FormatDos(e.DateTime) << '\t'
            << zip::EncryptionName(e.Encryption()) << '\n';
      }
      return 0;
    }
    // The buffer holds only the fixed columns of one row. The name is written to out separately
    // afterwards, so snprintf can never cut a long name short.
    char line[512];
    out << "    Length  Method         Size  Cmpr  Modified             CRC-32    Name\n"
        << "----------  ---------  ----------  ----  -------------------  --------  ----\n";
    std::int64_t total = 0, packed = 0;
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const zip::TZipHeaderInfo& e = reader.Entry(i);
      // Saved percent is 100 minus Percent(packed, size). If Percent gives 30 for 300 packed bytes
      // of 1000, the column shows 70%. An empty entry shows 0% instead of dividing by zero.
      int saved =
          e.UncompressedSize > 0 ? 100 - base::Percent(e.CompressedSize, e.UncompressedSize) : 0;
      std::snprintf(line, sizeof line, "%10lld  %-9s  %10lld  %3d%%  %s  %08x  ",
                    static_cast<long long>(e.UncompressedSize),
                    (MethodName(e.CompressionMethod) + (e.IsEncrypted() ? "*" : "")).c_str(),
                    static_cast<long long>(e.CompressedSize), saved, FormatDos(e.DateTime).c_str(),
                    e.CRC32);
      out << line << StoredName(e) << '\n';
      total += e.UncompressedSize;
      packed += e.CompressedSize;
    }
    // The totals are summed in 64 bits, so archives whose entries add up past 4 GiB still total
    // correctly. An empty archive shows 0% by the same rule as the rows.
    int saved = total > 0 ? 100 - base::Percent(packed, total) : 0;
    std::snprintf(line, sizeof line,
                  "----------             ----------  ----                                 ----\n"
                  "%10lld             %10lld  %3d%%                                 %d %s\n",
                  static_cast<long long>(total), static_cast<long long>(packed), saved,
                  reader.EntryCount(), reader.EntryCount() == 1 ? "entry" : "entries");
    out << line;
    if (reader.Rebuilt()) out << "(directory rebuilt from the local headers)\n";
    std::string comment = reader.ArchiveComment();
    if (!comment.empty()) out << "Comment: " << comment << '\n';
    // The listing on out is complete either way. Damage goes to err and only changes the status to
    // 1.
    return ReportDamage(reader, err) ? 1 : 0;
  });
}

int TestCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {"--password", "--password-file"}, {});
  if (args.Positional().size() != 1) throw UsageError("test needs exactly one ARCHIVE");
  const std::string archive = args.Positional()[0];
  // The password is read before Guarded. An unreadable password file is therefore not reported by
  // Guarded with the archive name.
  std::string password = PasswordOf(args);
  return Guarded(archive, err, [&] {
    zip::TZipReader reader;
    OpenReader(reader, archive);
    // The password is set after the directory is loaded and before the entries are decoded by
    // TestEntries.
    reader.Password = password;
    std::vector<zip::TEntryProblem> problems;
    int tested = reader.TestEntries(problems);
    for (const auto& p : problems)
      out << (p.name.empty() ? archive : p.name) << ": " << p.reason << '\n';
    out << "tested " << Counted(static_cast<std::size_t>(tested), "entry", "entries") << ", "
        << Counted(problems.size(), "error", "errors") << '\n';
    const bool damaged = ReportDamage(reader, err);
    // Status 1 if any entry failed or the archive as a whole is damaged; 0 only when both are
    // clean.
    return problems.empty() && !damaged ? 0 : 1;
  });
}

int ExtractCommand(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
  Args args(argv, {"--password", "--password-file", "--overwrite", "--root"}, {"--flat"});
  if (args.Positional().size() < 2) throw UsageError("extract needs ARCHIVE and DEST");
  const std::string archive = args.Positional()[0];
  const std::string dest = args.Positional()[1];
  const zip::TUZOverwriteMode mode = OverwriteModeOf(args);
  std::string password = PasswordOf(args);
  return Guarded(archive, err, [&] {
    zip::TZipReader reader;
    OpenReader(reader, archive);
    reader.Password = password;
    reader.SetDestDir(dest);
    reader.RecreateDirs = !args.Flag("--flat");
    if (auto root = args.Value("--root")) reader.SetRootDir(*root);
    reader.OverwriteMode = mode;
    // Every positional after ARCHIVE and DEST is a pattern. With none, DoAll is set and FilesList
    // stays empty.
    std::vector<std::string> patterns(args.Positional().begin() + 2, args.Positional().end());
    reader.DoAll = patterns.empty();
    reader.FilesList = patterns;
    // Only entries kept because they already exist are announced. A skip for any other reason
    // prints nothing here.
    reader.OnSkippingFile = [&](zip::TZipReader&, zip::TSkipReason reason, const std::string& name,
                                int, bool&) {
      if (reason == zip::TSkipReason::srNotOverwritten)
        out << "skipped: " << name << " (exists, not overwritten)\n";
    };
    // Yes/no questions (the overwrite prompt) are asked on the terminal; other messages of the
    // library are left out, the failed entries being listed with their reasons below.
    reader.Prompts = TerminalPrompts();
    std::string error;
    // UnZip's exception is caught here instead of being left to Guarded. That way the failed
    // entries and the counts still print, and the error line comes after the damage report.
    try {
      reader.UnZip();
    } catch (const base::Exception& e) {
      error = e.what();
    }
    for (const zip::TEntryProblem& p : reader.EntryProblems())
      out << "failed: " << p.name << " (" << p.reason << ")\n";
    const zip::TUnZipCounts& n = reader.UnZipCounts();
    out << "extracted " << n.extracted << " of "
        << Counted(static_cast<std::size_t>(n.selected), "entry", "entries") << " (" << n.skipped
        << " skipped, " << Counted(static_cast<std::size_t>(n.failed), "error", "errors") << ")\n";
    const bool damaged = ReportDamage(reader, err);
    if (!error.empty()) err << "ovaruz-cli: " << error << " (" << archive << ")\n";
    // Any failed entry, archive damage or caught UnZip error makes the status 1.
    return n.failed == 0 && !damaged && error.empty() ? 0 : 1;
  });
}

}  // namespace cli
