// Phonebook commands (+CPBS, +CPBR, +CPBF, +CPBW, +CNUM): the storage
// information step, the requests to the phonebook supervisor and the call
// supervisor's emergency numbers, and the answers written from their
// replies. Long lists leave through the transmit buffer, one record asked
// for per answer.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "atpcmdtab.h"
#include "atp9param.h"
#include "dmn.h"
#include "hfda.h"
#include "spc.h"
#include "smpb.h"
#include "spvdiri.h"

// Runs the phonebook commands as a chain of requests and answers. A command first asks for the
// state of the selected store; the reply, in atp1_19DirListStatusCnf, sets the index limits below
// and then answers a test or read command or sends the real request. Records come back one at a
// time, and atp1_21DirReadCnf writes each and asks for the next until the limit or a refusal ends
// the list. The emergency store is answered from the call supervisor's numbers and the
// phone-memory store by its own process. Direct dialling takes the same path and finally turns
// itself into the ordinary dial command.
u16 v_atp_First = 1, v_atp_LastIndex = 1;

namespace {

constexpr u16 k_Last = ATP_RESULT_SIZE - 1;
enum : u16 { BLOCK_PHONEBOOK = 0x110C };
// RANGE walks from a start index, RECORD fetches one index, and NUMBER, NAME and TEXT search. The
// searches are sent with record 0xFFFF, as they have no index to start from.
enum : u8 {
  RESEARCH_NUMBER = 1, RESEARCH_NAME = 4, RESEARCH_TEXT = 5, RESEARCH_RECORD = 11, RESEARCH_RANGE = 13,
  ALPHABET_TEXT = 4,
};
enum : u8 { ALPHABET_UCS2 = 2, UCS2_80 = 0x80, UCS2_81 = 0x81, UCS2_82 = 0x82 };

using namespace atpparam;
// Is, only while a table command runs.
bool IsCommand(const char* pp_Name) { return Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is(pp_Name); }

// A decimal parameter; false when absent or not a number of at most 5 digits.
bool Number(u8 k, u32* pp_Value) { return Digits(k, 5, pp_Value); }

u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* pp_Text) { return atp3_PutText(pos, pp_Text); }
// The cut mark is cleared with each new answer, because Send turns it into the command's result.
u16 Header() {
  v_atp_ResultCut = 0;
  return atp3_214FillExtendedCmdResult(0);
}
// Sends a_atp_Result up to vp_End; 4 (ERROR) when the text was cut.
u8 Send(u16 vp_End) {
  atp3_200SendDataReq(vp_End);
  const u8 vl_Cut = v_atp_ResultCut;
  v_atp_ResultCut = 0;
  return vl_Cut != 0 ? ATP_ERROR : ATP_OK;
}

// Returns ATP_OK and not ATP_NO_FINAL_RESULT. In this code that means the request is on its way,
// and atp1_19DirListStatusCnf takes it as the sign to go on waiting; v_atp_ReturnState tells it
// apart from a finished command.
u8 Wait() {
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_OK;
}

template <class T>
void Request(u8 vp_To, t_OperationType vp_Op, T& rp_Record, u16 vp_Length = sizeof(T)) {
  // The message is built in a zeroed buffer, so bytes beyond T go out as 0. A length shorter than
  // T is raised to the size of T, and one above 256 sends nothing.
  alignas(8) u8 al_Buffer[256] = {};
  if (vp_Length > sizeof(al_Buffer) || sizeof(T) > sizeof(al_Buffer)) return;
  std::memcpy(al_Buffer, &rp_Record, sizeof(T));
  atp5_350Send(vp_To, vp_Op, al_Buffer, vp_Length < sizeof(T) ? static_cast<u16>(sizeof(T)) : vp_Length);
}

template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}

// The PC is reading or changing the handset's stores.
void SendSync() {
  // Two receivers are told: the MMI by message and the synchronising side by atp5_SendKvrplSync.
  // It is called before the requests that read ranges or change records.
  const t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_MMI, APPI_KVRPL_SYNC_IND, &sl_Ind, sizeof sl_Ind);
  atp5_SendKvrplSync();
}

// The selected phonebook's name; a block never written reads "SM".
void Selected(char pp_Name[3]) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_PHONEBOOK);
  pp_Name[0] = p != nullptr ? static_cast<char>(p[0]) : 0;
  pp_Name[1] = p != nullptr ? static_cast<char>(p[1]) : 0;
  pp_Name[2] = 0;
  // Just the first byte decides, so a zeroed block or a missing one gives SM and the callers get a
  // name of two letters.
  if (pp_Name[0] == 0) pp_Name[0] = 'S', pp_Name[1] = 'M';
}
bool SelectedIs(const char* pp_Name) {
  char al[3];
  Selected(al);
  return std::strcmp(al, pp_Name) == 0;
}

struct t_Book {
  const char* p_Name;
  u16 v_ListType;
};
// The value goes to the phonebook supervisor as the list type, except for ME and EN:
// atp3_22ReqStorageInfo and atp5_29DirectDialCommand recognise these two and ask other processes.
constexpr t_Book ka_Books[] = {{"SM", 0x0001}, {"FD", 0x0002}, {"ON", 0x0004}, {"DC", 0x0100},
                               {"RC", 0x0200}, {"MC", 0x0800}, {"ME", 0x2222}, {"EN", 0xFF00}};
enum : u16 { LIST_OWN = 0x0004, LIST_ME = 0x2222, LIST_EN = 0xFF00, LIST_UNKNOWN = 0xFFFF };

