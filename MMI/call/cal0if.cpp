// Call module's script side: start-up, conditions and actions.
#include <cstdio>
#include <cstring>

#include "calint.h"
#include "callpick.h"
#include "din0state.h"
#include "dspcal.h"
#include "hau.h"
#include "hen0data.h"
#include "hfda.h"
#include "lk4idle.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk9int.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "look.h"
#include "net.h"
#include "phonebook.h"
#include "unicode.h"

// Holds the call module's script-visible state and the two dispatchers through which state-flow
// scripts read and change it. A script entry's v_attrib2 picks a condition in cal0_4if or an
// action in cal0_5task; v_attrib3, and for some actions v_attrib4, carries the operand. Actions
// leave results in the gv_ variables, in the call table ga_CallTrack or in the edit buffer, where
// later conditions and screens pick them up, so the order of the script's steps matters.
// gv_OperCallId names the table entry that many actions work on. cal0_0init gives this state its
// starting values, some of them not zero.
u8 gv_CallPresentCondition = 15, gv_CalParseVal, gv_NotificationDisplay = 1, gv_MenuNavigation, gv_MoConnectRx,
   gv_CallLedState = 1, gv_DisconnectReqWaitCall, gv_MptyDiscCounter, gv_WapState, gv_csd_wap_proceed_flag,
   gv_IndexInRedialBlackList, gv_IsinBlackList, gv_call_disconnecting_call, gv_Check_DispReport,
   gv_CallTextShiftTimerStarted, gv_Call_TextShiftCallState, gv_callMenuFunction, gv_check_3rdcall, gv_DtmfSting,
   gv_DtmfString_Index, gv_SendDtmfInCall, gv_SendDtmfDisp, gv_CallDtmfPb, gv_CallDtmfIndex,
   gv_loudspk_on_after_connect, gv_Whisper, gv_SOSEntryBySoftkey, AtSosCallId, gv_call_phonebook_route,
   gv_NoDispReport, gv_Loud_Spk_flag;
u8 gv_DisconnectTone = 4;
u16 gv_Mute;
u8 gv_waitstate_flag, gv_DtmfSet = 1, gv_CallStopRingtone;
u8 VCChangerByLDFlag, gv_call_setup_appx;
char ga_RedialBlackList[8][CALL_NUMBER_SIZE];
// Has the size of a_Name in t_SpeedDial, whose text the speed-list lookups copy here.
char gv_CallByName[51];
char gv_PhoneNumber[CALL_NUMBER_SIZE];
char ga_CallSSeditorBuff[43];
t_LookList gs_call_SelectItemMenu;

namespace {

// Turns a state number into its place in a state mask, as cal_SpeechInStates and cal_AnyInStates
// take it: Bit(5) | Bit(6) | Bit(8) | Bit(9) is 0x360. The result has 16 bits, so a state above 15
// would vanish from the mask.
constexpr u16 Bit(u8 vp_State) { return static_cast<u16>(1u << vp_State); }

// Condition codes (t_CallIf) and action codes (t_CallTask) used by name.
enum : u8 {
  // Scripts select a condition or an action by these numbers in v_attrib2, so a value can't change
  // without changing the scripts that use it. Codes without a name here appear as plain numbers in
  // the two switches.
  IF_CAL_CALLX_STATE = 0, IF_CAL_SETUP_RJT = 3, IF_CAL_MO_SETUP_VALID = 6, IF_CAL_DTMF_STORED = 7,
  IF_CAL_EXISTS = 10, IF_CAL_MO_TRANSFER_ALLOWED = 41, IF_CAL_REACH_MAX_REDIALATTEPT = 53,
};
enum : u8 {
  TASK_CAL_PARSE = 0, TASK_CAL_INIT_CALL_ENTRY = 20, TASK_CAL_OPTION_DYNMENU = 39, TASK_CAL_WAKE_LCD = 42,
  TASK_CAL_ADD_BLACK_LIST = 56,
  TASK_CAL_KEY_DIGIT_TO_BUFFER = 97, TASK_CAL_END_DIAL_EDITOR = 98,  // past the documented codes
  TASK_CAL_RINGER_VOLUME = 100, TASK_CAL_SPEAKER_VOLUME = 101, TASK_CAL_DTMF_PB_TO_BUFFER = 102,
  TASK_CAL_ANSWERED_BY_PC = 103,
};

// Item array of the option menu, owned here. gs_call_SelectItemMenu points into it, so it stays
// allocated after OptionMenu returns and is released when the next menu is built.
t_LookListItem* gp_CallMenuItems;

// MMI timers the call screens run (operation 0x3300 + index).
enum : u8 { CAL_TIMER_TEXT_SHIFT = 0x2B, CAL_TIMER_SHIFT_CALLING = 0x11, CAL_TIMER_REDIAL = 0x35 };
// Action 49 stops these timers together. The shift-calling timer (0x11) is among them; the
// text-shift (0x2B) and redial (0x35) timers are not, so a pending redial survives that action.
constexpr u8 ka_NoNeedTimers[] = {0x09, 0x11, 0x0A, 0x0B, 0x0D, 0x12, 0x14, 0x15,
                                  0x16, 0x1E, 0x29, 0x21, 0x28, 0x36, 0x3F, 0x40};

// The wait before the next automatic redial, in seconds.
void StartRedialTimer() {
  // The divisions truncate one after the other and 1 is added, so a wait of 0 still gives a count
  // of 1. For 10 seconds: 10000000 / 4615 = 2166, / 2 = 1083, + 1 = 1084 for the count and 100000
  // / 4615 = 21, / 2 = 10, + 1 = 11 for the last argument. The product fits 32 bits up to 4294
  // seconds.
  const u32 t = gv_CurrentCallAttemptWaitingTime;
  RtkStartTimer(lk_TimerId(CAL_TIMER_REDIAL), LK_MMI_TASK, t * 1000000u / 4615u / 2u + 1u, RTK_TIMER_ONE_SHOT,
                t * 10000u / 4615u / 2u + 1u);
}

// A supplementary-service string: it starts with "*" or "#", unless it is
// a number behind the CLIR prefix.
bool IsServiceString(const char* s) {
  if (s[0] != '*' && s[0] != '#') return false;
  const bool vl_Clir = std::strncmp(s, "*31#", 4) == 0 || std::strncmp(s, "#31#", 4) == 0;
  // What follows the prefix decides: "*31#1002" is a number to dial and gives false, while "*31#"
  // alone and "#31#*21#" are service strings and give true.
  return !vl_Clir || s[4] == 0 || s[4] == '*' || s[4] == '#';
}

// Moves the edit buffer's position to entry 1 as a side effect. A missing entry comes back as an
// empty string, so callers can look at the first character or take the length without a null test.
const char* EditBufferEntry1() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}

