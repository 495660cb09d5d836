// SIM, phone-status and network commands (+CPIN, +CPAS, +CBC, +CSQ, +CCLK,
// +COPS, +CREG, +CGREG, +CMER, +CMEC, +CEER, +CIMI, BANDSEL, +CPROT) and
// the answers of the supervisors they ask: PIN status, verification and
// unblocking, battery and field strength, clock, operator list,
// registration, and the unsolicited +CREG and +CIEV lines.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "gda.h"
#include "hcl.h"
#include "hfda.h"
#include "net.h"
#include "spn.h"
#include "spvpapi.h"
#include "spvseci.h"

// Answers the PC's SIM, status, clock and network commands, mostly in two steps. A command handler
// checks its parameters, sends a request to a supervisor process and returns through Wait; when
// the value is already held it writes the answer at once. The supervisor's reply later reaches an
// atp1_ handler, which looks at the command still current, writes the text and the final result,
// and returns the next state table, or null to name none. The variables below carry PIN states,
// registration and the visited network between these steps, and indications refresh them too. Text
// is built by position in the shared a_atp_Result, so one line has to be sent before the next is
// started.
u8 v_atp_CREGstat, v_atp_CGREGstat;
u16 v_atp_LacIdentity, v_atp_CellIdentity;
// 0xFFFF marks that no network is known. The +COPS read then leaves out format and operator, and a
// registration failure puts both words back to this value.
u16 v_atp_VisitedMcc = 0xFFFF, v_atp_VisitedMnc = 0xFFFF;
// The two PIN statuses come from the card's supervisor. The two password statuses are this side's
// own note: 1 while a code is still to be asked for, 0 once it was accepted. The +CPIN decisions
// need both kinds.
u8 v_atp_Pin1Status, v_atp_Pin2Status, v_atp_Password1Status, v_atp_Password2Status;
// PIN2 is asked for, in the read answer and in a set command, only while this equals ADD_CPIN_PIN2
// (17). Otherwise an unverified PIN2 does not keep the read answer from being READY.
u16 v_atp_AddCpinInfo;
u8 v_atp_CauseSelect, v_atp_CauseValue;
u8 v_atp_CopsFormat;
char a_atp_NetworkName[SPN_NAME_SIZE + 1];
u8 v_atp_AbortCmd;

// atp5_203FillSendCPINReadRsp picks these by fixed index, from 0 for READY to 4 for SIM PUK2, so
// the order must not change.
const char* const p_atp_CpinParam[ATP_NB_CPIN_TEXTS] = {"READY", "SIM PIN", "SIM PUK", "SIM PIN2", "SIM PUK2"};

namespace {

constexpr u16 k_Last = ATP_RESULT_SIZE - 1;

using namespace atpparam;

// A decimal parameter; false when absent, not a number or above vp_Max.
bool Number(u8 k, u32 vp_Max, u32* pp_Value) { return Digits(k, 6, pp_Value) && *pp_Value <= vp_Max; }

u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* pp_Text) { return atp3_PutText(pos, pp_Text); }
u16 Two(u16 pos, u32 v) { return atp5_115FormatString(2, v % 100, pos); }
// Starts a new answer at position 0. The cut mark is cleared first, so that an earlier text that
// did not fit is not charged to this one.
u16 Header() {
  v_atp_ResultCut = 0;
  return atp3_214FillExtendedCmdResult(0);
}
// Sends a_atp_Result up to vp_End (no line end added).
void Send(u16 vp_End) {
  atp3_200SendDataReq(vp_End);
  v_atp_ResultCut = 0;
}

// Leaves the command open: the return state says a supervisor's reply is due, and
// ATP_NO_FINAL_RESULT keeps the caller from writing a result line before it comes.
u8 Wait() {
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}

// An APPI request with its 12-byte header, broadcasting byte as given.
template <class T>
void Request(u8 vp_To, t_OperationType vp_Op, T& rp_Record, u16 vp_Length = sizeof(T), u8 vp_Broadcast = 0) {
  // T has to begin with the message header, since the broadcasting byte is written through this
  // cast and not through a member of T.
  auto* h = reinterpret_cast<t_upv_AppiMsgHeader*>(&rp_Record);
  h->v_Broadcasting = vp_Broadcast;
  if (vp_Length <= sizeof(T)) {
    atp5_350Send(vp_To, vp_Op, &rp_Record, vp_Length);
    return;
  }
  // The receiver's record is longer than T here, so the rest goes out as zeros from a local
  // buffer. A length above 256 sends nothing, and a caller that then waits would get no reply to
  // this request.
  alignas(8) u8 al_Buffer[256] = {};
  if (vp_Length > sizeof(al_Buffer)) return;
  std::memcpy(al_Buffer, &rp_Record, sizeof(T));
  atp5_350Send(vp_To, vp_Op, al_Buffer, vp_Length);
}

// The body of a received message as T; bytes the message lacks read 0.
template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}

// Closes a command with a plain result and gives the idle state, so a reply handler can end in one
// return. Errors with a number go through atp1_CmeResult instead.
const t_OperationDescriptor* Final(u8 vp_Result) {
  atp1_102SendResult(vp_Result, ATP_ERR_PLAIN);
  return a_atp_Idle;
}

enum : u16 { BLOCK_CAUSE_SELECT = 0x110A, BLOCK_CAUSE = 0x110B, BLOCK_IMSI = 0x0F4B, BLOCK_FEATURES = 0x0701 };
// The first three are statuses the card side reports. PUK1 and PUK2 are identifiers, carried in
// the PinId field of unblock requests and their replies, where a verification uses 1 and 2.
enum : u8 { PIN_REQUIRED = 2, PIN_VERIFIED = 3, PIN_BLOCKED = 5, PUK1 = 0x11, PUK2 = 0x12, ADD_CPIN_PIN2 = 17 };
enum : u8 { SHIFT_CGREG = 3, SHIFT_AUTO_REG = 10 };