// The record's name as the converter takes it: alphabet 2 as a character
// count and big-endian UCS2, otherwise text (zero-ended).
u8 NameForPc(const t_spd_RecordAppi& rp_Record, u8* pp_Out, u16 vp_Size) {
  std::memset(pp_Out, 0, vp_Size);
  u8 al_Name[sizeof rp_Record.a_Name + 1] = {};
  std::memcpy(al_Name, rp_Record.a_Name, sizeof rp_Record.a_Name);
  // UCS2 names have three layouts, told by their first byte. 0x80 is followed by a count and two
  // bytes a character; 0x81 and 0x82 are compressed and are first converted to the plain layout.
  if (rp_Record.v_Alphabet == ALPHABET_UCS2 && al_Name[0] >= UCS2_80 && al_Name[0] <= UCS2_82) {
    u8 al_80[1 + sizeof rp_Record.a_Name];
    u16 vl_Chars;
    const u8* pl_Pairs;
    if (al_Name[0] == UCS2_80) {
      vl_Chars = al_Name[1];
      pl_Pairs = al_Name + 2;
      // The count is read from the card and may be wrong, so it is limited to the pairs the name
      // field can hold before anything is copied by it.
      if (vl_Chars > (sizeof rp_Record.a_Name - 2) / 2) vl_Chars = (sizeof rp_Record.a_Name - 2) / 2;
    } else {
      vl_Chars = upv5_2AllUcs2RecStrToUcs2RecStrType80(al_80, al_Name, sizeof al_80, sizeof rp_Record.a_Name);
      pl_Pairs = al_80 + 1;
      if (vl_Chars > (sizeof al_80 - 1) / 2) vl_Chars = (sizeof al_80 - 1) / 2;
    }
    // The count and its pairs must fit the caller's buffer. With the 64 bytes of FillName that
    // allows 31 characters, 63 bytes in all. The bytes 80 02 00 41 00 42 become 02 00 41 00 42.
    if (1u + 2u * vl_Chars > vp_Size) vl_Chars = static_cast<u16>((vp_Size - 1) / 2);
    pp_Out[0] = static_cast<u8>(vl_Chars);
    std::memcpy(pp_Out + 1, pl_Pairs, 2u * vl_Chars);
    return DMN_UCS2;
  }
  // No name: 0xFF bytes as the card leaves them.
  for (u16 k = 0; k < sizeof rp_Record.a_Name && al_Name[k] != 0; ++k)
    if (al_Name[k] == 0xFF) al_Name[k] = 0;
  // One byte is held back so that the text stays zero-ended, the buffer having been cleared at the
  // start.
  const size_t vl_Room = static_cast<size_t>(vp_Size) - 1;
  std::memcpy(pp_Out, al_Name, vl_Room < sizeof al_Name ? vl_Room : sizeof al_Name);
  return DMN_ASCII_IRV;
}

u16 FillNumber(u16 pos, const t_upv_PhoneNumber& rp_Number) {
  // The copy has one byte more than the field, so a number that fills the field is still ended.
  // Unwritten card bytes, 0xFF, become zeros, and an empty record gives an empty number.
  char al[sizeof rp_Number.a_PhoneNumber + 1] = {};
  std::memcpy(al, rp_Number.a_PhoneNumber, sizeof rp_Number.a_PhoneNumber);
  for (char& c : al)
    if (static_cast<u8>(c) == 0xFF) c = 0;
  return atp3_212ConvertMEToTE(pos, reinterpret_cast<const u8*>(al), 0);
}

u16 FillName(u16 pos, const t_spd_RecordAppi& rp_Record) {
  u8 al[64];
  const u8 vl_Alphabet = NameForPc(rp_Record, al, sizeof al);
  return atp3_212ConvertMEToTE(pos, al, vl_Alphabet);
}

}  // namespace

// Compares exactly, so letters from the PC have to be in upper case already; the callers see to
// that. LIST_UNKNOWN is the answer for a name outside the table.
u16 atp5_113GetListType(const char* pp_Name) {
  for (const t_Book& b : ka_Books)
    if (std::strcmp(b.p_Name, pp_Name) == 0) return b.v_ListType;
  return LIST_UNKNOWN;
}

// ---- +CPBS ----------------------------------------------------------------------------------

u8 atp5_9SetCPBSParameter() {
  if (!Has(0) || Param(0).v_ParamLength != 2) return ATP_ERROR;
  char al[3] = {static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(0).p_Param[0]))),
                static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(0).p_Param[1]))), 0};
  // The name is checked against the table before the block is touched, so a wrong store leaves the
  // old selection in place.
  if (atp5_113GetListType(al) == LIST_UNKNOWN) return ATP_ERROR;
  u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_PHONEBOOK);
  if (p == nullptr) return ATP_ERROR;
  p[0] = static_cast<u8>(al[0]);
  p[1] = static_cast<u8>(al[1]);
  hfd2_31SaveBlockNameInRamImage(BLOCK_PHONEBOOK, p);
  return ATP_OK;
}

// ---- Storage information ----------------------------------------------------------------------

u8 atp3_206SendListStatusReq(u16 vp_ListType) {
  t_spd_AppiListStatusReq sl_Req{};
  sl_Req.v_ListTypeOnAppi = vp_ListType;
  Request(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ, sl_Req);
  return Wait();
}

// First step of the commands that work on the selected store. Which process is asked decides which
// handler goes on: atp1_25EmergencyCnf for EN, atp1_19DirListStatusCnf for the supervisor's lists.
u8 atp3_22ReqStorageInfo() {
  char al[3];
  Selected(al);
  const u16 vl_Type = atp5_113GetListType(al);
  if (vl_Type == LIST_EN) {
    t_upv_AppiMsgHeader sl_Req{};
    Request(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_REQ, sl_Req);
    return Wait();
  }
  if (vl_Type == LIST_ME) return atp6_70SMPBStatusReq(SMPB_LT_PHONEBOOK);  // the phone-memory phonebook
  if (vl_Type == LIST_UNKNOWN) return atp5_117ReturnCMEError(3);
  return atp3_206SendListStatusReq(vl_Type);
}

// Own numbers are read from their own list whatever store is selected.
u8 atp5_28CNUMCommand() { return atp3_206SendListStatusReq(LIST_OWN); }

namespace {
// When first and total are equal one value is passed, so that a store with a single place is not
// shown as a range from 1 to 1.
u8 FillIndexList(u16* pp_Pos, u32 vp_First, u32 vp_Total) {
  *pp_Pos = vp_First == vp_Total ? atp3_203FillBracketedList(0, *pp_Pos, {vp_Total})
                                 : atp3_203FillBracketedList(0, *pp_Pos, {vp_First, vp_Total});
  return 0;
}
}  // namespace

