// MAC and RR: the senders to RR, the functions RR calls in its own context
// (they decode and post RAA primitives into MAC's mailbox), the storing of
// the start response and the handlers of packet system information.
#include <cstring>

#include "mac0int.h"

namespace {

// Brings system information and assignments from RR into MAC's records in two steps. The entry
// points RR calls decode the raw blocks and post one flat message to MAC; when MAC handles the
// start response, mac05_20 spreads that message over the cell and TBF records and decodes the
// assignments. The assignments travel in kernel blocks of their own, with only their addresses in
// the message, so whoever finishes with the message must release them too. Updates are posted only
// in states that apply them, while a new persistence level goes straight to mac04_14 and only
// during a PRACH access.
enum : u8 { SI_SIZE = 23, CELL_DESC_SIZE = 16, IA_SIZE = MAC_IA_SIZE, CCCH_BLOCK = 23, PADDING = 0x2B };
enum : u16 { PDCH_ASSIGN_SIZE = MAC_PDCH_ASSIGN_SIZE };

// Posts a message MAC sends to itself.
template <typename T>
void Post(T* pp_Msg, t_OperationType vp_Op) {
  // A failed allocation may be passed in; nothing is posted then.
  if (pp_Msg == nullptr) return;
  // MAC is named as the sender as well, although the caller may be running in RR's context.
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MAC), rtk_MakeIdentity(0, PROCESS_MAC), vp_Op, &pp_Msg->s_Header);
}

// The message and the record have different types, hence the copy member by member. A member added
// here is also needed in FromMsg, and in SameGpc if a change of it shall cause an update.
void ToMsg(t_mac_GlobalPowCtrlParam8& rp_To, const t_mac_GlobalPowCtrlParam& rp_From) {
  rp_To.v_Alpha = rp_From.v_Alpha;
  rp_To.v_TAvgW = rp_From.v_TAvgW;
  rp_To.v_TAvgT = rp_From.v_TAvgT;
  rp_To.v_Pb = rp_From.v_Pb;
  rp_To.v_PcMeas = rp_From.v_PcMeas;
  rp_To.v_NAvgI = rp_From.v_NAvgI;
}
t_mac_GlobalPowCtrlParam FromMsg(const t_mac_GlobalPowCtrlParam8& rp_From) {
  // The values go in by position, so their order must follow the members of
  // t_mac_GlobalPowCtrlParam.
  return {rp_From.v_Alpha, rp_From.v_TAvgW, rp_From.v_TAvgT, rp_From.v_Pb, rp_From.v_PcMeas, rp_From.v_NAvgI};
}
bool SameGpc(const t_mac_GlobalPowCtrlParam& a, const t_mac_GlobalPowCtrlParam& b) {
  // Comparing member by member keeps padding bytes from making equal parameters look different.
  return a.v_Alpha == b.v_Alpha && a.v_TAvgW == b.v_TAvgW && a.v_TAvgT == b.v_TAvgT && a.v_Pb == b.v_Pb &&
         a.v_PcMeas == b.v_PcMeas && a.v_NAvgI == b.v_NAvgI;
}
bool SameRlc(const t_mac_RlcUpParam& a, const t_mac_RlcUpParam& b) {
  return a.v_BsCvMax == b.v_BsCvMax && a.v_PanDec == b.v_PanDec && a.v_PanInc == b.v_PanInc && a.v_PanMax == b.v_PanMax;
}
void ToMsg(t_mac_MaStruct24& rp_To, const t_mac_MaStruct& rp_From) {
  rp_To.v_MaNumber = rp_From.v_MaNumber;
  // The size is that of the array written to, here and in FromMsg, so the array read must be at
  // least as long.
  std::memcpy(rp_To.a_GprsMobileAllocation, rp_From.a_GprsMobileAllocation, sizeof rp_To.a_GprsMobileAllocation);
}
t_mac_MaStruct FromMsg(const t_mac_MaStruct24& rp_From) {
  t_mac_MaStruct sl_Ma;
  sl_Ma.v_MaNumber = rp_From.v_MaNumber;
  std::memcpy(sl_Ma.a_GprsMobileAllocation, rp_From.a_GprsMobileAllocation, sizeof sl_Ma.a_GprsMobileAllocation);
  return sl_Ma;
}

