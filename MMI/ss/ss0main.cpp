// Supplementary services module: requests to the supervisor, its replies,
// the network's USSD indications, conditions and actions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "look.h"
#include "lk4ind.h"
#include "lk8report.h"
#include "lk8screen.h"
#include "net.h"
#include "pap.h"
#include "phonebook.h"
#include "rapi.h"
#include "rtke.h"
#include "sms.h"
#include "sspick.h"
#include "ssint.h"
#include "unicode.h"

// Turns the script's steps into requests to the supervisor and brings the answers back as
// edit-buffer text, saved results and forwarding status. A typed string first goes out through
// ss0_1bs for analysis; ss0_2rp keeps the result in gs_CheckCnf, and later string requests take
// their fields from it, while menu requests take theirs from globals set by ss0_5task. An error
// saying the SIM modified the request leaves a copy that the next request sends instead.
// gv_RequestedBySgSS links the two directions: sending sets it, and a reply is shown or sorted
// while it is set. ss0_4if lets scripts branch on this state, and ss0_3ip handles what the network
// starts itself.
u8 gv_NumberOfSSFeatures, gv_StatusIndex, gv_CheckCspForCF, gv_UssdPlaceOfMessage, gv_UssdStrLength;
bool gv_PhoneNumDisp, gv_RequestedBySgSS, gv_SSReqThruMenu, gv_SsStkModified, gv_AbortedByUser, gv_ClearPwdContext,
    gv_USSDRequest, gv_CFUInitFinish = true;
u8 a_cf_voice_noreplytime, a_cf_fax_noreplytime, a_cf_data_noreplytime, gv_CFStatus, gv_SSMenuIndicator = 0x11,
    gv_SSBasicServiceCode, no_reply_time, gv_requested_BasicServiceCode, gv_What_SSrequest, gv_NumOfDsp_PopUp,
    gv_screen_num_indicator, gv_SsDivertGrouping, gv_saved_status_result;
// v_status_result has one bit per class of call: 0x1 voice, 0x10 fax, 0x100 data.
// ClassifyMenuResult rebuilds it from an interrogation reply.
u16 v_status_result, Title, FirstLine[SS_PAGES], SecondLine[SS_PAGES], ThirdLine[SS_PAGES];
u32 gv_SSClirSubscription = 1, gv_SSClirStatus;
char temp_num_for_interr[SS_PAGES][SS_PAGE_NUM_BYTES];
char a_cf_voice_num[SS_NUM_BYTES], a_cf_fax_num[SS_NUM_BYTES], a_cf_data_num[SS_NUM_BYTES],
    a_cf_voicenum_forunavailale[SS_NUM_BYTES], divert_phnum[SS_NUM_BYTES];
extern u8 gv_ind_ActiveLine;

// Indexed by the script's request code: the confirmation's operation, then the error's, with 0
// where there is none. Entries 7 and 10 hold the same pair, so the operation alone does not tell
// those two apart; ss0_2rp goes by the request code in the script step.
t_ce ga_ss_cnf_err_tab[SS_NB_CNF_ERR] = {
    {APPI_SS_CHECK_GSM_STRING_CNF, 0},
    {sps_Cnf(APPI_SS_REGISTER_PASSWORD_REQ), sps_Err(APPI_SS_REGISTER_PASSWORD_REQ)},
    {sps_Cnf(APPI_SS_DEACTIVATION_REQ), sps_Err(APPI_SS_DEACTIVATION_REQ)},
    {sps_Cnf(APPI_SS_ACTIVATION_REQ), sps_Err(APPI_SS_ACTIVATION_REQ)},
    {sps_Cnf(APPI_SS_REGISTRATION_REQ), sps_Err(APPI_SS_REGISTRATION_REQ)},
    {sps_Cnf(APPI_SS_ERASURE_REQ), sps_Err(APPI_SS_ERASURE_REQ)},
    {sps_Cnf(APPI_SS_INTERROGATION_REQ), sps_Err(APPI_SS_INTERROGATION_REQ)},
    {sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)},
    {0, 0},
    {0, 0},
    {sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ)},
};

namespace {

// The string to analyse.
struct t_ss_CheckStringReq {
  // Send passes on the address of the header inside this member as the message, so it stays first.
  t_upv_AppiMsgHeader s_Header;
  char a_String[SS_STRING_MAX];
};

// The first two must both match for an error to count as modified by the SIM. The last two are
// what CauseRjt puts into a rejection.
enum : u8 { CAUSE_SELECT_SIM = 0x47, CAUSE_SIM_MODIFIED = 12, CAUSE_SELECT_RETURN_ERROR = 0xA3, CAUSE_USSD_BUSY = 0x48 };
enum : u8 { RESTRICTION_CMD = 3, RESTRICTION_CMD_MODIFIED = 4, SS_BS_LINE2 = 89, ALPHA_MAX = 241 };
enum : u8 { OP_COUNT = 7 };
enum : u32 { LOOK_FLAG_SS_PASSWORD = 0x40000 };
enum : u16 { SCRIPT_USER_TIMER = 0x3341 };

// The last analysis result; a copy, since the message is released.
t_upv_AppiSsRestriction gs_CheckCnf;
// Set by the first complete analysis reply and taken back by ss0_0init alone, so one analysed
// string can serve several requests until the next analysis replaces it.
bool gs_HaveCheckCnf;
// The error of each operation (requests 1 to 7) that the SIM modified; the
// copy is cleared once its request completes, so a re-send never takes an
// older failure's request.
t_sps_SsCommandErr gs_ModifiedErr[OP_COUNT];
// Tells which records of gs_ModifiedErr are valid. Forget and ss0_0init clear the flag and leave
// the record's bytes in place, so test the flag before reading a record.
bool gs_HaveModifiedErr[OP_COUNT];
// Operation whose modified error the requests re-send (the last one set).
int gs_LastModified = -1;

// A missing entry comes back as an empty string, so callers can take its length or first character
// without a null test. The buffer's position stays at 1 afterwards.
const char* Entry1() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p == nullptr ? "" : p;
}