// A store without places is answered with error 23. Otherwise the line is like "SM",12,250: name,
// used places, total.
u8 atp3_204FillSendCPBSReadRsp(u32 vp_Used, u32 vp_Total) {
  if (vp_Total == 0) return atp5_117ReturnCMEError(23);
  char al[3];
  Selected(al);
  u16 n = Put(Put(Put(Header(), '"'), al), "\",");
  return Send(atp3_201IntegerToAscii(vp_Total, atp3_211FillIntegerAndComa(vp_Used, n)));
}

u8 atp3_205FillSendCPBRTestRsp(u32 vp_First, u32 vp_Total, u32 vp_NumberLength, u32 vp_TextLength) {
  if (vp_Total == 0) return atp5_117ReturnCMEError(23);
  u16 n = Header();
  FillIndexList(&n, vp_First, vp_Total);
  n = atp3_211FillIntegerAndComa(vp_NumberLength, Put(n, ','));
  return Send(atp3_201IntegerToAscii(vp_TextLength, n));
}

u8 atp3_208FillSendCPBWTestRsp(u32 vp_First, u32 vp_Total, u32 vp_NumberLength, u32 vp_TextLength) {
  if (vp_Total == 0) return atp5_117ReturnCMEError(23);
  u16 n = Header();
  FillIndexList(&n, vp_First, vp_Total);
  n = atp3_211FillIntegerAndComa(vp_NumberLength, Put(n, ','));
  // The two types written here are the same two that atp5_26SetCPBWParameter accepts.
  n = atp3_201IntegerToAscii(vp_TextLength, Put(n, "(129,145),"));
  return atp3_231CrlfSendString(n);
}

// ---- Reading ----------------------------------------------------------------------------------

namespace {
void SendReadReq(t_OperationType vp_Op, u16 vp_ListType, u16 vp_Record, u8 vp_Research, u8 vp_Alphabet,
                 const char* pp_Searched) {
  t_spd_AppiReadReq sl_Req{};
  sl_Req.v_ListTypeOnAppi = vp_ListType;
  sl_Req.v_RecordId = vp_Record;
  sl_Req.v_ResearchType = vp_Research;
  sl_Req.v_Alphabet = vp_Alphabet;
  // A whole field is copied whatever the length of the text, so the caller's buffer has to be at
  // least as long as a_SearchedString. Null leaves the field zero, as range and single reads need
  // no text.
  if (pp_Searched != nullptr) std::memcpy(sl_Req.a_SearchedString, pp_Searched, sizeof sl_Req.a_SearchedString);
  Request(PROCESS_SPD, vp_Op, sl_Req, 140);
}
}  // namespace

// The name of a short message's address in the lists given (the card's
// and the fixed-dialling numbers first).
void atp1_140SearchAlphaInPhonebook(const char* pp_Number, u16 vp_ListType) {
  char al_Searched[sizeof t_spd_AppiReadReq{}.a_SearchedString] = {};
  // The number is cut to leave a closing zero. The rest of the array is zero as well, which suits
  // the full-field copy in SendReadReq.
  for (u8 k = 0; k + 1u < sizeof al_Searched && pp_Number[k] != 0; ++k) al_Searched[k] = pp_Number[k];
  SendReadReq(APPI_DIR_READ_REQ, vp_ListType, 0xFFFF, RESEARCH_NUMBER, ALPHABET_TEXT, al_Searched);
}

u16 atp1_FillPhonebookName(u16 pos, const t_spd_RecordAppi& rp_Record) { return FillName(pos, rp_Record); }

// Reads from record 1 as a range. Further records are fetched by atp1_21DirReadCnf up to
// v_atp_LastIndex, which the status reply has just set.
void atp3_210FillCnumCmd() {
  SendReadReq(APPI_DIR_READ_REQ, LIST_OWN, 1, RESEARCH_RANGE, ALPHABET_TEXT, nullptr);
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
}

// The next read must repeat the kind of the first one: a text search with the same text for +CPBF,
// a range for the others. The search text comes back in each answer, so none is stored here.
void atp1_125DirReadNextReq(u16 vp_Record, const char* pp_Searched, u8 vp_Alphabet, u16 vp_ListType) {
  if (IsCommand("CPBF"))
    SendReadReq(APPI_DIR_READ_NEXT_REQ, vp_ListType, vp_Record, RESEARCH_TEXT, vp_Alphabet, pp_Searched);
  else
    SendReadReq(APPI_DIR_READ_NEXT_REQ, vp_ListType, vp_Record, RESEARCH_RANGE, vp_Alphabet, nullptr);
}

u8 atp5_24SetCPBRParameter(u32 vp_Entries) {
  u32 vl_First, vl_Second;
  if (!Number(0, &vl_First)) return atp5_117ReturnCMEError(21);
  u32 vl_Last = vl_First;
  if (Has(1)) {
    if (!Number(1, &vl_Second)) return atp5_117ReturnCMEError(21);
    // v_atp_LastIndex still holds the store's last used record, set by the status reply. A wider
    // range is cut to it: 1,250 with last record 40 reads 1 to 40, while 50,60 becomes 50 to 40
    // and is refused with 21.
    vl_Last = vl_Second < v_atp_LastIndex ? vl_Second : v_atp_LastIndex;
  }
  if (vl_First < 1 || vl_First > vl_Last || vl_Last > vp_Entries) return atp5_117ReturnCMEError(21);
  // From here the two variables hold the range asked for and no longer the store's, which is how
  // atp1_21DirReadCnf knows where to stop.
  v_atp_First = static_cast<u16>(vl_First);
  v_atp_LastIndex = static_cast<u16>(vl_Last);
  char al[3];
  Selected(al);
  SendSync();
  SendReadReq(APPI_DIR_READ_REQ, atp5_113GetListType(al), v_atp_First, Has(1) ? RESEARCH_RANGE : RESEARCH_RECORD,
              ALPHABET_TEXT, nullptr);
  return Wait();
}

