// SMS commands: message format, service centre, text-mode parameters,
// settings profiles, indications, storage, and reading, listing, deleting,
// writing, sending and re-sending messages on the SIM through the SMS
// supervisor, or in phone memory ("ME") through the MMI's SMS module. The
// answers are written in atp1sms.cpp.
#include <cstring>

#include "atp9param.h"
#include "atp9sms.h"
#include "hfda.h"

// Each set command checks its parameters first. Settings commands then change a block of the RAM
// image and finish at once, while storage commands send a request to PROCESS_SPM for the card or
// PROCESS_MMI for the phone memory and end through Wait(). s_atp_SmsPending carries the command,
// the chosen store and the message details from the request to the later steps, so it is filled
// before the request goes out. Writing and sending take two steps: atp5_63CMGSWSetCmd keeps the
// parameters and prompts, then atp5_SmsText receives the typed text and builds the request.
u8 v_atp_ListStatus, v_atp_MsgId, v_atp_LastPos;
u8 v_atp_NbOfSmsInList[2];
t_atp_SmsPending s_atp_SmsPending;

// The order is shared: the index is the status number used by a_atp_StatMask, and the first four
// also index a_atp_StatToSpm. Moving a name changes what the commands accept and store.
const char* const a_atp_StatMsg[ATP_NB_STAT_MSG] = {"REC UNREAD", "REC READ",   "STO UNSENT", "STO SENT", "PRO READ",
                                                    "PRO UNREAD", "PRO UNSENT", "PRO SENT",   "ALL"};
// One bit for each of the first four statuses. A mask of 0 makes CMGL refuse the PRO names, and 31
// for "ALL" covers 1+2+4+8 and bit 16 as well.
const u8 a_atp_StatMask[ATP_NB_STAT_MSG] = {1, 2, 4, 8, 0, 0, 0, 0, 31};
// Only statuses 0 to 3 have an entry, so callers must refuse higher ones before indexing.
const u8 a_atp_StatToSpm[4] = {SPM_TO_BE_READ, SPM_READ, SPM_TO_BE_SENT, SPM_SENT};

namespace {

using namespace atpparam;

// An unquoted decimal parameter of at most vp_Digits digits.
bool Number(u8 k, u32* pp_Value, u8 vp_Digits = 3) {
  // The value is set to 0 even on refusal, so the caller's variable is defined after a quoted
  // parameter.
  if (Quoted(k)) return *pp_Value = 0, false;
  return Digits(k, vp_Digits, pp_Value);
}

bool TextMode() { return atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1) != 0; }

// ATP_OK alone would look like a finished command; the return state set here marks that the answer
// is still awaited.
u8 Wait() {
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_OK;
}

// The PC is reading or changing the handset's stores.
void SendSync() {
  const t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_MMI, APPI_KVRPL_SYNC_IND, &sl_Ind, sizeof sl_Ind);
  atp5_SendKvrplSync();
}

// The body is written through a cast, so every structure passed here must begin with
// t_upv_AppiMsgHeader. ToMmi leaves the body as it is.
void ToSpm(t_OperationType vp_Op, void* pp_Body, u16 vp_Length) {
  static_cast<t_upv_AppiMsgHeader*>(pp_Body)->v_Broadcasting = 1;
  atp5_350Send(PROCESS_SPM, vp_Op, pp_Body, vp_Length);
}

void ToMmi(u16 vp_Op, const void* pp_Body, u16 vp_Length) {
  atp5_350Send(PROCESS_MMI, static_cast<t_OperationType>(vp_Op), pp_Body, vp_Length);
}

// The phone memory's store is selected.
bool Me() { return atp5_SmsStorageIs("ME"); }
// Its places are 1 to 200: another index names no record.
bool MePlace(u32 v) { return v >= 1 && v <= SMS_ME_PLACES; }

// A quoted number: optional "+" then digits, at most 22 characters.
bool Address(u8 k) {
  // An empty quoted string passes, because the loop finds nothing to refuse; callers that need a
  // real number test the length too. "+123" passes, "1+2" does not.
  if (!Quoted(k) || Param(k).v_ParamLength > 22) return false;
  for (u8 i = 0; i < Param(k).v_ParamLength; ++i) {
    const char c = Param(k).p_Param[i];
    if (!(atp4_103IsDigit(static_cast<u8>(c)) || (c == '+' && i == 0))) return false;
  }
  return true;
}

// Type of address 129 or 145; 255 when absent, 0 when refused.
u8 TypeOfAddress(u8 k) {
  // Callers refuse only 0. The 255 for an absent type travels on, and is replaced later where a
  // real type is needed.
  if (!Has(k)) return 255;
  u32 v;
  if (!Number(k, &v) || (v != 129 && v != 145)) return 0;
  return static_cast<u8>(v);
}

// Length and characters must both match, so "REC" does not pass for "REC READ", and lower case is
// refused. 255 lies above every index, so a range test catches it.
u8 StatusName(u8 k, u8 vp_Count) {
  if (!Quoted(k)) return 255;
  for (u8 i = 0; i < vp_Count; ++i)
    if (Param(k).v_ParamLength == std::strlen(a_atp_StatMsg[i]) &&
        std::strncmp(Param(k).p_Param, a_atp_StatMsg[i], Param(k).v_ParamLength) == 0)
      return i;
  return 255;
}

u8* Block(u16 vp_Block) { return hfd2_30ReadBlockNameInRamImage(vp_Block); }

// A relative validity period by the supervisor's decoder.
void RelativeVp(u8 vp_Byte, t_spm_TimeInfo* pp_Time) { spm2_13DecodeTimeInfo(&vp_Byte, SPM_TIME_RELATIVE, pp_Time); }

