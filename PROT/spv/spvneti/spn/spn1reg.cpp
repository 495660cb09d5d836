// Network supervisor: registration for the start-up process and the
// applications, MM's state reports, roaming, the radio mode, restart, the
// GPRS class and availability, the network mode and the detach timer.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "guf.h"
#include "henmsg.h"
#include "hfda.h"
#include "mm.h"
#include "net.h"
#include "sm.h"
#include "spn0int.h"

namespace {

enum : u16 {
  BLOCK_SETTINGS = 0x0F05, BLOCK_MANUAL_MCC = 0x0F3B, BLOCK_MANUAL_MNC = 0x0F3C, BLOCK_IMSI = 0x0F4B,
  BLOCK_IMSI_WITH_LENGTH = 0x0F4E, BLOCK_GPRS_DETACH = 0x1505,
};
enum : u32 { SETTINGS_MODE = 3u << 24, SETTINGS_RADIO_OFF = 1u << 19 };
enum : u32 { GD_REFRESH_KIND = 0x6A011500, GD_GPRS_CLASS = 0x6A013800 };
enum : u8 { CAUSE_SELECT_SPV = 16, CAUSE_SELECT_DEREG = 68, CAUSE_DEREG = 2, NO_CARD = ACC_SIM_NO_CARD };
enum : u8 { CLASS_LOCAL = 0x41, CLASS_MM = 0x42, IMSI_MAX = 8, PLMN_SIZE = 3, NB_SWITCH_SLOTS = 6 };
enum : u8 { GPRS_KEEP = 64, DETACH_NONE = 0, DETACH_RUNNING = 1, DETACH_STOPPED = 2 };
constexpr u8 a_spn_RegStateTransform[] = {2, 0, 1, 3, 4, 5};

u8 MmState(u8 vp_State) { return vp_State < sizeof a_spn_RegStateTransform ? a_spn_RegStateTransform[vp_State] : 2; }
bool RadioOff() { return spn_Get(SPN_REG_MODE) != 0; }

// Parameter lists of CAPI messages.
struct t_Params {
  u8 a_Bytes[64];
  u16 v_Length = 0;
  void Byte(u8 v) {
    if (v_Length < sizeof a_Bytes) a_Bytes[v_Length++] = v;
  }
  void Var(const u8* p, u8 n) {
    Byte(n);
    for (u8 i = 0; i < n; ++i) Byte(p[i]);
  }
};

void ToAcc(t_OperationType vp_Op, u8 vp_CauseSelect, u8 vp_Cause, u8 vp_State, bool vp_Body = true) {
  t_acc_CauseMsg m{};
  m.v_CauseSelect = vp_CauseSelect;
  m.v_Cause = vp_Cause;
  m.v_State = vp_State;
  if (vp_Body)
    spn_Direct(PROCESS_ACC, vp_Op, m);
  else
    spn_Direct(PROCESS_ACC, vp_Op, m.s_Header);
}

typedef struct st_spn_CauseStateMsg {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause, v_RegState;
} t_spn_CauseStateMsg;

t_spn_CauseStateMsg CauseState(u8 vp_Class, u8 vp_Cause, u8 vp_State) {
  t_spn_CauseStateMsg m{};
  m.v_CauseSelect = vp_Class;
  m.v_Cause = vp_Cause;
  m.v_RegState = vp_State;
  return m;
}

// ---------------------------------------------------------------- roaming

bool IsRoaming() {
  if (v_spn_VisitedMcc == SPN_NO_PLMN) return false;
  if (v_spn_ActingHplmnReadOk != 0) return !spn1_191IsTruePlmn(v_spn_VisitedMcc, v_spn_VisitedMnc);
  return !upv3_52IsHomePlmn(v_spn_VisitedMcc, v_spn_VisitedMnc);
}

void ClearVisited() { v_spn_VisitedMcc = v_spn_VisitedMnc = SPN_NO_PLMN; }

// ---------------------------------------------------------------- detach timer

void StartDetachTimer(u32 vp_Ticks) {
  RtkStopTimer(SPN_DETACH_TIMER_ID);
  RtkStartTimer(SPN_DETACH_TIMER_ID, Rtk06_3DetermineTaskNumber(PROCESS_SPN), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

// ---------------------------------------------------------------- GPRS

u8 Availability() {
  if (v_spn_CurrGprsState == SPN_GPRS_ATTACHED) return 2;
  return spn_Get(SPN_CELL_NMO) != 0 ? 1 : 0;
}

const t_upv_RcvObject* a_spn_SwitchClassReqList[NB_SWITCH_SLOTS];
t_upv_RcvObject a_SwitchSlots[NB_SWITCH_SLOTS];

typedef struct st_spn_GprsAvailability {
  t_upv_AppiMsgHeader s_Header;
  u8 v_GprsAvailability, v_T3302;
} t_spn_GprsAvailability;

t_spn_GprsAvailability GprsBody(u8 vp_Availability, u8 vp_Flag) {
  t_spn_GprsAvailability b{};
  b.v_GprsAvailability = vp_Availability;
  b.v_T3302 = vp_Flag;
  return b;
}

void ToDcm(t_OperationType vp_Op, const t_spn_GprsAvailability& rp_Body) {
  t_upv_RcvObject sl_Dcm{};
  sl_Dcm.v_ProcessName = PROCESS_DCM;
  spn_ReplyBody(sl_Dcm, vp_Op, rp_Body);
}

// spn1_145SendSwitchClassCnf.
void SendSwitchClassCnf(const t_upv_RcvObject& rp_Rcv, u8 vp_Availability) {
  const t_spn_GprsAvailability b = GprsBody(vp_Availability, 0);
  if (rp_Rcv.v_ProcessName != PROCESS_MMI) {
    spn_ReplyBody(rp_Rcv, APPI_NET_GPRS_SWITCH_CLASS_CNF, b);
    spn_Direct(PROCESS_MMI, APPI_NET_GPRS_AVAILABILITY_IND, b);
  } else {
    spn_Direct(PROCESS_MMI, APPI_NET_GPRS_SWITCH_CLASS_CNF, b);
    ToDcm(APPI_NET_GPRS_AVAILABILITY_IND, b);
  }
}

// Application answers: the requester and the registration state.
void AppRegistrationRefused() {
  ClearVisited();
  spn1_103SendRegErrorMessage(CAUSE_SELECT_SPV, SPN_CAUSE_WRONG_STATE, v_spn_CurrRegState);
}

}  // namespace

// ---------------------------------------------------------------- requests to MM

void spn_ManualPlmn(u8* pp_Plmn) {
  const u8* pl_Mcc = hfd2_30ReadBlockNameInRamImage(BLOCK_MANUAL_MCC);
  const u8* pl_Mnc = hfd2_30ReadBlockNameInRamImage(BLOCK_MANUAL_MNC);
  u8 vl_Length = 0;
  upv3_51SavePlmnElements(pl_Mcc != nullptr ? rtk_GetBe16(pl_Mcc) : u16{SPN_NO_PLMN},
                          pl_Mnc != nullptr ? rtk_GetBe16(pl_Mnc) : u16{SPN_NO_PLMN}, &vl_Length, pp_Plmn);
}

void spn1_105SendRegRegistrationReq(u8 vp_State, u8 vp_Refresh) {
  t_Params p;
  p.Byte(MmState(vp_State));
  p.Byte(static_cast<u8>(spn_Get(SPN_PLMN_MODE)));
  p.Byte(v_spn_SimPhase);
  p.Byte(v_spn_SimConfiguration);
  p.Byte(vp_Refresh);
  const bool vl_Full = vp_State >= ACC_REG_NORMAL;
  const u8* pl_Length = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI_WITH_LENGTH);
  const u8* pl_Imsi = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  if (vl_Full && pl_Length != nullptr && pl_Imsi != nullptr)
    p.Var(pl_Imsi, std::min<u8>(pl_Length[0], IMSI_MAX));
  else
    p.Byte(0);
  u8 al_Plmn[PLMN_SIZE];
  spn_ManualPlmn(al_Plmn);
  if (vl_Full && spn_Get(SPN_PLMN_MODE) == SPN_MANUAL)
    p.Var(al_Plmn, PLMN_SIZE);
  else
    p.Byte(0);
  t_OperationType vl_Op = CAPI_REG_SIM_REFRESH_REQ;
  if (spn_Get(SPN_STK_REFRESH) == 0) {
    spn_Set(SPN_STK_REFRESH, 1);
    vl_Op = CAPI_REG_REGISTRATION_REQ;
  }
  spn_SendCapi(PROCESS_MM, vl_Op, p.a_Bytes, p.v_Length);
}

void spn1_144NonStkRegistration(u8 vp_State) {
  spn_Set(SPN_STK_REFRESH, 0);
  spn1_105SendRegRegistrationReq(vp_State, 0);
}

void spn1_101Deregistration(u8 vp_State) {
  if (vp_State >= v_spn_AccessPreviousRegState) {
    spn_Set(SPN_ACC_DEREG_START, 0);
    return;
  }
  v_spn_CurrRegState = vp_State;
  v_spn_CellIdentity = 0;
  v_spn_LacIdentity = SPN_NO_LAC;
  spn_Set(SPN_ROAMING, 0);
  if (vp_State == ACC_REG_OFF) v_spn_BandIndication = SPN_NO_BAND;
  const u8 al_Params[] = {MmState(vp_State), v_spn_SimConfiguration == NO_CARD ? u8{0} : u8{1}};
  spn_SendCapi(PROCESS_MM, CAPI_REG_DEREGISTRATION_REQ, al_Params, sizeof al_Params);
}

// ---------------------------------------------------------------- answers to applications

void spn1_102SendRegistrationStatus(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length) {
  if (upv_OpKind(vp_Op) == UPV_IND)
    spn_ToMmi(vp_Op, pp_Msg, vp_Length);
  else
    spn_Reply(s_spn_Registration, vp_Op, pp_Msg, vp_Length);
  spn_Set(SPN_MMI_REG_START, 0);
}

void spn1_103SendRegErrorMessage(u8 vp_Class, u8 vp_Cause, u8 vp_State) {
  const t_spn_CauseStateMsg m = CauseState(vp_Class, vp_Cause, vp_State);
  if (spn_Get(SPN_MMI_REG_START) != 0 && gv_AutomaticSelectStatus == 0)
    if (auto* e = spn_Copy(m)) spn1_102SendRegistrationStatus(APPI_NET_REGISTRATION_ERR, &e->s_Header, sizeof m);
  if (auto* i = spn_Copy(m)) spn1_102SendRegistrationStatus(APPI_NET_NO_REGISTRATION_IND, &i->s_Header, sizeof m);
}

void spn1_126SendLocalInfoInd(u16 vp_Mcc, u16 vp_Mnc, u16 vp_Lac, u16 vp_Cell, u8 vp_State) {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u16 v_Mcc, v_Mnc, v_Lac, v_CellIdentity;
    u8 v_RegistrationState, v_ChkMmInd;
  } i{};
  i.v_Mcc = vp_Mcc;
  i.v_Mnc = vp_Mnc;
  i.v_Lac = vp_Lac;
  i.v_CellIdentity = vp_Cell;
  i.v_RegistrationState = v_spn_CurrRegState;
  i.v_ChkMmInd = vp_State < SPN_GPRS_ATTACHED ? 1 : 0;
  spn_Direct(PROCESS_STK, APPI_NET_LOCAL_INFO_IND, i);
  struct {
    t_upv_SpvMsgHeader s_Header;
    t_upv_LocalInfo s_Info;
  } a{};
  a.s_Info = {vp_Mcc, vp_Mnc, vp_Lac, vp_Cell, v_spn_CurrRegState};
  spn_Direct(PROCESS_ACC, SPV_NET_LOCAL_INFO_IND, a);
}

