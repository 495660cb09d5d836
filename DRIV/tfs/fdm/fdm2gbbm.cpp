// Bad-block manager: replacement blocks from the reserved pool at the top of
// the device, and their map kept as a journal of pages in two map blocks.
#include "fdm.h"

u16 gnBlocksOfDevice;
u16 gnBlocksOfBadReserved;
u16 gaBlkNumOfBMPG[2];
u16 gnXferBlk;
u32 gnCurBMP;
u16 gnCurAge;
u16 gnNumOfValidBMF;
u16 gnEmptyReservedBlkPtr;
BLKMAPFIELD gstBlkMapField[GBBM_MAP_ENTRIES];

namespace {

constexpr u32 kPages = 32, kMapOffset = 4, kSpareMark = 3;

u8 gCpRBuf[FDM_PAGE_BYTES];
u8 gBMPBuf[FDM_PAGE_BYTES];
u8 gCurMapBuf[FDM_PAGE_BYTES];

u16 be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
void putBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}

// Reads a whole page with ECC on or off; the ECC setting is restored.
s32 readPage(u32 vp_PageAddress, u8* pp_Buffer, bool vp_Ecc) {
  const u32 vl_Saved = bECCEnable;
  bECCEnable = vp_Ecc ? 1 : 0;
  const s32 r = FM_OEMRead(0, vp_PageAddress, 0, pp_Buffer, FDM_PAGE_BYTES);
  bECCEnable = vl_Saved;
  return r;
}

// Entries in use must name an offered block and a reserved one; a page
// that names others is no map.
bool entriesInRange(const u8* pp_Page) {
  for (u32 i = 0; i < GBBM_MAP_ENTRIES; ++i) {
    const u16 vl_Log = be16(pp_Page + kMapOffset + 4 * i);
    const u16 vl_Rep = be16(pp_Page + kMapOffset + 4 * i + 2);
    if (vl_Log == GBBM_FREE) break;
    if (vl_Log >= GBBM_BLKS_OFFERED || vl_Rep < GBBM_BLKS_OFFERED || vl_Rep >= GBBM_BLKS_PER_DEVICE) return false;
  }
  return true;
}

bool acceptedMapPage(u32 vp_PageAddress, const u8* pp_Page) {
  switch (be16(pp_Page)) {
    case GBBM_MARK_FE:
    case GBBM_MARK_FD:
      break;
    case GBBM_MARK_WRITE_FAIL: {
      if ((pp_Page[FDM_PAGE_DATA + kSpareMark] & 1) != 0) return false;
      u8 vl_Check[FDM_PAGE_BYTES];
      if (readPage(vp_PageAddress, vl_Check, true) != 0) return false;
      break;
    }
    default:
      return false;
  }
  return entriesInRange(pp_Page);
}

// The next good block after vp_Block; 0 when none.
u16 GetNextBlk(u16 vp_Block) {
  for (u32 b = vp_Block + 1u; b < gnBlocksOfDevice; ++b) {
    if (FM_OEMIsBadBlk(0, b * kPages) == 0) return static_cast<u16>(b);
  }
  return 0;
}

// The next map page: an erased page after the current one, else page 0 of
// the other map block, erased first. False when that erase fails.
bool FindNextFreeBMP(u32* pp_PageAddress) {
  const u32 vl_Block = gnCurBMP / kPages;
  for (u32 p = gnCurBMP % kPages + 1; p < kPages; ++p) {
    if (readPage(vl_Block * kPages + p, gCpRBuf, false) == 0 && l_memcmp(gCpRBuf, 0xFF, FDM_PAGE_BYTES) == 1) {
      *pp_PageAddress = vl_Block * kPages + p;
      return true;
    }
  }
  const u16 vl_Other = vl_Block == gaBlkNumOfBMPG[0] ? gaBlkNumOfBMPG[1] : gaBlkNumOfBMPG[0];
  if (FM_OEMEraseBlk(0, u32{vl_Other} * kPages) != 0) return false;
  *pp_PageAddress = u32{vl_Other} * kPages;
  return true;
}

