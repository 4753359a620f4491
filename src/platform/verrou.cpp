/*
 * Wraps a file descriptor that holds a non-blocking write lock on a whole file, for callers that
 * open it, read and write at explicit offsets, then release it through close or destruction. open
 * must answer Locked before any I/O member is used. Each system call is retried on EINTR, and a
 * failure keeps its errno in error_ instead of throwing.
 */
#include "platform/verrou.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace regen::files {

LockedFile::~LockedFile() { close(); }

// The moved-from object is left with fd -1, so its destructor closes nothing and the lock stays
// with the new owner.
LockedFile::LockedFile(LockedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), path_(std::move(other.path_)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    // The lock held here is released before the other one is taken over.
    close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    path_ = std::move(other.path_);
  }
  return *this;
}

LockOutcome LockedFile::open(std::string_view path) {
  close();
  path_ = path;
  LockOutcome outcome = LockOutcome::Failed;
  int fd = -1;
  do {
    fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
  } else {
    struct flock verrou {};
    verrou.l_type = F_WRLCK;
    verrou.l_whence = SEEK_SET;
    verrou.l_start = 0;
    verrou.l_len = 0;  // the whole file, however long it grows
    int r = -1;
    do {
      // F_OFD_SETLK fails at once instead of waiting; EAGAIN or EACCES means another open file
      // description holds a conflicting lock, reported as Busy, and the descriptor is closed
      // either way.
      r = ::fcntl(fd, F_OFD_SETLK, &verrou);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
      fd_ = fd;
      outcome = LockOutcome::Locked;
    } else {
      error_ = errno;
      outcome = error_ == EAGAIN || error_ == EACCES ? LockOutcome::Busy : LockOutcome::Failed;
      ::close(fd);
    }
  }
  return outcome;
}

void LockedFile::close() {
  if (fd_ >= 0) {
    // Closing the last descriptor of the open file description releases the lock.
    ::close(fd_);
    fd_ = -1;
  }
}

std::int64_t LockedFile::size() {
  struct stat st {};
  std::int64_t resultat = -1;
  if (::fstat(fd_, &st) == 0) {
    resultat = st.st_size;
  } else {
    error_ = errno;
  }
  return resultat;
}

bool LockedFile::writeAt(std::string_view bytes, std::int64_t offset, std::size_t& written) {
  written = 0;
  ssize_t n = -1;
  do {
    n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = errno;
  } else {
    written = static_cast<std::size_t>(n);
    // A short count with no error is recorded as ENOSPC, so lastError() still explains the false
    // return.
    if (written < bytes.size()) error_ = ENOSPC;
  }
  return n >= 0 && written == bytes.size();
}

bool LockedFile::readAt(std::int64_t offset, std::size_t count, std::string& out) {
  out.assign(count, '\0');
  std::size_t lus = 0;
  bool ok = true;
  bool fin = false;
  // pread may return fewer bytes than asked, so the loop goes on until count, the end of the file
  // or a real error, retrying on EINTR.
  while (ok && !fin && lus < count) {
    const ssize_t n = ::pread(fd_, out.data() + lus, count - lus,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(lus)));
    if (n > 0) {
      lus += static_cast<std::size_t>(n);
    } else if (n == 0) {
      fin = true;
    } else if (errno != EINTR) {
      error_ = errno;
      ok = false;
    }
  }
  // After an end of file or an error, out holds just the bytes actually read.
  out.resize(lus);
  return ok;
}

bool LockedFile::truncate(std::int64_t size) {
  int r = -1;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r < 0 && errno == EINTR);
  if (r != 0) error_ = errno;
  return r == 0;
}

bool LockedFile::sync() {
  int r = -1;
  do {
    r = ::fdatasync(fd_);
  } while (r < 0 && errno == EINTR);
  if (r != 0) error_ = errno;
  return r == 0;
}

}  // namespace regen::files
