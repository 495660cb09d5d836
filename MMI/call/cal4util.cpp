// Call table: entries, lookups, bearer classification and the small
// queries other modules make of it.
#include <cstdlib>
#include <cstring>

#include "calint.h"
#include "din3gd.h"
#include "look.h"

// Holds the call table and answers the questions asked of it. Lookups walk ga_CallTrack by state,
// often with a mask of states and sometimes for speech calls alone. Entry 0 receives the dial
// string being checked. gv_OperCallId names the entry a user operation works on and
// gv_CurrentCallId the one last signalled, and both are range-checked before they index the table.
// Release helpers read the entry, so they must run before cal4_0InitCallInfo.
t_CallTrackElement ga_CallTrack[CALL_NB_ENTRIES];
t_LastMsg gs_LastMsg;
u8 gv_OperCallId, gv_CurrentCallId, gv_AOCCallId;
u8 gv_CallShiftFlag, gv_CheckEmergNum;
u8 gv_CallProgress_Or_AlertIndReceived;

namespace {
// A u16 mask has room for states 0 to 15.
constexpr u16 Bit(u8 vp_State) { return static_cast<u16>(1u << vp_State); }
}  // namespace

void cal_Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Cuts a long text to fit and terminates it: "12345" into 4 bytes gives "123". A null source gives
// an empty string, and a zero size writes nothing.
void cal_Copy(char* pp_To, size_t vp_Size, const char* pp_From) {
  if (vp_Size == 0) return;
  size_t n = 0;
  if (pp_From != nullptr)
    while (n + 1 < vp_Size && pp_From[n] != 0) ++n;
  // memcpy must not be given a null pointer even for zero bytes, hence the empty literal.
  std::memcpy(pp_To, pp_From == nullptr ? "" : pp_From, n);
  pp_To[n] = 0;
}

// Looks no further than the field itself, so it can be used on text that may lack its terminator.
bool cal_Ends(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

// The second text is written at position 2, and the position is then set back to 1. Without a
// second text the position is not touched after the first write.
void cal_EditBuffer(const char* pp_First, const char* pp_Second) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_First);
  if (pp_Second == nullptr) return;
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer(pp_Second);
  lk3_1SetEditBufferPosition(1);
}

const char* cal_NameOrNumber(const t_CallTrackElement& rp_Call) {
  return rp_Call.a_CallerName[0] != 0 ? rp_Call.a_CallerName : rp_Call.a_PhoneNumber;
}

bool cal_IsSpeech(const t_CallTrackElement& rp_Call) { return rp_Call.v_CallInfo == CALL_INFO_SPEECH; }

// Data and fax calls are passed over; cal_AnyInStates is the same test without that filter.
bool cal_SpeechInStates(u16 vp_Mask) {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (cal_IsSpeech(c) && (vp_Mask & Bit(c.v_State)) != 0) return true;
  return false;
}

bool cal_AnyInStates(u16 vp_Mask) {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if ((vp_Mask & Bit(c.v_State)) != 0) return true;
  return false;
}

// ---------------------------------------------------------------- entries and lookups

void cal4_0InitCallInfo(u8 vp_CallId) {
  // Resets an entry but carries over its line and a_DTMFBuffer_RealValue, which are saved before
  // the assignment wipes them. An identity outside the table is ignored, so callers may pass one
  // unchecked.
  if (vp_CallId >= CALL_NB_ENTRIES) return;
  t_CallTrackElement& c = ga_CallTrack[vp_CallId];
  const u8 vl_Line = c.v_LineId;
  char al_Real[CALL_DTMF_SIZE];
  std::memcpy(al_Real, c.a_DTMFBuffer_RealValue, sizeof al_Real);
  c = {};
  // The reset value of the audio path is 2, so it has to be set after the wipe.
  c.v_AudioPathStatus = 2;
  c.v_LineId = vl_Line;
  std::memcpy(c.a_DTMFBuffer_RealValue, al_Real, sizeof al_Real);
}

bool cal4_1IsValidCallId(u8 vp_CallId) { return vp_CallId < CALL_NB_ENTRIES; }

