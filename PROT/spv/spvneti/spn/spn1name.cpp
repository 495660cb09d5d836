// Network supervisor: the names that travel with the registration
// messages (EF SPN, the CPHS operator name strings, EF OPL and EF PNN),
// the acting home PLMN, network names of GSM 04.08, the registration
// indication, and the file list.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "look.h"
#include "net.h"
#include "sapi.h"
#include "spn0int.h"

t_spn_SpnInfo s_spn_SpnInfo;
t_spn_OnsfInfo s_spn_OnsfInfo;
t_spn_PnnName s_spn_PnnName;
// The pair and the flag belong together: spn1_75 sets v_spn_ActingHplmnReadOk to 1 when both words
// lie below SPN_NO_PLMN, and spn1_74 clears the flag alone when the file can't be requested, so
// test the flag before using the values.
u16 v_spn_ActingHplmnMccValue = 0xFFFF, v_spn_ActingHplmnMncValue = 0xFFFF;
u8 v_spn_ActingHplmnReadOk;

namespace {

enum : u16 { BLOCK_SETUP = 0x0700 };
enum : u32 { SETUP_DISPLAY_ROAMING = 1u << 30 };
enum : u32 { GD_NAME_CODING = 0x6A019700 };
// NO_NAME fills the coding, display and alphabet fields when no name is held, because 0 is a value
// they can really have. ANY_DIGIT is the nibble in an OPL record that matches whatever digit the
// network has in that place.
enum : u8 { NAME_SIZE = SPN_NAME_SIZE, PLMN_SIZE = 3, OPL_RECORD = 8, NO_NAME = 255, ANY_DIGIT = 0xD };
enum : u8 { ALPHABET_DEFAULT = 4, ALPHABET_UCS2 = 2, SPARE_ALL = 7 };

// The operator name string shown under another name, and that name: none.
constexpr char k_ReplacedOperatorName[] = "";
constexpr char k_ReplacementName[] = "";

// One EF OPL record in unpacked form: a PLMN as stored on the SIM, possibly with wildcard digits,
// an inclusive LAC range, and the number of the PNN record that holds the name.
struct t_spn_OplRecord {
  u8 a_MccMnc[PLMN_SIZE];
  u8 v_PnnRecordPointer;
  u16 v_LacIdentity1, v_LacIdentity2;
};
t_spn_OplRecord p_spn_OplContents[SPN_MAX_OPL];

// State that has to survive between a SIM request and its answer. The record counts and lengths
// come from spn1_41, so that indication must arrive before the OPL and PNN steps can read
// anything.
struct {
  u8 v_OplRecordsNum, v_OplRecordsLength, v_OplReadOk, v_OplKept;
  u8 v_PnnRecordsNum, v_PnnRecordsLength, v_PnnReadOk, v_PnnRecPtr;
  bool v_ConfSpn, v_ConfOnsf, v_ConfAplmn, v_ConfOpl, v_ConfPnn;
  // The cell for which the PNN name was last looked up. spn1_108 compares it with the visited cell
  // to decide whether a new lookup is due.
  u16 v_LastMcc, v_LastMnc, v_LastLac;
  u8 a_PnnRecPtr[SPN_MAX_PNN];
  // v_PnnListLength is the number of records to fetch for a list request, and v_PnnListLengthIndex
  // the slot the next answer fills. While v_PnnListMode is set, PNN answers go to the list and not
  // to s_spn_PnnName.
  u8 v_PnnListLength, v_PnnListLengthIndex;
  bool v_PnnListMode;
  t_spn_PnnName a_PnnNameList[SPN_MAX_PNN];
  u8 v_OplNext;         // next OPL record to read
} g;

void ClearSpn() {
  std::memset(s_spn_SpnInfo.a_SpName, 0, NAME_SIZE);
  s_spn_SpnInfo.v_Coding = s_spn_SpnInfo.v_DispCondition = NO_NAME;
}
void ClearOnsf() {
  std::memset(s_spn_OnsfInfo.a_OnsfName, 0, NAME_SIZE);
  s_spn_OnsfInfo.v_Alphabet = NO_NAME;
}
void ClearPnnName(t_spn_PnnName& rp_Name) {
  std::memset(rp_Name.a_Text, 0, NAME_SIZE);
  rp_Name.v_PnnNameAlphabet = rp_Name.v_AddCountryInitials = NO_NAME;
}

u8 DecodeAlpha(const u8* pp_Data, u16 vp_Length, char* pp_Name) {
  return spn_DecodeAlpha(pp_Data, vp_Length, pp_Name, NAME_SIZE);
}

// Swaps one operator name for another. The test of the first character keeps an empty search
// string from matching an empty name, and the memset removes the tail of a longer old name before
// the copy, which is cut at NAME_SIZE.
void Replace(char* pp_Name) {
  if (k_ReplacedOperatorName[0] != 0 && std::strncmp(pp_Name, k_ReplacedOperatorName, NAME_SIZE) == 0) {
    std::memset(pp_Name, 0, NAME_SIZE);
    std::memcpy(pp_Name, k_ReplacementName, std::min(sizeof k_ReplacementName, size_t{NAME_SIZE}));
  }
}

// Queues a start request from this process to itself, so that the step runs through its normal
// handler and not nested inside the caller.
void ToSelf(t_OperationType vp_Op, u8 vp_InitId, u8 vp_Confirmation) {
  t_acc_SpvStartInitReq r{};
  r.v_InitId = vp_InitId;
  r.v_Confirmation = vp_Confirmation;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, PROCESS_SPN), vp_Op, r);
}