// An empty parameter passes, because the loop finds nothing to refuse. Length is checked by the
// caller.
bool OnlyDigits(u8 k) {
  for (u8 i = 0; i < Param(k).v_ParamLength; ++i)
    if (!atp4_103IsDigit(static_cast<u8>(Param(k).p_Param[i]))) return false;
  return true;
}

// The field is cleared first, so a shorter code is followed by zeros and an absent one is all
// zeros. The copy has no bound of its own: atp5_200SetCPINParameter has already refused lengths of
// SPE_CODE_SIZE or more.
void CopyCode(char* pp_To, u8 k) {
  std::memset(pp_To, 0, SPE_CODE_SIZE);
  if (Has(k)) std::memcpy(pp_To, Param(k).p_Param, Param(k).v_ParamLength);
}

// The numeric operator: the MCC's three digits, then the MNC's two or three.
u16 FillNumericName(u16 pos, u16 vp_Mcc, u16 vp_Mnc) {
  pos = Put(pos, '"');
  // The digits sit in swapped nibbles. For 208 the word is 0x02F8: bits 8 to 11 give 2, bits 12 to
  // 15 give 0 and the low four bits give 8. A nibble above 9 is filler and is not written.
  const u8 al_Mcc[3] = {static_cast<u8>(vp_Mcc >> 8 & 0xF), static_cast<u8>(vp_Mcc >> 12 & 0xF),
                        static_cast<u8>(vp_Mcc & 0xF)};
  for (u8 d : al_Mcc)
    if (d <= 9) pos = Put(pos, static_cast<char>('0' + d));
  u8 al_Mnc[3];
  u8 vl_Digits;
  // An F in bits 4 to 7 marks a three-digit MNC, laid out like the MCC: 0x14F0 reads 410.
  // Otherwise the low byte holds two digits, low nibble first, so 0x0010 reads 01.
  if ((vp_Mnc & 0xF0) == 0xF0) {
    al_Mnc[0] = vp_Mnc >> 8 & 0xF, al_Mnc[1] = vp_Mnc >> 12 & 0xF, al_Mnc[2] = vp_Mnc & 0xF;
    vl_Digits = 3;
  } else {
    al_Mnc[0] = vp_Mnc & 0xF, al_Mnc[1] = vp_Mnc >> 4 & 0xF;
    vl_Digits = 2;
  }
  for (u8 k = 0; k < vl_Digits; ++k)
    if (al_Mnc[k] <= 9) pos = Put(pos, static_cast<char>('0' + al_Mnc[k]));
  return Put(pos, '"');
}

// Asks the scheduler for the current state of instance 0 of PROCESS_ATP_PS and compares table
// addresses. Handlers use it to stay silent while that instance is in a_atp_Init.
bool InState(const t_OperationDescriptor* pp_State) {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  return pl_State == pp_State;
}

}  // namespace

// For command handlers: it stores the error number and type and returns ATP_ERROR, and the caller
// writes the line. Reply handlers, with no caller to do that, use atp1_CmeResult, which sends it
// at once.
u8 atp5_117ReturnCMEError(u16 vp_Error) {
  v_atp_ErrorType = ATP_ERR_CME;
  v_atp_AddInfo = vp_Error;
  return ATP_ERROR;
}

void atp1_CmeResult(u16 vp_Error) {
  v_atp_AddInfo = vp_Error;
  atp1_102SendResult(ATP_ERROR, ATP_ERR_CME);
}

// ---- +CPIN -------------------------------------------------------------------------------

namespace {
// Both PINs are asked for in one request, PIN1 first. atp1_210SecPinStatusCnf relies on that order
// when it reads list entry 0 as PIN1 and entry 1 as PIN2.
void SendPinStatusReq() {
  t_acc_PinStatusReq sl_Req{};
  sl_Req.v_NbPin = 2;
  sl_Req.a_PinIdList[0] = 1;
  sl_Req.a_PinIdList[1] = 2;
  Request(PROCESS_SPE, APPI_SEC_PIN_STATUS_REQ, sl_Req);
}
}  // namespace

// Nothing is sent to the card for checking yet. The parameters stay in the current command, and
// whether they mean a verification or an unblocking is settled when the fresh PIN status arrives.
u8 atp5_200SetCPINParameter() {
  for (u8 k = 0; k < Cmd().v_NumberOfParam && k < 2; ++k) {
    if (!OnlyDigits(k)) return ATP_ERROR;
    // The card takes at most eight digits: a longer code is refused here.
    if (Param(k).v_ParamLength >= SPE_CODE_SIZE) return ATP_ERROR;
  }
  SendPinStatusReq();
  return Wait();
}

u8 atp5_201CPINTestCmd() { return ATP_OK; }

u8 atp5_202CPINReadCmd() {
  SendPinStatusReq();
  return Wait();
}

// PIN1 is chosen while the card requires it and its password is still open; otherwise the code
// goes to PIN2. The caller has made sure that one of the two is wanted.
void atp5_205SendCPINVerifyReq() {
  t_spe_AppiPinReq sl_Req{};
  if (v_atp_Pin1Status == PIN_REQUIRED && v_atp_Password1Status == 1)
    sl_Req.v_PinId = 1;
  else
    sl_Req.v_PinId = 2;
  CopyCode(sl_Req.a_PinCode, 0);
  Request(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ, sl_Req, 24);
}

// When both PINs are blocked PIN1 is unblocked first. Parameter 0 is the unblocking code and
// parameter 1 the new PIN, sent twice because the request has a field for its repetition.
void atp5_206SendCPINUnblockReq() {
  t_spe_AppiPinChangeReq sl_Req{};
  sl_Req.v_PinId = v_atp_Pin1Status == PIN_BLOCKED ? PUK1 : PUK2;
  CopyCode(sl_Req.a_OldPinCode, 0);
  CopyCode(sl_Req.a_NewPinCode, 1);
  CopyCode(sl_Req.a_New2PinCode, 1);
  Request(PROCESS_SPE, APPI_SEC_PIN_UNBLOCK_REQ, sl_Req, 40);
}

