// Call supervisor: the start-up steps (EF ECC, EF ACM and ACMmax), reading
// and saving the meters, advice of charge and the call-duration timers.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "hfda.h"
#include "sapi.h"
#include "spc0int.h"

namespace {

// Reads the emergency numbers and the two charge meters from the SIM at start-up, lets other
// processes read and save the meters, and charges running calls. Charging information from the
// network fills a record per call and starts its timer; each expiry adds the price of one interval
// to v_CCM, in thousandths of a unit. Whole units are added to the ACM and written to the SIM no
// more often than the guard timer allows, unless the write has priority. If a meter is unknown or
// ACMmax is reached, the calls concerned are released. g_spc carries the meters and the open
// request between handlers.
enum : u32 { GD_CDUR_WITHOUT_CALL = 0x65060000 };
enum : u16 { BLOCK_LAST_CALL_COST = 0x0F14 };
enum : u8 { MASK_CHARGING = 120, MASK_NO_CHARGING = 56, CONFIG_NO_CHARGING = 1, CONFIG_CHARGING = 2 };
enum : u8 { SERVICE_BLOC = 2, CODE_CHARGING = 0x72 };
enum : u32 { COST_ALERT_NEW = 0x1FFF };

// Highest byte first: {1, 2, 3} gives 0x010203 = 66051.
u32 Be24(const u8* p) { return static_cast<u32>(p[0] << 16 | p[1] << 8 | p[2]); }
// Bits above 24 are lost, so callers first limit the value to SPC_METER_MAX.
void PutBe24(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 16);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v);
}
bool Granted(u16 vp_Access) { return upv_AccessGranted(upv1_13TestAllAccessFiles(vp_Access)); }
// nullptr stands both for no call and for a call without charging record; a non-null result
// therefore also proves that the call exists.
t_spc_AocParameter* Aoc(u8 i) {
  t_spc_Call* c = spc_Call(i);
  return c != nullptr ? static_cast<t_spc_AocParameter*>(c->p_Aoc) : nullptr;
}
bool Known(u32 v) { return v != SPC_UNKNOWN; }

// A step's answer, straight to the requester: {step, 255} or {71, cause, step, 255}.
void StepAnswer(u8 vp_Step, bool vp_Ok, u8 vp_Cause) {
  // The requester gets an answer only if its request carried 255 in the byte kept by KeepStep.
  if (g_spc.v_EndOfInitAck != 255) return;
  struct t_Answer {
    t_upv_SpvMsgHeader s_Header;
    u8 a_Body[4];
  } sl_Answer{};
  // The success answer carries two body bytes and the error answer four, hence the explicit
  // lengths 14 and 16.
  u16 vl_Length = 14;
  if (vp_Ok) {
    sl_Answer.a_Body[0] = vp_Step;
    sl_Answer.a_Body[1] = 255;
  } else {
    sl_Answer.a_Body[0] = SPC_SELECT_SIM;
    sl_Answer.a_Body[1] = vp_Cause;
    sl_Answer.a_Body[2] = vp_Step;
    sl_Answer.a_Body[3] = 255;
    vl_Length = 16;
  }
  const t_upv_RcvObject& r = g_spc.s_SaveProcessInfo;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(r.v_ProcessInst, r.v_ProcessName),
              vp_Ok ? SPV_START_INIT_CNF : SPV_START_INIT_ERR, sl_Answer, vl_Length);
}

void KeepStep(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &g_spc.s_SaveProcessInfo);
  const t_MsgHeader* m = spc_Msg(pp_Object);
  // A message too short to hold this byte counts as 0, and the step then ends without an answer.
  g_spc.v_EndOfInitAck = m->v_Length > 13 ? reinterpret_cast<const u8*>(m)[13] : u8{0};
}

void ServicesInd() {
  if (auto* m = spc_New<t_spc_AppiServicesCnf>()) {
    spc2_94SetCallServices(m);
    spc_SendTo(PROCESS_MMI, APPI_CALL_SERVICES_IND, m);
  }
}

// The order counts. v_CallServicesInit must be 1 before ServicesInd, or the access conditions
// would go out as zeros. The read error marks are cleared only after that indication has used
// them.
const t_OperationDescriptor* EndOfAocInit(bool vp_Ok, u8 vp_Cause) {
  s_spc_Indicators.v_CallServicesInit = 1;
  ServicesInd();
  s_spc_Indicators.v_SimReadAcmErrorStatus = 0;
  s_spc_Indicators.v_SimReadAcmMaxErrorStatus = 0;
  spc1_09SendCallListenReq();
  StepAnswer(SPC_STEP_AOC, vp_Ok, vp_Cause);
  return a_spc_Idle;
}