// Only the upper limit is checked here; a month or day of 00 passes and is refused by the caller.
// The output is written on success only.
bool TwoDigits(const char* p, u32 vp_Max, char pp_Out[3]) {
  if (!atp4_103IsDigit(static_cast<u8>(p[0])) || !atp4_103IsDigit(static_cast<u8>(p[1]))) return false;
  if (static_cast<u32>((p[0] - '0') * 10 + (p[1] - '0')) > vp_Max) return false;
  pp_Out[0] = p[0];
  pp_Out[1] = p[1];
  pp_Out[2] = 0;
  return true;
}

}  // namespace

// "yy/MM/dd,hh:mm:ss+zz" into the time record; false on any field out of range.
bool atp5_120DecodeAbsoluteTime(const char* p, u16 vp_Length, t_spm_AbsoluteTime* pp_Time) {
  // The length test comes first because the fixed positions up to p[17], and p[18] and p[19]
  // below, are read without further checks.
  if (vp_Length != 20 || p[2] != '/' || p[5] != '/' || p[8] != ',' || p[11] != ':' || p[14] != ':' ||
      (p[17] != '+' && p[17] != '-'))
    return false;
  // Decoding into a local copy leaves the caller's record unchanged when a field is refused.
  t_spm_AbsoluteTime t{};
  if (!TwoDigits(p, 99, t.a_Year) || !TwoDigits(p + 3, 12, t.a_Month) || !TwoDigits(p + 6, 31, t.a_Day) ||
      !TwoDigits(p + 9, 23, t.a_Hour) || !TwoDigits(p + 12, 59, t.a_Minute) || !TwoDigits(p + 15, 59, t.a_Second) ||
      !TwoDigits(p + 18, 23, t.a_TimeZone))
    return false;
  const u32 vl_Year = static_cast<u32>((p[0] - '0') * 10 + (p[1] - '0'));
  const u32 vl_Month = static_cast<u32>((p[3] - '0') * 10 + (p[4] - '0'));
  const u32 vl_Day = static_cast<u32>((p[6] - '0') * 10 + (p[7] - '0'));
  if (vl_Month == 0 || vl_Day == 0) return false;
  // TwoDigits has already capped the day at 31, so only the months without a 31st remain to be
  // excluded; February has its own test next.
  if (vl_Day == 31 && !(vl_Month == 1 || vl_Month == 3 || vl_Month == 5 || vl_Month == 7 || vl_Month == 8 ||
                        vl_Month == 10 || vl_Month == 12))
    return false;
  // Leap years go by the two-digit year alone: 29 February passes for year 24 (24 % 4 = 0) and for
  // 00, but not for 23.
  if (vl_Month == 2 && (vl_Day > 29 || (vl_Day == 29 && vl_Year % 4 != 0))) return false;
  t.a_DiffSign[0] = p[17];
  *pp_Time = t;
  return true;
}

// Only records the error for a command that is still running; the caller must return the
// ATP_ERROR. atp1_CmsResult instead sends the result itself.
u8 atp5_119ReturnCMSError(u16 vp_Error) {
  v_atp_ErrorType = ATP_ERR_CMS;
  v_atp_AddInfo = vp_Error;
  return ATP_ERROR;
}

void atp1_CmsResult(u16 vp_Error) {
  v_atp_AddInfo = vp_Error;
  atp1_102SendResult(ATP_ERROR, ATP_ERR_CMS);
}

bool atp5_SmsStorageIs(const char* pp_Name) {
  const u8* p = Block(ATP_BLOCK_STORAGE);
  char al[3] = {'S', 'M', 0};
  // A missing block, or one whose first byte is 0 or 0xFF, counts as "SM", so the card is the
  // default store.
  if (p != nullptr && p[0] != 0 && p[0] != 0xFF) al[0] = static_cast<char>(p[0]), al[1] = static_cast<char>(p[1]);
  return al[0] == pp_Name[0] && al[1] == pp_Name[1];
}

// ---- Settings ------------------------------------------------------------------------------

u8 atp5_54CMGFSetCmd() {
  // Without a parameter v stays 0, so the bare set form selects PDU mode.
  u32 v = 0;
  if (Given(0) && (!Number(0, &v, 1) || v > 1)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1, v);
  return ATP_OK;
}

u8 atp5_58SetCSDHParameter() {
  u32 v = 0;
  if (Given(0) && (!Number(0, &v, 1) || v > 1)) return ATP_ERROR;
  atp_SetField(ATP_BLOCK_BITS2, ATP_BIT_CSDH, 1, v);
  return ATP_OK;
}

u8 atp5_51CSMSSetCmd() {
  u32 v;
  // The parameter is mandatory here, unlike in CMGF and CSDH: an absent one must not fall back to
  // 0.
  if (!Number(0, &v, 1) || v > 1) return ATP_ERROR;
  if (v == 1) return atp5_119ReturnCMSError(303);
  atp_SetField(ATP_BLOCK_BITS, ATP_BIT_CSMS, 1, 0);
  u16 n = atp3_PutText(atp3_214FillExtendedCmdResult(0), "1,1,1");
  return atp3_231CrlfSendString(n);
}

