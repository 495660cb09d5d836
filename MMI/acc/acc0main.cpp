// SIM access module: the SIM and start-up state, the indications of the
// SIM access supervisor, the conditions and tasks of the start-up screens.
#include <cstdio>
#include <cstring>

#include "acc0app.h"
#include "din3gd.h"
#include "lk5popup.h"
#include "look.h"
#include "rapi.h"
#include "sec.h"
#include "settings.h"
#include "spc.h"
#include "spvcomi.h"
#include "spvseci.h"
#include "tipc.h"

u8 SPE_LockCheckEndId;
bool gv_MasterPhoneLock_CheckEndId, gv_MasterPINLock_CheckEndId, gv_SlaveForcelyOffline;
u8 gv_PhoneLock;
bool gv_SimExist, gv_PinStatusIndTwo;
// The IMEI state starts at 1 because the scripts take 0 as a corrupted IMEI.
u8 gv_ImeiState = 1, gv_StartupCause, gv_SimConfig, gv_FailureStatus, gv_LockExist;
u8 gv_acc_EmergencyStatus;
char ga_acc_EmergencyAsked[LK_EMERGENCY_NUMBER_SIZE];

namespace {

enum : u16 { TEXT_112 = 20, TEXT_ATTEMPT_LEFT = 22, TEXT_ATTEMPTS_LEFT = 23, TEXT_N_ATTEMPTS = 24,
             TEXT_N_ATTEMPT_END = 25, TEXT_N_ATTEMPTS_END = 26, TEXT_EMERGENCY_CALL = 98 };
enum : u8 { LANG_INDEX_NUMBER_FIRST = 16 };
enum : u16 { PROMPT_FRAME_COLOR = 0x8410 };
enum : u32 { GREETING_TICKS = 434, NAME_TICKS = 109 };
enum : u32 { MMI_FLAG_TEST_SIM = 0x2000 };

// Leaves the edit buffer positioned at entry 1, which later writes then act on.
const char* EditEntry1() {
  lk3_1SetEditBufferPosition(1);
  return lk3_3ReadEditBuffer();
}

// A missing entry counts as short, so the code prompts treat it like too few digits.
bool ShorterThan(size_t vp_Length) {
  const char* pl_Text = EditEntry1();
  return pl_Text == nullptr || std::strlen(pl_Text) < vp_Length;
}

// A status that blocks the start until a code is entered.
bool Pending(u8 vp_Status) { return vp_Status == SEC_ENABLED || vp_Status == SEC_UNDEFINED || vp_Status == SEC_BLOCKED; }

// The statuses go into the shared record before it is published, so callers must have updated
// gv_Pin1Status and gv_Puk1Status first.
void PublishSlave() {
  p_TipcSecInitSharedMemory->gv_Pin1Status_Slave = gv_Pin1Status;
  p_TipcSecInitSharedMemory->gv_Puk1Status_Slave = gv_Puk1Status;
  Tipc10_PublishSecurityRecord();
}

// When no message can be had the report is dropped, and condition 10 still answers true, so the
// failure screen does not depend on it.
void ReportFailure() {
  auto* m = rtk_NewMsg<t_acc_SlaveMmiReportInd>(ACC_SLAVE_REPORT_LENGTH);
  if (m == nullptr) return;
  m->v_MainCause = 0;
  m->v_SubCause = gv_FailureStatus;
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_TIPC, 0, APPI_ACC_SLAVE_MMI_REPORT_IND, &m->s_Header.s_FsmHeader);
}

void SendSwitchOff() {
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
  if (m != nullptr) rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_ACC, 0, APPI_ACC_SWITCH_OFF_REQ, &m->s_FsmHeader);
}