// Returns 0 both for a match in entry 0 and for no match at all; cal4_3IsCallInState tells the two
// apart.
u8 cal4_2GetCallId(u8 vp_State) {
  for (u8 i = 0; i < CALL_NB_ENTRIES; ++i)
    if (ga_CallTrack[i].v_State == vp_State) return i;
  return 0;
}

bool cal4_3IsCallInState(u8 vp_State) {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == vp_State) return true;
  return false;
}

// Looks at speech calls alone: with just a data or fax call running the answer is false.
bool cal4_4AreAnyCallsPresent() {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (cal_IsSpeech(c) && c.v_State != CALL_IDLE_STATE) return true;
  return false;
}

void cal4_5SetCallEntryState(u8 vp_CallId, u8 vp_State) {
  if (vp_CallId < CALL_NB_ENTRIES) ga_CallTrack[vp_CallId].v_State = vp_State;
}

u8 cal4_29NbCallsPresent() {
  u8 n = 0;
  for (const t_CallTrackElement& c : ga_CallTrack) n += cal_IsSpeech(c) && c.v_State != CALL_IDLE_STATE;
  return n;
}

bool cal4_6IsCallXFound(const char* pp_String, u8 vp_State) {
  if (pp_String == nullptr || pp_String[0] == 0) return false;
  // The first character is the operation and the rest the call number, so "13" means call 3. "1"
  // and "10" give 0 and are refused.
  const int x = std::atoi(pp_String + 1);
  if (x < 1 || x > 7 || ga_CallTrack[x].v_State != vp_State) return false;
  // Set on success alone, so a failed lookup keeps the earlier choice.
  gv_OperCallId = static_cast<u8>(x);
  return true;
}

bool cal4_7IsCurrentCallEmerg() {
  return gv_OperCallId < CALL_NB_ENTRIES && ga_CallTrack[gv_OperCallId].v_EmergStatus;
}

// A bearer that is neither speech, data nor fax; data and fax calls are taken
// (the AT side never takes an incoming call).
bool cal4_9CheckSetupRjt() {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if ((c.v_State == CALL_MT_SETUP_STATE || c.v_State == CALL_MT_WAITING_STATE) && c.s_BCStore.v_BCParse == 3 &&
        c.v_CallInfo == CALL_INFO_NONE)
      return true;
  return false;
}

bool cal4_28IsSpeechCallInState(u8 vp_State) {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (cal_IsSpeech(c) && c.v_State == vp_State) return true;
  return false;
}

// True when a speech call is in state 3 or 7 and no speech call is in another non-idle state of
// the mask.
bool cal4_10CheckWaitCallOnlyExist() {
  constexpr u16 k_Others = Bit(1) | Bit(2) | Bit(4) | Bit(5) | Bit(6) | Bit(8) | Bit(9);
  return !cal_SpeechInStates(k_Others) && cal_SpeechInStates(Bit(3) | Bit(7));
}

// Promotes one entry per call, looking for one still in setup before one already waiting. The
// second kind also gets its number written to the edit buffer.
void cal4_11SetWaitCallToIncoming() {
  for (t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == CALL_MT_WAITING_STATE) {
      c.v_State = CALL_MT_SETUP_STATE;
      return;
    }
  for (t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == CALL_WAITING_STATE) {
      c.v_State = CALL_MT_ALERT_STATE;
      cal_EditBuffer(c.a_PhoneNumber);
      return;
    }
}

// Codes the mix of speech calls as one number: 0 to 2 without a multiparty, 6 to 9 with one. A
// waiting call on its own gives 15, like no call.
u8 cal4_12SetCallPresentCondition() {
  const bool a = cal4_28IsSpeechCallInState(CALL_ACTIVE_STATE);
  const bool h = cal4_28IsSpeechCallInState(CALL_ONHOLD_STATE);
  const bool w = cal4_28IsSpeechCallInState(CALL_WAITING_STATE);
  const bool ma = cal4_28IsSpeechCallInState(CALL_MPTYACTIVE_STATE);
  const bool mh = cal4_28IsSpeechCallInState(CALL_MPTYONHOLD_STATE);
  u8 vl_Code;
  if (a) {
    // The held multiparty is tested before the held call, so an active call with both gives 9.
    if (mh) vl_Code = 9;
    else if (h) vl_Code = 2;
    else vl_Code = 0;
  } else if (ma) {
    vl_Code = h ? 8 : 6;
  } else if (mh) {
    vl_Code = 7;
  } else if (h) {
    vl_Code = 1;
  } else {
    return 15;
  }
  // A waiting call shifts 0 to 2 up by 3 and 6 to 9 up by 4, which keeps the ranges apart. Active
  // plus held is 2 and becomes 5; an active multiparty plus held is 8 and becomes 12.
  return w ? static_cast<u8>(vl_Code + 3 + (vl_Code >= 6 ? 1 : 0)) : vl_Code;
}

