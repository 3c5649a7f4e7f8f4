// The entry points through which every read and write of an open file passes, replaceable as a
// whole: the program uses the platform's; a test installs one that fails on purpose (a full
// disk, a failing device). Each call returns the bytes moved, or minus the system's error number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

struct FileIo {
  std::int64_t (*read)(int fd, void* buffer, std::size_t count);
  std::int64_t (*write)(int fd, const void* buffer, std::size_t count);
  std::int64_t (*readAt)(int fd, void* buffer, std::size_t count, std::int64_t offset);
  std::int64_t (*writeAt)(int fd, const void* buffer, std::size_t count, std::int64_t offset);
};

// The platform's own entry points.
const FileIo& PlatformFileIo();
// The entry points in use; the platform's until InstallFileIo replaces them.
const FileIo& CurrentFileIo();
// Makes io (which must outlive its use) the entry points in use; nullptr restores the platform's.
// Meant to be called while no other thread reads or writes files.
void InstallFileIo(const FileIo* io);

}  // namespace base