// Starts the buffer afresh before writing, so a second call replaces the first text instead of
// adding to it. ErrorReply relies on this.
void Show(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

// Copy of at most vp_Max characters, always terminated.
void CopyText(char* pp_To, size_t vp_Size, const char* pp_From, size_t vp_Max) {
  // vp_Size must be at least 1, since 0 minus 1 would wrap to a huge limit. With size 21 and
  // vp_Max 20, up to 20 characters are copied and the zero lands in the last byte at most. The
  // source needs no terminator within that limit.
  const size_t n = strnlen(pp_From, std::min(vp_Size - 1, vp_Max));
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

// The operator version's home network (the network module's packed MCC
// and MNC) and its answering service when block 0x0F6F holds none.
enum : u16 { SS_HOME_MCC = 0x64F0, SS_HOME_MNC = 0x0000 };
constexpr const char k_AnsweringService[] = "1861";
enum : u16 { SS_BLOCK_ANSWERING = 0x0F6F, SS_BLOCK_PREFIX = 0x0F70 };
enum : u8 { SS_PROPOSAL_MAX = 20 };

// On the home network, when the SMS module asked for it, the operator's
// answering service behind the operator's prefix (at most 20 characters)
// becomes the voice forwarding number; false otherwise.
bool ProposeAnsweringService() {
  // All three conditions are tested before anything is written, so a refusal leaves the stored
  // numbers as they were.
  if (gv_MccValue != SS_HOME_MCC || gv_MncValue != SS_HOME_MNC || gv_Flag_SMS_Divert == 0) return false;
  char vl_Num[SS_PROPOSAL_MAX + 1] = {};
  const u8* b = hfd2_30ReadBlockNameInRamImage(SS_BLOCK_ANSWERING);
  // A first byte of 0 or 0xFF counts as an empty block, and the built-in number is used.
  if (b == nullptr || b[0] == 0 || b[0] == 0xFF)
    CopyText(vl_Num, sizeof vl_Num, k_AnsweringService, SS_PROPOSAL_MAX);
  else
    CopyText(vl_Num, sizeof vl_Num, reinterpret_cast<const char*>(b), SS_PROPOSAL_MAX);
  CopyText(gv_MobileSecretary, sizeof gv_MobileSecretary, vl_Num, SS_PROPOSAL_MAX);
  // Room for a full prefix, a full number and the terminator: 20 + 20 + 1 = 41 bytes. The joined
  // text is cut to 20 characters afterwards.
  char vl_Joined[2 * SS_PROPOSAL_MAX + 1] = {};
  size_t n = 0;
  if (const u8* p = hfd2_30ReadBlockNameInRamImage(SS_BLOCK_PREFIX); p != nullptr)
    for (; n < SS_PROPOSAL_MAX; ++n) {
      const char c = static_cast<char>(p[n]);
      // The prefix ends at the first byte that is not one of these dialling characters, so an
      // empty block gives no prefix. "+86" before "1861" gives "+861861", whereas a prefix filling
      // all 20 places leaves no room for the number.
      if (!((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == 'P')) break;
      vl_Joined[n] = c;
    }
  CopyText(vl_Joined + n, sizeof vl_Joined - n, vl_Num, SS_PROPOSAL_MAX);
  vl_Joined[SS_PROPOSAL_MAX] = 0;
  CopyText(gv_MobileSecretary, sizeof gv_MobileSecretary, vl_Joined, SS_PROPOSAL_MAX);
  CopyText(a_cf_voice_num, sizeof a_cf_voice_num, vl_Joined, SS_PROPOSAL_MAX);
  return true;
}

// Takes a field out of the block's word 0: shift down first, then mask. A mask of 7 at shift 10
// reads bits 10 to 12.
u32 Field(u16 vp_Block, u8 vp_Shift, u32 vp_Mask) { return (upv0_BlockWord(vp_Block, 0) >> vp_Shift) & vp_Mask; }
// The value is masked before it is shifted, so one that is too large cannot spill into
// neighbouring fields. A line value of 9 with mask 7 is stored as 1.
void SetField(u16 vp_Block, u8 vp_Shift, u32 vp_Mask, u32 vp_Value) {
  upv0_SaveBlockBits(vp_Block, 0, vp_Mask << vp_Shift, (vp_Value & vp_Mask) << vp_Shift);
}
u8 LineField() { return static_cast<u8>(Field(SS_BLOCK_LINE, 10, 7)); }
u8 CallerIdField() { return static_cast<u8>(Field(SS_BLOCK_CALLERID, 27, 3)); }
void LoadCfStatus() { gv_CFStatus = static_cast<u8>(Field(SS_BLOCK_CF, 25, 0xF)); }
// Changes the global and the block together; a status written to one alone would be lost at the
// next LoadCfStatus or missing after it.
void StoreCfStatus(u8 vp_Status) {
  gv_CFStatus = vp_Status & 0xF;
  SetField(SS_BLOCK_CF, 25, 0xF, gv_CFStatus);
}

// May return null; callers then give up without sending and without marking a request as under
// way.
template <typename T>
T* NewReq(u16 vp_Length = sizeof(T)) {
  return rtk_NewMsg<T>(vp_Length);
}
// The message is handed over here, so callers do not touch m afterwards. That is why SsRequest
// reads the service code back from m before the call.
template <typename T>
void Send(T* m, u16 vp_Op) {
  rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPS, 0, vp_Op, &m->s_Header.s_FsmHeader);
}

// Index of request code 1..7 into the saved errors.
int OpIndex(u16 vp_Code) { return vp_Code >= 1 && vp_Code <= 7 ? vp_Code - 1 : -1; }

// The SIM-modified request to re-send, or null.
const t_upv_AppiSsRestriction* Modified() {
  // Null also once the operation has completed, because Forget resets both the flag and the index.
  if (gs_LastModified < 0 || !gs_HaveModifiedErr[gs_LastModified]) return nullptr;
  return &gs_ModifiedErr[gs_LastModified].u_RestrictionData.s_Ss;
}

// Accepts -1, so ss0_2rp can pass on OpIndex's result for a code without an operation. A confirmed
// string check, code 0, thus leaves a waiting modified request alone.
void Forget(int vp_Op) {
  if (vp_Op < 0) return;
  gs_HaveModifiedErr[vp_Op] = false;
  if (gs_LastModified == vp_Op) gs_LastModified = -1;
}

// The first flag lets the reply through to the display, the second chooses its form: per-class
// results for a menu request, a built text for a typed string.
void MarkSent(bool vp_Menu) {
  gv_RequestedBySgSS = true;
  gv_SSReqThruMenu = vp_Menu;
}

// Requests 2 to 6: the source picks the fields; false when nothing is sent.
bool SsRequest(u16 vp_Code, u16 vp_Source) {
  // A request modified by the SIM takes precedence over both the menu and the analysed string.
  // Without a saved record, the flag alone changes nothing here.
  const t_upv_AppiSsRestriction* pl_Mod = gv_SsStkModified ? Modified() : nullptr;
  const bool vl_Menu = pl_Mod == nullptr && vp_Source == SS_SRC_MENU;
  const t_upv_AppiSsRestriction* pl_Str = pl_Mod != nullptr ? pl_Mod : gs_HaveCheckCnf ? &gs_CheckCnf : nullptr;
  // A string request needs an analysis result or a modified record to take its fields from; a menu
  // request needs neither.
  if (!vl_Menu && pl_Str == nullptr) return false;
  const u8 vl_Cmd = pl_Mod != nullptr ? RESTRICTION_CMD_MODIFIED : RESTRICTION_CMD;
  // For a menu request without an analysed string this reference just has to name something; the
  // menu branches below do not read it.
  const auto& c = pl_Str != nullptr ? pl_Str->u_AppiCommands : gs_CheckCnf.u_AppiCommands;
  switch (vp_Code) {
    case BSRP_SS_DEACTIVATION:
    case BSRP_SS_ACTIVATION: {
      auto* m = NewReq<t_upv_AppiActivationReq>();
      if (m == nullptr) return false;
      m->v_RestrictionCmd = vl_Cmd;
      if (vl_Menu) {
        m->v_SsCode = gv_SSMenuIndicator;
        m->v_BasicServiceCode = gv_SSBasicServiceCode;
      } else {
        // The deactivation reads its fields through the activation record too, as both share this
        // branch.
        m->v_SsCode = c.s_Activation.v_SsCode;
        m->v_BasicServiceCode = c.s_Activation.v_BasicServiceCode;
        std::memcpy(m->a_Password, c.s_Activation.a_Password, sizeof m->a_Password);
        // Remembered for a typed string alone, so a re-sent request does not overwrite the service
        // the user asked for.
        if (pl_Mod == nullptr) gv_requested_BasicServiceCode = m->v_BasicServiceCode;
      }
      Send(m, vp_Code == BSRP_SS_ACTIVATION ? APPI_SS_ACTIVATION_REQ : APPI_SS_DEACTIVATION_REQ);
      break;
    }
    case BSRP_SS_REGISTRATION: {
      // A menu number must fit the forwarding record whole.
      if (vl_Menu && std::strlen(Entry1()) >= SS_NUM_BYTES) return false;
      auto* m = NewReq<t_upv_AppiRegistrationReq>();
      if (m == nullptr) return false;
      m->v_RestrictionCmd = vl_Cmd;
      if (vl_Menu) {
        m->v_SsCode = gv_SSMenuIndicator;
        m->v_BasicServiceCode = gv_SSBasicServiceCode;
        // The chosen time applies to these two services and is used up here. Clearing it keeps a
        // later registration from inheriting, say, 15 seconds picked for this one.
        if (gv_SSMenuIndicator == SPS_SS_CFNRY || gv_SSMenuIndicator == SPS_SS_ALL_CONDITIONAL) {
          m->v_NoReplyTimer = no_reply_time;
          no_reply_time = 0;
        } else {
          m->v_NoReplyTimer = SS_NO_TIME;
        }
        const char* pl_Num = Entry1();
        // The length test at the top of this case is what bounds this copy and the next. Without
        // it, a long entry would run past the end of divert_phnum.
        std::strcpy(m->s_PhoneNumber.a_PhoneNumber, pl_Num);
        std::strcpy(divert_phnum, pl_Num);
      } else {
        const auto& r = c.s_Registration;
        m->v_SsCode = r.v_SsCode;
        m->v_BasicServiceCode = r.v_BasicServiceCode;
        m->v_NoReplyTimer = r.v_NoReplyTimer;
        std::memcpy(&m->s_PhoneNumber, &r.s_PhoneNumber, 24);
        // The copied number may fill its array to the end, so a terminator is forced into the last
        // byte.
        m->s_PhoneNumber.a_PhoneNumber[SS_NUM_BYTES - 1] = 0;
        if (pl_Mod == nullptr) gv_requested_BasicServiceCode = r.v_BasicServiceCode;
      }
      Send(m, APPI_SS_REGISTRATION_REQ);
      break;
    }
    case BSRP_SS_ERASURE: {
      auto* m = NewReq<t_upv_AppiErasureReq>();
      if (m == nullptr) return false;
      m->v_RestrictionCmd = vl_Cmd;
      m->v_SsCode = vl_Menu ? gv_SSMenuIndicator : c.s_Erasure.v_SsCode;
      m->v_BasicServiceCode = vl_Menu ? gv_SSBasicServiceCode : c.s_Erasure.v_BasicServiceCode;
      if (!vl_Menu && pl_Mod == nullptr) gv_requested_BasicServiceCode = m->v_BasicServiceCode;
      Send(m, APPI_SS_ERASURE_REQ);
      break;
    }
    case BSRP_SS_INTERROGATION: {
      auto* m = NewReq<t_upv_AppiInterrogationReq>();
      if (m == nullptr) return false;
      m->v_RestrictionCmd = vl_Cmd;
      m->v_SsCode = vl_Menu ? gv_SSMenuIndicator : c.s_Interrogation.v_SsCode;
      m->v_BasicServiceCode = vl_Menu ? gv_SSBasicServiceCode : c.s_Interrogation.v_BasicServiceCode;
      // A menu request has no storage information to pass on and sends 0.
      m->v_InfoStorage = vl_Menu ? 0 : c.s_Interrogation.v_InfoStorage;
      Send(m, APPI_SS_INTERROGATION_REQ);
      break;
    }
    default: return false;
  }
  // A re-send keeps the marks of the first request, which ErrorReply left set, so its reply is
  // presented the way the first one's would have been.
  if (pl_Mod == nullptr) MarkSent(vl_Menu);
  return true;
}

// There is no menu source: the passwords come from the analysed string or the modified record, and
// with neither nothing is sent. Clearing gv_SSReqThruMenu makes ss0_2rp build the display text
// when the confirmation comes.
void RegisterPassword() {
  const t_upv_AppiSsRestriction* pl_Mod = gv_SsStkModified ? Modified() : nullptr;
  const t_upv_AppiSsRestriction* pl_Str = pl_Mod != nullptr ? pl_Mod : gs_HaveCheckCnf ? &gs_CheckCnf : nullptr;
  if (pl_Str == nullptr) return;
  auto* m = NewReq<t_upv_AppiRegisterPasswordReq>();
  if (m == nullptr) return;
  const auto& r = pl_Str->u_AppiCommands.s_RegPassword;
  m->v_RestrictionCmd = pl_Mod != nullptr ? RESTRICTION_CMD_MODIFIED : RESTRICTION_CMD;
  m->v_SsCode = r.v_SsCode;
  std::memcpy(m->a_Password, r.a_Password, 15);
  Send(m, APPI_SS_REGISTER_PASSWORD_REQ);
  gv_RequestedBySgSS = true;
  gv_SSReqThruMenu = false;
}

// Sends the analysed text and not what the edit buffer holds now, so the string check must have
// been answered first. gv_SSReqThruMenu is left alone, as the USSD reply does not look at it.
void UssdRequest() {
  const t_upv_AppiSsRestriction* pl_Mod = gv_SsStkModified ? Modified() : nullptr;
  const t_upv_AppiSsRestriction* pl_Str = pl_Mod != nullptr ? pl_Mod : gs_HaveCheckCnf ? &gs_CheckCnf : nullptr;
  if (pl_Str == nullptr) return;
  auto* m = NewReq<t_upv_AppiUnstructuredSendReq>();
  if (m == nullptr) return;
  m->v_RestrictionCmd = pl_Mod != nullptr ? RESTRICTION_CMD_MODIFIED : RESTRICTION_CMD;
  m->s_UssdString.v_Alphabet = 0;
  const auto& u = pl_Str->u_AppiCommands.s_Ussd.s_UssdString;
  CopyText(m->s_UssdString.a_UssdString, sizeof m->s_UssdString.a_UssdString, u.a_UssdString, SS_STRING_MAX - 1);
  Send(m, APPI_SS_UNSTRUCTURED_SEND_REQ);
  gv_RequestedBySgSS = true;
}

void CheckString() {
  auto* m = NewReq<t_ss_CheckStringReq>();
  if (m == nullptr) return;
  CopyText(m->a_String, sizeof m->a_String, Entry1(), SS_STRING_MAX - 1);
  Send(m, APPI_SS_CHECK_GSM_STRING_REQ);
}

// Both rejections, of a request and of a notification, carry the same cause; just the operation
// differs.
void CauseRjt(u16 vp_Op) {
  auto* m = NewReq<t_sps_AppiCauseRjt>();
  if (m == nullptr) return;
  m->v_CauseSelect = CAUSE_SELECT_RETURN_ERROR;
  m->v_Cause = CAUSE_USSD_BUSY;
  Send(m, vp_Op);
}

// Borrows a record with the common header for operations that carry no fields of their own.
void HeaderOnly(u16 vp_Op) {
  auto* m = NewReq<t_upv_AppiSessionCompleteInd>();
  if (m != nullptr) Send(m, vp_Op);
}

// The received message when it has at least the record's length.
template <typename T>
const T* Body(u32 v_inparam) {
  // T has to begin with the message header, because the length is compared with the whole record.
  // A null or short message gives null before any field is read; a longer one is accepted.
  const auto* h = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (h == nullptr) return nullptr;
  return h->v_Length >= sizeof(T) ? reinterpret_cast<const T*>(h) : nullptr;
}

// A USSD text into the edit buffer; UCS2 goes through the SIM alpha form.
void ShowUssd(const t_sps_UssdString& u) {
  char al_Text[SPS_USSD_MAX];
  if (u.v_Alphabet == UPV_ALPHABET_UCS2) {
    // Pairs after the 0x80 and count bytes; the language prefix (place 3)
    // skips its two characters.
    const u16 vl_Avail = static_cast<u16>(SPS_USSD_MAX - 2);
    // A length set by the script wins; otherwise the text's second byte counts characters of two
    // bytes each, so a count of 3 gives 6 bytes.
    u16 vl_Len = gv_UssdStrLength != 0 ? gv_UssdStrLength : static_cast<u16>(2u * static_cast<u8>(u.a_UssdString[1]));
    // Two bytes come before the text in its array, so a length past the remaining space is cut to
    // keep the copy inside it.
    vl_Len = std::min(vl_Len, vl_Avail);
    // Places count from 1, and 0 also means the start. Place 3 skips 2 * (3 - 1) = 4 bytes, which
    // leaves 2 of the 6 bytes above, the third character.
    const u16 vl_Skip = gv_UssdPlaceOfMessage > 1 ? static_cast<u16>(2u * (gv_UssdPlaceOfMessage - 1)) : u16{0};
    // A place beyond the text gives an empty text; a plain subtraction would wrap to a large
    // length.
    const u16 n = vl_Skip < vl_Len ? static_cast<u16>(vl_Len - vl_Skip) : u16{0};
    u8 al_Alpha[SPS_USSD_MAX];
    // 0x80 as the first byte marks UCS2 in the SIM's alpha coding. The count byte is left out, so
    // the converter gets n + 1 bytes.
    al_Alpha[0] = 0x80;
    std::memcpy(al_Alpha + 1, u.a_UssdString + 2 + vl_Skip, n);
    const u16 w = UI_ConvertAlphaIDToUTF8(reinterpret_cast<utf8*>(al_Text), al_Alpha, sizeof al_Text - 1,
                                          static_cast<u16>(n + 1));
    al_Text[std::min<u16>(w, sizeof al_Text - 1)] = 0;
  } else {
    CopyText(al_Text, sizeof al_Text, u.a_UssdString, sizeof al_Text - 1);
  }
  Show(al_Text);
}

// Works from gv_CFStatus as it stands and stores the merged result in the block.
void UpdateCfFromFeature(u8 vp_Code, u8 vp_Status) { StoreCfStatus(ss1_32SetCFStatus(vp_Code, vp_Status, gv_CFStatus)); }

// Interrogation through the menu: each feature by its class.
void ClassifyMenuResult(const t_sps_AppiSsCnf& c) {
  const u8 s = c.v_SsCode;
  // A forwarding service starts with empty numbers and times, so a class missing from the reply
  // does not keep old ones. The other listed services leave them to be overwritten class by class,
  // and any other code returns with the former result untouched.
  if (s == SPS_SS_CFU || s == SPS_SS_CFB || s == SPS_SS_CFNRY || s == SPS_SS_CFNRC) {
    a_cf_voice_num[0] = a_cf_fax_num[0] = a_cf_data_num[0] = 0;
    a_cf_voice_noreplytime = a_cf_fax_noreplytime = a_cf_data_noreplytime = 0;
  } else if (s != SPS_SS_CW && s != 0x92 && s != 0x93 && s != 0x94 && s != 0x9A && s != 0x9B) {
    return;
  }
  v_status_result = 0;
  // The count comes from the message, so it is cut to the size of the array before the loop.
  const u8 n = std::min<u8>(c.v_NumberOfSSFeatures, SPS_MAX_FEATURES);
  for (u8 i = 0; i < n; ++i) {
    const t_sps_FeatureStruct& f = c.a_Feature_Ss[i];
    const u8 b = f.v_BasicServiceCode;
    char* pl_Num = nullptr;
    u8* pl_Time = nullptr;
    if (ss1_IsVoice(b) && f.v_SsStatus != 0 && ((gv_ActiveLine == 2) == (b == SS_BS_LINE2))) {
      v_status_result |= 0x1;
      pl_Num = a_cf_voice_num, pl_Time = &a_cf_voice_noreplytime;
    } else if (ss1_IsData(b) && f.v_SsStatus == 1) {
      v_status_result |= 0x100;
      pl_Num = a_cf_data_num, pl_Time = &a_cf_data_noreplytime;
    } else if (ss1_IsFax(b) && f.v_SsStatus == 1) {
      v_status_result |= 0x10;
      pl_Num = a_cf_fax_num, pl_Time = &a_cf_fax_noreplytime;
    }
    if (pl_Num == nullptr) continue;
    // When two features of one class match, the later one's number and time remain.
    CopyText(pl_Num, SS_NUM_BYTES, f.s_LimitedPhoneNumber.a_PhoneNumber, SS_NUM_BYTES - 1);
    *pl_Time = f.v_NoReplyCondTime;
  }
}

void InterrogationCnf(const t_sps_AppiSsCnf& c) {
  gv_PhoneNumDisp = false;
  gv_NumberOfSSFeatures = std::min<u8>(c.v_NumberOfSSFeatures, SPS_MAX_FEATURES);
  // A reply nobody here asked for updates the feature count and clears the number flag, but shows
  // nothing.
  if (!gv_RequestedBySgSS) return;
  // Body has checked the length of the whole record, so the first feature can be read even when
  // the count is 0.
  const t_sps_FeatureStruct& f = c.a_Feature_Ss[0];
  if (!gv_SSReqThruMenu) {
    if (c.v_SsCode == SPS_SS_CLIP) {
      ss1_31BuildClipDisplayString(f.v_SsStatus);
    } else if (c.v_SsCode == SPS_SS_CLIR) {
      ss1_30BuildClirDisplayString(c.v_ClirOption, f.v_SsStatus);
    } else {
      ss1_29BuildDisplayString(c.v_SsCode, c.a_Feature_Ss, false);
      if (f.v_SsStatus == 1) {
        gv_PhoneNumDisp = true;
        const u8 s = c.v_SsCode;
        if (s == SPS_SS_CFU || s == SPS_SS_ALL_CONDITIONAL || s == SPS_SS_CFB || s == SPS_SS_CFNRY ||
            s == SPS_SS_CFNRC) {
          char al_Num[SS_NUM_BYTES];
          CopyText(al_Num, sizeof al_Num, f.s_LimitedPhoneNumber.a_PhoneNumber, SS_NUM_BYTES - 1);
          // The number goes into entry 2 directly, since Show would start the buffer afresh.
          lk3_1SetEditBufferPosition(2);
          lk3_2WriteEditBuffer(al_Num);
        }
      }
    }
  } else {
    ClassifyMenuResult(c);
  }
  gv_RequestedBySgSS = false;
}

void ErrorReply(u16 vp_Code, const t_sps_SsCommandErr& e) {
  // Set anew by each error handled here, so an ordinary error also ends an earlier SIM
  // modification.
  gv_SsStkModified = e.v_CauseSelect == CAUSE_SELECT_SIM && e.v_Cause == CAUSE_SIM_MODIFIED;
  const int i = OpIndex(vp_Code);
  if (gv_SsStkModified) {
    // The index is valid because ss0_2rp turns away codes without an operation before calling.
    // gv_RequestedBySgSS stays set on this path, as the re-sent request's reply is still to come.
    gs_ModifiedErr[i] = e;
    gs_HaveModifiedErr[i] = true;
    gs_LastModified = i;
  } else {
    Show(lk2_13ErrorText(e.s_Header.s_FsmHeader.v_OperationType, e.v_CauseSelect, e.v_Cause, SG_SS));
    gv_RequestedBySgSS = false;
    Forget(i);
  }
  // Applies to both kinds of error: a text supplied with the error replaces the one shown above.
  if (e.s_AlphaId.v_Presence == 1 && e.s_AlphaId.a_AlphaId[0] != 0) {
    char al_Alpha[ALPHA_MAX + 1];
    ss1_33CopyAndDeleteSpace(e.s_AlphaId.a_AlphaId, al_Alpha, sizeof al_Alpha);
    Show(al_Alpha);
  }
}

}  // namespace

// Points at the module's own copy, which the next analysis reply overwrites, so its contents do
// not last beyond that.
const t_upv_AppiSsRestriction* ss1_SavedString() { return gs_HaveCheckCnf ? &gs_CheckCnf : nullptr; }

// Resets requests, flags and saved results. The forwarding numbers, their times, v_status_result
// and gv_CFStatus keep their values; the status is read from its block by LoadCfStatus when a
// condition or the icon needs it.
void ss0_0init() {
  gv_SSClirSubscription = 1;
  gv_SSClirStatus = 0;
  gv_SSMenuIndicator = 0x11;
  gv_PhoneNumDisp = gv_RequestedBySgSS = gv_SSReqThruMenu = gv_SsStkModified = gv_AbortedByUser = false;
  gv_ClearPwdContext = gv_USSDRequest = false;
  gv_MultiPageSoundOn = 0;
  gv_CfPb = 0;
  gs_HaveCheckCnf = false;
  std::fill(std::begin(gs_HaveModifiedErr), std::end(gs_HaveModifiedErr), false);
  gs_LastModified = -1;
  gv_requested_BasicServiceCode = gv_What_SSrequest = gv_NumOfDsp_PopUp = gv_CheckCspForCF = 0;
}

// The step's second attribute names the request and, for codes 2 to 6, the third its source. Text
// for a string check, a menu registration or a USSD answer is taken from edit-buffer entry 1,
// which must be filled beforehand.
void ss0_1bs(const t_mcc* pp_Mcc) {
  const u16 vl_Code = pp_Mcc->v_attrib2;
  switch (vl_Code) {
    case BSRP_SS_CHECK_GSM_STRING: CheckString(); break;
    case BSRP_SS_REGISTER_PASSWORD: RegisterPassword(); break;
    case BSRP_SS_DEACTIVATION:
    case BSRP_SS_ACTIVATION:
    case BSRP_SS_REGISTRATION:
    case BSRP_SS_ERASURE:
    case BSRP_SS_INTERROGATION:
      // The menu source only for a plain request.
      SsRequest(vl_Code, pp_Mcc->v_attrib3 == SS_SRC_MENU && !gv_SsStkModified ? SS_SRC_MENU : SS_SRC_STRING);
      break;
    case BSRP_SS_USS_REQUEST: UssdRequest(); break;
    case BSRP_SS_CLEAR: HeaderOnly(APPI_SS_CLEAR_REQ); break;
    case BSRP_SS_UNSTRUCTURED_RSP: {
      auto* m = NewReq<t_sps_AppiUssd>();
      if (m == nullptr) break;
      m->s_UssdString.v_Alphabet = 0;
      CopyText(m->s_UssdString.a_UssdString, sizeof m->s_UssdString.a_UssdString, Entry1(), SS_STRING_MAX);
      Send(m, APPI_SS_UNSTRUCTURED_RSP);
      break;
    }
    case BSRP_SS_UNSTRUCTURED_RJT: CauseRjt(APPI_SS_UNSTRUCTURED_RJT); break;
    case BSRP_SS_UNSTRUCTURED_NOTIFY_RSP: HeaderOnly(APPI_SS_UNSTRUCTURED_NOTIFY_RSP); break;
    case BSRP_SS_UNSTRUCTURED_NOTIFY_RJT: CauseRjt(APPI_SS_UNSTRUCTURED_NOTIFY_RJT); break;
    default: break;  // 8 sends nothing; 14 and above are not requests
  }
}

void ss0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const u16 vl_Code = pp_Mcc->v_attrib2;
  // Type 2 is an error; any other type is handled as a confirmation.
  if (v_msgtyp == 2) {
    if (OpIndex(vl_Code) < 0) return;
    const auto* e = Body<t_sps_SsCommandErr>(v_inparam);
    // An error too short to read still ends the request with a general text, so the next reply is
    // not taken for this one's.
    if (e == nullptr) {
      Show(lk_get_text(675));
      gv_RequestedBySgSS = false;
      return;
    }
    ErrorReply(vl_Code, *e);
    return;
  }
  // A completed request forgets its modified error.
  Forget(OpIndex(vl_Code));
  switch (vl_Code) {
    case BSRP_SS_CHECK_GSM_STRING: {
      const auto* c = Body<t_upv_AppiSsRestriction>(v_inparam);
      // A short reply keeps the previous analysis, flag included.
      if (c == nullptr) return;
      gs_CheckCnf = *c;
      gs_HaveCheckCnf = true;
      break;
    }
    case BSRP_SS_REGISTER_PASSWORD:
      if (gv_RequestedBySgSS && !gv_SSReqThruMenu) {
        const auto* c = Body<t_sps_AppiSsCnf>(v_inparam);
        if (c != nullptr) ss1_29BuildDisplayString(c->v_SsCode, c->a_Feature_Ss, true);
      }
      // Cleared even when the reply was too short to show, since the request is over either way.
      gv_RequestedBySgSS = false;
      break;
    case BSRP_SS_DEACTIVATION:
    case BSRP_SS_ACTIVATION:
    case BSRP_SS_REGISTRATION:
    case BSRP_SS_ERASURE: {
      const auto* c = Body<t_sps_AppiSsCnf>(v_inparam);
      if (c != nullptr) {
        gv_NumberOfSSFeatures = std::min<u8>(c->v_NumberOfSSFeatures, SPS_MAX_FEATURES);
        if (gv_RequestedBySgSS && !gv_SSReqThruMenu) ss1_29BuildDisplayString(c->v_SsCode, c->a_Feature_Ss, false);
        // The forwarding status follows each complete reply of these four, whoever asked; the
        // display text above is limited to typed strings.
        UpdateCfFromFeature(c->v_SsCode, c->a_Feature_Ss[0].v_SsStatus);
      }
      gv_RequestedBySgSS = false;
      break;
    }
    case BSRP_SS_INTERROGATION: {
      const auto* c = Body<t_sps_AppiSsCnf>(v_inparam);
      if (c != nullptr) InterrogationCnf(*c);
      gv_RequestedBySgSS = false;
      break;
    }
    case BSRP_SS_USS_REQUEST:
    case BSRP_SS_UNSTRUCTURED_RSP: {
      const auto* c = Body<t_sps_AppiUssd>(v_inparam);
      if (c != nullptr && gv_RequestedBySgSS) ShowUssd(c->s_UssdString);
      gv_RequestedBySgSS = false;
      break;
    }
    default: break;
  }
}