u8 atp5_25SetCPBFParameter(u32 vp_MaxText) {
  if (!Has(0)) return ATP_ERROR;
  // The length is checked in the PC's characters; the conversion then has its own limit, the size
  // of al_Text, and its failure gives a plain error.
  if (Param(0).v_ParamLength > vp_MaxText) return atp5_117ReturnCMEError(24);
  u8 al_Text[42];
  u8 vl_Format = 0;
  if (atp1_135CharSetConvertTEtoME(al_Text, &vl_Format, reinterpret_cast<const u8*>(Param(0).p_Param),
                                   Param(0).v_ParamLength, ATP_PURPOSE_PHONEBOOK, sizeof al_Text) != 0)
    return ATP_ERROR;
  char al[3];
  Selected(al);
  SendReadReq(APPI_DIR_READ_REQ, atp5_113GetListType(al), 0xFFFF, RESEARCH_TEXT, ALPHABET_TEXT,
              reinterpret_cast<const char*>(al_Text));
  return Wait();
}

// The junction of this code: test and read commands are answered from the figures in the reply,
// while set commands continue with a request. A continued command leaves by returning
// a_atp_SpvWait; whatever reaches the end is finished.
const t_OperationDescriptor* atp1_19DirListStatusCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spd_AppiListStatusCnf>(pp_Object);
  // The PC is told one less than the supervisor allows, with zero kept from wrapping round to a
  // huge number.
  const u32 n = c.v_PhoneNumberLengthAllowed != 0 ? c.v_PhoneNumberLengthAllowed - 1u : 0u;
  u32 v;
  if (Cmd().v_CommandType == ATP_KIND_SET && Cmd().v_NumberOfParam == 1 && Number(0, &v) && v > c.v_LastInList) {
    atp1_CmeResult(21);
    return a_atp_Idle;
  }
  v_atp_First = c.v_FirstInList;
  v_atp_LastIndex = c.v_LastInList;
  u8 vl_Result = ATP_OK;
  const bool vl_Set = Cmd().v_CommandType == ATP_KIND_SET, vl_Test = Cmd().v_CommandType == ATP_KIND_TEST;
  if (IsCommand("CNUM") && vl_Set) {
    atp3_210FillCnumCmd();
    return a_atp_SpvWait;
  }
  if (IsCommand("D>")) {
    vl_Result = atp5_47FillDirectDiallingCmd(c.v_NbTotalRecordInListSIM, c.v_NameLength);
    if (vl_Result == ATP_OK) return a_atp_SpvWait;
  }
  if (IsCommand("CPBF") && vl_Test) {
    vl_Result = Send(atp3_201IntegerToAscii(c.v_NameLength, atp3_211FillIntegerAndComa(n, Header())));
  } else if (IsCommand("CPBF") && vl_Set) {
    vl_Result = atp5_25SetCPBFParameter(c.v_NameLength);
    if (vl_Result == ATP_OK) return a_atp_SpvWait;
  } else if (IsCommand("CPBR") && vl_Test) {
    vl_Result = atp3_205FillSendCPBRTestRsp(1, c.v_NbTotalRecordInListSIM, n, c.v_NameLength);
  } else if (IsCommand("CPBR") && vl_Set) {
    // A range asked of an empty store is no error: vl_Result stays ATP_OK and the command ends
    // without a line.
    if (c.v_NbFullRecordInList != 0) {
      vl_Result = atp5_24SetCPBRParameter(c.v_NbTotalRecordInListSIM);
      if (vl_Result == ATP_OK) return a_atp_SpvWait;
    }
  } else if (IsCommand("CPBS") && Cmd().v_CommandType == ATP_KIND_READ) {
    vl_Result = atp3_204FillSendCPBSReadRsp(c.v_NbFullRecordInList, c.v_NbTotalRecordInListSIM);
  } else if (IsCommand("CPBW") && vl_Test) {
    vl_Result = atp3_208FillSendCPBWTestRsp(1, c.v_NbTotalRecordInListSIM, n, c.v_NameLength);
  } else if (IsCommand("CPBW") && vl_Set) {
    vl_Result = atp5_26SetCPBWParameter(c.v_NbTotalRecordInListSIM, c.v_PhoneNumberLengthAllowed, c.v_NameLength);
    if (vl_Result == ATP_OK) return a_atp_SpvWait;
  }
  v_atp_ReturnState = ATP_RET_DONE;
  // The error type may have been set to CME by atp5_117ReturnCMEError in the step called above. It
  // is used once and put back to plain, or a later plain error would be written with a number.
  if (vl_Result != ATP_NO_FINAL_RESULT) atp1_102SendResult(vl_Result, v_atp_ErrorType);
  v_atp_ErrorType = ATP_ERR_PLAIN;
  return a_atp_Idle;
}

// +CNUM entry: name, number, type and, with a bearer, speed and service.
u16 atp1_120FillCnumResult(u16 pos, const t_spd_RecordAppi& rp_Record) {
  pos = Put(FillName(pos, rp_Record), ',');
  pos = Put(FillNumber(pos, rp_Record.s_PhoneNum), ',');
  pos = atp3_201IntegerToAscii(rp_Record.s_PhoneNum.v_TonNpi, pos);
  const t_upv_Bc& b = rp_Record.s_Bearer;
  // Length 0 or 0xFF means that no bearer is stored, and the entry ends after the type. The length
  // is then limited to the array, as it comes from the record.
  if (b.v_Length == 0 || b.v_Length == 0xFF) return pos;
  pos = Put(pos, ',');
  const u8 vl_Length = b.v_Length > sizeof b.a_Contents ? static_cast<u8>(sizeof b.a_Contents) : b.v_Length;
  // The low three bits choose the branch: 1 is digital, 2 and 3 take the analogue speeds, and
  // other values are answered with service 4.
  const u8 vl_Itc = b.a_Contents[0] & 0x07;
  // A description too short to hold the speed, or a speed code not listed, leaves the field empty,
  // but its comma is still written so that the service keeps its place.
  if (vl_Length > 4) {
    const bool vl_Digital = vl_Itc == 1;
    switch (b.a_Contents[3] & 0x0F) {
      case 3: pos = atp3_201IntegerToAscii(vl_Digital ? 68 : 4, pos); break;
      case 4: pos = atp3_201IntegerToAscii(vl_Digital ? 70 : 6, pos); break;
      case 5: pos = atp3_201IntegerToAscii(vl_Digital ? 71 : 7, pos); break;
      default: break;
    }
  }
  pos = Put(pos, ',');
  if (vl_Itc != 1 && vl_Itc != 2 && vl_Itc != 3) return atp3_201IntegerToAscii(4, pos);
  if (vl_Itc == 3) return atp3_201IntegerToAscii(5, pos);
  const bool vl_Bit1 = vl_Length > 2 && (b.a_Contents[2] & 0x01) != 0;
  const bool vl_Bit4 = (b.a_Contents[0] & 0x08) != 0;
  // Two bits select the service. With length 5, first byte 0x89, an odd third byte and 3 in the
  // low bits of the fourth, the added text is ,68,2,0; with first byte 0xA2 it is ,4,0,1.
  const u32 vl_Service = vl_Bit1 ? (vl_Bit4 ? 2 : 0) : (vl_Bit4 ? 3 : 1);
  pos = Put(atp3_201IntegerToAscii(vl_Service, pos), ',');
  return atp3_201IntegerToAscii(vl_Itc == 1 ? 0 : 1, pos);
}

