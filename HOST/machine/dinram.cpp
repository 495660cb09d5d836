// Firmware RAM: snapshot of the power-on contents and re-initialisation.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "dinhost.h"
#include "hostcpu.h"

#if FW_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern "C" {
extern u8 __fw_data_start[] __attribute__((weak));
extern u8 __fw_data_end[] __attribute__((weak));
extern u8 __fw_bss_start[] __attribute__((weak));
extern u8 __fw_bss_end[] __attribute__((weak));
}

namespace {

// Calls vp_Run(offset, length, open) for the runs of [pp_Low, pp_Low + n)
// in address order; a run is closed where the processor model keeps a
// guard page.
template <typename F>
void ForEachRun(u8* pp_Low, size_t n, F vp_Run) {
  enum : size_t { MAX_GUARDS = 256 };
  u8* al_Guards[MAX_GUARDS];
  const size_t vl_Guards = hostcpu_GuardPages(pp_Low, pp_Low + n, al_Guards, MAX_GUARDS);
  if (vl_Guards > MAX_GUARDS) {
    std::fprintf(stderr, "dinram: %zu guard pages in firmware RAM\n", vl_Guards);
    std::abort();
  }
  std::sort(al_Guards, al_Guards + vl_Guards);
  size_t vl_Off = 0;
  for (size_t i = 0; i < vl_Guards; ++i) {
    const size_t vl_Low = al_Guards[i] > pp_Low ? static_cast<size_t>(al_Guards[i] - pp_Low) : 0;
    const size_t vl_High = std::min(n, static_cast<size_t>(al_Guards[i] + HOSTCPU_PAGE - pp_Low));
    if (vl_Low > vl_Off) vp_Run(vl_Off, vl_Low - vl_Off, true);
    vp_Run(vl_Low, vl_High - vl_Low, false);
    vl_Off = vl_High;
  }
  if (n > vl_Off) vp_Run(vl_Off, n - vl_Off, true);
}

#if FW_ASAN
// Under the sanitizer, firmware RAM holds marks (global redzones, released
// pool blocks, stack frames) that a block copy would report: reads and
// clears go word by word past them, and a start unmarks, copies and puts
// back the marks of power-on (fresh RAM carries none of the previous run).
typedef u64 __attribute__((may_alias, aligned(1))) t_Word;

__attribute__((no_sanitize("address", "undefined"))) void Copy(u8* pp_To, const u8* pp_From, size_t n) {
  size_t i = 0;
  for (; i + sizeof(t_Word) <= n; i += sizeof(t_Word))
    *reinterpret_cast<t_Word*>(pp_To + i) = *reinterpret_cast<const t_Word*>(pp_From + i);
  for (; i < n; ++i) pp_To[i] = pp_From[i];
}

__attribute__((no_sanitize("address", "undefined"))) void Zero(u8* pp_To, size_t n) {
  size_t i = 0;
  for (; i + sizeof(t_Word) <= n; i += sizeof(t_Word)) *reinterpret_cast<t_Word*>(pp_To + i) = 0;
  for (; i < n; ++i) pp_To[i] = 0;
}

__attribute__((no_sanitize("address", "undefined"))) bool IsZero(const u8* pp_At, size_t n) {
  size_t i = 0;
  for (; i + sizeof(t_Word) <= n; i += sizeof(t_Word))
    if (*reinterpret_cast<const t_Word*>(pp_At + i) != 0) return false;
  for (; i < n; ++i)
    if (pp_At[i] != 0) return false;
  return true;
}

struct t_Poison {
  u8* p_Low;
  size_t v_Size;
};
std::vector<t_Poison>* gp_PowerOnPoison;

void KeepPoison(u8* pp_Low, size_t vp_Size) {
  u8* p = pp_Low;
  u8* pl_End = pp_Low + vp_Size;
  while (p < pl_End) {
    u8* q = static_cast<u8*>(__asan_region_is_poisoned(p, static_cast<size_t>(pl_End - p)));
    if (!q) break;
    u8* r = q;
    while (r < pl_End && __asan_address_is_poisoned(r)) ++r;
    gp_PowerOnPoison->push_back({q, static_cast<size_t>(r - q)});
    p = r;
  }
}

void RestorePoison(u8* pp_Low, size_t n) {
  for (const t_Poison& r : *gp_PowerOnPoison)
    if (r.p_Low >= pp_Low && r.p_Low < pp_Low + n) __asan_poison_memory_region(r.p_Low, r.v_Size);
}
#else
void Copy(u8* pp_To, const u8* pp_From, size_t n) { std::memcpy(pp_To, pp_From, n); }
void Zero(u8* pp_To, size_t n) { std::memset(pp_To, 0, n); }
bool IsZero(const u8* pp_At, size_t n) { return n == 0 || (pp_At[0] == 0 && std::memcmp(pp_At, pp_At + 1, n - 1) == 0); }
#endif

// Reads firmware RAM; guard pages read as 0.
void ReadRam(u8* pp_To, u8* pp_From, size_t n) {
  ForEachRun(pp_From, n, [&](size_t o, size_t len, bool open) {
    if (open) {
      Copy(pp_To + o, pp_From + o, len);
    } else {
      std::memset(pp_To + o, 0, len);
    }
  });
}

// ---- Power-on images ------------------------------------------------------
//
// A section's image keeps only the pages that held something at power-on,
// in a zeroed buffer of the section's size; the others are zeros. Host
// pages cost dearly the first time they are touched, so pages of
// zero-initialised RAM the host never backed are neither read (they are
// zeros) nor written back (they still are). Initialised data is always
// read: a page of it that is not in memory still holds the executable's
// bytes, which the host may have dropped from its cache at any time.

struct t_Image {
  u8* p_Ram;
  size_t v_Size;
  u8* p_Bytes;
  std::vector<bool> s_Kept;  // by page, from the page holding p_Ram
};
t_Image gs_DataImage, gs_BssImage;

// Fills pp_Backed (one entry per page from vp_Base) from the host's page
// map: present or swapped. False when the map cannot be read.
bool BackedByPageMap(uintptr_t vp_Base, std::vector<u8>* pp_Backed) {
  const int vl_Fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (vl_Fd < 0) return false;
  enum : u64 { PM_PRESENT = u64{1} << 63, PM_SWAPPED = u64{1} << 62 };
  std::vector<u64> vl_Entries(pp_Backed->size());
  const size_t vl_Want = vl_Entries.size() * sizeof(u64);
  const off_t vl_At = static_cast<off_t>(vp_Base / HOSTCPU_PAGE * sizeof(u64));
  const ssize_t vl_Got = pread(vl_Fd, vl_Entries.data(), vl_Want, vl_At);
  close(vl_Fd);
  if (vl_Got != static_cast<ssize_t>(vl_Want)) return false;
  for (size_t i = 0; i < vl_Entries.size(); ++i) (*pp_Backed)[i] = (vl_Entries[i] & (PM_PRESENT | PM_SWAPPED)) ? 1 : 0;
  return true;
}

uintptr_t PageBase(const u8* pp_At) { return reinterpret_cast<uintptr_t>(pp_At) & ~uintptr_t{HOSTCPU_PAGE - 1}; }

// Calls vp_Chunk(offset, length, page) for the open runs of a section, cut
// at page boundaries.
template <typename F>
void ForEachChunk(const t_Image& rp_Image, F vp_Chunk) {
  const uintptr_t vl_Base = PageBase(rp_Image.p_Ram);
  ForEachRun(rp_Image.p_Ram, rp_Image.v_Size, [&](size_t o, size_t len, bool open) {
    if (!open) return;
    while (len > 0) {
      const uintptr_t vl_At = reinterpret_cast<uintptr_t>(rp_Image.p_Ram + o);
      const size_t vl_Page = (vl_At - vl_Base) / HOSTCPU_PAGE;
      const size_t vl_Len = std::min<size_t>(len, HOSTCPU_PAGE - (vl_At & (HOSTCPU_PAGE - 1)));
      vp_Chunk(o, vl_Len, vl_Page);
      o += vl_Len;
      len -= vl_Len;
    }
  });
}

// By page of the section: whether the host has backed it (bit 0). Memory
// the host put out to swap counts as backed. Without the page map, the
// residency the host reports stands in.
std::vector<u8> Backed(const t_Image& rp_Image) {
  const uintptr_t vl_Base = PageBase(rp_Image.p_Ram);
  const size_t vl_Bytes = reinterpret_cast<uintptr_t>(rp_Image.p_Ram + rp_Image.v_Size) - vl_Base;
  std::vector<u8> vl_Backed((vl_Bytes + HOSTCPU_PAGE - 1) / HOSTCPU_PAGE, 1);
  if (BackedByPageMap(vl_Base, &vl_Backed)) return vl_Backed;
  if (mincore(reinterpret_cast<void*>(vl_Base), vl_Bytes, vl_Backed.data()) != 0) vl_Backed.assign(vl_Backed.size(), 1);
  return vl_Backed;
}

// vp_ReadAll: every page is read, backed or not (initialised data).
void Snapshot(t_Image* pp_Image, u8* pp_Ram, size_t n, bool vp_ReadAll) {
  pp_Image->p_Ram = pp_Ram;
  pp_Image->v_Size = n;
  pp_Image->p_Bytes = static_cast<u8*>(std::calloc(n + 1, 1));
  std::vector<u8> vl_Backed = Backed(*pp_Image);
  if (vp_ReadAll) vl_Backed.assign(vl_Backed.size(), 1);
  pp_Image->s_Kept.assign(vl_Backed.size(), false);
  ForEachChunk(*pp_Image, [&](size_t o, size_t len, size_t page) {
    if (!(vl_Backed[page] & 1) || IsZero(pp_Ram + o, len)) return;
    Copy(pp_Image->p_Bytes + o, pp_Ram + o, len);
    pp_Image->s_Kept[page] = true;
  });
}

// The section as the image has it; under the sanitizer, with its marks
// removed first.
void Restore(const t_Image& rp_Image) {
  const std::vector<u8> vl_Backed = Backed(rp_Image);
  ForEachChunk(rp_Image, [&](size_t o, size_t len, size_t page) {
    u8* pl_Ram = rp_Image.p_Ram + o;
#if FW_ASAN
    if (__asan_region_is_poisoned(pl_Ram, len)) __asan_unpoison_memory_region(pl_Ram, len);
#endif
    // A page written by no one since the image stays shared and untouched.
    if (rp_Image.s_Kept[page]) {
      if (std::memcmp(pl_Ram, rp_Image.p_Bytes + o, len) != 0) std::memcpy(pl_Ram, rp_Image.p_Bytes + o, len);
    } else if ((vl_Backed[page] & 1) && !IsZero(pl_Ram, len)) {
      std::memset(pl_Ram, 0, len);
    }
  });
}

size_t DataSize() { return __fw_data_start ? static_cast<size_t>(__fw_data_end - __fw_data_start) : 0; }
size_t BssSize() { return __fw_bss_start ? static_cast<size_t>(__fw_bss_end - __fw_bss_start) : 0; }

}  // namespace