bool cal4_14DTMFDigitsStored() {
  return gv_OperCallId < CALL_NB_ENTRIES && ga_CallTrack[gv_OperCallId].a_DTMFBuffer[0] != 0;
}

bool cal4_15CheckAudioPathStatus(u8 vp_Status) {
  return gv_OperCallId < CALL_NB_ENTRIES && ga_CallTrack[gv_OperCallId].v_AudioPathStatus == vp_Status;
}

// The order sets the priority: a call in state 4 or 7 gives 2 even beside a connected one. States
// 2 and 3 fall through to 1, as an empty table does.
u8 cal4_19SetLEDState() {
  if (cal_AnyInStates(Bit(7) | Bit(4))) return 2;
  if (cal_AnyInStates(Bit(1) | Bit(5) | Bit(6) | Bit(8) | Bit(9))) return 0;
  return 1;
}

void cal4_20StoreRxMsgInfo(u16 vp_Op, u8 vp_CallId) {
  if (vp_CallId >= CALL_NB_ENTRIES) return;
  const t_CallTrackElement& c = ga_CallTrack[vp_CallId];
  // Copies the fields, so clearing the entry later does not alter the record. The values must stay
  // in the member order of t_LastMsg.
  gs_LastMsg = {vp_Op, vp_CallId, c.v_InitiatedBy, c.v_State, c.v_CallInfo, c.v_call_setup_appx};
}

u8 cal4_21CallEndFlagCallsCount() {
  u8 n = 0;
  for (const t_CallTrackElement& c : ga_CallTrack) n += c.v_EndAllCalls;
  return n;
}

u8 cal4_24GetLineId() {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (c.v_State == CALL_MT_ALERT_STATE) return c.v_LineId;
  return 0;
}

// Turns one stored character into a digit code: '5' gives 5, '0' gives 10, '*' gives 11. The
// terminator gives 14, so a caller can step the index until it sees that.
u8 cal4_25GetDtmfString(u8 vp_Index) {
  enum : u8 { DTMF_DIGIT_PAUSE = 13, DTMF_DIGIT_NULL = 14 };
  if (gv_OperCallId >= CALL_NB_ENTRIES || vp_Index >= CALL_DTMF_SIZE) return DTMF_DIGIT_NULL;
  const t_CallTrackElement& c = ga_CallTrack[gv_OperCallId];
  char ch = c.a_DTMFBuffer[vp_Index];
  // '-' stands in for a character kept at the same index of the second buffer.
  if (ch == '-') ch = c.a_DTMFBuffer_RealValue[vp_Index];
  if (ch >= '1' && ch <= '9') return static_cast<u8>(ch - '0');
  switch (ch) {
    case '0': return 10;
    case '*': return 11;
    case '#': return 12;
    case 'P':
    case 'p': return DTMF_DIGIT_PAUSE;
    default: return DTMF_DIGIT_NULL;  // the end, and what no DTMF screen builds
  }
}

bool cal4_26AlertIndReceived() { return gv_CallProgress_Or_AlertIndReceived != 0; }

void cal4_30CliShowMode(u8 vp_Mode) { gv_CallShiftFlag = vp_Mode; }

// Accepts digits with an optional leading plus: "+12" passes, while "12+", a lone "+" and an empty
// text fail. The scan stops at CALL_NUMBER_SIZE.
bool cal4_31CheckValidPhoneNumber(const char* pp_Number) {
  if (pp_Number == nullptr || pp_Number[0] == 0) return false;
  size_t i = 0;
  if (pp_Number[0] == '+') {
    if (pp_Number[1] == 0) return false;
    i = 1;
  }
  for (; i < CALL_NUMBER_SIZE && pp_Number[i] != 0; ++i)
    if (pp_Number[i] < '0' || pp_Number[i] > '9') return false;
  return true;
}

