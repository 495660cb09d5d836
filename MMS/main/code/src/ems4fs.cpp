// The UI file store: one image of a 64-slot header and a data area, kept
// whole in persistent memory. The image is read back from outside, so every
// access checks its checksum and that its header fits the data area.
#include "ems0int.h"

// Manages a small file system inside a caller-supplied memory block, with fFS as the shared state.
// FS_Initialise must run first; most later calls validate the image with FS_Check, locate a slot
// by key or index, and then read or change it. A change to the image must end in Changed, because
// the next check refuses an image whose checksum is stale. New data is appended at the next
// offset, and Defragment closes the holes that deletions leave. Reads, writes and erases of
// persistent memory take two calls: the first starts the device operation and returns
// EAsyncPending, the second completes it.
FileInfo gFileInfo;

namespace {

// Run-time state only; none of it is part of the stored image. header and data point into the
// block at base, which the caller owns and must keep alive.
struct FS_Control {
  MByte* base;
  u32 size;
  MByte* header;
  MByte* data;
  u32 dataSize;
  // FS_IDLE or the one device operation under way. It decides whether a flash call starts an
  // operation or completes one.
  MByte inProgress;
  // Set when an unforced erase can be skipped.
  MBool clean;
  // Set when memory holds nothing that still has to be written, so FS_WriteFlash can return at
  // once.
  MBool saved;
};
FS_Control fFS;

// Byte offsets of the header words. H_FREE counts all free bytes, including holes left by deleted
// files, while H_CONTIGUOUS counts only the run starting at H_NEXT, so it may never exceed H_FREE.
enum : u32 { H_CHECKSUM = 0, H_FREE = 4, H_CONTIGUOUS = 8, H_NEXT = 12, H_SLOTS = 16 };
// Byte offsets within one slot. S_OFFSET is relative to the data area, not to the start of the
// image.
enum : u32 {
  S_FLAGS = 0,
  S_TYPE = 1,
  S_KIND = 2,
  S_REFERENCE = 4,
  S_SEQUENCE = 6,
  S_TOTAL = 7,
  S_TIME = 8,
  S_OFFSET = 12,
  S_SIZE = 16,
  S_EXTRA = 20,
  S_MAILBOX = 21,
};

// The index is not checked here, so callers must keep it below FS_SLOTS.
MByte* Slot(u16 i) { return fFS.header + H_SLOTS + i * FS_SLOT_SIZE; }
u32 HeaderWord(u32 at) { return ems_Get32(fFS.header + at); }
void SetHeaderWord(u32 at, u32 v) { ems_Put32(fFS.header + at, v); }
bool Live(const MByte* s) { return s[S_TYPE] != FS_TYPE_FREE; }

// Sums the image as 32-bit words with wraparound. The value depends on the whole image, data area
// included, so even a one-byte change to a slot needs a new checksum.
u32 ComputeChecksum() {
  u32 sum = 0;
  bool zero = true;
  // Starting at 4 leaves out the checksum word itself; otherwise storing the sum would change it.
  for (u32 at = 4; at + 4 <= fFS.size; at += 4) {
    u32 w = ems_Get32(fFS.base + at);
    zero = zero && w == 0;
    sum += w;
  }
  // An image of nothing but zeros would sum to 0 and match its own zero checksum word. Returning 1
  // makes such an image fail the check.
  return zero ? 1 : sum;
}

// The image as read must describe files inside its data area.
ESTATUS FS_Check() {
  if (fFS.base == nullptr) return ECriticalError;
  if (ComputeChecksum() != HeaderWord(H_CHECKSUM)) return EFSCorrupt;
  // The sums are kept in 64 bits so that large 32-bit values from the image cannot wrap and pass
  // the limits below.
  u64 freeBytes = HeaderWord(H_FREE), next = HeaderWord(H_NEXT);
  if (next + HeaderWord(H_CONTIGUOUS) > fFS.dataSize || HeaderWord(H_CONTIGUOUS) > freeBytes) return EFSCorrupt;
  u64 used = 0;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    const MByte* s = Slot(i);
    if (!Live(s)) continue;
    u64 off = ems_Get32(s + S_OFFSET), size = ems_Get32(s + S_SIZE);
    // The file must end within the data area. With a data area of 1000 bytes, offset 900 and size
    // 100 pass, while size 101 is refused.
    if (off + size > fFS.dataSize) return EFSCorrupt;
    used += size;
  }
  // Live files and free bytes may add up to less than the data area, but not to more.
  return used + freeBytes > fFS.dataSize ? EFSCorrupt : ENoError;
}

// Must follow the last edit of the image, since the checksum is taken here. It also marks the
// image as needing a write and, unless keepClean is set, as needing an erase.
void Changed(bool keepClean) {
  SetHeaderWord(H_CHECKSUM, ComputeChecksum());
  fFS.saved = 0;
  if (!keepClean) fFS.clean = 0;
}

// Match selects how much of the key counts: without bit 1 only the type, with 1 also kind and
// reference (a whole message), with 3 also sequence and total (a single part). Bit 2 has no effect
// without bit 1.
bool Matches(const MByte* s, const FileInfo* info) {
  if (s[S_TYPE] != info->Type) return false;
  if (info->Match & 1) {
    if (s[S_KIND] != info->Kind || ems_Get16(s + S_REFERENCE) != info->Reference) return false;
    if ((info->Match & 2) && (s[S_SEQUENCE] != info->Sequence || s[S_TOTAL] != info->Total)) return false;
  }
  return true;
}

// Searches from the slot passed in, so the caller must set it first, and can go on from the last
// hit plus one. On failure the slot is left as it was.
bool Find(const FileInfo* info, u16* slot) {
  for (u16 i = *slot; i < FS_SLOTS; i++) {
    if (Matches(Slot(i), info)) {
      *slot = i;
      return true;
    }
  }
  return false;
}

