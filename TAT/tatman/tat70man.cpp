// Engineering-mode interpreter: requests, parameters, refresh, access level.
#include <cstring>

#include "din2ctl.h"
#include "edp.h"
#include "hfda.h"
#include "rtke.h"
#include "tatmain.h"
#include "tatman.h"
#include "trace.h"

// Runs engineering requests: a message names a row of a_MAT_ManFunc, and
// tat70_01MMIStringTreatment sets up refreshing, extracts the row's parameter, calls its action
// and shows an error page when v_tat_ParamError is set. The handlers return the state table to go
// on in. A refreshed row has its request saved and sent back to this process on a timer tick, so a
// repeat takes the same path as the first run. v_tatman_refreshFkt and v_tatman_saveMessage belong
// together, and MAT_END_ROW in the former means that nothing is being refreshed.
u8 v_tat_ParamError;
u16 v_MAT_LastCMD;
u16 v_tatman_refreshFkt = MAT_END_ROW;
t_tatman_DoActionReq v_tatman_saveMessage;
s32 v_mat_StoredValue;

namespace {

constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);
constexpr t_TimerID kRefreshTimer = rtk_TimerIdentity(0, PROCESS_MAT, MATMAN_REFRESH_TIMER);

// The setup block and its engineering access state (3 bits of the
// features word).
enum : u16 { BLOCK_SETUP = 0x0700, SETUP_FEATURES1 = 8 };
enum : u32 { ACCESS_SHIFT = 21, ACCESS_MASK = 0x7u << ACCESS_SHIFT };

void SendAccessLevel(u8 vp_Level) {
  t_tatman_AccLev_Ind sl_Ind{};
  sl_Ind.v_AccLevel = vp_Level;
  rtk_SendMsg(kMat, rtk_MakeIdentity(0, PROCESS_EDP), MATMAN_ACCESS_LEVEL_IND, sl_Ind);
}

void StoreAccessLevel(u8 vp_Level) {
  u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  if (pl_Setup == nullptr) return;
  const u32 vl_Word = rtk_GetBe32(pl_Setup + SETUP_FEATURES1);
  // The shift binds tighter than the OR, so level 2 becomes 0x400000 inside the mask 0xE00000 and
  // the other bits of the word are kept. The level must fit in three bits, since a larger one
  // would spill into the bits above.
  rtk_PutBe32(pl_Setup + SETUP_FEATURES1, (vl_Word & ~ACCESS_MASK) | u32{vp_Level} << ACCESS_SHIFT);
  hfd2_31SaveBlockNameInRamImage(BLOCK_SETUP, pl_Setup);
}

void SendToSelf(const t_tatman_DoActionReq& vp_Req) {
  rtk_SendMsg(kMat, kMat, MATMAN_DO_ACTION_REQ, vp_Req);
}

bool RefreshedRow() {
  return v_tatman_refreshFkt < MAT_END_ROW && a_MAT_ManFunc[v_tatman_refreshFkt].v_displayMode != MAT_DISPLAY_ONCE;
}

void Save(const t_tatman_DoActionReq* pp_Req, u16 vp_Row) {
  v_tatman_saveMessage = *pp_Req;
  v_tatman_refreshFkt = vp_Row;
}

// The display mode of the row decides, before its action, whether the page
// is refreshed and which state follows.
const t_OperationDescriptor* tat70_04CheckDisplayMode(u16 vp_Row, const t_tatman_DoActionReq* pp_Req) {
  // A row at or past MAT_END_ROW counts as display-once, so such a request also ends a running
  // refresh.
  const u16 vl_Mode = vp_Row < MAT_END_ROW ? a_MAT_ManFunc[vp_Row].v_displayMode : u16{MAT_DISPLAY_ONCE};
  if (vl_Mode == MAT_DISPLAY_REFRESH) {
    Save(pp_Req, vp_Row);
    // A repeated request comes through here too, so the periodic timer is stopped before it is
    // started again.
    RtkStopTimer(kRefreshTimer);
    RtkStartTimer(kRefreshTimer, Rtk06_3DetermineTaskNumber(PROCESS_MAT),
                  tat70_RefreshTicks(a_MAT_ManFunc[vp_Row].v_refreshTime), RTK_TIMER_PERIODIC, 0);
    return s_mat_REFRESH;
  }
  // A kept row starts no timer; its saved request is run again on MATMAN_DSP_REFRESH_REQ.
  if (vl_Mode == MAT_DISPLAY_KEPT) {
    Save(pp_Req, vp_Row);
    return s_mat_REFRESH;
  }
  // Cleared before the action runs, because tat71_86DisplayString picks its message type from this
  // row.
  v_tatman_refreshFkt = MAT_END_ROW;
  RtkStopTimer(kRefreshTimer);
  return s_mat_INIT;
}