const t_OperationDescriptor* atp1_DirectDialRead(const t_spd_RecordAppi& rp_Record);
const t_OperationDescriptor* atp1_DirectDialEmergency(const char* pp_Numbers, u32 vp_Count, u32 vp_Size);

const t_OperationDescriptor* atp1_21DirReadCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spd_AppiReadCnf>(pp_Object);
  // The same reply type serves several askers. A name wanted for a short message goes first, then
  // direct dialling, and a reply that belongs to none of the commands listed is ignored.
  if (atp1_SmsNameAwaited()) return atp1_SmsNameAnswer(&c.s_Record);
  if (IsCommand("D>")) return atp1_DirectDialRead(c.s_Record);
  if (!IsCommand("CPBR") && !IsCommand("CPBF") && !IsCommand("CNUM")) return nullptr;  // not a phonebook command's read
  bool vl_Written = false;
  // A record beyond the limit is not shown. In a range it can be the first used one after the
  // asked end, since the supervisor may skip empty places.
  if (c.v_RecordIdPhysical <= v_atp_LastIndex) {
    u16 n = Header();
    if (IsCommand("CNUM")) {
      n = atp1_120FillCnumResult(n, c.s_Record);
    } else {
      n = Put(atp3_211FillIntegerAndComa(c.v_RecordIdPhysical, n), "");
      n = Put(FillNumber(n, c.s_Record.s_PhoneNum), ',');
      n = Put(atp3_201IntegerToAscii(c.s_Record.s_PhoneNum.v_TonNpi, n), ',');
      n = FillName(n, c.s_Record);
    }
    v_atp_ResultCut = 0;
    atp1_153MisDatatoSendReq(n);
    vl_Written = true;
  }
  // A range ends at its limit. A search has no such end, as its records do not come in index
  // order, and so runs until atp1_22DirReadErr.
  if (!IsCommand("CPBF") && c.v_RecordIdPhysical >= v_atp_LastIndex) {
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);  // held while the buffer drains
    p_atp_StateAfterOverflow = nullptr;
    return vl_Written ? a_atp_Overflow : a_atp_Idle;
  }
  char al_Searched[sizeof c.a_SearchedString];
  std::memcpy(al_Searched, c.a_SearchedString, sizeof al_Searched);
  if (IsCommand("CPBR") || IsCommand("CNUM")) SendSync();
  // The search goes on from the alphabetical place of the record and the range from its physical
  // one; mixing them would skip or repeat entries.
  atp1_125DirReadNextReq(IsCommand("CPBF") ? c.v_RecordIdAlpha : c.v_RecordIdPhysical, al_Searched, c.v_Alphabet,
                         c.v_ListTypeOnAppi);
  if (!vl_Written) return nullptr;
  // The next read is already asked for, so after the buffer has drained the machine has to return
  // to waiting. A state set earlier by someone else is kept.
  if (p_atp_StateAfterOverflow == nullptr) p_atp_StateAfterOverflow = a_atp_SpvWait;
  return a_atp_Overflow;
}