void spn1_122StartRegistrationInd() {
  if (spn_Get(SPN_ACC_REG_START) != 0 && v_spn_AccessPreviousRegState >= ACC_REG_NORMAL)
    ToAcc(SPV_NET_REGISTRATION_START_IND, 0, 0, 0, false);
  t_spn_AppiRegistrationStartInd i{};
  if (spn_Get(SPN_PLMN_MODE) == SPN_MANUAL) {
    u8 al_Plmn[PLMN_SIZE];
    spn_ManualPlmn(al_Plmn);
    upv3_50GetPlmnElements(PLMN_SIZE, al_Plmn, &i.v_MccValue, &i.v_MncValue);
  } else {
    spn1_112GetDefaultPlmn(&i.v_MccValue, &i.v_MncValue);
  }
  i.v_RegState = RadioOff() ? u8{SPN_RADIO_OFF_STATE} : std::min<u8>(v_spn_AccessPreviousRegState, ACC_REG_NORMAL);
  spn_FillNames(i.a_SpName, &i.v_AlphabetSpName, &i.v_AlphabetOperatorName, i.a_OperatorName);
  spn_Direct(PROCESS_ATPCTM, APPI_NET_REGISTRATION_START_IND, i);
  spn_ToMmiBody(APPI_NET_REGISTRATION_START_IND, i);
}