// A copy of vp_Copied bytes of RR's buffer in a kernel block of
// vp_Size bytes (the rest vp_Fill), as a 32-bit address.
void CopyBlock(u8* pp_Field, const u8* pp_Source, u16 vp_Size, u16 vp_Copied, u8 vp_Fill) {
  // Without a source, or without memory just below, the field keeps what the caller's message was
  // filled with.
  if (pp_Source == nullptr) return;
  auto* pl_Block = static_cast<u8*>(RtkGetMemory(vp_Size));
  if (pl_Block == nullptr) return;
  // Never more than the block holds: when vp_Copied is vp_Size or above, the source is cut and the
  // fill below has length 0.
  const u16 n = vp_Copied < vp_Size ? vp_Copied : vp_Size;
  std::memcpy(pl_Block, pp_Source, n);
  std::memset(pl_Block + n, vp_Fill, vp_Size - n);
  // From here the block belongs to the message: losing the field loses the block.
  rtk_PutBe32(pp_Field, rtk_PtrToU32(pl_Block));
}
const u8* BlockOf(const u8* pp_Field) {
  const u32 vl_Address = rtk_GetBe32(pp_Field);
  // Both 0 and all ones count as no block, so a field that was never written in a message filled
  // with 0xFF is read as empty.
  return vl_Address == 0 || vl_Address == 0xFFFFFFFF ? nullptr : rtk_U32ToPtr<const u8>(vl_Address);
}
void ReleaseBlock(const u8* pp_Field) {
  const u8* pl_Block = BlockOf(pp_Field);
  // The field keeps its old address after this, so a field may be released only once.
  if (pl_Block != nullptr) RtkReleaseMemory(const_cast<u8*>(pl_Block));
}

bool InPrachState() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &pl_State);
  // States are told apart by the address of their descriptor. Only in these two is a PRACH access
  // under way that a new persistence level could affect.
  return pl_State == s_mac_PrachForUpEstab || pl_State == s_mac_PrachForCtrlBlockSending;
}

// Whether MAC applies new packet system information in its state: the
// idle, waiting and starting states take it from the next start response
// and report the update as unexpected (some as blocking), so none is posted.
bool UpdateApplied() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &pl_State);
  // A state that is not in this list counts as one that applies updates, so a new waiting or
  // starting state has to be added here.
  for (const t_OperationDescriptor* s :
       {s_mac_PacketIdle, s_mac_WaitingForRlcUpReadyRsp, s_mac_WaitingForRrmSynchroForControlAckSending,
        s_mac_PacketControlAckSending, s_mac_WaitingForRrmSynchroForCtrlBlockSending,
        s_mac_WaitingForRrmSynchroForUpEstab, s_mac_WaitingForRrmSynchroForDwEstab, s_mac_WaitingInfos,
        s_mac_WaitingForReturnToIdle}) {
    if (s == pl_State) return false;
  }
  return true;
}