// Takes the lowest free index. Unlike Find, it ignores the incoming value of slot.
bool FindFree(u16* slot) {
  for (u16 i = 0; i < FS_SLOTS; i++) {
    if (!Live(Slot(i))) {
      *slot = i;
      return true;
    }
  }
  return false;
}

// Returns the bytes to H_FREE but not to H_CONTIGUOUS, because the hole is usable only after
// Defragment. The size stays in the slot, so freeing the same slot twice would count its bytes
// twice.
void FreeSlot(MByte* s) {
  SetHeaderWord(H_FREE, HeaderWord(H_FREE) + ems_Get32(s + S_SIZE));
  s[S_FLAGS] = FS_FLAG_INCOMPLETE | FS_FLAG_UNREAD;
  s[S_TYPE] = FS_TYPE_FREE;
}

// Frees the matches and returns their number. The checksum is left to the caller, so that several
// deletions can share one Changed.
u32 DeleteMatching(const FileInfo* info) {
  u32 n = 0;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    if (Matches(Slot(i), info)) {
      FreeSlot(Slot(i));
      n++;
    }
  }
  return n;
}

// Slides live files down in order of offset. With files at 0 (10 bytes) and 30 (5 bytes), the
// first stays, the second moves to 10 and position ends at 15. Slot indexes do not change, which
// media references rely on. The caller must renew the checksum.
void Defragment() {
  u64 placed = 0;  // slots already moved
  u32 position = 0;
  for (;;) {
    int best = -1;
    u32 bestOffset = 0;
    for (u16 i = 0; i < FS_SLOTS; i++) {
      const MByte* s = Slot(i);
      u32 off = ems_Get32(s + S_OFFSET);
      // The placed bit stops a slot from being chosen twice; an empty file, for one, does not
      // advance position and would otherwise be found again for ever.
      if (!Live(s) || (placed >> i & 1) || off < position) continue;
      if (best < 0 || off < bestOffset) {
        best = i;
        bestOffset = off;
      }
    }
    if (best < 0) break;
    MByte* s = Slot((u16)best);
    u32 size = ems_Get32(s + S_SIZE);
    if (bestOffset > position) {
      // Source and target can overlap when the gap is smaller than the file, so this has to be a
      // move rather than a copy. Going in ascending offset keeps files not yet moved from being
      // overwritten.
      MEM_MOV(fFS.data + position, fFS.data + bestOffset, size);
      ems_Put32(s + S_OFFSET, position);
    }
    position += size;
    placed |= 1ull << best;
  }
  u32 freeBytes = HeaderWord(H_FREE);
  // With the holes closed, all free bytes form one run at the end of the data area.
  SetHeaderWord(H_CONTIGUOUS, freeBytes);
  SetHeaderWord(H_NEXT, fFS.dataSize - freeBytes);
}

// When every part of the record's message is there, its first part becomes
// complete and unread.
bool MarkComplete(const FileInfo* info) {
  u32 count = 0;
  MByte* first = nullptr;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    MByte* s = Slot(i);
    if (s[S_TYPE] != info->Type || s[S_KIND] != info->Kind || ems_Get16(s + S_REFERENCE) != info->Reference ||
        s[S_TOTAL] != info->Total)
      continue;
    // Counts slots rather than distinct sequence numbers. This works because FS_StoreFile replaces
    // a part that has the same key instead of adding a second one.
    count++;
    if (s[S_SEQUENCE] == 1) first = s;
  }
  // A message of three parts with only two stored gives 2 against 3 and stays incomplete.
  if (count != info->Total || first == nullptr) return false;
  // Only the first part loses its incomplete flag. The other parts keep theirs, which is how the
  // lists show a message once.
  first[S_FLAGS] = (MByte)((first[S_FLAGS] | FS_FLAG_UNREAD) & ~FS_FLAG_INCOMPLETE);
  return true;
}

// Posts the event for SMS in mailbox 1 only; other types and mailboxes complete silently.
void TellComplete(const FileInfo* info) {
  if (info->Type == FS_TYPE_SMS && info->Mailbox == 1)
    DevicePostMessage(EBNX_ClientEvent, EBNX_Type_CompleteMessage, 0);
}

// Writes `size` bytes (of which the first `headLen` come from head) as a new
// file in a free slot. Space was checked by the caller.
ESTATUS Place(MByte type, const MByte* head, u32 headLen, const MByte* body, u32 size, u16* slotOut) {
  // The caller compared the size with H_FREE, which may be spread over holes. Defragmenting makes
  // the contiguous run equal to H_FREE, so the file then fits.
  if (size > HeaderWord(H_CONTIGUOUS)) Defragment();
  u16 slot;
  if (!FindFree(&slot)) return ENoMoreSlots;
  u32 at = HeaderWord(H_NEXT);
  if (headLen) MEM_CPY(fFS.data + at, head, headLen);
  if (size > headLen) MEM_CPY(fFS.data + at + headLen, body, size - headLen);
  MByte* s = Slot(slot);
  // Clears what a deleted file left in the slot. Key, flags and mailbox stay zero until the caller
  // fills them in, and the caller also renews the checksum.
  MEM_SET(s, 0, FS_SLOT_SIZE);
  s[S_TYPE] = type;
  ems_Put32(s + S_TIME, DeviceGetTime());
  ems_Put32(s + S_OFFSET, at);
  ems_Put32(s + S_SIZE, size);
  // The three words move together: both counts drop by size and the next offset rises by it, so
  // FS_Check's limits still hold.
  SetHeaderWord(H_FREE, HeaderWord(H_FREE) - size);
  SetHeaderWord(H_CONTIGUOUS, HeaderWord(H_CONTIGUOUS) - size);
  SetHeaderWord(H_NEXT, at + size);
  *slotOut = slot;
  return ENoError;
}

