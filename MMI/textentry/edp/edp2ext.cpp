// External activation: the password and call-barring actions the MMI asks
// for with the current editor's string, sent straight to the security and
// supplementary-service supervisors; the codes saved between the steps of
// a change.
#include <algorithm>
#include <cstring>

#include "edp0int.h"
#include "rtkpool.h"
#include "sec.h"
#include "spvseci.h"
#include "spvssi.h"

namespace {

// Carries out password and call-barring actions on the text of the current editor.
// edp2_1StartActivationExterne reads the action from a message and either sends a request at once
// or keeps the text for a later step. A change takes several messages: EDP_SAVE_OLD allocates
// p_ParserData, the two new codes are added to it, and the closing change, unblock or register
// action uses the block and frees it. A code too long for its request field sets gv_GsmStringError
// and no request is sent.
enum : u8 { SS_PASSWORD_SIZE = 5, RESTRICTION_SS = 3, SS_ALL_BARRING = 0x90, BS_NONE = 255 };
enum : u8 { SAVED_OLD = 1, SAVED_NEW1 = 2, SAVED_NEW2 = 4 };
enum : u16 { PIN_REQ_SIZE = 24, PIN_CHANGE_SIZE = 40, SS_REQ_SIZE = 20, SS_REGISTER_SIZE = 32 };

// The scan stops at the field's size, and one byte must remain for the terminator: a field of 5
// takes "1234" but not "12345".
bool Fits(const char* pp_Code, size_t vp_Field) { return strnlen(pp_Code, vp_Field) < vp_Field; }

// Copies a code into its request field; false (and nothing sent) when it
// would not fit with its terminator.
bool PutCode(char* pp_Field, size_t vp_Size, const char* pp_Code) {
  if (!Fits(pp_Code, vp_Size)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return false;
  }
  std::memcpy(pp_Field, pp_Code, std::strlen(pp_Code) + 1);
  return true;
}

template <typename T>
void Send(T* pp_Msg, t_OperationType vp_Op, t_ProcessName vp_To) {
  edp2_51NoDiffAppiMessages(vp_Op, &pp_Msg->s_Header, vp_To);
}

void SendPin(t_OperationType vp_Op, u8 vp_PinId, const char* pp_Code) {
  // The length is tested before the message is allocated, so a refusal leaves no block to release.
  // PutCode's result can then be ignored, provided SPE_CODE_SIZE matches the message field.
  if (!Fits(pp_Code, SPE_CODE_SIZE)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return;
  }
  auto* m = rtk_NewMsg<t_spe_AppiPinReq>(PIN_REQ_SIZE);
  if (m == nullptr) return;
  m->v_PinId = vp_PinId;
  PutCode(m->a_PinCode, sizeof m->a_PinCode, pp_Code);
  Send(m, vp_Op, PROCESS_SPE);
}

void SendSsPassword(const char* pp_Code) {
  if (!Fits(pp_Code, SS_PASSWORD_SIZE)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return;
  }
  auto* m = rtk_NewMsg<t_sps_AppiGetPasswordRsp>(SS_REQ_SIZE);
  if (m == nullptr) return;
  PutCode(m->a_Password, sizeof m->a_Password, pp_Code);
  Send(m, APPI_SS_GET_PASSWORD_RSP, PROCESS_SPS);
}

void SendBarring(u8 vp_Action, const char* pp_Code) {
  const t_edp_BarringAction* b = a_edp_BarringActions;
  while (b->v_Action != EDP_MAX_ACTION && b->v_Action != vp_Action) ++b;
  // An action number without a row in the table ends here and sends nothing.
  if (b->v_Action == EDP_MAX_ACTION) return;
  if (!Fits(pp_Code, SS_PASSWORD_SIZE)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return;
  }
  auto* m = rtk_NewMsg<t_upv_AppiActivationReq>(SS_REQ_SIZE);
  if (m == nullptr) return;
  m->v_RestrictionCmd = RESTRICTION_SS;
  m->v_SsCode = b->v_SsCode;
  // The table writes 0 where no single basic service is meant, and the request carries 255 for
  // that; a value such as 11 goes out unchanged.
  m->v_BasicServiceCode = b->v_BasicService == 0 ? u8{BS_NONE} : static_cast<u8>(b->v_BasicService);
  PutCode(m->a_Password, sizeof m->a_Password, pp_Code);
  Send(m, edp2_IsBarringActivation(vp_Action) ? APPI_SS_ACTIVATION_REQ : APPI_SS_DEACTIVATION_REQ, PROCESS_SPS);
}

// ---- saved codes
void ReleaseSaved() {
  if (p_edp_Data->p_ParserData != nullptr) RtkReleaseMemory(p_edp_Data->p_ParserData);
  // Clearing the pointer makes a second call harmless and lets the later steps see that no change
  // is under way.
  p_edp_Data->p_ParserData = nullptr;
}

// A code that does not fit its saved field is not kept, and marked.
void Save(char (&rp_Field)[EDP_SAVED_CODE_SIZE], u8 vp_Bit, const char* pp_Code) {
  // The block must already exist, so callers test p_ParserData first. The mark in v_TooLong
  // outlasts the emptied field and stops the final request, until a fitting code saved in the same
  // field clears its bit.
  t_edp_ParserDef* d = p_edp_Data->p_ParserData;
  if (Fits(pp_Code, sizeof rp_Field)) {
    std::memcpy(rp_Field, pp_Code, std::strlen(pp_Code) + 1);
    d->v_TooLong = static_cast<u8>(d->v_TooLong & ~vp_Bit);
  } else {
    std::memset(rp_Field, 0, sizeof rp_Field);
    d->v_TooLong = static_cast<u8>(d->v_TooLong | vp_Bit);
  }
}

void SendRegisterPassword(const t_edp_ParserDef& d) {
  // The saved fields also serve the PIN change, so each code is measured again against the
  // five-byte password field: "12345" is refused here even if Save kept it.
  if (d.v_TooLong != 0 || !Fits(d.v_OldPin, SS_PASSWORD_SIZE) || !Fits(d.v_New1Pin, SS_PASSWORD_SIZE) ||
      !Fits(d.v_New2Pin, SS_PASSWORD_SIZE)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return;
  }
  auto* m = rtk_NewMsg<t_upv_AppiRegisterPasswordReq>(SS_REGISTER_SIZE);
  if (m == nullptr) return;
  m->v_RestrictionCmd = RESTRICTION_SS;
  m->v_SsCode = SS_ALL_BARRING;
  PutCode(m->a_Password, sizeof m->a_Password, d.v_OldPin);
  PutCode(m->a_NewPassword1, sizeof m->a_NewPassword1, d.v_New1Pin);
  PutCode(m->a_NewPassword2, sizeof m->a_NewPassword2, d.v_New2Pin);
  Send(m, APPI_SS_REGISTER_PASSWORD_REQ, PROCESS_SPS);
}

}  // namespace

