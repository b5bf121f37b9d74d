#include "batch/own_stamps.h"

namespace quillmark::batch {
namespace {

// Raises a slot to the count of a stamp; a later stamp of another file of the slot may have
// raised it further already.
void raise(std::atomic<uint64_t>& newest, uint64_t count) {
  uint64_t seen = newest.load(std::memory_order_relaxed);
  while (seen < count &&
         !newest.compare_exchange_weak(seen, count, std::memory_order_release,
                                       std::memory_order_relaxed)) {
  }
}

bool known(uint64_t device, uint64_t inode) { return device != 0 || inode != 0; }

}  // namespace

TimeAtLoad TimeSeenAtLoad(uint64_t stampsBefore, const platform::FileStatus& status) {
  TimeAtLoad load;
  load.StampsBefore = stampsBefore;
  if (status.Kind != platform::FileKind::Regular) return load;
  load.Time = status.LastWriteTime;
  load.Device = status.Device;
  load.Inode = status.Inode;
  return load;
}

size_t OwnStamps::slotOf(uint64_t device, uint64_t inode) {
  // Fibonacci hashing: the inodes of one folder are often consecutive, and consecutive keys
  // land far apart.
  const uint64_t key = inode ^ (device * 0xC2B2AE3D27D4EB4Full);
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

void OwnStamps::Stamped(uint64_t device, uint64_t inode) {
  const uint64_t count = FDone.fetch_add(1, std::memory_order_acq_rel) + 1;
  raise(known(device, inode) ? FNewest[slotOf(device, inode)] : FNewestUnknown, count);
}

bool OwnStamps::TimeHolds(const TimeAtLoad& load) const {
  if (!load.Time) return false;
  if (!known(load.Device, load.Inode)) return Done() == load.StampsBefore;
  return FNewest[slotOf(load.Device, load.Inode)].load(std::memory_order_acquire) <=
             load.StampsBefore &&
         FNewestUnknown.load(std::memory_order_acquire) <= load.StampsBefore;
}

}  // namespace quillmark::batch
