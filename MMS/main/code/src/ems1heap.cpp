// The UI heap: first fit over an address-ordered hole list, chunks addressed
// by 16-bit offsets from the area's base.
#include <cstring>

#include "ems0int.h"

namespace {

// Hands out blocks from one caller-supplied area and takes them back. Each chunk begins with a
// 16-bit link and a 16-bit size that counts the header, and sits on either the hole list or the
// block list. Allocation cuts a chunk from the first hole that is large enough; freeing moves it
// back and joins it with touching holes. MemMgr_Initialise must run first, since it sets the base
// and both lists.
MByte* fpHeapBase;
u32 fuHeapSize;
MemMgr_List fhHoles, fhBlocks;

u16 ChunkNext(u16 c) {
  u16 v;
  memcpy(&v, fpHeapBase + c, 2);
  return v;
}
u16 ChunkSize(u16 c) {
  u16 v;
  memcpy(&v, fpHeapBase + c + 2, 2);
  return v;
}
void SetNext(u16 c, u16 next) { memcpy(fpHeapBase + c, &next, 2); }
void SetSize(u16 c, u16 size) { memcpy(fpHeapBase + c + 2, &size, 2); }

// The chunk before `chunk` in the list, 0 when it is the head.
u16 MemMgr_Previous(const MemMgr_List* list, u16 chunk) {
  u16 prev = 0;
  for (u16 c = list->head; c != 0 && c != chunk; c = ChunkNext(c)) prev = c;
  return prev;
}

bool InList(const MemMgr_List* list, u16 chunk) {
  for (u16 c = list->head; c != 0; c = ChunkNext(c))
    if (c == chunk) return true;
  return false;
}

// The chunk's size must be set beforehand, as it feeds the byte total and the ordering by size.
// Offset 0 is never a chunk, so prev 0 means insert at the head.
void MemMgr_Add(MemMgr_List* list, u16 chunk, MByte order) {
  u16 prev = 0;
  if (order != MEMMGR_AT_HEAD) {
    for (u16 c = list->head; c != 0; c = ChunkNext(c)) {
      if (order == MEMMGR_BY_ADDRESS ? c > chunk : ChunkSize(c) >= ChunkSize(chunk)) break;
      prev = c;
    }
  }
  if (prev == 0) {
    SetNext(chunk, list->head);
    list->head = chunk;
  } else {
    SetNext(chunk, ChunkNext(prev));
    SetNext(prev, chunk);
  }
  list->count++;
  list->bytes = (u16)(list->bytes + ChunkSize(chunk));
}

// The chunk must be on this list; for a stranger the search ends at the last chunk, and the links
// and totals would be spoilt.
void MemMgr_Remove(MemMgr_List* list, u16 chunk) {
  u16 prev = MemMgr_Previous(list, chunk);
  if (prev == 0)
    list->head = ChunkNext(chunk);
  else
    SetNext(prev, ChunkNext(chunk));
  list->count--;
  list->bytes = (u16)(list->bytes - ChunkSize(chunk));
}

// Joins a hole with the hole after it and the one before it when they touch.
void MemMgr_Merge(u16 chunk) {
  // Joining forwards first lets three holes become one: sizes 20, 24 and 16 in a row give 40, then
  // 60. Total bytes stay the same, so only the count changes.
  u16 next = ChunkNext(chunk);
  if (next != 0 && chunk + ChunkSize(chunk) == next) {
    SetSize(chunk, (u16)(ChunkSize(chunk) + ChunkSize(next)));
    SetNext(chunk, ChunkNext(next));
    fhHoles.count--;
  }
  u16 prev = MemMgr_Previous(&fhHoles, chunk);
  if (prev != 0 && prev + ChunkSize(prev) == chunk) {
    SetSize(prev, (u16)(ChunkSize(prev) + ChunkSize(chunk)));
    SetNext(prev, ChunkNext(chunk));
    fhHoles.count--;
  }
}

// The chunk of a user pointer, 0 when it is not one of the heap's blocks.
u16 BlockOf(const void* p) {
  if (p == nullptr || fpHeapBase == nullptr) return 0;
  const MByte* b = static_cast<const MByte*>(p);
  // The range is checked before the offset is cut to 16 bits, where a foreign pointer could look
  // like a real chunk.
  if (b < fpHeapBase + 2 * MEMMGR_HEADER || b >= fpHeapBase + fuHeapSize) return 0;
  u16 chunk = (u16)(b - fpHeapBase - MEMMGR_HEADER);
  return InList(&fhBlocks, chunk) ? chunk : 0;
}

}  // namespace