// ---------------------------------------------------------------- PLMNs

void spn1_112GetDefaultPlmn(u16* pp_Mcc, u16* pp_Mnc) {
  if (v_spn_ActingHplmnReadOk != 0) {
    *pp_Mcc = v_spn_ActingHplmnMccValue;
    *pp_Mnc = v_spn_ActingHplmnMncValue;
    return;
  }
  const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  if (b == nullptr) {
    *pp_Mcc = *pp_Mnc = SPN_NO_PLMN;
    return;
  }
  const u8 d1 = b[0] >> 4, d2 = b[1] & 15, d3 = b[1] >> 4, d4 = b[2] & 15, d5 = b[2] >> 4, d6 = b[3] & 15;
  *pp_Mcc = static_cast<u16>(d2 << 12 | d1 << 8 | 0xF0 | d3);
  const u16 vl_Mcc = static_cast<u16>(d1 * 100 + d2 * 10 + d3);
  const bool vl_Three = (vl_Mcc == 1 && d5 == 0 && d6 == 1) || (vl_Mcc >= 310 && vl_Mcc <= 316) || vl_Mcc == 302;
  *pp_Mnc = vl_Three ? static_cast<u16>(d5 << 12 | d4 << 8 | 0xF0 | d6) : static_cast<u16>(d5 << 4 | d4);
}

bool spn1_191IsTruePlmn(u16 vp_Mcc, u16 vp_Mnc) {
  if (vp_Mcc != v_spn_ActingHplmnMccValue) return false;
  if (vp_Mnc == v_spn_ActingHplmnMncValue) return true;
  const u16 a = v_spn_ActingHplmnMncValue;
  const bool vl_Us = vp_Mcc >= 0x13F0 && vp_Mcc <= 0x13F6;
  return vl_Us && !spn_ThreeDigitMnc(vp_Mnc) && spn_ThreeDigitMnc(a) && (a & 0x0F) == 0 && vp_Mnc == (a >> 8);
}

// ---------------------------------------------------------------- detach timer