u8 atp5_61CNMISetCmd() {
  // The shifts stand in parameter order. The first four fields are two bits wide and the last is
  // one bit, which is why k == 4 is singled out below.
  static constexpr u8 ka_Shift[5] = {ATP_SHIFT_CNMI_MODE, ATP_SHIFT_CNMI_MT, ATP_SHIFT_CNMI_BM, ATP_SHIFT_CNMI_DS,
                                     ATP_BIT_CNMI_BFR};
  u32 v[5];
  for (u8 k = 0; k < 5; ++k) {
    // The stored value is loaded first, so a skipped or empty parameter keeps its setting: "2,,0"
    // changes the first and third fields only.
    v[k] = atp_GetField(ATP_BLOCK_CNMI, ka_Shift[k], k == 4 ? 1 : 2);
    if (Given(k) && Param(k).v_ParamLength != 0 && !Number(k, &v[k], 1)) return ATP_ERROR;
    if (v[k] > (k == 4 ? 1u : 3u)) return ATP_ERROR;
  }
  // These values fit their fields but are refused. Nothing is written until all five have passed,
  // so a refusal leaves the old settings whole.
  if (v[0] == 3 || v[1] == 3 || v[2] == 1 || v[2] == 3 || v[3] != 0) return atp5_119ReturnCMSError(303);
  for (u8 k = 0; k < 5; ++k) atp_SetField(ATP_BLOCK_CNMI, ka_Shift[k], k == 4 ? 1 : 2, v[k]);
  // With a non-zero first value, the last one decides about what was held back: 1 discards it, 0
  // has it sent now.
  if (v[0] != 0) {
    if (v[4] == 1) atp1_SmsDiscardHeld();
    else atp1_159SendSMSIndication();
  }
  return ATP_OK;
}

u8 atp5_55CSCASetCmd() {
  // An empty address is allowed if it is quoted, and clears the stored number; Address() is
  // therefore asked only about a non-empty one.
  if (!Given(0) || (Param(0).v_ParamLength != 0 && !Address(0)) || !Quoted(0)) return ATP_ERROR;
  u8 vl_Type = TypeOfAddress(1);
  if (vl_Type == 0) return ATP_ERROR;
  u8* p = Block(ATP_BLOCK_SCA);
  if (p == nullptr) return ATP_ERROR;
  char al_Digits[23] = {};
  const char* pl_Param = Param(0).p_Param;
  u8 n = Param(0).v_ParamLength;
  // BCD holds the digits only, so the "+" is taken off here and survives through the type byte.
  const bool vl_Plus = n != 0 && pl_Param[0] == '+';
  if (vl_Plus) ++pl_Param, --n;
  if (n > 20) return ATP_ERROR;  // ten BCD bytes
  std::memcpy(al_Digits, pl_Param, n);
  // Without a type an international number keeps its "+" as type 145.
  if (vl_Type == 255 && vl_Plus) vl_Type = 145;
  // Filling with 0xFF first removes the tail of a longer number stored earlier.
  std::memset(p, 0xFF, ATP_SCA_SIZE);
  const u8 vl_Bytes = n == 0 ? u8{0} : upv3_3StrToBcd(al_Digits, p + 2, ATP_SCA_SIZE - 2);
  // The length byte counts the type byte as well as the BCD bytes: 11 digits take 6 bytes, so 7 is
  // stored. An empty address stores 0. StoredSca relies on this when it subtracts 1.
  p[0] = vl_Bytes == 0 ? u8{0} : static_cast<u8>(vl_Bytes + 1);
  // 255 may be stored when no type was given; both StoredSca and atp5_SmsText turn it into 129 on
  // use.
  p[1] = vl_Type;
  atp_MarkBlock(ATP_BLOCK_SCA);
  return ATP_OK;
}

u8 atp5_59SettingsSetCmd() {
  u32 v = 0;
  if (Given(0) && Param(0).v_ParamLength != 0 && !Number(0, &v)) return ATP_ERROR;
  if (v > 255) return ATP_ERROR;
  if (v > 1) return atp5_119ReturnCMSError(303);
  // The two profile blocks have consecutive numbers, so v must already be limited to 0 or 1.
  u8* pl_Profile = Block(static_cast<u16>(ATP_BLOCK_SMS_PROFILE0 + v));
  u8* pl_Sca = Block(ATP_BLOCK_SCA);
  u8* pl_Csmp = Block(ATP_BLOCK_CSMP);
  if (pl_Profile == nullptr || pl_Sca == nullptr || pl_Csmp == nullptr) return ATP_ERROR;
  // CSAS saves the settings and any other command name restores them. A profile is the service
  // centre block followed directly by the text-mode parameters, and both directions must keep that
  // layout.
  if (Is("CSAS")) {
    std::memcpy(pl_Profile, pl_Sca, ATP_SCA_SIZE);
    std::memcpy(pl_Profile + ATP_SCA_SIZE, pl_Csmp, ATP_CSMP_SIZE);
    atp_MarkBlock(static_cast<u16>(ATP_BLOCK_SMS_PROFILE0 + v));
  } else {
    std::memcpy(pl_Sca, pl_Profile, ATP_SCA_SIZE);
    std::memcpy(pl_Csmp, pl_Profile + ATP_SCA_SIZE, ATP_CSMP_SIZE);
    atp_MarkBlock(ATP_BLOCK_SCA);
    atp_MarkBlock(ATP_BLOCK_CSMP);
  }
  return ATP_OK;
}