// Copies the slot's key and attributes but no data. pData is overwritten with null, so a buffer
// held there must be released beforehand. Match becomes 3, so the record can serve as a key for
// exactly this file.
void FillInfo(FileInfo* info, const MByte* s) {
  info->Type = s[S_TYPE];
  info->Match = 3;
  info->Flags = s[S_FLAGS];
  info->Kind = s[S_KIND];
  info->Reference = ems_Get16(s + S_REFERENCE);
  info->Sequence = s[S_SEQUENCE];
  info->Total = s[S_TOTAL];
  info->Time = ems_Get32(s + S_TIME);
  info->Size = ems_Get32(s + S_SIZE);
  info->pData = nullptr;
  info->Mailbox = s[S_MAILBOX];
  info->Extra = s[S_EXTRA];
}

// The first part of the message a slot belongs to, or null.
MByte* FirstPart(MByte kind, u16 reference) {
  for (u16 i = 0; i < FS_SLOTS; i++) {
    MByte* s = Slot(i);
    if (s[S_TYPE] == FS_TYPE_SMS && s[S_KIND] == kind && ems_Get16(s + S_REFERENCE) == reference &&
        s[S_SEQUENCE] == 1)
      return s;
  }
  return nullptr;
}

// Appends one entry to a list grown from the heap.
ESTATUS Append(FileInfo** list, u16* count, const FileInfo& entry) {
  FileInfo* grown = static_cast<FileInfo*>(MemMgr_Reallocate(*list, (u32)(*count + 1) * sizeof(FileInfo)));
  if (grown == nullptr) {
    // A failed reallocation gives up the whole list, not just the new entry, so callers get null
    // and zero and have nothing to release.
    MemMgr_Deallocate(*list);
    *list = nullptr;
    *count = 0;
    return EOutOfMemory;
  }
  grown[*count] = entry;
  *list = grown;
  (*count)++;
  return ENoError;
}

// The stored packet of an SMS file.
ESTATUS ReadPacket(FileInfo* info, SMS_PACKET* p) {
  // Works on a copy, so the caller's type, size and data pointer stay untouched.
  FileInfo key = *info;
  key.Type = FS_TYPE_SMS;
  key.pData = nullptr;
  ESTATUS r = FS_RetrieveFile(&key);
  if (r != ENoError) return r;
  // The size is tested before decoding because the decoder is given no length and would read past
  // a shorter buffer.
  if (key.Size != SMS_PACKET_SIZE) {
    MemMgr_Deallocate(key.pData);
    return EBadPDU;
  }
  SMS_PACKET_Decode(key.pData, p);
  MemMgr_Deallocate(key.pData);
  return ENoError;
}

// Expands packed digits, low half of each byte first: 0x21 0xF3 gives "123", the high F being the
// filler that ends an odd count. n counts characters including the closing zero, so a long number
// is cut to n - 1. Returns the length without the zero.
u16 DigitsToText(const MByte* bcd, u32 bytes, bool plus, UCS2* buf, u16 n) {
  if (buf == nullptr || n == 0) return 0;
  u16 o = 0;
  if (plus && o + 1 < n) buf[o++] = '+';
  for (u32 i = 0; i < bytes && i < SMS_ADDR_BYTES; i++) {
    MByte lo = bcd[i] & 0x0F, hi = bcd[i] >> 4;
    // Keeps one place for the closing zero, and is tested again before the second digit of each
    // byte.
    if (o + 1 >= n) break;
    buf[o++] = DetermineHexCharacter(lo);
    if (hi == 0x0F || o + 1 >= n) break;
    buf[o++] = DetermineHexCharacter(hi);
  }
  buf[o] = 0;
  return o;
}

// Media: data bytes behind the descriptor.
bool MediaSize(MByte type, const void* descriptor, u32* size) {
  if (descriptor == nullptr) return false;
  // Each frame is rounded up to whole bytes before multiplying. Two frames of 5 by 5 pixels at 1
  // bit take 25 bits, hence 4 bytes each and 8 in total.
  if (type == FS_TYPE_PICTURE || type == FS_TYPE_ANIMATION) {
    const ANIM* a = static_cast<const ANIM*>(descriptor);
    *size = (u32)a->frames * (((u32)a->HSizePixels * a->VSizePixels * a->bitsPerPixel + 7) / 8);
    return true;
  }
  if (type == FS_TYPE_MELODY) {
    *size = static_cast<const SOUND*>(descriptor)->iMelodyLength;
    return true;
  }
  return false;
}

// Anything but a melody is read as an ANIM, so MediaSize must have accepted the type first.
const MByte* MediaData(MByte type, const void* descriptor) {
  if (type == FS_TYPE_MELODY) return static_cast<const SOUND*>(descriptor)->iMelodyData;
  return static_cast<const ANIM*>(descriptor)->AnimData;
}