// The SIM does not allow the read, which is no failure: the step is answered as a success, with
// charging marked as not available.
const t_OperationDescriptor* AcmMaxUnavailable() {
  g_spc.v_SimAcmMax = SPC_UNKNOWN;
  s_spc_Indicators.v_AocAvailableInSim = 0;
  return EndOfAocInit(true, 0);
}

void StartCdur(u8 i, u32 vp_Tenths, bool vp_Periodic) {
  // Stopping first replaces an interval that may still be running.
  RtkStopTimer(spc_Timer(spc_CdurOp(i)));
  RtkStartTimer(spc_Timer(spc_CdurOp(i)), Rtk06_3DetermineTaskNumber(PROCESS_SPC), spc_Ticks(vp_Tenths),
                vp_Periodic ? RTK_TIMER_PERIODIC : RTK_TIMER_ONE_SHOT, 0);
}

// The cost alert for ATPCTM: the time left before ACMmax.
void spc3_68Send_alert_ind(u8 i, u16 vp_Units) {
  const t_spc_Call* c = spc_Call(i);
  const t_spc_AocParameter* a = Aoc(i);
  const u32 vl_Acm = g_spc.v_SimAcm, vl_Max = g_spc.v_SimAcmMax;
  // ACMmax 0 means that there is no limit, so there is no remaining time to report.
  if (c == nullptr || a == nullptr || c->v_CallState < SPC_ACTIVE || vl_Max == 0 || !Known(vl_Max) || !Known(vl_Acm))
    return;
  u32 vl_Time;
  if (vl_Acm > vl_Max) {
    vl_Time = 0;
  } else {
    const u32 r = vl_Max - vl_Acm;
    if (r * 10 < a->v_e4) {
      vl_Time = 0;
    } else if (a->v_e1 == 0 || a->v_e3 == 0) {
      vl_Time = 0xFFFFFFFF;
    } else {
      // n is the number of whole intervals that the remaining units pay for. With r = 50, e3 = 100
      // and e1 = 10 it is 50 * 100 / 100 * 10 / 10 = 50; with e2 = 600 and no units, the time is
      // 50 * 600 + 600 = 30600 tenths.
      const u32 n = ((r * 100 / a->v_e3) * 10) / a->v_e1;
      vl_Time = n * a->v_e2 + (vp_Units != 0 ? a->v_memorized_e7 : a->v_e2);
    }
  }
  if (auto* m = spc_New<t_spc_AppiCostAlertInd>()) {
    m->v_RemainingTime = vl_Time;
    spc_SendTo(PROCESS_ATPCTM, APPI_CALL_COST_ALERT_IND, m);
  }
}

}  // namespace

// Tenths of a second become periods of 4615 microseconds, and two of these make a tick. The added
// 1 keeps a timer from being zero or too short: 10 tenths give 216 periods, 108 ticks, then 109.
u32 spc_Ticks(u32 vp_Tenths) { return (vp_Tenths * 100000 / 4615) / 2 + 1; }

// ---------------------------------------------------------------- start-up steps

SPC_HANDLER(spc1_70StartInitEccReq) {
  KeepStep(pp_Object);
  // Entry 0 is kept; the entries after it are filled with 0xFF, so that no number from an earlier
  // read stays behind.
  std::memset(a_spc_EmergencyNumber[1], 0xFF, sizeof a_spc_EmergencyNumber - SPC_EMERGENCY_BCD);
  g_spc.v_SimElement = SPC_EF_ECC;
  // If the read is not allowed the step still succeeds, just without numbers from the SIM.
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPC, SPC_EF_ECC)) return a_spc_WaitEndOfEccInit;
  StepAnswer(SPC_STEP_ECC, true, 0);
  return a_spc_Idle;
}

SPC_HANDLER(spc1_86SimReadCnfForEcc) {
  const t_upv_SimData d = upv_BinaryReadData(spc_Msg(pp_Object));
  spc_StoreEcc(d.a_Data, d.v_Length);
  StepAnswer(SPC_STEP_ECC, true, 0);
  return a_spc_Idle;
}

SPC_HANDLER(spc1_71StartInitAocReq) {
  KeepStep(pp_Object);
  s_spc_Indicators.v_CallServicesInit = 0;
  s_spc_Indicators.v_SimReadAcmErrorStatus = 0;
  s_spc_Indicators.v_SimReadAcmMaxErrorStatus = 0;
  // Set before the request, because an error answer is sorted by this field alone.
  g_spc.v_SimElement = SPC_EF_ACM;
  if (upv1_17SimAllowedRecordReadReq(PROCESS_SPC, SPC_EF_ACM, 1)) return a_spc_WaitEndOfAocInit;
  g_spc.v_SimAcm = SPC_UNKNOWN;
  return AcmMaxUnavailable();
}