u8 atp5_57CSMPSetCmd() {
  u8* p = Block(ATP_BLOCK_CSMP);
  if (p == nullptr) return ATP_ERROR;
  // Changes are collected in a copy, so a bad later parameter cannot leave the block half updated.
  u8 al_New[ATP_CSMP_SIZE];
  std::memcpy(al_New, p, sizeof al_New);
  u32 v;
  u8 vl_Fo = p[ATP_CSMP_FO];
  if (Has(0)) {
    // Bits 3 and 4 give the validity period format, and only 2 (relative) and 3 (absolute) are
    // accepted. 17 gives 17 >> 3 & 3 = 2 and passes, 25 gives 3 and passes, 1 gives 0 and is
    // refused.
    if (!Number(0, &v) || v > 255 || ((v >> 3 & 3) != 2 && (v >> 3 & 3) != 3)) return atp5_119ReturnCMSError(303);
    vl_Fo = static_cast<u8>(v);
  }
  const u8 vl_Old = p[ATP_CSMP_FO];
  // The stored period is only meaningful in the format it was saved in. Going from 17 to 25
  // changes bits 3 and 4, so a new period must come with it.
  if (((vl_Fo & 3) != (vl_Old & 3) || (vl_Fo & 0x18) != (vl_Old & 0x18)) && !Has(1)) return ATP_ERROR;
  al_New[ATP_CSMP_FO] = vl_Fo;
  if (Has(1)) {
    t_spm_TimeInfo sl_Vp{};
    // Only a submit type (low bits 1) with the absolute format takes a quoted time; everything
    // else takes a number from 0 to 255.
    if ((vl_Fo & 3) == 1 && (vl_Fo & 0x18) == 0x18) {
      if (!Quoted(1) || !atp5_120DecodeAbsoluteTime(Param(1).p_Param, Param(1).v_ParamLength, &sl_Vp.s_AbsTime))
        return atp5_119ReturnCMSError(303);
    } else {
      if (!Number(1, &v) || v > 255) return atp5_119ReturnCMSError(303);
      RelativeVp(static_cast<u8>(v), &sl_Vp);
    }
    // The decoded record is stored, not the typed byte. BuildTextTpdu copies it straight into a
    // message, and atp3_57CSMPReadCmd encodes it back.
    std::memcpy(al_New + ATP_CSMP_VP, &sl_Vp, sizeof sl_Vp);
  }
  for (u8 k = 2; k < 4; ++k) {
    if (!Has(k)) continue;
    if (!Number(k, &v) || v > 255) return atp5_119ReturnCMSError(303);
    al_New[k == 2 ? ATP_CSMP_PID : ATP_CSMP_DCS] = static_cast<u8>(v);
  }
  std::memcpy(p, al_New, sizeof al_New);
  atp_MarkBlock(ATP_BLOCK_CSMP);
  return ATP_OK;
}

// ---- Storage ---------------------------------------------------------------------------------

namespace {
void StatusListReq(u8 vp_ListStatus) {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_ListId, v_ListStatus, a_Spare[2];
  } sl_Req{};
  sl_Req.v_ListId = 15;
  sl_Req.v_ListStatus = vp_ListStatus;
  ToSpm(APPI_SMS_STATUS_MSG_LIST_REQ, &sl_Req, sizeof sl_Req);
}

// The card: used records first, then all of them (the answer completes the
// count). The phone memory: its places first, then the used ones.
u8 AskStatus(u8 vp_Command) {
  s_atp_SmsPending.v_Command = vp_Command;
  // The store is noted when the request is made, so later steps need not consult the setting
  // again.
  s_atp_SmsPending.v_Me = Me() ? 1 : 0;
  // The card is asked first with 15 = 1+2+4+8, the four real statuses of a_atp_StatMask; the phone
  // memory is asked first with 31.
  if (s_atp_SmsPending.v_Me != 0) atp6_82SMS_ME_StatusReq(15, 31);
  else StatusListReq(15);
  return Wait();
}
}  // namespace

u8 atp5_52CPMSSetCmd() {
  char al[3][3] = {};
  // The loop stops at the first parameter not given. Letters are raised to upper case, so "sm" is
  // accepted as "SM".
  for (u8 k = 0; k < 3 && Given(k); ++k) {
    if (!Has(k) || Param(k).v_ParamLength != 2) return atp5_119ReturnCMSError(303);
    al[k][0] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(k).p_Param[0])));
    al[k][1] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(k).p_Param[1])));
  }
  // One store serves all purposes, so "SM","ME" is refused while "ME","ME" passes.
  for (u8 k = 0; k < 3 && Given(k); ++k)
    if (std::strcmp(al[k], al[0]) != 0) return atp5_119ReturnCMSError(303);
  // With no parameter at all al[0] is empty, and the command is refused here too.
  if (std::strcmp(al[0], "SM") != 0 && std::strcmp(al[0], "ME") != 0) return atp5_119ReturnCMSError(303);
  u8* p = Block(ATP_BLOCK_STORAGE);
  if (p == nullptr) return ATP_ERROR;
  p[0] = static_cast<u8>(al[0][0]);
  p[1] = static_cast<u8>(al[0][1]);
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_STORAGE, p);
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_PosInSim, v_DefaultParamId, a_Spare[2];
  } sl_Param{};
  sl_Param.v_DefaultParamId = 1;
  ToSpm(APPI_SMS_READ_PARAM_REQ, &sl_Param, sizeof sl_Param);
  return AskStatus(ATP_SMS_CPMS_SET);
}

u8 atp3_52CPMSReadCmd() {
  if (!atp5_SmsStorageIs("SM") && !Me()) return atp5_119ReturnCMSError(302);
  return AskStatus(ATP_SMS_CPMS_READ);
}

void atp6_82SMS_ME_StatusReq(u8 vp_ListId, u8 vp_Mask) {
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_ListId, v_Mask, a_Spare[2];
  } sl_Req{};
  sl_Req.v_ListId = vp_ListId;
  sl_Req.v_Mask = vp_Mask;
  ToMmi(APPI_SMS_MESTATUS_MSG_LIST_REQ, &sl_Req, sizeof sl_Req);
}

// ---- Read, list, delete --------------------------------------------------------------------------

