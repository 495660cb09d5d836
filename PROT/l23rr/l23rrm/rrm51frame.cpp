// RR's frame: building and sending messages, kept messages, the timer
// service, the debug state, the default handler and the cell pointers.
#include <initializer_list>
#include <cstring>

#include "hkbd.h"
#include "rrm0int.h"

namespace {

// Carries RR's traffic with the kernel: messages are allocated, filled and sent, and timers are
// started, stopped and queried. An outgoing message lives in p_rrm_OutFsmMsgPtr from allocation
// until rrm51_04PutMessageBuffer sends it to v_rrm_DestProcess with v_rrm_OpType, so both must be
// set before that call. Timers take unit and precision from a_rrm_TimerTable and mirror their
// state in running flags, which start and stop keep in step. The rest maps states to debug
// numbers, turns ARFCNs back into cell pointers and fills the cell display.
enum : u32 {
  GD_NOT_A_TIMER = 0x0C330900,
  GD_BAD_UNIT = 0x0C330901,
  GD_NO_RUNNING_FLAG = 0x0C330B00,
  GD_ARFCN_KIND = 0x0C331000,
  GD_RESTORE_POINTER = 0x0C331500,
  GD_ESTABLISH_TOO_LONG = 0x0C331D00,
  GD_NO_FALSE_NEAR = 0x0C331F00,
};

enum : u8 { OWN_PROCESS = PROCESS_RR };
enum : u16 { ESTABLISH_MAX_OCTETS = 245 };

// Running flag of each timer, null where it has none.
u8* const a_rrm_TimerFlag[RRM_NB_TIMERS] = {
    &v_rrm_TimerPowerReqRunning, &v_rrm_T3110Running, &v_rrm_T3122Running, &v_rrm_T3124Running,
    &v_rrm_T3126Running, nullptr, &v_rrm_TimerCellReselectRunning, &v_rrm_TimmerReestabRunning,
    &v_rrm_TimerCellReselectRunning, &v_rrm_TimerPowerReqRunning, &v_rrm_TimerCellResOnCampedAllowed,
    nullptr, nullptr, nullptr, &v_rrm_TimerTimeToReadBcch, &v_rrm_T3134Running, &v_rrm_T_NON_DRX_Running,
    &v_rrm_T3142Running, &v_rrm_T3146Running, &v_rrm_T3174Running, &v_rrm_T3176Running, &v_rrm_T3178Running,
    nullptr, &v_rrm_TWait2ndDlTbfIaRunning, &v_rrm_TWait2ndUlTbfIaRunning, &v_rrm_TimerAbnormalReselRunning,
    &v_rrm_ExitCampedCellTimerRunning, nullptr, nullptr,
};

// Start, stop and query must build the identity in the same way, or the kernel would not find the
// timer again.
t_TimerID Identity(u8 vp_Id) { return rtk_TimerIdentity(0, OWN_PROCESS, rrm_TimerOp(vp_Id)); }

// The low octet of vp_Dest is the process and bits 8 to 14 are the first part of the identity:
// 0x0123 gives 1 and 0x23. RRM_DEST_PRIORITY only selects the priority queueing call.
void Send(T_FsmMsg* pp_Msg, u16 vp_Dest) {
  pp_Msg->s_Transmitter = rtk_MakeIdentity(0, OWN_PROCESS);
  pp_Msg->s_Receiver = rtk_MakeIdentity(static_cast<u8>(vp_Dest >> 8 & 0x7F), static_cast<u8>(vp_Dest));
  if (vp_Dest & RRM_DEST_PRIORITY) {
    Rtk05_11SendFilledMsgPrioToProcess(pp_Msg);
  } else {
    Rtk05_10SendFilledMsgToProcess(pp_Msg);
  }
}

// Drops all marks of a power request campaign at once, for either variant, since both run as one
// kernel timer.
void ClearPowerReqMarks() {
  rrm_ClearFlag(RRM_EMI_GUARD_TIMER_RUNNING);
  v_rrm_TimerPowerReqRunning = 0;
  v_rrm_EmiGuardPowerReqRunning = 0;
  v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags & ~RRM_HDKB_CAMPAIGN);
}

