// Replies of the security supervisor and the privacy list.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "lk5menu.h"
#include "sec0int.h"
#include "spvseci.h"
#include "tipc.h"

// Checks a supervisor reply against the row its request code selects, then copies out the fields
// and passes status and tries to sec1_0PinStatus. The caller learns whether it was a confirmation,
// an error or unusable; on an error this variable and gv_Cause hold the reason for the text. The
// privacy list is turned into bits separately.
u8 gv_SecLastCauseSelect;

namespace {

enum : u16 { CNF_END = offsetof(t_spe_AppiPinCnf, v_PinTries) + 1, ERR_END = offsetof(t_spe_AppiPinErr, v_UnbckCounter) + 1,
             STATUS_END = offsetof(t_acc_PinStatusCnf, a_PinList) + offsetof(t_spe_PinStatus, v_PinTries) + 1 };

template <typename T>
T Body(const t_MsgHeader* pp_Msg) {
  // Starting from zeros, a message shorter than T leaves its missing fields at 0, and no byte past
  // v_Length is read.
  T t{};
  std::memcpy(&t, pp_Msg, pp_Msg->v_Length < sizeof t ? pp_Msg->v_Length : sizeof t);
  return t;
}

bool Long(const t_MsgHeader* pp_Msg, u16 vp_End) {
  if (pp_Msg->v_Length >= vp_End) return true;
  din3_0GeneralDefense(2, SEC_GD_REPLY_TOO_SHORT);
  return false;
}

}  // namespace

u8 sec2_0ApplyReply(u16 vp_Code, const t_MsgHeader* pp_Msg) {
  // Request 9 has no row of its own and shares the verify row 4.
  const t_ce vl_Row = vp_Code == SEC_REQ_VERIFY_PASSWORD ? ga_sec_cnf_err_tab[SEC_REQ_VERIFY]
                      : vp_Code < SEC_NB_CNF_ERR       ? ga_sec_cnf_err_tab[vp_Code]
                                                        : t_ce{0, 0};
  const u16 vl_Op = pp_Msg->v_OperationType;
  // A zero v_err means the request has no error reply, so only its confirmation is accepted.
  if (vl_Row.v_cnf == 0 || (vl_Op != vl_Row.v_cnf && (vl_Row.v_err == 0 || vl_Op != vl_Row.v_err))) {
    din3_0GeneralDefense(2, SEC_GD_REPLY_UNEXPECTED);
    return SEC_REPLY_NONE;
  }
  if (vl_Op == APPI_SEC_PIN_STATUS_CNF) {
    if (!Long(pp_Msg, STATUS_END)) return SEC_REPLY_NONE;
    const auto c = Body<t_acc_PinStatusCnf>(pp_Msg);
    if (c.v_NbPin == 0) return SEC_REPLY_NONE;
    sec1_0PinStatus(c.a_PinList[0].v_PinId, c.a_PinList[0].v_PinStatus, c.a_PinList[0].v_PinTries, &gv_Pin1Tries,
                    &gv_Pin2Tries);
    return SEC_REPLY_CNF;
  }
  // A code operation's reply: the typed codes are no longer needed.
  sec1_9ClearCodes();
  if (vl_Op == vl_Row.v_cnf) {
    if (!Long(pp_Msg, CNF_END)) return SEC_REPLY_NONE;
    const auto c = Body<t_spe_AppiPinCnf>(pp_Msg);
    sec1_0PinStatus(c.v_PinId, c.v_Status, c.v_PinTries, &gv_Pin1Tries, &gv_Pin2Tries);
    // Unblocking enables the PIN again.
    if (vp_Code == 2) gv_Pin1Status = p_TipcSecInitSharedMemory->gv_Pin1Status_Slave = SEC_ENABLED;
    if (vp_Code == 3) gv_Pin2Status = p_TipcSecInitSharedMemory->gv_Pin2Status_Slave = SEC_ENABLED;
    // sec1_0PinStatus has published the received status, so the changed one is published again.
    if (vp_Code == 2 || vp_Code == 3) Tipc10_PublishSecurityRecord();
    return SEC_REPLY_CNF;
  }
  if (!Long(pp_Msg, ERR_END)) return SEC_REPLY_NONE;
  const auto e = Body<t_spe_AppiPinErr>(pp_Msg);
  gv_SecLastCauseSelect = e.v_CauseSelect;
  gv_Cause = e.v_Cause;
  sec1_0PinStatus(e.v_PinId, e.v_Status, e.v_PinTries, &gv_Pin1Tries, &gv_Pin2Tries);
  return SEC_REPLY_ERROR;
}

u8 sec2_1PrivacyBits(const List_t* pp_List) {
  if (pp_List == nullptr || pp_List->pList == nullptr) return 0;
  u8 vl_Bits = 0;
  // Marks at positions 1 and 3 give 0x20 | 0x80 = 0xA0; rows past the seventh have no bit.
  for (u16 i = 0; i < pp_List->NumberOfList && i < SEC_NB_PRIVACY_ITEMS; ++i)
    if (pp_List->pList[i].state != 0) vl_Bits |= ka_PrivacyBit[i];
  return vl_Bits;
}