u8 cal4_41IsMTCallInState() { return cal_SpeechInStates(Bit(2) | Bit(3) | Bit(4)) ? 1 : 0; }

u8 cal4_42CheckEmergencyCall() { return gv_CheckEmergNum; }

bool cal4_43IsCallInStateLcdOn() { return cal_AnyInStates(Bit(7) | Bit(1) | Bit(4)); }

// Entries are compared whatever their state, idle ones included.
bool GetFindCallAppID(u8 vp_Appx) {
  for (const t_CallTrackElement& c : ga_CallTrack)
    if (c.v_call_setup_appx == vp_Appx) return true;
  return false;
}

u8 GetCurrentCallAppID() {
  // The range test is needed because an indication with a bad identity still sets
  // gv_CurrentCallId.
  return gv_CurrentCallId < CALL_NB_ENTRIES ? ga_CallTrack[gv_CurrentCallId].v_call_setup_appx : 0;
}

// ---------------------------------------------------------------- bearer capabilities

u8 cal4_16CheckBC(const t_upv_Bc* pp_Bc) {
  if (pp_Bc->v_Length == 0) return 1;
  const u8 o3 = pp_Bc->a_Contents[0];
  const u8 vl_Itc = o3 & 7;
  return (o3 & 0x18) == 0 && (vl_Itc == 0 || vl_Itc == 6) ? 1 : 0;
}

// Gives 0 when both bearers are empty and 1 when the first is present and each one present passes
// cal4_16CheckBC. The rest is 3, including a second bearer without a first.
u8 cal4_17SetBCList(const t_upv_BcList* pp_List) {
  const t_upv_Bc& b1 = pp_List->s_BcList1;
  const t_upv_Bc& b2 = pp_List->s_BcList2;
  if (b1.v_Length == 0 && b2.v_Length == 0) return 0;
  if (b1.v_Length != 0 && cal4_16CheckBC(&b1) != 0 && (b2.v_Length == 0 || cal4_16CheckBC(&b2) != 0)) return 1;
  return 3;
}

// Results 0 and 1 count as speech, so a setup without bearers is a speech call. For 3 the low two
// bits of the first bearer decide: 0x81 gives data, 0x83 fax, 0x88 none.
u8 cal4_CallInfoOf(u8 vp_Parse, const t_upv_BcList* pp_List) {
  if (vp_Parse != 3) return CALL_INFO_SPEECH;
  switch (pp_List->s_BcList1.a_Contents[0] & 3) {
    case 1:
    case 2: return CALL_INFO_DATA;
    case 3: return CALL_INFO_FAX;
    default: return CALL_INFO_NONE;
  }
}

// Lengths come from the message, so they are held against the arrays before anything relies on
// them.
bool cal_BcListValid(const t_upv_BcList& rp_List) {
  return rp_List.s_BcList1.v_Length <= sizeof rp_List.s_BcList1.a_Contents &&
         rp_List.s_BcList2.v_Length <= sizeof rp_List.s_BcList2.a_Contents;
}

// ---------------------------------------------------------------- dial strings