// Asks the call supervisor whether edit-buffer entry 1 is an emergency
// number (its list includes the card's EF ECC).
void SendEmergencyCheck() {
  const char* pl_Text = EditEntry1();
  // The former answer and number go first: if one of the returns below is taken,
  // acc1_1IsEmergencyNumber finds no asked number and falls back to its fixed ones.
  gv_acc_EmergencyStatus = 0;
  std::memset(ga_acc_EmergencyAsked, 0, sizeof ga_acc_EmergencyAsked);
  if (pl_Text == nullptr || *pl_Text == 0 || std::strlen(pl_Text) >= LK_EMERGENCY_NUMBER_SIZE) return;
  auto* m = rtk_NewMsg<t_spc_AppiCheckEmergencyReq>();
  if (m == nullptr) return;
  // The number is kept so that the answer, and later the typed text, can be matched against it.
  // The length test above leaves room for the terminator.
  std::strcpy(ga_acc_EmergencyAsked, pl_Text);
  m->s_CalledNumber.v_TonNpi = 0x81;
  std::strcpy(m->s_CalledNumber.a_PhoneNumber, pl_Text);
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPC, 0, APPI_CALL_CHECK_EMERGENCY_REQ, &m->s_Header.s_FsmHeader);
}

// Writes the remaining tries in one of three layouts: number between two texts, number inside one
// text, or number in entry 1 and text in entry 2. In the last layout a count of 2 gives "2" and
// the plural text. The buffer is left at entry 1 for the report that follows.
void AttemptLines(u8 vp_Count) {
  char al_Line[64];
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  if (lk_GetTextLangIndex() == LANG_INDEX_NUMBER_FIRST) {
    const u16 vl_Before = vp_Count == 2 ? TEXT_ATTEMPTS_LEFT : TEXT_N_ATTEMPTS;
    const u16 vl_After = vp_Count == 2 ? TEXT_N_ATTEMPTS_END : TEXT_N_ATTEMPT_END;
    std::snprintf(al_Line, sizeof al_Line, "%s %d %s", lk_get_text(vl_Before), vp_Count, lk_get_text(vl_After));
    lk3_2WriteEditBuffer(al_Line);
  } else if (gv_TextLanguage == 1) {
    // The number goes after the text's first 12 bytes.
    const char* pl_Text = lk_get_text(TEXT_ATTEMPTS_LEFT);
    // The head is cut to the text's length, so a text under 12 bytes gets the number at its end
    // and pl_Text + vl_Head stays within it. A 20-byte text gives 12 bytes, the number, then the
    // other 8.
    const size_t vl_Head = std::strlen(pl_Text) < 12 ? std::strlen(pl_Text) : 12;
    std::snprintf(al_Line, sizeof al_Line, "%.*s%d%s", static_cast<int>(vl_Head), pl_Text, vp_Count,
                  pl_Text + vl_Head);
    lk3_2WriteEditBuffer(al_Line);
  } else {
    std::snprintf(al_Line, sizeof al_Line, "%d", vp_Count);
    lk3_2WriteEditBuffer(al_Line);
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer(lk_get_text(vp_Count == 2 ? TEXT_ATTEMPTS_LEFT : TEXT_ATTEMPT_LEFT));
  }
  lk3_1SetEditBufferPosition(1);
}

