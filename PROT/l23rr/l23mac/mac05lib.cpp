// MAC's library: rejects and empty messages, bands, the reset of the TBF
// records, its timers and the per-cell T3172 table.
#include "mac0int.h"

// Serves the rest of MAC with small shared routines around its global records. A message is built
// in a kernel block and sent on, and when no block is to be had it is dropped without telling the
// caller. The TBF records are put back to 0xFF, which the routines that store assignments read as
// not known. The T3172 table pairs by index with the operations below: entry i is timed by
// ka_mac_T3172Op[i], and the current cell keeps the timer id by which the stop routine finds its
// entry again.
const t_OperationType ka_mac_T3172Op[MAC_NB_T3172] = {0x021E, 0x0226, 0x022E, 0x0236, 0x023E,
                                                      0x0256, 0x025E, 0x0266, 0x026E, 0x0276};

void mac05_00SendReject(t_OperationType vp_OpType, u8 vp_RejCause) {
  u8 vl_Dest;
  if (vp_OpType == RAM_SEND_CTRL_BLOCK_REJ) {
    vl_Dest = PROCESS_RR;
  } else if (vp_OpType == RAL_UP_TBF_ESTABLISH_REJ || vp_OpType == RAL_UP_TBF_MODIFY_REJ) {
    vl_Dest = PROCESS_RLU;
    // Lowered before the memory is asked for, so a refused modification stops counting as pending
    // even when the reject cannot be sent.
    if (vp_OpType == RAL_UP_TBF_MODIFY_REJ) mac_SetFlag(macflag::MSRequestedModification, 0);
  } else {
    // Another operation has no receiver here, and vl_Dest would be unset below.
    din3_0GeneralDefense(DIN_GD_BLOCKING, MAC_GD_REJECT);
    return;
  }
  // Not cleared: only the cause is written.
  auto* m = static_cast<t_mac_Reject*>(RtkGetMemory(sizeof(t_mac_Reject)));
  if (m == nullptr) return;
  m->s_Header.v_Length = sizeof(t_mac_Reject);
  m->v_RejCause = vp_RejCause;
  mac_Send(m, vp_OpType, vl_Dest);
}

void mac05_10SendEmptyMsg(t_OperationType vp_OpType, u8 vp_ProcessDest) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  if (m == nullptr) return;
  m->v_Length = sizeof(t_MsgHeader);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MAC), rtk_MakeIdentity(0, vp_ProcessDest), vp_OpType, m);
}

u8 mac05_18ArfcnInWhichBand(u16 vp_Arfcn) {
  // 512 to 810 occurs in both DCS1800 and PCS1900, so the mark decides: 600 alone is DCS1800, 600
  // with the mark is PCS1900. A marked number outside that range ends at the defence below and
  // returns 0.
  if ((vp_Arfcn & MAC_ARFCN_PCS) != 0) {
    const u16 vl_Arfcn = vp_Arfcn & static_cast<u16>(~MAC_ARFCN_PCS);
    if (vl_Arfcn >= 512 && vl_Arfcn <= 810) return MAC_BAND_PCS1900;
  } else if (vp_Arfcn <= 124 || (vp_Arfcn >= 975 && vp_Arfcn <= 1023)) {
    return MAC_BAND_GSM900;
  } else if (vp_Arfcn >= 512 && vp_Arfcn <= 885) {
    return MAC_BAND_DCS1800;
  } else if (vp_Arfcn >= 128 && vp_Arfcn <= 251) {
    return MAC_BAND_GSM850;
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MAC_GD_BAND);
  return 0;
}

u16 mac05_StoredArfcn(u16 vp_Arfcn) {
  if (vp_Arfcn < 512 || vp_Arfcn > 810) return vp_Arfcn;
  const u16 vl_Serving = s_mac_CurrentCell.v_Arfcn;
  // The test for no cell comes first and keeps that value out of the band lookup.
  const bool vl_PcsCell = vl_Serving != MAC_ARFCN_NONE && mac05_18ArfcnInWhichBand(vl_Serving) == MAC_BAND_PCS1900;
  return v_rrm_BandIndicator != 0 || vl_PcsCell ? static_cast<u16>(vp_Arfcn | MAC_ARFCN_PCS) : vp_Arfcn;
}