u8 atp5_122SmsReadMsgReq(u8 vp_Index, u8 vp_Mask) {
  // The store comes from s_atp_SmsPending.v_Me, not from the current setting, so callers must set
  // that field before calling.
  t_spm_AppiReadMsgReq sl_Req{};
  sl_Req.v_MsgId = vp_Index;
  sl_Req.v_ListId = 15;
  sl_Req.v_ListStatus = vp_Mask;
  sl_Req.v_ConcatMsgRef = 0xFF;
  // The phone memory in either mode: a PDU line is encoded from its answer.
  if (s_atp_SmsPending.v_Me != 0) {
    SendSync();
    ToMmi(APPI_SMS_MEREAD_MSG_REQ, &sl_Req, sizeof sl_Req);
  } else if (TextMode()) {
    SendSync();
    ToSpm(APPI_SMS_READ_MSG_REQ, &sl_Req, sizeof sl_Req);
  } else {
    ToSpm(APPI_SMS_READ_MSG_PDU_REQ, &sl_Req, sizeof sl_Req);
  }
  return Wait();
}

namespace {
// A phonebook name leaves no store to ask; PDU-mode reads then go to the
// SIM's store.
bool NoStore() { return !atp5_SmsStorageIs("SM") && !Me(); }
// False in PDU mode whatever the store name, which is how such reads get through to the card.
bool NoReadStore() { return TextMode() && NoStore(); }
}  // namespace

u8 atp5_60CMGRSetCmd() {
  u32 v;
  // Number() runs first, so v is defined when MePlace() sees it. In the phone memory, 0 and 201
  // name no place and give error 321.
  if (!Number(0, &v) || v > 255 || (Me() && !MePlace(v))) return atp5_119ReturnCMSError(321);
  if (NoReadStore()) return atp5_119ReturnCMSError(302);
  s_atp_SmsPending.v_Me = Me() ? 1 : 0;
  s_atp_SmsPending.v_Command = ATP_SMS_CMGR;
  // A single read filters by no status, so a mask left by an earlier listing is cleared.
  v_atp_ListStatus = 0;
  return atp5_122SmsReadMsgReq(static_cast<u8>(v), 0);
}

u8 atp5_62CMGLSetCmd() {
  // Without a parameter, status 0, "REC UNREAD", is listed in both modes.
  u8 vl_Stat = 0;
  if (Given(0) && (Param(0).v_ParamLength != 0 || Quoted(0))) {
    u32 v;
    if (!TextMode()) {
      // PDU mode: 0 to 3 a status, 4 every message.
      if (Quoted(0) || !Number(0, &v, 1) || v > 4) return atp5_119ReturnCMSError(304);
      // 4 must be translated, since index 4 of the status tables is "PRO READ" with an empty mask.
      vl_Stat = v == 4 ? u8{ATP_STAT_ALL} : static_cast<u8>(v);
    } else {
      // Text mode takes a quoted name or the bare index, so 8 also means "ALL". The PRO statuses
      // are known names but have mask 0 and are refused.
      if (Quoted(0)) vl_Stat = StatusName(0, ATP_NB_STAT_MSG);
      else vl_Stat = Number(0, &v, 1) ? static_cast<u8>(v) : u8{255};
      if (vl_Stat >= ATP_NB_STAT_MSG || a_atp_StatMask[vl_Stat] == 0) return ATP_ERROR;
    }
  }
  if (NoReadStore()) return atp5_119ReturnCMSError(302);
  // The phone memory is walked place by place, its answers sorted by the mask.
  s_atp_SmsPending.v_Me = Me() ? 1 : 0;
  s_atp_SmsPending.v_Command = ATP_SMS_CMGL;
  v_atp_ListStatus = a_atp_StatMask[vl_Stat];
  // The walk starts at place 1, the same index as the request below; the two must agree.
  v_atp_MsgId = 1;
  v_atp_LastPos = 0;
  return atp5_122SmsReadMsgReq(1, v_atp_ListStatus);
}

u8 atp5_50CMGDSetCmd() {
  u32 v;
  if (!Number(0, &v) || v < 1 || v > 255 || (Me() && !MePlace(v))) return atp5_119ReturnCMSError(321);
  // Deleting needs a real store in either mode, whereas reading checks this in text mode only.
  if (NoStore()) return atp5_119ReturnCMSError(302);
  s_atp_SmsPending.v_Command = ATP_SMS_CMGD;
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 v_PosInSim, a_Spare[3];
  } sl_Req{};
  sl_Req.v_PosInSim = static_cast<u8>(v);
  SendSync();
  if (Me()) ToMmi(APPI_SMS_MEDELETE_MSG_REQ, &sl_Req, sizeof sl_Req);
  else ToSpm(APPI_SMS_DELETE_MSG_REQ, &sl_Req, sizeof sl_Req);
  return Wait();
}

// ---- Write, send, re-send ---------------------------------------------------------------------