// The greeting and both name displays share this one timer; the greeting script waits for it.
void StartNameTimer(u32 vp_Ticks) {
  RtkStartTimer(lk_TimerId(TIMER_INIT_DELAY), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

void Display(u16 vp_Value) {
  lk4_BackLight(0, 15, false);
  switch (vp_Value) {
    case 1:
      GreetingDisplay(true, true);
      StartNameTimer(GREETING_TICKS);
      // Condition 37 sees a value other than 0 from here on, which keeps the greeting script from
      // running twice.
      GreetingEndId = 1;
      break;
    case 2:
      SPN_Display();
      StartNameTimer(NAME_TICKS);
      break;
    case 3:
      gv_DisplayOns = 1;
      ONS_Display();
      StartNameTimer(NAME_TICKS);
      break;
    default: break;
  }
}

void DrawPrompt(u16 vp_Text) {
  // Cleared first, so that nothing of the prompt before shows around the new text.
  FillScreenInvalid(0, 21, 128, 90, MainBackgroundColor);
  const char* pl_Text = lk_get_text(vp_Text);
  lk4_10WriteWindow1(10, 35, 108, 34, 4, pl_Text, static_cast<int>(std::strlen(pl_Text)), LK_FMT_WRAP | LK_FMT_CENTRE,
                     1, 0, LcdPattern != 0 ? 0x0000 : 0xFFFF, 0);
  const Position_t vl_Frame = {10, 70, 108, 22};
  Draw_Box(&vl_Frame, 1, PROMPT_FRAME_COLOR, 0, 1, 1, 1, 1);
}

// A SIM card in or out indication: its cause and IMEI state; false when
// the message is too short to hold them.
bool CardInd(u32 vp_InParam) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(vp_InParam);
  if (pl_Msg == nullptr || pl_Msg->v_Length < ACC_CARD_IND_END) {
    din3_0GeneralDefense(2, ACC_GD_IND_TOO_SHORT);
    return false;
  }
  t_acc_AppiSimCardInd i{};
  std::memcpy(&i, pl_Msg, ACC_CARD_IND_END);
  gv_ImeiState = i.v_Info;
  gv_StartupCause = i.v_StartupCause;
  return true;
}

}  // namespace

u8 CheckStartUpCause() { return gv_StartupCause; }
void SetStartUpCause(u8 v_StartUpCause) { gv_StartupCause = v_StartUpCause; }
u8 Acc_CheckFailureStatus() { return gv_FailureStatus == ACC_FAIL_SIM_OUT ? u8{ACC_FAIL_SIM_CRASH} : gv_FailureStatus; }

// The supervisor's answer counts only for exactly the text it was asked about, so a number edited
// since then does not inherit it. Without a matching answer 112 still passes, and 999 passes only
// while spc3_61CheckCurrentMcc gives 0x454.
bool acc1_1IsEmergencyNumber(const char* pp_Text) {
  if (pp_Text == nullptr) return false;
  if (ga_acc_EmergencyAsked[0] != 0 && gv_acc_EmergencyStatus == 1 &&
      std::strncmp(pp_Text, ga_acc_EmergencyAsked, sizeof ga_acc_EmergencyAsked) == 0)
    return true;
  if (std::strlen(pp_Text) != 3) return false;
  return std::strcmp(pp_Text, "112") == 0 || (std::strcmp(pp_Text, "999") == 0 && spc3_61CheckCurrentMcc() == 0x454);
}

// The PIN statuses and gv_PhoneLock are not touched here; a valid card-in indication clears them.
void acc0_0init() {
  gv_ImeiState = 1;
  gv_StartupCause = gv_SimConfig = gv_FailureStatus = 0;
  gv_PinStatusIndTwo = false;
  GetMenuColor();
}

void acc0_1bs(const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case ACC_REQ_SWITCH_OFF: SendSwitchOff(); break;
    case ACC_REQ_CHECK_EMERGENCY: SendEmergencyCheck(); break;
    default: break;
  }
}

// The switch-off answer holds nothing to keep; the emergency answer is judged in
// acc1_2EmergencyAnswer, which also copes with a null message.
void acc0_2rp(u32 v_inparam, u8, const t_mcc* pp_Mcc) {
  if (pp_Mcc->v_attrib2 != ACC_REQ_CHECK_EMERGENCY) return;
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  gv_acc_EmergencyStatus = acc1_2EmergencyAnswer(pl_Msg);
}