void spn1_143StopDetachtimer() {
  if (spn_Get(SPN_DETACH_TIMER) == DETACH_RUNNING) {
    RtkStopTimer(SPN_DETACH_TIMER_ID);
    spn_Set(SPN_DETACH_TIMER, DETACH_STOPPED);
  }
}

SPN_HANDLER(spn1_59AttachPreviousState) {
  (void)pp_Object;
  if (spn_Get(SPN_DETACH_TIMER) != DETACH_STOPPED && smr2_11IsPdpCtxActive() == 0)
    spn1_144NonStkRegistration(v_spn_AccessPreviousRegState);
  spn_Set(SPN_DETACH_TIMER, DETACH_NONE);
  return nullptr;
}

SPN_HANDLER(spn1_57LastPdpDeactivated) {
  const u32 d = upv0_BlockWord(BLOCK_GPRS_DETACH, 0);
  if (d == 0xFFFFFFFF) return nullptr;
  if (v_spn_AccessPreviousRegState < 3 && d != 0) {
    // D seconds in ticks of two 4.615 ms frames, in 64 bits.
    const u64 vl_Ticks = (static_cast<u64>(d) * 1000000 / 4615) / 2 + 1;
    StartDetachTimer(static_cast<u32>(std::min<u64>(vl_Ticks, 0xFFFFFFFF)));
    spn_Set(SPN_DETACH_TIMER, DETACH_RUNNING);
    return nullptr;
  }
  if (spn_Get(SPN_ACC_DEREG_START) == 0) spn1_59AttachPreviousState(pp_Object);
  return nullptr;
}

// ---------------------------------------------------------------- GPRS

void spn1_140SendGprsAvailability(u8 vp_Flag) {
  const u8 vl_Availability = Availability();
  if (spn_Get(SPN_GPRS_SW_CLASS_REQ) != 0 && spn_Get(SPN_NMO_CHANGE) == 0) {
    spn_Set(SPN_GPRS_SW_CLASS_REQ, 0);
    SendSwitchClassCnf(s_spn_GprsRegistration, vl_Availability);
    for (u8 i = 0; i < NB_SWITCH_SLOTS && a_spn_SwitchClassReqList[i] != nullptr; ++i) {
      SendSwitchClassCnf(*a_spn_SwitchClassReqList[i], vl_Availability);
      a_spn_SwitchClassReqList[i] = nullptr;
    }
  } else {
    const t_spn_GprsAvailability b = GprsBody(vl_Availability, vp_Flag);
    ToDcm(APPI_NET_GPRS_AVAILABILITY_IND, b);
    spn_Direct(PROCESS_MMI, APPI_NET_GPRS_AVAILABILITY_IND, b);
  }
  spn_Set(SPN_NMO_CHANGE, 0);
}

SPN_HANDLER(spn1_58NmoInd) {
  struct t_Ind {
    t_MsgHeader s_Header;
    u8 v_Nmo;
  };
  const u8 vl_Nmo = upv_Body<t_Ind>(spn_Msg(pp_Object)).v_Nmo;
  const u32 vl_Old = spn_Get(SPN_CELL_NMO);
  spn_Set(SPN_CELL_NMO, vl_Nmo == 255 ? 0u : vl_Nmo == 254 ? 4u : vl_Nmo + 1u);
  if ((vl_Old == 0 && vl_Nmo != 255) || (vl_Nmo == 255 && vl_Old != 0)) {
    spn_Set(SPN_NMO_CHANGE, 1);
    spn1_140SendGprsAvailability(0);
  }
  return a_spn_Idle;
}