// A refused read ends a range or a search with OK.
const t_OperationDescriptor* atp1_22DirReadErr(t_RtkObject* pp_Object) {
  if (atp1_SmsNameAwaited()) {
    const auto e = Body<t_spd_AppiReadErr>(pp_Object);
    // The name search may have further lists to try. Only when no retry was started is the message
    // shown without a name, which the null record says.
    if (atp1_SmsNameRetry(e.v_Cause, e.v_ListTypeOnAppi, e.a_SearchedString)) return nullptr;
    return atp1_SmsNameAnswer(nullptr);
  }
  if (IsCommand("D>")) {
    const auto e = Body<t_atp_CauseBody>(pp_Object);
    atp1_CmeResult(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
    return a_atp_Idle;
  }
  if (!IsCommand("CPBR") && !IsCommand("CPBF") && !IsCommand("CNUM")) return nullptr;
  atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  return a_atp_Idle;
}

const t_OperationDescriptor* atp1_20DirListStatusErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_atp_CauseBody>(pp_Object);
  atp1_CmeResult(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
  return a_atp_Idle;
}

// ---- Emergency numbers ("EN") -------------------------------------------------------------------

void atp5_114SendCPBRResponse(u32 vp_Index, const char* pp_Number, u32 vp_Type) {
  u16 n = atp3_211FillIntegerAndComa(vp_Index, Header());
  n = Put(atp3_212ConvertMEToTE(n, reinterpret_cast<const u8*>(pp_Number), 0), ',');
  n = Put(atp3_201IntegerToAscii(vp_Type, n), ",\"\"");
  atp3_231CrlfSendString(n);
}

const t_OperationDescriptor* atp1_25EmergencyCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spc_AppiEmergencyNumbersCnf>(pp_Object);
  char al_Numbers[SPC_NB_EMERGENCY][SPC_EMERGENCY_TEXT + 1] = {};
  u32 vl_Count = 0;
  // Numbers are copied into rows with a closing zero, and the first empty or 0xFF row ends the
  // list, so vl_Count is the number of usable rows at the front.
  for (; vl_Count < SPC_NB_EMERGENCY; ++vl_Count) {
    std::memcpy(al_Numbers[vl_Count], c.a_EmergencyNumbersList[vl_Count].a_EmergencyNumber, SPC_EMERGENCY_TEXT);
    if (al_Numbers[vl_Count][0] == 0 || static_cast<u8>(al_Numbers[vl_Count][0]) == 0xFF) break;
  }
  // Same ending as in atp1_19DirListStatusCnf: the error type left by a called function is used
  // and then returned to plain.
  const auto Done = [](u8 vp_Result) {
    atp1_102SendResult(vp_Result, v_atp_ErrorType);
    v_atp_ErrorType = ATP_ERR_PLAIN;
    return a_atp_Idle;
  };
  if (vl_Count == 0) return atp1_CmeResult(21), a_atp_Idle;
  if (IsCommand("D>")) return atp1_DirectDialEmergency(al_Numbers[0], vl_Count, sizeof al_Numbers[0]);
  const u8 vl_Kind = Cmd().v_CommandType;
  if (vl_Kind != ATP_KIND_SET) {
    u8 r = ATP_OK;
    // Six is the number of places and of digits given for this store, and the text length is 0
    // because these entries have no names.
    if (IsCommand("CPBF")) r = Send(Put(Header(), "6,0"));
    if (IsCommand("CPBR")) r = atp3_205FillSendCPBRTestRsp(1, vl_Count, 6, 0);
    if (IsCommand("CPBS")) r = atp3_204FillSendCPBSReadRsp(vl_Count, 6);
    if (IsCommand("CPBW")) r = atp3_208FillSendCPBWTestRsp(1, 6, 6, 0);
    return Done(r);
  }
  if (IsCommand("CPBR")) {
    u32 vl_First, vl_Last;
    if (!Number(0, &vl_First) || vl_First < 1 || vl_First > vl_Count) return atp1_CmeResult(21), a_atp_Idle;
    vl_Last = vl_First;
    if (Has(1) && !Number(1, &vl_Last)) return atp1_CmeResult(21), a_atp_Idle;
    v_atp_First = static_cast<u16>(vl_First);
    v_atp_LastIndex = static_cast<u16>(vl_Last);
    // The end may lie beyond the numbers present, but not beyond place 6. With two numbers, 1,6
    // lists both and ends with OK, 1,7 gives 21, and so does a start at 3.
    if (vl_Last < vl_First || vl_Last >= 7) return atp1_CmeResult(21), a_atp_Idle;
    for (u32 k = vl_First; k <= vl_Last && k <= vl_Count; ++k) atp5_114SendCPBRResponse(k, al_Numbers[k - 1], 129);
    return Done(ATP_OK);
  }
  // Searching in or writing to this store is not offered; such set commands get error 3.
  return atp1_CmeResult(3), a_atp_Idle;
}

// ---- Writing ----------------------------------------------------------------------------------

namespace {
// UTF-8 to UCS2 characters; false on a malformed sequence or a character
// beyond the basic plane.
bool Utf8ToUcs2(const u8* p, u16 n, u16* pp_Out, u16 vp_Max, u16* pp_Count) {
  // The lead byte tells how many bytes follow and which of its bits count: C3 A9 gives 3, then 3
  // shifted by six plus 0x29, that is 0xE9. Four-byte sequences are refused, as their characters
  // do not fit 16 bits.
  u16 k = 0;
  for (u16 i = 0; i < n;) {
    u32 c = p[i];
    u8 vl_More = 0;
    if (c < 0x80) vl_More = 0;
    else if ((c & 0xE0) == 0xC0) c &= 0x1F, vl_More = 1;
    else if ((c & 0xF0) == 0xE0) c &= 0x0F, vl_More = 2;
    else return false;
    // Checked before the following bytes are read, so a sequence cut off at the end of the text is
    // not read past it.
    if (i + vl_More >= n) return false;
    for (u8 j = 1; j <= vl_More; ++j) {
      if ((p[i + j] & 0xC0) != 0x80) return false;
      c = c << 6 | (p[i + j] & 0x3F);
    }
    // Refuses a character written with more bytes than it needs and the surrogate values, neither
    // of which is valid UTF-8.
    if ((vl_More == 1 && c < 0x80) || (vl_More == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)))) return false;
    if (k >= vp_Max) return false;
    pp_Out[k++] = static_cast<u16>(c);
    i = static_cast<u16>(i + 1 + vl_More);
  }
  *pp_Count = k;
  return true;
}
}  // namespace

u8 atp5_111WriteNewEntry(u16 vp_ListType, u8 vp_Record, const char* pp_Number, u8 vp_Type, u32 vp_MaxText) {
  t_spd_AppiSaveReq sl_Req{};
  sl_Req.v_ListTypeOnAppi = vp_ListType;
  sl_Req.v_RecordIdPhysical = vp_Record;
  t_spd_RecordAppi& r = sl_Req.s_Record;
  // The date field is marked as unwritten with 0xFF except for its first byte, which is 0.
  std::memset(r.a_Datation, 0xFF, sizeof r.a_Datation);
  r.a_Datation[0] = 0;
  // The request was zeroed and the copy stops one byte before the end of the field, so the number
  // stays zero-ended.
  std::strncpy(r.s_PhoneNum.a_PhoneNumber, pp_Number, sizeof r.s_PhoneNum.a_PhoneNumber - 1);
  r.s_PhoneNum.v_TonNpi = vp_Type;
  // Type 255 stands for a type the PC did not give, and the configuration byte is 0 then.
  r.s_PhoneNum.v_Config = vp_Type == 255 ? 0 : 0xFF;
  upv3_72ResetBearer(&r.s_Bearer);
  if (Has(3)) {
    const u8* t = reinterpret_cast<const u8*>(Param(3).p_Param);
    const u16 n = Param(3).v_ParamLength;
    // One byte of 0x80 or more is enough to treat the whole name as UTF-8 and store it as UCS2. An
    // empty name counts as plain text.
    bool vl_Ascii = true;
    for (u16 k = 0; k < n; ++k) vl_Ascii = vl_Ascii && t[k] < 0x80;
    if (vl_Ascii) {
      // Text as the supervisor takes it: it writes the card's alphabet.
      if (n >= sizeof r.a_Name) return atp5_117ReturnCMEError(24);
      r.v_Alphabet = ALPHABET_TEXT;
      std::memcpy(r.a_Name, t, n);
    } else {
      u16 al_Chars[sizeof r.a_Name];
      u16 vl_Count = 0;
      if (!Utf8ToUcs2(t, n, al_Chars, sizeof r.a_Name, &vl_Count)) return atp5_117ReturnCMEError(25);
      // 0x80, the count, two bytes a character: what fits the card's field.
      if (2u + 2u * vl_Count > sizeof r.a_Name || 1u + 2u * vl_Count > vp_MaxText) return atp5_117ReturnCMEError(24);
      r.v_Alphabet = ALPHABET_UCS2;
      r.a_Name[0] = static_cast<char>(UCS2_80);
      r.a_Name[1] = static_cast<char>(vl_Count);
      for (u16 k = 0; k < vl_Count; ++k) {
        // High byte first, the order in which NameForPc reads the pairs back.
        r.a_Name[2 + 2 * k] = static_cast<char>(al_Chars[k] >> 8);
        r.a_Name[3 + 2 * k] = static_cast<char>(al_Chars[k]);
      }
    }
  } else {
    r.v_Alphabet = ALPHABET_TEXT;
  }
  SendSync();
  Request(PROCESS_SPD, APPI_DIR_SAVE_REQ, sl_Req, 132);
  return Wait();
}