void acc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    case 0:
      if (!CardInd(v_inparam)) break;
      // A card just put in has no known codes, so the statuses go back to 0 and the start-up check
      // is opened again. Statuses of the card before would otherwise steer the prompts.
      gv_SimExist = true;
      gv_Pin1Status = gv_Pin2Status = gv_Puk1Status = gv_Puk2Status = 0;
      gv_PhoneLock = 0;
      SPE_LockCheckEndId = 0;
      break;
    case 1:
      if (CardInd(v_inparam)) gv_SimExist = false;
      break;
    case 2:
      // Tested here as well because acc1_0pin_status answers false both for a bad message and for
      // one that carries codes.
      if (!acc1_3PinStatusValid(rtk_U32ToPtr<const t_MsgHeader>(v_inparam))) {
        din3_0GeneralDefense(2, ACC_GD_IND_TOO_SHORT);
        break;
      }
      gv_PinStatusIndTwo = acc1_0pin_status(v_inparam, &gv_Pin1Status, &gv_Puk1Status);
      // Published after the statuses are stored, so the other processor gets the new ones.
      PublishSlave();
      break;
    case 3: {
      const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
      // The configuration is the single byte right behind the header, so the message must be at
      // least one byte longer than it.
      if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_upv_AppiMsgHeader) + 1) {
        din3_0GeneralDefense(2, ACC_GD_IND_TOO_SHORT);
        break;
      }
      gv_SimConfig = reinterpret_cast<const u8*>(pl_Msg)[sizeof(t_upv_AppiMsgHeader)];
      if (gv_SimConfig == ACC_TEST_SIM) SetLookFlag(MCC_FLAG, MMI_FLAG_TEST_SIM);
      break;
    }
    default: break;
  }
}

// v_attrib2 picks the condition and v_attrib3 gives the value to compare; a script branches when
// the answer is true. Several conditions also change state or send a message, so the order of the
// rows and how often they run matter.
bool acc0_4if(u32 v_inparam, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory;
  switch (pp_Mcc->v_attrib2) {
    case 0: return gv_Pin1Status == v;
    case 1: return gv_Puk1Status == v;
    case 2: return gv_ImeiState == v;
    case 3: return gv_StartupCause == v;
    case 4: return gv_PinStatusIndTwo;
    case 10:
      // A match also sends the report. The failure script leaves at its first matching row, so one
      // pass reports once.
      if (gv_FailureStatus != v) return false;
      ReportFailure();
      return true;
    case 11: return gv_SimConfig == v;
    case 12: return gv_StartupCause >= ACC_START_RECONF;
    case 15:
      // Cleared whatever the answer is; true means that no lock level remains.
      LockCheckId = 0;
      return gv_RemainLockLevel == 0;
    case 29: return gv_PhoneLock == v;
    // v chooses the sense of the question: with "123" typed, v = 1 answers true and v = 0 answers
    // false.
    case 32: return ShorterThan(4) == (v != 0);
    case 33:
    case 34: return ShorterThan(8) == (v != 0);
    case 35:
      // True means a wrong password, so the script branches to its error row. A match marks the
      // password as passed and takes its bit out of the remaining lock level.
      if (!sec1_3PasswordMatches(input_pwd)) return true;
      gv_PhoneLock = 3;
      gv_RemainLockLevel &= ~u32{SEC_LOCK_BIT};
      return false;
    // The scripts ask with 1 and leave on true, so nothing goes on until condition 50 has set
    // GreetingStartId.
    case 36: return GreetingStartId != v;
    case 37: return GreetingEndId != 0;
    case 38:
      // True asks the script to wait or leave; the first false also marks the greeting as ended
      // with 3.
      if (CheckPowerOnTimerState()) return true;
      GreetingEndId = 3;
      return false;
    case 39: return GreetingEndId != 3;
    case 40: return LockCheckId == v;
    case 42: return acc1_1IsEmergencyNumber(EditEntry1());
    case 43:
      // The record is read anew, as the other processor changes it while the scripts wait.
      Tipc10_ReadMasterSecurityRecord();
      return s->gv_ReceivedCheckEndInd == 0;
    case 44:
      Tipc10_ReadMasterSecurityRecord();
      // Once the master is seen without an enabled phone lock, the check counts as over and a
      // later lock no longer holds this start up. Until then an enabled lock answers true.
      if (s->gv_PhoneLock_Master != SEC_ENABLED) {
        gv_MasterPhoneLock_CheckEndId = true;
        return false;
      }
      return !gv_MasterPhoneLock_CheckEndId;
    case 45: {
      Tipc10_ReadMasterSecurityRecord();
      if (!Pending(s->gv_Pin1Status_Master)) return false;
      // True only the first time a pending master PIN is seen, so a repeated start-up check does
      // not wait for it again.
      const bool vl_First = !gv_MasterPINLock_CheckEndId;
      gv_MasterPINLock_CheckEndId = true;
      return vl_First;
    }
    case 46: return Pending(s->gv_Pin1Status_Slave);
    case 48:
      // The answer is remembered so that condition 49 can tell later whether the network was taken
      // offline here.
      gv_SlaveForcelyOffline = s->gv_Pin1Status_Slave == SEC_DISABLED;
      return gv_SlaveForcelyOffline;
    case 49: {
      // Read and cleared in one step, so the way back online is taken once for each time offline.
      const bool vl_Was = gv_SlaveForcelyOffline;
      gv_SlaveForcelyOffline = false;
      return vl_Was;
    }
    case ACC_IF_CARD_FAILED: return acc1_4CardFailed(rtk_U32ToPtr<const t_MsgHeader>(v_inparam));
    case 50:
      // v is read as yes or no; only when the power state agrees is the greeting opened for
      // condition 36.
      if (gv_MMIPowerOn != (v != 0)) return false;
      GreetingStartId = 1;
      return true;
    default: return false;
  }
}