// The first good block after the highest replacement in the map; 0 when
// the reserved pool is used up.
u16 SearchFreeRB() {
  u16 vl_Highest = gnXferBlk;
  for (u32 i = 0; i < gnNumOfValidBMF; ++i) {
    if (gstBlkMapField[i].RepBlk > vl_Highest) vl_Highest = gstBlkMapField[i].RepBlk;
  }
  const u16 b = GetNextBlk(vl_Highest);
  return b >= GBBM_BLKS_OFFERED ? b : 0;
}

// Copies every page of the source that is not erased; the failing page of
// a write failure is copied with ECC off, as it stands.
bool CopyBlk(u16 vp_Source, u16 vp_Dest, s32 vp_FailingPage) {
  const u32 vl_Saved = bECCEnable;
  bool vl_Ok = true;
  for (u32 p = 0; p < kPages && vl_Ok; ++p) {
    bECCEnable = static_cast<s32>(p) == vp_FailingPage ? 0 : 1;
    if (FM_OEMRead(0, vp_Source * kPages + p, 0, gCpRBuf, FDM_PAGE_BYTES) != 0) {
      vl_Ok = false;
    } else if (l_memcmp(gCpRBuf, 0xFF, FDM_PAGE_BYTES) == 0) {
      vl_Ok = FM_OEMWrite(0, vp_Dest * kPages + p, 0, gCpRBuf, FDM_PAGE_BYTES) == 0;
    }
  }
  bECCEnable = vl_Saved;
  return vl_Ok;
}

// Writes a map page: data with the controller's ECC, then the spare area
// with ECC off and byte 3 = 0xFE.
bool WriteBMP(u32 vp_PageAddress, u16 vp_Marker, u16 vp_Age, const BLKMAPFIELD* pp_Map) {
  l_memset(gBMPBuf, 0xFF, FDM_PAGE_BYTES);
  putBe16(gBMPBuf, vp_Marker);
  putBe16(gBMPBuf + 2, vp_Age);
  for (u32 i = 0; i < GBBM_MAP_ENTRIES; ++i) {
    putBe16(gBMPBuf + kMapOffset + 4 * i, pp_Map[i].LogBlk);
    putBe16(gBMPBuf + kMapOffset + 4 * i + 2, pp_Map[i].RepBlk);
  }
  if (FM_OEMWrite(0, vp_PageAddress, 0, gBMPBuf, FDM_PAGE_DATA) != 0) return false;
  const u32 vl_Saved = bECCEnable;
  bECCEnable = 0;
  gBMPBuf[FDM_PAGE_DATA + kSpareMark] = 0xFE;
  const s32 r = FM_OEMWrite(0, vp_PageAddress, FDM_PAGE_DATA, gBMPBuf + FDM_PAGE_DATA, FDM_PAGE_SPARE);
  bECCEnable = vl_Saved;
  return r == 0;
}

}  // namespace

