// Translation layer: its pages on flash, the device access with retries,
// and the ring addressing.
#include <cstring>

#include "fdm.h"
#include "tfs0ftl.h"

namespace {

// Turns the configuration and map structures into flash page images and back, moves pages to and
// from the device with retries, and translates area positions into physical block numbers.
// Multi-byte fields are stored high byte first at fixed offsets, so each encoder and its decoder
// must change together. A page counts as complete once CheckFlag2 accepts its marks, and a map
// page must also pass ftl_SeqSound. The address functions read the configuration and map held by
// p_cur_ftl, so both must be loaded before they are called.
u16 get16(const u8* p, u32 at) { return static_cast<u16>(p[at] << 8 | p[at + 1]); }
u32 get32(const u8* p, u32 at) { return u32{get16(p, at)} << 16 | get16(p, at + 2); }
void put16(u8* p, u32 at, u16 v) {
  p[at] = static_cast<u8>(v >> 8);
  p[at + 1] = static_cast<u8>(v);
}
void put32(u8* p, u32 at, u32 v) {
  put16(p, at, static_cast<u16>(v >> 16));
  put16(p, at + 2, static_cast<u16>(v));
}

enum : u32 { kFlag2 = 515, kSeq = 500, kSeqSum = 508 };

const char kFatal[] = "FATAL ERROR!! - Reboot system and check GBBM table\n";

}  // namespace

// Bytes that no field covers stay 0xFF, the erased state of flash.
void ftl_EncodeConfig(const FTL_CONFIG_T& c, u8* p) {
  std::memset(p, 0xFF, FTL_PAGE_BYTES);
  put16(p, 0, c.Flag);
  put32(p, 4, c.MagicNumber);
  put32(p, 8, c.BlockSize);
  put16(p, 12, c.NumBlock);
  put16(p, 14, c.PagesInBlock);
  put32(p, 16, c.NumSector);
  const u16 a[] = {c.MasterBlock, c.MasterBlock2, c.L1MapAreaStart, c.L1MapAreaSize, c.DataAltL2MapAreaStart,
                   c.DataAltL2MapAreaSize, c.DataSize, c.AltSize, c.L2MapSize, c.ReservedAreaStart,
                   c.ReservedAreaSize};
  // The eleven values take bytes 20 to 41, and their order here must match the pointer list in
  // ftl_DecodeConfig.
  for (u32 i = 0; i < 11; ++i) put16(p, 20 + 2 * i, a[i]);
  p[kFlag2] = c.Flag2[0];
  p[kFlag2 + 1] = c.Flag2[1];
}

void ftl_DecodeConfig(const u8* p, FTL_CONFIG_T* c) {
  c->Flag = get16(p, 0);
  c->MagicNumber = get32(p, 4);
  c->BlockSize = get32(p, 8);
  c->NumBlock = get16(p, 12);
  c->PagesInBlock = get16(p, 14);
  c->NumSector = get32(p, 16);
  u16* a[] = {&c->MasterBlock, &c->MasterBlock2, &c->L1MapAreaStart, &c->L1MapAreaSize, &c->DataAltL2MapAreaStart,
              &c->DataAltL2MapAreaSize, &c->DataSize, &c->AltSize, &c->L2MapSize, &c->ReservedAreaStart,
              &c->ReservedAreaSize};
  for (u32 i = 0; i < 11; ++i) *a[i] = get16(p, 20 + 2 * i);
  c->Flag2[0] = p[kFlag2];
  c->Flag2[1] = p[kFlag2 + 1];
}

// Adds the four 16-bit words of the number and keeps the low 16 bits: 0x12345 gives 0x2345 + 1 =
// 0x2346.
u16 ftl_SeqChecksum(u64 vp_Seq) {
  return static_cast<u16>(vp_Seq + (vp_Seq >> 16) + (vp_Seq >> 32) + (vp_Seq >> 48));
}

