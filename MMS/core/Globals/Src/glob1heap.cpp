// Engine heap: holes and blocks each listed in address order, each entry an
// 8-byte head {next offset, size} before the caller's bytes. Small blocks
// are cut best fit from the top of a hole, large ones last fit from the
// bottom of the highest hole that fits. On an area up to the engine's size a
// bit index of each list's entry starts finds an entry's predecessor in a
// few word reads, so that a release does not walk the lists.
#include <cstring>
#include <new>

#include "glob0int.h"
#include "mmsdevice.h"
#include "mmsglobals.h"

DEV_SYNCOBJECTID evtQueueSync;
void* (*g_fpCodecAllocate)(MDword adwBytes);
void (*g_fpCodecDeallocate)(void* pUserBlock);

namespace {

struct Entry {
  u32 uNext;   // offset from the base of the next entry, 0 = end
  u32 uBytes;  // head included
};

struct Header {
  u32 pHead;  // offset of the first entry, 0 = empty
  u32 uEntries;
  u32 uBytesInUse;
};

enum : u32 { HEAD = sizeof(Entry), LARGE_BLOCK = 5120, KEEP_WITH_BLOCK = 8, REALLOC_SLACK = 64 };

// One bit per 8 bytes of the area (every entry starts at a multiple of 8),
// and one summary bit per non-zero word, for areas up to the engine's.
enum : u32 { INDEX_AREA = 532480, INDEX_WORDS = (INDEX_AREA / 8 + 63) / 64, SUMMARY_WORDS = (INDEX_WORDS + 63) / 64 };

struct StartIndex {
  u64 a_Bits[INDEX_WORDS];
  u64 a_Summary[SUMMARY_WORDS];