MBool MemMgr_Initialise(void* area, u32 size) {
  if (area == nullptr || reinterpret_cast<uintptr_t>(area) % 4 != 0 || size < 8 || size > MEMMGR_MAX_AREA)
    return 0;
  fpHeapBase = static_cast<MByte*>(area);
  fuHeapSize = size & ~3u;
  fhHoles = {0, 0, 0};
  fhBlocks = {0, 0, 0};
  // The first chunk starts one header in, which keeps offset 0 free to mark the end of a list.
  SetSize(MEMMGR_HEADER, (u16)(fuHeapSize - MEMMGR_HEADER));
  MemMgr_Add(&fhHoles, MEMMGR_HEADER, MEMMGR_BY_ADDRESS);
  return 1;
}

void* MemMgr_Allocate(u32 n) {
  if (fpHeapBase == nullptr || n > MEMMGR_MAX_REQUEST) return nullptr;
  // Rounds the request up to a multiple of 8 and adds the 4-byte header: 1 to 8 bytes take 12, and
  // 9 take 20.
  u16 take = (u16)(n == 0 ? 12 : 8 * ((n - 1) / 8) + 12);
  u16 hole = fhHoles.head;
  while (hole != 0 && ChunkSize(hole) < take) hole = ChunkNext(hole);
  if (hole == 0) return nullptr;
  u16 size = ChunkSize(hole);
  if (size - take < 4) take = size;
  // Cut from the hole's upper end, so the hole keeps its offset and its place in the list. Taking
  // 20 from a hole at 4 of size 100 gives a chunk at 84 and leaves 80.
  u16 chunk = (u16)(hole + size - take);
  if (take == size) {
    MemMgr_Remove(&fhHoles, hole);
  } else {
    SetSize(hole, (u16)(size - take));
    fhHoles.bytes = (u16)(fhHoles.bytes - take);
  }
  SetSize(chunk, take);
  MemMgr_Add(&fhBlocks, chunk, MEMMGR_AT_HEAD);
  return fpHeapBase + chunk + MEMMGR_HEADER;
}

void MemMgr_Deallocate(void* p) {
  u16 chunk = BlockOf(p);
  if (chunk == 0) return;
  MemMgr_Remove(&fhBlocks, chunk);
  // Must precede the merge, which finds the neighbours through the hole list.
  MemMgr_Add(&fhHoles, chunk, MEMMGR_BY_ADDRESS);
  MemMgr_Merge(chunk);
}

void* MemMgr_Reallocate(void* p, u32 n) {
  // Old and new block exist side by side for a moment, so both must fit. On failure the old block
  // stays valid; a null p makes this a plain allocation.
  void* fresh = MemMgr_Allocate(n);
  if (fresh == nullptr) return nullptr;
  u32 old = MemMgr_BlockSize(p);
  if (old != 0) memcpy(fresh, p, old < n ? old : n);
  MemMgr_Deallocate(p);
  return fresh;
}

u32 MemMgr_BlockSize(const void* p) {
  u16 chunk = BlockOf(p);
  // Gives the rounded size, not the one asked for: a request of 9 reports 16.
  return chunk == 0 ? 0 : ChunkSize(chunk) - MEMMGR_HEADER;
}

u32 MemMgr_BytesInHoles() { return fhHoles.bytes; }
u32 MemMgr_BytesInBlocks() { return fhBlocks.bytes; }
u16 MemMgr_HoleCount() { return fhHoles.count; }
u16 MemMgr_BlockCount() { return fhBlocks.count; }

u32 MemMgr_TotalAvailableMemory() {
  u32 sum = 0;
  for (u16 c = fhHoles.head; c != 0; c = ChunkNext(c)) sum += ChunkSize(c) - MEMMGR_HEADER;
  return sum;
}

u32 MemMgr_LargestAvailableMemory() {
  u32 best = 0;
  for (u16 c = fhHoles.head; c != 0; c = ChunkNext(c))
    if (ChunkSize(c) >= MEMMGR_HEADER && ChunkSize(c) - MEMMGR_HEADER > best) best = ChunkSize(c) - MEMMGR_HEADER;
  return best;
}

void MemMgr_Terminate() {}

void MEM_SET(void* p, MByte value, u32 n) { memset(p, value, n); }
// Copies upwards byte by byte; use MEM_MOV when the ranges overlap.
void MEM_CPY(void* dst, const void* src, u32 n) {
  MByte* d = static_cast<MByte*>(dst);
  const MByte* s = static_cast<const MByte*>(src);
  for (u32 i = 0; i < n; i++) d[i] = s[i];
}
void MEM_MOV(void* dst, const void* src, u32 n) { memmove(dst, src, n); }
// Unlike memcmp, returns how many leading bytes match, so equality is a result of n, not 0.
u32 MEM_CMP(const void* a, const void* b, u32 n) {
  const MByte* x = static_cast<const MByte*>(a);
  const MByte* y = static_cast<const MByte*>(b);
  u32 i = 0;
  while (i < n && x[i] == y[i]) i++;
  return i;
}