// A two-digit MNC word x as x << 8 | 0xF0.
u16 Normalised(u16 vp_Mnc) { return spn_ThreeDigitMnc(vp_Mnc) ? vp_Mnc : static_cast<u16>(vp_Mnc << 8 | 0xF0); }

bool DigitMatches(u8 vp_Entry, u8 vp_Digit) { return vp_Entry == ANY_DIGIT || vp_Entry == vp_Digit; }

// Compares a record with a network. Without wildcards whole MCC and MNC words are compared; with
// at least one 0xD nibble the comparison goes digit by digit, since the packed words can't express
// a wildcard.
bool OplMatches(const t_spn_OplRecord& e, u16 vp_Mcc, u16 vp_Mnc) {
  const u8* o = e.a_MccMnc;
  // Digits in reading order, MCC first, then MNC. The bytes 00 F1 10 give 0, 0, 1, 0, 1, F, which
  // is MCC 001 and MNC 01, where F says there is no third MNC digit.
  const u8 d[6] = {static_cast<u8>(o[0] & 15), static_cast<u8>(o[0] >> 4), static_cast<u8>(o[1] & 15),
                   static_cast<u8>(o[2] & 15), static_cast<u8>(o[2] >> 4), static_cast<u8>(o[1] >> 4)};
  bool vl_Wild = false;
  for (u8 x : d) vl_Wild = vl_Wild || x == ANY_DIGIT;
  const u16 n = Normalised(vp_Mnc);
  if (!vl_Wild) {
    u16 vl_Mcc = 0, vl_Mnc = 0;
    upv3_50GetPlmnElements(PLMN_SIZE, o, &vl_Mcc, &vl_Mnc);
    return vl_Mcc == vp_Mcc && Normalised(vl_Mnc) == n;
  }
  // The words keep the swapped nibbles of the SIM coding: an MCC word 0x2103 yields the digits 1,
  // 2, 3. The second nibble from the right is not used.
  const u8 m[3] = {static_cast<u8>(vp_Mcc >> 8 & 15), static_cast<u8>(vp_Mcc >> 12), static_cast<u8>(vp_Mcc & 15)};
  // A two-digit MNC 01 arrives as 0x10, is normalised to 0x10F0 and yields 0, 1, 0, so its absent
  // third digit shows up here as 0.
  const u8 k[3] = {static_cast<u8>(n >> 8 & 15), static_cast<u8>(n >> 12), static_cast<u8>(n & 15)};
  if (!DigitMatches(d[0], m[0]) || !DigitMatches(d[1], m[1]) || !DigitMatches(d[2], m[2])) return false;
  if (d[5] != 0xF) return DigitMatches(d[3], k[0]) && DigitMatches(d[4], k[1]) && DigitMatches(d[5], k[2]);
  // The record has a two-digit MNC, so the network's third digit must be absent, which is 0 after
  // normalising or 0xF.
  return DigitMatches(d[3], k[0]) && DigitMatches(d[4], k[1]) && (k[2] == 0 || k[2] == 0xF);
}

// ---------------------------------------------------------------- step ends

void EndSpnStep() {
  spn_EndOfInit(g.v_ConfSpn, SPN_INIT_SPN);
  if (spn_Get(SPN_SPN_INIT_PASSED) == 0)
    spn_Set(SPN_SPN_INIT_PASSED, 1);
  else
    spn1_108SendRegistrationInd();
}

// Ends the operator name step, with pp_Error null for a normal end. The name must be stored or
// cleared before the call, because spn_ServicesInd sends it at once.
const t_OperationDescriptor* EndOnsfStep(t_MsgHeader* pp_Error) {
  spn_ServicesInd();
  if (pp_Error != nullptr)
    spn_IncorrectInit(g.v_ConfOnsf, SPN_INIT_ONSF, pp_Error);
  else
    spn_EndOfInit(g.v_ConfOnsf, SPN_INIT_ONSF);
  if (spn_Get(SPN_ONSF_INIT_PASSED) == 0)
    spn_Set(SPN_ONSF_INIT_PASSED, 1);
  else
    spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

// Falls back to the short name file. If that read can't be requested, the step ends normally with
// whatever s_spn_OnsfInfo holds at that moment.
const t_OperationDescriptor* ReadShortOrEnd() {
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_ONS_SHORT)) return a_spn_WaitReadOpNameShort;
  return EndOnsfStep(nullptr);
}

