// PC-connection module: state, the requests to the AT side, its replies and
// indications, conditions and actions.
#include <cstdio>
#include <cstring>

#include "at.h"
#include "atp.h"
#include "din3gd.h"
#include "look.h"
#include "melody.h"
#include "rtke.h"

u8 gv_AtState, gv_ComType, gv_ComId, gv_CounterType, gv_timer_start_state;
bool gv_DisturbDisplay;
t_at_ByteCounter gs_ByteCount;
char ga_PhoneNumber[AT_COM_TEXT_SIZE];

// The rows are indexed by request number, each pairing a confirmation with its error reply.
// Switch-off has no error reply, and requests 2 to 5 expect no answer, so their rows stay zero.
t_ce ga_at_cnf_err_tab[AT_NB_CNF_ERR] = {
    {MAPI_ATP_SWITCH_OFF_CNF, 0}, {MAPI_ATP_KILL_COM_CNF, MAPI_ATP_KILL_COM_ERR}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
};

namespace {

// The kill request's error: the connection and the cause pair.
typedef struct st_atp_MapiKillComErr {
  t_MsgHeader s_Header;
  u8 v_ComId;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_atp_MapiKillComErr;

constexpr u8 k_RejectCauseSelect = 18, k_RejectCause = 2;
constexpr u8 k_MelodyLevel = 4, k_MelodyPriority = 2;

void Send(t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op);
}
template <typename T>
void Send(t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op, rp_Body);
}

const t_MsgHeader* Header(u32 vp_Inparam) { return rtk_U32ToPtr<const t_MsgHeader>(vp_Inparam); }

// The message holds the record's fields up to vp_End; else reported.
bool Holds(const t_MsgHeader* pp_Msg, size_t vp_End) {
  // The length is compared with offsets from the start of the record, so it has to include the
  // header. A missing message is reported like a short one, and the caller must then leave the
  // fields alone.
  if (pp_Msg != nullptr && pp_Msg->v_Length >= vp_End) return true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, AT_GD_SHORT_IND);
  return false;
}

// A text field of the message: what of it lies inside the message and the
// field, cut at its first NUL, into pp_Out (terminated, at most vp_Size - 1).
void CopyText(char* pp_Out, size_t vp_Size, const t_MsgHeader* pp_Msg, size_t vp_Offset, size_t vp_Field) {
  // A message that ends before the field gives 0 instead of wrapping below zero. With a length of
  // 20 and the field at 12, eight bytes remain, which the field size, the first NUL and the output
  // size may each cut further.
  size_t n = pp_Msg->v_Length > vp_Offset ? pp_Msg->v_Length - vp_Offset : 0;
  if (n > vp_Field) n = vp_Field;
  const char* s = reinterpret_cast<const char*>(pp_Msg) + vp_Offset;
  // The search stays within those n bytes, because the text in the message need not be terminated.
  const void* z = std::memchr(s, 0, n);
  if (z != nullptr) n = static_cast<size_t>(static_cast<const char*>(z) - s);
  // Leaves room for the terminator; vp_Size must be at least 1.
  if (n >= vp_Size) n = vp_Size - 1;
  std::memcpy(pp_Out, s, n);
  pp_Out[n] = '\0';
}

// Empties the whole edit buffer first, so that nothing from an earlier entry is left beside the
// new text.
void Entry1(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

void ClearCounters() { gs_ByteCount = {}; }

}  // namespace

void at0_0init() {
  gv_AtState = AT_STATE_INACTIVE;
  gv_ComType = AT_COM_NONE;
  gv_CounterType = AT_COUNTER_NONE;
  gv_DisturbDisplay = true;
  ClearCounters();
  ga_PhoneNumber[0] = '\0';
}

void at0_1bs(const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case AT_REQ_SWITCH_OFF:
      Send(MAPI_ATP_SWITCH_OFF_REQ);
      break;
    case AT_REQ_KILL_COM: {
      t_atp_KillComReq r{};
      r.v_ComId = gv_ComId;
      // Parameter 2 rejects the call and any other value ends the connection. The connection is
      // the one last named by the connection information.
      r.v_KillType = pp_Mcc->v_attrib3 == 2 ? AT_KILL_REJECT : AT_KILL_END;
      Send(MAPI_ATP_KILL_COM_REQ, r);
      break;
    }
    case AT_REQ_DISCONNECT_RSP:
      Send(MAPI_ATP_DISCONNECT_RSP);
      lk4_BackLight(0, 0, true);
      break;
    case AT_REQ_CONNECT_RSP:
      Send(MAPI_ATP_CONNECT_RSP);
      break;
    case AT_REQ_CONNECT_RJT: {
      t_atp_CauseMsg r{};
      r.v_CauseSelect = k_RejectCauseSelect;
      r.v_Cause = k_RejectCause;
      Send(MAPI_ATP_CONNECT_RJT, r);
      break;
    }
    case AT_REQ_PERMISSION_RSP: {
      t_atp_GetPermissionRsp r{};
      r.v_InhibitActions = static_cast<u8>(pp_Mcc->v_attrib3);
      Send(MAPI_ATP_GET_PERMISSION_RSP, r);
      break;
    }
    default:
      break;
  }
}

