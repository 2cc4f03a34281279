#pragma once
// The writes to one regular file, gathered into large host writes as a system's disk cache
// gathers them, without changing what the writer sees. A write is taken into the gathering only
// when the disk room it will fill is already reserved (fallocate, the file's size kept) and the
// process's file-size limit allows it; any other write goes to the host at once, after what was
// gathered before it. So a disk that fills up, or the size limit, still refuses the very write
// that would not have fitted, with the file holding exactly the bytes before it.
//
// What is gathered is written out when the gathering is full, before the file is cut or read
// through another handle, before a wait on a device, at the closing, and by the handler of a
// signal that ends the process (writeOutGatheredOnSignal). A write-out can then fail only for a
// reason that the host would also have kept from the writer until later (a hardware fault after
// the data was taken); the owner tells the writer at its next call, and the file is written
// directly from then on.

#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace twolist::host {

struct GatheringSignalSlot;

class WriteGathering {
 public:
  static constexpr std::size_t kSize = 64 * 1024;  // the largest host write it makes
  // Disk room is reserved this far ahead of the writes.
  static constexpr off_t kReservation = 1024 * 1024;

  // Gathers the writes to fd, a regular file open for writing, from its current position on.
  // Takes nothing while the process has too many files gathering at once.
  explicit WriteGathering(int fd);
  // Leaves fd open and writes nothing: the owner writes out first (finish).
  ~WriteGathering();
  WriteGathering(const WriteGathering&) = delete;
  WriteGathering& operator=(const WriteGathering&) = delete;

  // Takes the bytes when the gathering has room for them and their disk room is reserved;
  // false when they must go to the host now (writeOut first). Never writes to the host itself.
  bool take(const char* data, std::size_t size);
  // Hands the gathered bytes to the host. 0, or the errno of the failure; the bytes not written
  // are then lost, and nothing is gathered any more.
  int writeOut();
  // The owner wrote count bytes directly, or cut the file at position: the host position moved.
  // Both only while nothing is gathered.
  void wroteDirectly(std::size_t count);
  void cutAt(off_t position);
  // The closing: writes out (returning as writeOut does) and lets go of the disk room reserved
  // beyond the file's end.
  int finish();

  bool holdsBytes() const { return size_ > 0; }
  std::size_t room() const { return kSize - size_; }

 private:
  bool reserve(off_t end);
  void published();

  int fd_;
  bool active_ = true;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  off_t start_ = 0;        // the file position of data_[0], which is the host's own position
  off_t reservedEnd_ = 0;  // the disk room before this position is reserved
  GatheringSignalSlot* slot_ = nullptr;
};

// Writes out what every gathering holds, with async-signal-safe calls only: for the handler of
// a signal that ends the process.
void writeOutGatheredOnSignal() noexcept;

}  // namespace twolist::host