// Stores the encoded descriptor and the media bytes as one file. sameSlot is -1 for a new object;
// otherwise it is the slot to replace, and extraFree is the size of the file now in it.
ESTATUS StoreMedia(MByte type, MByte extra, const void* descriptor, u32 extraFree, int sameSlot) {
  u32 size;
  if (!MediaSize(type, descriptor, &size)) return EFileNotFound;
  if (size != 0 && MediaData(type, descriptor) == nullptr) return ENullsForbidden;
  u64 needed = (u64)size + FS_MEDIA_DESCRIPTOR;
  // When replacing, the old file's bytes count as available. With 100 free and an old file of 200,
  // a new one needing 250 is accepted.
  if (needed > (u64)HeaderWord(H_FREE) + extraFree) return ENotEnoughSpace;
  // The old file is given up only after the size, pointer and space tests, so a refusal by one of
  // them leaves it in place.
  if (sameSlot >= 0) FreeSlot(Slot((u16)sameSlot));
  MByte head[FS_MEDIA_DESCRIPTOR];
  FS_EncodeDescriptor(type, descriptor, head);
  u16 slot;
  if (sameSlot >= 0) {
    // Take the freed slot again by making it the only free one found first.
    if (needed > HeaderWord(H_CONTIGUOUS)) Defragment();
    // Read after the possible defragmentation, which changes the next offset.
    u32 at = HeaderWord(H_NEXT);
    MEM_CPY(fFS.data + at, head, FS_MEDIA_DESCRIPTOR);
    if (size) MEM_CPY(fFS.data + at + FS_MEDIA_DESCRIPTOR, MediaData(type, descriptor), size);
    slot = (u16)sameSlot;
    MByte* s = Slot(slot);
    MEM_SET(s, 0, FS_SLOT_SIZE);
    s[S_TYPE] = type;
    ems_Put32(s + S_TIME, DeviceGetTime());
    ems_Put32(s + S_OFFSET, at);
    ems_Put32(s + S_SIZE, (u32)needed);
    SetHeaderWord(H_FREE, HeaderWord(H_FREE) - (u32)needed);
    SetHeaderWord(H_CONTIGUOUS, HeaderWord(H_CONTIGUOUS) - (u32)needed);
    SetHeaderWord(H_NEXT, at + (u32)needed);
  } else {
    ESTATUS r = Place(type, head, FS_MEDIA_DESCRIPTOR, MediaData(type, descriptor), (u32)needed, &slot);
    if (r != ENoError) return r;
  }
  MByte* s = Slot(slot);
  // A media object's reference is its own slot index. Retrieve, replace and delete go straight to
  // the slot with it, so a replacement must land in the same slot.
  ems_Put16(s + S_REFERENCE, slot);
  s[S_SEQUENCE] = 1;
  s[S_TOTAL] = 1;
  s[S_EXTRA] = extra;
  Changed(false);
  return ENoError;
}

}  // namespace

void FS_ResetFileInfo() { gFileInfo = FileInfo{}; }

u32 FS_Checksum() { return fFS.base == nullptr ? 0 : ComputeChecksum(); }
// Total free bytes, which can be more than the largest file that fits without defragmenting.
u32 FS_FreeBytes() { return fFS.base == nullptr ? 0 : HeaderWord(H_FREE); }
u32 FS_ContiguousBytes() { return fFS.base == nullptr ? 0 : HeaderWord(H_CONTIGUOUS); }
u32 FS_NextOffset() { return fFS.base == nullptr ? 0 : HeaderWord(H_NEXT); }
MByte FS_InProgress() { return fFS.inProgress; }

// ---- Life cycle -------------------------------------------------------------
ESTATUS FS_Initialise(void* base, u32 size, u32) {
  // Alignment and a size in whole words let the checksum cover the image to its end. A block of
  // exactly the header size is accepted and has no room for data.
  if (base == nullptr || reinterpret_cast<uintptr_t>(base) % 4 != 0 || size % 4 != 0 || size < FS_HEADER_SIZE)
    return ECriticalError;
  fFS = FS_Control{};
  fFS.base = static_cast<MByte*>(base);
  fFS.size = size;
  fFS.header = fFS.base;
  fFS.data = fFS.base + FS_HEADER_SIZE;
  fFS.dataSize = size - FS_HEADER_SIZE;
  fFS.clean = 1;
  fFS.saved = 1;
  // Only starts the read, so success here is EAsyncPending. The caller completes it by calling
  // FS_ReadFlash again once the device has finished.
  return FS_ReadFlash();
}

// The first call starts the read and the second, made when it is over, checks what arrived. A call
// during a write or erase is an error.
ESTATUS FS_ReadFlash() {
  if (fFS.base == nullptr) return ECriticalError;
  if (fFS.inProgress == FS_IDLE) {
    if (DeviceReadMemoryAsync(fFS.base, fFS.size) != 0) return EFSReadError;
    fFS.inProgress = FS_READING;
    return EAsyncPending;
  }
  if (fFS.inProgress != FS_READING) return ECriticalError;
  fFS.inProgress = FS_IDLE;
  // Whatever the check found wrong is reported as a read error. FS_Blank can then set up an empty
  // store.
  if (FS_Check() != ENoError) return EFSReadError;
  fFS.clean = 1;
  fFS.saved = 1;
  return ENoError;
}

ESTATUS FS_Blank() {
  if (fFS.base == nullptr) return ECriticalError;
  // The client blanks the store when its first read failed: that read is over.
  if (fFS.inProgress == FS_READING) fFS.inProgress = FS_IDLE;
  MEM_SET(fFS.header, 0, FS_HEADER_SIZE);
  SetHeaderWord(H_FREE, fFS.dataSize);
  SetHeaderWord(H_CONTIGUOUS, fFS.dataSize);
  // An empty slot carries the same flags that FreeSlot leaves behind.
  for (u16 i = 0; i < FS_SLOTS; i++) Slot(i)[S_FLAGS] = FS_FLAG_INCOMPLETE | FS_FLAG_UNREAD;
  MEM_SET(fFS.data, 0xFF, fFS.dataSize);
  // The blank store exists only in memory until it is written.
  Changed(false);
  return ENoError;
}