SPN_HANDLER(spn1_56GprsRegistrationReq) {
  struct t_Req {
    t_upv_AppiMsgHeader s_Header;
    u8 v_RegGprsClass, v_PdpActivation;
  };
  const auto r = upv_Body<t_Req>(spn_Msg(pp_Object));
  t_upv_RcvObject sl_Rcv{};
  upv0_30StoreRcvMsg(pp_Object, &sl_Rcv);
  if (v_spn_CurrGprsState == SPN_GPRS_ATTACHED) v_mma_ChkDelaySwitchClassCnf = 0;
  if (v_spn_SimConfiguration == NO_CARD || RadioOff() || v_spn_AccessPreviousRegState < ACC_REG_NORMAL) {
    s_spn_GprsRegistration = sl_Rcv;
    spn_Set(SPN_GPRS_SW_CLASS_REQ, 1);
    spn1_140SendGprsAvailability(0);
    return a_spn_Idle;
  }
  spn1_143StopDetachtimer();
  u8 t = ACC_REG_NORMAL;
  bool a = false, d = false;
  u8 vl_Class = r.v_RegGprsClass;
  if (vl_Class == GPRS_KEEP)
    vl_Class = v_spn_AccessPreviousRegState <= 2 ? 0 : v_spn_AccessPreviousRegState == 3 ? 1 : 2;
  if (vl_Class == 0 || vl_Class == 128) {
    d = true;
  } else if (vl_Class == 1 || vl_Class == 2 || vl_Class == 129 || vl_Class == 130) {
    a = true;
    t = r.v_PdpActivation == 1 ? 5 : 4;
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_GPRS_CLASS);
  }
  if (spn_Get(SPN_GPRS_SW_CLASS_REQ) != 0) {
    u8 i = 0;
    while (i < NB_SWITCH_SLOTS && a_spn_SwitchClassReqList[i] != nullptr) ++i;
    if (i < NB_SWITCH_SLOTS) {
      a_SwitchSlots[i] = s_spn_GprsRegistration;
      a_spn_SwitchClassReqList[i] = &a_SwitchSlots[i];
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_GPRS_CLASS);
    }
  }
  // An earlier switch still waiting for MM's GPRS report (its attach under way).
  const bool vl_EarlierWaits = spn_Get(SPN_GPRS_SW_CLASS_REQ) != 0;
  s_spn_GprsRegistration = sl_Rcv;
  if (v_spn_CurrRegState == ACC_REG_OFF) {
    if (sl_Rcv.v_ProcessName == PROCESS_ATPCTM)
      spn_Direct(PROCESS_ATPCTM, APPI_NET_GPRS_SWITCH_CLASS_ERR, t_upv_AppiMsgHeader{});
    return a_spn_Idle;
  }
  spn_Set(SPN_GPRS_SW_CLASS_REQ, 1);
  const u8 vl_Before = v_spn_AccessPreviousRegState;
  if (r.v_PdpActivation == 0) v_spn_AccessPreviousRegState = t;
  if (d && v_spn_CurrGprsState > 5) {
    spn1_140SendGprsAvailability(0);
    return a_spn_Idle;
  }
  if (d) v_spn_AccessPreviousRegState = t;
  if ((v_spn_CurrGprsState == SPN_GPRS_ATTACHED && a) || spn_Get(SPN_ROAMING_NOT_ALLOWED) != 0 ||
      spn_Get(SPN_GSM_ONLY) != 0) {
    spn1_140SendGprsAvailability(0);
    return a_spn_Idle;
  }
  if (d && smr2_11IsPdpCtxActive() != 0) {
    spn1_140SendGprsAvailability(0);
    return a_spn_Idle;
  }
  spn1_144NonStkRegistration(t);
  if (Attach_Cause == 0x36) {
    Attach_Cause = 0;
    return a_spn_Idle;
  }
  const u32 vl_Nmo = spn_Get(SPN_CELL_NMO);
  const bool vl_Held = vl_Nmo == 3 || (spn_Get(SPN_ERROR_4133) != 0 && vl_Nmo == 4) || spn_Get(SPN_NETWORK_ERROR) != 0;
  if (vl_Before == 4 && (t == 4 || t == 5) && !vl_Held) {
    if (v_mma_ChkDelaySwitchClassCnf == 1)
      v_mma_ChkDelaySwitchClassCnf = 0;
    else if (!vl_EarlierWaits)
      spn1_140SendGprsAvailability(0);
    // else answered with the earlier one on the attach's outcome: answering
    // now would report "not attached" while the attach is still running.
  }
  return a_spn_Idle;
}

// ---------------------------------------------------------------- start-up registration

SPN_HANDLER(spn1_21AccessRegistrationReq) {
  const auto r = upv_Body<t_acc_SpvNetRegistrationReq>(spn_Msg(pp_Object));
  spn_Set(SPN_GSM_ONLY, 0);
  spn_Set(SPN_ROAMING_NOT_ALLOWED, 0);
  spn_Set(SPN_NETWORK_ERROR, 1);
  spn1_143StopDetachtimer();
  if (v_spn_AccessPreviousRegState >= ACC_REG_NORMAL &&
      (spn_Get(SPN_ACC_REG_START) != 0 || spn_Get(SPN_MMI_REG_START) != 0)) {
    upv0_30StoreRcvMsg(pp_Object, &sl_spn_AccRegistration);
    ToAcc(SPV_NET_REGISTRATION_CNF, CAUSE_SELECT_SPV, SPN_CAUSE_BUSY, v_spn_AccessPreviousRegState);
    return nullptr;
  }
  upv0_30StoreRcvMsg(pp_Object, &s_spn_AccRegistration);
  spn_Set(SPN_ACC_REG_START, 1);
  v_spn_SimConfiguration = r.v_SimCardConfig;
  v_spn_SimPhase = r.v_SimPhase;
  if (r.v_State < v_spn_AccessPreviousRegState || RadioOff()) {
    v_spn_AccessPreviousRegState = r.v_State;
    spn1_122StartRegistrationInd();
    ToAcc(SPV_NET_REGISTRATION_CNF, 0, 0, r.v_State);
    spn_Set(SPN_ACC_REG_START, 0);
  } else {
    const u8 f = r.v_FileRefreshed;
    if (f == 0 || f >= 128 || (f & 1) != 0) {
      spn1_105SendRegRegistrationReq(r.v_State, r.v_StartInfo >= 128 ? 1 : 0);
      v_spn_AccessPreviousRegState = r.v_State;
    } else if ((f & 6) != 0) {
      if ((f & 2) != 0) spn_Set(SPN_PLMN_MODE, SPN_AUTOMATIC);
      t_Params p;
      p.Byte(static_cast<u8>(((f & 4) != 0 ? 1 : 0) + ((f & 2) != 0 ? 4 : 0)));
      p.Byte(static_cast<u8>(spn_Get(SPN_PLMN_MODE)));
      u8 al_Plmn[PLMN_SIZE];
      spn_ManualPlmn(al_Plmn);
      if (spn_Get(SPN_PLMN_MODE) == SPN_MANUAL)
        p.Var(al_Plmn, PLMN_SIZE);
      else
        p.Byte(0);
      spn_SendCapi(PROCESS_MM, CAPI_REG_SIM_REFRESH_PARTIAL_REQ, p.a_Bytes, p.v_Length);
    } else {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REFRESH_KIND);
    }
    if (r.v_State < ACC_REG_NORMAL) spn1_122StartRegistrationInd();
  }
  if (r.v_State == ACC_REG_LIMITED) {
    spn_Set(SPN_EMERGENCY_REG, 1);
    spn_Set(SPN_STK_REFRESH, 0);
  }
  return nullptr;
}

