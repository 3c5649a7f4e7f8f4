// The state of one Zip run of TZipWriter, shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/BufferedStream.h"
#include "zip/AesEntry.h"
#include "zip/BufferDeflate.h"
#include "zip/TEndCentral.h"
#include "zip/TSortedZip.h"
#include "zip/TZipWriter.h"
#include "zip/TZipWriterBlocks.h"
#include "zip/Zlib.h"

namespace zip {

struct TZipWriter::Run {
  std::string outputName;  // the temporary file of a single-volume run
  bool updating = false;
  bool finalEntries = false;  // OnFinalEntries is asked (not in the run that writes a comment)
  bool multi = false;
  std::unique_ptr<base::BufferedFileStream> out;  // the output file, or the current volume
  base::Stream* sink = nullptr;                   // where entry data goes
  std::unique_ptr<TSortedZip> nameIndex;
  std::unique_ptr<TSortedZip> newDir;
  TEndCentral end;
  std::int64_t totalBytes = 0, doneBytes = 0, fileBytes = 0, fileSize = 0;
  std::vector<std::string> disposeList;
  int count = 0;
  std::unique_ptr<BufferDeflater> wholeDeflater;  // deflates whole files on the calling thread
  std::unique_ptr<BlockDeflatePool> blockPool;    // deflates large files, made when needed
  std::vector<std::uint8_t> inBuf, outBuf;
  std::unique_ptr<AesEntryCipher> aes;  // the keys of the AES entry being written
  std::unique_ptr<AesKeyPool> aesKeys;  // makes the next entries' keys, made when needed
  std::unique_ptr<TSortedZip> freshenView;
  std::unordered_set<std::string> folderLines;  // the folder entries gathered, each once
  // Multi-volume output.
  int volume = 0;
  std::int64_t room = 0;
  std::vector<std::string> volumeNames;  // the final names of the volumes made so far
  // Numbered blocks are written under temporary names (beside the archive) and renamed when the
  // whole set is on the disk; each finished one stays locked through a kept descriptor.
  std::vector<std::string> volumeTemps;
  std::vector<int> volumeLocks;
  bool centralStarted = false;
  // The last volume that central headers went to, and how many of them lie on it.
  int lastCentralVolume = -1;
  std::uint64_t onLastCentralVolume = 0;
};

}  // namespace zip
