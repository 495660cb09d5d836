// RR's current values by number, its neighbour cells, LAI and state, read
// by the engineering screens and the supervisors in their own task. Its own
// header, since supervisor libraries below RR read it.
#pragma once

#include "rtkgener.h"

// 0xFFFF for a number not served; 52 is the camped cell's MCC as three
// hexadecimal digits (0x454 for 454), 0 while RR is not camped.
enum : u8 { RRM_VALUE_CAMPED_MCC = 52 };
u32 rrm99_00ReturnUnsignedValue(u8 vp_Index, u8 vp_Unused);
// 5: C1, 6: C2 of the camped cell; 0 for any other number.
s32 rrm99_01ReturnSignedValue(u8 vp_Index);

typedef struct rrm_FtmCellInfo_t {
  u16 BcchFreq;
  u8 RxLev;
  s8 C1;
  s8 C2;
  u8 Sync;  // 1 BSIC known
} rrm_FtmCellInfo_t;
// The near cells, synchronised ones first (at most vp_Max), then up to six
// others while room remains; their count.
u8 rrm99_02FtmCellInfo(rrm_FtmCellInfo_t* pp_Out, u8 vp_Max);
// The camped cell's LAI (5 octets) and cell identity (2).
void rrm99_02SetLaiAndCellId(u8* pp_Out);
// RR's state as an index of its mnemonics, and the mnemonic.
u8 rrm99_04FtmStateIndex();
const char* rrm99_03FtmStateString();
