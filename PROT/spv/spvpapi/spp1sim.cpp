// Parameter supervisor: the SIM files it serves (customer service
// profile, language preference, price per unit) and the language step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "hfda.h"
#include "look.h"
#include "sapi.h"
#include "settings.h"
#include "spp0int.h"
#include "spvneti.h"

// Reads and rewrites three SIM files for requesters and runs two start-up steps, as handlers of a
// message-driven state machine. A request handler stores its requester in s_spp_RcvObject, tries
// to start a SIM read and returns the descriptor table of the waiting state; the answer handler
// later decodes the data and replies to that stored requester. A save is a read followed by an
// update, so what the request asked for is kept in file-level variables between messages. Language
// checks depend on v_spp_AllowedLanguages, which the language start step loads and the reset
// clears.
u32 v_spp_AllowedLanguages;
u8 gv_LPsize;
const u8* gp_LPdata;

namespace {

enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_SETTINGS = 0x0F05, BLOCK_PHONE_SETTINGS = 0x0F08, BLOCK_LANGUAGE = 0x0F4F };
enum : u8 { SETUP_LANGUAGES_WORD = 2, TEXT_LANGUAGE_BYTE = 69, ENGLISH_ENTRY = 1, ENGLISH_CODE = 1 };
// The active line occupies three bits, 10 to 12, of the first settings word (mask 0x1C00), so it
// ranges from 0 to 7; bit 14 of the same word is the automatic language flag.
enum : u32 { AUTOMATIC_LANGUAGE = 1u << 14, ACTIVE_LINE_SHIFT = 10, ACTIVE_LINE = 7u << ACTIVE_LINE_SHIFT };
enum : u8 { CAUSE_SELECT_SPV = 16, PUCT_SIZE = 5, CSP_GROUP_ALS = 6, CSP_GROUP_VAS = 0xC0, CSP_END = 255, CSP_BIT8 = 0x80 };


// The order matters: a group's index here is also its index in a_Services of the CSP answer, so
// 0xC0 is reported at index 9.
constexpr u8 ka_CspGroups[SPP_NB_CSP_GROUPS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC0, 0xD5};

const t_MsgHeader* Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }
t_MsgHeader* MutableMsg(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }
bool IsError(const t_RtkObject* pp_Object) { return upv_OpKind(Msg(pp_Object)->v_OperationType) == UPV_ERR; }

u8 ReadCode(u8 vp_IndexId) { return upv1_13TestAllAccessFiles(vp_IndexId); }
u8 WriteCode(u8 vp_IndexId) { return upv1_13TestAllAccessFiles(static_cast<u16>(vp_IndexId | UPV_ACCESS_WRITE)); }

// The forwarded SIM error as {its cause select, the forwarded cause}.
void ForwardError(t_RtkObject* pp_Object) {
  // The cause select is taken out before the message is handed over as mutable, so the reply does
  // not depend on what that call leaves in it.
  const u8 vl_Select = upv_Body<t_sap_MobiErr>(Msg(pp_Object)).v_CauseSelect;
  spp_Error(vl_Select, acc2_101ForwSimError(PROCESS_SPP, MutableMsg(pp_Object), 0));
}

// ---------------------------------------------------------------- customer service profile

u32 ActiveLine() { return (upv0_BlockWord(BLOCK_SETTINGS, 0) & ACTIVE_LINE) >> ACTIVE_LINE_SHIFT; }
void SetActiveLine(u32 vp_Line) { upv0_SaveBlockBits(BLOCK_SETTINGS, 0, ACTIVE_LINE, vp_Line << ACTIVE_LINE_SHIFT); }

// The (group, services) pairs of the file up to a group 255.
template <typename F>
void WalkCsp(const t_upv_SimData& rp_Data, F f) {
  // The i + 1 test keeps the second byte of a pair inside the data: with length 5 the pairs at 0
  // and 2 are visited and the odd last byte is ignored.
  for (u16 i = 0; i + 1 < rp_Data.v_Length; i += 2) {
    if (rp_Data.a_Data[i] == CSP_END) break;
    f(rp_Data.a_Data[i], rp_Data.a_Data[i + 1]);
  }
}

