#include "platform/posix/write_gathering.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace twolist::host {

// What the signal handler needs of one gathering: its file, its bytes and where they belong.
// Each field is published after the bytes it describes, so the handler sees either the old or
// the new state and writes bytes that are right in both.
struct GatheringSignalSlot {
  std::atomic<int> fd{-1};
  std::atomic<const char*> data{nullptr};
  std::atomic<std::size_t> size{0};
  std::atomic<off_t> start{0};
};

namespace {

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free &&
                  std::atomic<off_t>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

// More gatherings than files a run ever writes at once; constant-initialised, so the handler
// never meets it half made.
std::array<GatheringSignalSlot, 8> signalSlots;

off_t roundUp(off_t value, off_t step) { return (value + step - 1) / step * step; }

// The errno values that say the file system cannot reserve room at all.
bool cannotReserve(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == ENODEV || error == EINVAL ||
         error == ESPIPE || error == EPERM;
}

}  // namespace

WriteGathering::WriteGathering(int fd) : fd_(fd) {
  start_ = ::lseek(fd, 0, SEEK_CUR);
  data_.reset(new (std::nothrow) char[kSize]);
  for (GatheringSignalSlot& slot : signalSlots) {
    if (slot.fd.load() == -1) {
      slot_ = &slot;
      break;
    }
  }
  if (start_ < 0 || !data_ || slot_ == nullptr) {
    active_ = false;
    slot_ = nullptr;
    return;
  }
  reservedEnd_ = start_;
  slot_->size.store(0);
  slot_->data.store(data_.get());
  slot_->start.store(start_);
  slot_->fd.store(fd);
}

WriteGathering::~WriteGathering() {
  if (slot_ != nullptr) {
    slot_->size.store(0);
    slot_->fd.store(-1);
  }
}

bool WriteGathering::take(const char* data, std::size_t size) {
  if (!active_ || size > room()) return false;
  if (size == 0) return true;
  const off_t end = start_ + static_cast<off_t>(size_ + size);
  if (end > reservedEnd_ && !reserve(end)) return false;
  std::memcpy(data_.get() + size_, data, size);
  size_ += size;
  published();
  return true;
}

// Reserves the room up to end at least, and up to the next multiple of kReservation when it can.
bool WriteGathering::reserve(off_t end) {
  const off_t from = std::max(reservedEnd_, start_ + static_cast<off_t>(size_));
  off_t target = roundUp(end, kReservation);
  // A write past the file-size limit must fail as the host fails it, so it is never gathered.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto most = static_cast<off_t>(limit.rlim_cur);
    if (end > most) return false;
    target = std::min(target, most);
  }
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, target - from) != 0) {
    if (cannotReserve(errno)) {
      active_ = false;  // nothing can be promised on this file system: write directly
      return false;
    }
    // Near the disk's end only the room for these bytes may be left.
    if (target == end || ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, end - from) != 0) {
      return false;
    }
    target = end;
  }
  reservedEnd_ = target;
  return true;
}

void WriteGathering::published() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (slot_ != nullptr) slot_->size.store(size_);
}

int WriteGathering::writeOut() {
  std::size_t done = 0;
  int error = 0;
  while (done < size_) {
    const ssize_t n = ::write(fd_, data_.get() + done, size_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the disk has no room
      break;
    }
  }
  start_ += static_cast<off_t>(done);
  size_ = 0;
  // The handler must never write these bytes at the new start.
  if (slot_ != nullptr) {
    slot_->size.store(0);
    slot_->start.store(start_);
  }
  if (error != 0) active_ = false;
  return error;
}

void WriteGathering::wroteDirectly(std::size_t count) {
  start_ += static_cast<off_t>(count);
  if (slot_ != nullptr) slot_->start.store(start_);
}

void WriteGathering::cutAt(off_t position) {
  start_ = position;
  reservedEnd_ = position;  // the cut has let go of the room past it
  if (slot_ != nullptr) slot_->start.store(start_);
}

int WriteGathering::finish() {
  const int error = writeOut();
  struct stat info {};
  if (reservedEnd_ > start_ && ::fstat(fd_, &info) == 0 && reservedEnd_ > info.st_size) {
    // Cutting a file at its own length frees the room reserved past it.
    while (::ftruncate(fd_, info.st_size) != 0 && errno == EINTR) {
    }
  }
  reservedEnd_ = start_;
  return error;
}

void writeOutGatheredOnSignal() noexcept {
  const int savedErrno = errno;
  for (GatheringSignalSlot& slot : signalSlots) {
    const int fd = slot.fd.load();
    const std::size_t size = slot.size.load();
    if (fd < 0 || size == 0) continue;
    const char* data = slot.data.load();
    off_t at = slot.start.load();
    // At its own offset: the bytes land where they belong whatever the handle's position.
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::pwrite(fd, data + done, size - done, at);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        break;
      }
      done += static_cast<std::size_t>(n);
      at += n;
    }
    slot.size.store(0);
  }
  errno = savedErrno;
}

}  // namespace twolist::host