// Duration of a timer whose duration is computed when it starts.
u32 Duration(u8 vp_Id, u8* pp_Precision) {
  const bool vl_Short = s_rrm_Assign.channel_description.channel_type == 1 ||
                        s_rrm_Assign.channel_description.channel_type == 2;
  switch (vp_Id) {
    case T_RRM_POWER_REQ_EMI:
      // While the guard timer runs the interval grows step by step; without it a fixed 600 is
      // used.
      if (rrm_Flag(RRM_EMI_GUARD_TIMER_RUNNING)) {
        v_rrm_EmiGuardPowerReqRunning = 1;
        return rrm51_22PowerReqAlgorythm(30, 60, 90, 20, 30, 40, 50);
      }
      v_rrm_EmiGuardPowerReqRunning = 0;
      return 600;
    case T_RRM_POWER_REQ:
      v_rrm_EmiGuardPowerReqRunning = 0;
      return rrm51_22PowerReqAlgorythm(rrm51_15SimTestCard() ? 10 : 5, 14, 24, 5, 30, 50, 90);
    case T3110:
      *pp_Precision = vl_Short ? 16 : 33;
      return vl_Short ? 333 : 670;
    case T3124:
      *pp_Precision = vl_Short ? 16 : 33;
      return vl_Short ? 320 : 675;
    case T3122:
    case T3142:
      return v_rrm_WaitIndicationTime * 1000u;
    case T_RRM_PLMN_REQ: {
      // The time grows with the configured bands: 0x08 alone gives 5 + 20 = 25, and all the tested
      // bits together give 20 + 20 + 20 + 15 = 75.
      u32 vl_S = (v_rrm_ConfigFreqBand & 0x06) ? 20 : 5;
      if (v_rrm_ConfigFreqBand & 0x08) vl_S += 20;
      if (v_rrm_ConfigFreqBand & 0x10) vl_S += 20;
      if (v_rrm_ConfigFreqBand & 0x20) vl_S += 15;
      return vl_S;
    }
    case T_NON_DRX:
      return v_rrm_NonDrxTimerValue;
    case T3178:
      return rrm83_20InitExtReportTimer(rrm83_ExtReportPeriodCode());
    default:
      return a_rrm_TimerTable[vp_Id].v_Duration;
  }
}

}  // namespace

// ---------------------------------------------------------------- messages

void rrm50_01AllocMsgBuffer(u16 vp_Length) {
  // vp_Length is the body alone; the header is added here.
  rrm50_02AllocMsgBufferNoExtraHeader(static_cast<u16>(vp_Length + sizeof(t_MsgHeader)));
}

void rrm50_02AllocMsgBufferNoExtraHeader(u16 vp_Length) {
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(vp_Length));
  // Fields the caller does not fill go out as 0xFF.
  std::memset(pl_Msg, 0xFF, vp_Length);
  // While the message is being built v_Length holds the body length only; rrm51_04PutMessageBuffer
  // adds the header again.
  pl_Msg->v_Length = static_cast<u16>(vp_Length - sizeof(t_MsgHeader));
  p_rrm_OutFsmMsgPtr = pl_Msg;
}

// Call it once per allocated message: a second call would add the header length again to a block
// that has already been sent.
void rrm51_04PutMessageBuffer() {
  T_FsmMsg* pl_Msg = p_rrm_OutFsmMsgPtr;
  pl_Msg->v_Length = static_cast<u16>(pl_Msg->v_Length + sizeof(t_MsgHeader));
  pl_Msg->v_OperationType = v_rrm_OpType;
  Send(pl_Msg, v_rrm_DestProcess);
}