// The second call, after EAsyncPending, records the write as finished. Without unsaved changes
// nothing is started and ENoError comes back at once, so a caller must not wait for a device event
// in that case.
ESTATUS FS_WriteFlash() {
  if (fFS.base == nullptr) return ECriticalError;
  if (fFS.inProgress == FS_WRITING) {
    fFS.inProgress = FS_IDLE;
    fFS.clean = 1;
    fFS.saved = 1;
    return ENoError;
  }
  if (fFS.inProgress != FS_IDLE) return ECriticalError;
  if (fFS.saved) return ENoError;
  // Keeps an image that would be refused on reading from being persisted.
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (DevicePersistMemoryAsync(fFS.base, fFS.size) != 0) return EFSWriteError;
  fFS.inProgress = FS_WRITING;
  return EAsyncPending;
}

// Follows the same two-call pattern. An image still marked clean is skipped unless force is set,
// and then returns ENoError without any device operation.
ESTATUS FS_EraseFlash(MBool force) {
  if (fFS.base == nullptr) return ECriticalError;
  if (fFS.inProgress == FS_ERASING) {
    fFS.inProgress = FS_IDLE;
    fFS.clean = 1;
    // The persistent copy is gone after an erase, so the image in memory must count as unsaved or
    // FS_WriteFlash would skip it.
    fFS.saved = 0;
    return ENoError;
  }
  if (fFS.inProgress != FS_IDLE) return ECriticalError;
  if (fFS.clean && !force) return ENoError;
  if (DeviceEraseMemoryAsync() != 0) return EFSEraseError;
  fFS.inProgress = FS_ERASING;
  return EAsyncPending;
}

// May return EAsyncPending; shutdown is complete only after a further call.
ESTATUS FS_Terminate() { return FS_WriteFlash(); }

// ---- Files by key -----------------------------------------------------------
ESTATUS FS_FindFile(FileInfo* info, u16* slot) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  return Find(info, slot) ? ENoError : EFileNotFound;
}

ESTATUS FS_FindFreeSlot(u16* slot) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  return FindFree(slot) ? ENoError : ENoMoreSlots;
}

// Adds a file or replaces the one with the same type, kind, reference, sequence and total. The
// data is copied, so the caller keeps its buffer. Type, pointer, space and slot are checked before
// the old file is removed, so those refusals leave it intact.
ESTATUS FS_StoreFile(FileInfo* info) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (info->Type == FS_TYPE_FREE) return EBadArgument;
  if (info->Size != 0 && info->pData == nullptr) return ENullsForbidden;
  info->Match = 3;
  u64 available = HeaderWord(H_FREE);
  u16 old = 0;
  bool exists = Find(info, &old);
  // The old copy's bytes will be released. With 100 free and an old copy of 40, a new file of up
  // to 140 bytes fits.
  if (exists) available += ems_Get32(Slot(old) + S_SIZE);
  if (info->Size > available) return ENotEnoughSpace;
  // A replacement needs no spare slot, since deleting the old file provides one.
  if (!exists) {
    u16 free;
    if (!FindFree(&free)) return ENoMoreSlots;
  }
  if (exists) DeleteMatching(info);
  u16 slot;
  r = Place(info->Type, nullptr, 0, info->pData, info->Size, &slot);
  if (r != ENoError) {
    // The old file may already be gone and others moved, so the checksum has to be renewed even on
    // failure.
    Changed(false);
    return r;
  }
  MByte* s = Slot(slot);
  s[S_KIND] = info->Kind;
  ems_Put16(s + S_REFERENCE, info->Reference);
  s[S_SEQUENCE] = info->Sequence;
  s[S_TOTAL] = info->Total;
  s[S_MAILBOX] = info->Mailbox;
  // A part starts out incomplete. MarkComplete then decides whether this was the last one missing,
  // even when parts arrive out of order.
  s[S_FLAGS] = (MByte)(FS_FLAG_INCOMPLETE | (info->Mailbox == 1 ? FS_FLAG_UNREAD : 0));
  bool complete = MarkComplete(info);
  Changed(false);
  // The client may read the store when told: after the checksum.
  if (complete) TellComplete(info);
  return ENoError;
}

// Repeats the completeness test without storing anything. A message with parts still absent is no
// error: the call returns ENoError and changes nothing.
ESTATUS FS_FlagComplete(FileInfo* info) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (!MarkComplete(info)) return ENoError;
  Changed(true);
  TellComplete(info);
  return ENoError;
}

// Hands back a heap copy of the data in pData, which the caller must release. The previous pData
// is overwritten without being freed.
ESTATUS FS_RetrieveFile(FileInfo* info) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  info->Match = 3;
  u16 slot = 0;
  if (!Find(info, &slot)) return EFileNotFound;
  const MByte* s = Slot(slot);
  u32 size = ems_Get32(s + S_SIZE);
  MByte* data = static_cast<MByte*>(MemMgr_Allocate(size));
  if (data == nullptr) return EOutOfMemory;
  MEM_CPY(data, fFS.data + ems_Get32(s + S_OFFSET), size);
  info->Size = size;
  info->Time = ems_Get32(s + S_TIME);
  info->pData = data;
  return ENoError;
}

// Honours the caller's Match, so one call can delete a single part, a whole message or all files
// of a type.
ESTATUS FS_DeleteFile(FileInfo* info) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (DeleteMatching(info) == 0) return EFileNotFound;
  Changed(false);
  return ENoError;
}

// Match 1 ignores sequence and total, so any part's record will do as the key.
ESTATUS FS_DeleteAllSMSParts(FileInfo* info) {
  FileInfo key = *info;
  key.Type = FS_TYPE_SMS;
  key.Match = 1;
  return FS_DeleteFile(&key);
}

ESTATUS FS_Defragment() {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  Defragment();
  Changed(false);
  return ENoError;
}

