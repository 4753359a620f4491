// Exclusive file locks shared by every program of an installation (the
// movement file, the counter file): an fcntl open-file-description lock on the
// whole file, taken without waiting. A file that another process (or another
// opening in this process) holds reads as Busy, the case the callers' retry
// loops wait on. The lock is released and the file closed by the destructor,
// on every path; a process forked meanwhile shares the lock until it closes
// its copy of the descriptor. Owned by the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace regen::files {

enum class LockOutcome {
  Locked,  // open, and the lock is ours
  Busy,    // the file is locked by another opening
  Failed,  // the file cannot be opened (lastError() tells why)
};

class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();
  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens the file for reading and writing, creating it (read-write for all,
  // less the umask) when it is missing but its folder exists, and locks it
  // whole. Any file already open here is closed first. On Busy and Failed
  // nothing stays open.
  LockOutcome open(std::string_view path);

  // Releases the lock and closes the file; nothing when it is not open.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // errno of the last failed call.
  int lastError() const { return error_; }

  // The operations below REQUIRE isOpen(); they answer false or -1 and keep
  // errno in lastError() on failure.
  std::int64_t size();
  // Writes the bytes at `offset` with one call; false unless all were written
  // (`written` tells how many were).
  bool writeAt(std::string_view bytes, std::int64_t offset, std::size_t& written);
  // Reads up to `count` bytes at `offset` into `out` (shorter at the end of the file).
  bool readAt(std::int64_t offset, std::size_t count, std::string& out);
  bool truncate(std::int64_t size);
  // Puts the data written so far on the disk (fdatasync), through a power cut.
  bool sync();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

}  // namespace regen::files
