// Basic types shared by every firmware module, and the one checked
// conversion between a pointer and the 32-bit address that documented
// records (queue links, DSP job lists, dual-port RAM records) carry.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

// Firmware RAM is static storage of a non-PIE program, so every firmware
// address lies below 4 GiB. Returns 0 for a null pointer; an address that
// does not fit is a fault of the build, reported by aborting.
[[noreturn]] void rtk_AddressAbove4G(const void* pp_Ptr);
inline u32 rtk_PtrToU32(const void* pp_Ptr) {
  const uintptr_t vl_Address = reinterpret_cast<uintptr_t>(pp_Ptr);
  if (vl_Address > 0xFFFFFFFFu) [[unlikely]] rtk_AddressAbove4G(pp_Ptr);
  return static_cast<u32>(vl_Address);
}

template <typename T = void>
inline T* rtk_U32ToPtr(u32 vp_Address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(vp_Address));
}

// Big-endian field access for records that leave memory.
inline u16 rtk_GetBe16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 rtk_GetBe32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 |
         static_cast<u32>(p[2]) << 8 | p[3];
}
inline void rtk_PutBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void rtk_PutBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