void rrm_SendEmpty(t_OperationType vp_Op, u16 vp_Dest) {
  rrm50_01AllocMsgBuffer(0);
  v_rrm_DestProcess = vp_Dest;
  v_rrm_OpType = vp_Op;
  rrm51_04PutMessageBuffer();
}

// Sends a copy under a new operation type, so the received message itself is left as it was. Its
// v_Length already includes the header and therefore serves as the block size.
void rrm51_05PutReceivedMessage(u16 vp_Dest, t_OperationType vp_Op) {
  const u16 vl_Length = p_rrm_InFsmMsgPtr->v_Length;
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(vl_Length));
  std::memcpy(pl_Msg, p_rrm_InFsmMsgPtr, vl_Length);
  pl_Msg->v_OperationType = vp_Op;
  Send(pl_Msg, vp_Dest);
}

void rrm51_29PutReceivedEstablishReqToL2() {
  T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  const auto* pl_Req = rrm_BodyAs<const T_rr_establish_req>(pl_In);
  // Octets that must be present before the L3 data starts. The first test below covers them, so
  // the length field is read only when it lies inside the message.
  const u32 vl_Head = sizeof(t_MsgHeader) + offsetof(T_rr_establish_req, msg);
  // The block is sized from the request; a message that does not fit one
  // is refused rather than cut.
  if (pl_In->v_Length < vl_Head || pl_Req->length > ESTABLISH_MAX_OCTETS ||
      pl_In->v_Length < vl_Head + pl_Req->length) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ESTABLISH_TOO_LONG);
    return;
  }
  const u16 vl_Size = static_cast<u16>(sizeof(t_MsgHeader) + offsetof(T_l3_message, msg) + pl_Req->length);
  auto* pl_Msg = static_cast<T_FsmMsg*>(RtkGetMemory(vl_Size));
  std::memset(pl_Msg, 0xFF, vl_Size);
  // The full length is set directly, as this message goes through Send and not through
  // rrm51_04PutMessageBuffer.
  pl_Msg->v_Length = vl_Size;
  pl_Msg->v_OperationType = DL_DATA_REQ;
  auto* pl_Out = rrm_BodyAs<T_l3_message>(pl_Msg);
  pl_Out->sapi = pl_Req->sapi;
  pl_Out->length = pl_Req->length;
  std::memcpy(pl_Out->msg, pl_Req->msg, pl_Req->length);
  Send(pl_Msg, PROCESS_L2M);
}

// Puts a kept page or establish request back into RR's own queue, to be handled as if newly
// received. Other operation types, or nothing kept, do nothing. The kept pointer is cleared before
// sending because the block then belongs to the queue.
void rrm51_13SendKeptMessage(t_OperationType vp_Op) {
  T_FsmMsg** pl_Kept = vp_Op == PH_CCCH_IND ? &p_rrm_KeptPagMessagePtr
                       : vp_Op == RR_ESTABLISH_REQ ? &p_rrm_KeptEstabMessagePtr
                                                   : nullptr;
  if (pl_Kept == nullptr || *pl_Kept == nullptr) return;
  T_FsmMsg* pl_Building = p_rrm_OutFsmMsgPtr;
  T_FsmMsg* pl_Msg = *pl_Kept;
  *pl_Kept = nullptr;
  // Only the receiver is rewritten; the original transmitter stays in the message, which is why
  // Send is not used.
  pl_Msg->s_Receiver = rtk_MakeIdentity(0, OWN_PROCESS);
  Rtk05_10SendFilledMsgToProcess(pl_Msg);
  // A message under construction by the caller stays the current one.
  p_rrm_OutFsmMsgPtr = pl_Building;
}

