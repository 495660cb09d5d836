// Deferred messages: up to 20 messages a script could not take yet, kept
// referenced and handed out again in arrival order.
#include <cstring>

#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

// Keeps messages that could not be handled yet in a flat table and returns them later, oldest
// acceptable one first. lk5_0StoreMsg fills the first empty slot and takes a reference on the
// message's memory; lk5_1GetStoredMsg copies out the first entry that Passes accepts and marks it
// restored. That mark defers the release: lk5_2FreeRestoredMsg drops the entry on the next get or
// new store, unless the same message is stored again first. A zero v_Inparam means an empty slot,
// and the extra last slot stays empty.
t_StoredMsgInfo a_StoredMsgInfoTable[LK_NB_STORED_MSG + 1];

namespace {

constexpr u8 k_ProcessSpc = PROCESS_SPC;
constexpr u8 k_ProcessStk = PROCESS_STK;
constexpr u8 k_ProcessMms = PROCESS_MMS;

void Clear(t_StoredMsgInfo& rp_Entry) { std::memset(&rp_Entry, 0, sizeof rp_Entry); }

bool IsKey(const t_mes& rp_Mes) { return !rp_Mes.v_IsTimer && rp_Mes.v_OperationType == APPI_EDP_KEY_INFO_IND; }

// The user-event rule of the running user-event wait.
bool PassesUserEvent(const t_mes& rp_Mes) {
  if (IsKey(rp_Mes)) return true;
  const t_mcc* pl_Wait = gs_look.s_me.p_mcc;
  if (pl_Wait == nullptr) return true;
  // Walks back through the user-event, timer and key instructions placed directly before the wait,
  // stopping at the first other instruction. Entries whose v_attrib1 is 4 cannot accept the
  // message.
  for (const t_mcc* p = pl_Wait - 1;; --p) {
    const u8 vl_Op = p->v_ctrl_code;
    if (vl_Op != MCC_USER_EVENT && vl_Op != MCC_USER_TIMER && vl_Op != MCC_USER_KEY) break;
    if (p->v_attrib1 == 4) continue;
    if (vl_Op == MCC_USER_EVENT && !rp_Mes.v_IsTimer && p->v_attrib2 == rp_Mes.v_OperationType) return true;
    if (vl_Op == MCC_USER_TIMER && rp_Mes.v_IsTimer &&
        (static_cast<u32>(p->v_attrib2) << 16 | p->v_attrib3) == rp_Mes.v_TimerID)
      return true;
  }
  // Nothing listed matched, so the wait's own v_attrib1 decides: 4 refuses the message, which
  // stays stored, and other values accept it.
  return pl_Wait->v_attrib1 != 4;
}

bool Passes(const t_mes& rp_Mes, u16 vp_Mask) {
  u16 m = static_cast<u16>(vp_Mask & ~LK_RESTORE_BUSY);
  const t_me& rl_Me = gs_look.s_me;
  const u16 vl_Op = rp_Mes.v_OperationType;
  const u8 vl_From = rtk_IdentityProcess(rp_Mes.s_Transmitter);
  const bool vl_Ind = rp_Mes.v_MessageType == LK_MSG_IND;
  bool vl_Pass;
  // A reply wait takes its awaited reply only, whatever its mask says.
  if (rl_Me.v_State == MCC_BSRP_S) m = 0xFFFF;
  switch (m) {
    case LK_MSG_CNF:
      vl_Pass = rp_Mes.v_MessageType == LK_MSG_CNF || rp_Mes.v_MessageType == LK_MSG_ERR;
      break;
    case LK_RESTORE_CALL_IND:
      vl_Pass = vl_Ind && vl_From == k_ProcessSpc;
      break;
    case LK_RESTORE_IND:
      vl_Pass = vl_Ind && vl_Op != lkop::APPI_PAP_BAT_FIELD_STATUS_IND &&
                !(vl_Op == APPI_STK_NOTIFICATION_IND && rl_Me.p_mcc != nullptr && rl_Me.p_mcc->v_attrib1 == 5 &&
                  rl_Me.p_mcc->v_attrib2 == 2);
      break;
    case LK_RESTORE_USER_EVENT:
      vl_Pass = PassesUserEvent(rp_Mes);
      break;
    case 0xFFFF:
      vl_Pass = lk_CheckBsrpMsg(&rp_Mes, rl_Me.p_mcc);
      break;
    default:
      vl_Pass = (rp_Mes.v_MessageType & m) != 0;
      break;
  }
  if (!vl_Pass) return false;
  // Tests the caller's mask because m may have become 0xFFFF, whose set bit 0x100 would refuse
  // PROCESS_STK messages in a reply wait.
  if ((vp_Mask & 0x100) != 0 && vl_From == k_ProcessStk) return false;
  if (m != LK_RESTORE_USER_EVENT && FolderCloseId == 0 && vl_From == k_ProcessMms) {
    // Takes bits 3 to 7 of the operation type: 0x13 gives 2 and is refused here, 0x1B gives 3 and
    // goes on.
    const u8 vl_Primitive = static_cast<u8>(vl_Op >> 3 & 0x1F);
    if (vl_Primitive == 0 || vl_Primitive == 1 || vl_Primitive == 2 || vl_Primitive == 4) return false;
  }
  if ((gs_look.v_flag & FL_INCALL) != 0 && vl_Op == lkop::MOBI_CLK_ALARM_EVENT_IND) {
    if (rl_Me.v_State == MCC_ZERO_S) return false;
    if (rl_Me.v_State == MCC_EDIT_S && gs_Editor.v_Started && gs_Editor.v_Editor == ED_SS_INCALL) return false;
  }
  return true;
}

}  // namespace