u8 atp5_63CMGSWSetCmd() {
  const bool vl_Write = Is("CMGW");
  t_atp_SmsPending& s = s_atp_SmsPending;
  // Clearing everything first keeps an address, type or length of the previous message out of this
  // one, and leaves zeros after the copied address.
  s = {};
  s.v_Command = vl_Write ? ATP_SMS_CMGW : ATP_SMS_CMGS;
  // This is the default for CMGW without a status, as an index into a_atp_StatMsg.
  s.v_Status = 2;  // STO UNSENT
  u32 v;
  if (!TextMode()) {
    if (!Number(0, &v) || v > 255) return ATP_ERROR;
    s.v_Length = static_cast<u8>(v);
    // A status is allowed for CMGW only. 4 to 7 pass here but are refused in atp5_SmsText once the
    // message has been typed.
    if (Given(1)) {
      if (!vl_Write || !Number(1, &v, 1) || v > 7) return ATP_ERROR;
      s.v_Status = static_cast<u8>(v);
    }
  } else {
    // CMGW may leave out the destination, CMGS may not. The length test is needed because
    // Address() accepts an empty string.
    if (Has(0) || !vl_Write) {
      if (!Address(0) || Param(0).v_ParamLength == 0) return ATP_ERROR;
      std::memcpy(s.a_Address, Param(0).p_Param, Param(0).v_ParamLength);
    }
    s.v_Type = TypeOfAddress(1);
    if (s.v_Type == 0) return ATP_ERROR;
    if (Given(2)) {
      if (!vl_Write) return ATP_ERROR;
      // Counting only 8 names leaves out "ALL", which cannot be the status of one message.
      s.v_Status = StatusName(2, 8);
      if (s.v_Status >= 8) return ATP_ERROR;
    }
  }
  // The mode is fixed now, and atp5_SmsText follows this field instead of reading the setting
  // again.
  s.v_Text = TextMode() ? 1 : 0;
  u16 n = 0;
  a_atp_Result[n++] = static_cast<char>(atp_S3());
  a_atp_Result[n++] = static_cast<char>(atp_S4());
  a_atp_Result[n++] = '>';
  a_atp_Result[n++] = ' ';
  atp3_200SendDataReq(n);
  v_atp_GetSMSMsg = 1;
  v_atp_SmsCommand = Cmd().v_CurrentCommand;
  // Typed text goes to this handler. No final result is returned below, because the outcome is
  // known only after the text has been handled.
  p_atp_SmsTextHandler = atp5_SmsText;
  atp1_170SendConfig();
  v_atp_ReturnState = ATP_RET_STOP_LINE;
  return ATP_NO_FINAL_RESULT;
}

namespace {

// The stored SC address (block 0x1118) as the supervisor's number.
t_upv_ShortPhoneNumber StoredSca() {
  t_upv_ShortPhoneNumber sl_Sca{};
  sl_Sca.v_TonNpi = 255;
  const u8* p = Block(ATP_BLOCK_SCA);
  // The length must cover the type and at least one BCD byte, and stay inside the block. Otherwise
  // the number is returned empty with type 255.
  if (p == nullptr || p[0] < 2 || p[0] >= ATP_SCA_SIZE) return sl_Sca;
  u8 n = 0;
  if (p[1] == 145) sl_Sca.a_PhoneNumber[n++] = '+';
  // Subtracting the type byte gives the BCD count: a stored 7 means 6 bytes of digits.
  upv3_2BcdToStr(p + 2, static_cast<u8>(p[0] - 1), sl_Sca.a_PhoneNumber + n, static_cast<u8>(20));
  sl_Sca.v_TonNpi = p[1] == 255 ? u8{129} : p[1];
  return sl_Sca;
}

t_upv_ShortPhoneNumber Destination(const char* pp_Address, u8 vp_Type) {
  t_upv_ShortPhoneNumber sl_Da{};
  sl_Da.v_TonNpi = vp_Type;
  // Copying one character less than the field keeps the zero at its end.
  std::strncpy(sl_Da.a_PhoneNumber, pp_Address, sizeof sl_Da.a_PhoneNumber - 1);
  // An international number gets the "+" the user left out: "123" with type 145 becomes "+123".
  // The length test keeps room for the extra character.
  if (vp_Type == 145 && sl_Da.a_PhoneNumber[0] != '+' && std::strlen(sl_Da.a_PhoneNumber) < 21) {
    std::memmove(sl_Da.a_PhoneNumber + 1, sl_Da.a_PhoneNumber, std::strlen(sl_Da.a_PhoneNumber) + 1);
    sl_Da.a_PhoneNumber[0] = '+';
  }
  return sl_Da;
}

// The TPDU of a text from the PC with the text-mode parameters.
void BuildTextTpdu(t_spm_SmsTPDU* pp_Tpdu, const char* pp_Text, u16 vp_Length, bool vp_Received) {
  const u8* c = Block(ATP_BLOCK_CSMP);
  u8 al_Csmp[ATP_CSMP_SIZE] = {};
  if (c != nullptr) std::memcpy(al_Csmp, c, sizeof al_Csmp);
  const u8 vl_Fo = al_Csmp[ATP_CSMP_FO];
  t_spm_DataCodingScheme sl_Dcs{};
  spm2_12DecodeDCS(al_Csmp[ATP_CSMP_DCS], &sl_Dcs, 0);
  t_spm_ProtocolIdentifier sl_Pid{};
  spm2_11DecodePID(al_Csmp[ATP_CSMP_PID], &sl_Pid);
  std::memset(pp_Tpdu, 0, sizeof *pp_Tpdu);
  const t_atp_SmsPending& s = s_atp_SmsPending;
  if (vp_Received) {
    t_spm_DeliverMessageTPDU& d = pp_Tpdu->s_Deliver;
    // The stored first octet usually describes a submit message and cannot serve a received one.
    // With 17, 17 & 3 = 1, so 0x04 is used instead.
    d.v_BitFieldByte1 = (vl_Fo & 3) != 0 ? u8{0x04} : spm2_111DecodeByte1(vl_Fo);
    d.s_OriAdd = Destination(s.a_Address, s.v_Type);
    d.s_PID = sl_Pid;
    d.s_DCS = sl_Dcs;
    // The conversion decides the alphabet actually used, so this must follow the copy of sl_Dcs,
    // which would overwrite it.
    d.s_DCS.v_Alphabet = atp6_TextToUserData(pp_Text, vp_Length, d.a_UserData);
    return;
  }
  // When the stored first octet is not of the submit type, 0x10 takes its place for the decoding.
  t_spm_SubmitMessageTPDU& m = pp_Tpdu->s_Submit;
  // The status-report request follows the handset's SMS settings, not the stored fo.
  m.v_BitFieldByte1 = static_cast<u8>((spm2_111DecodeByte1((vl_Fo & 3) == 1 ? vl_Fo : u8{0x10}) & ~SPM_B1_SRR) |
                                      (sms2_54GetDeliveryReport() != 0 ? SPM_B1_SRR : 0));
  m.v_MsgRef = 255;
  m.s_DestAdd = Destination(s.a_Address, s.v_Type);
  m.s_PID = sl_Pid;
  m.s_DCS = sl_Dcs;
  std::memcpy(&m.u_VP, al_Csmp + ATP_CSMP_VP, sizeof m.u_VP);
  m.s_DCS.v_Alphabet = atp6_TextToUserData(pp_Text, vp_Length, m.a_UserData);
}

}  // namespace