SPC_HANDLER(spc1_81SimReadCnfForAcm) {
  const t_upv_SimData d = upv_RecordReadData(spc_Msg(pp_Object));
  g_spc.v_SimAcm = d.v_Length >= 3 ? Be24(d.a_Data) : SPC_UNKNOWN;
  g_spc.v_SimElement = SPC_EF_ACMMAX;
  // nullptr keeps the AOC waiting table, in which the answer to this second read is expected.
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPC, SPC_EF_ACMMAX)) return nullptr;
  return AcmMaxUnavailable();
}

SPC_HANDLER(spc1_82SimReadCnfForAcmMax) {
  const t_upv_SimData d = upv_BinaryReadData(spc_Msg(pp_Object));
  g_spc.v_SimAcmMax = d.v_Length >= 3 ? Be24(d.a_Data) : SPC_UNKNOWN;
  s_spc_Indicators.v_AocAvailableInSim = 1;
  return EndOfAocInit(true, 0);
}

SPC_HANDLER(spc1_87SimReadError) {
  t_MsgHeader* m = const_cast<t_MsgHeader*>(spc_Msg(pp_Object));
  const u8 vl_Cause = upv0_90DecodeSimErrorCause(m);
  // Forwarded only after the cause has been decoded from the same message.
  acc2_101ForwSimError(PROCESS_SPC, m, 255);
  if (g_spc.v_SimElement == SPC_EF_ECC) {
    StepAnswer(SPC_STEP_ECC, false, vl_Cause);
    return a_spc_Idle;
  }
  // A failed ACM read ends the step before ACMmax is read, so both meters become unknown. If only
  // ACMmax fails, the ACM already read stays valid.
  if (g_spc.v_SimElement == SPC_EF_ACM) {
    s_spc_Indicators.v_SimReadAcmErrorStatus = 1;
    g_spc.v_SimAcm = SPC_UNKNOWN;
  }
  s_spc_Indicators.v_SimReadAcmMaxErrorStatus = 1;
  g_spc.v_SimAcmMax = SPC_UNKNOWN;
  // Charging stays available although a value is unknown: spc3_25DisconnectCallWithAoc does
  // nothing when it is not, and would let calls with charging information go on.
  s_spc_Indicators.v_AocAvailableInSim = 1;
  spc3_35DisconnectCalls(SPC_RELEASE_AOC);
  return EndOfAocInit(false, vl_Cause);
}

SPC_HANDLER(spc1_75NewStatusInd) {
  ServicesInd();
  return nullptr;
}

void spc1_09SendCallListenReq() {
  const bool vl_Wanted = s_spc_Indicators.v_AocAvailableInSim && Known(g_spc.v_SimAcm) && Known(g_spc.v_SimAcmMax) &&
                         !s_spc_Indicators.v_SimIncreaseErrorStatus && Granted(SPC_EF_ACM) &&
                         upv_AccessGranted(upv1_10AcmFileIncrease()) && Granted(SPC_EF_ACMMAX);
  const u8 vl_Config = vl_Wanted ? CONFIG_CHARGING : CONFIG_NO_CHARGING;
  // Called wherever a condition may have changed, but only a real change of the configuration is
  // sent.
  if (vl_Config == s_spc_Indicators.v_AocConfiguration) return;
  s_spc_Indicators.v_AocConfiguration = vl_Config;
  t_spc_Capi p{};
  p.U8(vl_Wanted ? MASK_CHARGING : MASK_NO_CHARGING);
  p.U8(225);
  p.U8(255);
  spc_SendCapi(CAPI_CALL_LISTEN_REQ, p);
}

void spc2_94SetCallServices(t_spc_AppiServicesCnf* pp_Body) {
  pp_Body->v_ServiceBloc = SERVICE_BLOC;
  pp_Body->v_AocAvailableInSim =
      a_upv_StatusOfFile[UPV_SVC_AOC].v_Activation == UPV_STATUS_YES && s_spc_Indicators.v_AocAvailableInSim;
  std::memset(pp_Body->a_AccConditions, 0, sizeof pp_Body->a_AccConditions);
  // Until the AOC step has ended the conditions are reported as zeros.
  if (!s_spc_Indicators.v_CallServicesInit) return;
  auto Read = [](u16 vp_Index, bool vp_Failed) {
    const u8 a = upv1_13TestAllAccessFiles(vp_Index);
    // A failed read turns a granted access into 1; a refusal keeps its own code.
    return vp_Failed && upv_AccessGranted(a) ? u8{1} : a;
  };
  pp_Body->a_AccConditions[0] = Read(SPC_EF_ACM, s_spc_Indicators.v_SimReadAcmErrorStatus);
  pp_Body->a_AccConditions[1] = upv1_13TestAllAccessFiles(u16{SPC_EF_ACM} | UPV_ACCESS_WRITE);
  pp_Body->a_AccConditions[2] = Read(SPC_EF_ACMMAX, s_spc_Indicators.v_SimReadAcmMaxErrorStatus);
  pp_Body->a_AccConditions[3] = upv1_13TestAllAccessFiles(u16{SPC_EF_ACMMAX} | UPV_ACCESS_WRITE);
}

