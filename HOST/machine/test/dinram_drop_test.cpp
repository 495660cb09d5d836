// Initialised firmware data on pages the host dropped from memory before
// the power-on snapshot: a later start still restores the executable's
// bytes, not zeros. Its own process, so that the snapshot is taken here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "dinhost.h"
#include "rtkproc.h"

extern "C" u8 __fw_data_start[] __attribute__((weak));
extern "C" u8 __fw_data_end[] __attribute__((weak));

namespace {

// Global redzones lie in the section: read past them.
__attribute__((no_sanitize("address"))) void ReadRaw(u8* pp_To, const volatile u8* pp_From, size_t n) {
  for (size_t i = 0; i < n; ++i) pp_To[i] = pp_From[i];
}

size_t NotResident(uintptr_t vp_Base, size_t vp_Bytes) {
  std::vector<unsigned char> vl_In(vp_Bytes / 4096);
  if (mincore(reinterpret_cast<void*>(vp_Base), vp_Bytes, vl_In.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : vl_In) n += (c & 1) ? 0 : 1;
  return n;
}

TEST(FirmwareRamDropTest, DataPagesTheHostDroppedAreRestoredFromTheExecutable) {
  ASSERT_TRUE(dinhost_HasRam());
  const size_t n = static_cast<size_t>(__fw_data_end - __fw_data_start);
  std::vector<u8> vl_PowerOn(n);
  ReadRaw(vl_PowerOn.data(), __fw_data_start, n);

  // Pages of the section that nothing has written keep only their file's
  // copy: drop them (the host keeps the written ones, and the file's pages
  // not yet on disk: write them first).
  if (const int vl_Exe = open("/proc/self/exe", O_RDONLY | O_CLOEXEC); vl_Exe >= 0) {
    fdatasync(vl_Exe);
    close(vl_Exe);
  }
  const uintptr_t vl_Low = reinterpret_cast<uintptr_t>(__fw_data_start) & ~uintptr_t{4095};
  const uintptr_t vl_High = (reinterpret_cast<uintptr_t>(__fw_data_end) + 4095) & ~uintptr_t{4095};
  if (madvise(reinterpret_cast<void*>(vl_Low), vl_High - vl_Low, MADV_PAGEOUT) != 0 ||
      NotResident(vl_Low, vl_High - vl_Low) == 0)
    GTEST_SKIP() << "the host drops no page of the executable on request";

  dinhost_SnapshotRam();
  // Read again (another process of the same executable would do as much),
  // then start.
  std::vector<u8> vl_Seen(n);
  ReadRaw(vl_Seen.data(), __fw_data_start, n);
  dinhost_InitRam();

  ReadRaw(vl_Seen.data(), __fw_data_start, n);
  size_t vl_Lost = 0;
  for (size_t i = 0; i < n; ++i) vl_Lost += vl_Seen[i] != vl_PowerOn[i];
  EXPECT_EQ(vl_Lost, 0u) << "bytes of initialised data changed by the start";
  EXPECT_EQ(v_NbProcessInSys, RTK_NB_PROCESS_IN_SYS);
}

}  // namespace