// Entry of the first call in the state (0 when none: entry 0).
t_CallTrackElement& FirstIn(u8 vp_State) { return ga_CallTrack[cal4_2GetCallId(vp_State)]; }

// Null when gv_OperCallId lies outside the table, which callers must test. An id of 0, the value
// after start-up, still yields entry 0 and not null.
t_CallTrackElement* Oper() { return gv_OperCallId < CALL_NB_ENTRIES ? &ga_CallTrack[gv_OperCallId] : nullptr; }

// The environment's device status: an earphone is plugged in.
bool Earphone() { return env_DeviceFlag(ENV_DEVICE_EARJACK); }

bool LoudspeakerOn() {
  // A mode of 1 counts as on whatever the audio organ is; a mode of 2 counts as on while the
  // current organ is 15. Other modes count as off.
  return gv_loudspk_on_after_connect == 1 || (gv_loudspk_on_after_connect == 2 && v_hau_CurrentOrgan == 15);
}

bool MoSetupValid() {
  // With AtSosCallId at 1 and nothing typed, "112" is written into entry 1. This condition
  // therefore changes the edit buffer, and a step that reads entry 1 afterwards finds the
  // emergency number there.
  if (AtSosCallId == 1 && EditBufferEntry1()[0] == 0) {
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer("112");
  }
  // During automatic redial the number checked is the one kept for the redial, because entry 1
  // need not hold it then.
  return cal4_8MoCheckSetup(gv_AutoRedialInProgress != 0 ? ga_PhonenumForRedial : EditBufferEntry1());
}

// The stored connect indication names a connected number.
bool ConnectedNumber(u32 v_inparam) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // The length is compared before the body is read, so a message too short for the structure
  // counts as having no connected number.
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_spc_AppiMoConnectInd)) return false;
  return upv_Body<t_spc_AppiMoConnectInd>(pl_Msg).s_ConnectedNumber.s_PhoneNumber.a_PhoneNumber[0] != 0;
}

}  // namespace

void cal0_0init() {
  // Clears the whole call table first, then the variables around it. It can be run again at a
  // later time to return to the same start. Values such as 15 for gv_CallPresentCondition, 3 for
  // gv_StkModified and -1 for gv_CallHistIndex must stay explicit, since zero means something else
  // to the code that compares them.
  for (u8 i = 0; i < CALL_NB_ENTRIES; ++i) cal4_0InitCallInfo(i);
  gs_LastMsg = {};
  gv_OperCallId = gv_CurrentCallId = gv_AOCCallId = gv_IndexMpty = 0;
  std::memset(ga_tempIndexMpty, 0, sizeof ga_tempIndexMpty);
  gv_MptyOp = gv_MptyOpCnf = CAL_MPTY_BUILD;
  gv_CallProgress_Or_AlertIndReceived = gv_CallShiftFlag = gv_CheckEmergNum = 0;
  gv_CallPresentCondition = 15;
  gv_CalParseVal = 0;
  gv_Mute = 0;
  gv_NotificationDisplay = 1;
  gv_MenuNavigation = gv_MoConnectRx = 0;
  gv_CallLedState = 1;
  gv_NewMptyBuilt = 1;
  gv_DisconnectTone = 4;
  gv_DisconnectReqWaitCall = gv_MptyDiscCounter = 0;
  gv_Data = gv_Isdn = gv_Organ = gv_WapState = gv_csd_wap_proceed_flag = 0;
  gv_DtmfSet = 1;
  gv_IsMissedCall = false;
  gv_IndexInRedialBlackList = gv_IsinBlackList = 0;
  std::memset(ga_RedialBlackList, 0, sizeof ga_RedialBlackList);
  gv_AutoRedialInProgress = 0;
  // The count starts at 1, so the first dialling is attempt 1 and the limit in condition 53
  // includes it.
  gv_CurrentCallAttempt = 1;
  gv_MaxCurrentCallAttemt = gv_CurrentCallAttemptWaitingTime = 0;
  ga_PhonenumForRedial[0] = 0;
  gv_call_disconnecting_call = gv_Check_DispReport = 0;
  gv_CallTextShiftTimerStarted = gv_Call_TextShiftCallState = 0;
  gv_callMenuFunction = gv_waitstate_flag = gv_check_3rdcall = 0;
  gv_DtmfSting = gv_DtmfString_Index = 0;
  gv_SendDtmfInCall = gv_SendDtmfDisp = gv_CallDtmfPb = gv_CallDtmfIndex = 0;
  gv_loudspk_on_after_connect = 0;
  gv_CallStopRingtone = gv_Whisper = gv_SOSEntryBySoftkey = AtSosCallId = gv_call_phonebook_route = 0;
  gv_AlsLine_info = 0;
  gs_DiscResultDisp = {};
  ga_NotificationString[0] = 0;
  ga_MissedCallNumber[0] = ga_MissedCallName[0] = 0;
  gv_NotificationUserDisplay = 1;
  gv_IncomingCall = false;
  gv_StkModified = 3;
  gv_CallHistIndex = -1;
  gv_CallHistMax = 0;
  gv_CallByName[0] = gv_PhoneNumber[0] = ga_CallSSeditorBuff[0] = 0;
}

// ---------------------------------------------------------------- conditions