SPN_HANDLER(spn1_19StartRegistration) {
  T_capi_decode_table sl_Table{};
  if (guf3_1CapiDecodeMsg(CAPI_REG_START_IND, spn_Msg(pp_Object), &sl_Table)) {
    const u8* c = guf3_3CapiGetParameter(0, &sl_Table);
    const u8* k = guf3_3CapiGetParameter(1, &sl_Table);
    const u8 vl_Class = c != nullptr ? *c : 0, vl_Cause = k != nullptr ? *k : 0;
    if (vl_Class == 0) {
      spn1_122StartRegistrationInd();
    } else if (vl_Cause == 41 || vl_Cause == 42) {
      ToAcc(SPV_NET_REGISTRATION_CNF, vl_Class, vl_Cause, v_spn_AccessPreviousRegState);
      spn_Set(SPN_ACC_REG_START, 0);
    }
  }
  spn_Set(SPN_EMERGENCY_REG, 0);
  return nullptr;
}

SPN_HANDLER(spn1_51RegSimError) {
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  return nullptr;
}

// ---------------------------------------------------------------- state reports

SPN_HANDLER(spn1_24RegStateInd) {
  T_capi_decode_table sl_Table{};
  if (!guf3_1CapiDecodeMsg(CAPI_REG_STATE_IND, spn_Msg(pp_Object), &sl_Table)) return a_spn_Idle;
  auto Byte = [&](u16 n) -> u8 {
    const u8* p = guf3_3CapiGetParameter(n, &sl_Table);
    return p != nullptr ? *p : 0;
  };
  const u8 s = Byte(2);
  u8 vl_Class = Byte(0), vl_Cause = Byte(1);
  const bool vl_Real = s != SPN_STATE_NONE;
  const bool vl_Gprs = vl_Real && s >= SPN_GPRS_ATTACHED;
  if (!vl_Real) {
    vl_Class = vl_Cause = 0;
  } else if (vl_Gprs) {
    Attach_Cause = vl_Cause;
    v_spn_CurrGprsState = s;
    spn_Set(SPN_NETWORK_ERROR, 0);
  } else {
    v_spn_CurrRegState = s;
  }
  if (spn_Get(SPN_ACC_REG_START) != 0 && !vl_Gprs) {
    ToAcc(SPV_NET_REGISTRATION_CNF, vl_Class, vl_Cause, s);
    if (spn_Get(SPN_EMERGENCY_REG) == 0) spn_Set(SPN_ACC_REG_START, 0);
  }
  v_spn_BandIndication = v_spn_CurrRegState == 0 && v_spn_CurrGprsState > 5 ? u8{SPN_NO_BAND} : Byte(3);
  if (const u8* c = guf3_3CapiGetParameter(4, &sl_Table)) v_spn_CellIdentity = rtk_GetBe16(c);
  if (vl_Real) {
    const u8* l = guf3_3CapiGetParameter(5, &sl_Table);
    // {kind, PLMN (3), LAC (2)} after its length, short or long: used only whole.
    const u8* e = l != nullptr ? l + (l[0] == CAPI_VAR_LONG ? 3 : 1) : nullptr;
    if (e != nullptr && guf3_4CapiGetParameterLen(5, &sl_Table) >= (e - l) + 6) {
      upv3_50GetPlmnElements(PLMN_SIZE, e + 1, &v_spn_VisitedMcc, &v_spn_VisitedMnc);
      v_spn_LacIdentity = rtk_GetBe16(e + 4);
    } else if ((!vl_Gprs && v_spn_CurrGprsState != SPN_GPRS_ATTACHED) ||
               (vl_Gprs && v_spn_CurrRegState != ACC_REG_NORMAL)) {
      ClearVisited();
      v_spn_CellIdentity = 0;
      v_spn_LacIdentity = SPN_NO_LAC;
    }
  }
  if (vl_Class == 0 && v_spn_CurrRegState != 3) {
    spn1_126SendLocalInfoInd(v_spn_VisitedMcc, v_spn_VisitedMnc, v_spn_LacIdentity, v_spn_CellIdentity, s);
    spn_Set(SPN_ROAMING, IsRoaming() ? 1 : 0);
    spn_EvaluateHomezone(vl_Real && !vl_Gprs);
    if (vl_Gprs) {
      spn_Set(SPN_ERROR_4133, 0);
      spn_Set(SPN_ROAMING_NOT_ALLOWED, 0);
      spn1_140SendGprsAvailability(0);
    } else if (!vl_Real) {
      spn1_103SendRegErrorMessage(vl_Class, vl_Cause, s);
    } else {
      spn1_108SendRegistrationInd();
    }
    return a_spn_Idle;
  }
  if (vl_Cause == 1 || vl_Cause == 3 || (vl_Cause == 2 && v_spn_AccessPreviousRegState < 4))
    ToAcc(SPV_NET_ERROR_IND, 0, 0, 0, false);
  if ((!vl_Gprs && vl_Real && v_spn_CurrGprsState != SPN_GPRS_ATTACHED) ||
      ((vl_Gprs || !vl_Real) && v_spn_CurrRegState != ACC_REG_NORMAL)) {
    ClearVisited();
    spn1_126SendLocalInfoInd(SPN_NO_PLMN, SPN_NO_PLMN, v_spn_LacIdentity, v_spn_CellIdentity, s);
  }
  spn_Set(SPN_ROAMING_NOT_ALLOWED,
          vl_Class == CLASS_MM && vl_Cause == 13 && v_spn_SimConfiguration == ACC_SIM_TYPE_APPROVAL ? 1 : 0);
  spn_Set(SPN_ERROR_4133, vl_Class == CLASS_LOCAL && vl_Cause == 0x33 ? 1 : 0);
  if (vl_Class == CLASS_MM) spn_Set(SPN_NETWORK_ERROR, 1);
  if (!vl_Gprs) {
    spn1_103SendRegErrorMessage(vl_Class, vl_Cause, s);
  } else {
    if (vl_Class == CLASS_MM && vl_Cause == 7) spn_Set(SPN_GSM_ONLY, 1);
    const bool vl_T3302 = s == 6 && vl_Class == CLASS_LOCAL && (vl_Cause == 0x36 || vl_Cause == 0x33);
    spn1_140SendGprsAvailability(vl_T3302 ? 1 : 0);
  }
  return a_spn_Idle;
}