// ---------------------------------------------------------------- PNN

const t_OperationDescriptor* ReadPnnRecord(u8 vp_Record) {
  if (upv1_17SimAllowedRecordReadReq(PROCESS_SPN, SPN_EF_PNN, vp_Record)) return a_spn_PnnInitSimWait;
  return nullptr;
}

// Answers the list request and leaves list mode. The reset must come after the copy, and it lets
// later PNN answers update the displayed name again.
void SendPnnList() {
  t_spn_AppiGetPnnListCnf c{};
  c.v_PnnListLength = g.v_PnnListLength;
  std::memcpy(c.a_PnnNameList, g.a_PnnNameList, sizeof c.a_PnnNameList);
  spn_Direct(PROCESS_MMI, APPI_NET_GET_PNN_LIST_CNF, c);
  g.v_PnnListLength = g.v_PnnListLengthIndex = 0;
  g.v_PnnListMode = false;
}

const t_OperationDescriptor* EndPnnStep() {
  spn_EndOfInit(g.v_ConfPnn, SPN_INIT_PNN);
  return a_spn_Idle;
}

}  // namespace

// Decodes a SIM name into exactly vp_Size bytes, at most NAME_SIZE, padded with zeros. A name that
// fills the field may have no closing zero, so callers that need a C string must add one, as
// spn1_15 does.
u8 spn_DecodeAlpha(const u8* pp_Data, u16 vp_Length, char* pp_Name, u8 vp_Size) {
  u8 al_Out[NAME_SIZE + 1] = {};
  vp_Size = std::min<u8>(vp_Size, NAME_SIZE);
  const u8 vl_Coding = upv0_8DecodGsmFormat(pp_Data, vp_Length, al_Out, vp_Size);
  // For UCS2 the first octet is the coding scheme and is passed on separately from the text. The
  // length test keeps vp_Length - 1 from wrapping to 65535.
  if (vl_Coding == UPV_ALPHABET_UCS2 && vp_Length != 0) {
    std::memset(al_Out, 0, sizeof al_Out);
    upv5_3Ucs2RecStrToUcs2AppiStr(al_Out, pp_Data + 1, vp_Size, static_cast<u16>(vp_Length - 1), pp_Data[0]);
  }
  std::memcpy(pp_Name, al_Out, vp_Size);
  return vl_Coding;
}

// ---------------------------------------------------------------- network names

u8 spn1_151DecodeNitzNetworkName(const u8* pp_Ie, u16 vp_Size, t_spn_NitzNetworkName* pp_Out) {
  std::memset(pp_Out, 0, sizeof *pp_Out);
  pp_Out->v_NitzAlphabet = ALPHABET_DEFAULT;
  if (pp_Ie == nullptr || vp_Size < 2) return 0;
  // The length octet is limited to the octets really present. With vp_Size 10 and a length octet
  // of 20, 9 is used: one coding octet and 8 of text.
  const u8 vl_L = static_cast<u8>(std::min<u16>(pp_Ie[0], vp_Size - 1));
  if (vl_L <= 1) return 0;
  const u8 vl_Coding = pp_Ie[1];
  const u8 vl_Text = static_cast<u8>(vl_L - 1);
  pp_Out->v_AddCountryInitials = vl_Coding >> 3 & 1;
  switch (vl_Coding >> 4 & 7) {
    case 0: {
      // Septets that fit into the text octets: 6 octets give 6, and 7 give 7 + 1 = 8.
      u16 n = static_cast<u16>(vl_Text + vl_Text / 7);
      // With 7 octets the eighth septet may be mere padding. Seven spare bits in the coding octet
      // say so, and the count drops from 8 to 7; otherwise a false character would end the name.
      if (n % 8 == 0 && (vl_Coding & 7) == SPARE_ALL) --n;
      u8 al_Out[sizeof pp_Out->a_Text + 1] = {};
      upv0_16Coding7BitsToAscii(pp_Ie + 2, n, al_Out, sizeof pp_Out->a_Text - 1);
      std::memcpy(pp_Out->a_Text, al_Out, sizeof pp_Out->a_Text);
      break;
    }
    case 1:
      pp_Out->v_NitzAlphabet = ALPHABET_UCS2;
      upv5_3Ucs2RecStrToUcs2AppiStr(reinterpret_cast<u8*>(pp_Out->a_Text), pp_Ie + 2, sizeof pp_Out->a_Text, vl_Text,
                                    UPV_UCS2_80);
      break;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NAME_CODING); break;
  }
  return vl_Text;
}

// ---------------------------------------------------------------- record choice