// ---------------------------------------------------------------- reading and saving the meters

SPC_HANDLER(spc2_80AppiCallReadReq) {
  t_upv_RcvObject vl_From;
  upv0_30StoreRcvMsg(pp_Object, &vl_From);
  const u8 vl_Element = spc_Body<t_spc_AppiReadReq>(pp_Object).v_ElementId;
  auto Err = [&](u8 vp_Select, u8 vp_Cause) {
    if (auto* m = spc_New<t_spc_AppiElementErr>()) {
      m->v_CauseSelect = vp_Select;
      m->v_Cause = vp_Cause;
      m->v_ElementId = vl_Element;
      spc_Send(vl_From, APPI_CALL_READ_ERR, m);
    }
  };
  // Element 0 is the ACM and 1 is ACMmax. Err returns nothing, so the comma passes nullptr on as
  // the result and the state stays.
  if (vl_Element > 1) return Err(SPC_SELECT_OWN, SPC_CAUSE_NOT_POSSIBLE), nullptr;
  const u8 vl_Access = upv1_13TestAllAccessFiles(vl_Element == 0 ? SPC_EF_ACM : SPC_EF_ACMMAX);
  const u32 vl_Value = vl_Element == 0 ? g_spc.v_SimAcm : g_spc.v_SimAcmMax;
  // Checked before the value, so that a refused access is reported with its own code and not as an
  // unknown meter.
  if (!upv_AccessGranted(vl_Access)) return Err(SPC_SELECT_OWN, vl_Access), nullptr;
  if (!Known(vl_Value)) return Err(SPC_SELECT_OWN, SPC_CAUSE_ACM_UNKNOWN), nullptr;
  if (auto* m = spc_New<t_spc_AppiReadCnf>()) {
    m->v_ElementValue = vl_Value;
    m->v_ElementId = vl_Element;
    spc_Send(vl_From, APPI_CALL_READ_CNF, m);
  }
  return nullptr;
}

SPC_HANDLER(spc2_81AppiCallSaveReq) {
  t_upv_RcvObject vl_From;
  upv0_30StoreRcvMsg(pp_Object, &vl_From);
  const auto r = spc_Body<t_spc_AppiSaveReq>(pp_Object);
  auto Err = [&](u8 vp_Cause) {
    if (auto* m = spc_New<t_spc_AppiElementErr>()) {
      m->v_CauseSelect = SPC_SELECT_OWN;
      m->v_Cause = vp_Cause;
      m->v_ElementId = r.v_ElementId;
      spc_Send(vl_From, APPI_CALL_SAVE_ERR, m);
    }
  };
  if (r.v_ElementId > 1) return Err(SPC_CAUSE_NOT_POSSIBLE), nullptr;
  // Larger values are cut, not refused: 0x1000000 is saved, and later confirmed, as 0xFFFFFF.
  g_spc.v_NewAocValue = std::min<u32>(r.v_ElementValue, SPC_METER_MAX);
  u8 al_Value[3];
  PutBe24(al_Value, g_spc.v_NewAocValue);
  const bool vl_Sent = r.v_ElementId == 0
                           ? upv1_18SimAllowedRecordUpdReq(PROCESS_SPC, SPC_EF_ACM, 0, 3, al_Value, 3)
                           : upv1_16SimAllowedBinaryUpdReq(PROCESS_SPC, SPC_EF_ACMMAX, 3, al_Value, 3);
  if (!vl_Sent) {
    Err(upv1_13TestAllAccessFiles(static_cast<u16>((r.v_ElementId == 0 ? SPC_EF_ACM : SPC_EF_ACMMAX) | u16{UPV_ACCESS_WRITE})));
    return nullptr;
  }
  // Stored only once the request is on its way; the confirmation and error handlers answer from
  // these fields.
  g_spc.s_SaveProcessInfo = vl_From;
  g_spc.v_SaveElementId = r.v_ElementId;
  return a_spc_WaitEndOfSimUpdate;
}

namespace {
// The kept meter changes only here, after the SIM has confirmed; on an error the old value
// remains.
const t_OperationDescriptor* SaveCnf(u32* pp_Kept) {
  *pp_Kept = g_spc.v_NewAocValue;
  if (auto* m = spc_New<t_spc_AppiReadCnf>()) {
    m->v_ElementValue = g_spc.v_NewAocValue;
    m->v_ElementId = g_spc.v_SaveElementId;
    spc_Send(g_spc.s_SaveProcessInfo, APPI_CALL_SAVE_CNF, m);
  }
  return a_spc_Idle;
}
}  // namespace