// The read answer; false when no state fits (+CME ERROR: 0).
bool atp5_203FillSendCPINReadRsp() {
  // The order of the tests is the rule: a blocked PIN hides a merely required one, and PIN1 goes
  // before PIN2 among the blocked. With PIN1 verified, PIN2 at 2, its password at 1 and the added
  // information at 17 the answer is SIM PIN2; with any other added information it is READY.
  u8 vl_Text;
  if (v_atp_Pin1Status == PIN_BLOCKED) {
    v_atp_Password1Status = 1;
    vl_Text = 2;
  } else if (v_atp_Pin2Status == PIN_BLOCKED) {
    v_atp_Password2Status = 1;
    vl_Text = 4;
  } else if (v_atp_Pin2Status == PIN_REQUIRED && v_atp_Password2Status == 1 && v_atp_AddCpinInfo == ADD_CPIN_PIN2) {
    vl_Text = 3;
  } else if (v_atp_Pin1Status == PIN_REQUIRED && v_atp_Password1Status == 1) {
    vl_Text = 1;
  } else if ((v_atp_Pin1Status == PIN_VERIFIED || v_atp_Password1Status == 0) &&
             (v_atp_Pin2Status == PIN_VERIFIED || v_atp_Password2Status == 0 || v_atp_AddCpinInfo != ADD_CPIN_PIN2)) {
    vl_Text = 0;
  } else {
    return false;
  }
  u16 n = Put(Header(), p_atp_CpinParam[vl_Text]);
  atp3_215AddCRLF(&n);
  Send(n);
  return true;
}

// Both the set and the read command of +CPIN continue here. The index is tested before Is, since
// outside the command table there is no command name to compare.
const t_OperationDescriptor* atp1_210SecPinStatusCnf(t_RtkObject* pp_Object) {
  if (Cmd().v_CurrentCommand >= ATP_NB_COMMANDS || !Is("CPIN")) return nullptr;
  const auto c = Body<t_acc_PinStatusCnf>(pp_Object);
  v_atp_Pin1Status = c.a_PinList[0].v_PinStatus;
  v_atp_Pin2Status = c.a_PinList[1].v_PinStatus;
  if (Cmd().v_CommandType == ATP_KIND_SET) {
    // A second parameter means an unblocking code and a new PIN, which makes sense only for a
    // blocked PIN; otherwise the answer is error 3. After the request null is returned, and
    // atp1_213 or atp1_214 finishes the command.
    if (Has(1)) {
      if (v_atp_Pin1Status == PIN_BLOCKED || v_atp_Pin2Status == PIN_BLOCKED) {
        atp5_206SendCPINUnblockReq();
        return nullptr;
      }
      atp1_CmeResult(3);
      return a_atp_Idle;
    }
    // One code alone cannot help a blocked PIN, so these tests come before the verification and
    // answer 12 for PIN1 or 18 for PIN2 without spending a try at the card.
    if (v_atp_Pin1Status == PIN_BLOCKED) {
      atp1_CmeResult(12);
      return a_atp_Idle;
    }
    if (v_atp_Pin2Status == PIN_BLOCKED) {
      atp1_CmeResult(18);
      return a_atp_Idle;
    }
    if ((v_atp_Pin1Status == PIN_REQUIRED && v_atp_Password1Status == 1) ||
        (v_atp_Pin2Status == PIN_REQUIRED && v_atp_Password2Status == 1 && v_atp_AddCpinInfo == ADD_CPIN_PIN2)) {
      atp5_205SendCPINVerifyReq();
      return nullptr;
    }
    atp1_CmeResult(3);
    return a_atp_Idle;
  }
  if (Cmd().v_CommandType == ATP_KIND_READ) {
    if (!atp5_203FillSendCPINReadRsp()) {
      atp1_CmeResult(0);
      return a_atp_Idle;
    }
    return Final(ATP_OK);
  }
  return nullptr;
}

namespace {
void SetPasswordStatus(u8 vp_PinId, u8 v) {
  if (vp_PinId == 1) v_atp_Password1Status = v;
  if (vp_PinId == 2) v_atp_Password2Status = v;
}
// Shared by the confirmation and the indication of an unblocking. The identifier is PUK1 or PUK2
// here, which is why SetPasswordStatus, made for 1 and 2, cannot be used.
void Unblocked(const t_spe_AppiPinCnf& c) {
  if (c.v_PinId == PUK1) {
    v_atp_Pin1Status = c.v_Status;
    v_atp_Password1Status = 0;
  } else if (c.v_PinId == PUK2) {
    v_atp_Pin2Status = c.v_Status;
    v_atp_Password1Status = v_atp_Password2Status = 0;
  }
}
}  // namespace

// Clears the password status and leaves the PIN status as it was. The read answer accepts a
// cleared password in place of PIN_VERIFIED, and each +CPIN set or read asks for fresh statuses
// anyway.
const t_OperationDescriptor* atp1_211SecPinVerifyCnf(t_RtkObject* pp_Object) {
  if (Cmd().v_CurrentCommand >= ATP_NB_COMMANDS || !Is("CPIN")) return nullptr;
  SetPasswordStatus(Body<t_spe_AppiPinCnf>(pp_Object).v_PinId, 0);
  return Final(ATP_OK);
}

// A refused code answers 16 whatever the card's cause; the cause is kept.
const t_OperationDescriptor* atp1_212SecPinVerifyErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_spe_AppiPinErr>(pp_Object);
  v_atp_CauseSelect = e.v_CauseSelect;
  v_atp_CauseValue = e.v_Cause;
  // The status that comes with the refusal is kept, so that a PIN which this wrong code has just
  // blocked is known as blocked at once. The password is marked open again.
  if (e.v_PinId == 1) v_atp_Pin1Status = e.v_Status;
  if (e.v_PinId == 2) v_atp_Pin2Status = e.v_Status;
  SetPasswordStatus(e.v_PinId, 1);
  atp1_CmeResult(16);
  return a_atp_Idle;
}

