// The shared card table.
#include <cstring>

#include "smc.h"

// Keeps the card lines in one fixed array, with a count of free lines and the number of the lowest
// one. Create fills that line and searches for the next, delete gives a line back, and read and
// update leave both figures alone. smc0_0Init must run first, since zeroed lines count as used.
t_smc_TableLine a_smc_SPCT[SMC_TABLE_ROWS];
u16 v_smc_NBFR;
u16 v_smc_FFI;

namespace {
// Free for read, update and delete: no file number, and either no size
// or a LUID (a line with a size and no LUID is an organiser card).
bool IsFree(const t_smc_TableLine& l) {
  return l.v_FileNumber == SMC_FREE && (l.v_FileSize == SMC_FREE || l.v_LUID != SMC_FREE);
}
}  // namespace

void smc0_0Init() {
  std::memset(a_smc_SPCT, 0xFF, sizeof a_smc_SPCT);
  v_smc_FFI = 0;
  v_smc_NBFR = SMC_TABLE_ROWS;
}

bool smc0_1CreateSPCT(const t_smc_TableLine* pp_Line, u16* pp_LineNumber) {
  if (v_smc_FFI >= SMC_TABLE_ROWS) return true;
  const u16 n = v_smc_FFI;
  a_smc_SPCT[n] = *pp_Line;
  *pp_LineNumber = n;
  --v_smc_NBFR;
  v_smc_FFI = SMC_FREE;
  // Nothing below n can be given out, as n was the lowest free line. If the search finds none,
  // 0xFFFF stays and the next create reports a full table.
  for (u16 i = static_cast<u16>(n + 1); i < SMC_TABLE_ROWS; ++i) {
    if (a_smc_SPCT[i].v_FileNumber == SMC_FREE && a_smc_SPCT[i].v_FileSize == SMC_FREE) {
      v_smc_FFI = i;
      break;
    }
  }
  return false;
}

u8 smc0_2ReadSPCTbyLUID(u16 vp_LUID, t_smc_TableLine** pp_Line, u16* pp_LineNumber) {
  for (u16 i = 0; i < SMC_TABLE_ROWS; ++i) {
    if (!IsFree(a_smc_SPCT[i]) && a_smc_SPCT[i].v_LUID == vp_LUID) {
      *pp_Line = &a_smc_SPCT[i];
      *pp_LineNumber = i;
      return SMC_OK;
    }
  }
  return SMC_NOT_FOUND;
}

u8 smc0_3ReadSPCTbyIndex(u16 vp_LineNumber, t_smc_TableLine** pp_Line) {
  if (vp_LineNumber >= SMC_TABLE_ROWS) return SMC_BAD_LINE;
  if (IsFree(a_smc_SPCT[vp_LineNumber])) return SMC_LINE_FREE;
  *pp_Line = &a_smc_SPCT[vp_LineNumber];
  return SMC_OK;
}

u8 smc0_4UpdateSPCT(u16 vp_LineNumber, const t_smc_TableLine* pp_Line) {
  if (vp_LineNumber >= SMC_TABLE_ROWS) return SMC_BAD_LINE;
  if (IsFree(a_smc_SPCT[vp_LineNumber])) return SMC_LINE_FREE;
  a_smc_SPCT[vp_LineNumber] = *pp_Line;
  return SMC_OK;
}

u8 smc0_5DeleteSPCT(u16 vp_LineNumber) {
  if (vp_LineNumber >= SMC_TABLE_ROWS) return SMC_BAD_LINE;
  t_smc_TableLine& l = a_smc_SPCT[vp_LineNumber];
  if (IsFree(l)) return SMC_LINE_FREE;
  l.v_FileNumber = l.v_FileSize = l.v_LUID = SMC_FREE;
  ++v_smc_NBFR;
  // With 150 the lowest free line, deleting 200 changes nothing here, while deleting 20 lowers it
  // to 20.
  if (v_smc_FFI == SMC_FREE || vp_LineNumber < v_smc_FFI) v_smc_FFI = vp_LineNumber;
  return SMC_OK;
}

u16 smc0_6GetNBFR() { return v_smc_NBFR; }