void EndCspStep() {
  spp_EndOfInit(SPP_INIT_CSP);
  spp_ServicesInd();
}

// ---------------------------------------------------------------- languages

u8 g_LPcopy[256];

// Block 0x0F4F's first byte (1 written back when the handset does not allow it).
u8 StoredLanguage() {
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_LANGUAGE);
  if (pl_Block == nullptr) return ENGLISH_CODE;
  // The check uses the allowed-languages mask, so that must be loaded first; with a zero mask each
  // code is refused and the stored byte would be replaced by 1.
  if (spp6_100LpConvToMmi(pl_Block[0]) == SPP_NO_CODE) {
    pl_Block[0] = ENGLISH_CODE;
    hfd2_31SaveBlockNameInRamImage(BLOCK_LANGUAGE, pl_Block);
  }
  return pl_Block[0];
}

void FillModes(t_spp_ReadLanguageCnf& rp_Cnf) {
  rp_Cnf.v_SupportedLanguages = v_spp_AllowedLanguages;
  rp_Cnf.v_LanguageMode = (upv0_BlockWord(BLOCK_SETTINGS, 0) & AUTOMATIC_LANGUAGE) != 0 ? u8{1} : u8{0};
}

// spp6_101SendLanguageCnf: the allowed codes of the list in order, or the
// stored code alone.
void SendLanguageCnf(const u8* pp_List, u16 vp_Count) {
  t_spp_ReadLanguageCnf c{};
  // Codes that are refused do not use up a slot, and the second condition keeps the answer array
  // from overrunning however long the list is.
  for (u16 i = 0; i < vp_Count && c.v_NumberOfLanguages < SPP_NB_LANGUAGES; ++i)
    if (spp6_100LpConvToMmi(pp_List[i]) != SPP_NO_CODE) c.a_ListOfPreferedLanguages[c.v_NumberOfLanguages++] = pp_List[i];
  if (c.v_NumberOfLanguages == 0) {
    c.a_ListOfPreferedLanguages[0] = StoredLanguage();
    c.v_NumberOfLanguages = 1;
  }
  FillModes(c);
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_READ_LANGUAGE_CNF, c, true);
}

t_spp_LanguageReq g_SaveReq;        // a_spp_LP: the codes to save
t_spp_ReadLanguageCnf g_SaveCnf;    // p_spp_SaveLanguageCnf

// spp6_103StoreLanguagesSIMSetting: 30 when a code is not allowed (or more
// codes than a request holds), else EF LP's write access code.
u8 CheckSave(const t_spp_LanguageReq& r) {
  // The count is checked before the loop because it comes from the request and bounds the index
  // into its fixed-size list.
  if (r.v_NumberOfLanguages > SPP_NB_LANGUAGES) return SPP_CAUSE_NOT_ALLOWED;
  for (u8 i = 0; i < r.v_NumberOfLanguages; ++i)
    if (spp6_100LpConvToMmi(r.a_ListOfPreferedLanguages[i]) == SPP_NO_CODE) return SPP_CAUSE_NOT_ALLOWED;
  return WriteCode(SPP_EF_LP);
}

// ---------------------------------------------------------------- price per unit

struct {
  // Tells which parts of a_spp_PUCT the current request supplied. spp7_3SavePuctReq sets the flags
  // and spp7_4SavePuctData uses them once and clears them, so they must not survive a failed
  // request.
  bool v_SaveCC, v_SavePU;
} s_spp_SaveStatus;
// Laid out like the file: bytes 0 to 2 hold the packed currency code, bytes 3 and 4 the price.
u8 a_spp_PUCT[PUCT_SIZE];