// The raw SI13/PSI13 allocation decoded into allocation 14; false when
// it cannot be.
bool DecodeSi13Ma() {
  t_mac_MobileAllocation sl_Ma;
  // The fill lets the test of v_NbFreq below notice a decoding that succeeded but gave no
  // frequencies.
  std::memset(&sl_Ma, 0xFF, sizeof sl_Ma);
  u32 vl_Index = 0;
  if (mac08_25DecodeGprsMAIe(s_mac_CellInfo.s_GprsMaSi13Psi13.a_GprsMobileAllocation, MAC_RAW_MA_SIZE, &sl_Ma,
                             &vl_Index) != MAC_DEC_OK ||
      sl_Ma.v_NbFreq == 0xFF) {
    return false;
  }
  // The number is set after decoding, so that the allocation is filed under the one by which it is
  // looked up.
  sl_Ma.v_MaNumber = MAC_MA_SI13;
  mac05_13AddNewMaInMaArray(&sl_Ma);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- senders to RR

void mac03_00SendRamStartMacProcedureInd(u8 vp_MacProcedureType, u8 vp_RadioPrio, u8 vp_RlcMode, u8 vp_LlPduType,
                                         u16 vp_NbOctetCount, u8 vp_PeakThroughput) {
  auto* m = mac_NewFilled<t_mac_RamStartMacProcedureIndMsg>();
  if (m == nullptr) return;
  m->v_MacProcedureType = vp_MacProcedureType;
  m->v_RadioPrio = vp_RadioPrio;
  m->v_RlcMode = vp_RlcMode;
  m->v_LlPduType = vp_LlPduType;
  rtk_PutBe16(m->v_NbOctetCount, vp_NbOctetCount);
  m->v_PeakThroughput = vp_PeakThroughput;
  mac_Send(m, RAM_START_MAC_PROCEDURE_IND, PROCESS_RR);
}

void mac03_02SendRamStopMacProcedureInd() {
  auto* m = mac_NewFilled<t_mac_RamOneByteMsg>();
  if (m == nullptr) return;
  // Reports v_mac_RrmAction as it stands at this moment, so it must be set before the call.
  m->v_Value = v_mac_RrmAction;
  mac_Send(m, RAM_STOP_MAC_PROCEDURE_IND, PROCESS_RR);
}

void mac03_03SendRamL1ChangeStateInd(u8 vp_NewL1State) {
  auto* m = mac_NewFilled<t_mac_RamOneByteMsg>();
  if (m == nullptr) return;
  m->v_Value = vp_NewL1State;
  mac_Send(m, RAM_L1_CHANGE_STATE_IND, PROCESS_RR);
}

// ---------------------------------------------------------------- RR's calls

void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam sp_PrachCtrlParam, const u8* pp_PacketSysInfo1,
                                     const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                                     const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                                     const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                                     const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8,
                                     const u8* pp_PacketSysInfo3, const u8* pp_PacketSysInfo13, const u8* pp_SysInfo13,
                                     const u8* ap_CellChannelDesc, u8 vp_Pmax, const u8* pp_ImmediateAssignment1,
                                     const u8* pp_ImmediateAssignment2, const u8* pp_PdchAssignment,
                                     u8 vp_MacProcedureType, u8 vp_RetryBit, u8 vp_NextMacProcResult,
                                     const u8* ap_TlliArray) {
  auto* m = mac_NewFilled<t_mac_RaaStartMacProcedureRsp>();
  if (m == nullptr) return;
  bool vl_Error = false;
  // v_MaxRetrans tells the two kinds of answer apart, and mac05_20 makes the same test on the
  // message. With 0xFF there are no PRACH parameters and SI13 or PSI13 with possible assignments
  // is expected; otherwise PSI1 and PSI3 are required and PSI2 may come along.
  if (sp_PrachCtrlParam.v_MaxRetrans == 0xFF) {
    m->v_Pmax = vp_Pmax;
    if (ap_CellChannelDesc != nullptr) std::memcpy(m->a_CellChannelDesc, ap_CellChannelDesc, CELL_DESC_SIZE);
    t_mac_GlobalPowCtrlParam sl_Gpc;
    t_mac_RlcUpParam sl_Rlc;
    t_mac_MaStruct sl_Ma;
    u8 vl_Result = MAC_DEC_INVALID;
    // SI13 wins when both are given; PSI13 is looked at only without it.
    if (pp_SysInfo13 != nullptr) {
      t_mac_DecodedSi13 sl_Si13;
      vl_Result = mac08_13DecodeBcchSystemInformation13(pp_SysInfo13, SI_SIZE, &sl_Si13);
      sl_Gpc = sl_Si13.s_GlobalPowCtrlParam;
      sl_Rlc = sl_Si13.s_RlcUpParam;
      sl_Ma = sl_Si13.s_GprsMa;
      m->v_ChangeMark = sl_Si13.v_ChangeMark;
      m->v_AccBurstType = sl_Si13.v_AccBurstType;
      m->v_CtrlAckType = sl_Si13.v_CtrlAckType;
      m->v_T3168Value = sl_Si13.v_T3168Value;
      m->v_T3192Value = sl_Si13.v_T3192Value;
    } else if (pp_PacketSysInfo13 != nullptr) {
      t_mac_DecodedPsi13 sl_Psi13;
      vl_Result = mac08_09DecodePacketSystemInformation13(pp_PacketSysInfo13, SI_SIZE, &sl_Psi13);
      sl_Gpc = sl_Psi13.s_GlobalPowCtrlParam;
      sl_Rlc = sl_Psi13.s_RlcUpParam;
      sl_Ma = sl_Psi13.s_GprsMa;
      m->v_ChangeMark = sl_Psi13.v_ChangeMark;
      m->v_AccBurstType = sl_Psi13.v_AccBurstType;
      m->v_CtrlAckType = sl_Psi13.v_CtrlAckType;
      m->v_T3168Value = sl_Psi13.v_T3168Value;
      m->v_T3192Value = sl_Psi13.v_T3192Value;
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_NO_SI13);
      vl_Error = true;
    }
    if (!vl_Error && vl_Result != MAC_DEC_OK) {
      // An undecodable SI13/PSI13 is as none.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_NO_SI13);
      vl_Error = true;
    }
    if (!vl_Error) {
      // Parameters that were not given are not copied, and the message keeps its filled value for
      // them.
      if (sl_Gpc.v_Alpha != 0xFF) ToMsg(m->s_GlobalPowCtrlParam, sl_Gpc);
      m->s_RlcUpParam = sl_Rlc;
      // mac05_20 tests the same number for 0xFF before it uses the allocation.
      if (sl_Ma.v_MaNumber != 0xFF) ToMsg(m->s_GprsMobileAllocation, sl_Ma);
      // RR's IMMEDIATE ASSIGNMENTs are CCCH blocks: 23 octets, padded to
      // the decoder's size. The PDCH ASSIGNMENT COMMAND's contents follow
      // their length octet in RR's message: no more than that is read.
      if (pp_ImmediateAssignment1 != nullptr) {
        CopyBlock(m->p_ImmediateAssignment1, pp_ImmediateAssignment1, IA_SIZE, CCCH_BLOCK, PADDING);
        CopyBlock(m->p_ImmediateAssignment2, pp_ImmediateAssignment2, IA_SIZE, CCCH_BLOCK, PADDING);
      }
      if (pp_PdchAssignment != nullptr) {
        // The octet just before the contents is read as their length, so RR must pass a pointer
        // into its message and not a bare copy of the contents. What is left of the block is
        // filled with 0.
        CopyBlock(m->p_PdchAssignment, pp_PdchAssignment, PDCH_ASSIGN_SIZE, pp_PdchAssignment[-1], 0);
      }
    }
  } else {
    m->s_PrachCtrlParam = sp_PrachCtrlParam;
    t_mac_DecodedPsi1 sl_Psi1;
    // A missing PSI1 is handled like one that cannot be decoded: the whole response turns into an
    // error.
    if (pp_PacketSysInfo1 == nullptr ||
        mac08_05DecodePacketSystemInformation1(pp_PacketSysInfo1, SI_SIZE, &sl_Psi1) != MAC_DEC_OK) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_PSI1);
      vl_Error = true;
    } else {
      ToMsg(m->s_GlobalPowCtrlParam, sl_Psi1.s_GlobalPowCtrlParam);
      m->s_RlcUpParam = sl_Psi1.s_RlcUpParam;
      m->v_T3192Value = sl_Psi1.v_T3192Value;
      m->v_AccBurstType = sl_Psi1.v_AccBurstType;
      m->v_T3168Value = sl_Psi1.v_T3168Value;
      m->v_CtrlAckType = sl_Psi1.v_CtrlAckType;
    }
    const u8* const al_Psi2[8] = {pp_PacketSysInfo2_1, pp_PacketSysInfo2_2, pp_PacketSysInfo2_3, pp_PacketSysInfo2_4,
                                  pp_PacketSysInfo2_5, pp_PacketSysInfo2_6, pp_PacketSysInfo2_7, pp_PacketSysInfo2_8};
    // PSI2 is optional. Without its first instance, or if decoding fails, the frequency fields
    // keep their fill and no error is raised.
    if (al_Psi2[0] != nullptr) {
      t_mac_DecodedPsi2 sl_Psi2;
      if (mac08_06DecodeSeveralInstancePsi2(al_Psi2, SI_SIZE, &sl_Psi2) == MAC_DEC_OK) {
        std::memcpy(m->a_RefFreqList, sl_Psi2.a_RefFreqList, sizeof m->a_RefFreqList);
        std::memcpy(m->a_CellAllocation, sl_Psi2.a_CellAllocation, sizeof m->a_CellAllocation);
        for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) ToMsg(m->a_MaList[i], sl_Psi2.a_MaList[i]);
        m->v_ChangeMark = sl_Psi2.v_ChangeMark;
      }
    }
    t_mac_DecodedPsi3 sl_Psi3;
    // PSI3 is required like PSI1, because the maximum power comes from it.
    if (pp_PacketSysInfo3 == nullptr ||
        mac08_08DecodePacketSystemInformation3(pp_PacketSysInfo3, SI_SIZE, &sl_Psi3) != MAC_DEC_OK) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_PSI3);
      vl_Error = true;
    } else {
      m->v_Pmax = sl_Psi3.v_Pmax;
    }
  }
  m->v_MacProcedureType = vp_MacProcedureType;
  m->v_RetryBit = vp_RetryBit;
  m->v_NextMacProcResult = vp_NextMacProcResult;
  if (ap_TlliArray != nullptr) std::memcpy(m->v_Tlli, ap_TlliArray, sizeof m->v_Tlli);
  if (vl_Error) {
    // The blocks go before the message, since their addresses are held only in its fields.
    // Releasing m first would lose them.
    ReleaseBlock(m->p_ImmediateAssignment1);
    ReleaseBlock(m->p_ImmediateAssignment2);
    ReleaseBlock(m->p_PdchAssignment);
    RtkReleaseMemory(m);
    // Asked for after m has been given back. If even this fails, MAC gets no answer at all to its
    // request.
    auto* e = mac_NewFilled<t_mac_RamStartMacProcedureErrMsg>();
    if (e == nullptr) return;
    e->v_MacProcedureType = vp_MacProcedureType;
    e->v_ErrCause = MAC_ERR_SI;
    Post(e, RAM_START_MAC_PROCEDURE_ERR);
    return;
  }
  // The message and its assignment blocks now belong to MAC's handler.
  Post(m, RAA_START_MAC_PROCEDURE_RSP);
}