void rrm51_02DeallocStoredMessage() {
  // Each pointer is cleared after its release, so a repeated call frees nothing twice. The kept
  // page and establish request are not among them.
  for (T_FsmMsg** pl_Kept : {&p_rrm_Layer3MessagePtr, &p_rrm_RrDataPtr, &p_rrm_PdchAssignMsgPtr}) {
    if (*pl_Kept != nullptr) {
      RtkReleaseMemory(*pl_Kept);
      *pl_Kept = nullptr;
    }
  }
}

// ---------------------------------------------------------------- timers

u32 rrm_ToTicks(u32 vp_Value, u8 vp_Unit) {
  switch (vp_Unit) {
    case RRM_UNIT_MS: return vp_Value * 1000u / 4615u / 2u + 1u;
    case RRM_UNIT_LONG: return vp_Value * 12960u / 2u + 1u;
    case RRM_UNIT_TICKS: return vp_Value;
    case RRM_UNIT_S: break;
    // An unknown unit is reported and then converted as seconds.
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_UNIT); break;
  }
  // The product is formed in 64 bits because above 4294 seconds it would overflow 32.
  return static_cast<u32>(u64{vp_Value} * 1000000u / 4615u / 2u + 1u);
}

// Lengthens the interval with the number of requests made, counted in v_rrm_PowerReqIntervall.
// With limits 5, 14, 24 and intervals 5, 30, 50, 90, counting from zero, requests 1 to 6 get 5, 7
// to 15 get 30, 16 to 25 get 50, and later ones 90.
u16 rrm51_22PowerReqAlgorythm(u16 vp_T0, u16 vp_T1, u16 vp_T2, u16 vp_D0, u16 vp_D1, u16 vp_D2, u16 vp_D3) {
  u16 vl_Result;
  u16& rl_Count = v_rrm_PowerReqIntervall;
  if (v_rrm_ExternalPowerAttached) {
    // On external power there are only two steps, and the count stops just above vp_T0.
    vl_Result = rl_Count <= vp_T0 ? (++rl_Count, vp_D0) : vp_D1;
  } else if (rl_Count <= vp_T0) {
    ++rl_Count;
    vl_Result = vp_D0;
  } else if (rl_Count <= vp_T1) {
    ++rl_Count;
    vl_Result = vp_D1;
  } else if (rl_Count <= vp_T2) {
    ++rl_Count;
    vl_Result = vp_D2;
  } else {
    vl_Result = vp_D3;
  }
  // The first four requests from a zero count wait 5 whatever vp_D0 says; with vp_D0 at 20 the
  // fifth is the first to get 20.
  return rl_Count < 5 ? 5 : vl_Result;
}

void rrm51_09StartTimer(t_rrm_timer_event vp_TimerEvent) {
  const u8 vl_Task = Rtk06_3DetermineTaskNumber(OWN_PROCESS);
  // The range is checked before the identity is used as a table index. A bad one is reported and
  // runs for 10 ms, 2 ticks, under its value modulo 32.
  if (vp_TimerEvent == T_RRM_NOT_A_TIMER || vp_TimerEvent >= RRM_NB_TIMERS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NOT_A_TIMER);
    const u32 vl_Count = rrm_ToTicks(10, RRM_UNIT_MS), vl_Precision = rrm_ToTicks(1, RRM_UNIT_MS);
    RtkStartTimer(Identity(vp_TimerEvent % 32), vl_Task, vl_Count, RTK_TIMER_ONE_SHOT,
                  vl_Precision < vl_Count ? vl_Precision : 0);
    return;
  }
  const t_rrm_TimerDesc& rl_Desc = a_rrm_TimerTable[vp_TimerEvent];
  u8 vl_PrecisionValue = rl_Desc.v_Precision;
  // Duration may change vl_PrecisionValue, so the precision is converted only afterwards.
  const u32 vl_Count = rrm_ToTicks(Duration(vp_TimerEvent, &vl_PrecisionValue), rl_Desc.v_Unit);
  const u32 vl_Precision = rl_Desc.v_Unit == RRM_UNIT_TICKS ? 0 : rrm_ToTicks(vl_PrecisionValue, rl_Desc.v_Unit);
  if (a_rrm_TimerFlag[vp_TimerEvent] != nullptr) *a_rrm_TimerFlag[vp_TimerEvent] = 1;
  switch (vp_TimerEvent) {
    case T_RRM_POWER_REQ_EMI:
    case T_RRM_POWER_REQ: v_hdkb_u8Flags = static_cast<u8>(v_hdkb_u8Flags | RRM_HDKB_CAMPAIGN); break;
    // This flag runs opposite to the timer: cleared at the start, set again by rrm51_10StopTimer.
    case T_RRM_DECODE_FULL_BCCH: rrm_ClearFlag(RRM_DECODE_FULL_BCCH); break;
    case T_RRM_WAITING_FOR_SI13: v_rrm_TimeToWaitForSi13Expired = 0; break;
    default: break;
  }
  // Both power-request variants run under the operation type of the second.
  const u8 vl_Id = vp_TimerEvent == T_RRM_POWER_REQ_EMI ? u8{T_RRM_POWER_REQ} : vp_TimerEvent;
  // A precision as long as the duration or longer is replaced by 0.
  RtkStartTimer(Identity(vl_Id), vl_Task, vl_Count, RTK_TIMER_ONE_SHOT, vl_Precision < vl_Count ? vl_Precision : 0);
}