void at0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  // Of all the replies, the kill request's error alone is handled; confirmations change nothing
  // here.
  if (pp_Mcc->v_attrib2 != AT_REQ_KILL_COM || v_msgtyp != LK_MSG_ERR) return;
  const t_MsgHeader* pl_Msg = Header(v_inparam);
  // The causes start at zero, so a message that is too short still leads to an error text in the
  // edit buffer.
  u8 vl_Select = 0, vl_Cause = 0;
  if (Holds(pl_Msg, offsetof(t_atp_MapiKillComErr, v_Cause) + 1)) {
    const auto* pl_Err = reinterpret_cast<const t_atp_MapiKillComErr*>(pl_Msg);
    vl_Select = pl_Err->v_CauseSelect;
    vl_Cause = pl_Err->v_Cause;
  }
  Entry1(lk2_13ErrorText(MAPI_ATP_KILL_COM_ERR, vl_Select, vl_Cause, SG_AT));
}

void at0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  const t_MsgHeader* pl_Msg = Header(v_inparam);
  switch (pp_Mcc->v_attrib2) {
    case AT_IP_COM_INFO: {
      // The fixed fields must be complete, but the text after them may be short or absent, which
      // leaves ga_PhoneNumber shortened or empty. If the check fails, the values of the previous
      // connection stand.
      if (!Holds(pl_Msg, offsetof(t_atp_MapiComInfoInd, a_ComInfo))) break;
      const auto* pl_Ind = reinterpret_cast<const t_atp_MapiComInfoInd*>(pl_Msg);
      gv_ComId = pl_Ind->v_ComId;
      gv_ComType = pl_Ind->v_ComType;
      gv_CounterType = pl_Ind->v_CounterType;
      CopyText(ga_PhoneNumber, sizeof ga_PhoneNumber, pl_Msg, offsetof(t_atp_MapiComInfoInd, a_ComInfo),
               ATP_COM_INFO_SIZE);
      break;
    }
    case AT_IP_BYTE_COUNT: {
      // Both counters are needed, so a short record leaves the previous counts as they were.
      if (!Holds(pl_Msg, sizeof(t_atp_MapiByteCountInd))) break;
      const auto* pl_Ind = reinterpret_cast<const t_atp_MapiByteCountInd*>(pl_Msg);
      gs_ByteCount.v_TxBytes = pl_Ind->v_TxByteCounter;
      gs_ByteCount.v_RxBytes = pl_Ind->v_RxByteCounter;
      break;
    }
    case AT_IP_SPEECH_CALL: {
      // The number for the call module's dialling: an empty one dials nothing.
      char al_Number[sizeof(t_atp_ExternSpeechOutgoingCallInd::a_PhoneNumber)] = "";
      if (Holds(pl_Msg, offsetof(t_atp_ExternSpeechOutgoingCallInd, a_PhoneNumber) + 1))
        CopyText(al_Number, sizeof al_Number, pl_Msg, offsetof(t_atp_ExternSpeechOutgoingCallInd, a_PhoneNumber),
                 sizeof al_Number);
      // Runs for a short message too: the empty text replaces whatever the edit buffer held, so an
      // old number cannot be dialled by mistake.
      Entry1(al_Number);
      break;
    }
    default:  // the disconnection carries nothing the module keeps
      break;
  }
}

bool at0_4if(u32, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case AT_IF_STATE: return gv_AtState == v;
    case AT_IF_COUNTER_TYPE: return gv_CounterType == v;
    case AT_IF_COM_TYPE: return gv_ComType == v;
    // The flag turns into 0 or 1 before the comparison, so a parameter above 1 matches neither
    // state.
    case AT_IF_DISTURB_DISPLAY: return static_cast<u16>(gv_DisturbDisplay) == v;
    case AT_IF_TIMER_START: return gv_timer_start_state == v;
    // This condition ignores the parameter and asks the call module's flag instead.
    case AT_IF_AT_CALL_SCREEN: return CheckInAtCallState();
    default: return false;
  }
}

void at0_5task(const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case AT_TASK_SET_STATE:
      gv_AtState = static_cast<u8>(v);
      break;
    case AT_TASK_CLEAR_COUNTERS:
      ClearCounters();
      break;
    case AT_TASK_BUFFER_ONE:
      Entry1("1");
      break;
    case AT_TASK_SHOW_COM_TEXT: {
      // Clears the area first, since a shorter text would leave the end of a longer one on the
      // screen.
      FillScreenInvalid(0, 40, 128, 20, 0xFFFF);
      char al_Text[AT_COM_TEXT_SIZE];
      // The "%s" keeps percent signs in the received text from being taken as formats. Both
      // buffers have the same size, so nothing is cut and n is the true length, at most 160.
      const int n = std::snprintf(al_Text, sizeof al_Text, "%s", ga_PhoneNumber);
      lk4_10WriteWindow1(2, 40, 126, 16, 7, al_Text, n, 1, 1, 0, 0, 0);
      break;
    }
    case AT_TASK_RESET_COM:
      // Forgets the connection but leaves gv_AtState alone; the script sets that with its own
      // action.
      gv_CounterType = AT_COUNTER_NONE;
      gv_ComType = AT_COM_NONE;
      ClearCounters();
      ga_PhoneNumber[0] = '\0';
      break;
    case AT_TASK_DISTURB_DISPLAY:
      gv_DisturbDisplay = v != 0;
      break;
    case AT_TASK_MELODY:
      // Parameters 0 and 1 start melodies 71 and 72; anything higher is ignored.
      if (v <= 1) hmel1_20SendStartMessage(static_cast<u8>(71 + v), k_MelodyLevel, k_MelodyPriority, 0, 0, 0);
      break;
    case AT_TASK_TIMER_START:
      gv_timer_start_state = static_cast<u8>(v);
      break;
    default:
      break;
  }
}