bool dinhost_HasRam() { return __fw_data_start != nullptr && __fw_bss_start != nullptr; }

void dinhost_SnapshotRam() {
  if (gs_DataImage.p_Bytes || !dinhost_HasRam()) return;
  Snapshot(&gs_DataImage, __fw_data_start, DataSize(), true);
  Snapshot(&gs_BssImage, __fw_bss_start, BssSize(), false);
#if FW_ASAN
  gp_PowerOnPoison = new std::vector<t_Poison>;
  ForEachRun(__fw_data_start, DataSize(), [](size_t o, size_t len, bool open) {
    if (open) KeepPoison(__fw_data_start + o, len);
  });
  ForEachRun(__fw_bss_start, BssSize(), [](size_t o, size_t len, bool open) {
    if (open) KeepPoison(__fw_bss_start + o, len);
  });
#endif
}

void dinhost_InitRam() {
  if (!gs_DataImage.p_Bytes) return;
  Restore(gs_DataImage);
  Restore(gs_BssImage);
#if FW_ASAN
  RestorePoison(__fw_data_start, DataSize());
  RestorePoison(__fw_bss_start, BssSize());
#endif
}

u32 dinhost_RamWindowSize() {
  size_t n = BssSize() ? static_cast<size_t>(__fw_bss_end - __fw_data_start) : DataSize();
  if (!__fw_data_start) return 0;
  return n > 0x00400000u ? 0x00400000u : static_cast<u32>(n);
}