  void Clear(u32 vp_Area) {
    const u32 vl_Words = (vp_Area / 8 + 63) / 64;
    std::memset(a_Bits, 0, vl_Words * sizeof(u64));
    std::memset(a_Summary, 0, sizeof a_Summary);
  }
  void Set(u32 vp_Off) {
    const u32 b = vp_Off / 8, w = b / 64;
    a_Bits[w] |= u64{1} << (b % 64);
    a_Summary[w / 64] |= u64{1} << (w % 64);
  }
  void Reset(u32 vp_Off) {
    const u32 b = vp_Off / 8, w = b / 64;
    a_Bits[w] &= ~(u64{1} << (b % 64));
    if (a_Bits[w] == 0) a_Summary[w / 64] &= ~(u64{1} << (w % 64));
  }
  bool Test(u32 vp_Off) const {
    const u32 b = vp_Off / 8;
    return (a_Bits[b / 64] >> (b % 64) & 1) != 0;
  }
  // The highest entry start below vp_Off, 0 when none.
  u32 Below(u32 vp_Off) const {
    const u32 b = vp_Off / 8, w = b / 64;
    const u64 m = a_Bits[w] & ((u64{1} << (b % 64)) - 1);
    if (m != 0) return (w * 64 + 63 - static_cast<u32>(__builtin_clzll(m))) * 8;
    u32 s = w / 64;
    u64 sm = a_Summary[s] & ((u64{1} << (w % 64)) - 1);
    for (;;) {
      if (sm != 0) {
        const u32 ww = s * 64 + 63 - static_cast<u32>(__builtin_clzll(sm));
        return (ww * 64 + 63 - static_cast<u32>(__builtin_clzll(a_Bits[ww]))) * 8;
      }
      if (s == 0) return 0;
      sm = a_Summary[--s];
    }
  }
};

u8* fpHeapBase;
u32 fuHeapSize;
Header fhHoles;
Header fhBlocks;
u32 uPeakMemoryUsed;
u8 _gbMemoryManagerActive;
StartIndex s_HoleStarts, s_BlockStarts;
bool v_Indexed;  // the area fits the index

Entry* At(u32 vp_Offset) { return reinterpret_cast<Entry*>(fpHeapBase + vp_Offset); }
u32 OffsetOf(const Entry* pp_Entry) { return static_cast<u32>(reinterpret_cast<const u8*>(pp_Entry) - fpHeapBase); }
StartIndex& IndexOf(const Header& h) { return &h == &fhHoles ? s_HoleStarts : s_BlockStarts; }

// The listed entry right below vp_Off in address order (0 = none).
u32 MemMgr_Below(const Header& h, u32 vp_Off) {
  if (v_Indexed) return IndexOf(h).Below(vp_Off);
  u32 vl_Prev = 0;
  for (u32 vl_At = h.pHead; vl_At != 0 && vl_At < vp_Off; vl_At = At(vl_At)->uNext) vl_Prev = vl_At;
  return vl_Prev;
}

// Whether pp_Entry is listed; *pp_Prev gets the offset of the entry before
// it (0 when it is the head).
bool MemMgr_Exists(const Header& h, const Entry* pp_Entry, u32* pp_Prev) {
  const u32 vl_Off = OffsetOf(pp_Entry);
  *pp_Prev = 0;
  if (v_Indexed) {
    if (vl_Off % 8 != 0 || !IndexOf(h).Test(vl_Off)) return false;
    *pp_Prev = IndexOf(h).Below(vl_Off);
    return true;
  }
  u32 vl_Prev = 0;
  for (u32 vl_At = h.pHead; vl_At != 0 && vl_At <= vl_Off; vl_At = At(vl_At)->uNext) {
    if (vl_At == vl_Off) {
      *pp_Prev = vl_Prev;
      return true;
    }
    vl_Prev = vl_At;
  }
  return false;
}

// Links pp_Entry in by address; answers the offset of the entry before it
// (0 = head).
u32 MemMgr_Add(Header& h, Entry* pp_Entry) {
  const u32 vl_Off = OffsetOf(pp_Entry);
  const u32 vl_Prev = MemMgr_Below(h, vl_Off);
  pp_Entry->uNext = vl_Prev == 0 ? h.pHead : At(vl_Prev)->uNext;
  if (vl_Prev == 0)
    h.pHead = vl_Off;
  else
    At(vl_Prev)->uNext = vl_Off;
  if (v_Indexed) IndexOf(h).Set(vl_Off);
  ++h.uEntries;
  h.uBytesInUse += pp_Entry->uBytes;
  return vl_Prev;
}

// Unlinks a listed entry whose predecessor is at vp_Prev (0 = head).
void MemMgr_Remove(Header& h, Entry* pp_Entry, u32 vp_Prev) {
  if (vp_Prev == 0)
    h.pHead = pp_Entry->uNext;
  else
    At(vp_Prev)->uNext = pp_Entry->uNext;
  pp_Entry->uNext = 0;
  if (v_Indexed) IndexOf(h).Reset(OffsetOf(pp_Entry));
  --h.uEntries;
  h.uBytesInUse -= pp_Entry->uBytes;
}

// Joins a listed hole with the holes right after and right before it (at
// vp_Prev, 0 = none).
void MemMgr_Merge(Entry* pp_Hole, u32 vp_Prev) {
  if (pp_Hole->uNext != 0 && pp_Hole->uNext == OffsetOf(pp_Hole) + pp_Hole->uBytes) {
    Entry* pl_Next = At(pp_Hole->uNext);
    if (v_Indexed) s_HoleStarts.Reset(pp_Hole->uNext);
    pp_Hole->uNext = pl_Next->uNext;
    pp_Hole->uBytes += pl_Next->uBytes;
    --fhHoles.uEntries;
  }
  if (vp_Prev != 0 && vp_Prev + At(vp_Prev)->uBytes == OffsetOf(pp_Hole)) {
    Entry* pl_Prev = At(vp_Prev);
    if (v_Indexed) s_HoleStarts.Reset(OffsetOf(pp_Hole));
    pl_Prev->uNext = pp_Hole->uNext;
    pl_Prev->uBytes += pp_Hole->uBytes;
    --fhHoles.uEntries;
  }
}

struct Guard {
  Guard() {
    if (_gbMemoryManagerActive != 0) DeviceMemoryManagerReentered();
    ++_gbMemoryManagerActive;
  }
  ~Guard() { --_gbMemoryManagerActive; }
};

// The block of a caller's pointer, or null when it does not start one;
// *pp_Prev gets the block listed before it.
Entry* BlockOf(const void* apBytes, u32* pp_Prev) {
  if (apBytes == nullptr || fpHeapBase == nullptr) return nullptr;
  const uintptr_t vl_P = reinterpret_cast<uintptr_t>(apBytes);
  const uintptr_t vl_Base = reinterpret_cast<uintptr_t>(fpHeapBase);
  // A block of 0 usable bytes at the top ends where the area ends.
  if (vl_P < vl_Base + 2 * HEAD || vl_P > vl_Base + fuHeapSize) return nullptr;
  Entry* pl_Entry = At(static_cast<u32>(vl_P - vl_Base - HEAD));
  return MemMgr_Exists(fhBlocks, pl_Entry, pp_Prev) ? pl_Entry : nullptr;
}

}  // namespace