u16 ErrorText(u8 vp_Error) { return vp_Error <= MAT_ParameterOutOfRange ? vp_Error : 0; }

}  // namespace

// Parameters are fixed-width digit fields with no separators, and vp_Index counts from 1. For row
// 12, four digits from 0 to 1023, "0512" builds up 0, 5, 51, 512, while "512" ends too early and
// counts as missing. Errors are reported through v_tat_ParamError, which is not cleared here, so
// the caller resets it first.
s32 tat70_02ExtractParam(const char* pp_Text, u16 vp_Row, u8 vp_Index) {
  if (vp_Row >= MAT_END_ROW || vp_Index < 1 || vp_Index > 3) {
    v_tat_ParamError = MAT_ParameterNotExists;
    return 0;
  }
  const t_MAT_ManFunc& f = a_MAT_ManFunc[vp_Row];
  const u8 k = static_cast<u8>(vp_Index - 1);
  if (f.v_ParameterLength[k] == 0) {
    v_tat_ParamError = MAT_ParameterNotExists;
    return 0;
  }
  u16 vl_Start = 0;
  for (u8 i = 0; i < k; ++i) vl_Start = static_cast<u16>(vl_Start + f.v_ParameterLength[i]);
  s32 vl_Value = 0;
  for (u16 i = 0; i < f.v_ParameterLength[k]; ++i) {
    const u16 c = static_cast<u16>(vl_Start + i);
    // A parameter cut short by the text's end is missing; a character
    // that is no digit puts it out of range.
    if (c >= MAT_PARAM_BYTES || pp_Text[c] == 0) {
      v_tat_ParamError = MAT_ParameterNotExists;
      return 0;
    }
    if (pp_Text[c] < '0' || pp_Text[c] > '9') {
      v_tat_ParamError = MAT_ParameterOutOfRange;
      return 0;
    }
    vl_Value = vl_Value * 10 + (pp_Text[c] - '0');
  }
  if (vl_Value < f.v_Min[k] || vl_Value > f.v_Max[k]) v_tat_ParamError = MAT_ParameterOutOfRange;
  return vl_Value;
}

void tat70_xxDoAction_01(s32 vp_Value) {
  v_mat_StoredValue = vp_Value;
  tat71_69DummyMMISend();
}

void tat70_xxDoAction_05(s32) { tat71_69DummyMMISend(); }

// ---- Process ------------------------------------------------------------------------

const t_OperationDescriptor* tat70_01MMIStringTreatment(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_Length < sizeof(t_tatman_DoActionReq)) return nullptr;
  t_tatman_DoActionReq sl_Req;
  // The copy lets the last parameter byte be forced to NUL without writing into the received
  // message.
  std::memcpy(&sl_Req, m, sizeof sl_Req);
  sl_Req.a_CommandParam[MAT_PARAM_BYTES - 1] = 0;
  const u16 vl_Row = sl_Req.v_TablIndex;

  v_tat_ParamError = MAT_NoError;
  // The stop row leaves the last command alone, so later pages still name the earlier code.
  if (vl_Row != MAT_STOP_ROW) v_MAT_LastCMD = vl_Row;
  const t_OperationDescriptor* pl_Next = tat70_04CheckDisplayMode(vl_Row, &sl_Req);
  const t_mat_Action pl_Action = vl_Row < MAT_END_ROW ? a_mat_Actions[vl_Row] : nullptr;
  if (pl_Action == nullptr) {
    v_tat_ParamError = MAT_TableEntryNotExists;
  } else {
    const s32 vl_Param =
        a_MAT_ManFunc[vl_Row].v_ParameterLength[0] != 0 ? tat70_02ExtractParam(sl_Req.a_CommandParam, vl_Row, 1) : 0;
    if (v_tat_ParamError == MAT_NoError) pl_Action(vl_Param);
  }
  // Tested after the action, so an error set by the action itself is shown as well.
  if (v_tat_ParamError != MAT_NoError) tat71_87DisplayError(ErrorText(v_tat_ParamError));
  return pl_Next;
}