// spp7_106SendPuctCnfMessage.
t_spp_PuctRecord PuctRecord(const u8* pp_Puct) {
  t_spp_PuctRecord c{};
  upv0_14GsmToAsciiFormat(pp_Puct, 3, reinterpret_cast<u8*>(c.v_CurrencyCodeValue), 3);
  // The price goes out twice, as the two raw file bytes and as a double copied bytewise into the
  // record; a save takes the raw pair back.
  c.a_PricePerUnitValue[0] = pp_Puct[3];
  c.a_PricePerUnitValue[1] = pp_Puct[4];
  const double vl_Price = spp7_104GSMtofloat(pp_Puct + 3);
  std::memcpy(c.v_PricePerUnitValue, &vl_Price, sizeof vl_Price);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- CSP

const t_OperationDescriptor* spp3_3CspStartInitReq(t_RtkObject* pp_Object) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  v_spp_ConfWanted = r.v_Confirmation == ACC_CONFIRMATION;
  // Sent before the file has been read, so code 1 stands in for the CSP code; EndCspStep sends the
  // indication again without a replacement.
  spp_ServicesInd(1);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_CSP)) return a_spp_CSPInitSIMWait;
  // No read was started, so no SIM answer will finish the step: it is completed here with ALS off.
  // The stored line is reset only for a new card.
  s_upv_SpvState.v_Als = false;
  if (s_upv_SpvState.v_NewSimCard) SetActiveLine(0);
  EndCspStep();
  return a_spp_Idle;
}

const t_OperationDescriptor* spp3_4CspInitSimBinaryReadCnf(t_RtkObject* pp_Object) {
  const t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  bool vl_Als = false;
  // Pairs are handled in file order, so if group 6 occurs twice the last one decides; if it is
  // absent ALS stays off. A 0xC0 group with its top bit clear switches the PLMN mode during the
  // walk.
  WalkCsp(d, [&](u8 vp_Group, u8 vp_Services) {
    if (vp_Group == CSP_GROUP_ALS) vl_Als = (vp_Services & CSP_BIT8) != 0;
    if (vp_Group == CSP_GROUP_VAS && (vp_Services & CSP_BIT8) == 0) ChangePlmnModeToAutomatic();
  });
  s_upv_SpvState.v_Als = vl_Als;
  // A new card always gets a fresh line, 1 with ALS and 0 without. A known card keeps its stored
  // line, except that 0 becomes 1 when ALS is on.
  if (s_upv_SpvState.v_NewSimCard)
    SetActiveLine(vl_Als ? 1 : 0);
  else if (vl_Als && ActiveLine() == 0)
    SetActiveLine(1);
  EndCspStep();
  return a_spp_Idle;
}

const t_OperationDescriptor* spp3_5CspInitSimBinaryReadErr(t_RtkObject* pp_Object) {
  s_upv_SpvState.v_Als = false;
  // The start request itself is no longer at hand, so a header is rebuilt with the stored
  // requester as transmitter. This path leaves the step's outcome to acc3_131IncorrectInitPhase
  // and does not call spp_EndOfInit.
  t_MsgHeader sl_Request{};
  sl_Request.s_Transmitter = rtk_MakeIdentity(s_spp_RcvObject.v_ProcessInst, s_spp_RcvObject.v_ProcessName);
  acc3_131IncorrectInitPhase(PROCESS_SPP, &sl_Request, v_spp_ConfWanted ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION,
                             SPP_INIT_CSP, MutableMsg(pp_Object));
  spp_ServicesInd();
  return a_spp_Idle;
}

const t_OperationDescriptor* spp3_1ReadCspReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_CSP)) return a_spp_CSPSIMWait;
  spp_Error(CAUSE_SELECT_SPV, ReadCode(SPP_EF_CSP));
  return nullptr;
}

const t_OperationDescriptor* spp3_2ReadCspAnswer(t_RtkObject* pp_Object) {
  if (IsError(pp_Object)) {
    ForwardError(pp_Object);
    return a_spp_Idle;
  }
  const t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  t_spp_ReadCspCnf c{};
  // Counts the pairs by file length, including those after a 255 group or with an unknown group:
  // 22 bytes give 11. The cap keeps the count within a byte.
  c.v_NumberOfServiceGroupeCode = static_cast<u8>(std::min<u16>(d.v_Length / 2, 255));
  WalkCsp(d, [&](u8 vp_Group, u8 vp_Services) {
    // Services are placed by group, not by file position. Unknown groups are dropped, groups
    // missing from the file stay 0, and a repeated group keeps its last value.
    for (u8 g = 0; g < SPP_NB_CSP_GROUPS; ++g)
      if (ka_CspGroups[g] == vp_Group) c.a_Services[g] = vp_Services;
  });
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_READ_CSP_CNF, c);
  return a_spp_Idle;
}