void ftl_EncodeMap(const MAP_PAGE_T& m, u8* p) {
  std::memset(p, 0xFF, FTL_PAGE_BYTES);
  put16(p, 0, m.Flag);
  put16(p, 2, FTL_VALID);
  put16(p, 4, m.L2_map_start);
  for (u32 i = 0; i < FTL_SWAP_PAIRS; ++i) {
    put16(p, 6 + 4 * i, m.swap_table[i].blkno1);
    put16(p, 8 + 4 * i, m.swap_table[i].blkno2);
  }
  put32(p, 72, m.fs_log[0]);
  put32(p, 76, m.fs_log[1]);
  put16(p, 80, FTL_VALID);
  put16(p, 82, m.swap_log1);
  put16(p, 84, m.swap_log2);
  for (u32 i = 0; i < FTL_ALT_TBL; ++i) put16(p, 86 + 2 * i, m.alt_map_tbl[i]);
  put16(p, 492, FTL_VALID);
  put16(p, 494, m.DataStart);
  put16(p, 496, m.DataFirstHalfSize);
  put16(p, 498, m.AltStart);
  // The high half goes first, filling bytes 500 to 507, and the checksum follows directly at 508.
  put32(p, kSeq, static_cast<u32>(m.map_seq >> 32));
  put32(p, kSeq + 4, static_cast<u32>(m.map_seq));
  put16(p, kSeqSum, ftl_SeqChecksum(m.map_seq));
  put16(p, 510, FTL_VALID);
  p[kFlag2] = m.Flag2[0];
  p[kFlag2 + 1] = m.Flag2[1];
}

// Checks nothing itself, neither the FTL_VALID words nor the checksum. The caller has to run
// CheckFlag2 and ftl_SeqSound on the raw page first.
void ftl_DecodeMap(const u8* p, MAP_PAGE_T* m) {
  m->Flag = get16(p, 0);
  m->L2_map_start = get16(p, 4);
  for (u32 i = 0; i < FTL_SWAP_PAIRS; ++i) {
    m->swap_table[i].blkno1 = get16(p, 6 + 4 * i);
    m->swap_table[i].blkno2 = get16(p, 8 + 4 * i);
  }
  m->fs_log[0] = get32(p, 72);
  m->fs_log[1] = get32(p, 76);
  m->swap_log1 = get16(p, 82);
  m->swap_log2 = get16(p, 84);
  for (u32 i = 0; i < FTL_ALT_TBL; ++i) m->alt_map_tbl[i] = get16(p, 86 + 2 * i);
  m->DataStart = get16(p, 494);
  m->DataFirstHalfSize = get16(p, 496);
  m->AltStart = get16(p, 498);
  m->map_seq = u64{get32(p, kSeq)} << 32 | get32(p, kSeq + 4);
  m->Flag2[0] = p[kFlag2];
  m->Flag2[1] = p[kFlag2 + 1];
}

// Works for configuration and map pages alike, since both keep Flag at byte 0 and Flag2 at byte
// 515.
bool CheckFlag2(const u8* p) {
  return get16(p, 0) == FTL_FLAG && p[kFlag2] == FTL_FLAG2_DONE && p[kFlag2 + 1] == 0xFF;
}

bool ftl_SeqSound(const u8* p) {
  const u64 s = u64{get32(p, kSeq)} << 32 | get32(p, kSeq + 4);
  return get16(p, kSeqSum) == ftl_SeqChecksum(s);
}