u8 mac06_PersistenceLevel(const u8* pp_Levels) {
  const u8 vl_Prio = s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio;
  // One level for each of the four radio priorities: with levels 3, 5, 7, 9 and priority 2 the
  // result is 7. Without levels, or with a priority of 0xFF as after a reset of the uplink record,
  // it is 0xFF.
  return pp_Levels != nullptr && vl_Prio < 4 ? pp_Levels[vl_Prio] : 0xFF;
}

void mac06_01RamUpdatePersistenceLevelReq(const u8* pp_OldPersistenceLevel, const u8* pp_PersistenceLevel) {
  if (!InPrachState()) return;
  const u8 vl_New = mac06_PersistenceLevel(pp_PersistenceLevel);
  // Only the level of the mobile's own priority is compared, so a change for another priority
  // sends nothing.
  if (vl_New != mac06_PersistenceLevel(pp_OldPersistenceLevel)) mac04_14SendMacphPackUpdateFullPccchReq(vl_New);
}

void mac06_02RamUpdatePsi13Req(const u8* pp_PacketSysInfo13) {
  t_mac_DecodedPsi13 sl_Psi13;
  // Decoding comes before the look at the state, so an unreadable PSI13 is reported whatever MAC
  // is doing.
  if (pp_PacketSysInfo13 == nullptr ||
      mac08_09DecodePacketSystemInformation13(pp_PacketSysInfo13, SI_SIZE, &sl_Psi13) != MAC_DEC_OK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_UPD_PSI13);
    return;
  }
  if (!UpdateApplied()) return;
  auto* m = mac_NewFilled<t_mac_RaaUpdatePsi13Req>();
  if (m == nullptr) return;
  ToMsg(m->s_GlobalPowCtrlParam, sl_Psi13.s_GlobalPowCtrlParam);
  m->s_RlcUpParam = sl_Psi13.s_RlcUpParam;
  m->s_GprsMobileAllocation = sl_Psi13.s_GprsMobileAllocation;
  ToMsg(m->s_MaStruct, sl_Psi13.s_GprsMa);
  m->v_ChangeMark = sl_Psi13.v_ChangeMark;
  m->v_AccBurstType = sl_Psi13.v_AccBurstType;
  m->v_T3168Value = sl_Psi13.v_T3168Value;
  m->v_T3192Value = sl_Psi13.v_T3192Value;
  m->v_CtrlAckType = sl_Psi13.v_CtrlAckType;
  Post(m, RAA_UPDATE_PSI13_REQ);
}