u8 atp5_SmsText(const char* pp_Text, u16 vp_Length) {
  t_atp_SmsPending& s = s_atp_SmsPending;
  // A plain error is preset, so a refusal below needs only to return ATP_RET_SENT; the
  // missing-store case replaces it with a CMS error. ATP_RET_DONE means that a request has gone
  // out.
  v_atp_ErrorType = ATP_ERR_PLAIN;
  if (s.v_Command != ATP_SMS_CMGS && s.v_Command != ATP_SMS_CMGW) return ATP_RET_SENT;  // no command took it
  const bool vl_Write = s.v_Command == ATP_SMS_CMGW;
  if (s.v_Text == 0) {
    u8 al_Pdu[SPM_PDU_MAX];
    const u8* pl_Sca = Block(ATP_BLOCK_SCA);
    u8 al_Sca[ATP_SCA_SIZE];
    if (pl_Sca != nullptr) {
      // The absent type is replaced in a copy, so the stored block keeps its 255.
      std::memcpy(al_Sca, pl_Sca, sizeof al_Sca);
      if (al_Sca[1] == 255) al_Sca[1] = 129;
    }
    const u8 vl_Type = atp6_BuildPduFromPc(pp_Text, vp_Length, s.v_Length, pl_Sca != nullptr ? al_Sca : nullptr,
                                           al_Pdu);
    if (vl_Type == 255) return ATP_RET_SENT;
    if (!vl_Write) {
      // Only a submit PDU can be sent; a deliver PDU is accepted for writing alone.
      if (vl_Type != SPM_PDU_SUBMIT) return ATP_RET_SENT;
      t_spm_AppiSendMsgPduReq sl_Req{};
      sl_Req.v_RestrictionCmd = 3;
      sl_Req.v_BearerType = v_atp_SMS_Bearer;
      std::memcpy(sl_Req.a_LengthAndMessagePdu, al_Pdu, SPM_PDU_MAX);
      ToSpm(APPI_SMS_SEND_MSG_PDU_REQ, &sl_Req, sizeof sl_Req);
      return ATP_RET_DONE;
    }
    // Status 0-3 as REC UNREAD, REC READ, STO UNSENT, STO SENT.
    if (s.v_Status > 3) return ATP_RET_SENT;
    const u8 vl_Status = a_atp_StatToSpm[s.v_Status];
    const bool vl_Received = vl_Status == SPM_TO_BE_READ || vl_Status == SPM_READ;
    // The PDU type must fit the status: REC statuses need a deliver PDU and STO statuses a submit
    // PDU, so a submit PDU written as "REC READ" is refused.
    if (vl_Type != (vl_Received ? SPM_PDU_DELIVER : SPM_PDU_SUBMIT)) return ATP_RET_SENT;
    if (Me()) {
      // The MMI's store takes the decoded message.
      t_spm_Sms sl_Sms;
      spm2_5DecodeSms(al_Pdu + 1, al_Pdu[0], &sl_Sms, vl_Status, SPM_UD_RAW);
      // A record that comes out of the decoder as free holds no message to store.
      if (sl_Sms.v_Status == SPM_FREE) return ATP_RET_SENT;
      t_spm_AppiSaveMsgReq sl_Req{};
      sl_Req.v_MessageStatus = vl_Status;
      sl_Req.s_ServCentAdd = sl_Sms.s_ServCentAdd;
      sl_Req.u_MsgTPDU = sl_Sms.u_SmsTPDU;
      SendSync();
      ToMmi(APPI_SMS_MESAVE_MSG_REQ, &sl_Req, sizeof sl_Req);
      return ATP_RET_DONE;
    }
    t_spm_AppiSaveMsgPduReq sl_Req{};
    // al_Pdu starts with its length byte, while the card record starts with the status. The PDU
    // itself is at offset 1 in both, and the rest of the record stays 0xFF.
    std::memset(sl_Req.a_StatusAndMessagePdu, 0xFF, sizeof sl_Req.a_StatusAndMessagePdu);
    sl_Req.a_StatusAndMessagePdu[0] = vl_Status;
    std::memcpy(sl_Req.a_StatusAndMessagePdu + 1, al_Pdu + 1, al_Pdu[0]);
    SendSync();
    ToSpm(APPI_SMS_SAVE_MSG_PDU_REQ, &sl_Req, sizeof sl_Req);
    return ATP_RET_DONE;
  }
  if (vl_Write) {
    if (NoStore()) {
      v_atp_ErrorType = ATP_ERR_CMS;
      v_atp_AddInfo = 302;
      return ATP_RET_SENT;
    }
    if (s.v_Status > 3) return ATP_RET_SENT;  // PRO statuses are never written
    const u8 vl_Status = a_atp_StatToSpm[s.v_Status];
    t_spm_AppiSaveMsgReq sl_Req{};
    sl_Req.v_MessageStatus = vl_Status;
    sl_Req.s_ServCentAdd = StoredSca();
    // The status picks the layout: REC statuses build a deliver message with the address as
    // originator, the others a submit message.
    BuildTextTpdu(&sl_Req.u_MsgTPDU, pp_Text, vp_Length, vl_Status == SPM_TO_BE_READ || vl_Status == SPM_READ);
    SendSync();
    if (Me()) ToMmi(APPI_SMS_MESAVE_MSG_REQ, &sl_Req, sizeof sl_Req);
    else ToSpm(APPI_SMS_SAVE_MSG_REQ, &sl_Req, sizeof sl_Req);
    return ATP_RET_DONE;
  }
  t_spm_AppiSendMsgReq sl_Req{};
  sl_Req.v_RestrictionCmd = 3;
  sl_Req.v_BearerType = v_atp_SMS_Bearer;
  sl_Req.v_MessageStatus = SPM_TO_BE_SENT;
  sl_Req.s_ServCentAdd = StoredSca();
  BuildTextTpdu(&sl_Req.u_MsgTPDU, pp_Text, vp_Length, false);
  ToSpm(APPI_SMS_SEND_MSG_REQ, &sl_Req, sizeof sl_Req);
  return ATP_RET_DONE;
}