void rrm51_10StopTimer(t_rrm_timer_event vp_TimerEvent) {
  // Follows the same mapping as the start, so stopping either power request variant stops the one
  // timer they share.
  if (vp_TimerEvent == T_RRM_POWER_REQ_EMI) vp_TimerEvent = T_RRM_POWER_REQ;
  if (vp_TimerEvent == T_RRM_NOT_A_TIMER || vp_TimerEvent >= RRM_NB_TIMERS) {
    RtkStopTimer(Identity(vp_TimerEvent % 32));
    return;
  }
  u8* pl_Flag = a_rrm_TimerFlag[vp_TimerEvent];
  // Read before the flag is cleared, because some timers below are stopped only if they were
  // marked as running.
  const bool vl_WasRunning = pl_Flag != nullptr && *pl_Flag != 0;
  if (pl_Flag != nullptr) *pl_Flag = 0;
  bool vl_Stop = true;
  switch (vp_TimerEvent) {
    case T3126: case T_RRM_CELL_RES: case T_RRM_CR_CAMP_ALLOW: case T_RRM_TIME_TO_READ_BCCH: case T3146:
    case T_RRM_ABNORMAL_RESEL: case T_RRM_EXIT_CAMPED_CELL:
      vl_Stop = vl_WasRunning;
      break;
    case T_RRM_PLMN_REQ:
      // This timer is judged by what the kernel has left on it and not by a running flag.
      vl_Stop = RtkTimerExtractValue(Identity(vp_TimerEvent)) != 0;
      break;
    case T_RRM_DECODE_FULL_BCCH:
      vl_Stop = RtkTimerExtractValue(Identity(vp_TimerEvent)) != 0;
      rrm_SetFlag(RRM_DECODE_FULL_BCCH);
      break;
    case T_RRM_POWER_REQ: ClearPowerReqMarks(); break;
    case T_RRM_PSI_1_13_TO_BE_DECODED: v_rrm_PSI_1_13_RECEIPT = 0; break;
    case T_RRM_WAITING_FOR_SI13: v_rrm_TimeToWaitForSi13Expired = 0; break;
    default: break;
  }
  if (vl_Stop) RtkStopTimer(Identity(vp_TimerEvent));
}

