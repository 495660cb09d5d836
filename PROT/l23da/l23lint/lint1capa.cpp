// MS capabilities: the value parts of the MS network capability, the MS
// radio access capability (from the bands of the setup section and the
// stored multislot class) and the DRX parameter.
#include <cstring>

#include "guf.h"
#include "lint.h"

namespace {

// GEA/1, SM over dedicated and GPRS channels, UCS2 without preference, SS
// screening indicator 01: six bits.
enum : u8 { NE_CAPA = 0xF4, NE_CAPA_BITS = 6 };
// Split paging cycle code 8, no split on CCCH, non-DRX timer 0.
enum : u8 { DRX_SPLIT_PG_CYCLE = 0x08, DRX_FLAGS = 0x00 };

enum : u8 { TECH_GSM_P = 0, TECH_GSM_E = 1, TECH_GSM_1800 = 3, TECH_GSM_1900 = 4, TECH_GSM_850 = 7 };
enum : u8 { RF_POWER_LOW_BANDS = 4, RF_POWER_HIGH_BANDS = 1 };
enum : u8 { LENGTH_COMPLETE = 33, LENGTH_ABBREVIATED = 9 };
enum : u8 {
  A5_1_AND_2 = 0x60,   // A5/1 .. A5/7
  ES_IND_AND_PS = 0xC,  // ES IND, PS, VGCS, VBS
  SMS_VALUE = 5,
  SM_VALUE = 2,
};

// The 1800/1900 entry's technology, when either band is enabled.
u8 HighBandTechnology(u8 vp_Bands) {
  const bool vl_Dcs = (vp_Bands & GUF_CAP_DCS) != 0;
  const bool vl_Pcs = (vp_Bands & GUF_CAP_PCS) != 0;
  if (vl_Dcs && vl_Pcs) {
    return v_rrm_BandIndicator != 0 || v_rrm_FreqBandInUse == GUF_BAND_PCS ? TECH_GSM_1900 : TECH_GSM_1800;
  }
  return vl_Pcs ? TECH_GSM_1900 : TECH_GSM_1800;
}

}  // namespace

void lint01_01MsNeCapa(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength) {
  pp_Value[0] = NE_CAPA;
  *pp_ByteLength = 1;
  *pp_BitLength = NE_CAPA_BITS;
}

void lint01_03MsDRXParameter(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength) {
  pp_Value[0] = DRX_SPLIT_PG_CYCLE;
  pp_Value[1] = DRX_FLAGS;
  *pp_ByteLength = 2;
  *pp_BitLength = 16;
}

bool lint01_04Trace() { return true; }

u8 lint01_05MsGprsMultiSlotClass() { return lint02_01GetMultislotClass(); }

s32 lint01_07AddATTInMsRaCapa(u8* pp_Buf, s32 vp_Pos, bool* pp_First, u8 vp_Technology, u8 vp_RfPower) {
  s32 vl_Pos = vp_Pos;
  auto Put = [&](u32 vp_Value, u32 vp_Bits) {
    if (vl_Pos >= 0) vl_Pos = lint03_04Put1to32Bits(pp_Buf, vl_Pos, vp_Value, vp_Bits, LINT_MS_RA_CAPA_SIZE);
  };
  const bool vl_Complete = *pp_First;
  *pp_First = false;
  if (!vl_Complete) Put(1, 1);  // another entry follows
  Put(vp_Technology, 4);
  Put(vl_Complete ? LENGTH_COMPLETE : LENGTH_ABBREVIATED, 7);
  Put(vp_RfPower, 3);
  if (vl_Complete) {
    Put(1, 1);
    Put(A5_1_AND_2, 7);
  } else {
    Put(0, 1);
  }
  Put(ES_IND_AND_PS, 4);
  if (!vl_Complete) {
    Put(0, 1);  // multislot capability as the first entry's
    return vl_Pos;
  }
  Put(1, 1);  // multislot capability
  Put(0, 1);  // no HSCSD class
  Put(1, 1);
  Put(lint02_01GetMultislotClass(), 5);
  Put(0, 1);  // no extended dynamic allocation
  Put(1, 1);
  Put(SMS_VALUE, 4);
  Put(SM_VALUE, 4);
  return vl_Pos;
}

void lint01_02MsRaCapa(u8* pp_Value, u8* pp_ByteLength, u8* pp_BitLength) {
  std::memset(pp_Value, 0, LINT_MS_RA_CAPA_SIZE);
  const u8 vl_Bands = guf5_7ReadBandCapability();
  s32 vl_Pos = 0;
  bool vl_First = true;
  if ((vl_Bands & GUF_CAP_PGSM) != 0 && (vl_Bands & GUF_CAP_EGSM) == 0) {
    vl_Pos = lint01_07AddATTInMsRaCapa(pp_Value, vl_Pos, &vl_First, TECH_GSM_P, RF_POWER_LOW_BANDS);
  } else if ((vl_Bands & GUF_CAP_EGSM) != 0) {
    vl_Pos = lint01_07AddATTInMsRaCapa(pp_Value, vl_Pos, &vl_First, TECH_GSM_E, RF_POWER_LOW_BANDS);
  }
  if ((vl_Bands & (GUF_CAP_DCS | GUF_CAP_PCS)) != 0) {
    vl_Pos = lint01_07AddATTInMsRaCapa(pp_Value, vl_Pos, &vl_First, HighBandTechnology(vl_Bands),
                                        RF_POWER_HIGH_BANDS);
  }
  if ((vl_Bands & GUF_CAP_850) != 0) {
    vl_Pos = lint01_07AddATTInMsRaCapa(pp_Value, vl_Pos, &vl_First, TECH_GSM_850, RF_POWER_LOW_BANDS);
  }
  if (vl_Pos >= 0) vl_Pos = lint03_04Put1to32Bits(pp_Value, vl_Pos, 0, 1, LINT_MS_RA_CAPA_SIZE);  // no more entries
  if (vl_Pos < 0) vl_Pos = 0;
  *pp_ByteLength = static_cast<u8>((vl_Pos + 7) / 8);
  *pp_BitLength = static_cast<u8>(vl_Pos);
}