SPC_HANDLER(spc1_83SimUpdateCnfForAcm) { return SaveCnf(&g_spc.v_SimAcm); }
SPC_HANDLER(spc1_84SimUpdateCnfForAcmMax) { return SaveCnf(&g_spc.v_SimAcmMax); }

SPC_HANDLER(spc1_88SimUpdateError) {
  t_MsgHeader* e = const_cast<t_MsgHeader*>(spc_Msg(pp_Object));
  if (auto* m = spc_New<t_spc_AppiElementErr>()) {
    m->v_CauseSelect = SPC_SELECT_SIM;
    m->v_Cause = upv0_90DecodeSimErrorCause(e);
    m->v_ElementId = g_spc.v_SaveElementId;
    spc_Send(g_spc.s_SaveProcessInfo, APPI_CALL_SAVE_ERR, m);
  }
  acc2_101ForwSimError(PROCESS_SPC, e, 0);
  return a_spc_Idle;
}

// ---------------------------------------------------------------- the ACM increase

bool spc1_08SendSimAcmIncreaseReq(bool vp_Priority, u32 vp_Units) {
  // Without the right to increase, nothing can be charged: all duration timers stop, the pending
  // units are dropped and calls are released. The false result makes spc3_22UpdateAcmInSim take
  // its amount back.
  if (!upv_AccessGranted(upv1_10AcmFileIncrease())) {
    for (u8 i = 0; i < SPC_NB_CALLS; ++i) RtkStopTimer(spc_Timer(spc_CdurOp(i)));
    g_spc.v_CurrentAcmIncrement = 0;
    s_spc_Indicators.v_AocAvailableInSim = 0;
    spc1_09SendCallListenReq();
    spc3_35DisconnectCalls(SPC_RELEASE_NO_CHARGING);
    return false;
  }
  // The local meter rises at once, even if the write is held back below, so the limit check does
  // not lag behind the SIM.
  if (Known(g_spc.v_SimAcm)) g_spc.v_SimAcm += vp_Units;
  // While the guard time runs, units only add up: 3 and then 2 become one write of 5 at its
  // expiry.
  if (!vp_Priority && !s_spc_Indicators.v_SimIncreaseAllowed) {
    g_spc.v_CurrentAcmIncrement += vp_Units;
    return true;
  }
  const u32 vl_Units = std::min<u32>(g_spc.v_CurrentAcmIncrement + vp_Units, SPC_METER_MAX);
  g_spc.v_CurrentAcmIncrement = 0;
  t_sap_RecordIncreaseReq sl_Req{};
  sl_Req.v_IndexId = SPC_EF_ACM;
  sl_Req.v_Length = 3;
  PutBe24(sl_Req.a_ValueAdd, vl_Units);
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_SPC), vl_Sap = rtk_MakeIdentity(0, PROCESS_SAP);
  if (vp_Priority) {
    if (auto* m = rtk_NewMsg<t_sap_RecordIncreaseReq>()) {
      // The assignment copies the empty header of sl_Req as well, so the length set at allocation
      // is saved and put back.
      const u16 vl_Length = m->s_Header.v_Length;
      *m = sl_Req;
      m->s_Header.v_Length = vl_Length;
      if (Rtk05_5SendMsgPrioToProcess(vl_Self, vl_Sap, MOBI_SAP_RECORD_INCREASE_REQ, &m->s_Header) != RTK_OK)
        RtkReleaseMemory(m);
    }
  } else {
    rtk_SendMsg(vl_Self, vl_Sap, MOBI_SAP_RECORD_INCREASE_REQ, sl_Req);
  }
  // Each write closes the gate and starts the guard time again, a priority write included.
  s_spc_Indicators.v_SimIncreaseAllowed = 0;
  RtkStopTimer(spc_Timer(SPC_TIMER_GUARD));
  RtkStartTimer(spc_Timer(SPC_TIMER_GUARD), Rtk06_3DetermineTaskNumber(PROCESS_SPC), SPC_GUARD_TICKS,
                RTK_TIMER_ONE_SHOT, 0);
  return true;
}

SPC_HANDLER(spc1_55SimIncreaseTimerExpiry) {
  // The gate must open before the call; otherwise the pending units would be put aside once more.
  s_spc_Indicators.v_SimIncreaseAllowed = 1;
  if (g_spc.v_CurrentAcmIncrement > 0) spc1_08SendSimAcmIncreaseReq(false, 0);
  return nullptr;
}

SPC_HANDLER(spc1_85SimIncreaseCnfForAcm) {
  const auto c = spc_Body<t_sap_RecordIncreaseCnf>(pp_Object);
  // The SIM returns its new total, which lacks the units still pending here: 120 returned and 5
  // pending give 125.
  if (spc_Msg(pp_Object)->v_Length >= sizeof c) g_spc.v_SimAcm = Be24(c.a_RecordIncreased) + g_spc.v_CurrentAcmIncrement;
  return nullptr;
}

