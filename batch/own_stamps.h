// The run's own stamps, as far as its undo journal needs them. A journal record carries the time
// the file had when the run read it: the load's existence test reads that time anyway, so no
// second look at the file is needed. That time is stale when the run itself has stamped the same
// file between that load and this stamp (one path listed twice, a hard link, a folder and a file
// in it, a link to a folder), which reading ahead makes possible: then the time is read again by
// path once those stamps are done, just before the file is opened. OwnStamps tells the two apart,
// so that the records are those of a run that loads and stamps one file at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/file_system.h"

namespace quillmark::batch {

// What a file's load saw of it.
struct TimeAtLoad {
  // The run's stamps done before the load looked at the file (OwnStamps::Done).
  uint64_t StampsBefore = 0;
  // The file's last-write time as the load saw it; none when the load saw no regular file or
  // was not told its time.
  std::optional<platform::FileTime> Time;
  // Its identity (links followed); 0 and 0 when unknown.
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

// The load's view of a file whose status it read after OwnStamps::Done gave stampsBefore.
TimeAtLoad TimeSeenAtLoad(uint64_t stampsBefore, const platform::FileStatus& status);

// A run-wide count of the stamps done, and for each file (by a hash of its identity; files
// sharing a slot only cost a second look) the count at its newest stamp. Safe to use from
// several threads at once.
//
// Ordering. Stamped bumps the count with release after the file's time has been set, and a load
// reads it with acquire before its status. Every write of the count is a read-modify-write, so a
// load that reads a count of n or more synchronizes with the stamp that made n: that stamp's
// change happened before the load's status, which saw it. A stamp numbered above the count the
// load read is found in its file's slot (or, when its identity is unknown, in the slot shared by
// all such stamps) by every check that the stamp happened before. The run orders every stamp of
// a file before the check of any later listing of it (one thread, or the later listing waits
// for the earlier one's outcome), so the check sees each earlier stamp either before the load
// or in the slot.
class OwnStamps {
 public:
  OwnStamps() = default;
  OwnStamps(const OwnStamps&) = delete;
  OwnStamps& operator=(const OwnStamps&) = delete;

  // The stamps done so far; read before a load looks at its file.
  uint64_t Done() const { return FDone.load(std::memory_order_acquire); }
  // Called once the time of the file of this identity has been set, or its setting failed.
  void Stamped(uint64_t device, uint64_t inode);
  // True when the time the load saw is still the file's time as far as the run's own stamps
  // go: the load saw a regular file's time, and no stamp of that file (of any file, when its
  // identity is unknown) has been made since the load looked.
  bool TimeHolds(const TimeAtLoad& load) const;

 private:
  static constexpr int kSlotBits = 12;
  static size_t slotOf(uint64_t device, uint64_t inode);

  std::atomic<uint64_t> FDone{0};
  std::atomic<uint64_t> FNewestUnknown{0};  // the newest stamp of a file of unknown identity
  std::array<std::atomic<uint64_t>, size_t{1} << kSlotBits> FNewest{};
};

}  // namespace quillmark::batch