bool cal4_8MoCheckSetup(const char* pp_String) {
  t_CallTrackElement& e = ga_CallTrack[0];
  const char* s = pp_String == nullptr ? "" : pp_String;
  cal_Copy(e.a_OriginePhoneNumber, sizeof e.a_OriginePhoneNumber, s);
  cal_Copy(e.a_PhoneNumber, sizeof e.a_PhoneNumber, s);
  e.v_call_setup_appx = 0;
  e.v_Retry = 0;
  if (std::strncmp(s, "#31#", 4) == 0 || std::strncmp(s, "*31#", 4) == 0) {
    e.v_ClirSelect = s[0] == '*' ? 0xA1 : 0xA2;
    s += 4;
  }
  // The zero fill also terminates the tones, since the loop below writes no end mark.
  std::memset(e.a_DTMFBuffer, 0, sizeof e.a_DTMFBuffer);
  size_t vl_Number = std::strlen(s);
  if (const char* p = std::strchr(s, 'P'); p != nullptr) {
    vl_Number = static_cast<size_t>(p - s);
    const char* d = p + 1;
    // Slashes count towards this limit although they are dropped, so the stored text is at most
    // this long and the last byte stays zero.
    if (std::strlen(d) > CALL_DTMF_SIZE - 1) return false;
    size_t n = 0;
    for (; *d != 0; ++d)
      if (*d != '/') e.a_DTMFBuffer[n++] = *d;
  }
  // The plus is allowed on top of 40 characters. A string starting with 'P' has number length 0
  // and is refused.
  const size_t vl_Max = s[0] == '+' ? 41 : 40;
  if (vl_Number == 0 || vl_Number > vl_Max) return false;
  std::memcpy(e.a_PhoneNumber, s, vl_Number);
  e.a_PhoneNumber[vl_Number] = 0;
  return true;
}

// Classifies what is typed during a call: an empty text gives 1, "2" gives 5, "13" gives 4, "25"
// gives 6. Zero means the text is not an in-call operation.
u8 cal4_13ParseInCallSS(const char* pp_String) {
  const char* s = pp_String == nullptr ? "" : pp_String;
  if (s[0] == 0) return 1;
  // One-character texts all return here, so below s[1] is not the terminator and s[2] can be read.
  if (s[1] == 0) {
    switch (s[0]) {
      case '0': return 2;
      case '1': return 3;
      case '2': return 5;
      case '3': return 7;
      case '4': return 8;
      default: return 0;
    }
  }
  // 1X and 2X name a call by one digit: "1003" is a number to dial, not
  // call 3.
  if ((s[0] != '1' && s[0] != '2') || s[2] != 0) return 0;
  if (s[1] < '1' || s[1] > '7') return 0;
  return s[0] == '1' ? 4 : 6;
}

// ---------------------------------------------------------------- release bookkeeping

void cal_AppendHistory(u8 vp_Select, u8 vp_Cause) {
  // A ring of three slots, advanced before writing: 0, 1, 2, then 0 again, so the oldest entry is
  // overwritten. gv_CallHistMax keeps the highest slot used.
  gv_CallHistIndex = gv_CallHistIndex + 1 >= 3 ? 0 : gv_CallHistIndex + 1;
  if (gv_CallHistMax < gv_CallHistIndex) gv_CallHistMax = gv_CallHistIndex;
  ga_CallHist[gv_CallHistIndex] = {vp_Select, vp_Cause, RtcGetDateNTime32Bit()};
}

// Judges by the state the entry had at release: alerting or waiting means missed.
void cal_MissedCall(const t_CallTrackElement& rp_Call) {
  if (rp_Call.v_State == CALL_MT_ALERT_STATE || rp_Call.v_State == CALL_WAITING_STATE) {
    gv_IsMissedCall = true;
    if (std::strcmp(rp_Call.a_PhoneNumber, k_cal_Unknown) == 0) {
      // The placeholder text is not a number to call back, so both strings are left empty.
      ga_MissedCallNumber[0] = ga_MissedCallName[0] = 0;
    } else {
      cal_Copy(ga_MissedCallNumber, sizeof ga_MissedCallNumber, rp_Call.a_PhoneNumber);
      cal_Copy(ga_MissedCallName, sizeof ga_MissedCallName, rp_Call.a_CallerName);
    }
  } else {
    // Left set by a data call's release (whose flow logs nothing), it would
    // log the next call as missed.
    gv_IsMissedCall = false;
    ga_MissedCallNumber[0] = 0;
  }
}

void cal_AlsLine(const t_CallTrackElement& rp_Call) {
  const u8 vl_Active = static_cast<u8>(upv0_BlockWord(0x0F05, 0) >> 10 & 7);
  gv_AlsLine_info = vl_Active == 0 ? 0 : rp_Call.v_LineId == 2 ? 2 : 1;
}

const char* cal_ErrorText(u16 vp_Op, u8 vp_Select, u8 vp_Cause) {
  return lk2_13ErrorText(vp_Op, vp_Select, vp_Cause, 0);
}
