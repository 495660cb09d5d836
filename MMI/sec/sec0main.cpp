// PIN security module: its data, the requests to the security supervisor,
// its replies, conditions and tasks.
#include <cstring>

#include "call.h"
#include "din3gd.h"
#include "look.h"
#include "phonebook.h"
#include "rapi.h"
#include "sec0int.h"
#include "settings.h"
#include "spvseci.h"
#include "upvi.h"

// Keeps the module's shared state and serves script rows: sec0_1bs sends a request, sec0_2rp
// applies the reply, sec0_4if tests a condition and sec0_5task runs an action. In these four,
// v_attrib2 of the t_mcc row picks the case, and conditions and tasks take their operand from
// v_attrib3. A typed code waits in edit-buffer entry 1 and input_pwd, and tasks copy it to and
// from the gv_ buffers between prompts.
u8 gv_Pin1Status, gv_Pin2Status, gv_Puk1Status, gv_Puk2Status;
u8 gv_PinMismatch, gv_GsmStringError;
u8 gv_Pin1Tries, gv_Pin2Tries, gv_Cause, gv_WhereToGo, gv_reg_new_pw_from, gv_PrivacyAll;
u16 gv_PinPuk_EnterState, gv_PrivacyFromSave;
u16 gv_PrivacyFrom, gv_PrivacyDuplPbFlag, gv_pb_from_idle;
u32 gv_RemainLockLevel;
char gv_PIN1[SEC_CODE_SIZE], gv_PIN2[SEC_CODE_SIZE], gv_Passwd[SEC_CODE_SIZE], gv_PUK1[SEC_CODE_SIZE],
    gv_PUK2[SEC_CODE_SIZE], gv_PIN1_new[SEC_CODE_SIZE], gv_PIN2_new[SEC_CODE_SIZE], gv_Passwd_new[SEC_CODE_SIZE];

namespace {

enum : u8 { CALL_ACTIVE_STATE = 5 };
enum : u16 { LK_SG_SEC_ERR_SERVICE = SG_SEC };

// Copy of a code: the 9 bytes cleared, at most 8 characters kept.
void CopyCode(char* pp_To, const char* pp_From) {
  // The target is emptied before the source is read, so the two must be different buffers. Copying
  // one byte less than the size leaves the last byte zero, so the code is always terminated; a
  // null source gives an empty code.
  std::memset(pp_To, 0, SEC_CODE_SIZE);
  if (pp_From != nullptr) std::strncpy(pp_To, pp_From, SEC_CODE_SIZE - 1);
}

const char* EditEntry1() {
  lk3_1SetEditBufferPosition(1);
  return lk3_3ReadEditBuffer();
}

bool ShorterThan(size_t vp_Length) {
  const char* pl_Text = EditEntry1();
  // A missing entry counts as too short, so a length check refuses it as well.
  return pl_Text == nullptr || std::strlen(pl_Text) < vp_Length;
}

// The request with the code of edit-buffer entry 1; nothing when the entry
// is missing or longer than a code (8 characters).
void SendVerify(u8 vp_PinId) {
  const char* pl_Code = EditEntry1();
  if (pl_Code == nullptr || std::strlen(pl_Code) >= SEC_CODE_SIZE) {
    din3_0GeneralDefense(2, SEC_GD_CODE_TOO_LONG);
    return;
  }
  auto* m = rtk_NewMsg<t_spe_AppiPinReq>(SEC_VERIFY_REQ_LENGTH);
  if (m == nullptr) return;
  m->v_PinId = vp_PinId;
  CopyCode(m->a_PinCode, pl_Code);
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPE, 0, APPI_SEC_PIN_VERIFY_REQ, &m->s_Header.s_FsmHeader);
}