const t_OperationDescriptor* atp1_213SecPinUnblockCnf(t_RtkObject* pp_Object) {
  Unblocked(Body<t_spe_AppiPinCnf>(pp_Object));
  return Final(ATP_OK);
}

const t_OperationDescriptor* atp1_214SecPinUnblockErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_spe_AppiPinErr>(pp_Object);
  v_atp_CauseSelect = e.v_CauseSelect;
  v_atp_CauseValue = e.v_Cause;
  if (e.v_PinId == PUK1) v_atp_Pin1Status = e.v_Status;
  if (e.v_PinId == PUK2) v_atp_Pin2Status = e.v_Status;
  atp1_CmeResult(16);
  return a_atp_Idle;
}

// The same bookkeeping as after a confirmation, but no command of the PC is waiting for this
// message, so no result is written and no state named.
const t_OperationDescriptor* atp1_215SecPinVerifyInd(t_RtkObject* pp_Object) {
  SetPasswordStatus(Body<t_spe_AppiPinCnf>(pp_Object).v_PinId, 0);
  return nullptr;
}

const t_OperationDescriptor* atp1_216SecPinUnblockInd(t_RtkObject* pp_Object) {
  Unblocked(Body<t_spe_AppiPinCnf>(pp_Object));
  return nullptr;
}

const t_OperationDescriptor* atp1_217AccPinStatusInd(t_RtkObject* pp_Object) {
  const auto i = Body<t_acc_PinStatusCnf>(pp_Object);
  v_atp_Pin1Status = i.a_PinList[0].v_PinStatus;
  if (v_atp_Pin1Status == PIN_VERIFIED || v_atp_Pin1Status == 130) v_atp_Password1Status = 0;
  // The second entry can overrule the first: identifier PUK1 with status 133 replaces the PIN1
  // status and opens its password again. It must therefore be looked at after the first entry.
  if (i.a_PinList[1].v_PinId == PUK1 && i.a_PinList[1].v_PinStatus == 133) {
    v_atp_Pin1Status = 133;
    v_atp_Password1Status = 1;
  }
  return nullptr;
}

// ---- +CPAS, +CBC, +CSQ, +CIND ------------------------------------------------------------

u8 atp5_53CPASCommand() {
  // The value 2 stands when no test below fits. Status 17 is tested before the bit with value 2:
  // 17 gives 3, 18 has the bit set and gives 4, and 1 falls through to 2.
  u32 v = 2;
  if (v_atp_CurrentCallStatus == 0 && v_atp_CallIdStatus == 0)
    v = 0;
  else if (v_atp_CurrentCallStatus == 17)
    v = 3;
  else if ((v_atp_CurrentCallStatus & 2) != 0)
    v = 4;
  return atp3_231CrlfSendString(atp3_201IntegerToAscii(v, Header()));
}

u8 atp5_38CBCParameter() {
  t_upv_AppiMsgHeader sl_Req{};
  Request(PROCESS_SPP, APPI_PAP_BAT_FIELD_STATUS_REQ, sl_Req);
  return Wait();
}

const t_OperationDescriptor* atp1_28PapStatusCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spp_StatusCnf>(pp_Object);
  if (Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is("CBC")) {
    // The level counts in steps of five percent, so 20 is answered as 100. Level 255 means no
    // reading and overrides both values with 3,0.
    u32 vl_Bcs = c.v_InCharge != 0 ? 1 : 0, vl_Bcl = c.v_BatLevel * 5u;
    if (c.v_BatLevel == 255) vl_Bcs = 3, vl_Bcl = 0;
    u16 n = atp3_201IntegerToAscii(vl_Bcl, atp3_211FillIntegerAndComa(vl_Bcs, Header()));
    atp3_215AddCRLF(&n);
    Send(n);
  } else if (Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is("CSQ")) {
    // Halving brings the strength to the scale of +CSQ, 31 becoming 15; 255, no reading, becomes
    // 99. The bit error rate is not measured here and is answered as 99, not known.
    const u32 vl_Rssi = c.v_FieldStrength == 255 ? 99 : c.v_FieldStrength / 2u;
    u16 n = Put(atp3_201IntegerToAscii(vl_Rssi, Header()), ",99");
    atp3_215AddCRLF(&n);
    Send(n);
  }
  return Final(ATP_OK);
}

const t_OperationDescriptor* atp1_33BattFieldStatusInd(t_RtkObject* pp_Object) {
  const auto c = Body<t_spp_StatusCnf>(pp_Object);
  bool vl_Batt = false, vl_Signal = false;
  // Charging and low battery have priority over the measured level and set fixed values, 5 and 0.
  // They count as news on each indication, while a measured level counts only when its step
  // differs from the one kept.
  if (c.v_InCharge != 0) {
    v_atp_BattChg = 5;
    vl_Batt = true;
  } else if (c.v_LowBattery != 0) {
    v_atp_BattChg = 0;
    vl_Batt = true;
  } else if (c.v_BatLevel != 255) {
    // Four units make one step, capped at 4: level 10 gives 2, and level 20 gives 5, which is cut
    // to 4.
    const u8 v = c.v_BatLevel / 4 > 4 ? 4 : static_cast<u8>(c.v_BatLevel / 4);
    if (v != v_atp_BattChg) v_atp_BattChg = v, vl_Batt = true;
  }
  if (c.v_FieldStrength != 255) {
    const u8 f = c.v_FieldStrength;
    // The limits belong to the higher step: 14 gives 1, 15 gives 2 and 25 gives 4. An unchanged
    // step brings no report.
    const u8 v = f < 8 ? 0 : f < 15 ? 1 : f < 20 ? 2 : f < 25 ? 3 : 4;
    if (v != v_atp_FieldStrength) v_atp_FieldStrength = v, vl_Signal = true;
  }
  // Both the mode and the indicator setting of +CMER must be non-zero. The steps above are kept
  // even when reports are off, so switching them on does not bring a line for an old change.
  if ((vl_Batt || vl_Signal) && atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_IND, 2) != 0 &&
      atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_MODE, 3) != 0) {
    v_atp_ResultCut = 0;
    u16 n = 0;
    atp3_215AddCRLF(&n);
    n = Put(n, "+CIEV: ");
    n = vl_Batt ? atp3_201IntegerToAscii(v_atp_BattChg, Put(n, "0,"))
                : atp3_201IntegerToAscii(v_atp_FieldStrength, Put(n, "1,"));
    atp3_215AddCRLF(&n);
    Send(n);
  }
  return nullptr;
}

