// Remapping layer: every access goes to the block's replacement, and a
// failing program or erase moves the block to a new replacement.
#include "fdm.h"

#include <cstdint>

// Turns offered page addresses into physical ones through the bad-block map just before each
// device call. When a program or erase fails, GBBM_ReplaceBadBlk changes the map and the loop
// tries again at the new place. FM_Open has to load the map first, and nOpen stays 1 until that
// works.
u8 nOpen = 1;
u8 aXID[FDM_XID_BYTES];

namespace {

constexpr u32 kPages = 32;

u8 s_Aligned[FDM_PAGE_BYTES] __attribute__((aligned(4)));

u32 mapped(u32 vp_PageAddress) {
  // Address 100 is block 3, page 4; with block 3 mapped to 2011 the result is 2011 * 32 + 4 =
  // 64356.
  return u32{GBBM_GetPhyBlkNum(0, static_cast<u16>(vp_PageAddress / kPages))} * kPages + vp_PageAddress % kPages;
}

bool aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 4 == 0; }

}  // namespace

s32 FM_Open() {
  if (nOpen == 0) return FM_OK;
  FM_OEMECCEnable();
  FM_OEMOpen();
  if (GBBM_LoadBadMapTable(0) == 0) return -1;
  nOpen = 0;
  FM_OEMReadXID(0, aXID);
  return FM_OK;
}

s32 FM_Close() {
  FM_OEMClose();
  nOpen = 1;
  return FM_OK;
}

s32 FM_Read(u32 vp_PageAddress, u32 vp_Column, u8* pp_Buffer, u32 vp_Length) {
  s32 r;
  // Lengths over one page bypass s_Aligned, which could not hold them.
  if (aligned(pp_Buffer) || vp_Length > FDM_PAGE_BYTES) {
    r = FM_OEMRead(0, mapped(vp_PageAddress), vp_Column, pp_Buffer, vp_Length);
  } else {
    r = FM_OEMRead(0, mapped(vp_PageAddress), vp_Column, s_Aligned, vp_Length);
    if (r == 0) l_memcpy(pp_Buffer, s_Aligned, vp_Length);
  }
  return r == FM_OEM_ECC ? FM_READ_ECC : FM_OK;
}

s32 FM_ReadBlk(u32 vp_PageAddress, u8* pp_Buffer) {
  const s32 r = FM_OEMReadBlk(0, mapped(vp_PageAddress & ~31u), pp_Buffer);
  return r == FM_OEM_ECC ? FM_READ_ECC : FM_OK;
}

s32 FM_Write(u32 vp_PageAddress, u32 vp_Column, const u8* pp_Buffer, u32 vp_Length) {
  // mapped runs again on each pass, so a retry reaches the new replacement. GBBM_ReplaceBadBlk
  // gets the unmapped address, as its map is keyed by offered block.
  while (FM_OEMWrite(0, mapped(vp_PageAddress), vp_Column, pp_Buffer, vp_Length) != 0) {
    if (GBBM_ReplaceBadBlk(0, vp_PageAddress, GBBM_MARK_WRITE_FAIL) == 0) return FM_WRITE_FAIL;
  }
  return FM_OK;
}

s32 FM_WriteBlk(u32 vp_PageAddress, const u8* pp_Buffer) {
  const u32 vl_First = vp_PageAddress & ~31u;
  while (FM_OEMWriteBlk(0, mapped(vl_First), pp_Buffer) != 0) {
    if (GBBM_ReplaceBadBlk(0, vl_First, GBBM_MARK_WRITE_FAIL) == 0) return FM_WRITE_FAIL;
  }
  return FM_OK;
}

s32 FM_EraseBlk(u32 vp_PageAddress) {
  // With the erase marker the replacement is neither erased nor filled, so the next pass has to
  // erase it.
  while (FM_OEMEraseBlk(0, mapped(vp_PageAddress)) != 0) {
    if (GBBM_ReplaceBadBlk(0, vp_PageAddress, GBBM_MARK_ERASE_FAIL) == 0) return FM_ERASE_FAIL;
  }
  return FM_OK;
}

s32 FM_ReadXID(u8* pp_Buffer) {
  l_memcpy(pp_Buffer, aXID, FDM_XID_BYTES);
  return FM_OK;
}

u32 FM_GetNumOfAvailableBlks() { return GBBM_BLKS_OFFERED; }
void FM_WaitUntilReady() {}
void FM_SetRWArea() {}