// Removes SMS messages that never became complete, once one of their parts has passed
// FS_PURGE_AGE.
ESTATUS FS_Purge() {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  u64 now = DeviceGetTime();
  bool changed = false;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    MByte* s = Slot(i);
    // A part exactly FS_PURGE_AGE old is still kept. The sum is made in 64 bits so that a late
    // time cannot wrap round and look old.
    if (s[S_TYPE] != FS_TYPE_SMS || (u64)ems_Get32(s + S_TIME) + FS_PURGE_AGE >= now) continue;
    MByte kind = s[S_KIND];
    u16 reference = ems_Get16(s + S_REFERENCE);
    const MByte* first = FirstPart(kind, reference);
    // A complete message stays whatever its age. A missing first part counts as incomplete.
    if (first != nullptr && !(first[S_FLAGS] & FS_FLAG_INCOMPLETE)) continue;
    FileInfo key{};
    key.Type = FS_TYPE_SMS;
    key.Match = 1;
    key.Kind = kind;
    key.Reference = reference;
    // Takes all parts of the message, including younger ones. Their slots become free, so the loop
    // passes over them later.
    DeleteMatching(&key);
    changed = true;
  }
  if (changed) Changed(false);
  return ENoError;
}

// Each call uses up a reference number, so call it once per message.
u16 FS_NewMessageReference() { return IniSettings_MessageReference(); }

// ---- Read marks -------------------------------------------------------------
ESTATUS FS_SetFileRead(FileInfo* info, MBool read) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  FileInfo key = *info;
  key.Match = 3;
  // The read mark of a message lives on its first part, whichever part the caller names.
  key.Sequence = 1;
  u16 slot = 0;
  if (!Find(&key, &slot)) return EFileNotFound;
  MByte* s = Slot(slot);
  MByte flags = read ? (MByte)(s[S_FLAGS] & ~FS_FLAG_UNREAD) : (MByte)(s[S_FLAGS] | FS_FLAG_UNREAD);
  if (flags != s[S_FLAGS]) {
    s[S_FLAGS] = flags;
    // Marking as read leaves the clean flag alone, while marking as unread clears it. When the
    // flag already has the wanted value, the image is not touched at all.
    Changed(read != 0);
  }
  return ENoError;
}

// Returns 0 for an unread file, and equally when the check fails or the file is not found.
MBool FS_GetFileRead(FileInfo* info) {
  if (FS_Check() != ENoError) return 0;
  FileInfo key = *info;
  key.Match = 3;
  key.Sequence = 1;
  u16 slot = 0;
  if (!Find(&key, &slot)) return 0;
  return (Slot(slot)[S_FLAGS] & FS_FLAG_UNREAD) ? 0 : 1;
}

// ---- Lists ------------------------------------------------------------------
ESTATUS FS_ListFiles(MByte type, MByte mode, u16* count, FileInfo** list) {
  *count = 0;
  *list = nullptr;
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  // Mode 1 lists unread files, 2 read ones and 3 both. Any other mode gives an empty list and no
  // error.
  if (mode < 1 || mode > 3) return ENoError;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    const MByte* s = Slot(i);
    // Later parts of a message keep the incomplete flag, so a message of several parts appears as
    // one entry.
    if (s[S_TYPE] != type || (s[S_FLAGS] & FS_FLAG_INCOMPLETE)) continue;
    bool unread = s[S_FLAGS] & FS_FLAG_UNREAD;
    if ((mode == 1 && !unread) || (mode == 2 && unread)) continue;
    FileInfo e{};
    FillInfo(&e, s);
    e.Sequence = 1;
    e.Size = 0;
    r = Append(list, count, e);
    if (r != ENoError) return r;
  }
  return ENoError;
}

// Builds the list just to count it, so running out of memory also gives 0.
u16 FS_HowManyFiles(MByte type, MByte mode) {
  u16 count;
  FileInfo* list;
  if (FS_ListFiles(type, mode, &count, &list) != ENoError) return 0;
  MemMgr_Deallocate(list);
  return count;
}

// Takes a slot index rather than a key, and describes a free slot as readily as a used one.
ESTATUS FS_SetFileInfo(FileInfo* info, u16 slot) {
  if (slot >= FS_SLOTS) return EFileNotFound;
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  FillInfo(info, Slot(slot));
  return ENoError;
}

// Lists complete messages by their first part, in slot order; mailbox 0 means all of them. The
// caller releases the list.
ESTATUS FS_ListSMS(MByte mailbox, u16* count, FileInfo** list) {
  *count = 0;
  *list = nullptr;
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    const MByte* s = Slot(i);
    if (s[S_TYPE] != FS_TYPE_SMS || s[S_SEQUENCE] != 1 || (s[S_FLAGS] & FS_FLAG_INCOMPLETE)) continue;
    if (mailbox != 0 && s[S_MAILBOX] != mailbox) continue;
    FileInfo e{};
    FillInfo(&e, s);
    r = Append(list, count, e);
    if (r != ENoError) return r;
  }
  return ENoError;
}

// A bubble sort that puts the newest first: times 5, 9, 7 become 9, 7, 5. The strict comparison
// leaves entries of equal time in slot order.
ESTATUS FS_ListSMSByAge(MByte mailbox, u16* count, FileInfo** list) {
  ESTATUS r = FS_ListSMS(mailbox, count, list);
  if (r != ENoError) return r;
  FileInfo* l = *list;
  for (u16 pass = 0; pass + 1 < *count; pass++) {
    for (u16 i = 0; i + 1 < *count - pass; i++) {
      if (l[i].Time < l[i + 1].Time) {
        FileInfo t = l[i];
        l[i] = l[i + 1];
        l[i + 1] = t;
      }
    }
  }
  return ENoError;
}