bool cal0_4if(u32 v_inparam, const t_mcc* pp_Mcc) {
  // A missing script entry counts as a condition not met. Many cases compare a3 with a stored
  // value; where the other side is a bool, an a3 of 1 asks for true and 0 for false, and a larger
  // a3 can't match.
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  const t_CallTrackElement* pl_Oper = Oper();
  const t_CallTrackElement* pl_Current = gv_CurrentCallId < CALL_NB_ENTRIES ? &ga_CallTrack[gv_CurrentCallId] : nullptr;
  switch (pp_Mcc->v_attrib2) {
    case IF_CAL_CALLX_STATE: {
      if (!cal4_6IsCallXFound(EditBufferEntry1(), static_cast<u8>(a3))) return false;
      // A match on the active multiparty saves the operated call in gv_IndexMpty; action 9 with a3
      // 10 makes that call the operated one again.
      if (a3 == CALL_MPTYACTIVE_STATE) gv_IndexMpty = gv_OperCallId;
      return true;
    }
    case 1:
    case 27: return a3 == cal4_4AreAnyCallsPresent();
    case IF_CAL_SETUP_RJT: return cal4_9CheckSetupRjt();
    case 4: return a3 == gv_CheckEmergNum;
    case 5: return a3 == cal4_7IsCurrentCallEmerg();
    case IF_CAL_MO_SETUP_VALID: return a3 == MoSetupValid();
    case IF_CAL_DTMF_STORED: return cal4_14DTMFDigitsStored();
    case 8: return a3 == gv_Mute;
    case 9: return a3 == gv_CalParseVal;
    case IF_CAL_EXISTS: return cal4_3IsCallInState(static_cast<u8>(a3));
    case 11: return gv_CallByName[0] == 0;
    case 12: return a3 == gv_CallPresentCondition;
    case 13: return cal4_10CheckWaitCallOnlyExist();
    case 14: return a3 == gv_NotificationDisplay;
    case 15: return a3 == gv_NotificationUserDisplay;
    case 16: return a3 == cal5_4NumCallsInMpty();
    case 17: return pl_Oper != nullptr && a3 == pl_Oper->v_AudioPathStatus;
    case 18: return a3 == gv_DisconnectTone;
    // Reading uses the flag up, whatever the outcome. With the flag at 1, a test for 0 fails and
    // clears it, and a following test for 1 then fails too, so a script gets one test after action
    // 15 has set it.
    case 19: {
      const bool b = a3 == gv_DisconnectReqWaitCall;
      gv_DisconnectReqWaitCall = 0;
      return b;
    }
    case 20: return pl_Oper != nullptr && a3 == pl_Oper->v_State;
    case 21: return a3 == gs_LastMsg.v_CallState;
    case 22: return a3 == gv_MptyOpCnf;
    case 23: return a3 == (cal_SpeechInStates(Bit(5) | Bit(1) | Bit(8)) ? 1 : 0);
    case 24: return ConnectedNumber(v_inparam);
    case 25: return a3 == gv_MenuNavigation;
    case 26: return pl_Oper != nullptr && a3 == pl_Oper->v_InitiatedBy;
    case 28: return a3 == gv_StkModified;
    case 29: return a3 == gv_MoConnectRx;
    case 30: return a3 == gv_CallLedState;
    case 31: return a3 == gv_NewMptyBuilt;
    case 32: return a3 == gv_WapState;
    case 33: return GetFindCallAppID(CALL_TYPE_DATA);
    case 35: return gv_csd_wap_proceed_flag != 0;
    case 36: {
      // Copied before the reset because the test consumes the flag: a second test gives false
      // until another missed call sets it.
      const bool b = gv_IsMissedCall;
      gv_IsMissedCall = false;
      return b;
    }
    case 37: return a3 == gs_DiscResultDisp.v_DiscDisp;
    case 38: return gv_MptyDiscCounter != 0;
    case 39: return a3 == gv_DtmfSet;
    case 40: return cal4_21CallEndFlagCallsCount() != 0;
    case IF_CAL_MO_TRANSFER_ALLOWED: {
      // Needs a speech call being set up and another speech call in state 5 or 6. The loop below
      // then answers with the v_MoAlertIndRx of the first speech entry in the set-up state, so the
      // transfer is refused until that call's alert has been noted.
      if (!cal4_28IsSpeechCallInState(CALL_MO_SETUP_STATE) || !cal_SpeechInStates(Bit(5) | Bit(6))) return false;
      for (const t_CallTrackElement& c : ga_CallTrack)
        if (cal_IsSpeech(c) && c.v_State == CALL_MO_SETUP_STATE) return c.v_MoAlertIndRx;
      return false;
    }
    case 43: return a3 == gs_LastMsg.v_InitiatedBy;
    case 44: return a3 == gv_Organ;
    case 45: return pl_Current != nullptr && a3 == pl_Current->v_CallInfo;
    case 46: return a3 == gv_callMenuFunction;
    case 47: return a3 == gv_check_3rdcall;
    case 48: return a3 < CALL_NB_ENTRIES && FirstIn(static_cast<u8>(a3)).a_CallerName[0] != 0;
    case 50: return !cal_AnyInStates(Bit(5) | Bit(6) | Bit(8) | Bit(9));
    // The second half does not depend on a3, so a test for 0 is not the inverse of a test for 1:
    // both fail when the last message's v_InitiatedBy is 2.
    case 51: return a3 == gv_AutoRedialInProgress && gs_LastMsg.v_InitiatedBy != 2;
    case 52: return gv_IndexInRedialBlackList < 8 && gv_IsinBlackList == 0;
    case IF_CAL_REACH_MAX_REDIALATTEPT:
      // gv_MaxCurrentCallAttemt works as a switch here and not as a count. With 1 the limit is
      // reached at attempt 2; with another value, 5 for example, it is reached at attempt 11.
      return (gv_MaxCurrentCallAttemt == 1 && gv_CurrentCallAttempt >= 2) || gv_CurrentCallAttempt >= 11;
    // The shift binds tighter than the mask, so this looks at bit 8 of the word: 0x0100 gives
    // false in quiet mode. Outside quiet mode the result is true without reading the block.
    case 54: return mmi_quiet_mode_onoff == 0 || (upv0_BlockWord(0x0F01, 0) >> 8 & 1) == 0;
    case 55:
      return !cal4_7IsCurrentCallEmerg() && gv_PBCallSIM != 1 && gv_PBCallPHONE != 1 && gv_PBCallSPEED != 1 &&
             gv_PBCallCL != 1 && gv_PBCallCR != 1 && gv_VMSCall != 1 && gv_PBCallSDN != 1;
    case 56: return a3 == gv_CallProgress_Or_AlertIndReceived;
    case 57: return a3 == gv_call_disconnecting_call;
    case 58: return a3 == gv_Check_DispReport;
    case 59: return a3 == gv_DtmfSting;
    case 60: return a3 == CheckSwitchOffState();
    case 61: return a3 == gs_LastMsg.v_CallInfo;
    case 62: return cal4_28IsSpeechCallInState(static_cast<u8>(a3));
    case 63: return a3 == FirstIn(CALL_MO_SETUP_STATE).v_Retry;
    case 65: return CheckInCallState();
    case 66: return gv_RegState == 2;
    case 67: return a3 == GetCurrentCallAppID();
    case 68: return a3 == gs_LastMsg.v_call_setup_appx;
    case 69: return GetFindCallAppID(static_cast<u8>(a3));
    case 70: {
      // Also an assignment: gv_CallDtmfPb becomes 1 when entry 1 is empty and 0 otherwise,
      // whatever a3 asks, and keeps that value for later steps.
      gv_CallDtmfPb = EditBufferEntry1()[0] == 0;
      return a3 == gv_CallDtmfPb;
    }
    case 71: return a3 == gv_SendDtmfInCall;
    case 72: {
      // Compares as condition 71 does but then clears gv_SendDtmfInCall. gv_SendDtmfDisp, which
      // action 78 sets along with it, stays, so the pop-up can go on advancing.
      const bool b = a3 == gv_SendDtmfInCall;
      gv_SendDtmfInCall = 0;
      return b;
    }
    case 73: {
      const u8 s = CheckInCallState() ? 1 : 0;
      return s != 0 && cal4_28IsSpeechCallInState(s);
    }
    case 74: return a3 == gv_CallTextShiftTimerStarted;
    case 75:
    case 76: return LoudspeakerOn();
    case 77: return !LoudspeakerOn();
    case 79: return a3 == gv_loudspk_on_after_connect;
    case 80: return v_ASVCswitch;
    case 81: return a3 == FolderCloseId;
    case 82: return gv_Loud_Spk_flag == 1;
    case 83: return cal_SpeechInStates(Bit(1) | Bit(2) | Bit(5) | Bit(6) | Bit(8) | Bit(9));
    case 84: {
      // A one-shot flag: the test resets it, so the route set by action 88 is seen by one test.
      const bool b = gv_call_phonebook_route == 1;
      gv_call_phonebook_route = 0;
      return b;
    }
    case 85: return FolderCloseId != 0;
    case 86: return FolderCloseId != 0 && !Earphone();
    case 87: return Earphone();
    case 88: return v_din_LcdState == 0;
    case 89: return a3 == gv_CallStopRingtone;
    case 90: return a3 == gv_Whisper;
    case 91: return a3 == gv_Whisper && cal_SpeechInStates(Bit(5) | Bit(8));
    // Besides comparing the operated call's audio path, this holds while a speech call is being
    // set up, whichever path a3 names.
    case 92: return a3 == gv_SOSEntryBySoftkey;
    case 93: return (pl_Oper != nullptr && a3 == pl_Oper->v_AudioPathStatus) ||
                    cal4_28IsSpeechCallInState(CALL_MO_SETUP_STATE);
    case 95: return a3 == gv_CallPresentCondition && gv_loudspk_on_after_connect == 1;
    case 96: return IsServiceString(EditBufferEntry1());
    default: return false;  // 2, 34, 49 and the codes of modules not built (42, 64, 78, 94)
  }
}