void mac06_03RamUpdatePsi1Req(const u8* pp_OldPersistenceLevel, const u8* pp_PacketSysInfo1) {
  t_mac_DecodedPsi1 sl_Psi1;
  if (pp_PacketSysInfo1 == nullptr ||
      mac08_05DecodePacketSystemInformation1(pp_PacketSysInfo1, SI_SIZE, &sl_Psi1) != MAC_DEC_OK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_UPD_PSI1);
    return;
  }
  const t_mac_CellInfo& c = s_mac_CellInfo;
  // PSI1 is posted only when one of the compared values differs from what MAC already uses; an
  // unchanged repetition costs no message.
  if (UpdateApplied() && (sl_Psi1.v_T3192Value != c.v_T3192Value || sl_Psi1.v_T3168Value != c.v_T3168Value ||
      sl_Psi1.v_AccBurstType != c.v_AccessBurstType || !SameRlc(sl_Psi1.s_RlcUpParam, c.s_RlcUpParam) ||
      !SameGpc(sl_Psi1.s_GlobalPowCtrlParam, s_mac_UpAndDwTbf.s_GlobalPowCtrlParam))) {
    auto* m = mac_NewFilled<t_mac_RaaUpdatePsi1Req>();
    if (m != nullptr) {
      ToMsg(m->s_GlobalPowCtrlParam, sl_Psi1.s_GlobalPowCtrlParam);
      m->s_RlcUpParam = sl_Psi1.s_RlcUpParam;
      m->v_T3192Value = sl_Psi1.v_T3192Value;
      m->v_AccBurstType = sl_Psi1.v_AccBurstType;
      m->v_T3168Value = sl_Psi1.v_T3168Value;
      m->v_CtrlAckType = sl_Psi1.v_CtrlAckType;
      Post(m, RAA_UPDATE_PSI1_REQ);
    }
  }
  // Independent of the update above: the level is passed on even when no other value has changed.
  // 0xFF means that PSI1 gave none.
  if (InPrachState() && sl_Psi1.v_PersLevel != 0xFF &&
      sl_Psi1.v_PersLevel != mac06_PersistenceLevel(pp_OldPersistenceLevel)) {
    mac04_14SendMacphPackUpdateFullPccchReq(sl_Psi1.v_PersLevel);
  }
}