SPC_HANDLER(spc1_89SimIncreaseError) {
  t_MsgHeader* e = const_cast<t_MsgHeader*>(spc_Msg(pp_Object));
  RtkStopTimer(spc_Timer(SPC_TIMER_GUARD));
  g_spc.v_SimErrorCause = upv0_90DecodeSimErrorCause(e);
  spc3_35DisconnectCalls(SPC_RELEASE_AOC);
  // Must be set before spc1_09SendCallListenReq, which then chooses the configuration without
  // charging.
  s_spc_Indicators.v_SimIncreaseErrorStatus = 1;
  spc1_09SendCallListenReq();
  acc2_101ForwSimError(PROCESS_SPC, e, 0);
  return nullptr;
}

// ---------------------------------------------------------------- charging

void spc3_25DisconnectCallWithAoc(u8 i) {
  t_spc_Call* c = spc_Call(i);
  if (c == nullptr || !s_spc_Indicators.v_AocAvailableInSim) return;
  const bool vl_Known = Known(g_spc.v_SimAcm) && Known(g_spc.v_SimAcmMax);
  // With an unknown meter, calls that carry information only are released too; the limit below
  // concerns charged calls alone.
  if (c->v_AocState >= SPC_AOC_INFO && !vl_Known) {
    spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, 16);
    c->v_CallState = SPC_RELEASED_ACM_UNKNOWN;
  } else if (c->v_AocState == SPC_AOC_CHARGING && vl_Known && g_spc.v_SimAcmMax != 0 &&
             g_spc.v_SimAcm >= g_spc.v_SimAcmMax) {
    RtkStopTimer(spc_Timer(spc_CdurOp(i)));
    if (t_spc_AocParameter* a = Aoc(i)) a->v_CdurTimerState = SPC_CDUR_STOPPED;
    spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, 68);
    c->v_CallState = SPC_RELEASED_ACMMAX;
  }
}

bool spc3_22UpdateAcmInSim(u8 i, u16 vp_Units) {
  t_spc_Call* c = spc_Call(i);
  t_spc_AocParameter* a = Aoc(i);
  if (c == nullptr || a == nullptr) return false;
  // Sent before the new amount is added, so the remaining time is based on the meter as it was.
  spc3_68Send_alert_ind(i, vp_Units);
  u32 vl_Amount;
  if (vp_Units != 0) {
    // Units received directly are priced at once: e3 = 100 and 5 units give 500 thousandths.
    vl_Amount = static_cast<u32>(a->v_e3) * vp_Units;
  } else {
    // The interval that has just ended is charged at the tariff it began with; only then are the
    // latest values taken over for the next.
    vl_Amount = static_cast<u32>(a->v_UnitsPerInterval) * a->v_ScalingFactor;
    a->v_UnitsPerInterval = a->v_e1;
    a->v_TimeInterval = a->v_e2;
    a->v_ScalingFactor = a->v_e3 & 0x3FFF;
    a->v_memorized_e7 = a->v_e7;
  }
  c->v_Cost += vl_Amount;
  g_spc.v_CCM += vl_Amount;
  // Rounded up, so a unit is charged as soon as it is begun: v_CCM 1001 gives 2, and with 1
  // charged before, one more unit goes to the SIM. If the rounded value has not moved, the amount
  // just stays in v_CCM.
  const u32 vl_Whole = (g_spc.v_CCM + 999) / 1000;
  if (vl_Whole == g_spc.v_PrevRoundCCM) return true;
  spc3_25DisconnectCallWithAoc(i);
  if (!spc1_08SendSimAcmIncreaseReq(false, vl_Whole - g_spc.v_PrevRoundCCM)) {
    c->v_Cost -= vl_Amount;
    // v_CCM is zeroed when the last charging record goes; subtracting from zero would wrap to a
    // huge value.
    if (g_spc.v_CCM != 0) g_spc.v_CCM -= vl_Amount;
    return false;
  }
  g_spc.v_PrevRoundCCM = vl_Whole;
  return true;
}

void spc_SendCostInd(u8 i) {
  const t_spc_Call* c = spc_Call(i);
  // No cost is shown before the call is active.
  if (c == nullptr || c->v_CallState < SPC_ACTIVE) return;
  if (auto* m = spc_New<t_spc_AppiCostInd>()) {
    m->v_CallCost = c->v_Cost;
    m->v_AccumulatedCallMeter = g_spc.v_SimAcm;
    m->v_AccumulatedCallMeterMax = g_spc.v_SimAcmMax;
    m->v_CallId = c->v_CallId;
    spc_SendTo(PROCESS_MMI, APPI_CALL_COST_IND, m);
  }
}