void mac05_25ResetTbfInfo(u8 vp_Which) {
  s_mac_UpAndDwTbf.s_MaBeforeTime.v_MaNumber = 0xFF;
  if ((vp_Which & 1) != 0) {
    std::memset(&s_mac_UplinkTbf, 0xFF, sizeof s_mac_UplinkTbf);
    // 0xFF would read as all eight timeslots allocated, so the bitmap has to be 0.
    s_mac_UplinkTbf.v_TimeslotAllocUp = 0;
    s_mac_UplinkTbf.v_Flags &= static_cast<u8>(~(MAC_UP_TFI_CHANGE | MAC_UP_TIMESLOT_ALLOC_CHANGE));
    mac_SetFlag(macflag::UpReleasing, 0);
    mac_SetFlag(macflag::RepeatAllocReqSent, 0);
    mac_SetFlag(macflag::MSRequestedModification, 0);
  }
  if ((vp_Which & 2) != 0) {
    std::memset(&s_mac_DownlinkTbf, 0xFF, sizeof s_mac_DownlinkTbf);
    s_mac_DownlinkTbf.v_TimeslotAllocDw = 0;
    s_mac_DownlinkTbf.v_Flags = 0;
    mac_SetFlag(macflag::DwOngoing, 0);
  }
  // What both directions share is dropped only when both TBFs go; with 1 or 2 the other TBF may
  // still need its gammas and MAC mode.
  if (vp_Which == 3) {
    t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
    std::memset(&r.s_BtsDownPowerControl, 0xFF, sizeof r.s_BtsDownPowerControl);
    std::memset(r.a_Gamma, 0xFF, sizeof r.a_Gamma);
    std::memset(&r.s_GlobalPowCtrlParam, 0xFF, sizeof r.s_GlobalPowCtrlParam);
    r.v_ReceivedCtrlBlockFn = 0xFFFF;
    r.v_StartingTime = 0xFFFF;
    r.v_MacMode = 0xFF;
    r.v_ReceivedCtrlBlockTn = 0xFF;
    mac_SetFlag(macflag::L1State, 0);
    mac_SetFlag(macflag::RepeatAllocReqSent, 0);
    mac_SetFlag(macflag::MSRequestedModification, 0);
  }
}

// ---------------------------------------------------------------- timers

namespace {
void Start(t_OperationType vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(mac_TimerId(vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_MAC), vp_Ticks, RTK_TIMER_ONE_SHOT,
                vp_Precision);
}
}  // namespace

void mac05_StartT3168() { Start(MAC_T3168, mac05_MsToTicks(u32{s_mac_CellInfo.v_T3168Value} * 500u), 0); }
void mac05_StartT3186() { Start(MAC_T3186, MAC_T3186_TICKS, 28); }
// Half the stored value, rounded up: 45 gives 23 and 26 gives 13.
void mac05_StartT3170() { Start(MAC_T3170, (u32{s_mac_CellInfo.v_T3170Value} + 1u) / 2u, 1); }
void mac05_StartT3162() { Start(MAC_T3162, MAC_T3162_TICKS, 28); }
void mac05_StopTimer(t_OperationType vp_Op) { RtkStopTimer(mac_TimerId(vp_Op)); }

// The first free entry, else the one with the least time left (the first
// such from entry 0).
void mac05_14StartT3172(u32 vp_Ms) {
  u8 vl_Entry = MAC_NB_T3172;
  for (u8 i = 0; i < MAC_NB_T3172 && vl_Entry == MAC_NB_T3172; ++i) {
    if (a_mac_CellWithT3172[i].v_Arfcn == MAC_ARFCN_NONE) vl_Entry = i;
  }
  if (vl_Entry == MAC_NB_T3172) {
    u32 vl_Least = 0xFFFFFFFF;
    for (u8 i = 0; i < MAC_NB_T3172; ++i) {
      const u32 vl_Left = RtkTimerExtractValue(mac_TimerId(ka_mac_T3172Op[i]));
      // The first test takes entry 0 whatever its time, so an entry is sure to be chosen; times
      // 40, 15, 15 then end at entry 1.
      if (vl_Entry == MAC_NB_T3172 || vl_Left < vl_Least) {
        vl_Least = vl_Left;
        vl_Entry = i;
      }
    }
    // The entry's timer still runs for the cell being pushed out and must stop before its id
    // serves the new one.
    RtkStopTimer(mac_TimerId(ka_mac_T3172Op[vl_Entry]));
  }
  const t_TimerID vl_Id = mac_TimerId(ka_mac_T3172Op[vl_Entry]);
  a_mac_CellWithT3172[vl_Entry] = {vl_Id, s_mac_CurrentCell.v_Arfcn};
  s_mac_CurrentCell.v_T3172Id = vl_Id;
  Start(ka_mac_T3172Op[vl_Entry], mac05_MsToTicks(vp_Ms), 0);
}

void mac05_11StopT3172() {
  const u32 vl_Id = s_mac_CurrentCell.v_T3172Id;
  for (t_mac_Cell& c : a_mac_CellWithT3172) {
    // A freed entry holds MAC_TIMER_NONE, which equals the id of a current cell without a timer;
    // the ARFCN test keeps such a pair from matching.
    if (c.v_T3172Id != vl_Id || c.v_Arfcn == MAC_ARFCN_NONE) continue;
    RtkStopTimer(vl_Id);
    c = {MAC_TIMER_NONE, MAC_ARFCN_NONE};
    s_mac_CurrentCell.v_T3172Id = MAC_TIMER_NONE;
    return;
  }
}
