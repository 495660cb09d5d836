// Firmware RAM: snapshot of the power-on contents and re-initialisation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dinhost.h"

#if FW_ASAN
#include <sanitizer/asan_interface.h>
#include <vector>
#endif

extern "C" {
// Weak, so a link without these section symbols still succeeds; their addresses are then null,
// which the size functions and dinhost_HasRam test for.
extern u8 __fw_data_start[] __attribute__((weak));
extern u8 __fw_data_end[] __attribute__((weak));
extern u8 __fw_bss_start[] __attribute__((weak));
extern u8 __fw_bss_end[] __attribute__((weak));
}

namespace {

// Null until the snapshot is taken; dinhost_InitRam does nothing before that.
u8* gp_DataImage;
u8* gp_BssImage;

struct t_Range {
  uintptr_t v_Low, v_High;
};

// Ranges of the process that cannot be read or written.
int ClosedRanges(t_Range* pp_Out, int vp_Max) {
  FILE* f = std::fopen("/proc/self/maps", "r");
  // Without the list no range counts as closed, and CopyOpen then copies everything.
  if (!f) return 0;
  int n = 0;
  char al_Line[512];
  while (n < vp_Max && std::fgets(al_Line, sizeof al_Line, f)) {
    unsigned long lo, hi;
    char al_Perm[8];
    if (std::sscanf(al_Line, "%lx-%lx %7s", &lo, &hi, al_Perm) != 3) continue;
    // Both rights are needed: a page that is only readable counts as closed for reading too. The
    // upper address is exclusive.
    if (al_Perm[0] != 'r' || al_Perm[1] != 'w') pp_Out[n++] = {lo, hi};
  }
  std::fclose(f);
  return n;
}

// Copies without the sanitizer's checks: the ranges hold redzones and
// poisoned pool blocks.
__attribute__((no_sanitize("address", "undefined"))) void RawCopy(volatile u8* pp_To, const u8* pp_From,
                                                                   size_t n) {
  // The volatile byte loop keeps the compiler from turning this into memcpy, which the sanitizer
  // would check.
  for (size_t i = 0; i < n; ++i) pp_To[i] = pp_From[i];
}
__attribute__((no_sanitize("address", "undefined"))) void RawRead(u8* pp_To, const volatile u8* pp_From,
                                                                   size_t n) {
  for (size_t i = 0; i < n; ++i) pp_To[i] = pp_From[i];
}

void CopyOpen(u8* pp_To, const u8* pp_From, size_t n, const t_Range* pp_Closed, int vp_Closed,
              bool vp_ToRam) {
  // Closed ranges are compared with the RAM side only; the other side is an ordinary buffer. Each
  // turn takes the longest run that is wholly open or wholly closed. With RAM at 0x10000, n =
  // 0x3000 and 0x11000..0x12000 closed, 0x1000 bytes are copied, 0x1000 skipped and 0x1000 copied.
  uintptr_t vl_Ram = reinterpret_cast<uintptr_t>(vp_ToRam ? pp_To : pp_From);
  size_t vl_Off = 0;
  while (vl_Off < n) {
    uintptr_t a = vl_Ram + vl_Off;
    size_t vl_Run = n - vl_Off;
    bool vl_Closed = false;
    for (int i = 0; i < vp_Closed; ++i) {
      if (a >= pp_Closed[i].v_Low && a < pp_Closed[i].v_High) {
        vl_Closed = true;
        vl_Run = pp_Closed[i].v_High - a < vl_Run ? pp_Closed[i].v_High - a : vl_Run;
      } else if (pp_Closed[i].v_Low > a && pp_Closed[i].v_Low - a < vl_Run) {
        vl_Run = pp_Closed[i].v_Low - a;
      }
    }
    if (!vl_Closed) {
      if (vp_ToRam)
        RawCopy(pp_To + vl_Off, pp_From + vl_Off, vl_Run);
      else
        RawRead(pp_To + vl_Off, pp_From + vl_Off, vl_Run);
    } else if (!vp_ToRam) {
      // Closed bytes read out as zero, so the buffer is filled in full; towards RAM they are left
      // alone.
      std::memset(pp_To + vl_Off, 0, vl_Run);
    }
    vl_Off += vl_Run;
  }
}

#if FW_ASAN
// The sanitizer's marks at power-on (global redzones); a start restores
// them, as fresh RAM carries no marks of the previous run.
struct t_Poison {
  u8* p_Low;
  size_t v_Size;
};
std::vector<t_Poison>* gp_Poison;

void KeepPoison(u8* pp_Low, size_t vp_Size) {
  u8* p = pp_Low;
  u8* pl_End = pp_Low + vp_Size;
  while (p < pl_End) {
    // Finds the next marked byte, or null when the rest carries no marks; the loop below then
    // extends q to the end of the marked run, r exclusive.
    u8* q = static_cast<u8*>(__asan_region_is_poisoned(p, static_cast<size_t>(pl_End - p)));
    if (!q) break;
    u8* r = q;
    while (r < pl_End && __asan_address_is_poisoned(r)) ++r;
    gp_Poison->push_back({q, static_cast<size_t>(r - q)});
    p = r;
  }
}

void RestorePoison(u8* pp_Low, size_t vp_Size) {
  // All marks go first, then those of the power-on state return, limited to blocks that start in
  // this range.
  __asan_unpoison_memory_region(pp_Low, vp_Size);
  for (const t_Poison& r : *gp_Poison)
    if (r.p_Low >= pp_Low && r.p_Low < pp_Low + vp_Size) __asan_poison_memory_region(r.p_Low, r.v_Size);
}
#endif

size_t DataSize() { return __fw_data_start ? static_cast<size_t>(__fw_data_end - __fw_data_start) : 0; }
size_t BssSize() { return __fw_bss_start ? static_cast<size_t>(__fw_bss_end - __fw_bss_start) : 0; }

}  // namespace