// ---------------------------------------------------------------- actions

namespace {

// Speed-dial record of the parameter store: name and number.
struct t_SpeedDial {
  // Mirrors the stored record byte for byte: 51 bytes of name, then the number. SpeedDial copies
  // the block straight over it, so changing a field's size would shift the number.
  char a_Name[51];
  char a_Number[CALL_NUMBER_SIZE];
};
bool SpeedDial(u16 vp_Block, t_SpeedDial* pp_Record) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return false;
  std::memcpy(pp_Record, p, sizeof *pp_Record);
  // The copied bytes may fill a field completely. Setting the last byte of both fields to zero
  // lets the string functions stop inside them.
  pp_Record->a_Name[sizeof pp_Record->a_Name - 1] = 0;
  pp_Record->a_Number[sizeof pp_Record->a_Number - 1] = 0;
  return true;
}

bool SameNumber(const char* a, const char* b) {
  // When both numbers have ten or more characters, the last ten decide, so differing prefixes
  // don't matter: "+445550001002" and "05550001002" match on "5550001002". If either is shorter,
  // they must be identical, so "1002" does not match "5550001002".
  const size_t la = std::strlen(a), lb = std::strlen(b);
  if (la >= 10 && lb >= 10) return std::strcmp(a + la - 10, b + lb - 10) == 0;
  return std::strcmp(a, b) == 0;
}

void NameFromSpeedList(t_CallTrackElement& c) {
  // A name that is already known skips the search. Otherwise the eight records from 0x0904 to
  // 0x090B are tried in order and the first with a matching number supplies the name.
  if (gv_CallByName[0] == 0) {
    c.a_CallerName[0] = 0;
    for (u16 b = 0x0904; b <= 0x090B; ++b) {
      t_SpeedDial r;
      if (!SpeedDial(b, &r) || r.a_Number[0] == 0 || !SameNumber(r.a_Number, gv_PhoneNumber)) continue;
      cal_Copy(gv_CallByName, sizeof gv_CallByName, r.a_Name);
      cal_Copy(c.a_CallerName, sizeof c.a_CallerName, r.a_Name);
      break;
    }
  }
  if (gv_CallByName[0] == 0) return;
  // A name is kept only together with a number. Without one, both copies are emptied, so a caller
  // whose number action 16 left blank does not get a name from an earlier call.
  if (gv_PhoneNumber[0] != 0) {
    cal_Copy(c.a_CallerName, sizeof c.a_CallerName, gv_CallByName);
  } else {
    gv_CallByName[0] = 0;
    c.a_CallerName[0] = 0;
  }
}

void OptionMenu(u16 a3, u16 a4) {
  const u8 vl_Condition = cal4_12SetCallPresentCondition();
  const char* pl_Title = lk_get_text(1922);
  // One item is added behind the script's a4 items when text 1922 is present and the call
  // condition is not 5, 12 or 13. With a4 at 3 the list then has 4 items and the added one has
  // index 3.
  const bool vl_Stk = pl_Title != nullptr && pl_Title[0] != 0 && vl_Condition != 5 && vl_Condition != 12 &&
                      vl_Condition != 13;
  const u16 n = static_cast<u16>(a4 + (vl_Stk ? 1 : 0));
  // The previous menu's items are released before the new ones are requested, so the old list must
  // no longer be in use when this runs.
  if (gp_CallMenuItems != nullptr) RtkReleaseMemory(gp_CallMenuItems);
  gp_CallMenuItems = nullptr;
  if (n != 0) gp_CallMenuItems = static_cast<t_LookListItem*>(RtkGetMemory(static_cast<u16>(n * sizeof(t_LookListItem))));
  if (gp_CallMenuItems == nullptr && n != 0) return;
  for (u16 i = 0; i < a4; ++i) {
    // The table cell for this condition and position tells which function the item has. Functions
    // 1, 3 and 18 are toggles, so their label names the change that selecting them makes, not the
    // present state. An index outside the table gives 0 and keeps the text a3 + i.
    const u8 f = vl_Condition < 16 && i < CAL_MENU_FUNCTIONS ? callMenuTable[vl_Condition][i] : 0;
    const char* t = lk_get_text(static_cast<u16>(a3 + i));
    if (f == 1) t = gv_Mute != 0 ? "Unmute" : "Mute";
    else if (f == 3) t = gv_DtmfSet != 0 ? "Mute keys" : "Send keys";
    else if (f == 18) t = gv_Whisper != 0 ? "Whisper mode off" : "Whisper mode on";
    gp_CallMenuItems[i] = {0, t};
  }
  if (vl_Stk) gp_CallMenuItems[a4] = {0, pl_Title};
  gs_call_SelectItemMenu = {n, 0, gp_CallMenuItems};
  lk3_9WritePointer(&gs_call_SelectItemMenu);
}