// Releases the data of each entry, and the array too if freeList is set. Pointers are cleared so
// that a kept array can be passed in again.
void FS_FreeFileInfo(FileInfo* list, u16 count, MBool freeList) {
  if (list == nullptr) return;
  for (u16 i = 0; i < count; i++) {
    MemMgr_Deallocate(list[i].pData);
    list[i].pData = nullptr;
  }
  if (freeList) MemMgr_Deallocate(list);
}

// ---- Media ------------------------------------------------------------------
void FS_EncodeDescriptor(MByte type, const void* descriptor, MByte out[FS_MEDIA_DESCRIPTOR]) {
  // Bytes the type does not use are stored as zero. FS_RetrieveMedia reads the same offsets, so
  // the two must change together.
  MEM_SET(out, 0, FS_MEDIA_DESCRIPTOR);
  if (type == FS_TYPE_MELODY) {
    const SOUND* s = static_cast<const SOUND*>(descriptor);
    out[0] = s->SoundNo;
    ems_Put16(out + 12, s->iMelodyLength);
    ems_Put16(out + 14, s->PolyLength);
    return;
  }
  const ANIM* a = static_cast<const ANIM*>(descriptor);
  out[0] = a->AnimNo;
  out[1] = a->frames;
  out[2] = a->bitsPerPixel;
  out[3] = a->HSizePixels;
  out[4] = a->VSizePixels;
  out[5] = a->repeatCnt;
  ems_Put16(out + 6, a->Duration);
  ems_Put32(out + 12, a->DataLength);
}

ESTATUS FS_StoreNewMedia(MByte type, MByte extra, const void* descriptor) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  return StoreMedia(type, extra, descriptor, 0, -1);
}

// Keeps the slot, its type and its extra byte, so the object's reference stays valid. The record's
// type must agree with the slot's.
ESTATUS FS_ReplaceMedia(FileInfo* info, const void* descriptor) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (info->Reference >= FS_SLOTS) return EFileNotFound;
  MByte* s = Slot(info->Reference);
  MByte type = s[S_TYPE];
  if (type < FS_TYPE_PICTURE || type > FS_TYPE_ANIMATION || info->Type != type) return EFileNotFound;
  return StoreMedia(type, s[S_EXTRA], descriptor, ems_Get32(s + S_SIZE), info->Reference);
}

// Looks the object up by its reference, which is the slot index, and rebuilds the descriptor from
// the front of the file.
ESTATUS FS_RetrieveMedia(FileInfo* info, void* descriptor) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (info->Reference >= FS_SLOTS || descriptor == nullptr) return EFileNotFound;
  const MByte* s = Slot(info->Reference);
  MByte type = s[S_TYPE];
  // The descriptor is of the record's type: the slot must hold that type.
  if (type < FS_TYPE_PICTURE || type > FS_TYPE_ANIMATION || info->Type != type)
    return EFileNotFound;
  u32 size = ems_Get32(s + S_SIZE);
  // Without this, the subtraction below would wrap to a huge length for a file shorter than its
  // descriptor.
  if (size < FS_MEDIA_DESCRIPTOR) return EFSCorrupt;
  const MByte* at = fFS.data + ems_Get32(s + S_OFFSET);
  u32 length = size - FS_MEDIA_DESCRIPTOR;
  MByte* data = static_cast<MByte*>(MemMgr_Allocate(length));
  if (data == nullptr) return EOutOfMemory;
  MEM_CPY(data, at + FS_MEDIA_DESCRIPTOR, length);
  if (type == FS_TYPE_MELODY) {
    SOUND* d = static_cast<SOUND*>(descriptor);
    *d = SOUND{};
    d->SoundNo = at[0];
    d->iMelodyData = data;
    d->iMelodyLength = (u16)length;
    d->PolyLength = ems_Get16(at + 14);
  } else {
    ANIM* d = static_cast<ANIM*>(descriptor);
    *d = ANIM{};
    d->AnimNo = at[0];
    d->frames = at[1];
    d->bitsPerPixel = at[2];
    d->HSizePixels = at[3];
    d->VSizePixels = at[4];
    d->repeatCnt = at[5];
    d->Duration = ems_Get16(at + 6);
    d->AnimData = data;
    d->DataLength = length;
  }
  info->Type = type;
  info->Kind = s[S_KIND];
  info->Time = ems_Get32(s + S_TIME);
  info->Extra = s[S_EXTRA];
  info->Size = length;
  // The same block is also the descriptor's data pointer, so it must be released only once.
  info->pData = data;
  return ENoError;
}

// Goes by slot index and requires a media type there, so a reference to an SMS or settings slot is
// refused.
ESTATUS FS_DeleteMedia(FileInfo* info) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  if (info->Reference >= FS_SLOTS) return EFileNotFound;
  MByte* s = Slot(info->Reference);
  if (s[S_TYPE] < FS_TYPE_PICTURE || s[S_TYPE] > FS_TYPE_ANIMATION) return EFileNotFound;
  FreeSlot(s);
  Changed(false);
  return ENoError;
}

ESTATUS FS_DeleteAllMedia() {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  for (u16 i = 0; i < FS_SLOTS; i++) {
    MByte* s = Slot(i);
    if (s[S_TYPE] >= FS_TYPE_PICTURE && s[S_TYPE] <= FS_TYPE_ANIMATION) FreeSlot(s);
  }
  Changed(false);
  return ENoError;
}

// Compares with all free bytes, not the contiguous run, since storing defragments when needed. It
// does not look for a free slot.
MBool FS_HasSpaceForMedia(MByte type, const void* descriptor) {
  u32 size;
  if (FS_Check() != ENoError || !MediaSize(type, descriptor, &size)) return 0;
  return (u64)size + FS_MEDIA_DESCRIPTOR <= HeaderWord(H_FREE);
}