void lk5_2FreeRestoredMsg() {
  for (u8 i = 0; i < LK_NB_STORED_MSG; ++i) {
    t_StoredMsgInfo& rl_Entry = a_StoredMsgInfoTable[i];
    if (rl_Entry.s_mes.v_Inparam != 0 && rl_Entry.v_Restored) {
      RtkReleaseMemory(rtk_U32ToPtr(rl_Entry.s_mes.v_Inparam));
      Clear(rl_Entry);
    }
    if (rl_Entry.s_mes.v_Inparam == 0) {
      // Closes the gap while keeping arrival order. With A, B, C and B restored, C moves to slot
      // 1, then the emptied slot 2 pulls from slot 3, and so on; the spare slot makes i + 1 valid
      // at the end.
      rl_Entry = a_StoredMsgInfoTable[i + 1];
      Clear(a_StoredMsgInfoTable[i + 1]);
    }
  }
}

void lk5_0StoreMsg(const t_mes* pp_Mes) {
  if (pp_Mes->v_IsTimer || pp_Mes->v_Inparam == 0) return;
  for (u8 i = 0; i < LK_NB_STORED_MSG; ++i) {
    t_StoredMsgInfo& rl_Entry = a_StoredMsgInfoTable[i];
    // Must run before lk5_2FreeRestoredMsg, which would release this entry. Clearing the mark
    // keeps the message's old place and its existing reference, so no second link is taken.
    if (rl_Entry.v_Restored && rl_Entry.s_mes.v_Inparam == pp_Mes->v_Inparam &&
        rl_Entry.s_mes.v_OperationType == pp_Mes->v_OperationType) {
      rl_Entry.v_Restored = false;
      return;
    }
  }
  lk5_2FreeRestoredMsg();
  for (u8 i = 0; i < LK_NB_STORED_MSG; ++i) {
    t_StoredMsgInfo& rl_Entry = a_StoredMsgInfoTable[i];
    if (rl_Entry.s_mes.v_Inparam != 0) continue;
    rl_Entry.s_mes = *pp_Mes;
    rl_Entry.v_Restored = false;
    RtkLinkMemory(rtk_U32ToPtr(pp_Mes->v_Inparam));
    return;
  }
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "lk5_0StoreMsg(%x) Name (%s) Order(%d)", pp_Mes->v_OperationType,
                pp_Mes->p_DebugString != nullptr ? pp_Mes->p_DebugString : "", LK_NB_STORED_MSG);
}

u32 lk5_1GetStoredMsg(u16 vp_MessageType, t_mes* pp_Mes) {
  lk5_2FreeRestoredMsg();
  u32 vl_Found = 0;
  for (u8 i = 0; i < LK_NB_STORED_MSG; ++i) {
    t_StoredMsgInfo& rl_Entry = a_StoredMsgInfoTable[i];
    if (rl_Entry.s_mes.v_Inparam == 0 || rl_Entry.v_Restored || !Passes(rl_Entry.s_mes, vp_MessageType)) continue;
    *pp_Mes = rl_Entry.s_mes;
    // The table's reference remains held after the return. Without a match, pp_Mes is left
    // untouched and the result is 0.
    rl_Entry.v_Restored = true;
    vl_Found = rl_Entry.s_mes.v_Inparam;
    break;
  }
  if (gs_look.v_UpdateIdleScreen) gs_look.v_UpdateIdleScreenStore = true;
  return vl_Found;
}

void lk5_3DeleteAllStoredMsg() {
  for (t_StoredMsgInfo& rl_Entry : a_StoredMsgInfoTable) {
    if (rl_Entry.s_mes.v_Inparam != 0) RtkReleaseMemory(rtk_U32ToPtr(rl_Entry.s_mes.v_Inparam));
    rl_Entry.s_mes.v_Inparam = 0;
    rl_Entry.v_Restored = false;
  }
}