MBool MMS_MemMgr_Initialise(void* apHeapBase, MDword adwHeapSize) {
  uPeakMemoryUsed = 0;
  _gbMemoryManagerActive = 0;
  if (apHeapBase == nullptr || reinterpret_cast<uintptr_t>(apHeapBase) % 4 != 0 || adwHeapSize < 16 ||
      adwHeapSize == 0xFFFFFFFFu)
    return MFalse;
  fpHeapBase = static_cast<u8*>(apHeapBase);
  fuHeapSize = adwHeapSize & ~3u;
  fhHoles = Header{};
  fhBlocks = Header{};
  v_Indexed = fuHeapSize <= INDEX_AREA;
  if (v_Indexed) {
    s_HoleStarts.Clear(fuHeapSize);
    s_BlockStarts.Clear(fuHeapSize);
  }
  // The first 8 bytes stay unused, so that offset 0 ends a list.
  Entry* pl_Hole = new (fpHeapBase + HEAD) Entry{0, fuHeapSize - HEAD};
  MemMgr_Add(fhHoles, pl_Hole);
  return MTrue;
}

void MMS_MemMgr_Terminate() {
  Guard g;
  if (fpHeapBase == nullptr) return;
  for (u32 vl_At = fhBlocks.pHead; vl_At != 0; vl_At = At(vl_At)->uNext)
    DeviceMemoryBlock(fpHeapBase + vl_At + HEAD, At(vl_At)->uBytes);
}

void* MMS_MemMgr_Allocate(MDword adwBytes) {
  Guard g;
  if (fpHeapBase == nullptr) return nullptr;
  // A request this large would wrap the 32-bit size to a small block.
  if (adwBytes > 0xFFFFFFFFu - 2 * HEAD) return nullptr;
  u32 vl_Size = ((adwBytes - 1) & ~7u) + 16;
  Entry* pl_Hole = nullptr;
  u32 vl_HolePrev = 0;
  const bool vl_Small = vl_Size < LARGE_BLOCK;
  u32 vl_Prev = 0;
  // Small: best fit, the highest among equals. Large: the highest that fits.
  for (u32 vl_At = fhHoles.pHead; vl_At != 0; vl_Prev = vl_At, vl_At = At(vl_At)->uNext) {
    Entry* e = At(vl_At);
    if (e->uBytes >= vl_Size && (!vl_Small || pl_Hole == nullptr || e->uBytes <= pl_Hole->uBytes)) {
      pl_Hole = e;
      vl_HolePrev = vl_Prev;
    }
  }
  if (pl_Hole == nullptr) return nullptr;
  if (pl_Hole->uBytes - vl_Size <= KEEP_WITH_BLOCK) vl_Size = pl_Hole->uBytes;
  Entry* pl_Block;
  if (vl_Size < LARGE_BLOCK) {
    pl_Hole->uBytes -= vl_Size;
    fhHoles.uBytesInUse -= vl_Size;
    if (pl_Hole->uBytes == 0) MemMgr_Remove(fhHoles, pl_Hole, vl_HolePrev);
    pl_Block = reinterpret_cast<Entry*>(reinterpret_cast<u8*>(pl_Hole) + pl_Hole->uBytes);
  } else {
    const u32 vl_Left = pl_Hole->uBytes - vl_Size;
    if (vl_Left != 0) {
      // The remainder takes the hole's place in the address-ordered list.
      Entry* pl_Rest = new (reinterpret_cast<u8*>(pl_Hole) + vl_Size) Entry{pl_Hole->uNext, vl_Left};
      if (vl_HolePrev == 0)
        fhHoles.pHead = OffsetOf(pl_Rest);
      else
        At(vl_HolePrev)->uNext = OffsetOf(pl_Rest);
      if (v_Indexed) {
        s_HoleStarts.Reset(OffsetOf(pl_Hole));
        s_HoleStarts.Set(OffsetOf(pl_Rest));
      }
      fhHoles.uBytesInUse -= vl_Size;
    } else {
      MemMgr_Remove(fhHoles, pl_Hole, vl_HolePrev);
    }
    pl_Block = pl_Hole;
  }
  pl_Block = new (pl_Block) Entry{0, vl_Size};
  MemMgr_Add(fhBlocks, pl_Block);
  if (fhBlocks.uBytesInUse > uPeakMemoryUsed) uPeakMemoryUsed = fhBlocks.uBytesInUse;
  return reinterpret_cast<u8*>(pl_Block) + HEAD;
}