void SendStatus(u8 vp_PinId) {
  auto* m = rtk_NewMsg<t_acc_PinStatusReq>(SEC_STATUS_REQ_LENGTH);
  if (m == nullptr) return;
  // One PIN per request, because sec2_0ApplyReply reads just the first entry of the reply's list.
  m->v_NbPin = 1;
  m->a_PinIdList[0] = vp_PinId;
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPE, 0, APPI_SEC_PIN_STATUS_REQ, &m->s_Header.s_FsmHeader);
}

// Edit buffer re-initialised with a saved code, which goes back into input_pwd.
void Restore(const char* pp_Code) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Code);
  CopyCode(input_pwd, pp_Code);
}

bool NoActiveCall() { return !cal4_3IsCallInState(CALL_ACTIVE_STATE); }

}  // namespace

void sec1_9ClearCodes() {
  for (char* p : {input_pwd, gv_PIN1, gv_PIN2, gv_Passwd, gv_PUK1, gv_PUK2, gv_PIN1_new, gv_PIN2_new, gv_Passwd_new})
    std::memset(p, 0, SEC_CODE_SIZE);
}

void sec0_0init() { gv_PinPuk_EnterState = 0; }

void sec0_1bs(const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case SEC_REQ_VERIFY:
      if (pp_Mcc->v_attrib3 == SEC_LOCK_BIT) {
        // The phone password only once the PIN is settled.
        if (gv_Pin1Status != SEC_ENABLED && gv_Pin1Status != SEC_BLOCKED) SendVerify(SEC_PHONE_PASSWORD);
      } else if (gv_Pin1Status == SEC_ENABLED) {
        // With PIN1 in another status nothing is sent for this row.
        SendVerify(SEC_PIN1);
      }
      break;
    case SEC_REQ_VERIFY_PASSWORD: SendVerify(SEC_PHONE_PASSWORD); break;
    case SEC_REQ_PIN2_STATUS: SendStatus(SEC_PIN2); break;
    case SEC_REQ_PUK2_STATUS: SendStatus(SEC_PUK2); break;
    default: break;
  }
}

void sec0_2rp(u32 v_inparam, u8, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  if (sec2_0ApplyReply(vl_Code, pl_Msg) == SEC_REPLY_ERROR) {
    lk3_0InitEditBuffer();
    lk3_1SetEditBufferPosition(1);
    // Only an error reply replaces the edit buffer; the cause fields used here were filled by
    // sec2_0ApplyReply just before.
    lk3_2WriteEditBuffer(lk2_13ErrorText(pl_Msg->v_OperationType, gv_SecLastCauseSelect, gv_Cause, SG_SEC));
  }
}

void sec0_3ip(u32, const t_mcc*) {}

bool sec0_4if(u32, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case 0: return gv_Puk1Status == v;
    case 1: return gv_Pin1Status == v;
    case 2: return gv_Pin2Status == v;
    case 3: return gv_Puk2Status == v;
    case 4: return gv_Pin1Tries == v;
    case 5: return gv_Pin2Tries == v;
    case 6: return gv_Cause == v;
    // True when at least v tries remain, so 3 also covers larger counts; cases 4 and 5 need the
    // exact count.
    case 7: return v <= gv_Pin1Tries;
    case 8: return v <= gv_Pin2Tries;
    case 15: return sec1_6PhoneLockOn() == (v != 0);
    case 16: return !sec1_2PasswordRegistered();
    case 17: return gv_reg_new_pw_from == v;
    case 23: return sec1_3PasswordMatches(input_pwd) == (v != 0);
    case 24: return gv_PinMismatch == v;
    case 25: return std::strncmp(gv_Passwd_new, input_pwd, SEC_CODE_SIZE) != 0;
    case 27: return gv_FdnEnable == v;
    case 28: return a_upv_StatusOfFile[UPV_SVC_CHV1_DISABLE].v_Activation == 1;
    case 29: return ShorterThan(4) == (v != 0);
    case 30:
    case 31: return ShorterThan(8) == (v != 0);
    case 32: return gv_WhereToGo == v;
    // Every bit of v must be set here, while case 36 is content with one: state 2 fails for v = 3
    // but passes for v = 2.
    case 33: return (gv_PinPuk_EnterState & v) == v;
    case 34: return a_upv_StatusOfFile[UPV_EF_FDN].v_Activation != 1;
    case 35: return gv_GsmStringError == v;
    case 36: return (Get_Lock_Flag() & v) != 0;
    case 37:
      if (NoActiveCall()) gv_PrivacyFrom = gv_PrivacyFromSave;
      return gv_PrivacyFrom == v;
    // True when no bit is newly chosen: gv_PrivacyAll 0x60 against a stored 0x20 leaves 0x40, so
    // the answer is false.
    case 38: return (gv_PrivacyAll & ~*set1_0read_eeprom(SET_ITEM_PRIVACY)) == 0;
    case 39: return gv_PrivacyAll != 0;
    case 40: return a_upv_StatusOfFile[UPV_EF_FDN].v_Activation == 1;
    default: return false;
  }
}