// e1..e7 as {length 1 or 2, value}; another length leaves the field as it is.
void spc1_14DecodeChargingInfo(u8 i, const u8* pp_Args, u8 vp_Length, u8 vp_ServiceCode) {
  t_spc_Call* c = spc_Call(i);
  if (c == nullptr) return;
  c->v_AocState = vp_ServiceCode == CODE_CHARGING ? SPC_AOC_CHARGING : SPC_AOC_INFO;
  if (c->v_CallState == SPC_RELEASING) return;
  t_spc_AocParameter* a = Aoc(i);
  const bool vl_New = a == nullptr;
  if (vl_New) {
    a = static_cast<t_spc_AocParameter*>(RtkGetMemory(sizeof(t_spc_AocParameter)));
    if (a == nullptr) return;
    std::memset(a, 0, sizeof *a);
    c->p_Aoc = a;
    // Counts the record, so that spc3_30DeleteCdurTimer knows when the last one goes.
    ++g_spc.v_CdurTimers;
  } else {
    // A message without e7 must not find the first interval of an earlier one.
    a->v_e7 = 0;
  }
  u16* const ap_Fields[] = {&a->v_e1, &a->v_e2, &a->v_e3, &a->v_e4, &a->v_e5, &a->v_e6, &a->v_e7};
  const u8* p = pp_Args;
  const u8* e = pp_Args + vp_Length;
  for (u16* f : ap_Fields) {
    // A field that would run past the end stops the decoding, and the rest keep their values. For
    // example {1, 10, 2, 2, 88, 1, 100} gives e1 = 10, e2 = 2 * 256 + 88 = 600 and e3 = 100.
    if (p >= e || p + 1 + *p > e) break;
    // e5 and e6 are stepped over but not stored.
    if (f != &a->v_e5 && f != &a->v_e6) {
      if (*p == 1) *f = p[1];
      if (*p == 2) *f = static_cast<u16>(p[1] << 8 | p[2]);
    }
    p += 1 + *p;
  }
  const bool vl_Stopped = a->v_CdurTimerState == SPC_CDUR_STOPPED;
  if (vl_New || vl_Stopped) {
    a->v_memorized_e7 = a->v_e7;
    if (auto* m = spc_New<t_spc_AppiCostAlertInd>()) {
      m->v_RemainingTime = COST_ALERT_NEW;
      spc_SendTo(PROCESS_ATPCTM, APPI_CALL_COST_ALERT_IND, m);
    }
  }
  // No price, no units or no time at all: nothing can be computed from such values, whatever the
  // service code said.
  if (a->v_e3 == 0 || a->v_e1 + a->v_e4 == 0 || a->v_e2 + a->v_e4 + a->v_e7 == 0) c->v_AocState = SPC_AOC_UNUSABLE;
  if (vl_New || vl_Stopped) {
    // No interval is running, so the new tariff applies at once. Otherwise it waits in the e
    // fields for spc3_22UpdateAcmInSim.
    a->v_UnitsPerInterval = a->v_e1;
    a->v_TimeInterval = a->v_e2;
    a->v_ScalingFactor = a->v_e3 & 0x3FFF;
    a->v_memorized_e7 = a->v_e7;
    spc3_25DisconnectCallWithAoc(i);
    // The limit check has just released the call, so no timer may start for it.
    if (c->v_CallState == SPC_RELEASED_ACM_UNKNOWN || c->v_CallState == SPC_RELEASED_ACMMAX) return;
  }
  if (vl_New || (vl_Stopped && a->v_e7 + a->v_e2 != 0)) {
    if (a->v_e7 != 0) {
      StartCdur(i, a->v_e7, false);
      // Used up now. At the expiry a zero e7 leads on to e2: with e7 = 300 and e2 = 600 the first
      // charge comes after 30 seconds and the following ones every 60.
      a->v_e7 = 0;
      a->v_CdurTimerState = SPC_CDUR_ONCE;
    } else if (a->v_e2 != 0) {
      StartCdur(i, a->v_e2, true);
      a->v_CdurTimerState = SPC_CDUR_PERIODIC;
    }
  } else if (!vl_Stopped && a->v_CdurTimerState != SPC_CDUR_SUSPENDED && a->v_e2 != 0) {
    // The running interval is left to finish; ONCE makes its expiry start a new timer with the new
    // e2.
    a->v_CdurTimerState = SPC_CDUR_ONCE;
  }
  if (a->v_e4 != 0 && spc3_22UpdateAcmInSim(i, a->v_e4)) spc_SendCostInd(i);
}

