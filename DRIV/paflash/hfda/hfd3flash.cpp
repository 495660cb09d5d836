// Flash access of the parameter store: reads at any alignment, slot
// programming and the erased check.
#include "dfd.h"
#include "hfd0int.h"

// Serves the parameter store with byte-level reads, word-level programming and content checks on
// top of a driver that counts in 16-bit words. Reads go through hfd_ReadFlash, which splits off
// odd bytes at either end; the erased check, slot copy and checksum call it chunk by chunk with
// stack buffers. The slot writers and the copy return 1 on success, and a failure stops them with
// the slot partly programmed.
u32 hfd3_11SizeOfSector(u8 vp_Type) {
  switch (vp_Type) {
    case 0: return 65536;
    case 1: return 8192;
    case 2: return 131072;
    case 3: return 32768;
    default: return 0;
  }
}

u32 hfd_SectorSize(u8 vp_LogicalSector) {
  return hfd3_11SizeOfSector(a_SectorType[vp_LogicalSector]);
}

void hfd_ReloadWatchdog() {
  // The driver's programming routines reload it; a zero-word write does
  // only that.
  dfd0_1WriteDataFlash(HFD_WINDOW_START, nullptr, 0);
}

void hfd_ReadFlash(u32 vp_Address, u8* pp_Dest, u32 vp_Length) {
  if (vp_Length == 0) return;
  // The driver reads whole words, so an odd start takes the second byte of the word before it.
  // Address 0x101 with length 4 reads word 0x100 for one byte, word 0x102 for two, then word 0x104
  // for the last.
  if (vp_Address & 1u) {
    u8 al_Word[2];
    dfd0_0Read(vp_Address - 1, al_Word, 1);
    *pp_Dest++ = al_Word[1];
    ++vp_Address;
    --vp_Length;
  }
  dfd0_0Read(vp_Address, pp_Dest, vp_Length / 2);
  if (vp_Length & 1u) {
    u8 al_Word[2];
    dfd0_0Read(vp_Address + vp_Length - 1, al_Word, 1);
    pp_Dest[vp_Length - 1] = al_Word[0];
  }
}

u16 hfd_ReadFlash16(u32 vp_Address) {
  u8 al_Bytes[2];
  hfd_ReadFlash(vp_Address, al_Bytes, 2);
  return rtk_GetBe16(al_Bytes);
}

u32 hfd_ReadFlash32(u32 vp_Address) {
  u8 al_Bytes[4];
  hfd_ReadFlash(vp_Address, al_Bytes, 4);
  return rtk_GetBe32(al_Bytes);
}

u8 hfd_WriteFlash32(u32 vp_Address, u32 vp_Value) {
  u8 al_Bytes[4];
  rtk_PutBe32(al_Bytes, vp_Value);
  return dfd0_1WriteDataFlash(vp_Address, al_Bytes, 2);
}

bool hfd_IsErased(u32 vp_Address, u32 vp_Length) {
  u8 al_Chunk[256];
  while (vp_Length > 0) {
    u32 vl_Now = vp_Length < sizeof al_Chunk ? vp_Length : sizeof al_Chunk;
    hfd_ReadFlash(vp_Address, al_Chunk, vl_Now);
    for (u32 i = 0; i < vl_Now; ++i) {
      if (al_Chunk[i] != 0xFF) return false;
    }
    vp_Address += vl_Now;
    vp_Length -= vl_Now;
  }
  return true;
}

namespace {
// Checksum and version share the first word, so they are programmed together, ahead of the body.
// The size must be even and at least 2, since the body is (size - 2) / 2 words.
u8 WriteSlotWithChecksum(u32 vp_Address, const u8* pp_Source, u16 vp_Size, u8 vp_Checksum) {
  u8 al_First[2] = {vp_Checksum, pp_Source[HEE_OFF_VERSION]};
  if (dfd0_1WriteDataFlash(vp_Address, al_First, 1) != 1) return 2;
  return dfd0_1WriteDataFlash(vp_Address + 2, pp_Source + 2, (vp_Size - 2u) / 2u);
}
}  // namespace

u8 hfd_WriteSlot(u32 vp_Address, const u8* pp_Source, u16 vp_Size) {
  return WriteSlotWithChecksum(vp_Address, pp_Source, vp_Size,
                               hfd2_5ComputesChecksum(pp_Source + 1, vp_Size - 1u));
}

u8 hfd_WriteSlotAsIs(u32 vp_Address, const u8* pp_Source, u16 vp_Size) {
  return WriteSlotWithChecksum(vp_Address, pp_Source, vp_Size, pp_Source[HEE_OFF_CHECKSUM]);
}

u8 hfd_CopySlot(u32 vp_To, u32 vp_From, u16 vp_Size) {
  u8 al_Chunk[512];
  u32 vl_Done = 0;
  while (vl_Done < vp_Size) {
    u32 vl_Now = vp_Size - vl_Done < sizeof al_Chunk ? vp_Size - vl_Done : sizeof al_Chunk;
    hfd_ReadFlash(vp_From + vl_Done, al_Chunk, vl_Now);
    if (dfd0_1WriteDataFlash(vp_To + vl_Done, al_Chunk, vl_Now / 2) != 1) return 2;
    vl_Done += vl_Now;
  }
  return 1;
}

u8 hfd_FlashChecksum(u32 vp_Address, u32 vp_Length) {
  u8 al_Chunk[256];
  u8 vl_Sum = 0;
  while (vp_Length > 0) {
    u32 vl_Now = vp_Length < sizeof al_Chunk ? vp_Length : sizeof al_Chunk;
    hfd_ReadFlash(vp_Address, al_Chunk, vl_Now);
    // Chunk sums add up modulo 256, so 0xF0 and 0x20 give 0x10; this relies on the checksum being
    // a plain byte sum.
    vl_Sum = static_cast<u8>(vl_Sum + hfd2_5ComputesChecksum(al_Chunk, vl_Now));
    vp_Address += vl_Now;
    vp_Length -= vl_Now;
  }
  return vl_Sum;
}