bool dinhost_HasRam() { return __fw_data_start != nullptr && __fw_bss_start != nullptr; }

void dinhost_SnapshotRam() {
  if (gp_DataImage || !dinhost_HasRam()) return;
  // Static to keep the table off the stack: 4096 entries take 64 KB with 8-byte addresses.
  static t_Range sa_Closed[4096];
  int n = ClosedRanges(sa_Closed, 4096);
  // The extra byte avoids malloc(0), which may return null; gp_DataImage also serves as the mark
  // that the snapshot exists.
  gp_DataImage = static_cast<u8*>(std::malloc(DataSize() + 1));
  gp_BssImage = static_cast<u8*>(std::malloc(BssSize() + 1));
  CopyOpen(gp_DataImage, __fw_data_start, DataSize(), sa_Closed, n, false);
  CopyOpen(gp_BssImage, __fw_bss_start, BssSize(), sa_Closed, n, false);
#if FW_ASAN
  gp_Poison = new std::vector<t_Poison>;
  KeepPoison(__fw_data_start, DataSize());
  KeepPoison(__fw_bss_start, BssSize());
#endif
}

void dinhost_InitRam() {
  if (!gp_DataImage) return;
  static t_Range sa_Closed[4096];
  // The ranges are read anew on each call, since page protection may have changed since the
  // snapshot.
  int n = ClosedRanges(sa_Closed, 4096);
  CopyOpen(__fw_data_start, gp_DataImage, DataSize(), sa_Closed, n, true);
  CopyOpen(__fw_bss_start, gp_BssImage, BssSize(), sa_Closed, n, true);
#if FW_ASAN
  RestorePoison(__fw_data_start, DataSize());
  RestorePoison(__fw_bss_start, BssSize());
#endif
}

u32 dinhost_RamWindowSize() {
  // The window runs from the start of data to the end of the zero-initialised data, with any gap
  // between them, and is cut at 4 MB.
  size_t n = BssSize() ? static_cast<size_t>(__fw_bss_end - __fw_data_start) : DataSize();
  if (!__fw_data_start) return 0;
  return n > 0x00400000u ? 0x00400000u : static_cast<u32>(n);
}

void dinhost_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length, bool (*pp_IsSecret)(const void*),
                           u8 vp_Fill) {
  static t_Range sa_Closed[4096];
  int n = ClosedRanges(sa_Closed, 4096);
  // The caller has to keep vp_Offset + vp_Length within dinhost_RamWindowSize.
  const u8* pl_From = __fw_data_start + vp_Offset;
  CopyOpen(pp_Out, pl_From, vp_Length, sa_Closed, n, false);
  if (!pp_IsSecret) return;
  // Secrecy is asked for the address in RAM, not for the copy, and the fill replaces the byte
  // already copied to pp_Out.
  for (u32 i = 0; i < vp_Length; ++i)
    if (pp_IsSecret(pl_From + i)) pp_Out[i] = vp_Fill;
}

void dinhost_ClearRange(u8* pp_Low, u8* pp_High) {
  // The range is half open; null, empty or reversed bounds clear nothing.
  if (!pp_Low || !pp_High || pp_High <= pp_Low) return;
  static t_Range sa_Closed[4096];
  int n = ClosedRanges(sa_Closed, 4096);
  size_t vl_Size = static_cast<size_t>(pp_High - pp_Low);
  // A block of zeros as the source lets CopyOpen do the skipping of closed pages.
  u8* pl_Zero = static_cast<u8*>(std::calloc(vl_Size, 1));
  CopyOpen(pp_Low, pl_Zero, vl_Size, sa_Closed, n, true);
  std::free(pl_Zero);
}
