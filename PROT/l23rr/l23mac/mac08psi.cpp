// Decoders of the packet system information: PSI1, PSI2 (and the merge of
// its instances), PSI3, PSI13 and SI13 from BCCH.
#include <cstring>

#include "mac08read.h"

// Turns raw packet system information octets into decoded records, reading bit by bit in message
// order. One bit index, passed by pointer from function to function, is the cursor: a helper
// starts where the one before it stopped, so a field that nobody keeps must still be stepped over
// by its exact width. The PSI1, PSI2, PSI13 and SI13 decoders first fill their record with 0xFF,
// which then marks what the message left out. PSI2 instances are decoded one at a time and merged.
void mac08_23GetRlcUpParamFromCtrlBlock(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_RlcUpParam* pp_RlcUpParam,
                                        u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  pp_RlcUpParam->v_BsCvMax = r.Get8(4);
  if (r.Bit()) {
    pp_RlcUpParam->v_PanDec = r.Get8(3);
    pp_RlcUpParam->v_PanInc = r.Get8(3);
    pp_RlcUpParam->v_PanMax = r.Get8(3);
  } else {
    // 0xFF cannot be a 3-bit value (0 to 7), so it tells absent fields from coded ones.
    pp_RlcUpParam->v_PanDec = pp_RlcUpParam->v_PanInc = pp_RlcUpParam->v_PanMax = 0xFF;
  }
}

// The T3168 code is stored plus one, so 0 to 7 becomes 1 to 8, while T3192 keeps its raw code.
void mac08_29DecodeGprsCellOptionsIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex, u8* pp_T3168Value,
                                     u8* pp_T3192Value, u8* pp_AccBurstType, u8* pp_CtrlAckType,
                                     t_mac_RlcUpParam* pp_RlcUpParam) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  r.Skip(2);
  *pp_T3168Value = static_cast<u8>(r.Get(3) + 1);
  *pp_T3192Value = r.Get8(3);
  r.Skip(3);
  *pp_AccBurstType = r.Get8(1);
  *pp_CtrlAckType = r.Get8(1);
  mac08_23GetRlcUpParamFromCtrlBlock(pp_Csn1Msg, vp_MsgSize, pp_RlcUpParam, pp_BitIndex);
  // An optional tail gives its length less one: a coded 5 skips 6 bits. Without this step the
  // caller's next field would be read from inside the tail.
  if (r.Bit()) r.Skip(r.Get(6) + 1);
}

void mac08_26GetGprsPowerCtrlParamStruct(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                         t_mac_GlobalPowCtrlParam* pp_GlobalPowCtrlParam, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  t_mac_GlobalPowCtrlParam& p = *pp_GlobalPowCtrlParam;
  // v_Pb has no bits in this structure, so this fill is what leaves it at 0xFF.
  std::memset(&p, 0xFF, sizeof p);
  p.v_Alpha = r.Get8(4);
  p.v_TAvgW = r.Get8(5);
  p.v_TAvgT = r.Get8(5);
  p.v_PcMeas = r.Get8(1);
  p.v_NAvgI = r.Get8(4);
}

// Measures the element by walking over it, then copies its bits undecoded. With no list numbers
// and an 8-bit bitmap the walk covers 6 + 1 + 1 + 6 + 8 = 22 bits, kept in 22 / 8 + 1 = 3 bytes.
// False means pp_MA has too little room; the index has moved past the element even then.
bool mac08_24GetGprsMAIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u8* pp_MA, u32* pp_BitIndex) {
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, pp_BitIndex};
  const u32 vl_Start = *pp_BitIndex;
  r.Skip(6);
  while (mac08_More(r)) r.Skip(4);
  if (r.Bit()) {
    while (mac08_More(r)) r.Skip(6);
  } else {
    r.Skip(r.Get(6) + 1);
  }
  return mac08_CopyRaw(pp_Csn1Msg, vp_MsgSize, vl_Start, *pp_BitIndex, pp_MA, MAC_RAW_MA_SIZE);
}