bool rrm51_11TimerRunning(t_rrm_timer_event vp_TimerEvent) {
  switch (vp_TimerEvent) {
    case T3122: case T3126: case T_RRM_POWER_REQ: case T3134: case T_NON_DRX: case T3142: case T3146:
    case T3174: case T3176: case T3178: case T_WAIT_2ND_DL_TBF_IA: case T_WAIT_2ND_UL_TBF_IA:
      // The flag is used without a null test, so a timer added to this list needs an entry in
      // a_rrm_TimerFlag.
      return *a_rrm_TimerFlag[vp_TimerEvent] != 0;
    case T_RRM_WAITING_FOR_SI13:
      return v_rrm_TimeToWaitForSi13Expired == 0;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_RUNNING_FLAG);
      return false;
  }
}

// ---------------------------------------------------------------- states

const t_OperationDescriptor* rrm_ActiveState() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_9GetActiveProcessState(OWN_PROCESS, &pl_State);
  return pl_State;
}

// Searches the state table by descriptor address; a state without an entry there yields
// RRM_NO_DEBUG_STATE.
u8 rrm51_26GetDebugCurrentState() {
  const t_OperationDescriptor* pl_State = rrm_ActiveState();
  for (const t_rrm_StateInfo& rl_Info : a_rrm_StateInfo) {
    if (rl_Info.p_State == pl_State) return rl_Info.v_DebugNumber;
  }
  return RRM_NO_DEBUG_STATE;
}

const t_OperationDescriptor* rr01_01SemDoNothing(t_RtkObject*) { return nullptr; }

// Takes any event the current state does not handle, reports it and leaves the state alone.
const t_OperationDescriptor* rr01_12All_OTHERWISE_EVENT(t_RtkObject* pp_Object) {
  const u16 vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_TIMER
                        ? static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID)
                        : pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE
                              ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                              : u16{RTK_OP_USER_EVENT};
  // State and operation are packed into one code: debug state 3 with operation 0x1234 gives
  // 0x0C831234.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING,
                       0x0C800000u | static_cast<u32>(rrm51_26GetDebugCurrentState()) << 16 | vl_Op);
  return nullptr;
}

bool rrm51_15SimTestCard() {
  return v_rrm_SimAdOpMode == 0x80 || v_rrm_SimAdOpMode == 0x81 || v_rrm_SimAdOpMode == 0x04;
}

// ---------------------------------------------------------------- cell pointers and lists

void rrm51_21RestorePointer(T_radio_freq_no vp_Camped, T_radio_freq_no vp_Searched, T_radio_freq_no vp_ActLev,
                            T_radio_freq_no vp_Target) {
  T_cell_info** const al_Ptr[4] = {&p_rrm_CampedCellPtr, &p_rrm_SearchedCellPtr, &p_rrm_ActLevPtr,
                                   &p_rrm_TargetCellPtr};
  const T_radio_freq_no al_Arfcn[4] = {vp_Camped, vp_Searched, vp_ActLev, vp_Target};
  for (u8 i = 0; i < 4; ++i) {
    // RRM_ARFCN_NONE asks for a null pointer and is not an error.
    if (al_Arfcn[i] == RRM_ARFCN_NONE) {
      *al_Ptr[i] = nullptr;
      continue;
    }
    T_cell_info* pl_Row = rrm60_30SearchCellInList(al_Arfcn[i]);
    // The search signals a miss by a row without an ARFCN. The pointer then keeps its earlier
    // value, and the report carries its index: 0x0C331503 for the target cell.
    if (pl_Row->bcch_arfcn == RRM_ARFCN_NONE) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RESTORE_POINTER | i);
    } else {
      *al_Ptr[i] = pl_Row;
    }
  }
}

// The kind is either a short code or the operation type of the message, and selects the body
// layout to read.
u16 rrm51_16GiveArfcnInMessage(u16 vp_Kind) {
  T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  switch (vp_Kind) {
    case 0: case 2: case PH_BSIC_IND: case PH_SYNC_ERROR_IND:
      return rrm_BodyAs<Ph_BsicInd_t>(pl_In)->Arfcn;
    case 1: case PH_CCCH_IND:
      return rrm_BodyAs<Ph_CcchInd_t>(pl_In)->Arfcn;
    case PH_PACK_PBCCH_IND:
      return rrm_BodyAs<t_l1a_Ph_PackPbcchInd>(pl_In)->Arfcn;
    case PH_ERROR_IND: case PH_PACK_ERROR_IND:
      // For error indications the camped cell's ARFCN is given, or none without a camped cell.
      return p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->bcch_arfcn : RRM_ARFCN_NONE;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ARFCN_KIND);
      return RRM_ARFCN_NONE;
  }
}