// The text of the call in front for the call screens (action 1): a
// multiparty of one member shows that member, of more "Multiparty"; an
// active call beside a held one carries its identity.
// The text of the call in front for state vp_State and the call it names
// (*pp_Id, none for a multiparty's text).
enum CallTextKind { TEXT_MPTY, TEXT_LONE, TEXT_WITH_ID };
// A multiparty in the matching state comes first and leaves *pp_Id at 0. For a state other than
// active or on hold, vl_Mpty is the idle state, which skips that test. Callers use the returned
// kind to decide whether the id may become the operated call and whether the text may be masked.
CallTextKind CallText(u8 vp_State, char* pp_Text, size_t n, u8* pp_Id) {
  *pp_Id = 0;
  const u8 vl_Mpty = vp_State == CALL_ACTIVE_STATE ? CALL_MPTYACTIVE_STATE
                     : vp_State == CALL_ONHOLD_STATE ? CALL_MPTYONHOLD_STATE : CALL_IDLE_STATE;
  if (vl_Mpty != CALL_IDLE_STATE && cal4_3IsCallInState(vl_Mpty)) {
    u8 k = 0;
    for (const t_CallTrackElement& c : ga_CallTrack) k += c.v_State == vl_Mpty;
    std::snprintf(pp_Text, n, "%s", k == 1 ? cal_NameOrNumber(FirstIn(vl_Mpty)) : "Multiparty");
    return TEXT_MPTY;
  }
  *pp_Id = cal4_2GetCallId(vp_State);
  const t_CallTrackElement& c = ga_CallTrack[*pp_Id];
  const bool vl_HeldToo = cal4_3IsCallInState(CALL_ONHOLD_STATE) || cal4_3IsCallInState(CALL_MPTYONHOLD_STATE);
  // With a held call or held multiparty beside it, the active call in entry 2 shows as "2> " and
  // its name or number, so that the user can tell which identity to use.
  if (vp_State == CALL_ACTIVE_STATE && vl_HeldToo) {
    std::snprintf(pp_Text, n, "%u> %s", static_cast<unsigned>(*pp_Id), cal_NameOrNumber(c));
    return TEXT_WITH_ID;
  }
  std::snprintf(pp_Text, n, "%s", cal_NameOrNumber(c));
  return TEXT_LONE;
}

// Action 1: the text of the call in front, which becomes the operated call.
void CallDisplay(u8 vp_State) {
  // The eight extra bytes take the "id> " prefix that CallText may put before a number; longer
  // text is cut by its snprintf.
  char al_Text[CALL_NUMBER_SIZE + 8];
  u8 vl_Id = 0;
  // When no call is in the state, the id is 0 and entry 0 becomes the operated one. A multiparty
  // leaves the operated call as it was.
  if (CallText(vp_State, al_Text, sizeof al_Text, &vl_Id) != TEXT_MPTY) gv_OperCallId = vl_Id;
  cal_EditBuffer(al_Text);
}

// Action 2: the same text cut to its line; the operated call stays.
void CallDisplayCut(u8 vp_State) {
  char al_Text[CALL_NUMBER_SIZE + 8];
  u8 vl_Id = 0;
  const bool vl_Lone = CallText(vp_State, al_Text, sizeof al_Text, &vl_Id) == TEXT_LONE;
  const size_t vl_Len = std::strlen(al_Text);
  cal_CutToLine(al_Text);
  // A changed length shows that the line was too short for the text. Masking is applied just to a
  // lone call's cut text; the multiparty text and the text with an identity go out as they were
  // cut.
  if (vl_Lone && std::strlen(al_Text) != vl_Len) {
    char al_Masked[CALL_NUMBER_SIZE];
    cal_MaskNumber(al_Masked, al_Text);
    cal_EditBuffer(al_Masked);
    return;
  }
  cal_EditBuffer(al_Text);
}

void SetAocCallId(u16 a3) {
  if (a3 == 5) {
    // A lone active speech call has priority. In an active multiparty the first member is taken,
    // or the next one if the first is already selected: with members in entries 2 and 3 and
    // gv_AOCCallId at 0, two runs select 2 and then 3.
    if (cal4_28IsSpeechCallInState(CALL_ACTIVE_STATE)) {
      gv_AOCCallId = cal4_2GetCallId(CALL_ACTIVE_STATE);
    } else if (cal4_3IsCallInState(CALL_MPTYACTIVE_STATE)) {
      const u8 vl_First = cal4_2GetCallId(CALL_MPTYACTIVE_STATE);
      if (vl_First != gv_AOCCallId) {
        gv_AOCCallId = vl_First;
      } else {
        for (u8 i = static_cast<u8>(vl_First + 1); i < CALL_NB_ENTRIES; ++i)
          if (ga_CallTrack[i].v_State == CALL_MPTYACTIVE_STATE) {
            gv_AOCCallId = i;
            break;
          }
      }
    }
  } else if (a3 == 6) {
    gv_AOCCallId = cal4_3IsCallInState(CALL_ONHOLD_STATE) ? cal4_2GetCallId(CALL_ONHOLD_STATE)
                                                          : cal4_2GetCallId(CALL_MPTYONHOLD_STATE);
  }
}

// The editor process's key-pressed report (a key typed into an open
// editor): header, filler, key, digit value.
constexpr u16 k_KeyPressedInd = 0x375B, k_KeyPressedKeyAt = 12;

// The digit value (1 to 9, 10 for 0, 11 "*", 12 "#") of the digit key
// in hand, 0 for any other message.
u8 KeyDigit() {
  // Timer events carry no key. For other messages the key comes from one of two places: a key
  // information message has it in s_mes, the editor's report has it in the message body.
  if (s_mes.v_IsTimer) return 0;
  u8 vl_Key = s_mes.v_KeyInfo, vl_Digit = s_mes.v_DigitValue;
  if (s_mes.v_OperationType == k_KeyPressedInd) {
    const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(s_mes.v_Inparam);
    // The key and its digit value sit at bytes 12 and 13, so the message must be at least 14 bytes
    // long before either is read.
    if (pl_Msg == nullptr || pl_Msg->v_Length < k_KeyPressedKeyAt + 2) return 0;
    const u8* b = reinterpret_cast<const u8*>(pl_Msg);
    vl_Key = b[k_KeyPressedKeyAt];
    vl_Digit = b[k_KeyPressedKeyAt + 1];
  } else if (s_mes.v_OperationType != APPI_EDP_KEY_INFO_IND) {
    return 0;
  }
  if (vl_Key != LK_K_DIGIT) return 0;
  return vl_Digit >= 1 && vl_Digit <= 12 ? vl_Digit : 0;
}

// The "Send DTMF" pop-up's text: edit-buffer entry 1 the characters sent,
// entry 2 those left.
void DtmfDisplay(const t_CallTrackElement& c) {
  char al_Sent[CALL_DTMF_SIZE];
  // The scan stops one short of the buffer size, which leaves room for the terminator in both
  // local copies even if the call's string has none.
  const size_t n = strnlen(c.a_DTMFBuffer, CALL_DTMF_SIZE - 1);
  // The position may have run past the end of the string; it is held at the length, so the second
  // part is then empty. For "1234#" and index 2 the parts are "12" and "34#".
  const size_t i = gv_CallDtmfIndex < n ? gv_CallDtmfIndex : n;
  std::memcpy(al_Sent, c.a_DTMFBuffer, i);
  al_Sent[i] = 0;
  char al_Left[CALL_DTMF_SIZE];
  std::memcpy(al_Left, c.a_DTMFBuffer + i, n - i);
  al_Left[n - i] = 0;
  cal_EditBuffer(al_Sent, al_Left);
}