// ---- +CCLK -------------------------------------------------------------------------------

namespace {
constexpr u8 ka_MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool TwoDigits(const char* p, u32* pp_Value) {
  if (!atp4_103IsDigit(static_cast<u8>(p[0])) || !atp4_103IsDigit(static_cast<u8>(p[1]))) return false;
  *pp_Value = static_cast<u32>((p[0] - '0') * 10 + (p[1] - '0'));
  return true;
}
}  // namespace

// "yy/MM/dd,hh:mm:ss±zz"; false when malformed or out of range.
bool atp5_ParseClock(const char* p, u8 vp_Length, t_gda_DateBitField* pp_Date, t_gda_TimeZone* pp_Zone) {
  // The fixed length comes first, since the tests below read positions up to 19 without looking
  // for an end. Date and zone are written after the last check, so a refused text leaves the
  // caller's values untouched.
  if (vp_Length != 20) return false;
  if (p[2] != '/' || p[5] != '/' || p[8] != ',' || p[11] != ':' || p[14] != ':') return false;
  if (p[17] != '+' && p[17] != '-') return false;
  u32 yy, mo, dd, hh, mi, ss, zz;
  if (!TwoDigits(p, &yy) || !TwoDigits(p + 3, &mo) || !TwoDigits(p + 6, &dd) || !TwoDigits(p + 9, &hh) ||
      !TwoDigits(p + 12, &mi) || !TwoDigits(p + 15, &ss) || !TwoDigits(p + 18, &zz))
    return false;
  // Two digits cover 1999 to 2098: 99 stays 1999, while 98 gives 1998, which is below the limit
  // and becomes 2098.
  u32 vl_Year = yy + 1900;
  if (vl_Year < 1999) vl_Year += 100;
  if (mo == 0 || mo > 12 || dd == 0) return false;
  u32 vl_Days = ka_MonthDays[mo - 1];
  // Division by four is enough for leap years here, because 2000 is one and 2100 lies outside the
  // range.
  if (mo == 2 && vl_Year % 4 == 0) vl_Days = 29;
  if (dd > vl_Days || hh > 23 || mi > 59 || ss > 59) return false;
  const bool vl_Minus = p[17] == '-';
  // The zone counts quarter hours, from -47 to +48. So +48, twelve hours ahead, passes and -48 is
  // refused.
  if (vl_Minus ? zz >= 48 : zz > 48) return false;
  *pp_Date = gda_MakeDate(vl_Year, mo, dd, hh, mi);
  *pp_Zone = gda_MakeZone(vl_Minus, static_cast<u8>(zz));
  return true;
}

u8 atp5_46CCLKCommand() {
  t_clk_MobiTimeDateSetupReq sl_Req{};
  if (!Has(0) || !atp5_ParseClock(Param(0).p_Param, Param(0).v_ParamLength, &sl_Req.s_DateTime, &sl_Req.s_TimeZone))
    return atp5_117ReturnCMEError(25);
  atp5_350Send(PROCESS_CLK, MOBI_CLK_TIME_DATE_SETUP_REQ, &sl_Req, sizeof sl_Req);
  return Wait();
}

u8 atp3_43CCLKReadCmd() {
  t_MsgHeader sl_Req{};
  atp5_350Send(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ, &sl_Req, sizeof sl_Req);
  return Wait();
}

// The clock's record gives no seconds to this function, so they are written as 00. Two takes the
// year modulo 100: 2004 is written 04.
u16 atp1_127FillDate(u16 pos, const t_gda_DateBitField& rp_Date, t_gda_TimeZone sp_Zone) {
  pos = Put(pos, '"');
  pos = Put(Two(pos, rp_Date.Year()), '/');
  pos = Put(Two(pos, rp_Date.Month()), '/');
  pos = Put(Two(pos, rp_Date.Day()), ',');
  pos = Put(Two(pos, rp_Date.Hour()), ':');
  pos = Put(Two(pos, rp_Date.Minutes()), ":00");
  pos = Put(pos, sp_Zone.Negative() ? '-' : '+');
  return Put(Two(pos, sp_Zone.Value()), '"');
}

const t_OperationDescriptor* atp1_36GetDateTimeCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_clk_MobiTimeDateCnf>(pp_Object);
  u16 n = atp1_127FillDate(Header(), c.s_DateTime, c.s_TimeZone);
  atp3_215AddCRLF(&n);
  Send(n);
  return Final(ATP_OK);
}

// ---- +COPS ---------------------------------------------------------------------------------