void ss0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    // The network starts these, so they are shown without looking at gv_RequestedBySgSS.
    case IP_SS_UNSTRUCTURED:
    case IP_SS_UNSTRUCTURED_NOTIFY: {
      const auto* u = Body<t_sps_AppiUssd>(v_inparam);
      if (u != nullptr) ShowUssd(u->s_UssdString);
      break;
    }
    case IP_SS_UNSTRUCTURED_NOTIFY_SAVE: {
      const auto* u = Body<t_sps_AppiUssd>(v_inparam);
      // The framework's notice buffer is shorter than the network's text.
      std::memset(UssdNotify, 0, LK_USSD_NOTIFY_BYTES);
      if (u != nullptr)
        CopyText(UssdNotify, LK_USSD_NOTIFY_BYTES, u->s_UssdString.a_UssdString, LK_USSD_NOTIFY_BYTES - 1);
      break;
    }
    // Takes the forwarding status from the first feature and ends any request under way, even when
    // the message is too short to read.
    case IP_SS_FEATURE_IND: {
      const auto* c = Body<t_sps_AppiSsCnf>(v_inparam);
      if (c != nullptr) UpdateCfFromFeature(c->v_SsCode, c->a_Feature_Ss[0].v_SsStatus);
      gv_RequestedBySgSS = false;
      break;
    }
    default: break;  // 3: the session's end needs nothing here
  }
}

