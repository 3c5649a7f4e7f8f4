// A test double of the platform's file reads and writes: once armed, reads or writes of files
// under a folder fail with an error number after a given count of bytes (a full disk, a failing
// device). Arming installs it in place of the platform's entry points; Disarm puts those back.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport::fault {

// Writes (reads) of files under folder move afterBytes more bytes in all, then fail with err.
void FailWritesUnder(const std::string& folder, std::int64_t afterBytes, int err);
void FailReadsUnder(const std::string& folder, std::int64_t afterBytes, int err);
void Disarm();

}  // namespace testsupport::fault