// Runs after the status reply, which supplies the limits. Everything is checked before a request
// leaves, so a refused command changes no record.
u8 atp5_26SetCPBWParameter(u32 vp_Entries, u32 vp_NumberLength, u32 vp_MaxText) {
  if (SelectedIs("EN")) return ATP_ERROR;
  if (Cmd().v_NumberOfParam > 4) return ATP_ERROR;
  if (Has(3) && Param(3).v_ParamLength > vp_MaxText) return atp5_117ReturnCMEError(24);
  // 255 is kept when the PC gives no type; atp5_111WriteNewEntry uses it to set the configuration
  // byte.
  u32 vl_Type = 255;
  if (Has(2) && (!Number(2, &vl_Type) || (vl_Type != 129 && vl_Type != 145))) return atp5_117ReturnCMEError(3);
  char al_Number[44] = {};
  if (Has(1)) {
    if (Param(1).v_ParamLength > vp_NumberLength || Param(1).v_ParamLength >= sizeof al_Number)
      return atp5_117ReturnCMEError(26);
    for (u8 k = 0; k < Param(1).v_ParamLength; ++k)
      if (!atp4_104IsPhonenum(static_cast<u8>(Param(1).p_Param[k]))) return atp5_117ReturnCMEError(27);
    std::memcpy(al_Number, Param(1).p_Param, Param(1).v_ParamLength);
  }
  char al[3];
  Selected(al);
  const u16 vl_List = atp5_113GetListType(al);
  u32 vl_Index = 0;
  if (Has(0)) {
    if (!Number(0, &vl_Index) || vl_Index == 0 || vl_Index > vp_Entries) return atp5_117ReturnCMEError(21);
    // An index with neither number nor name is the request to delete that record. Without an index
    // nothing can be deleted, and the entry is written with record number 0.
    if (!Has(1) && !Has(3)) {
      t_spd_AppiDeleteReq sl_Req{};
      sl_Req.v_ListTypeOnAppi = vl_List;
      sl_Req.v_RecordIdPhysical = static_cast<u8>(vl_Index);
      SendSync();
      Request(PROCESS_SPD, APPI_DIR_DELETE_REQ, sl_Req, 16);
      return Wait();
    }
  }
  return atp5_111WriteNewEntry(vl_List, static_cast<u8>(vl_Index), al_Number, static_cast<u8>(vl_Type), vp_MaxText);
}

// Save and delete answers.
const t_OperationDescriptor* atp1_DirSaveCnf(t_RtkObject*) {
  atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  return a_atp_Idle;
}
// A deletion that names no record deleted nothing.
const t_OperationDescriptor* atp1_DirDeleteCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spd_AppiDeleteCnf>(pp_Object);
  // 0xFFFF in place of an alphabetical position says that no record was removed, so the PC gets
  // error 21 and not OK.
  if (c.v_RecordIdAlpha == 0xFFFF) {
    atp1_CmeResult(21);
    return a_atp_Idle;
  }
  atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  return a_atp_Idle;
}
const t_OperationDescriptor* atp1_DirRecordErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_atp_CauseBody>(pp_Object);
  atp1_CmeResult(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
  return a_atp_Idle;
}

// ---- Direct dial from a phonebook (D>) -------------------------------------------------------

namespace {
// Keeps the chosen list between the command and the status reply, as the store named in D> may
// differ from the one selected with +CPBS.
u16 v_DialList = 0x0001;

// The parameter that names the entry: the second when a store is named.
u8 EntryParam() { return Cmd().v_NumberOfParam >= 2 ? 1 : 0; }

// The number becomes the dial command's only parameter and the dial runs.
const t_OperationDescriptor* Dial(const char* pp_Number) {
  // The parameters are replaced before the command is switched, since the dial handler reads the
  // number from them as if the PC had typed it.
  atp1_121GetPhoneNumber(pp_Number);
  t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  r.v_CurrentCommand = ATP_ROW_D;
  std::strcpy(r.a_Command, "D");
  // The steps before left this at ATP_RET_SPV_WAIT. Without the reset a dial handler that ends at
  // once would be taken for one that waits.
  v_atp_ReturnState = ATP_RET_DONE;
  const t_atp_Handler pl_Dial = as_atp_Function[a_atp_CommandList[ATP_ROW_D].v_FunctionIndex].ar_Function[0];
  const u8 vl_Result = pl_Dial != nullptr ? pl_Dial() : static_cast<u8>(ATP_ERROR);
  if (v_atp_ReturnState == ATP_RET_BLOCKED) return a_atp_Blocked;
  if (v_atp_ReturnState == ATP_RET_SPV_WAIT) return a_atp_SpvWait;
  if (vl_Result != ATP_NO_FINAL_RESULT) atp1_102SendResult(vl_Result, v_atp_ErrorType);
  v_atp_ErrorType = ATP_ERR_PLAIN;
  return a_atp_Idle;
}
}  // namespace