// ---- The client's interface -------------------------------------------------
u16 FS_CountUnreadEMSMessages() { return FS_HowManyFiles(FS_TYPE_SMS, 1); }
u16 FS_CountReadEMSMessages() { return FS_HowManyFiles(FS_TYPE_SMS, 2); }
ESTATUS FS_ListAllEMSMessages(u16* count, FileInfo** list) { return FS_ListSMS(0, count, list); }

// Derives the location from the first part's packet: 1 for a delivered message, 2 for a submitted
// one with an address and 3 for a submitted one without.
ESTATUS FS_GetFileLocation(FileInfo* info, u8* location) {
  FileInfo key = *info;
  key.Sequence = 1;
  SMS_PACKET p;
  ESTATUS r = ReadPacket(&key, &p);
  if (r != ENoError) return r;
  switch (p.TPDUData.iHeaderByte1 & TP_MTI_MASK) {
    case TP_MTI_DELIVER:
      *location = 1;
      return ENoError;
    case TP_MTI_SUBMIT:
      *location = p.TPDUData.iOrigAddrLen != 0 ? 2 : 3;
      return ENoError;
    default:
      return EBadPDU;
  }
}

ESTATUS FS_ListEMSMessagesByDateTime(u16* count, FileInfo** list, u8 location) {
  ESTATUS r = FS_ListSMS(0, count, list);
  if (r != ENoError) return r;
  u16 kept = 0;
  for (u16 i = 0; i < *count; i++) {
    u8 at = 0;
    // Kept entries are moved to the front of the same array, and kept never passes i. A message
    // whose packet cannot be read is dropped rather than ending the list.
    if (FS_GetFileLocation(&(*list)[i], &at) == ENoError && at == location) (*list)[kept++] = (*list)[i];
  }
  *count = kept;
  if (kept == 0) {
    MemMgr_Deallocate(*list);
    *list = nullptr;
  }
  return ENoError;
}

ESTATUS FS_MessageCountByLocation(u8 location, u16* count) {
  FileInfo* list;
  ESTATUS r = FS_ListEMSMessagesByDateTime(count, &list, location);
  MemMgr_Deallocate(list);
  return r;
}

ESTATUS FS_SetReadIndicator(FileInfo* info, MBool read) { return FS_SetFileRead(info, read); }
MBool FS_GetReadIndicator(FileInfo* info) { return FS_GetFileRead(info); }

// Changes only the caller's record, not the stored file, and accepts only mailbox 2.
ESTATUS FS_SetSentIndicator(FileInfo* info, MBool sent) {
  if (info->Mailbox != 2) return EInvalidMailbox;
  info->Flags = sent ? (MByte)(info->Flags & ~FS_FLAG_NOT_SENT) : (MByte)(info->Flags | FS_FLAG_NOT_SENT);
  return ENoError;
}
MBool FS_GetSentIndicator(FileInfo* info) { return (info->Flags & FS_FLAG_NOT_SENT) ? 0 : 1; }

u16 FS_GetSMSCNumber(FileInfo* info, UCS2* buf, u16 n) {
  SMS_PACKET p;
  if (ReadPacket(info, &p) != ENoError) return 0;
  u32 len = p.SCAddr.iAddressLen;
  // The stored length counts the type byte as well, so a length of 7 means 6 bytes and up to 12
  // digits. The zero test avoids wrapping below zero.
  return DigitsToText(p.SCAddr.iAddress, len == 0 ? 0 : len - 1, false, buf, n);
}

u16 FS_GetPhoneNumber(FileInfo* info, UCS2* buf, u16 n) {
  SMS_PACKET p;
  if (ReadPacket(info, &p) != ENoError) return 0;
  // The length here counts digits, two to a byte: 11 digits take (11 + 1) / 2 = 6 bytes. Type 0x91
  // marks an international number, which gets a leading plus.
  return DigitsToText(p.TPDUData.iOrigAddr, (p.TPDUData.iOrigAddrLen + 1u) / 2, p.TPDUData.iOrigAddrType == 0x91,
                      buf, n);
}

// Gives the device time at which the part was stored, not a time taken from the message.
ESTATUS FS_GetTimeStamp(FileInfo* info, u32* time) {
  ESTATUS r = FS_Check();
  if (r != ENoError) return r;
  FileInfo key = *info;
  key.Match = 3;
  u16 slot = 0;
  if (!Find(&key, &slot)) return EFileNotFound;
  *time = ems_Get32(Slot(slot) + S_TIME);
  return ENoError;
}

u16 FS_CountMediaObjectsByType(MByte type) { return FS_HowManyFiles(type, 3); }
ESTATUS FS_ListMediaObjectsByType(MByte type, u16* count, FileInfo** list) {
  return FS_ListFiles(type, 3, count, list);
}
ESTATUS FS_WriteMediaObject(FileInfo* info) { return FS_StoreFile(info); }
ESTATUS FS_ReadMediaObject(FileInfo* info) { return FS_RetrieveFile(info); }
ESTATUS FS_DeleteMediaObject(FileInfo* info) { return FS_DeleteFile(info); }

// Stops at the first failure; objects deleted before it stay deleted.
ESTATUS FS_DeleteAllMediaObjects(FileInfo* list, u16 n) {
  for (u16 i = 0; i < n; i++) {
    ESTATUS r = FS_DeleteMedia(&list[i]);
    if (r != ENoError) return r;
  }
  return ENoError;
}

// Releases the array only. Data held by its entries needs FS_FreeFileInfo.
void FS_ReleaseFileInfo(FileInfo* list) { MemMgr_Deallocate(list); }
MBool FS_SetDestinationNumber(FileInfo*, const UCS2*) { return 1; }