void dinhost_RamWindowRead(u32 vp_Offset, u8* pp_Out, u32 vp_Length, bool (*pp_IsSecret)(const void*),
                           u8 vp_Fill) {
  u8* pl_From = __fw_data_start + vp_Offset;
  ReadRam(pp_Out, pl_From, vp_Length);
  if (!pp_IsSecret) return;
  for (u32 i = 0; i < vp_Length; ++i)
    if (pp_IsSecret(pl_From + i)) pp_Out[i] = vp_Fill;
}

void dinhost_ClearRange(u8* pp_Low, u8* pp_High) {
  if (!pp_Low || !pp_High || pp_High <= pp_Low) return;
  ForEachRun(pp_Low, static_cast<size_t>(pp_High - pp_Low), [&](size_t o, size_t len, bool open) {
    if (open) Zero(pp_Low + o, len);
  });
}

extern "C" {
extern u8 __start_fw_protected[] __attribute__((weak));
extern u8 __stop_fw_protected[] __attribute__((weak));
extern u8 __start_fw_secret[] __attribute__((weak));
extern u8 __stop_fw_secret[] __attribute__((weak));
extern u8 __start_fw_noinit[] __attribute__((weak));
extern u8 __stop_fw_noinit[] __attribute__((weak));
}

void dinhost_PowerOnRam() {
  dinhost_SnapshotRam();
  dinhost_InitRam();
  dinhost_ClearRange(__start_fw_protected, __stop_fw_protected);
  dinhost_ClearRange(__start_fw_secret, __stop_fw_secret);
  dinhost_ClearRange(__start_fw_noinit, __stop_fw_noinit);
}