// The result is never null, so callers can measure it directly. It points into the editor's own
// string, not to a copy, which is why codes needed in a later step have to be saved.
const char* edp1_200GetEditedResult(t_RtkObject*) {
  if (p_edp_Data == nullptr) return "";
  const s8 i = p_edp_Data->v_CurrentEditorInd;
  if (i < 0 || i >= EDP_NB_EDITORS) return "";
  const t_edp_EditorDef& e = p_edp_Data->s_edp_Editor[i];
  return e.v_EditorType != EDP_NOT_EDIT && e.p_EditResult != nullptr ? e.p_EditResult : "";
}

void edp2_51NoDiffAppiMessages(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, t_ProcessName vp_To) {
  pp_Msg->v_Broadcasting = 0;
  // A message that could not be sent still belongs to this side and is released here. Callers must
  // not touch it after this call in either case.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, vp_To), vp_Op,
                              &pp_Msg->s_FsmHeader) != RTK_OK)
    RtkReleaseMemory(pp_Msg);
}

bool edp2_200SendChangePasswordReq(u8 vp_Action, const char* pp_Old, const char* pp_New1, const char* pp_New2) {
  const t_edp_PinRequest* r = a_edp_PinRequests;
  while (r->v_Action != EDP_MAX_ACTION && r->v_Action != vp_Action) ++r;
  if (r->v_Action == EDP_MAX_ACTION) return false;
  if (!Fits(pp_Old, SPE_CODE_SIZE) || !Fits(pp_New1, SPE_CODE_SIZE) || !Fits(pp_New2, SPE_CODE_SIZE)) {
    gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
    return false;
  }
  auto* m = rtk_NewMsg<t_spe_AppiPinChangeReq>(PIN_CHANGE_SIZE);
  if (m == nullptr) return false;
  m->v_PinId = r->v_PinId;
  PutCode(m->a_OldPinCode, sizeof m->a_OldPinCode, pp_Old);
  PutCode(m->a_NewPinCode, sizeof m->a_NewPinCode, pp_New1);
  PutCode(m->a_New2PinCode, sizeof m->a_New2PinCode, pp_New2);
  Send(m, r->v_Operation, PROCESS_SPE);
  // True says that the request was built and passed on; a failed delivery is dealt with in
  // edp2_51NoDiffAppiMessages and does not show here.
  return true;
}