u8 spn1_190GetPnnRecord(u16 vp_Mcc, u16 vp_Mnc, u16 vp_Lac) {
  g.v_PnnListLength = g.v_PnnListLengthIndex = 0;
  if (vp_Mcc == SPN_NO_PLMN || vp_Mnc == SPN_NO_PLMN) return g.v_PnnRecPtr = 0;
  u8 vl_Record = 0;
  // Once EF OPL has been read it alone decides, even if it held no records. Without it, a readable
  // EF PNN supplies record 1 for whichever network is visited.
  if (g.v_OplReadOk != 0) {
    for (u8 i = 0; i < g.v_OplKept; ++i) {
      const t_spn_OplRecord& e = p_spn_OplContents[i];
      if (!OplMatches(e, vp_Mcc, vp_Mnc)) continue;
      // LAC 0xFFFF asks for the names of all areas, so matching records are gathered for the list
      // request. Pointers 0 and 255, and those beyond the file, name no record and are left out.
      if (vp_Lac == 0xFFFF) {
        const u8 p = e.v_PnnRecordPointer;
        if (p >= 1 && p <= 254 && p <= g.v_PnnRecordsNum && g.v_PnnListLength < SPN_MAX_PNN)
          g.a_PnnRecPtr[g.v_PnnListLength++] = p;
      }
      // Both ends belong to the range, so 0x0100 to 0x01FF covers 0x01FF but not 0x0200. The first
      // fit ends the search.
      if (e.v_LacIdentity1 <= vp_Lac && vp_Lac <= e.v_LacIdentity2) {
        vl_Record = e.v_PnnRecordPointer;
        break;
      }
    }
  } else if (g.v_PnnReadOk != 0) {
    vl_Record = 1;
  }
  if (vl_Record == 0 || vl_Record == 255 || vl_Record > g.v_PnnRecordsNum) {
    ClearPnnName(s_spn_PnnName);
    // The name is gone, so the remembered LAC is made invalid as well. The next spn1_108 call then
    // sees a difference for an ordinary LAC and looks again.
    g.v_LastLac = 0xFFFF;
    vl_Record = 0;
  }
  return g.v_PnnRecPtr = vl_Record;
}

// ---------------------------------------------------------------- data step, names

void spn_ResetNames() {
  g.v_OplRecordsNum = g.v_OplRecordsLength = g.v_OplReadOk = g.v_OplKept = 0;
  g.v_PnnRecordsNum = g.v_PnnRecordsLength = g.v_PnnReadOk = g.v_PnnRecPtr = 0;
  g.v_ConfSpn = g.v_ConfOnsf = g.v_ConfAplmn = g.v_ConfOpl = g.v_ConfPnn = false;
  g.v_PnnListLength = g.v_PnnListLengthIndex = 0;
  g.v_PnnListMode = false;
  v_spn_ActingHplmnMccValue = v_spn_ActingHplmnMncValue = SPN_NO_PLMN;
  v_spn_ActingHplmnReadOk = 0;
  // Taking the present cell as already handled keeps spn1_108 from starting a lookup until the
  // cell changes; the first lookup belongs to spn1_80.
  g.v_LastMcc = v_spn_VisitedMcc;
  g.v_LastMnc = v_spn_VisitedMnc;
  g.v_LastLac = v_spn_LacIdentity;
  spn_ResetZones();
  // Static storage starts as all zeros, which would read as a valid coding of 0. Such untouched
  // entries get the NO_NAME marks, while names from an earlier read survive the reset.
  if (s_spn_SpnInfo.v_Coding == 0 && s_spn_SpnInfo.a_SpName[0] == 0 && s_spn_SpnInfo.v_DispCondition == 0) ClearSpn();
  if (s_spn_OnsfInfo.v_Alphabet == 0 && s_spn_OnsfInfo.a_OnsfName[0] == 0) ClearOnsf();
  if (s_spn_PnnName.v_PnnNameAlphabet == 0 && s_spn_PnnName.a_Text[0] == 0) ClearPnnName(s_spn_PnnName);
}

// Both name arrays must have room for NAME_SIZE bytes. The services and registration messages take
// their names from here and therefore agree.
void spn_FillNames(char* pp_SpName, u8* pp_AlphabetSp, u8* pp_AlphabetOp, char* pp_OperatorName) {
  std::memcpy(pp_SpName, s_spn_SpnInfo.a_SpName, NAME_SIZE);
  *pp_AlphabetSp = s_spn_SpnInfo.v_Coding;
  *pp_AlphabetOp = s_spn_OnsfInfo.v_Alphabet;
  std::memcpy(pp_OperatorName, s_spn_OnsfInfo.a_OnsfName, NAME_SIZE);
}

