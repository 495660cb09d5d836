// Byte and bit-map routines of the NAND stack.
#include "fdm.h"

// Copies, fills and compares buffers byte by byte, keeps bit maps and prints decimal numbers. Bit
// maps count from the lowest bit of byte 0, so bit 9 is mask 0x02 of byte 1. Whole-map calls take
// a size in bytes, the others a bit number, and no bounds are checked.
void l_memcpy(void* pp_Dest, const void* pp_Source, u32 vp_Length) {
  u8* d = static_cast<u8*>(pp_Dest);
  const u8* s = static_cast<const u8*>(pp_Source);
  for (u32 i = 0; i < vp_Length; ++i) d[i] = s[i];
}

void l_memset(void* pp_Dest, u8 vp_Value, u32 vp_Length) {
  u8* d = static_cast<u8*>(pp_Dest);
  for (u32 i = 0; i < vp_Length; ++i) d[i] = vp_Value;
}

// Compares against one repeated value and returns 1 on a match, also for length 0.
s32 l_memcmp(const void* pp_Buffer, u8 vp_Value, u32 vp_Length) {
  const u8* b = static_cast<const u8*>(pp_Buffer);
  for (u32 i = 0; i < vp_Length; ++i) {
    if (b[i] != vp_Value) return 0;
  }
  return 1;
}

void Bitmap_set_all(u8* pp_Map, u32 vp_Bytes) { l_memset(pp_Map, 0xFF, vp_Bytes); }
void Bitmap_clear_all(u8* pp_Map, u32 vp_Bytes) { l_memset(pp_Map, 0x00, vp_Bytes); }
s32 Bitmap_test(const u8* pp_Map, u32 vp_Bit) { return (pp_Map[vp_Bit / 8] >> (vp_Bit % 8)) & 1; }
void Bitmap_set(u8* pp_Map, u32 vp_Bit) { pp_Map[vp_Bit / 8] = static_cast<u8>(pp_Map[vp_Bit / 8] | 1u << (vp_Bit % 8)); }
void Bitmap_clear(u8* pp_Map, u32 vp_Bit) {
  pp_Map[vp_Bit / 8] = static_cast<u8>(pp_Map[vp_Bit / 8] & ~(1u << (vp_Bit % 8)));
}

void itoa_custom(char* pp_Buffer, u32 vp_Value) {
  char vl_Digits[10];
  u32 n = 0;
  // Digits come out lowest first and are reversed below. The loop runs once even for 0; the
  // largest value needs 11 bytes with the terminator.
  do {
    vl_Digits[n++] = static_cast<char>('0' + vp_Value % 10);
    vp_Value /= 10;
  } while (vp_Value != 0);
  for (u32 i = 0; i < n; ++i) pp_Buffer[i] = vl_Digits[n - 1 - i];
  pp_Buffer[n] = '\0';
}