const t_OperationDescriptor* tat70_03HandleTimeout(t_RtkObject*) {
  if (RefreshedRow()) SendToSelf(v_tatman_saveMessage);
  return nullptr;
}

const t_OperationDescriptor* tat70_05DoNothing(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* tat70_06DoStopRefresh(t_RtkObject*) {
  v_tatman_refreshFkt = MAT_END_ROW;
  RtkStopTimer(kRefreshTimer);
  return s_mat_INIT;
}

const t_OperationDescriptor* tat70_07ChangeMode(t_RtkObject*) {
  if (!RefreshedRow()) return nullptr;
  t_tatman_DoActionReq sl_Req = v_tatman_saveMessage;
  // A saved row other than MAT_RXLEV_ROW also switches to MAT_RXLEV_ROW. The saved request itself
  // changes later, when the message sent here is handled.
  sl_Req.v_TablIndex = sl_Req.v_TablIndex == MAT_RXLEV_ROW ? u16{MAT_RXLEV_ROW_2} : u16{MAT_RXLEV_ROW};
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MAT, sl_Req.v_TablIndex == MAT_RXLEV_ROW_2 ? "[3]MAT_DisplayRxLevel" : "[4]MAT_DisplayRxLevel");
  SendToSelf(sl_Req);
  return nullptr;
}

// Both states go on in s_mat_COMMON for what they have no row of their own.
const t_OperationDescriptor* tat70_08Common(t_RtkObject* pp_Object) {
  // A timer object carries no message header, so its timer ID serves as the operation.
  const t_OperationType vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE
                                    ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                                    : static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID);
  // The loop has no end test and relies on the RTK_OP_DEFAULT row that closes s_mat_COMMON. The
  // first matching row wins.
  for (const t_OperationDescriptor* r = s_mat_COMMON;; ++r) {
    if (r->s_OperationType != vl_Op && r->s_OperationType != RTK_OP_DEFAULT) continue;
    const t_OperationDescriptor* pl_Result = r->u_FsmPtr.p_Function != nullptr ? r->u_FsmPtr.p_Function(pp_Object) : nullptr;
    return r->NextState == RTK_STATE_FROM_HANDLER ? pl_Result : r->NextState;
  }
}

// ---- Access level ----------------------------------------------------------------

void tat70_21InitManualTATMode() {
  // The factory level is announced to PROCESS_EDP but not stored in the setup block, unlike the
  // other two levels.
  tat1_06InstallIdle();
  SendAccessLevel(MAT_ACCESS_FACTORY);
}

void tat71_43EnterManualMode() {
  SendAccessLevel(MAT_ACCESS_ENGINEERING);
  StoreAccessLevel(MAT_ACCESS_ENGINEERING);
  tat71_88DisplayResultString(20);
}

void tat71_35ExitManualMode() {
  SendAccessLevel(MAT_ACCESS_NONE);
  StoreAccessLevel(MAT_ACCESS_NONE);
  tat71_88DisplayResultString(8);
}

void tatman_Reset() {
  v_tat_ParamError = MAT_NoError;
  v_MAT_LastCMD = 0;
  v_tatman_refreshFkt = MAT_END_ROW;
  std::memset(&v_tatman_saveMessage, 0, sizeof v_tatman_saveMessage);
  v_mat_StoredValue = 0;
  v_tatman_SmsDeletePending = 0;
  v_tatman_MmsDeletePending = false;
}