u8 mac08_05DecodePacketSystemInformation1(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi1* pp_Psi1) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_DecodedPsi1& p = *pp_Psi1;
  std::memset(&p, 0xFF, sizeof p);
  r.Skip(17);
  if (r.Bit()) r.Skip(4);
  r.Skip(1);
  mac08_29DecodeGprsCellOptionsIe(pp_Csn1Msg, vp_MsgSize, &vl_Index, &p.v_T3168Value, &p.v_T3192Value,
                                  &p.v_AccBurstType, &p.v_CtrlAckType, &p.s_RlcUpParam);
  r.Skip(32);
  if (r.Bit()) {
    const u8 vl_Prio = s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio;
    // All four levels are read to keep the index in step, but just the one at the request's radio
    // priority is stored: with v_RadioPrio 2 that is the third. A priority above 3 leaves
    // v_PersLevel at 0xFF.
    for (u8 i = 0; i < 4; ++i) {
      const u8 vl_Level = r.Get8(4);
      if (i == vl_Prio) p.v_PersLevel = vl_Level;
    }
  }
  r.Skip(11);
  mac08_22GetGlobalPowerCtrlParametersIe(pp_Csn1Msg, vp_MsgSize, &p.s_GlobalPowCtrlParam, &vl_Index);
  return MAC_DEC_OK;
}

// Lists beyond their room are read and dropped, so that what follows stays
// in step. A mobile allocation longer than its raw field gives 67.
u8 mac08_07DecodePacketSystemInformation2(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi2* pp_Psi2) {
  u32 vl_Index = 8;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_DecodedPsi2& p = *pp_Psi2;
  std::memset(&p, 0xFF, sizeof p);
  u8 al_Work[MAC_RAW_MA_SIZE];
  std::memset(al_Work, LINT_PADDING, sizeof al_Work);
  p.v_ChangeMark = r.Get8(2);
  r.Skip(6);
  if (r.Bit()) r.Skip(64);
  if (r.Bit()) {
    r.Skip(1);
    if (r.Bit()) r.Skip(8);
    r.Skip(29);
    if (r.Bit()) r.Skip(r.Get(6) + 1);
  }
  u8 n = 0;
  while (mac08_More(r)) {
    const u8 vl_Number = r.Get8(4);
    // The 4-bit code plus 3 gives 3 to 18 octets, which fit the 20 of al_Contents.
    const u8 vl_Length = static_cast<u8>(r.Get(4) + 3);
    u8 al_Contents[20] = {0};
    for (u8 i = 0; i < vl_Length; ++i) al_Contents[i] = r.Get8(8);
    if (n == MAC_NB_RFL) continue;
    p.a_RefFreqList[n].v_RflNumber = vl_Number;
    p.a_RefFreqList[n].v_LengthRflContents = vl_Length;
    std::memcpy(p.a_RefFreqList[n].a_RflContents, al_Contents, MAC_RFL_CONTENTS);
    ++n;
  }
  n = 0;
  while (mac08_More(r)) {
    const u8 vl_Number = r.Get8(4);
    if (n < MAC_NB_RFL) p.a_CellAllocation[n++] = vl_Number;
  }
  n = 0;
  while (mac08_More(r)) {
    const u8 vl_Number = r.Get8(4);
    // Entries stored so far stay in the record on this return, so a caller must go by the result,
    // as mac08_06 does by skipping the instance.
    if (!mac08_24GetGprsMAIe(pp_Csn1Msg, vp_MsgSize, al_Work, &vl_Index)) return MAC_DEC_INVALID;
    if (n == MAC_NB_PSI2_MA) continue;
    p.a_MaList[n].v_MaNumber = vl_Number;
    std::memcpy(p.a_MaList[n].a_GprsMobileAllocation, al_Work, MAC_RAW_MA_SIZE);
    ++n;
  }
  return MAC_DEC_OK;
}

// pp_Instances holds up to eight messages and ends at the first null, so an instance behind a gap
// is not reached. The result is MAC_DEC_OK even when instances fail or none is there; the record
// keeps 0xFF wherever nothing was merged.
u8 mac08_06DecodeSeveralInstancePsi2(const u8* const* pp_Instances, u32 vp_MsgSize, t_mac_DecodedPsi2* pp_AllInstancePsi2) {
  t_mac_DecodedPsi2& m = *pp_AllInstancePsi2;
  std::memset(&m, 0xFF, sizeof m);
  if (pp_Instances[0] == nullptr) return MAC_DEC_OK;
  u8 vl_Count = 1;
  while (vl_Count < 8 && pp_Instances[vl_Count] != nullptr) ++vl_Count;
  bool vl_CellAllocTaken = false;
  t_mac_DecodedPsi2 sl_Work;
  for (u8 k = 0; k < vl_Count; ++k) {
    if (mac08_07DecodePacketSystemInformation2(pp_Instances[k], vp_MsgSize, &sl_Work) != MAC_DEC_OK) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_PSI2 | k);
      continue;
    }
    for (u8 i = 0; i < MAC_NB_RFL && sl_Work.a_RefFreqList[i].v_RflNumber != 0xFF; ++i) {
      mac05_01AddNewRefFreqList(m.a_RefFreqList, &sl_Work.a_RefFreqList[i]);
    }
    for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) mac05_06AddNewGprsMa(m.a_MaList, &sl_Work.a_MaList[i]);
    // The first instance that carries a cell allocation supplies it whole; the change mark below
    // comes from the last one decoded without error.
    if (!vl_CellAllocTaken && sl_Work.a_CellAllocation[0] != 0xFF) {
      std::memcpy(m.a_CellAllocation, sl_Work.a_CellAllocation, sizeof m.a_CellAllocation);
      vl_CellAllocTaken = true;
    }
    m.v_ChangeMark = sl_Work.v_ChangeMark;
  }
  return MAC_DEC_OK;
}