void spn1_108SendRegistrationInd() {
  // EF OPL is announced but not yet read, so the right PNN record isn't known. The indication is
  // held back rather than sent with a wrong name.
  if (g.v_PnnReadOk != 0 && g.v_OplRecordsNum != 0 && g.v_OplRecordsLength != 0 && g.v_OplReadOk == 0) return;
  if (g.v_PnnReadOk != 0 && (v_spn_VisitedMcc != g.v_LastMcc || v_spn_VisitedMnc != g.v_LastMnc ||
                             v_spn_LacIdentity != g.v_LastLac)) {
    g.v_LastMcc = v_spn_VisitedMcc;
    g.v_LastMnc = v_spn_VisitedMnc;
    g.v_LastLac = v_spn_LacIdentity;
    // A new cell with a PNN record needs a SIM read first. The indication is dropped here, and
    // spn1_81 or spn1_82 calls this function again after the read.
    if (spn1_190GetPnnRecord(v_spn_VisitedMcc, v_spn_VisitedMnc, v_spn_LacIdentity) != 0) {
      ToSelf(SPV_NET_START_INIT_PNN_REQ, SPN_INIT_PNN, ACC_NO_CONFIRMATION);
      return;
    }
  }
  t_spn_AppiRegistrationInd i{};
  i.v_MccValue = v_spn_VisitedMcc;
  i.v_MncValue = v_spn_VisitedMnc;
  i.v_CellIdentity = v_spn_CellIdentity;
  i.v_LacIdentity = v_spn_LacIdentity;
  i.v_RegState = v_spn_CurrRegState;
  spn_FillNames(i.a_SpName, &i.v_AlphabetSpName, &i.v_AlphabetOperatorName, i.a_OperatorName);
  const bool vl_Roaming = spn_Get(SPN_ROAMING) != 0;
  i.v_RoamingValue = vl_Roaming ? 1 : 0;
  i.v_BandIndication = v_spn_BandIndication;
  spn_FillZonal(i);
  i.s_PnnName = s_spn_PnnName;
  i.v_DisplayCondition = s_spn_SpnInfo.v_DispCondition;
  // While roaming, a clear setup bit forces the condition to 1: a stored 0 becomes 1, whereas
  // NO_NAME stays 255 so that a missing name is not announced as present.
  if (vl_Roaming && (upv0_BlockWord(BLOCK_SETUP, 3) & SETUP_DISPLAY_ROAMING) == 0)
    i.v_DisplayCondition = s_spn_SpnInfo.v_DispCondition == NO_NAME ? u8{NO_NAME} : u8{1};
  // The same content serves as the answer to a registration start by the MMI or as an unsolicited
  // indication.
  const t_OperationType vl_Op = spn_Get(SPN_MMI_REG_START) != 0 ? APPI_NET_REGISTRATION_CNF : APPI_NET_REGISTRATION_IND;
  if (auto* m = spn_Copy(i)) spn1_102SendRegistrationStatus(vl_Op, &m->s_Header, sizeof i);
}

// ---------------------------------------------------------------- service-provider name

SPN_HANDLER(spn1_12StartInitSpnReq) {
  // Kept in g because the step may end in spn1_13 or spn1_14, where this request message is no
  // longer at hand.
  g.v_ConfSpn = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  spn_Set(SPN_CONF_SPN, g.v_ConfSpn ? 1 : 0);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_SPN)) return a_spn_InitSpn;
  ClearSpn();
  EndSpnStep();
  return nullptr;
}

SPN_HANDLER(spn1_13ReadSpName) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  ClearSpn();
  // The first octet holds the display condition and the rest the name, so 17 octets leave 16 for
  // the text. An empty file keeps the cleared state.
  if (d.v_Length > 0) {
    s_spn_SpnInfo.v_Coding = DecodeAlpha(d.a_Data + 1, static_cast<u16>(d.v_Length - 1), s_spn_SpnInfo.a_SpName);
    // Bit 0 alone goes to the messages, while gv_DispCondition keeps the whole octet: 0x03 gives 1
    // here and 0x03 there.
    s_spn_SpnInfo.v_DispCondition = d.a_Data[0] & 1;
    gv_DispCondition = d.a_Data[0];
  }
  EndSpnStep();
  return a_spn_Idle;
}

// The registration rule of EndSpnStep is repeated here because the step must be closed with the
// SIM error and not as a success.
SPN_HANDLER(spn1_14BadSpnFile) {
  ClearSpn();
  spn_IncorrectInit(g.v_ConfSpn, SPN_INIT_SPN, spn_Msg(pp_Object));
  if (spn_Get(SPN_SPN_INIT_PASSED) == 0)
    spn_Set(SPN_SPN_INIT_PASSED, 1);
  else
    spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

// ---------------------------------------------------------------- operator name

SPN_HANDLER(spn1_2StartInitOnsfReq) {
  g.v_ConfOnsf = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  spn_Set(SPN_CONF_ONSF, g.v_ConfOnsf ? 1 : 0);
  // In mode 3 neither name file is read, and the operator name is cleared.
  if (spn_Get(SPN_PLMN_MODE) != 3) {
    if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_ONS)) return a_spn_WaitReadOpName;
    if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_ONS_SHORT)) return a_spn_WaitReadOpNameShort;
  }
  ClearOnsf();
  return EndOnsfStep(nullptr);
}