u8 atp5_37SetCOPSParameter() {
  u32 vl_Mode, vl_Format = 0;
  if (!Number(0, 255, &vl_Mode)) return ATP_ERROR;
  const bool vl_HasFormat = Has(1);
  if (vl_HasFormat && !Number(1, 255, &vl_Format)) return ATP_ERROR;
  // Mode 3 changes just the format in which the read command names the operator. It answers at
  // once and leaves the registration alone.
  if (vl_Mode == 3) {
    if (!vl_HasFormat) return ATP_ERROR;
    if (vl_Format > 2) return atp5_117ReturnCMEError(4);
    v_atp_CopsFormat = static_cast<u8>(vl_Format);
    return ATP_OK;
  }
  if ((vl_Mode != 0 && vl_Mode != 1 && vl_Mode != 4) || (vl_HasFormat && vl_Format != 0 && vl_Format != 2))
    return atp5_117ReturnCMEError(4);
  struct {
    t_upv_AppiMsgHeader s_Header;
    u16 v_MccValue, v_MncValue;
    u8 v_RegMode;
  } sl_Req{};
  if (vl_Mode == 0) {
    // Automatic selection is asked for with 255 in both words and mode 0.
    // atp1_34NetRegistrationErr uses the same values when it falls back.
    sl_Req.v_MccValue = sl_Req.v_MncValue = 255;
    sl_Req.v_RegMode = 0;
  } else {
    if (!vl_HasFormat) return ATP_ERROR;
    if (vl_Format == 2) {
      // The network supervisor takes the PLMN words of the SIM's coding.
      if (!Has(2) || Param(2).v_ParamLength != 5) return ATP_ERROR;
      u8 d[5];
      for (u8 k = 0; k < 5; ++k) {
        if (!atp4_103IsDigit(static_cast<u8>(Param(2).p_Param[k]))) return ATP_ERROR;
        d[k] = static_cast<u8>(Param(2).p_Param[k] - '0');
      }
      // The inverse of FillNumericName, for a two-digit MNC: 20801 gives 0x02F8, where the F fills
      // the place of a third MNC digit, and 0x0010.
      sl_Req.v_MccValue = static_cast<u16>((d[1] << 4 | d[0]) << 8 | 0xF0 | d[2]);
      sl_Req.v_MncValue = static_cast<u16>(d[4] << 4 | d[3]);
    }
    sl_Req.v_RegMode = 1;
    // Mode 4 is manual with automatic as second choice. The bit carries that wish to the error
    // handler, as the reply itself does not tell which mode was asked for.
    if (vl_Mode == 4) atp_SetField(ATP_BLOCK_BITS2, SHIFT_AUTO_REG, 1, 1);
  }
  Request(PROCESS_SPN, APPI_NET_REGISTRATION_REQ, sl_Req, 20, 1);
  v_atp_AbortCmd = 2;
  // Set directly and not through atp1_115SendCregInd, so searching is visible to a +CREG read but
  // brings no unsolicited line.
  v_atp_CREGstat = 2;
  return Wait();
}

u8 atp3_29COPSTestCmd() {
  t_upv_AppiMsgHeader sl_Req{};
  Request(PROCESS_SPN, APPI_NET_AVAILABLE_PLMN_REQ, sl_Req);
  return Wait();
}

// The registered network's name: the card's name for it (PNN, then the
// operator name string) when in the default alphabet, else the phone's
// table; the digits when none names it.
u16 FillNetworkName(u16 pos) {
  const char* pl_Name = nullptr;
  char al_Table[SPN_NAME_SIZE + 1] = {};
  if (a_atp_NetworkName[0] != 0) pl_Name = a_atp_NetworkName;
  else if (net_NetworkName(v_atp_VisitedMcc, v_atp_VisitedMnc, 3, al_Table, sizeof al_Table)) pl_Name = al_Table;
  if (pl_Name == nullptr) return FillNumericName(pos, v_atp_VisitedMcc, v_atp_VisitedMnc);
  pos = Put(pos, '"');
  // Quotes and control characters are left out, because a quote inside the name would end the
  // string early for the PC.
  for (const char* c = pl_Name; *c != 0; ++c)
    if (*c != '"' && static_cast<u8>(*c) >= 0x20) pos = Put(pos, *c);
  return Put(pos, '"');
}

u8 atp3_30COPSReadCmd() {
  u16 n = Put(Header(), '0');
  if (v_atp_VisitedMcc != 0xFFFF) {
    n = Put(atp3_201IntegerToAscii(v_atp_CopsFormat, Put(n, ',')), ',');
    n = v_atp_CopsFormat == 2 ? FillNumericName(n, v_atp_VisitedMcc, v_atp_VisitedMnc) : FillNetworkName(n);
  }
  return atp3_231CrlfSendString(n);
}

// Each network goes to the PC as its own data request.
const t_OperationDescriptor* atp1_32NetAvailablePlmn(t_RtkObject* pp_Object) {
  const auto c = Body<t_spn_AppiAvailPlmnCnf>(pp_Object);
  const u8 vl_Nb = c.v_NbPlmn > SPN_MAX_AVAIL ? static_cast<u8>(SPN_MAX_AVAIL) : c.v_NbPlmn;
  // The header goes out alone, then each network, then the line end. The list can thus be longer
  // than a_atp_Result, as position 0 is reused for each part.
  if (vl_Nb != 0) Send(Header());
  for (u8 k = 0; k < vl_Nb; ++k) {
    const t_spn_AvailPlmn& e = c.s_Plmn[k];
    // Permission 0 becomes 3 (forbidden), 1 becomes 1 (available) and the rest 0 (unknown). The
    // network now in use overrides this with 2. A second, available network 20801 is written as
    // ,(1,"","","20801").
    u32 vl_Stat = e.v_NetworkAllowed == 0 ? 3 : e.v_NetworkAllowed == 1 ? 1 : 0;
    if (e.v_MccValue == v_atp_VisitedMcc && e.v_MncValue == v_atp_VisitedMnc) vl_Stat = 2;
    v_atp_ResultCut = 0;
    u16 n = k != 0 ? Put(0, ",(") : Put(0, '(');
    n = Put(atp3_211FillIntegerAndComa(vl_Stat, n), "\"\",\"\",");
    Send(Put(FillNumericName(n, e.v_MccValue, e.v_MncValue), ')'));
  }
  u16 n = 0;
  atp3_215AddCRLF(&n);
  Send(n);
  return Final(ATP_OK);
}