void mac06_04RamUpdatePsi2Req(const u8* pp_PacketSysInfo2_1, const u8* pp_PacketSysInfo2_2,
                              const u8* pp_PacketSysInfo2_3, const u8* pp_PacketSysInfo2_4,
                              const u8* pp_PacketSysInfo2_5, const u8* pp_PacketSysInfo2_6,
                              const u8* pp_PacketSysInfo2_7, const u8* pp_PacketSysInfo2_8) {
  const u8* const al_Psi2[8] = {pp_PacketSysInfo2_1, pp_PacketSysInfo2_2, pp_PacketSysInfo2_3, pp_PacketSysInfo2_4,
                                pp_PacketSysInfo2_5, pp_PacketSysInfo2_6, pp_PacketSysInfo2_7, pp_PacketSysInfo2_8};
  // The first instance is needed for the decoding; later ones alone are ignored.
  if (al_Psi2[0] == nullptr) return;
  t_mac_DecodedPsi2 sl_Psi2;
  // The state is tested first here, which spares the decoding of up to eight instances when the
  // result would not be used.
  if (!UpdateApplied() || mac08_06DecodeSeveralInstancePsi2(al_Psi2, SI_SIZE, &sl_Psi2) != MAC_DEC_OK) return;
  auto* m = mac_NewFilled<t_mac_RaaUpdatePsi2Req>();
  if (m == nullptr) return;
  std::memcpy(m->a_RefFreqList, sl_Psi2.a_RefFreqList, sizeof m->a_RefFreqList);
  std::memcpy(m->a_CellAllocation, sl_Psi2.a_CellAllocation, sizeof m->a_CellAllocation);
  for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) ToMsg(m->a_MaList[i], sl_Psi2.a_MaList[i]);
  m->v_ChangeMark = sl_Psi2.v_ChangeMark;
  Post(m, RAA_UPDATE_PSI2_REQ);
}