// Takes the long operator name if it has content and fits on one display line; otherwise the short
// file is tried.
SPN_HANDLER(spn1_15ReadOnsFile) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  bool vl_Zero = true;
  for (u16 i = 0; i < std::min<u16>(d.v_Length, NAME_SIZE); ++i) vl_Zero = vl_Zero && d.a_Data[i] == 0;
  if (d.v_Length == 0 || vl_Zero) return ReadShortOrEnd();
  s_spn_OnsfInfo.v_Alphabet = DecodeAlpha(d.a_Data, d.v_Length, s_spn_OnsfInfo.a_OnsfName);
  Replace(s_spn_OnsfInfo.a_OnsfName);
  // The extra byte guarantees a closing zero for the display check, even when the name fills all
  // NAME_SIZE bytes.
  char al_Name[NAME_SIZE + 1] = {};
  std::memcpy(al_Name, s_spn_OnsfInfo.a_OnsfName, NAME_SIZE);
  // A zero first byte doesn't prove a UCS2 name empty, since one half of a 16-bit character can be
  // zero.
  const bool vl_Usable = al_Name[0] != 0 || s_spn_OnsfInfo.v_Alphabet == UPV_ALPHABET_UCS2;
  if (vl_Usable && chk_oneline_plmn_display(al_Name)) return EndOnsfStep(nullptr);
  return ReadShortOrEnd();
}

SPN_HANDLER(spn1_16BadOnsFile) {
  // If the short file is accessible, the failure of the long one is just forwarded and the step
  // continues with the short name.
  if (upv1_13TestAllAccessFiles(SPN_EF_ONS_SHORT) != 0 &&
      upv_AccessGranted(upv1_13TestAllAccessFiles(SPN_EF_ONS_SHORT))) {
    acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
    if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_ONS_SHORT)) return a_spn_WaitReadOpNameShort;
  }
  ClearOnsf();
  return EndOnsfStep(spn_Msg(pp_Object));
}

SPN_HANDLER(spn1_17ReadOnsfFile) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  if (d.v_Length == 0) {
    ClearOnsf();
  } else {
    // This is the last source, so the name is taken without the one-line check made for the long
    // file.
    s_spn_OnsfInfo.v_Alphabet = DecodeAlpha(d.a_Data, d.v_Length, s_spn_OnsfInfo.a_OnsfName);
    Replace(s_spn_OnsfInfo.a_OnsfName);
  }
  return EndOnsfStep(nullptr);
}

SPN_HANDLER(spn1_18BadOnsfFile) {
  ClearOnsf();
  return EndOnsfStep(spn_Msg(pp_Object));
}

// ---------------------------------------------------------------- acting home PLMN

SPN_HANDLER(spn1_74StartInitActingHplmnReq) {
  g.v_ConfAplmn = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_ACTING_HPLMN)) return a_spn_ActingHplmnInitSimWait;
  v_spn_ActingHplmnReadOk = 0;
  spn_EndOfInit(g.v_ConfAplmn, SPN_INIT_APLMN);
  return nullptr;
}

SPN_HANDLER(spn1_75ActingHplmnInitSimBinaryReadCnf) {
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  // Resetting first means that an answer shorter than 3 octets leaves both words invalid and the
  // flag at 0.
  v_spn_ActingHplmnMccValue = v_spn_ActingHplmnMncValue = SPN_NO_PLMN;
  if (d.v_Length >= PLMN_SIZE)
    upv3_50GetPlmnElements(PLMN_SIZE, d.a_Data, &v_spn_ActingHplmnMccValue, &v_spn_ActingHplmnMncValue);
  v_spn_ActingHplmnReadOk = v_spn_ActingHplmnMccValue < SPN_NO_PLMN && v_spn_ActingHplmnMncValue < SPN_NO_PLMN;
  spn_EndOfInit(g.v_ConfAplmn, SPN_INIT_APLMN);
  return a_spn_Idle;
}