// ---------------------------------------------------------------- application registration

SPN_HANDLER(spn1_20MmiRegistrationReq) {
  struct t_Req {
    t_upv_AppiMsgHeader s_Header;
    u16 v_MccValue, v_MncValue;
    u8 v_RegMode;
  };
  const auto r = upv_Body<t_Req>(spn_Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spn_Registration);
  spn_Set(SPN_MMI_REG_START, 1);
  if (v_spn_SimConfiguration == NO_CARD || RadioOff() || v_spn_AccessPreviousRegState < ACC_REG_NORMAL) {
    AppRegistrationRefused();
    return a_spn_Idle;
  }
  spn1_143StopDetachtimer();
  const u8 vl_Mode = r.v_RegMode & 3;
  spn_Set(SPN_PLMN_MODE, vl_Mode);
  if ((r.v_RegMode & 0x80) != 0) upv0_SaveBlockBits(BLOCK_SETTINGS, 0, SETTINGS_MODE, static_cast<u32>(vl_Mode) << 24);
  t_Params p;
  p.Byte(vl_Mode);
  if (vl_Mode == SPN_MANUAL) {
    u8 al_Plmn[PLMN_SIZE], vl_Length = 0;
    upv3_51SavePlmnElements(r.v_MccValue, r.v_MncValue, &vl_Length, al_Plmn);
    p.Var(al_Plmn, PLMN_SIZE);
  } else {
    p.Byte(0);
  }
  spn_SendCapi(PROCESS_MM, CAPI_REG_SET_PLMN_MODE_REQ, p.a_Bytes, p.v_Length);
  return a_spn_Idle;
}

SPN_HANDLER(spn_CancelManualSearchReq) {
  (void)pp_Object;
  spn_SendCapi(PROCESS_MM, CAPI_REG_AVAIL_PLMN_ABORT_REQ, nullptr, 0);
  return a_spn_Idle;
}