s32 GBBM_LoadBadMapTable(u32) {
  gnBlocksOfDevice = GBBM_BLKS_PER_DEVICE;
  gnBlocksOfBadReserved = GBBM_BLKS_RESERVED;
  const u16 vl_First = GetNextBlk(GBBM_BLKS_OFFERED - 1);
  gaBlkNumOfBMPG[0] = vl_First;
  gaBlkNumOfBMPG[1] = vl_First == 0 ? 0 : GetNextBlk(vl_First);
  gnXferBlk = gaBlkNumOfBMPG[1] == 0 ? 0 : GetNextBlk(gaBlkNumOfBMPG[1]);
  gnNumOfValidBMF = 0;
  gnCurAge = 0;
  for (BLKMAPFIELD& e : gstBlkMapField) e = {GBBM_FREE, GBBM_FREE};
  if (gaBlkNumOfBMPG[0] == 0 || gaBlkNumOfBMPG[1] == 0) return 0;

  u32 vl_Winner = 0;
  u16 vl_Age = 0;
  bool vl_Found = false;
  for (u16 vl_Block : gaBlkNumOfBMPG) {
    for (u32 p = 0; p < kPages; ++p) {
      const u32 a = u32{vl_Block} * kPages + p;
      if (readPage(a, gCurMapBuf, false) != 0 || !acceptedMapPage(a, gCurMapBuf)) continue;
      const u16 vl_Count = be16(gCurMapBuf + 2);
      if (vl_Count > vl_Age) {
        vl_Age = vl_Count;
        vl_Winner = a;
        vl_Found = true;
      }
    }
  }
  if (!vl_Found || readPage(vl_Winner, gCurMapBuf, false) != 0) return 0;
  for (u32 i = 0; i < GBBM_MAP_ENTRIES; ++i) {
    gstBlkMapField[i].LogBlk = be16(gCurMapBuf + kMapOffset + 4 * i);
    gstBlkMapField[i].RepBlk = be16(gCurMapBuf + kMapOffset + 4 * i + 2);
  }
  while (gnNumOfValidBMF < GBBM_MAP_ENTRIES && gstBlkMapField[gnNumOfValidBMF].LogBlk != GBBM_FREE) ++gnNumOfValidBMF;
  // Entries after the first free one are not part of the map.
  for (u32 i = gnNumOfValidBMF; i < GBBM_MAP_ENTRIES; ++i) gstBlkMapField[i] = {GBBM_FREE, GBBM_FREE};
  gnCurAge = vl_Age;
  gnCurBMP = vl_Winner;
  gnEmptyReservedBlkPtr = SearchFreeRB();
  return 1;
}

u16 GBBM_GetPhyBlkNum(u32, u16 vp_Block) {
  for (u32 i = 0; i < gnNumOfValidBMF; ++i) {
    if (gstBlkMapField[i].LogBlk == vp_Block) return gstBlkMapField[i].RepBlk;
  }
  return vp_Block;
}

s32 GBBM_ReplaceBadBlk(u32, u32 vp_PageAddress, u16 vp_Marker) {
  // The age cannot grow past its largest value (0 never wins).
  if (gnCurAge == 0xFFFF) return 0;
  u32 vl_MapPage = 0;
  if (!FindNextFreeBMP(&vl_MapPage)) return 0;
  const u16 vl_Rep = SearchFreeRB();
  if (vl_Rep == 0) return 0;
  const u16 vl_Age = static_cast<u16>(gnCurAge + 1);
  const u16 vl_Failing = static_cast<u16>(vp_PageAddress / kPages);

  // The new map is built aside and becomes current once it is on flash.
  BLKMAPFIELD vl_Map[GBBM_MAP_ENTRIES];
  l_memcpy(vl_Map, gstBlkMapField, sizeof vl_Map);
  u32 vl_Entry = GBBM_USABLE_ENTRIES;
  for (u32 i = 0; i < GBBM_USABLE_ENTRIES; ++i) {
    if (vl_Map[i].LogBlk == GBBM_FREE || vl_Map[i].LogBlk == vl_Failing) {
      vl_Entry = i;
      break;
    }
  }
  if (vl_Entry == GBBM_USABLE_ENTRIES) return 0;
  const bool vl_New = vl_Map[vl_Entry].LogBlk == GBBM_FREE;
  const u16 vl_Source = vl_New ? vl_Failing : vl_Map[vl_Entry].RepBlk;
  vl_Map[vl_Entry] = {vl_Failing, vl_Rep};

  if (vp_Marker != GBBM_MARK_ERASE_FAIL) {
    if (FM_OEMEraseBlk(0, u32{vl_Rep} * kPages) != 0) return 0;
    const s32 vl_FailingPage = vp_Marker == GBBM_MARK_WRITE_FAIL ? static_cast<s32>(vp_PageAddress % kPages) : -1;
    if (!CopyBlk(vl_Source, vl_Rep, vl_FailingPage)) return 0;
  }
  if (!WriteBMP(vl_MapPage, vp_Marker, vl_Age, vl_Map)) return 0;
  l_memcpy(gstBlkMapField, vl_Map, sizeof vl_Map);
  if (vl_New) ++gnNumOfValidBMF;
  gnCurAge = vl_Age;
  gnCurBMP = vl_MapPage;
  gnEmptyReservedBlkPtr = SearchFreeRB();
  return 1;
}