void mac06_05RamUpdatePsi3Req(const u8* pp_PacketSysInfo3) {
  t_mac_DecodedPsi3 sl_Psi3;
  if (pp_PacketSysInfo3 == nullptr ||
      mac08_08DecodePacketSystemInformation3(pp_PacketSysInfo3, SI_SIZE, &sl_Psi3) != MAC_DEC_OK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_UPD_PSI3);
    return;
  }
  // The maximum power is the only value taken from PSI3, so an equal one needs no message.
  if (sl_Psi3.v_Pmax == s_mac_CellInfo.v_PMax || !UpdateApplied()) return;
  auto* m = mac_NewFilled<t_mac_RaaUpdatePsi3Req>();
  if (m == nullptr) return;
  m->v_Value = sl_Psi3.v_Pmax;
  Post(m, RAA_UPDATE_PSI3_REQ);
}

const u8* mac06_BlockOf(const u8* pp_Field) { return BlockOf(pp_Field); }
void mac06_ReleaseBlock(const u8* pp_Field) { ReleaseBlock(pp_Field); }

// ---------------------------------------------------------------- the start response

u8 mac05_20SaveRaaStartMacProcedureRspInfos(const t_mac_RaaStartMacProcedureRsp* pp_Rsp, t_mac_IA* pp_PUA,
                                            u8* pp_UpOrDw) {
  const t_mac_RaaStartMacProcedureRsp& p = *pp_Rsp;
  t_mac_CellInfo& c = s_mac_CellInfo;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  // The values down to v_T3168Value are taken over without a test for 0xFF: what RR did not supply
  // replaces the old value as well.
  r.s_GlobalPowCtrlParam = FromMsg(p.s_GlobalPowCtrlParam);
  c.s_RlcUpParam = p.s_RlcUpParam;
  c.v_PMax = p.v_Pmax;
  c.v_T3192Value = p.v_T3192Value;
  c.v_AccessBurstType = p.v_AccBurstType;
  c.v_T3168Value = p.v_T3168Value;
  // The first response to report 1 sets the flag. Once it is set, a later response no longer
  // touches it but chooses v_mac_RrmAction instead: 4 with a PDCH assignment, 5 without one.
  if (mac_Flag(macflag::NextMacProcResult) == 0) {
    mac_SetFlag(macflag::NextMacProcResult, p.v_NextMacProcResult == 1 ? 1 : 0);
  } else {
    v_mac_RrmAction = BlockOf(p.p_PdchAssignment) != nullptr ? 4 : 5;
  }
  c.v_CtrlAckType = p.v_CtrlAckType;
  v_mac_Tlli = rtk_GetBe32(p.v_Tlli);
  c.v_ChangeMark = p.v_ChangeMark;

  if (p.s_PrachCtrlParam.v_MaxRetrans != 0xFF) {
    // The old frequency parameters are dropped before the new lists are saved, so that none of a
    // former cell stay behind.
    mac05_15ResetFreqParam();
    t_mac_MaStruct al_Ma[MAC_NB_PSI2_MA];
    for (u8 i = 0; i < MAC_NB_PSI2_MA; ++i) al_Ma[i] = FromMsg(p.a_MaList[i]);
    mac05_16SaveFreqParam(p.a_RefFreqList, p.a_CellAllocation, al_Ma);
    const t_mac_PrachCtrlParam& pr = p.s_PrachCtrlParam;
    // Codes 3 and 2 give 5 + 2 * 20 = 45, which mac05_StartT3170 turns into 23 ticks. A code above
    // 9 for the second table is replaced by 0 and so counts as 12.
    c.v_T3170Value = static_cast<u16>(ar_mac_PrachParamTxInt[pr.v_TxInteger & 15u] +
                                      2u * ar_mac_PrachParamS[pr.v_S < 10 ? pr.v_S : 0]);
    c.v_MaxRetrans = ar_mac_PrachParamMaxRetrans[pr.v_MaxRetrans & 3u];
    // This kind of response carries no assignment blocks, so there is nothing to release.
    return MAC_RSP_NO_ASSIGN;
  }

  s_mac_DownAssignment.v_PDAInIdle52 = 0;
  mac05_DecodeFreqList(p.a_CellChannelDesc, CELL_DESC_SIZE, c.a_CellAllocation);
  if (p.v_RetryBit != 0xFF) mac_SetFlag(macflag::RetryBit, p.v_RetryBit & 1u);
  if (p.s_GprsMobileAllocation.v_MaNumber != 0xFF) {
    // Stored first because DecodeSi13Ma reads the raw allocation from the cell record and not from
    // the message.
    c.s_GprsMaSi13Psi13 = FromMsg(p.s_GprsMobileAllocation);
    // A failure is only reported; the response is still worked through, since its assignment may
    // not need this allocation.
    if (!DecodeSi13Ma()) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_SI13_MA);
  }
  const u8* pl_Ia1 = BlockOf(p.p_ImmediateAssignment1);
  const u8* pl_Ia2 = BlockOf(p.p_ImmediateAssignment2);
  const u8* pl_Pdch = BlockOf(p.p_PdchAssignment);
  if (pl_Ia1 == nullptr && pl_Pdch == nullptr) {
    // A second assignment without a first is not used, but its block still has to be given back.
    ReleaseBlock(p.p_ImmediateAssignment2);
    return MAC_RSP_NO_ASSIGN;
  }
  r.v_ReceivedCtrlBlockFn = MAC_NO_TIME;
  // Fields the assignment does not give must read as 0xFF for the savers.
  std::memset(pp_PUA, 0xFF, sizeof *pp_PUA);
  // A PDCH assignment takes precedence, and immediate assignments that came with it are released
  // undecoded.
  if (pl_Pdch != nullptr) {
    t_mac_PdchAssignment sl_Pa;
    const u8 vl_Result = mac08_15DecodeCcchPdchAssignment(pl_Pdch, PDCH_ASSIGN_SIZE, &sl_Pa);
    // All three blocks are released before the result is looked at, so that a failed decoding
    // leaves none behind.
    ReleaseBlock(p.p_PdchAssignment);
    ReleaseBlock(p.p_ImmediateAssignment1);
    ReleaseBlock(p.p_ImmediateAssignment2);
    if (vl_Result != MAC_DEC_OK) return MAC_RSP_FAILED;
    *pp_PUA = sl_Pa.u_PA;
    if (pp_UpOrDw != nullptr) *pp_UpOrDw = sl_Pa.v_UpOrDw;
    return MAC_RSP_PDCH;
  }
  // An assignment received this way answers no poll, so mac05_26 will return its starting time
  // unaltered.
  r.v_PollingExecTime = MAC_NOT_POLLED;
  t_mac_ImmediateAssignment sl_Ia;
  std::memset(&sl_Ia, 0xFF, sizeof sl_Ia);
  u8 vl_Result = MAC_DEC_OK;
  // Both parts are decoded into the same structure, the second ahead of the first. If the second
  // fails, the first is not tried and the response counts as failed.
  if (pl_Ia2 != nullptr) vl_Result = mac08_14DecodeCcchImmediateAssignment(pl_Ia2, IA_SIZE, &sl_Ia);
  if (vl_Result == MAC_DEC_OK) vl_Result = mac08_14DecodeCcchImmediateAssignment(pl_Ia1, IA_SIZE, &sl_Ia);
  // Released on success and failure alike; the response message itself stays with the caller.
  ReleaseBlock(p.p_ImmediateAssignment1);
  ReleaseBlock(p.p_ImmediateAssignment2);
  if (vl_Result != MAC_DEC_OK) return MAC_RSP_FAILED;
  *pp_PUA = sl_Ia.u_IA;
  // The caller may pass null when the direction does not matter to it.
  if (pp_UpOrDw != nullptr) *pp_UpOrDw = sl_Ia.v_UpOrDw;
  return MAC_RSP_IA;
}