u8 mac08_08DecodePacketSystemInformation3(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi3* pp_Psi3) {
  // The value lies in bits 22 to 26. The record is not filled with 0xFF first, so its other fields
  // keep what they had.
  u32 vl_Index = 22;
  pp_Psi3->v_Pmax = static_cast<u8>(lint03_01Get1to32Bits(pp_Csn1Msg, vp_MsgSize, &vl_Index, 5));
  return MAC_DEC_OK;
}

namespace {

// RAC to the power control parameters, after the PBCCH bit 0.
void ReadNoPbcch(const t_mac_Reader& r, t_mac_GlobalPowCtrlParam* pp_Pc, t_mac_RlcUpParam* pp_Rlc, u8* pp_T3168,
                 u8* pp_T3192, u8* pp_Burst, u8* pp_Ack) {
  r.Skip(14);
  mac08_29DecodeGprsCellOptionsIe(r.p_Msg, r.v_Size, r.p_Index, pp_T3168, pp_T3192, pp_Burst, pp_Ack, pp_Rlc);
  mac08_26GetGprsPowerCtrlParamStruct(r.p_Msg, r.v_Size, pp_Pc, r.p_Index);
}

}  // namespace

u8 mac08_09DecodePacketSystemInformation13(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi13* pp_Psi13) {
  u32 vl_Index = 15;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_DecodedPsi13& p = *pp_Psi13;
  std::memset(&p, 0xFF, sizeof p);
  if (r.Bit()) {
    p.v_ChangeMark = r.Get8(2);
    // The same bits are read twice, once copied raw and once decoded into frequencies. The second
    // read needs this start position, since the copy moves vl_Index past the element.
    u32 vl_MaIndex = vl_Index;
    if (!mac08_24GetGprsMAIe(pp_Csn1Msg, vp_MsgSize, p.s_GprsMa.a_GprsMobileAllocation, &vl_Index)) {
      return MAC_DEC_INVALID;
    }
    p.s_GprsMa.v_MaNumber = MAC_MA_SI13;
    (void)mac08_25DecodeGprsMAIe(pp_Csn1Msg, vp_MsgSize, &p.s_GprsMobileAllocation, &vl_MaIndex);
    p.s_GprsMobileAllocation.v_MaNumber = MAC_MA_SI13;
  }
  // A 1 announces a PBCCH; the cell options and power parameters are then not read and stay 0xFF.
  if (r.Bit()) return MAC_DEC_OK;
  ReadNoPbcch(r, &p.s_GlobalPowCtrlParam, &p.s_RlcUpParam, &p.v_T3168Value, &p.v_T3192Value, &p.v_AccBurstType,
              &p.v_CtrlAckType);
  return MAC_DEC_OK;
}

u8 mac08_13DecodeBcchSystemInformation13(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedSi13* pp_Si13) {
  u32 vl_Index = 24;
  const t_mac_Reader r{pp_Csn1Msg, vp_MsgSize, &vl_Index};
  t_mac_DecodedSi13& p = *pp_Si13;
  std::memset(&p, 0xFF, sizeof p);
  // Rest octets that start with L carry nothing, which is still a valid message: the record stays
  // 0xFF.
  if (!lint03_02InterperateLHvalue(pp_Csn1Msg, vp_MsgSize, &vl_Index)) return MAC_DEC_OK;
  r.Skip(7);
  if (r.Bit()) {
    p.v_ChangeMark = r.Get8(2);
    if (!mac08_24GetGprsMAIe(pp_Csn1Msg, vp_MsgSize, p.s_GprsMa.a_GprsMobileAllocation, &vl_Index)) {
      return MAC_DEC_INVALID;
    }
    p.s_GprsMa.v_MaNumber = MAC_MA_SI13;
  }
  if (r.Bit()) return MAC_DEC_OK;
  ReadNoPbcch(r, &p.s_GlobalPowCtrlParam, &p.s_RlcUpParam, &p.v_T3168Value, &p.v_T3192Value, &p.v_AccBurstType,
              &p.v_CtrlAckType);
  return MAC_DEC_OK;
}