const t_OperationDescriptor* atp1_34NetRegistrationErr(t_RtkObject* pp_Object) {
  if (atp_GetField(ATP_BLOCK_BITS2, SHIFT_AUTO_REG, 1) != 0) {
    // The bit is cleared before the automatic attempt, so if that fails too the error is answered
    // and no further attempt starts. The command stays open in a_atp_SpvWait meanwhile.
    atp_SetField(ATP_BLOCK_BITS2, SHIFT_AUTO_REG, 1, 0);
    atp1_171SaveSettings();
    struct {
      t_upv_AppiMsgHeader s_Header;
      u16 v_MccValue, v_MncValue;
      u8 v_RegMode;
    } sl_Req{};
    sl_Req.v_MccValue = sl_Req.v_MncValue = 255;
    Request(PROCESS_SPN, APPI_NET_REGISTRATION_REQ, sl_Req, 20, 1);
    return a_atp_SpvWait;
  }
  const auto e = Body<t_atp_CauseBody>(pp_Object);
  atp1_CmeResult(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
  return a_atp_Idle;
}

const t_OperationDescriptor* atp1_220NetRestartCnf(t_RtkObject*) { return Final(ATP_OK); }

// A supervisor's _CNF that only means OK, and its _ERR with a cause.
const t_OperationDescriptor* atp1_OkCnf(t_RtkObject*) { return Final(ATP_OK); }
const t_OperationDescriptor* atp1_CmeErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_atp_CauseBody>(pp_Object);
  atp1_CmeResult(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
  return a_atp_Idle;
}
const t_OperationDescriptor* atp1_ClockSetupErr(t_RtkObject*) {
  atp1_CmeResult(3);
  return a_atp_Idle;
}

// ---- Registration reports -------------------------------------------------------------

u16 atp3_FillRegLine(u16 n, u8 vp_Setting, u8 vp_Stat, bool vp_WithSetting) {
  if (vp_WithSetting) n = atp3_211FillIntegerAndComa(vp_Setting, n);
  n = atp3_201IntegerToAscii(vp_Stat, n);
  // Area and cell are added when the setting is 2 and the phone is registered, at home (1) or
  // roaming (5). With area 0x12 and cell 0xAB a read gives 2,1,"0012","00AB".
  if (vp_Setting == 2 && (vp_Stat == 1 || vp_Stat == 5)) {
    char al[16];
    std::snprintf(al, sizeof al, ",\"%04X\"", v_atp_LacIdentity);
    n = Put(n, al);
    std::snprintf(al, sizeof al, ",\"%04X\"", v_atp_CellIdentity);
    n = Put(n, al);
  }
  return n;
}

// Serves the read command and the unsolicited line. The setting is written when +CREG itself is
// the current command; a report shows the status without it.
u8 atp3_28CREGReadCmd() {
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  n = Put(n, "+CREG: ");
  const bool vl_Own = Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is("CREG");
  n = atp3_FillRegLine(n, static_cast<u8>(atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CREG, 2)), v_atp_CREGstat, vl_Own);
  return atp3_231CrlfSendString(n);
}

void atp1_115SendCregInd(u8 vp_Stat) {
  // 255 is the mark of atp1_27RegisterInd for a state that maps to nothing. The new status is
  // stored before the line is written, because atp3_28CREGReadCmd takes it from the variable.
  if (vp_Stat == v_atp_CREGstat || vp_Stat == 255) return;
  v_atp_CREGstat = vp_Stat;
  if (atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CREG, 2) != 0 && !InState(a_atp_Init)) atp3_28CREGReadCmd();
}

u8 atp5_78SetCGREGParameter() {
  // A missing parameter switches the reports off, as v starts at 0.
  u32 v = 0;
  if (Has(0) && !Number(0, 2, &v)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS, SHIFT_CGREG, 2, v);
  return ATP_OK;
}
u8 atp3_80CGREGTestCmd() { return atp3_231CrlfSendString(Put(Header(), "(0,1,2)")); }
u8 atp3_81CGREGReadCmd() {
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  n = Put(n, "+CGREG: ");
  const bool vl_Own = Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is("CGREG");
  n = atp3_FillRegLine(n, static_cast<u8>(atp_GetField(ATP_BLOCK_BITS, SHIFT_CGREG, 2)), v_atp_CGREGstat, vl_Own);
  return atp3_231CrlfSendString(n);
}

namespace {
// The card's name of the network, kept when it is plain text (alphabet 4
// or 0: the default alphabet in the phone's set).
void KeepNetworkName(const t_spn_AppiRegistrationInd& rp_Ind) {
  // The old name is dropped first, so after a move to a network without a usable name
  // FillNetworkName falls back to the phone's table or the digits.
  a_atp_NetworkName[0] = 0;
  const char* pl_Name = nullptr;
  if ((rp_Ind.s_PnnName.v_PnnNameAlphabet == 4 || rp_Ind.s_PnnName.v_PnnNameAlphabet == 0) &&
      rp_Ind.s_PnnName.a_Text[0] != 0)
    pl_Name = rp_Ind.s_PnnName.a_Text;
  else if ((rp_Ind.v_AlphabetOperatorName == 4 || rp_Ind.v_AlphabetOperatorName == 0) &&
           rp_Ind.a_OperatorName[0] != 0 && static_cast<u8>(rp_Ind.a_OperatorName[0]) != 0xFF)
    pl_Name = rp_Ind.a_OperatorName;
  if (pl_Name == nullptr) return;
  u8 n = 0;
  // 0xFF is what unwritten card bytes hold, so it ends the name like a zero does. The array has
  // one byte more than the limit, for the closing zero.
  while (n < SPN_NAME_SIZE && pl_Name[n] != 0 && static_cast<u8>(pl_Name[n]) != 0xFF) {
    a_atp_NetworkName[n] = pl_Name[n];
    ++n;
  }
  a_atp_NetworkName[n] = 0;
}
}  // namespace