void sec0_5task(const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  char* const al_Saved[] = {gv_PIN1, gv_PIN2, gv_Passwd, gv_PIN1_new, gv_PIN2_new, gv_Passwd_new, gv_PUK1, gv_PUK2};
  const u16 vl_Code = pp_Mcc->v_attrib2;
  // The task number less 9 indexes al_Saved, so task 14 saves to gv_Passwd_new; the order of
  // al_Saved is therefore part of the script interface.
  if (vl_Code >= 9 && vl_Code <= 16) {
    CopyCode(al_Saved[vl_Code - 9], input_pwd);
    return;
  }
  // Same table, opposite direction: task 23 less 18 gives index 5 and brings gv_Passwd_new back.
  if (vl_Code >= 18 && vl_Code <= 25) {
    if (vl_Code == 18) {
      std::memset(gv_PIN1_new, 0, SEC_CODE_SIZE);
      std::memset(gv_PIN2_new, 0, SEC_CODE_SIZE);
    }
    char al_Code[SEC_CODE_SIZE];
    CopyCode(al_Code, al_Saved[vl_Code - 18]);
    Restore(al_Code);
    std::memset(al_Code, 0, sizeof al_Code);
    return;
  }
  switch (vl_Code) {
    case 6:
      if (v <= 1) sec1_7SetPhoneLock(v == 1);
      break;
    case 8:
      if (v == SEC_LOCK_BIT) sec1_4SavePassword(input_pwd);
      break;
    case 27:
      for (char* p : {input_pwd, gv_PUK1, gv_PIN1, gv_PIN1_new}) std::memset(p, 0, SEC_CODE_SIZE);
      break;
    case 28:
      for (char* p : {input_pwd, gv_PUK2, gv_PIN2, gv_PIN2_new}) std::memset(p, 0, SEC_CODE_SIZE);
      break;
    case 29:
      for (char* p : {input_pwd, gv_Passwd, gv_Passwd_new}) std::memset(p, 0, SEC_CODE_SIZE);
      break;
    case 30: std::memset(input_pwd, 0, SEC_CODE_SIZE); break;
    case 31: sec1_9ClearCodes(); break;
    case 32: gv_WhereToGo = static_cast<u8>(v); break;
    case 33:
      if (v <= 2) gv_PinPuk_EnterState = v;
      // A value above 2 leaves the state as it was.
      break;
    case 34: sec1_5ForgetPassword(); break;
    case 35: gv_GsmStringError = 0; break;
    case 36:
      gv_PrivacyFrom = v;
      // This task updates the saved origin only outside a call. Set 20 while idle and 36 during a
      // call: afterwards condition 37 copies 20 back before comparing.
      if (NoActiveCall()) gv_PrivacyFromSave = v;
      break;
    // Reads DspList, so the privacy script runs this before it releases the list.
    case 37: gv_PrivacyAll = sec2_1PrivacyBits(&DspList); break;
    case 39: gv_reg_new_pw_from = static_cast<u8>(v); break;
    default: break;
  }
}