void* MMS_MemMgr_Callocate(MDword adwNumber, MDword adwBytes) {
  const u64 vl_Bytes = static_cast<u64>(adwNumber) * adwBytes;
  if (vl_Bytes > 0xFFFFFFFFu) return nullptr;
  void* p = MMS_MemMgr_Allocate(static_cast<MDword>(vl_Bytes));
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(vl_Bytes));
  return p;
}

void MMS_MemMgr_Deallocate(void* apBytes) {
  Guard g;
  u32 vl_Prev;
  Entry* pl_Block = BlockOf(apBytes, &vl_Prev);
  if (pl_Block == nullptr) return;
  MemMgr_Remove(fhBlocks, pl_Block, vl_Prev);
  MemMgr_Merge(pl_Block, MemMgr_Add(fhHoles, pl_Block));
}

MDword MMS_MemMgr_BlockSize(const void* apBytes) {
  if (apBytes == nullptr) return 0;
  const Entry* pl_Block = reinterpret_cast<const Entry*>(static_cast<const u8*>(apBytes) - HEAD);
  return pl_Block->uBytes - HEAD;
}

void* MMS_MemMgr_Reallocate(void* apOldBytes, MDword adwNewBytes) {
  if (apOldBytes != nullptr) {
    const u64 vl_Usable = MMS_MemMgr_BlockSize(apOldBytes);
    if (vl_Usable >= adwNewBytes && vl_Usable <= static_cast<u64>(adwNewBytes) + REALLOC_SLACK) return apOldBytes;
  }
  void* pl_New = MMS_MemMgr_Allocate(adwNewBytes);
  if (pl_New == nullptr) return nullptr;
  if (apOldBytes == nullptr) return pl_New;
  const MDword vl_Usable = MMS_MemMgr_BlockSize(apOldBytes);
  if (vl_Usable != 0) std::memcpy(pl_New, apOldBytes, vl_Usable < adwNewBytes ? vl_Usable : adwNewBytes);
  MMS_MemMgr_Deallocate(apOldBytes);
  return pl_New;
}

void* mms_realloc_or_free(void* apOldBytes, MDword adwNewBytes) {
  void* pl_New = MMS_MemMgr_Reallocate(apOldBytes, adwNewBytes);
  if (pl_New == nullptr) MMS_MemMgr_Deallocate(apOldBytes);
  return pl_New;
}

MDword MMS_MemMgr_TotalAvailableMemory() {
  glob_EngineLock l(__LINE__, __FILE__);
  MDword vl_Sum = 0;
  if (fpHeapBase == nullptr) return 0;
  for (u32 vl_At = fhHoles.pHead; vl_At != 0; vl_At = At(vl_At)->uNext) vl_Sum += At(vl_At)->uBytes - HEAD;
  return vl_Sum;
}

MDword MMS_MemMgr_BytesInUse() {
  glob_EngineLock l(__LINE__, __FILE__);
  return fhBlocks.uBytesInUse;
}

MDword MMS_MemMgr_PeakBytesInUse(MBool abRestart) {
  glob_EngineLock l(__LINE__, __FILE__);
  const MDword vl_Peak = uPeakMemoryUsed;
  if (abRestart) uPeakMemoryUsed = fhBlocks.uBytesInUse;
  return vl_Peak;
}

MDword MMS_MemMgr_LargestAvailableMemory() {
  glob_EngineLock l(__LINE__, __FILE__);
  MDword vl_Max = 0;
  if (fpHeapBase == nullptr) return 0;
  for (u32 vl_At = fhHoles.pHead; vl_At != 0; vl_At = At(vl_At)->uNext)
    if (At(vl_At)->uBytes - HEAD > vl_Max) vl_Max = At(vl_At)->uBytes - HEAD;
  return vl_Max;
}

void* MMS_Codec_Allocate(MDword adwBytes) {
  return g_fpCodecAllocate != nullptr ? g_fpCodecAllocate(adwBytes) : nullptr;
}

void MMS_Codec_Deallocate(void* pUserBlock) {
  if (g_fpCodecDeallocate != nullptr) g_fpCodecDeallocate(pUserBlock);
}
