// Internal to the EMS layer's ground.
#pragma once

#include "emsdevice.h"
#include "emsui.h"

// Chunk lists of the heap: offsets from the area's base, 0 = end.
struct MemMgr_List {
  u16 head;
  u16 count;
  u16 bytes;
};
enum : MByte { MEMMGR_AT_HEAD = 0, MEMMGR_BY_ADDRESS = 1, MEMMGR_BY_SIZE = 2 };

// Month tables.
extern const MByte kDaysInMonth[12];
extern const char MonthMnemonicsArray[12][4];
extern const u16 kCumulativeDays[13];
extern const u16 kCumulativeDaysLeap[13];

// Locale table.
struct LocaleEntry {
  u16 code;
  MByte mnemonic[4];
};
enum : u8 { LOCALE_COUNT = 2 };
extern const LocaleEntry fLocales[LOCALE_COUNT];

// Big-endian words of stored records.
inline u32 ems_Get32(const MByte* p) {
  return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
}
inline u16 ems_Get16(const MByte* p) { return (u16)(p[0] << 8 | p[1]); }
inline void ems_Put32(MByte* p, u32 v) {
  p[0] = (MByte)(v >> 24);
  p[1] = (MByte)(v >> 16);
  p[2] = (MByte)(v >> 8);
  p[3] = (MByte)v;
}
inline void ems_Put16(MByte* p, u16 v) {
  p[0] = (MByte)(v >> 8);
  p[1] = (MByte)v;
}

// Stored media descriptor (20 bytes) to and from the tag records.
void FS_EncodeDescriptor(MByte type, const void* descriptor, MByte out[FS_MEDIA_DESCRIPTOR]);