// Action 76: the string to send on the call that takes DTMF, after the
// leading pause. Typed digits (a3 0, edit-buffer entry 1) replace the
// call's string; the stored one (a3 1) is sent as it is. A typed string
// with anything but DTMF characters, or longer than the call's buffer, is
// refused: nothing is left to send. The shown copy has the password fields
// of a service string masked ("-", whatever set the call up); the sender
// takes a masked digit from the real value at the same place.
void SendDtmfStart(u16 a3) {
  gv_CallDtmfIndex = 0;
  if (a3 == 0) {
    // An active speech call is preferred to the active multiparty. If there is neither, the id is
    // 0 and the action ends before it touches an entry.
    const u8 vl_Id = cal4_28IsSpeechCallInState(CALL_ACTIVE_STATE) ? cal4_2GetCallId(CALL_ACTIVE_STATE)
                                                                    : cal4_2GetCallId(CALL_MPTYACTIVE_STATE);
    if (vl_Id == 0) return;
    gv_OperCallId = vl_Id;
    t_CallTrackElement& c = ga_CallTrack[vl_Id];
    const char* d = EditBufferEntry1();
    const size_t n = std::strlen(d);
    // Both strings are emptied before the check, so a refused entry returns with nothing to send
    // and can't leave the previous string behind. The return also skips the display, and entry 1
    // keeps what was typed.
    c.a_DTMFBuffer[0] = c.a_DTMFBuffer_RealValue[0] = 0;
    if (n == 0 || n >= CALL_DTMF_SIZE || std::strspn(d, "0123456789*#") != n) return;
    ui_AnalyseEntry(reinterpret_cast<u8*>(c.a_DTMFBuffer), reinterpret_cast<const u8*>(d), static_cast<u16>(n));
    std::memcpy(c.a_DTMFBuffer_RealValue, d, n + 1);
  }
  if (gv_OperCallId < CALL_NB_ENTRIES) DtmfDisplay(ga_CallTrack[gv_OperCallId]);
}

// Action 77: one character further along the pop-up.
void AdvanceDtmfDisplay() {
  if (gv_SendDtmfDisp == 0 || gv_OperCallId >= CALL_NB_ENTRIES) return;
  // The index is not limited here; DtmfDisplay holds it at the string's length.
  ++gv_CallDtmfIndex;
  DtmfDisplay(ga_CallTrack[gv_OperCallId]);
}

// Action 82: the sending stops: the tone in progress, the timer, the
// flags and the call's string.
void StopDtmfSending() {
  // The stop code is worked out from gv_DtmfSting, so this has to come before that variable is
  // cleared below. A result of 0 means that there is no tone to stop.
  const u8 vl_Stop = lk2_DtmfTone(gv_DtmfSting);
  if (vl_Stop != 0) cal1_22DtmfReq(vl_Stop);
  RtkStopTimer(lk_TimerId(TIMER_CALL_DTMF_STRING));
  gv_SendDtmfInCall = gv_SendDtmfDisp = 0;
  gv_DtmfSting = gv_DtmfString_Index = 0;
  gv_CallDtmfIndex = 0;
  // Both copies go together, since the sender looks up masked digits in the real value at the same
  // position.
  if (gv_OperCallId < CALL_NB_ENTRIES)
    ga_CallTrack[gv_OperCallId].a_DTMFBuffer[0] = ga_CallTrack[gv_OperCallId].a_DTMFBuffer_RealValue[0] = 0;
}

}  // namespace