// The second attribute names the condition and the third, v, is the value to compare with. For the
// yes/no flags v must be 0 or 1: with v = 2 the answer is false whatever the flag holds.
bool ss0_4if(u32 v_inparam, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case IF_SS_IS_GSM_STRING: {
      gv_What_SSrequest = 0;
      const auto* c = Body<t_upv_AppiSsRestriction>(v_inparam);
      // The message being handled comes first; without a complete one the saved analysis is used.
      // On a match gv_What_SSrequest takes the operation type, otherwise it stays 0.
      const t_upv_AppiSsRestriction* s = c != nullptr ? c : ss1_SavedString();
      if (s == nullptr || s->v_OperationType != v) return false;
      gv_What_SSrequest = static_cast<u8>(v);
      return true;
    }
    case IF_SS_GSM_STR_LONG: return std::strlen(Entry1()) > SS_STRING_MAX;
    case IF_SS_NO_NUMBER:
    case IF_CHECK_PHONE_NUMBER_LENGTH: return Entry1()[0] == 0;
    case IF_SS_CF_ACTIVE:
      // Read from the block first, so the answer rests on the stored status and not on an older
      // copy.
      LoadCfStatus();
      return v == 0 ? gv_CFStatus == 0 : v == 1 ? gv_CFStatus != 0 : false;
    case IF_SS_REQUESTED_BY_SS: return gv_RequestedBySgSS == (v != 0) && v <= 1;
    case IF_SS_PHONENUMBER_DISPLAY: return gv_PhoneNumDisp == (v != 0) && v <= 1;
    case IF_SS_STK_MODIFIED: return gv_SsStkModified == (v != 0) && v <= 1;
    case IF_SS_REQUESTED_THROUGH_MENU: return gv_SSReqThruMenu == (v != 0) && v <= 1;
    case IF_SS_CLIR_SUBSCRIPTION:
      gv_SSClirSubscription = Field(SS_BLOCK_CF, 1, 1);
      return gv_SSClirSubscription == v;
    case IF_SS_REQ_ABORTED_BY_USER: return gv_AbortedByUser == (v != 0) && v <= 1;
    case IF_SS_CLEAR_CONTEXT: return gv_ClearPwdContext == (v != 0) && v <= 1;
    case IF_SS_USSD_REQUEST: return gv_USSDRequest == (v != 0) && v <= 1;
    case IF_SET_CALLERID: return CallerIdField() == v;
    case IF_SET_ACTIVE_LINE: return LineField() == v;
    // v = 100 asks for the result gathered by TASK_SS_SAVE_STATUS_RESULT, other values for the
    // latest interrogation.
    case IF_CHECK_VOICE_CALLS_STATUS: return v == 100 ? (gv_saved_status_result & 1) != 0 : (v_status_result & 1) != 0;
    // The gathered result is a byte and has no room for the data bit 0x100, so v = 100 is answered
    // with false.
    case IF_CHECK_DATA_CALLS_STATUS: return v != 100 && (v_status_result & 0x100) != 0;
    case IF_ACTIVE_LINE_AVAILABLE: return LineField() == 0;
    case IF_SS_CHECK_NUMOF_POPUP_VALUE: return gv_NumOfDsp_PopUp == v;
    case IF_CHECK_CSP_FOR_CF:
      // Forwarding needs the table and all three of its entries, so a missing table means no.
      gv_SsDivertGrouping = pap1_0CspAvailable() && pap1_1GetCspTable(1, 0x10) && pap1_1GetCspTable(1, 0x20) &&
                            pap1_1GetCspTable(1, 0x40);
      return gv_SsDivertGrouping != 0;
    case IF_CHECK_CSP_FOR_CB:
      // Barring works the other way round: a missing table means yes, and with a table any one of
      // the five entries is enough.
      if (!pap1_0CspAvailable()) return true;
      for (u8 m : {0x08, 0x10, 0x20, 0x40, 0x80})
        if (pap1_1GetCspTable(2, m)) return true;
      return false;
    case IF_CHECK_ALS_ACTIVELINE: return gv_ActiveLine == 2;
    case IF_CHECK_PB_RET_SCREEN01: return gv_SSMenuIndicator == v;
    case IF_CHECK_PB_RET_SCREEN02: return gv_ActiveLine == 2 ? v == 11 : gv_SSBasicServiceCode == v;
    case IF_PASSWORD_LENGTH_TOO_SHORT: return std::strlen(Entry1()) < 4;
    case IF_CHECK_DIVERT_ICON_FLAG: return gv_DivertIconFlag != 0;
    case IF_CHECK_SS_PW_FLAG_IN_LOOK: return (GetLookFlag() & LOOK_FLAG_SS_PASSWORD) != 0;
    case IF_SS_CHECK_CFU_INIT: {
      const t_upv_AppiSsRestriction* s = ss1_SavedString();
      const u8 c = s != nullptr ? s->u_AppiCommands.s_Activation.v_SsCode : 0;
      return (c == SPS_SS_CFU || c == SPS_SS_ALL_FORWARDING) && !gv_CFUInitFinish;
    }
    case IF_SS_CHECK_CFU_INIT_FOR_MENU: return !gv_CFUInitFinish;
    case IF_CHECK_START_WRITE_LINE: {
      const char* t = lk_get_text(v);
      u16 n = 0;
      // Counts characters and not bytes: UTF-8 continuation bytes, 10xxxxxx, are passed over, so a
      // two-byte letter counts once. The answer turns true at 17 characters.
      for (; t != nullptr && *t != 0; ++t)
        if ((static_cast<u8>(*t) & 0xC0) != 0x80) ++n;
      return n > 16;
    }
    // Like IF_SS_IS_GSM_STRING, but for the request the SIM modified, so a script can pick the
    // matching re-send.
    case IF_SS_MODIFIED_STRING: {
      gv_What_SSrequest = 0;
      const t_upv_AppiSsRestriction* m = Modified();
      if (m == nullptr || m->v_OperationType != v) return false;
      gv_What_SSrequest = static_cast<u8>(v);
      return true;
    }
    default: return false;
  }
}