void acc0_5task(const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case 0:
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      // The confirmation screen shows this text, so task 24 must have filled ga_EmergencyNumber
      // before.
      lk3_2WriteEditBuffer(ga_EmergencyNumber);
      break;
    case 1: gv_FailureStatus = static_cast<u8>(v); break;
    case 3:
      // 14 and 16 stand for two tries left, 15 and 17 for one; other values write nothing.
      if (v >= 14 && v <= 17) AttemptLines(v == 14 || v == 16 ? 2 : 1);
      break;
    case 14:
      // A phone lock already passed (3) does not count as a lock, while an enabled one, an enabled
      // or blocked PIN1, a blocked PUK1 or a remaining lock level does.
      gv_LockExist = gv_PhoneLock == SEC_ENABLED || gv_Pin1Status == SEC_ENABLED || gv_Pin1Status == SEC_BLOCKED ||
                             gv_Puk1Status == SEC_BLOCKED || gv_RemainLockLevel != 0
                         ? 1
                         : 0;
      break;
    case 15: Display(v); break;
    case 16: GreetingEndId = 2; break;
    case 17:
      if (v == 13)
        Reg_Draw_Confirm(4, "PUK blocked", lk_get_sofk(40), 0, nullptr, 0, lk_get_text(TEXT_EMERGENCY_CALL), 1);
      break;
    // Stays 0 once a PIN status indication without codes has ended the check, even when the script
    // asks for 1.
    case 18: LockCheckId = v == 1 && SPE_LockCheckEndId == 0 ? 1 : 0; break;
    case 19: DrawPrompt(v); break;
    case 22:
      if (v == SET_ITEM_ANYKEY_ANSWER) gv_eep_anykey_answer = *set1_0read_eeprom(SET_ITEM_ANYKEY_ANSWER);
      break;
    case 23: gv_MMIPowerOn = v != 0; break;
    case 24: {
      const char* pl_Text = v == 1 ? lk_get_text(TEXT_112) : EditEntry1();
      // Cleared in full and filled to one byte less than its size, so the number ends in a zero;
      // without a text it is empty.
      std::memset(ga_EmergencyNumber, 0, sizeof ga_EmergencyNumber);
      if (pl_Text != nullptr) std::strncpy(ga_EmergencyNumber, pl_Text, sizeof ga_EmergencyNumber - 1);
      break;
    }
    case 25: gv_SlaveForcelyOffline = true; break;
    default: break;
  }
}