namespace {

// The length selects the device call: a full page includes the spare bytes, a sector is data
// alone, and other lengths go to the partial read.
s32 readOnce(u32 vp_Block, u32 vp_Page, u8* pp_Buffer, u32 vp_Length) {
  switch (vp_Length) {
    case FTL_PAGE_BYTES:
      return FDM_Read_Data_Spare(pp_Buffer, 0, vp_Block, vp_Page);
    case FTL_SECTOR_BYTES:
      return FDM_Read_Data(pp_Buffer, 0, vp_Block, vp_Page);
    default:
      return FDM_Read_Data_Partial(pp_Buffer, 0, vp_Block, vp_Page, vp_Length);
  }
}

s32 writeOnce(u32 vp_Block, u32 vp_Page, const u8* pp_Buffer, u32 vp_Length) {
  switch (vp_Length) {
    case FTL_PAGE_BYTES:
      return FDM_Write_Data_Spare(pp_Buffer, 0, vp_Block, vp_Page);
    case FTL_SECTOR_BYTES:
      return FDM_Write_Data(pp_Buffer, 0, vp_Block, vp_Page);
    default:
      return FDM_Write_Data_Partial(pp_Buffer, 0, vp_Block, vp_Page, vp_Length);
  }
}

}  // namespace

// Makes up to ten attempts in two series of five and stops at the first success. The trace depends
// on the last result of a series, and the caller gets the code of the last attempt.
s32 FDM_Read_General(u32 vp_Block, u32 vp_Page, u8* pp_Buffer, u32 vp_Length) {
  s32 r = 0;
  for (u32 series = 0; series < 2; ++series) {
    for (u32 i = 0; i < 5; ++i) {
      r = readOnce(vp_Block, vp_Page, pp_Buffer, vp_Length);
      if (r == 0) return 0;
    }
    if (r == FDM_READ_FAIL) ftl_Trace(kFatal);
  }
  return r;
}

// Same scheme as the read, but with two series of two, so at most four attempts.
s32 FDM_Write_General(u32 vp_Block, u32 vp_Page, const u8* pp_Buffer, u32 vp_Length) {
  s32 r = 0;
  for (u32 series = 0; series < 2; ++series) {
    for (u32 i = 0; i < 2; ++i) {
      r = writeOnce(vp_Block, vp_Page, pp_Buffer, vp_Length);
      if (r == 0) return 0;
    }
    if (r == FDM_WRITE_FAIL) ftl_Trace(kFatal);
  }
  return r;
}

// A pair works in both directions: with 40 and 90 paired, 40 gives 90 and 90 gives 40. A block in
// no pair maps to itself.
u16 wl_swap(u16 vp_Block) {
  for (const SWAP_PAIR_T& s : p_cur_ftl->map_page.swap_table) {
    if (s.blkno1 == vp_Block) return s.blkno2;
    if (s.blkno2 == vp_Block) return s.blkno1;
  }
  return vp_Block;
}

namespace {
// Wraps past the end of the ring: with start 20 and size 100, offset 105 gives block 25.
u16 ring(u32 vp_Offset) {
  const FTL_CONFIG_T& c = p_cur_ftl->config_tbl;
  return static_cast<u16>(c.DataAltL2MapAreaStart + vp_Offset % c.DataAltL2MapAreaSize);
}
}  // namespace

u16 L1MAP_AREA_L2P(u32 i) { return wl_swap(static_cast<u16>(p_cur_ftl->config_tbl.L1MapAreaStart + i)); }
u16 L2MAP_AREA_L2P(u32 i) { return wl_swap(ring(p_cur_ftl->map_page.L2_map_start + i)); }
u16 ALT_AREA_L2P(u32 i) { return wl_swap(ring(p_cur_ftl->map_page.AltStart + i)); }
u16 DATA_AREA_L2P(u32 b) {
  const FTL_CONFIG_T& c = p_cur_ftl->config_tbl;
  const MAP_PAGE_T& m = p_cur_ftl->map_page;
  // Data blocks from DataFirstHalfSize on lie behind the alternate and map areas, so they skip
  // both. With a ring of 100, DataStart 80, a first half of 1, 15 alternates and 5 map blocks,
  // block 0 is at offset 80 and block 1 at 80 + 21 = 101, which wraps to 1.
  const u32 j = b < m.DataFirstHalfSize ? b : b + c.AltSize + c.L2MapSize;
  return wl_swap(ring(m.DataStart + j));
}