SPN_HANDLER(spn1_76ActingHplmnInitSimBinaryReadErr) {
  v_spn_ActingHplmnMccValue = v_spn_ActingHplmnMncValue = SPN_NO_PLMN;
  v_spn_ActingHplmnReadOk = 0;
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  spn_EndOfInit(g.v_ConfAplmn, SPN_INIT_APLMN);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- EF OPL

SPN_HANDLER(spn1_77StartInitOplReq) {
  g.v_ConfOpl = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  g.v_OplReadOk = g.v_OplKept = 0;
  // A zero count or length means that spn1_41 has reported no such file, and the step ends with
  // v_OplReadOk at 0.
  if (g.v_OplRecordsNum != 0 && g.v_OplRecordsLength != 0) {
    g.v_OplRecordsNum = std::min<u8>(g.v_OplRecordsNum, SPN_MAX_OPL);
    // SIM records are numbered from 1, whereas the table index v_OplKept starts at 0.
    g.v_OplNext = 1;
    if (upv1_17SimAllowedRecordReadReq(PROCESS_SPN, SPN_EF_OPL, 1)) return a_spn_OplInitSimWait;
  }
  spn_EndOfInit(g.v_ConfOpl, SPN_INIT_OPL);
  return nullptr;
}

SPN_HANDLER(spn1_78OplSimRecordReadCnf) {
  const t_upv_SimData r = upv_RecordReadData(spn_Msg(pp_Object));
  const u8* b = r.a_Data;
  // Octets 0 to 2 are the PLMN, 3 and 4 the first LAC, 5 and 6 the last, and 7 the PNN record. A
  // short record or an 0xFF octet in the PLMN ends the whole read, so records after a blank one
  // are not fetched.
  const bool vl_End = r.v_Length < OPL_RECORD || b[0] == 0xFF || b[1] == 0xFF || b[2] == 0xFF;
  if (!vl_End) {
    // The index stays in range because the step starts at 0 and another record is requested only
    // while v_OplKept is below SPN_MAX_OPL.
    t_spn_OplRecord& e = p_spn_OplContents[g.v_OplKept++];
    std::memcpy(e.a_MccMnc, b, PLMN_SIZE);
    e.v_LacIdentity1 = rtk_GetBe16(b + 3);
    e.v_LacIdentity2 = rtk_GetBe16(b + 5);
    e.v_PnnRecordPointer = b[7];
    if (g.v_OplNext < g.v_OplRecordsNum && g.v_OplKept < SPN_MAX_OPL) {
      ++g.v_OplNext;
      // Returning null keeps this handler waiting for the next record. If the request is refused,
      // the records gathered so far are used.
      if (upv1_17SimAllowedRecordReadReq(PROCESS_SPN, SPN_EF_OPL, g.v_OplNext)) return nullptr;
    }
  }
  g.v_OplReadOk = 1;
  spn_EndOfInit(g.v_ConfOpl, SPN_INIT_OPL);
  return a_spn_Idle;
}

SPN_HANDLER(spn1_79OplSimRecordReadErr) {
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  g.v_OplReadOk = g.v_OplKept = 0;
  spn_EndOfInit(g.v_ConfOpl, SPN_INIT_OPL);
  return a_spn_Idle;
}

// ---------------------------------------------------------------- EF PNN

SPN_HANDLER(spn1_80StartInitPnnReq) {
  g.v_ConfPnn = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  // A record was already chosen, normally by spn1_108 before it queued this request, so it is read
  // without a new search.
  if (g.v_PnnRecPtr != 0) {
    if (const t_OperationDescriptor* s = ReadPnnRecord(g.v_PnnRecPtr)) return s;
    return EndPnnStep();
  }
  if (g.v_PnnRecordsNum != 0 && g.v_PnnRecordsLength != 0 && upv_AccessGranted(upv1_13TestAllAccessFiles(SPN_EF_PNN))) {
    g.v_PnnRecordsNum = std::min<u8>(g.v_PnnRecordsNum, SPN_MAX_PNN);
    // Must be set before the lookup, whose fallback to record 1 depends on it when there is no OPL
    // data.
    g.v_PnnReadOk = 1;
    const u8 vl_Record = spn1_190GetPnnRecord(v_spn_VisitedMcc, v_spn_VisitedMnc, v_spn_LacIdentity);
    if (vl_Record != 0)
      if (const t_OperationDescriptor* s = ReadPnnRecord(vl_Record)) return s;
    return EndPnnStep();
  }
  // OPL records merely point into EF PNN, so without a usable EF PNN they are dropped too, and the
  // indication goes out without a PNN name.
  g.v_PnnReadOk = g.v_OplReadOk = 0;
  spn_EndOfInit(g.v_ConfPnn, SPN_INIT_PNN);
  ClearPnnName(s_spn_PnnName);
  spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_81PnnSimRecordReadCnf) {
  const t_upv_SimData r = upv_RecordReadData(spn_Msg(pp_Object));
  t_spn_PnnName sl_Name{};
  // A record shorter than 2 octets leaves the NO_NAME marks in place.
  ClearPnnName(sl_Name);
  // The full name: tag 0x43, then the network name from its length octet.
  if (r.v_Length >= 2) {
    t_spn_NitzNetworkName sl_Nitz;
    spn1_151DecodeNitzNetworkName(r.a_Data + 1, static_cast<u16>(r.v_Length - 1), &sl_Nitz);
    std::memset(sl_Name.a_Text, 0, NAME_SIZE);
    u8 n = 0;
    while (n < NAME_SIZE && sl_Nitz.a_Text[n] != 0) ++n;
    std::memcpy(sl_Name.a_Text, sl_Nitz.a_Text, n);
    sl_Name.v_PnnNameAlphabet = sl_Nitz.v_NitzAlphabet;
    sl_Name.v_AddCountryInitials = sl_Nitz.v_AddCountryInitials;
  }
  if (g.v_PnnListMode) {
    // Answers arrive one at a time in request order, so the index gives both the slot to fill and
    // the next record to ask for. If a request is refused, the remaining slots keep the zeros
    // written by spn1_83.
    g.a_PnnNameList[g.v_PnnListLengthIndex++] = sl_Name;
    if (g.v_PnnListLengthIndex < g.v_PnnListLength)
      if (ReadPnnRecord(g.a_PnnRecPtr[g.v_PnnListLengthIndex]) != nullptr) return nullptr;
    SendPnnList();
    return a_spn_Idle;
  }
  s_spn_PnnName = sl_Name;
  spn_EndOfInit(g.v_ConfPnn, SPN_INIT_PNN);
  // Must precede spn1_108: with the cell marked as handled it sends the indication, whereas
  // otherwise it would request the same record again, without end.
  g.v_LastMcc = v_spn_VisitedMcc;
  g.v_LastMnc = v_spn_VisitedMnc;
  g.v_LastLac = v_spn_LacIdentity;
  spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_82PnnSimRecordReadErr) {
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  // One failed record drops the entire list and the MMI gets an error. The name used for
  // registration is not touched.
  if (g.v_PnnListMode) {
    g.v_PnnListLength = g.v_PnnListLengthIndex = 0;
    g.v_PnnListMode = false;
    struct {
      t_upv_AppiMsgHeader s_Header;
      u8 v_CauseSelect, v_Cause;
    } e{};
    e.v_CauseSelect = ACC_CAUSE_SELECT_SPV;
    spn_Direct(PROCESS_MMI, APPI_NET_GET_PNN_LIST_ERR, e);
    return a_spn_Idle;
  }
  spn_EndOfInit(g.v_ConfPnn, SPN_INIT_PNN);
  // Clearing the flag before spn1_108 makes it skip the lookup, so the failed record isn't
  // requested again and the indication goes out.
  g.v_PnnReadOk = 0;
  spn1_190GetPnnRecord(v_spn_VisitedMcc, v_spn_VisitedMnc, v_spn_LacIdentity);
  spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_83GetPnnListReq) {
  struct t_Req {
    t_upv_AppiMsgHeader s_Header;
    u16 v_Mcc, v_Mnc, v_Lac;
  };
  const auto r = upv_Body<t_Req>(spn_Msg(pp_Object));
  g.v_PnnListLength = g.v_PnnListLengthIndex = 0;
  std::memset(g.a_PnnNameList, 0, sizeof g.a_PnnNameList);
  const u8 vl_Record = spn1_190GetPnnRecord(r.v_Mcc, r.v_Mnc, r.v_Lac);
  // For a definite LAC at most one record applies, so the list is built here. For 0xFFFF spn1_190
  // has already filled it.
  if (r.v_Lac != 0xFFFF) {
    g.v_PnnListLength = vl_Record != 0 ? 1 : 0;
    g.a_PnnRecPtr[0] = vl_Record;
  }
  if (g.v_PnnListLength != 0) {
    g.v_PnnListMode = true;
    if (const t_OperationDescriptor* s = ReadPnnRecord(g.a_PnnRecPtr[0])) return s;
  }
  // Reached with nothing to read or with a refused read; the MMI still gets its answer, with
  // length 0.
  g.v_PnnListLength = 0;
  SendPnnList();
  return nullptr;
}

// ---------------------------------------------------------------- file list

SPN_HANDLER(spn1_41ListInfoInd) {
  const auto r = upv_Body<t_acc_SpvListInfoInd>(spn_Msg(pp_Object));
  const u8 n = std::min<u8>(r.v_NbOfFileId, ACC_LIST_INFO_MAX);
  if (n == 0) return a_spn_Idle;
  const u8 vl_First = r.a_ListInfo[0].v_IndexId;
  // The first entry decides for the whole indication: either it describes the OPL and PNN files,
  // or each entry goes to the zone code.
  const bool vl_Zones = vl_First != SPN_EF_OPL && vl_First != SPN_EF_PNN;
  for (u8 i = 0; i < n; ++i) {
    const t_acc_ListInfo& f = r.a_ListInfo[i];
    if (vl_Zones) {
      spn_ZoneListInfo(f.v_IndexId, f.v_NbRecords, f.v_RecordLength);
    } else if (f.v_IndexId == SPN_EF_PNN) {
      g.v_PnnRecordsNum = f.v_NbRecords;
      g.v_PnnRecordsLength = f.v_RecordLength;
    } else if (f.v_IndexId == SPN_EF_OPL) {
      g.v_OplRecordsNum = f.v_NbRecords;
      g.v_OplRecordsLength = f.v_RecordLength;
    }
  }
  return a_spn_Idle;
}