// ---------------------------------------------------------------- languages

u8 spp6_100LpConvToMmi(u8 vp_Code) {
  // Entry i of the language table is governed by bit 31 - i of the mask, so entry 0 is the top
  // bit. An accepted code is returned unchanged; a code missing from the table or with its bit
  // clear gives SPP_NO_CODE.
  for (u8 i = 0; i < SPP_NB_LANGUAGES; ++i)
    if (ar_spp_GsmLanguages[i] == vp_Code) return (v_spp_AllowedLanguages >> (31 - i) & 1) != 0 ? vp_Code : u8{SPP_NO_CODE};
  return SPP_NO_CODE;
}

void spp6_102UpdLanguagePriority(u8 vp_Count, u8* pp_List, u8 vp_Code, u8 vp_Pos) {
  // Also covers an empty list, for which vp_Count - 1 below would wrap.
  if (vp_Pos >= vp_Count) return;
  // A code that is not in the list is treated as if it were the last entry, so inserting it pushes
  // the last one out and the length stays the same.
  u8 p = static_cast<u8>(vp_Count - 1);
  for (u8 i = 0; i < vp_Count; ++i)
    if (pp_List[i] == vp_Code) p = i;
  // The code already stands before the target, as when a request repeats it. Taking it out moves
  // the later entries down one, so it lands at vp_Pos - 1: {1, 5, 3} with code 1 and position 2
  // becomes {5, 1, 3}.
  if (p < vp_Pos) {
    std::memmove(pp_List + p, pp_List + p + 1, vp_Pos - 1 - p);
    pp_List[vp_Pos - 1] = vp_Code;
  } else {
    // Entries from the target up to the old place move back by one: {5, 3, 1, 2} with code 1 and
    // position 0 becomes {1, 5, 3, 2}, while the absent code 7 would give {7, 5, 3, 1}.
    std::memmove(pp_List + vp_Pos + 1, pp_List + vp_Pos, p - vp_Pos);
    pp_List[vp_Pos] = vp_Code;
  }
}

const t_OperationDescriptor* spp6_9LPStartInitReq(t_RtkObject* pp_Object) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  // Must be loaded before any language code is checked, since spp6_100LpConvToMmi refuses
  // everything while the mask is zero.
  v_spp_AllowedLanguages = upv0_BlockWord(BLOCK_SETUP, SETUP_LANGUAGES_WORD);
  v_spp_ConfWanted = r.v_Confirmation == ACC_CONFIRMATION;
  const u8* pl_Settings = hfd2_30ReadBlockNameInRamImage(BLOCK_PHONE_SETTINGS);
  gv_TextLanguage = pl_Settings != nullptr ? pl_Settings[TEXT_LANGUAGE_BYTE] : 0;
  // A stored index beyond the available text languages is replaced by the index of the English
  // entry, or by 0 if there is none.
  if (gv_TextLanguage >= lk_GetNbTextLang()) {
    gv_TextLanguage = 0;
    for (u8 i = 0; i < lk_GetNbTextLang(); ++i)
      if (kit_text_LangIndex[i] == ENGLISH_ENTRY) {
        gv_TextLanguage = i;
        break;
      }
  }
  spp_EndOfInit(SPP_INIT_LP);
  spp_ServicesInd();
  return a_spp_Idle;
}

const t_OperationDescriptor* spp6_1ReadLanguageReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_LP)) return a_spp_LANGUAGEReadSIMWait;
  const u8 vl_English = ENGLISH_CODE;
  // Code 1 still passes through the allowed check, so a handset that does not allow it answers
  // with its stored language instead.
  SendLanguageCnf(&vl_English, 1);
  return nullptr;
}