SPC_HANDLER(spc1_56CdurTimerExpiry) {
  const t_OperationType vl_Op = static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  // Reverses spc_CdurOp: 0x2D1E - 0x2D0E = 16, divided by 8, is instance 2.
  const u8 i = static_cast<u8>((vl_Op - SPC_TIMER_CDUR) / 8);
  t_spc_AocParameter* a = Aoc(i);
  // The expiry may have been queued before the record was deleted; it is reported and the timer
  // stopped.
  if (a == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CDUR_WITHOUT_CALL | i);
    RtkStopTimer(spc_Timer(vl_Op));
    return nullptr;
  }
  // The ended interval is charged first, and the next timer is then chosen: a newly received e7,
  // then e2. A timer already PERIODIC needs nothing.
  if (spc3_22UpdateAcmInSim(i, 0)) {
    if (a->v_e7 != 0) {
      StartCdur(i, a->v_e7, false);
      a->v_e7 = 0;
      a->v_CdurTimerState = SPC_CDUR_ONCE;
    } else if (a->v_e2 != 0 && a->v_CdurTimerState == SPC_CDUR_ONCE) {
      StartCdur(i, a->v_e2, true);
      a->v_CdurTimerState = SPC_CDUR_PERIODIC;
    } else if (a->v_e2 == 0) {
      RtkStopTimer(spc_Timer(vl_Op));
      a->v_CdurTimerState = SPC_CDUR_STOPPED;
    }
  } else if (Aoc(i) != nullptr) {
    RtkStopTimer(spc_Timer(vl_Op));
    a->v_CdurTimerState = SPC_CDUR_STOPPED;
  }
  spc_SendCostInd(i);
  return nullptr;
}

namespace {
u8 TiOf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = spc_Msg(pp_Object);
  // A message without a body gives SPC_NO_TI, which spc3_44TiCheck never matches.
  return m->v_Length > sizeof(t_MsgHeader) ? reinterpret_cast<const u8*>(m)[sizeof(t_MsgHeader)] : u8{SPC_NO_TI};
}
}  // namespace

SPC_HANDLER(spc1_58CdurSuspendInd) {
  const u8 i = spc3_44TiCheck(TiOf(pp_Object));
  if (i == SPC_NO_INSTANCE) return nullptr;
  if (t_spc_AocParameter* a = Aoc(i); a != nullptr && a->v_CdurTimerState < SPC_CDUR_SUSPENDED) {
    u32 vl_Left = RtkTimerExtractValue(spc_Timer(spc_CdurOp(i)));
    // Zero would mean nothing to resume, so one tick is kept for an interval that was just about
    // to end.
    if (vl_Left == 0 && a->v_TimeInterval != 0) vl_Left = 1;
    a->v_CdurRemainTime = vl_Left;
    RtkStopTimer(spc_Timer(spc_CdurOp(i)));
    a->v_CdurTimerState = SPC_CDUR_SUSPENDED;
  }
  spc3_02SwitchAudioReq(i, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  return nullptr;
}

SPC_HANDLER(spc1_59CdurResumeInd) {
  const u8 i = spc3_44TiCheck(TiOf(pp_Object));
  if (i == SPC_NO_INSTANCE) return nullptr;
  if (t_spc_AocParameter* a = Aoc(i);
      a != nullptr && a->v_CdurRemainTime != 0 && a->v_CdurTimerState == SPC_CDUR_SUSPENDED) {
    // The remainder is already in ticks, so StartCdur, which converts from tenths, cannot be used.
    // It runs once, and ONCE makes its expiry go back to full e2 intervals.
    RtkStartTimer(spc_Timer(spc_CdurOp(i)), Rtk06_3DetermineTaskNumber(PROCESS_SPC), a->v_CdurRemainTime,
                  RTK_TIMER_ONE_SHOT, 0);
    a->v_CdurRemainTime = 0;
    a->v_CdurTimerState = SPC_CDUR_ONCE;
  }
  spc3_02SwitchAudioReq(i, SPC_AUDIO_OPEN, SPC_CODEC_SET);
  return nullptr;
}

// Must run while the call still has its slot, since the record is reached through it.
void spc3_30DeleteCdurTimer(u8 i) {
  t_spc_Call* c = spc_Call(i);
  t_spc_AocParameter* a = Aoc(i);
  if (a == nullptr) return;
  RtkStopTimer(spc_Timer(spc_CdurOp(i)));
  RtkReleaseMemory(a);
  c->p_Aoc = nullptr;
  if (u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_LAST_CALL_COST)) {
    // Stored in whole units, rounded up: 2001 thousandths become 3.
    rtk_PutBe32(pl_Block, (c->v_Cost + 999) / 1000);
    hfd2_31SaveBlockNameInRamImage(BLOCK_LAST_CALL_COST, pl_Block);
  }
  // Both are cleared together, so that the next charged call starts with no difference between
  // them.
  if (g_spc.v_CdurTimers > 0 && --g_spc.v_CdurTimers == 0) g_spc.v_CCM = g_spc.v_PrevRoundCCM = 0;
}