void atp1_121GetPhoneNumber(const char* pp_Number) {
  char al[sizeof(t_upv_PhoneNumber::a_PhoneNumber) + 1] = {};
  // The number is copied before the structure is freed, so a caller may pass a pointer into the
  // old parameters. Longer numbers are cut to the field's size.
  std::strncpy(al, pp_Number, sizeof al - 1);
  atp4_0FreeStructure();
  atp4_2StoreParameter(al, static_cast<u16>(std::strlen(al)), false, ATP_PARAM_BARE);
}

u16 atp1_122CheckEmergencyRecord(u32 vp_Count) {
  u32 v;
  // With a store named, the second parameter has to be a place from 1 to vp_Count; 0xFFFF reports
  // anything else. With one parameter the same holds for the first, which must begin with a digit.
  if (Cmd().v_NumberOfParam >= 2) return Number(1, &v) && v >= 1 && v <= vp_Count ? static_cast<u16>(v) : 0xFFFF;
  if (Has(0) && atp4_103IsDigit(static_cast<u8>(Param(0).p_Param[0])) && Number(0, &v) && v >= 1 && v <= vp_Count)
    return static_cast<u16>(v);
  return 0xFFFF;
}

bool atp9_IsDirectDial() { return IsCommand("D>"); }

u8 atp5_29DirectDialCommand() {
  char al[3];
  Selected(al);
  // Two parameters name a store and an entry, and the store is used for this call without changing
  // the selection. A single parameter is looked up in the selected store.
  if (Cmd().v_NumberOfParam >= 2) {
    if (Param(0).v_ParamLength != 2) return atp5_117ReturnCMEError(22);
    al[0] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(0).p_Param[0])));
    al[1] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(0).p_Param[1])));
  }
  v_DialList = atp5_113GetListType(al);
  if (v_DialList == LIST_UNKNOWN) return atp5_117ReturnCMEError(22);
  // The entry itself is not checked here, because the number of emergency entries is known only
  // with the reply.
  if (v_DialList == LIST_EN) {
    t_upv_AppiMsgHeader sl_Req{};
    Request(PROCESS_SPC, APPI_CALL_EMERGENCY_NUMBERS_REQ, sl_Req);
    return Wait();
  }
  if (v_DialList == LIST_ME) {
    // By location only: the phone-memory store has no search by name here.
    if (!Has(EntryParam()) || !atp4_103IsDigit(static_cast<u8>(Param(EntryParam()).p_Param[0])))
      return atp9_NotLanded();
    return atp6_70SMPBStatusReq(SMPB_LT_PHONEBOOK);
  }
  return atp3_206SendListStatusReq(v_DialList);
}

u8 atp5_47FillDirectDiallingCmd(u32 vp_Entries, u32 vp_MaxText) {
  const u8 k = EntryParam();
  if (!Has(k)) return atp5_117ReturnCMEError(21);
  // The first character decides: a digit means a place in the store, anything else a name to
  // search for. So a name that starts with a digit is not found this way.
  if (atp4_103IsDigit(static_cast<u8>(Param(k).p_Param[0]))) {
    u32 v;
    if (!Number(k, &v) || v == 0 || v > vp_Entries) return atp5_117ReturnCMEError(21);
    SendReadReq(APPI_DIR_READ_REQ, v_DialList, static_cast<u16>(v), RESEARCH_RECORD, ALPHABET_TEXT, nullptr);
    return Wait();
  }
  if (Param(k).v_ParamLength > vp_MaxText) return atp5_117ReturnCMEError(24);
  u8 al_Text[42];
  u8 vl_Format = 0;
  if (atp1_135CharSetConvertTEtoME(al_Text, &vl_Format, reinterpret_cast<const u8*>(Param(k).p_Param),
                                   Param(k).v_ParamLength, ATP_PURPOSE_PHONEBOOK, sizeof al_Text) != 0)
    return ATP_ERROR;
  // Searches by name and not by text as +CPBF does. The first record returned is dialled by
  // atp1_DirectDialRead, which asks for no further one.
  SendReadReq(APPI_DIR_READ_REQ, v_DialList, 0xFFFF, RESEARCH_NAME, ALPHABET_TEXT,
              reinterpret_cast<const char*>(al_Text));
  return Wait();
}

const t_OperationDescriptor* atp1_DirectDialRead(const t_spd_RecordAppi& rp_Record) {
  char al[sizeof rp_Record.s_PhoneNum.a_PhoneNumber + 1] = {};
  std::memcpy(al, rp_Record.s_PhoneNum.a_PhoneNumber, sizeof rp_Record.s_PhoneNum.a_PhoneNumber);
  for (char& c : al)
    if (static_cast<u8>(c) == 0xFF) c = 0;
  // A record without a number cannot be dialled, and is refused with 22 before the parameters are
  // replaced.
  if (al[0] == 0) {
    atp1_CmeResult(22);
    return a_atp_Idle;
  }
  return Dial(al);
}

const t_OperationDescriptor* atp1_DirectDialEmergency(const char* pp_Numbers, u32 vp_Count, u32 vp_Size) {
  const u16 k = atp1_122CheckEmergencyRecord(vp_Count);
  if (k == 0xFFFF) {
    atp1_CmeResult(21);
    return a_atp_Idle;
  }
  // Places count from 1 and the numbers lie in rows of vp_Size bytes, so place 2 starts vp_Size
  // bytes after the first row.
  return Dial(pp_Numbers + (k - 1) * vp_Size);
}

// Entry for a caller that already holds the number as zero-ended text. It keeps the rule of the
// other two paths that an empty number is not passed to Dial.
const t_OperationDescriptor* atp1_DirectDialNumber(const char* pp_Number) {
  if (pp_Number[0] == 0) {
    atp1_CmeResult(22);
    return a_atp_Idle;
  }
  return Dial(pp_Number);
}