// Searching for RRM_ARFCN_NONE finds a free entry. pp_Index is written only on success.
bool rrm51_30IsArfcnInFalseNearInfo(T_radio_freq_no vp_Arfcn, u8* pp_Index) {
  for (u8 i = 0; i < RRM_FALSE_NEAR; ++i) {
    if (a_rrm_FalseNearInfo[i].arfcn == vp_Arfcn) {
      *pp_Index = i;
      return true;
    }
  }
  return false;
}

// Takes the first free entry without looking for a duplicate; a caller that wants one entry per
// ARFCN must search first. With the table full nothing is stored.
bool rrm51_31AddArfcnInFalseNearInfo(T_radio_freq_no vp_Arfcn, u8* pp_Index) {
  if (rrm51_30IsArfcnInFalseNearInfo(RRM_ARFCN_NONE, pp_Index)) {
    a_rrm_FalseNearInfo[*pp_Index].arfcn = vp_Arfcn;
    return true;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_FALSE_NEAR);
  return false;
}

namespace {
// Fills the display values from the camped cell and the first near cells in list order. In
// dedicated mode C1 is shown as not available and only synchronised neighbours are listed.
void DisplayCells(bool vp_Dedicated) {
  const T_cell_info* pl_Camped = p_rrm_CampedCellPtr;
  v_rrm_CampedCellArfcn = pl_Camped != nullptr ? pl_Camped->bcch_arfcn : RRM_ARFCN_NONE;
  v_rrm_CampedCellRx = pl_Camped != nullptr ? pl_Camped->rx_level : 255;
  v_rrm_CampedCellC1 = pl_Camped != nullptr && !vp_Dedicated ? pl_Camped->c1 : RRM_C1_NONE;
  u8 n = 0;
  // The cell list ends at its first row without an ARFCN. Since n counts only accepted cells, the
  // display has no gaps.
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE && n < RRM_NEAR_DISPLAY; ++i) {
    const T_cell_info& rl_Cell = a_rrm_CellList[i];
    if (rrm_CtxStatus(&rl_Cell) != RRM_CTX_NEAR) continue;
    if (vp_Dedicated && rrm_SyncStatus(&rl_Cell) != RRM_SYNC_OK) continue;
    a_rrm_NearCellList[n++] = {rl_Cell.bcch_arfcn, rl_Cell.rx_level, vp_Dedicated ? s16{RRM_C1_NONE} : rl_Cell.c1,
                               rl_Cell.c32, rl_Cell.c31};
  }
  // Unused rows are overwritten, so cells from an earlier call do not linger.
  for (; n < RRM_NEAR_DISPLAY; ++n) a_rrm_NearCellList[n] = {RRM_ARFCN_NONE, 255, RRM_C1_NONE, 0, 0};
}
}  // namespace

void rrm51_17DisplayIdleCells() { DisplayCells(false); }
void rrm51_18DisplayDedicatedInfo() { DisplayCells(true); }

// Counts over the whole list, so the result can exceed the RRM_NEAR_DISPLAY rows shown.
u8 rrm51_45NoOfNearCells() {
  u8 n = 0;
  for (u8 i = 0; i < RRM_MAX_NEIGHBORS && a_rrm_CellList[i].bcch_arfcn != RRM_ARFCN_NONE; ++i) {
    if (rrm_IsNear(&a_rrm_CellList[i])) ++n;
  }
  return n;
}
