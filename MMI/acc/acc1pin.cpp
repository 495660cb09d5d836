// PIN status indications and the emergency-number answer.
#include <cstring>

#include "acc0app.h"
#include "din3gd.h"
#include "sec.h"
#include "spc.h"

namespace {
enum : u8 { STATUS_REQUIRED = 0x82, ACC_CAUSE_SELECT_CARD_DRIVER = 0x48 };
enum : u16 { LIST_AT = offsetof(t_acc_PinStatusCnf, a_PinList) };
}  // namespace

// The count byte must lie inside the message before it is read, and the entries it announces must
// fit too. A count of 2 needs LIST_AT plus two entries; a count of 0 is valid.
bool acc1_3PinStatusValid(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr || pp_Msg->v_Length <= offsetof(t_acc_PinStatusCnf, v_NbPin)) return false;
  const u8 vl_Nb = reinterpret_cast<const u8*>(pp_Msg)[offsetof(t_acc_PinStatusCnf, v_NbPin)];
  return vl_Nb <= ACC_NB_PINS && pp_Msg->v_Length >= LIST_AT + vl_Nb * sizeof(t_spe_PinStatus);
}

// The caller's statuses change only for codes the message names; the others keep their values.
bool acc1_0pin_status(u32 p_InParam, u8* p_Pin1Status, u8* p_Puk1Status) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(p_InParam);
  if (!acc1_3PinStatusValid(pl_Msg)) return false;
  t_acc_PinStatusCnf c{};
  // Copies no more than either side holds; a shorter message leaves the rest zero.
  std::memcpy(&c, pl_Msg, pl_Msg->v_Length < sizeof c ? pl_Msg->v_Length : sizeof c);
  bool vl_None = true;
  for (u8 i = 0; i < c.v_NbPin; ++i) {
    const t_spe_PinStatus& e = c.a_PinList[i];
    switch (e.v_PinId) {
      case SEC_PIN1:
        *p_Pin1Status = e.v_PinStatus == STATUS_REQUIRED ? u8{SEC_ENABLED} : sec1_8KnownStatus(e.v_PinStatus);
        vl_None = false;
        break;
      // The PIN2 status is not stored, but its entry still shows that the checks go on.
      case SEC_PIN2: vl_None = false; break;
      case SEC_PHONE_PASSWORD:
        gv_PhoneLock = e.v_PinStatus;
        vl_None = false;
        break;
      case SEC_PUK1:
        *p_Puk1Status = sec1_8KnownStatus(e.v_PinStatus);
        vl_None = false;
        break;
      default: break;
    }
  }
  // No known code, which includes an empty list, ends the start-up checks.
  if (vl_None) {
    LockCheckId = 0;
    SPE_LockCheckEndId = 1;
  }
  return vl_None;
}

u8 acc1_2EmergencyAnswer(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr || pp_Msg->v_OperationType != APPI_CALL_CHECK_EMERGENCY_CNF ||
      pp_Msg->v_Length < offsetof(t_spc_AppiCheckEmergencyCnf, v_EmergencyStatus) + 1) {
    din3_0GeneralDefense(2, ACC_GD_ANSWER_BAD);
    return 0;
  }
  t_spc_AppiCheckEmergencyCnf c{};
  std::memcpy(&c, pp_Msg, sizeof c < pp_Msg->v_Length ? sizeof c : pp_Msg->v_Length);
  const char* pl_Number = c.s_CalledNumber.a_PhoneNumber;
  // The count is bounded because the number may fill its field without a terminator. An answer to
  // an earlier question differs from the number asked last and gives 0.
  if (strnlen(pl_Number, sizeof c.s_CalledNumber.a_PhoneNumber) >= sizeof ga_acc_EmergencyAsked ||
      std::strncmp(pl_Number, ga_acc_EmergencyAsked, sizeof ga_acc_EmergencyAsked) != 0)
    return 0;
  return c.v_EmergencyStatus == 1 ? 1 : 0;
}

bool acc1_4CardFailed(const t_MsgHeader* pp_Msg) {
  if (pp_Msg == nullptr || pp_Msg->v_Length < offsetof(t_acc_AppiErrorInd, v_CauseSelect) + 1) {
    din3_0GeneralDefense(2, ACC_GD_IND_TOO_SHORT);
    return false;
  }
  t_acc_AppiErrorInd e{};
  // Only the part up to the cause select is needed, so a longer message is cut there.
  std::memcpy(&e, pp_Msg, offsetof(t_acc_AppiErrorInd, v_CauseSelect) + 1);
  return e.v_CauseSelect == ACC_CAUSE_SELECT_CARD_DRIVER;
}