const t_OperationDescriptor* atp1_27RegisterInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  u8 vl_Stat = 255;
  const t_OperationDescriptor* pl_Next = nullptr;
  if (m->v_OperationType == APPI_NET_REGISTRATION_IND) {
    // Area, cell and network are stored before the report at the end, which may print the first
    // two.
    const auto i = Body<t_spn_AppiRegistrationInd>(pp_Object);
    v_atp_LacIdentity = i.v_LacIdentity;
    v_atp_CellIdentity = i.v_CellIdentity;
    v_atp_VisitedMcc = i.v_MccValue;
    v_atp_VisitedMnc = i.v_MncValue;
    KeepNetworkName(i);
    switch (i.v_RegState) {
      case 0: case 1: case 254: vl_Stat = 0; break;
      case 2: vl_Stat = i.v_RoamingValue != 0 ? 5 : 1; break;
      case 3: vl_Stat = 4; break;
      default: break;
    }
  } else {
    // A message of another type is taken as a failed registration: the cause is turned into an
    // error number, the status becomes 3 and the network is forgotten. Some causes also lead to
    // a_atp_Blocked.
    const auto e = Body<t_atp_CauseBody>(pp_Object);
    v_atp_AddInfo = atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause);
    if (!InState(a_atp_Init)) atp1_102SendResult(ATP_ERROR, ATP_ERR_CIEV);
    vl_Stat = 3;
    v_atp_VisitedMcc = v_atp_VisitedMnc = 0xFFFF;
    if ((e.v_CauseSelect == 66 && e.v_Cause == 1) || e.v_Cause == 2 || e.v_Cause == 3) pl_Next = a_atp_Blocked;
  }
  atp1_115SendCregInd(vl_Stat);
  // In a_atp_Init the change to a_atp_Blocked is dropped, so that a refusal by the network does
  // not cut that state short.
  if (pl_Next != nullptr && InState(a_atp_Init)) pl_Next = nullptr;
  return pl_Next;
}

// ---- +CMER, +CMEC, +CEER, +CIMI -----------------------------------------------------------

u8 atp5_44CMERSetCmd() {
  u32 v[5] = {};
  for (u8 k = 0; k < 5; ++k)
    if (Has(k) && !Number(k, 255, &v[k])) return atp5_117ReturnCMEError(4);
  // Mode 3 (straight to the PC) is what PC programs ask for; it reports as 1.
  if ((v[0] > 1 && v[0] != 3) || v[1] != 0 || v[2] != 0 || v[3] > 2 || v[4] != 0) return atp5_117ReturnCMEError(4);
  // Storing begins after the whole command was accepted, so a refused one changes nothing. A
  // parameter left out keeps its former setting.
  if (Has(0)) atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_MODE, 3, v[0]);
  if (Has(3)) atp_SetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_IND, 2, v[3]);
  return ATP_OK;
}

u8 atp5_45CMECSetCmd() {
  u32 v;
  // Zero is the sole value taken for the three parameters, so there is nothing to store.
  for (u8 k = 0; k < Cmd().v_NumberOfParam && k < 3; ++k)
    if (Has(k) && (!Number(k, 0, &v))) return atp5_117ReturnCMEError(4);
  return ATP_OK;
}

u8 atp5_42CEERCommand() {
  const u8* pl_Select = hfd2_30ReadBlockNameInRamImage(BLOCK_CAUSE_SELECT);
  const u8* pl_Cause = hfd2_30ReadBlockNameInRamImage(BLOCK_CAUSE);
  u16 n = Put(Header(), "\"Cause Select:");
  n = Put(atp3_201IntegerToAscii(pl_Select != nullptr ? *pl_Select : 0, n), " Cause:");
  n = Put(atp3_201IntegerToAscii(pl_Cause != nullptr ? *pl_Cause : 0, n), '"');
  return atp3_231CrlfSendString(n);
}

u8 atp5_81CIMICommand() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  // Error 10 is answered both for a missing block and, below, for one whose first nibble is no
  // digit.
  if (p == nullptr) return atp5_117ReturnCMEError(10);
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  const u16 vl_Start = n;
  // The first digit is the high nibble of byte 0; after it each byte gives its low nibble, then
  // its high one. Bytes 0x29 0x80 give 2, 0, 8. A nibble above 9 ends a shorter IMSI.
  for (u8 k = 0; k < 15; ++k) {
    const u8 vl_Byte = p[(k + 1) / 2];
    const u8 d = (k % 2 == 0) ? vl_Byte >> 4 : vl_Byte & 0x0F;
    if (d > 9) break;
    n = Put(n, static_cast<char>('0' + d));
  }
  if (n == vl_Start) return atp5_117ReturnCMEError(10);  // no IMSI read yet
  return atp3_231CrlfSendString(n);
}

// ---- BANDSEL, +CPROT ------------------------------------------------------------------------

u8 atp5_352BandSelectionCmd() {
  u32 v;
  if (!Number(0, 255, &v)) return ATP_ERROR;
  u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_FEATURES);
  if (p == nullptr) return ATP_ERROR;
  enum : u32 { PCS = 1u << 11, GSM850 = 1u << 12, PGSM = 1u << 13, EGSM = 1u << 14, DCS = 1u << 15 };
  // The five band bits are cleared together and the other bits of this shared word are kept. The
  // block is big-endian, hence the two helpers.
  u32 vl_Word = rtk_GetBe32(p) & ~static_cast<u32>(PCS | GSM850 | PGSM | EGSM | DCS);
  vl_Word |= v == 0 ? GSM850 : v == 1 ? GSM850 | PCS : v == 2 ? DCS : GSM850 | PCS | DCS;
  rtk_PutBe32(p, vl_Word);
  // The choice is saved before the network supervisor is asked to restart; atp1_220NetRestartCnf
  // then gives the OK.
  hfd2_31SaveBlockNameInRamImage(BLOCK_FEATURES, p);
  t_upv_AppiMsgHeader sl_Req{};
  Request(PROCESS_SPN, APPI_NET_RESTART_REQ, sl_Req);
  return Wait();
}

u8 atp5_70CProtSetCmd() {
  u32 v;
  if (!Number(0, 0, &v)) return atp5_117ReturnCMEError(4);
  // The second parameter is not judged by itself, but giving it or the third makes the third
  // compulsory, and it has to be 8.
  if ((Has(1) || Has(2)) && !Number(2, 8, &v)) return atp5_117ReturnCMEError(4);
  if ((Has(1) || Has(2)) && v != 8) return atp5_117ReturnCMEError(4);
  v_atp_SwitchProto = 1;
  t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_MMI, MAPI_ATP_PROT_SWITCH_IND, &sl_Ind, sizeof sl_Ind);
  return ATP_NO_FINAL_RESULT;
}