const t_OperationDescriptor* spp6_2ReadLanguageData(t_RtkObject* pp_Object) {
  if (IsError(pp_Object)) {
    // Answered as when the file may not be read.
    acc2_101ForwSimError(PROCESS_SPP, MutableMsg(pp_Object), 0);
    const u8 vl_English = ENGLISH_CODE;
    SendLanguageCnf(&vl_English, 1);
    return a_spp_Idle;
  }
  const t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  // The size is a single byte, hence the cap at 255, which also fits g_LPcopy. The copy lets
  // gp_LPdata stay usable after this message has been handled.
  gv_LPsize = static_cast<u8>(std::min<u16>(d.v_Length, 255));
  std::memcpy(g_LPcopy, d.a_Data, gv_LPsize);
  gp_LPdata = g_LPcopy;
  // Only the first SPP_NB_LANGUAGES bytes of the file are looked at; an allowed code further on is
  // not reported.
  SendLanguageCnf(d.a_Data, std::min<u16>(d.v_Length, SPP_NB_LANGUAGES));
  return a_spp_Idle;
}

const t_OperationDescriptor* spp6_3SaveLanguageReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  g_SaveReq = upv_Body<t_spp_LanguageReq>(Msg(pp_Object));
  const u8 vl_Check = CheckSave(g_SaveReq);
  if (upv_AccessGranted(vl_Check)) {
    // The confirmation is built now, while the request is at hand, but sent only by
    // spp6_5SaveLanguageUpdated after the SIM update.
    g_SaveCnf = {};
    g_SaveCnf.v_NumberOfLanguages = g_SaveReq.v_NumberOfLanguages;
    std::memcpy(g_SaveCnf.a_ListOfPreferedLanguages, g_SaveReq.a_ListOfPreferedLanguages, SPP_NB_LANGUAGES);
    FillModes(g_SaveCnf);
    if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_LP)) return a_spp_LANGUAGESIMWait;
  }
  spp_Error(CAUSE_SELECT_SPV, vl_Check);
  return a_spp_Idle;
}

const t_OperationDescriptor* spp6_4SaveLanguageData(t_RtkObject* pp_Object) {
  t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  const u8 vl_Length = static_cast<u8>(std::min<u16>(d.v_Length, 255));
  // Placing code i at position i keeps the request's order at the front and the file's other codes
  // behind it. File {5, 3, 1} with request {1, 3} goes through {1, 5, 3} to {1, 3, 5}. Requested
  // codes beyond the file's length are ignored.
  for (u8 i = 0; i < g_SaveReq.v_NumberOfLanguages; ++i)
    spp6_102UpdLanguagePriority(vl_Length, d.a_Data, g_SaveReq.a_ListOfPreferedLanguages[i], i);
  // With the update under way no answer is sent yet; the requester hears from
  // spp6_5SaveLanguageUpdated or spp6_6SaveLanguageErr.
  if (upv1_16SimAllowedBinaryUpdReq(PROCESS_SPP, SPP_EF_LP, vl_Length, d.a_Data, vl_Length)) return nullptr;
  spp_Error(CAUSE_SELECT_SPV, WriteCode(SPP_EF_LP));
  return a_spp_Idle;
}

const t_OperationDescriptor* spp6_5SaveLanguageUpdated(t_RtkObject*) {
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_SAVE_LANGUAGE_CNF, g_SaveCnf, true);
  return a_spp_Idle;
}

const t_OperationDescriptor* spp6_6SaveLanguageErr(t_RtkObject* pp_Object) {
  ForwardError(pp_Object);
  return a_spp_Idle;
}

// ---------------------------------------------------------------- price per unit

double spp7_104GSMtofloat(const u8* pp_Bytes) {
  // The value has 12 bits, the first byte above the low nibble of the second. The top three bits
  // of the second byte give a power of ten from 0 to 7, and bit 0x10 makes it a divisor. Bytes
  // 0x12 0x34 give 0x124 = 292, exponent 1 and division, so 29.2.
  const u16 vl_Eppu = static_cast<u16>(pp_Bytes[0] << 4 | (pp_Bytes[1] & 0x0F));
  double vl_Factor = 1.0;
  for (u8 i = 0; i < pp_Bytes[1] >> 5; ++i) vl_Factor *= 10;
  vl_Factor = std::floor(vl_Factor);
  return (pp_Bytes[1] & 0x10) != 0 ? vl_Eppu / vl_Factor : vl_Eppu * vl_Factor;
}