void cal0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  // b3 keeps the low byte of a3 for the one-byte variables, so an operand of 256 would arrive as
  // 0. pl_Oper is taken before the switch and does not follow an action that changes
  // gv_OperCallId.
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  const u8 b3 = static_cast<u8>(a3);
  t_CallTrackElement* pl_Oper = Oper();
  switch (pp_Mcc->v_attrib2) {
    // Condition 9 compares the result, so a script must run this action before testing it.
    case TASK_CAL_PARSE: gv_CalParseVal = cal4_13ParseInCallSS(EditBufferEntry1()); break;
    case 1: CallDisplay(b3); break;
    case 2: CallDisplayCut(b3); break;
    case 32: cal11_AtCli(); break;
    case 33: cal11_AtCliDisplay(); break;
    case 43: cal11_NameOrNumberTask(false, a3); break;
    case 44: cal11_NameOrNumberTask(true, a3); break;
    case 68: cal11_AlsLineInfo(a3); break;
    case 73: cal11_CallerBlock(); break;
    case 37:
      // The member menu: names (or numbers) of the first a4 members.
      cal5_7GetMptyInfo();
      // Stops at the smaller of a4 and the index table's size. A member's position in this menu is
      // the a3 by which action 9 later finds it in ga_tempIndexMpty, so the order must be the same
      // in both.
      for (u16 i = 0; i < a4 && i < sizeof ga_tempIndexMpty; ++i)
        CopyMenuTextList(cal_NameOrNumber(ga_CallTrack[ga_tempIndexMpty[i]]), a3, i);
      break;
    case TASK_CAL_KEY_DIGIT_TO_BUFFER:
      // The in-call string starts with the digit of the key that opened it
      // (empty when no digit key did).
      cal_EditBuffer(KeyDigit() != 0 ? lk2_40DigitToString(KeyDigit()) : "");
      // Its echo is the digit's tone, as for the digits typed after it
      // (the key wait that took it gave the plain key tone).
      if (KeyDigit() != 0) generate_key_tone(static_cast<u8>(LK_TONE_DIGIT + KeyDigit()));
      break;
    case 76: SendDtmfStart(a3); break;
    case 77: AdvanceDtmfDisplay(); break;
    case 79:
      // A digit key's DTMF tone: its code, kept for the stop at the key's
      // release; a3 1 sends that stop now.
      if (a3 == 0) {
        // Takes the key from the message in hand, so it has to run while the key press is still in
        // s_mes. A message without a digit key stores 0.
        gv_DtmfSting = KeyDigit();
        lk2_MarkDtmf(gv_DtmfSting);
      } else {
        lk2_ChaeckStartDTMF();
      }
      break;
    case 82: StopDtmfSending(); break;
    case TASK_CAL_END_DIAL_EDITOR:
      // The number dialled from an editor whose resume the editor process
      // has not confirmed yet (each key stores and restores the context):
      // ended there, or it takes the digits typed next on the idle screen.
      if (!gs_Editor.v_Started && gv_EditorResuming) lk2_AbandonEditor();
      break;
    case 3: cal4_11SetWaitCallToIncoming(); break;
    case 4: gv_CallPresentCondition = cal4_12SetCallPresentCondition(); break;
    case 5: gv_OperCallId = cal4_2GetCallId(b3); break;
    case 6: gv_Mute = a3; break;
    case 7: gv_NotificationDisplay = b3; break;
    case 8: cal5_5MptyDisplayComponent(); break;
    case 9:
      // 10 is not a menu position but returns to the call saved by condition 0. Other values index
      // the member table, and one beyond its end changes nothing.
      if (a3 == 10) gv_OperCallId = gv_IndexMpty;
      else if (a3 < sizeof ga_tempIndexMpty) gv_OperCallId = ga_tempIndexMpty[a3];
      break;
    case 10:
      gv_OperCallId = a3 == 0 ? cal5_1SetFirstCallInMpty() : a3 == 1 ? cal5_2NextCallInMpty()
                      : a3 == 2 ? cal5_3PrevCallInMpty() : gv_OperCallId;
      break;
    case 11: SetAocCallId(a3); break;
    case 12: gv_AOCCallId = a3 == 0 ? gv_OperCallId : gs_LastMsg.v_CallIdLastMsg; break;
    case 13:
      if (pl_Oper != nullptr) pl_Oper->v_AudioPathStatus = b3;
      break;
    case 14: {
      const char* pl_Who = gv_CurrentCallId < CALL_NB_ENTRIES ? cal_NameOrNumber(ga_CallTrack[gv_CurrentCallId]) : "";
      cal_EditBuffer(ga_NotificationString, pl_Who);
      break;
    }
    case 15:
      // Gives 1 when a3 is 0 and the operated call is waiting or ringing, and 0 in the remaining
      // cases, a missing operated call included. Condition 19 reads the flag once and clears it.
      gv_DisconnectReqWaitCall =
          a3 == 0 && pl_Oper != nullptr &&
          (pl_Oper->v_State == CALL_WAITING_STATE || pl_Oper->v_State == CALL_MT_ALERT_STATE);
      break;
    case 16:
      if (a3 == 1) {
        cal_Copy(gv_PhoneNumber, sizeof gv_PhoneNumber, ga_CallTrack[0].a_OriginePhoneNumber);
      } else if (pl_Oper != nullptr) {
        const char* n = pl_Oper->a_PhoneNumber;
        // These words stand in the number field when the caller's number is not known. They are
        // turned into an empty number so that the name lookups don't treat them as something to
        // match.
        const bool vl_Text = std::strncmp(n, "Call", 4) == 0 || std::strncmp(n, "Withheld", 8) == 0 ||
                             std::strncmp(n, "Anonymous", 9) == 0;
        cal_Copy(gv_PhoneNumber, sizeof gv_PhoneNumber, vl_Text ? "" : n);
      }
      break;
    case 17:
      if (pl_Oper != nullptr && !pl_Oper->v_EmergStatus) NameFromSpeedList(*pl_Oper);
      break;
    // Works like action 17 but wants identical numbers and fills gv_CallByName alone; the entry's
    // a_CallerName is left as it is.
    case 18:
      if (pl_Oper != nullptr && !pl_Oper->v_EmergStatus && gv_CallByName[0] == 0)
        for (u16 b = 0x0906; b <= 0x090D; ++b) {
          t_SpeedDial r;
          if (SpeedDial(b, &r) && r.a_Number[0] != 0 && std::strcmp(r.a_Number, gv_PhoneNumber) == 0) {
            cal_Copy(gv_CallByName, sizeof gv_CallByName, r.a_Name);
            break;
          }
        }
      break;
    case 19: gv_MenuNavigation = b3; break;
    case TASK_CAL_INIT_CALL_ENTRY:
      // With a3 0, a4 chooses between the operated call and the call of the last message. With a3
      // 1, a4 is a state and the first call in it is reset.
      if (a3 == 0) cal4_0InitCallInfo(a4 == 0 ? gv_OperCallId : gs_LastMsg.v_CallIdLastMsg);
      else if (a3 == 1) cal4_0InitCallInfo(cal4_2GetCallId(static_cast<u8>(a4)));
      break;
    case 22: gv_MoConnectRx = b3; break;
    case 23: gv_CallLedState = cal4_19SetLEDState(); break;
    case 24: gv_Data = b3; break;
    case 25: gv_Isdn = b3; break;
    case 26: gv_WapState = b3; break;
    case 27:
      // Loaded with the number of members when a multiparty is ended, then lowered by one per run
      // with a3 1. For three members, condition 38 stops being true after the third. The test for
      // zero keeps the byte from wrapping to 255.
      if (a3 == 0) gv_MptyDiscCounter = cal5_4NumCallsInMpty();
      else if (a3 == 1 && gv_MptyDiscCounter != 0) --gv_MptyDiscCounter;
      break;
    case 28: {
      // The text is joined in a local buffer because with a3 other than 0 its parts come from the
      // edit buffer that it is then written to. Longer text is cut at 512 characters.
      char al_Text[513];
      if (a3 == 0) {
        std::snprintf(al_Text, sizeof al_Text, "%s\n%s", gs_DiscResultDisp.a_DiscResStr,
                      gs_DiscResultDisp.a_PhoneNumOrCalltime);
      } else {
        lk3_1SetEditBufferPosition(1);
        const char* e1 = lk3_3ReadEditBuffer();
        lk3_1SetEditBufferPosition(2);
        const char* e2 = lk3_3ReadEditBuffer();
        std::snprintf(al_Text, sizeof al_Text, "%s\n%s", e1 == nullptr ? "" : e1, e2 == nullptr ? "" : e2);
      }
      cal_EditBuffer(al_Text);
      break;
    }
    case 29: gv_DtmfSet = b3; break;
    case 30:
      if (pl_Oper != nullptr) pl_Oper->v_EndAllCalls = true;
      break;
    case 31: cal4_0InitCallInfo(gv_CurrentCallId); break;
    case 34: gv_CallLedState = b3; break;
    case 35: gv_waitstate_flag = b3; break;
    case 36: gv_CallProgress_Or_AlertIndReceived = b3; break;
    case TASK_CAL_OPTION_DYNMENU: OptionMenu(a3, a4); break;
    case 40: {
      const u8 c = cal4_12SetCallPresentCondition();
      const u16 i = gs_call_SelectItemMenu.v_SelectedItem;
      // Looks up the cell that OptionMenu used for the item's position, so the texts in the script
      // and the table's columns must keep the same order. Condition 46 reads the result.
      gv_callMenuFunction = i < CAL_MENU_FUNCTIONS ? callMenuTable[c][i] : 0;
      break;
    }
    case 41: gv_check_3rdcall = b3; break;
    case 45: cal_ShiftBackup(); break;
    case 46: gv_Call_TextShiftCallState = b3; break;
    case 47: cal0_7TaskCalShiftText(gv_CallShiftFlag); break;
    case 48: RtkStopTimer(lk_TimerId(CAL_TIMER_TEXT_SHIFT)); break;
    case 49:
      for (u8 t : ka_NoNeedTimers) RtkStopTimer(lk_TimerId(t));
      break;
    case 53: StartRedialTimer(); break;
    case 54: RtkStopTimer(lk_TimerId(CAL_TIMER_REDIAL)); break;
    case 50: gv_CallTextShiftTimerStarted = b3; break;
    case 51: gv_call_disconnecting_call = b3; break;
    case 55: {
      gv_IsinBlackList = 0;
      for (u8 i = 0; i < gv_IndexInRedialBlackList && i < 8; ++i)
        if (std::strcmp(ga_RedialBlackList[i], ga_DirReadLndNb) == 0) gv_IsinBlackList = 1;
      break;
    }
    case TASK_CAL_ADD_BLACK_LIST:
      cal_Copy(ga_RedialBlackList[gv_IndexInRedialBlackList % 8], CALL_NUMBER_SIZE, ga_DirReadLndNb);
      gv_IndexInRedialBlackList = static_cast<u8>((gv_IndexInRedialBlackList + 1) % 8);
      break;
    case 57:
      // Puts the attempt count back to its start-up value and forgets the number. A running redial
      // timer is not touched; action 54 stops it.
      gv_CurrentCallAttempt = 1;
      gv_MaxCurrentCallAttemt = 0;
      gv_AutoRedialInProgress = 0;
      ga_PhonenumForRedial[0] = 0;
      break;
    case 59: gv_CheckEmergNum = b3; break;
    case 61: gv_NoDispReport = b3; break;
    case 62:
      if (a3 == 0) {
        gv_DtmfString_Index = gv_DtmfSting = 0;
      } else if (a3 == 1) {
        // Fetches the code at the current position and then moves on, so repeated runs with a3 1
        // walk through the string. A run with a3 0 must come first to start at its beginning.
        gv_DtmfSting = cal4_25GetDtmfString(gv_DtmfString_Index);
        ++gv_DtmfString_Index;
      }
      break;
    // The tone is the stored code plus 85, so code 1 gives 86. Action 62 or 79 has to have stored
    // the code before this.
    case 63: generate_key_tone(static_cast<u8>(gv_DtmfSting + 85)); break;
    case 65: gv_csd_wap_proceed_flag = b3; break;
    case 66: {
      cal_DisconnectTone(CAL_SELECT_NETWORK, 16);
      // The name comes from the call still being set up, so this must run before that entry is
      // reset. If there is no such call, entry 0 supplies it.
      const t_CallTrackElement& c = FirstIn(CALL_MO_SETUP_STATE);
      cal_EditBuffer(a3 == 1 ? k_cal_CallEnded : k_cal_NotAvailable, cal_NameOrNumber(c));
      break;
    }
    case 67: FirstIn(CALL_MO_SETUP_STATE).v_Retry = b3; break;
    case 69: gv_CallShiftFlag = b3; break;
    case TASK_CAL_WAKE_LCD:
      // A sleeping display, or one whose light went fully off, is woken:
      // the call's keys pass the keypad's dark-display filter.
      if (gv_LcdSleep == 1 || v_din_LcdState == 0) lk4_LcdCtrlReq(LCD_CTRL_WAKE, 0);
      // Comes after the wake test above, which still needs the old gv_LcdSleep. The comma makes
      // both assignments depend on the condition.
      if (gv_LcdSleep == 1) SaveIdleAnimation = 0, gv_LcdSleep = 0;
      break;
    case 70:
      if (Flip_On_Off_Flag != 0 && cal4_43IsCallInStateLcdOn()) lk4_BackLight(0, 0xFFFF, 0);
      break;
    case 72:
      gv_CallShiftFlag = 0;
      RtkStopTimer(lk_TimerId(CAL_TIMER_SHIFT_CALLING));
      break;
    case 74: AtSosCallId = b3; break;
    // Sets the sending flag and the pop-up flag together. Condition 72 later clears the first
    // alone, and action 82 clears both.
    case 78: gv_SendDtmfInCall = gv_SendDtmfDisp = b3; break;
    case 80: gv_CallDtmfPb = b3; break;
    case 85: gv_Loud_Spk_flag2 = b3; break;
    case 86: gv_loudspk_on_after_connect = b3; break;
    case 88: gv_call_phonebook_route = b3; break;
    case 89: gv_CallStopRingtone = b3; break;
    case 83: cal4_44SetLoudSpkMode(b3); break;
    case 84: cal_SetVoiceClarity(a3); break;
    case 90: gv_Whisper = b3; break;
    case 93: gv_SOSEntryBySoftkey = b3; break;
    case 94: gv_DirFromNewCall = b3; break;
    case 87:
      // Saves entry 1 with a3 1 and otherwise puts the saved text back. Restoring empties the
      // store, so a second restore without a new save writes an empty text. The store holds 42
      // characters and the terminator.
      if (a3 == 1) {
        cal_Copy(ga_CallSSeditorBuff, sizeof ga_CallSSeditorBuff, EditBufferEntry1());
      } else {
        cal_EditBuffer(ga_CallSSeditorBuff);
        ga_CallSSeditorBuff[0] = 0;
      }
      break;
    case 95:
      // Uses gv_CallPresentCondition as last stored, so action 4 must have refreshed it. The flag
      // becomes 1 when that value is not 15 and a speech call is being set up, and 0 otherwise.
      gv_CallProgress_Or_AlertIndReceived =
          gv_CallPresentCondition != 15 && cal4_28IsSpeechCallInState(CALL_MO_SETUP_STATE) ? 1 : 0;
      break;
    case 99: cal11_AtCallDisplay(); break;
    case TASK_CAL_RINGER_VOLUME:
      // The side key in hand, as the accept-reject wait takes it; the
      // ringer follows only while a call rings.
      if (cal4_3IsCallInState(CALL_MT_ALERT_STATE))
        lk8_RingerVolumeKey(a3 == 1 ? LK_K_VOL_UP : LK_K_VOL_DOWN, s_mes.v_TypeOfPress);
      break;
    case TASK_CAL_SPEAKER_VOLUME: cal_StepSpeakerVolume(a3 == 1); break;
    case TASK_CAL_ANSWERED_BY_PC: cal1_6AnswerCnf(0); break;
    case TASK_CAL_DTMF_PB_TO_BUFFER: {
      // One byte longer than the source array, so that a number filling the array still has room
      // for its terminator.
      char al_Number[sizeof CallDtmfPhoneNum + 1];
      cal_Copy(al_Number, sizeof al_Number, CallDtmfPhoneNum);
      cal_EditBuffer(al_Number);
      break;
    }
    default: break;  // 21, 38, 52, 58, 81, 96, 103 on, and the screen actions not built
  }
}