SPN_HANDLER(spn_CancelManualRegisterReq) {
  (void)pp_Object;
  spn_Set(SPN_MMI_REG_START, 0);
  spn_SendCapi(PROCESS_MM, CAPI_REG_GO_BACK_LAST_PLMN_REQ, nullptr, 0);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- deregistration

SPN_HANDLER(spn1_22AccessDeregistrationReq) {
  const auto r = upv_Body<t_acc_SpvNetRegistrationReq>(spn_Msg(pp_Object));
  v_spn_SimConfiguration = r.v_SimCardConfig;
  spn_Set(SPN_STK_REFRESH, 0);
  spn_Set(SPN_CELL_NMO, 0);
  spn_Set(SPN_NETWORK_ERROR, 1);
  spn1_143StopDetachtimer();
  if (!RadioOff() && r.v_State < v_spn_AccessPreviousRegState) {
    spn_Set(SPN_ACC_DEREG_START, 1);
    spn1_101Deregistration(r.v_State);
    v_spn_AccessPreviousRegState = r.v_State;
  } else {
    ToAcc(SPV_NET_DEREGISTRATION_CNF, 0, 0, 0, false);
  }
  return a_spn_Idle;
}

SPN_HANDLER(spn1_23DeregistrationCnf) {
  (void)pp_Object;
  ClearVisited();
  if (spn_Get(SPN_ACC_DEREG_START) != 0) ToAcc(SPV_NET_DEREGISTRATION_CNF, 0, 0, 0, false);
  spn_ToMmiBody(APPI_NET_NO_REGISTRATION_IND, CauseState(CAUSE_SELECT_DEREG, CAUSE_DEREG, v_spn_CurrRegState));
  spn_Set(SPN_ACC_DEREG_START, 0);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- radio mode and restart

namespace {
void RadioModeCnf() {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_RegMode;
  } c{};
  c.v_RegMode = static_cast<u8>(spn_Get(SPN_REG_MODE));
  spn_ReplyBody(s_spn_RadioMode, APPI_NET_SET_RADIO_MODE_CNF, c);
}

// MM deregistered (or nothing was registered): the radio goes off.
const t_OperationDescriptor* RadioDeregistered() {
  ClearVisited();
  spn_Direct(PROCESS_ENV, MOBI_ENV_RADIO_OFF_REQ, t_MsgHeader{});
  return a_spn_WaitEnvRadio;
}

const t_OperationDescriptor* Restarted() {
  spn_ReplyBody(s_spn_RestartRequest, APPI_NET_RESTART_CNF, t_upv_AppiSessionCompleteInd{});
  spn1_105SendRegRegistrationReq(v_spn_AccessPreviousRegState, 0);
  return a_spn_Idle;
}
}  // namespace

SPN_HANDLER(spn1_34SetRadioOffModeReq) {
  const u8 vl_Req = upv_Body<t_acc_AppiOneByte>(spn_Msg(pp_Object)).v_Value;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_RadioMode);
  if ((vl_Req & 0x7F) == spn_Get(SPN_REG_MODE)) {
    RadioModeCnf();
    return nullptr;
  }
  spn_Set(SPN_REG_MODE, vl_Req & 1);
  if ((vl_Req & 0x80) != 0)
    upv0_SaveBlockBits(BLOCK_SETTINGS, 0, SETTINGS_RADIO_OFF, (vl_Req & 1) != 0 ? u32{SETTINGS_RADIO_OFF} : 0u);
  if ((vl_Req & 0x7F) != 0) {
    spn_Set(SPN_STK_REFRESH, 0);
    spn1_143StopDetachtimer();
    // Nothing registered: no confirmation will come from MM.
    if (v_spn_AccessPreviousRegState == ACC_REG_OFF) return RadioDeregistered();
    spn1_101Deregistration(ACC_REG_OFF);
    return a_spn_WaitMMDereg;
  }
  spn_Direct(PROCESS_ENV, MOBI_ENV_RADIO_ON_REQ, t_MsgHeader{});
  return a_spn_WaitEnvRadio;
}

SPN_HANDLER(spn1_36RadioDeregistrationCnf) {
  (void)pp_Object;
  return RadioDeregistered();
}

SPN_HANDLER(spn1_35MobiEnvRadioOnCnf) {
  (void)pp_Object;
  RadioModeCnf();
  spn1_105SendRegRegistrationReq(v_spn_AccessPreviousRegState, 0);
  return a_spn_Idle;
}

SPN_HANDLER(spn1_37MobiEnvRadioOffCnf) {
  (void)pp_Object;
  RadioModeCnf();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_61MmiRestartReq) {
  upv0_30StoreRcvMsg(pp_Object, &s_spn_RestartRequest);
  spn_Set(SPN_STK_REFRESH, 0);
  spn1_143StopDetachtimer();
  if (v_spn_AccessPreviousRegState == ACC_REG_OFF) return Restarted();
  spn1_101Deregistration(ACC_REG_OFF);
  return a_spn_WaitMMDeregForRestart;
}

SPN_HANDLER(spn1_62CapiDeregistrationCnf) {
  (void)pp_Object;
  return Restarted();
}

SPN_HANDLER(spn1_214NewSimCardInd) {
  (void)pp_Object;
  ChangePlmnModeToAutomatic();
  return a_spn_Idle;
}

// ---------------------------------------------------------------- data step

SPN_HANDLER(spn1_1InitGlobalDatas) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  const u32 w = upv0_BlockWord(BLOCK_SETTINGS, 0);
  spn_Set(SPN_PLMN_MODE, (w & SETTINGS_MODE) >> 24);
  spn_Set(SPN_REG_MODE, (w & SETTINGS_RADIO_OFF) != 0 ? 1 : 0);
  v_spn_CurrGprsState = 7;
  spn_Set(SPN_GSM_ONLY, 0);
  spn_Set(SPN_DETACH_TIMER, DETACH_NONE);
  spn_Set(SPN_ERROR_4133, 0);
  spn_Set(SPN_ROAMING_NOT_ALLOWED, 0);
  spn_Set(SPN_NETWORK_ERROR, 1);
  spn_ResetNames();
  spn_EndOfInit(r.v_Confirmation == ACC_CONFIRMATION, SPN_INIT_DATA);
  return a_spn_Idle;
}