const t_OperationDescriptor* edp2_1StartActivationExterne(t_RtkObject* pp_Rcv) {
  if (p_edp_Data == nullptr || pp_Rcv->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Rcv->u_ReceivedObj.p_MessageAddress;
  // A message whose length equals the offset of v_Action ends just before that byte, so it must be
  // longer for the action to be read.
  if (m->v_Length <= offsetof(t_edp_AppiActivationInd, v_Action)) return nullptr;
  const u8 vl_Action = reinterpret_cast<const t_edp_AppiActivationInd*>(m)->v_Action;
  const char* s = edp1_200GetEditedResult(pp_Rcv);
  t_edp_ParserDef* d = p_edp_Data->p_ParserData;
  switch (vl_Action) {
    case EDP_VERIFY_PASSWD: SendPin(APPI_SEC_PIN_VERIFY_REQ, 3, s); break;
    case EDP_VERIFY_PIN1: SendPin(APPI_SEC_PIN_VERIFY_REQ, 1, s); break;
    case EDP_VERIFY_PIN2: SendPin(APPI_SEC_PIN_VERIFY_REQ, 2, s); break;
    case EDP_ENABLE_PIN1: SendPin(APPI_SEC_PIN_ENABLE_REQ, 1, s); break;
    case EDP_DISABLE_PIN1: SendPin(APPI_SEC_PIN_DISABLE_REQ, 1, s); break;
    case EDP_UNBLOCK_PUK_1:
    case EDP_UNBLOCK_PUK_2:
    case EDP_CHANGE_PIN_1:
    case EDP_CHANGE_PIN_2:
      if (d == nullptr) break;
      if (d->v_TooLong != 0)
        gv_GsmStringError = EDP_GSM_STR_TOO_LONG;
      else
        edp2_200SendChangePasswordReq(vl_Action, d->v_OldPin, d->v_New1Pin, d->v_New2Pin);
      // The block goes back even when the codes were refused, so another attempt has to start
      // again with EDP_SAVE_OLD.
      ReleaseSaved();
      break;
    case EDP_SEND_SS_PASSWORD: SendSsPassword(s); break;
    case EDP_REGISTER_BARRING_CODE:
      if (d == nullptr) break;
      SendRegisterPassword(*d);
      ReleaseSaved();
      break;
    case EDP_SAVE_OLD:
      // A block left by an unfinished change goes back first.
      ReleaseSaved();
      d = static_cast<t_edp_ParserDef*>(RtkGetMemory(sizeof(t_edp_ParserDef)));
      if (d == nullptr) break;
      // Clearing the block sets v_TooLong to 0 and makes codes not yet saved read as empty
      // strings.
      std::memset(d, 0, sizeof *d);
      p_edp_Data->p_ParserData = d;
      Save(d->v_OldPin, SAVED_OLD, s);
      break;
    case EDP_SAVE_NEW1:
      if (d != nullptr) Save(d->v_New1Pin, SAVED_NEW1, s);
      break;
    case EDP_SAVE_NEW2:
      // The MMI waits for the answer: without saved codes they cannot match.
      if (d != nullptr) {
        Save(d->v_New2Pin, SAVED_NEW2, s);
        // An overlong code leaves an empty field, so comparing the strings alone would match it
        // with a code really left empty; the differing marks catch that. If both are overlong they
        // count as equal here, and v_TooLong stops the later request.
        gv_PinMismatch = ((d->v_TooLong & SAVED_NEW1) != 0) != ((d->v_TooLong & SAVED_NEW2) != 0) ||
                         std::strcmp(d->v_New1Pin, d->v_New2Pin) != 0;
      } else {
        gv_PinMismatch = 1;
      }
      // The confirmation follows the setting of gv_PinMismatch, so its receiver finds the result
      // of this comparison. It is sent without saved codes too.
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_EDP), m->s_Transmitter, APPI_EDP_ACTIVATION_EXT_CNF);
      break;
    case EDP_ABORT_PIN: ReleaseSaved(); break;
    default:
      if (vl_Action >= EDP_BAOC_ALL && vl_Action <= EDP_CANCEL_BAR_ALL_LINE2) SendBarring(vl_Action, s);
      break;
  }
  return nullptr;
}