void ss0_5task(const t_mcc* pp_Mcc) {
  const u16 vl_Code = pp_Mcc->v_attrib2;
  const u16 v = pp_Mcc->v_attrib3;
  const u16 v4 = pp_Mcc->v_attrib4;
  // The codes in this range must stay consecutive, because the time is worked out from the
  // distance to the first: the third code gives 5 * (2 + 1) = 15 seconds.
  if (vl_Code >= TASK_SET_NO_REPLY_TIME_5 && vl_Code <= TASK_SET_NO_REPLY_TIME_30) {
    no_reply_time = static_cast<u8>(5 * (vl_Code - TASK_SET_NO_REPLY_TIME_5 + 1));
    return;
  }
  if (vl_Code >= TASK_FILL_EDIT_BUFFER01 && vl_Code <= TASK_FILL_EDIT_BUFFER04) {
    ss1_FillLine(vl_Code, v, v4);
    return;
  }
  switch (vl_Code) {
    case TASK_SS_SET_CLIR:
      gv_SSClirStatus = v;
      SetField(SS_BLOCK_CALLERID, 27, 3, v);
      break;
    case TASK_SS_SET_MENU_INDICATOR: {
      gv_SSMenuIndicator = static_cast<u8>(v);
      const bool vl_Fwd = v == 0x20 || v == 0x21 || (v >= 0x28 && v <= 0x2B) || v == 0x41;
      gv_SSBasicServiceCode = static_cast<u8>(vl_Fwd && gv_ActiveLine == 2 ? u16{SS_BS_LINE2} : v4);
      break;
    }
    case TASK_SS_STK_STATUS_MODIFY: gv_SsStkModified = false; break;
    // The globals and their stored fields are reset together, so a later condition reading the
    // block agrees with them.
    case TASK_SS_RESET_CLIR_EEPROM:
      gv_SSClirSubscription = 1;
      SetField(SS_BLOCK_CF, 1, 1, 1);
      gv_SSClirStatus = CALLERID_DEFAULT;
      SetField(SS_BLOCK_CALLERID, 27, 3, CALLERID_DEFAULT);
      break;
    case TASK_SS_RESET_CF_EEPROM: StoreCfStatus(0); break;
    case TASK_SS_REQUESTED_THROUGH_MENU:
    case TASK_SET_FLAG_REQ_THRU_MENU: gv_SSReqThruMenu = v != 0; break;
    case TASK_SS_USER_ABORT_FLAG: gv_AbortedByUser = v != 0; break;
    case TASK_SS_CLEAR_CONTEXT: gv_ClearPwdContext = v != 0; break;
    case TASK_SS_REQUESTED_BY_SS:
      gv_RequestedBySgSS = v != 0;
      gv_SSBasicServiceCode = static_cast<u8>(v4);
      break;
    case TASK_SS_USSD_REQUEST_BY_SS: gv_USSDRequest = v != 0; break;
    case TASK_SS_SET_CALLERID: SetField(SS_BLOCK_CALLERID, 27, 3, v); break;
    case TASK_SS_DSP_BACKGROUND:
      if (v == 0) FillBoxColorInvalid(0, 0, 128, 128, MainBackgroundColor);
      else if (v == 1) FillBoxColorInvalid(0, 21, 128, 90, MainBackgroundColor);
      break;
    case TASK_WRITE_CF_NUM_INTO_EBUF: {
      if (v != 11 && v != 20) break;
      char al_Out[SS_PAGE_NUM_BYTES];
      // A number picked from the phone book goes before any stored one and stays in force until
      // TASK_CLEAR_PB_NUM_ARRAY empties it.
      if (CfPbPhoneNum[0] != 0) {
        CopyText(al_Out, sizeof al_Out, CfPbPhoneNum, sizeof CfPbPhoneNum - 1);
        Show(al_Out);
        break;
      }
      const char* pl_Num = v == 11 ? a_cf_voice_num : a_cf_data_num;
      const u8 t = v == 11 ? a_cf_voice_noreplytime : a_cf_data_noreplytime;
      if (pl_Num[0] == 0) {
        // The proposal is written into a_cf_voice_num itself, so the next pre-fill finds it as a
        // stored number. Data, or voice without a proposal, passes null to Show.
        Show(v == 11 && ProposeAnsweringService() ? a_cf_voice_num : nullptr);
      } else if (t != 0 && t != SS_NO_TIME && v4 == 1) {
        ss1_FormatNumberTime(pl_Num, t, al_Out, sizeof al_Out);
        Show(al_Out);
      } else {
        Show(pl_Num);
      }
      break;
    }
    case TASK_SS_CFU_ICON_UPDATE: {
      LoadCfStatus();
      const u8 f = static_cast<u8>(upv0_BlockWord(SS_BLOCK_CF_FLAGS, 0) >> 24);
      const u8 l = LineField();
      u8 vl_Flag = 0;
      // The flag byte is looked at first, and for some values the line decides: 0x5A gives 1 with
      // line field 0 and 2 otherwise. A byte not listed leaves 0.
      if (f == 0x0A || f == 0x5A) vl_Flag = l != 0 ? 2 : 1;
      else if (f == 0xA5) vl_Flag = 3;
      else if (f == 0xAA) vl_Flag = l != 0 ? 4 : 1;
      // The stored status is a fallback: status 8 with no flag gives 1, but a 3 found above stays
      // 3.
      if ((gv_CFStatus & 8) != 0 && vl_Flag == 0) vl_Flag = 1;
      gv_DivertIconFlag = vl_Flag;
      break;
    }
    // Both indicators are switched off before one is switched on, so a change of line never leaves
    // two lit, and a line of 0 leaves both off. gv_ActiveLine is not changed here;
    // TASK_CHECK_ALS_ACTIVELINE copies it from the block.
    case TASK_SS_SET_ACTIVE_LINE:
      SetField(SS_BLOCK_LINE, 10, 7, v);
      gv_ind_ActiveLine = static_cast<u8>(v);
      lk_ConvertIndicator(24, 0);
      lk_ConvertIndicator(25, 0);
      if (v == 1) lk_ConvertIndicator(24, 1);
      else if (v == 2) lk_ConvertIndicator(25, 1);
      break;
    case TASK_NUM_SCREEN_IND: gv_screen_num_indicator = static_cast<u8>(v); break;
    case TASK_CHECK_ALS_ACTIVELINE: gv_ActiveLine = LineField(); break;
    case TASK_SS_RESET_SAVED_STATUS_RESULT:
      gv_saved_status_result = 0;
      std::memset(a_cf_voicenum_forunavailale, 0, SS_NUM_BYTES);
      break;
    case TASK_SS_SAVE_STATUS_RESULT:
      // Results add up over several interrogations until the reset task clears them. The cast
      // drops the data bit, so 0x101 adds 0x01.
      gv_saved_status_result |= static_cast<u8>(v_status_result);
      // The first voice number found is kept; later interrogations do not replace it until the
      // reset.
      if (a_cf_voicenum_forunavailale[0] == 0 && a_cf_voice_num[0] != 0)
        std::memcpy(a_cf_voicenum_forunavailale, a_cf_voice_num, SS_NUM_BYTES);
      break;
    case TASK_CLEAR_PB_NUM_ARRAY: std::memset(CfPbPhoneNum, 0, sizeof CfPbPhoneNum); break;
    case TASK_SET_PB_FLAG: gv_CfPb = static_cast<u8>(v); break;
    case TASK_MUTI_SS_POPUP_SOUND: gv_MultiPageSoundOn = 1; break;
    case TASK_SS_STOP_TIMER: RtkStopTimer(lk_TimerId(TIMER_USER_WAIT)); break;
    default: break;  // 10 and 11 step a stored result nothing keeps; 36 and above are not actions
  }
}

// The last analysed string as a language-reset code.
u16 ss1_35GetIntDialCodeForLangReset() {
  // The operation type is not tested here, so the value has meaning only after the caller has
  // found the string to be a language reset.
  return gs_HaveCheckCnf ? gs_CheckCnf.u_AppiCommands.s_CphsLangReset.v_IntDialCode : 0;
}
u8 ss1_36LangResetAutomatic() {
  // Without an analysed string the answer is 0, the same as for a reset that is not automatic.
  return gs_HaveCheckCnf && gs_CheckCnf.u_AppiCommands.s_CphsLangReset.v_Automatic ? 1 : 0;
}