const t_OperationDescriptor* spp7_1ReadPuctReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_PUCT)) return a_spp_PuctReadSIMWait;
  spp_Error(CAUSE_SELECT_SPV, ReadCode(SPP_EF_PUCT));
  return nullptr;
}

const t_OperationDescriptor* spp7_2ReadPuctAnswer(t_RtkObject* pp_Object) {
  if (IsError(pp_Object)) {
    ForwardError(pp_Object);
    return a_spp_Idle;
  }
  const t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_READ_PUCT_CNF, PuctRecord(d.a_Data));
  return a_spp_Idle;
}

const t_OperationDescriptor* spp7_3SavePuctReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_spp_RcvObject);
  // Both rights are needed because the save reads the file before updating it; the first one
  // refused is the cause reported.
  for (u8 vl_Code : {ReadCode(SPP_EF_PUCT), WriteCode(SPP_EF_PUCT)})
    if (!upv_AccessGranted(vl_Code)) {
      spp_Error(CAUSE_SELECT_SPV, vl_Code);
      return nullptr;
    }
  const auto r = upv_Body<t_spp_PuctRecord>(Msg(pp_Object));
  // A first byte of 0xFF means the request carries no currency, and the file's own is then kept.
  if (static_cast<u8>(r.v_CurrencyCodeValue[0]) != 0xFF) {
    s_spp_SaveStatus.v_SaveCC = true;
    u8 al_Currency[4] = {};
    std::memcpy(al_Currency, r.v_CurrencyCodeValue, 3);
    upv0_15AsciiToGsmFormat(al_Currency, a_spp_PUCT, 3);
  }
  const u8* pl_Double = r.v_PricePerUnitValue;
  // The price counts as absent when the first four bytes of the double are all 0xFF. Otherwise the
  // two raw bytes are stored; the double itself is not converted back.
  if (!(pl_Double[0] == 0xFF && pl_Double[1] == 0xFF && pl_Double[2] == 0xFF && pl_Double[3] == 0xFF)) {
    s_spp_SaveStatus.v_SavePU = true;
    std::memcpy(a_spp_PUCT + 3, r.a_PricePerUnitValue, 2);
  }
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, SPP_EF_PUCT)) return a_spp_PuctSaveSIMWait;
  // The flags are dropped with the failed request, or the next save could write parts it never
  // supplied.
  s_spp_SaveStatus = {};
  spp_Error(CAUSE_SELECT_SPV, ReadCode(SPP_EF_PUCT));
  return nullptr;
}

const t_OperationDescriptor* spp7_4SavePuctData(t_RtkObject* pp_Object) {
  t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  // Only the supplied parts are laid over the data just read, so a request with a price alone
  // writes the card's currency bytes back unchanged.
  if (s_spp_SaveStatus.v_SaveCC) std::memcpy(d.a_Data, a_spp_PUCT, 3);
  if (s_spp_SaveStatus.v_SavePU) std::memcpy(d.a_Data + 3, a_spp_PUCT + 3, 2);
  s_spp_SaveStatus = {};
  if (upv1_16SimAllowedBinaryUpdReq(PROCESS_SPP, SPP_EF_PUCT, PUCT_SIZE, d.a_Data, PUCT_SIZE)) return nullptr;
  spp_Error(CAUSE_SELECT_SPV, WriteCode(SPP_EF_PUCT));
  return a_spp_Idle;
}

const t_OperationDescriptor* spp7_5SavePuctAnswer(t_RtkObject* pp_Object) {
  if (IsError(pp_Object)) {
    s_spp_SaveStatus = {};
    ForwardError(pp_Object);
    return a_spp_Idle;
  }
  spp_ReplyBody(s_spp_RcvObject, APPI_PAP_SAVE_PUCT_CNF, PuctRecord(a_spp_PUCT));
  return a_spp_Idle;
}

void spp1_0ResetSimData() {
  // A zero mask makes every language code refused until spp6_9LPStartInitReq loads it again.
  v_spp_AllowedLanguages = 0;
  gv_LPsize = 0;
  gp_LPdata = nullptr;
  s_spp_SaveStatus = {};
  std::memset(a_spp_PUCT, 0, sizeof a_spp_PUCT);
}