u8 atp5_64CMSSSetCmd() {
  u32 v;
  if (!Number(0, &v) || v > 255 || (Me() && !MePlace(v))) return atp5_119ReturnCMSError(321);
  t_atp_SmsPending& s = s_atp_SmsPending;
  s = {};
  // Testing Quoted() as well catches an empty "" and refuses it, instead of treating it as no
  // address given.
  if (Has(1) || Quoted(1)) {
    if (!Address(1) || Param(1).v_ParamLength == 0) return ATP_ERROR;
    std::memcpy(s.a_Address, Param(1).p_Param, Param(1).v_ParamLength);
  }
  s.v_Type = TypeOfAddress(2);
  if (s.v_Type == 0) return ATP_ERROR;
  if (NoReadStore()) return atp5_119ReturnCMSError(302);
  // The command is set only after all checks, so a refused CMSS leaves the pending record without
  // one.
  s.v_Command = ATP_SMS_CMSS;
  s.v_Text = TextMode() ? 1 : 0;
  s.v_Index = static_cast<u8>(v);
  // Read as a decoded message in either mode: it is sent again from it.
  t_spm_AppiReadMsgReq sl_Req{};
  sl_Req.v_MsgId = static_cast<u8>(v);
  sl_Req.v_ListId = 15;
  sl_Req.v_ConcatMsgRef = 0xFF;
  SendSync();
  s.v_Me = Me() ? 1 : 0;
  if (s.v_Me != 0) ToMmi(APPI_SMS_MEREAD_MSG_REQ, &sl_Req, sizeof sl_Req);
  else ToSpm(APPI_SMS_READ_MSG_REQ, &sl_Req, sizeof sl_Req);
  return Wait();
}

u8 atp3_57CSMPReadCmd() {
  const u8* p = Block(ATP_BLOCK_CSMP);
  if (p == nullptr) return ATP_ERROR;
  const u8 vl_Fo = p[ATP_CSMP_FO];
  u16 n = atp3_211FillIntegerAndComa(vl_Fo, atp3_214FillExtendedCmdResult(0));
  t_spm_TimeInfo sl_Vp;
  std::memcpy(&sl_Vp, p + ATP_CSMP_VP, sizeof sl_Vp);
  // This must stay the same test as in atp5_57CSMPSetCmd, because it decides which form of the
  // stored period is read.
  if ((vl_Fo & 3) == 1 && (vl_Fo & 0x18) == 0x18) {
    const t_spm_AbsoluteTime& t = sl_Vp.s_AbsTime;
    // Six two-digit fields, five separators, the sign and two zone digits make 20 characters, plus
    // the closing zero.
    char al[21];
    const char* ka_Fields[6] = {t.a_Year, t.a_Month, t.a_Day, t.a_Hour, t.a_Minute, t.a_Second};
    static const char ka_Sep[6] = {'/', '/', ',', ':', ':', 0};
    u8 k = 0;
    for (u8 i = 0; i < 6; ++i) {
      // Anything stored that is not a digit is shown as 0, so the answer keeps its fixed shape.
      al[k++] = atp4_103IsDigit(static_cast<u8>(ka_Fields[i][0])) ? ka_Fields[i][0] : '0';
      al[k++] = atp4_103IsDigit(static_cast<u8>(ka_Fields[i][1])) ? ka_Fields[i][1] : '0';
      if (ka_Sep[i] != 0) al[k++] = ka_Sep[i];
    }
    al[k++] = t.a_DiffSign[0] == '-' ? '-' : '+';
    al[k++] = atp4_103IsDigit(static_cast<u8>(t.a_TimeZone[0])) ? t.a_TimeZone[0] : '0';
    al[k++] = atp4_103IsDigit(static_cast<u8>(t.a_TimeZone[1])) ? t.a_TimeZone[1] : '0';
    al[k] = 0;
    n = atp3_PutText(atp3_PutText(atp3_PutText(n, "\""), al), "\",");
  } else {
    u8 vl_Vp = 0;
    // The period was stored decoded, so it is encoded back into the single byte the user typed.
    spm2_41EncodeTimeInfo(&sl_Vp, SPM_TIME_RELATIVE, &vl_Vp);
    n = atp3_211FillIntegerAndComa(vl_Vp, n);
  }
  n = atp3_211FillIntegerAndComa(p[ATP_CSMP_PID], n);
  return atp3_231CrlfSendString(atp3_201IntegerToAscii(p[ATP_CSMP_DCS], n));
}
