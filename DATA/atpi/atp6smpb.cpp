// The phone-memory phonebook ("ME") over +CPBS, +CPBR and +CPBW: the
// store's card count, the cards read one by one, a card written (always as
// a new card) or deleted, through the phone-memory phonebook store.
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "phonebook.h"
#include "phonebook.h"
#include "smpb.h"
#include "unicode.h"

namespace {

using namespace atpparam;

// ME_SIZE caps the count taken from the store and is the total that +CPBS and the +CPBR test
// report. ME_NOTE_CHARS also sizes the buffer in TakeUcs2, so no limit passed there may be larger
// than it.
enum : u16 { ME_SIZE = 300, ME_NAME_CHARS = 20, ME_NOTE_CHARS = 50 };
// The number types are values for the upper four bits of a type byte: TakeNumber shifts them, so 4
// is stored as 0x40, 6 as 0x60 and 7 as 0x70.
enum : u8 { RESEARCH_POSITION = 2, TYPE_NUMBER_1 = 4, TYPE_NUMBER_2 = 6, TYPE_NUMBER_3 = 7 };

// Save and delete confirmations also adjust it, so it stays in step without a new status.
// ReadRange and D> use it as the highest valid index.
u16 v_Count;               // cards in the store, from its last status
// v_Next is the card whose answer is awaited. It moves on only after that card has been printed,
// and ReadRange guarantees 1 <= v_Next <= v_LastIndex <= v_Count at the start.
u16 v_Next, v_LastIndex;   // AT indexes of the read under way

// The range test comes first, so Is runs only while the current command number is below
// ATP_NB_COMMANDS. Answers can then be checked even when no valid command is current.
bool IsCommand(const char* pp_Name) { return Cmd().v_CurrentCommand < ATP_NB_COMMANDS && Is(pp_Name); }
bool Number(u8 k, u32* pp_Value) { return Digits(k, 5, pp_Value); }
u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* pp_Text) { return atp3_PutText(pos, pp_Text); }
// Starts a result line and returns the position where its text continues. The cut flag is cleared
// here so that an earlier line that was cut does not mark this one.
u16 Header() {
  v_atp_ResultCut = 0;
  return atp3_214FillExtendedCmdResult(0);
}

template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}

// Ends the command and returns the idle state. The error type goes back to plain only after the
// result has been sent, because atp1_102SendResult is given it; ATP_NO_FINAL_RESULT sends nothing.
const t_OperationDescriptor* Final(u8 vp_Result) {
  v_atp_ReturnState = ATP_RET_DONE;
  if (vp_Result != ATP_NO_FINAL_RESULT) atp1_102SendResult(vp_Result, v_atp_ErrorType);
  v_atp_ErrorType = ATP_ERR_PLAIN;
  return a_atp_Idle;
}
const t_OperationDescriptor* Cme(u16 vp_Error) {
  atp1_CmeResult(vp_Error);
  return a_atp_Idle;
}

// The PC is reading or changing the store.
void Sync() {
  const t_MsgHeader sl_Ind{};
  // The message is a bare header: its operation code is all the information it carries. The MMI is
  // told first, then the environment.
  atp5_350Send(PROCESS_MMI, APPI_KVRPL_SYNC_IND, &sl_Ind, sizeof sl_Ind);
  atp5_SendKvrplSync();
}

// Asks for one card. The AT index is turned into the store's own record id here, so callers deal
// in AT indexes only. The answer arrives in atp6_75SMPB_CPBRSetCnf or atp6_76SMPB_CPBRSetErr.
void ReadCard(u16 vp_AtIndex) {
  t_smb_MapiReadReq sl_Req{};
  sl_Req.v_ListType = SMPB_LT_PHONEBOOK;
  sl_Req.v_RecordId = GetLogicalIdOfSMPBATP(vp_AtIndex);
  sl_Req.v_ResearchType = RESEARCH_POSITION;
  atp5_350Send(PROCESS_SMPB, MAPI_SMPB_READ_REQ, &sl_Req, sizeof sl_Req);
}

// A card's text field (count, then big-endian UCS2) in quotes as UTF-8,
// up to the first 0x0000 or 0xFFFF and at most vp_Max characters.
u16 PutUcs2(u16 pos, const u8* pp_Field, u16 vp_FieldSize, u16 vp_Max) {
  pos = Put(pos, '"');
  u16 n = static_cast<u16>(pp_Field[0] << 8 | pp_Field[1]);
  // The count stored in the card is not relied on: it is cut to what the field can hold after its
  // two count bytes. A field of 42 bytes gives room for 20 characters, whatever its count says.
  const u16 vl_Room = static_cast<u16>((vp_FieldSize - 2) / 2);
  if (n > vl_Room) n = vl_Room;
  if (n > vp_Max) n = vp_Max;
  // Callers pass limits of 21 and 51, which keeps k inside the 64 entries. A larger vp_Max needs
  // larger buffers here and below.
  ucs2 al_Chars[64] = {};
  u16 k = 0;
  for (; k < n; ++k) {
    const ucs2 c = static_cast<ucs2>(pp_Field[2 + 2 * k] << 8 | pp_Field[3 + 2 * k]);
    if (c == 0 || c == 0xFFFF) break;
    al_Chars[k] = c;
  }
  // One UCS2 unit takes at most three bytes of UTF-8. The converter is offered one byte less than
  // the buffer has, which leaves room for the closing zero.
  utf8 al_Text[64 * 3 + 1] = {};
  const u16 vl_Bytes = UCS2toUTF8byLen(al_Chars, k, al_Text, sizeof al_Text - 1);
  al_Text[vl_Bytes] = 0;
  return Put(Put(pos, reinterpret_cast<const char*>(al_Text)), '"');
}

// A number and its type of number; a number's text ends at 0 or 0xFF.
u16 PutNumber(u16 pos, const t_upv_PhoneNumber& rp_Number) {
  // One byte longer than the field, so a number that fills the field completely still ends in a
  // zero.
  char al[sizeof rp_Number.a_PhoneNumber + 1] = {};
  for (u8 k = 0; k < sizeof rp_Number.a_PhoneNumber; ++k) {
    const char c = rp_Number.a_PhoneNumber[k];
    // The cast is needed because char may be signed, in which case the byte 0xFF would compare as
    // -1 and the end would be missed.
    if (c == 0 || static_cast<u8>(c) == 0xFF) break;
    al[k] = c;
  }
  pos = Put(atp3_212ConvertMEToTE(pos, reinterpret_cast<const u8*>(al), 0), ',');
  return atp3_201IntegerToAscii(rp_Number.v_TonNpi, pos);
}

// A fixed text field in quotes, up to its NUL or its size.
u16 PutText(u16 pos, const char* pp_Text, u16 vp_Size) {
  // At most 63 characters are printed, even from a larger field: the test on k + 1 keeps the last
  // byte of the buffer zero.
  char al[64] = {};
  for (u16 k = 0; k < vp_Size && k + 1u < sizeof al && pp_Text[k] != 0; ++k) al[k] = pp_Text[k];
  return Put(Put(Put(pos, '"'), al), '"');
}

// UTF-8 parameter k as a card text field (count and big-endian UCS2);
// false when it has more than vp_Max characters.
bool TakeUcs2(u8 k, u8* pp_Field, u16 vp_Max) {
  // The converter is asked for one character more than is allowed, so an overlong text is seen and
  // not quietly cut: with a limit of 20, a text of 21 gives n = 21 and is refused. For the note
  // that means 51 units, which fit the 52 here. The field is untouched on failure.
  ucs2 al_Chars[ME_NOTE_CHARS + 2] = {};
  const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(Param(k).p_Param), Param(k).v_ParamLength, al_Chars,
                                static_cast<u16>(vp_Max + 1));
  if (n > vp_Max) return false;
  pp_Field[0] = static_cast<u8>(n >> 8);
  pp_Field[1] = static_cast<u8>(n);
  for (u16 i = 0; i < n; ++i) {
    pp_Field[2 + 2 * i] = static_cast<u8>(al_Chars[i] >> 8);
    pp_Field[3 + 2 * i] = static_cast<u8>(al_Chars[i]);
  }
  return true;
}

// Copies without a length check or a terminator. The caller must already have checked that the
// parameter is shorter than the field and have zeroed the field, as Write does.
void TakeNumber(u8 k, t_smb_Number* pp_Number, u8 vp_Type) {
  std::memcpy(pp_Number->s_PhoneNum.a_PhoneNumber, Param(k).p_Param, Param(k).v_ParamLength);
  pp_Number->v_Type = static_cast<u8>(vp_Type << 4);
}

// A text exactly as long as the field is refused too, because one byte must stay zero as its end.
// That zero comes from the record having been cleared beforehand.
bool TakeText(u8 k, char* pp_Field, u16 vp_Size) {
  if (Param(k).v_ParamLength >= vp_Size) return false;
  std::memcpy(pp_Field, Param(k).p_Param, Param(k).v_ParamLength);
  return true;
}

// An absent parameter succeeds and leaves *pp_Value alone, so the caller's preset stands. A
// parameter that is present must be a number no greater than vp_Max.
bool TakeSetting(u8 k, u32 vp_Max, u32* pp_Value) { return !Has(k) || (Number(k, pp_Value) && *pp_Value <= vp_Max); }

// +CPBR set: the range checked against the card count, the first card asked for.
u8 ReadRange() {
  u32 vl_First, vl_Last;
  if (!Number(0, &vl_First)) return atp5_117ReturnCMEError(21);
  vl_Last = vl_First;
  if (Has(1)) {
    if (!Number(1, &vl_Last)) return atp5_117ReturnCMEError(21);
    // Only a given end is cut to the count. With 12 cards, 5,99 reads cards 5 to 12, whereas 99
    // alone is refused with error 21 below.
    if (vl_Last > v_Count) vl_Last = v_Count;
  }
  // This also covers an empty store: with v_Count 0 a given end is cut to 0, which lies below any
  // first index, and a single index exceeds the count.
  if (vl_First == 0 || vl_First > vl_Last || vl_Last > v_Count) return atp5_117ReturnCMEError(21);
  v_Next = static_cast<u16>(vl_First);
  v_LastIndex = static_cast<u16>(vl_Last);
  Sync();
  // Only the first card is requested here. Each confirmation then asks for the next, so a single
  // read is outstanding at a time.
  ReadCard(v_Next);
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}

// +CPBW set: the index alone deletes, anything more writes a new card.
u8 Write() {
  // The parameters used below are numbered 0 to 21, so 22 is the most that can be given.
  if (Cmd().v_NumberOfParam > 22) return ATP_ERROR;
  u32 vl_Index = 0;
  if (Has(0) && !Number(0, &vl_Index)) return atp5_117ReturnCMEError(21);
  bool vl_More = false;
  // Looks for a parameter that is really present and not just for commas: an index followed by
  // empty parameters still counts as a deletion.
  for (u8 k = 1; k < Cmd().v_NumberOfParam; ++k) vl_More = vl_More || Has(k);
  if (Has(0) && !vl_More) {
    const u16 vl_Card = GetLogicalIdOfSMPBATP(static_cast<u16>(vl_Index));
    // Both 0 and 0xFFFF as a record id mean that there is no card to delete.
    if (vl_Card == 0 || vl_Card == 0xFFFF) return atp5_117ReturnCMEError(21);
    Sync();
    t_smb_MapiDeleteReq sl_Req{};
    sl_Req.v_ListType = SMPB_LT_PHONEBOOK;
    sl_Req.v_RecordId = vl_Card;
    sl_Req.v_ResearchType = RESEARCH_POSITION;
    atp5_350Send(PROCESS_SMPB, MAPI_SMPB_DELETE_REQ, &sl_Req, sizeof sl_Req);
    v_atp_ReturnState = ATP_RET_SPV_WAIT;
    return ATP_NO_FINAL_RESULT;
  }
  t_smb_MapiSaveReq sl_Req{};
  sl_Req.v_ListType = SMPB_LT_PHONEBOOK;
  sl_Req.v_RecordId = 0;  // always a new card
  sl_Req.v_ResearchType = RESEARCH_POSITION;
  t_smb_RecordSmartMapi& c = sl_Req.s_Record;
  // An unused number keeps an all-zero text and a TonNpi of 0xFF.
  for (t_smb_Number& n : c.a_Number) {
    std::memset(n.s_PhoneNum.a_PhoneNumber, 0, sizeof n.s_PhoneNum.a_PhoneNumber);
    n.s_PhoneNum.v_TonNpi = 0xFF;
  }
  c.v_Defaultnumber = 1;
  // Presets for settings the PC leaves out: 0xFF for the byte settings and 0xFFFF for the
  // application ids. The caller group has no such preset and stays 0 from the cleared request.
  c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
  c.v_MelodyApplicationId = c.v_GraphicApplicationId = 0xFFFF;
  // Pairs each command parameter with a number slot and its type: parameter 4, for example, fills
  // a_Number[1] with type 6. The parameters that follow them, 2, 5 and 7, are not read.
  const u8 ka_NumberParam[3] = {1, 4, 6}, ka_Type[3] = {TYPE_NUMBER_1, TYPE_NUMBER_2, TYPE_NUMBER_3};
  for (u8 i = 0; i < 3; ++i) {
    const u8 k = ka_NumberParam[i];
    if (!Has(k)) continue;
    if (Param(k).v_ParamLength >= sizeof c.a_Number[i].s_PhoneNum.a_PhoneNumber) return atp5_117ReturnCMEError(26);
    TakeNumber(k, &c.a_Number[i], ka_Type[i]);
  }
  if (Has(3) && !TakeUcs2(3, c.a_Name, ME_NAME_CHARS)) return atp5_117ReturnCMEError(24);
  if (Has(14) && !TakeUcs2(14, c.a_Note, ME_NOTE_CHARS)) return atp5_117ReturnCMEError(24);
  if (Has(12) && !TakeText(12, c.a_EmailAdress, sizeof c.a_EmailAdress)) return atp5_117ReturnCMEError(24);
  if (Has(20) && !TakeText(20, c.a_MelodySetting, sizeof c.a_MelodySetting)) return atp5_117ReturnCMEError(24);
  if (Has(21) && !TakeText(21, c.a_GraphicSetting, sizeof c.a_GraphicSetting)) return atp5_117ReturnCMEError(24);
  // TakeSetting writes 32-bit values, so the smaller fields go through these copies, which start
  // from the presets. The limits passed below match the field sizes, so nothing is lost when they
  // are narrowed again.
  u32 g = c.v_CallerGroupSetting, ma = c.v_MelodyApplicationId, ms = c.v_MelodySetting, gs = c.v_GraphicSetting,
      ga = c.v_GraphicApplicationId;
  if (!TakeSetting(15, 0xFF, &g) || !TakeSetting(16, 0xFFFF, &ma) || !TakeSetting(17, 0xFF, &ms) ||
      !TakeSetting(18, 0xFF, &gs) || !TakeSetting(19, 0xFFFF, &ga))
    return ATP_ERROR;
  c.v_CallerGroupSetting = static_cast<u8>(g);
  c.v_MelodyApplicationId = static_cast<u16>(ma);
  c.v_MelodySetting = static_cast<u8>(ms);
  c.v_GraphicSetting = static_cast<u8>(gs);
  c.v_GraphicApplicationId = static_cast<u16>(ga);
  // Parameters 8 to 11 (a fourth and fifth number) have no field: ignored.
  Sync();
  // The sync and the save are sent only after every parameter has been accepted, so a refused
  // command changes nothing in the store.
  atp5_350Send(PROCESS_SMPB, MAPI_SMPB_SAVE_REQ, &sl_Req, sizeof sl_Req);
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}

}  // namespace

// Returns ATP_OK although the command is not finished: the return state is what makes the
// interpreter wait. The command's real work is done in atp6_71SMPBStatusCnf once the card count is
// known.
u8 atp6_70SMPBStatusReq(u16 vp_ListType) {
  t_smb_MapiListStatusReq sl_Req{};
  sl_Req.v_ListType = vp_ListType;
  atp5_350Send(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ, &sl_Req, sizeof sl_Req);
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_OK;
}

const t_OperationDescriptor* atp6_71SMPBStatusCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_smb_MapiListStatusCnf>(pp_Object);
  // Must be worked out before the two totals are overwritten below. Equal totals under a command
  // other than +CPBS pass 0 to InitialIzeSMPBIndex, everything else passes 1.
  const bool vl_Fresh = SMPBTotalRecord == SMPBFixedTotalIndex && !IsCommand("CPBS");
  // The store holds 300 cards at most.
  v_Count = c.v_NbRecord < ME_SIZE ? c.v_NbRecord : u16{ME_SIZE};
  SMPBTotalRecord = SMPBFixedTotalIndex = v_Count;
  InitialIzeSMPBIndex(vl_Fresh ? 0 : 1);
  const u8 vl_Kind = Cmd().v_CommandType;
  if (IsCommand("CPBR") && vl_Kind == ATP_KIND_TEST) {
    // Builds the range from 1 and 300, then 40,20,0,51,0. The last value is added apart because no
    // comma follows it.
    u16 n = Put(atp3_203FillBracketedList(0, Header(), {1, ME_SIZE}), ',');
    for (u32 v : {40u, 20u, 0u, 51u}) n = atp3_211FillIntegerAndComa(v, n);
    return Final(atp3_231CrlfSendString(atp3_201IntegerToAscii(0, n)));
  }
  if (IsCommand("CPBR") && vl_Kind == ATP_KIND_SET) {
    // ATP_NO_FINAL_RESULT means that a read request is out and the answer must be awaited; any
    // other value is a refusal and ends the command here.
    const u8 r = ReadRange();
    return r == ATP_NO_FINAL_RESULT ? a_atp_SpvWait : Final(r);
  }
  if (IsCommand("CPBS") && vl_Kind == ATP_KIND_READ) {
    u16 n = Put(Header(), "\"ME\",");
    n = atp3_201IntegerToAscii(ME_SIZE, atp3_211FillIntegerAndComa(v_Count, n));
    return Final(atp3_231CrlfSendString(n));
  }
  if (IsCommand("D>")) {
    u32 v;
    // The index is the second parameter when there are two or more, otherwise the first.
    const u8 k = Cmd().v_NumberOfParam >= 2 ? 1 : 0;
    if (!Number(k, &v) || v == 0 || v > v_Count) return Cme(21);
    v_Next = v_LastIndex = static_cast<u16>(v);
    ReadCard(v_Next);
    return a_atp_SpvWait;
  }
  if (IsCommand("CPBW") && vl_Kind == ATP_KIND_SET) {
    const u8 r = Write();
    return r == ATP_NO_FINAL_RESULT ? a_atp_SpvWait : Final(r);
  }
  return Final(ATP_ERROR);
}

const t_OperationDescriptor* atp6_SMPBStatusErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_smb_MapiListStatusErr>(pp_Object);
  return Cme(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
}

const t_OperationDescriptor* atp6_75SMPB_CPBRSetCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_smb_MapiReadCnf>(pp_Object);
  if (IsCommand("D>")) {
    // The card's first number is dialled.
    const t_upv_PhoneNumber& n = c.s_Record.a_Number[0].s_PhoneNum;
    char al[sizeof n.a_PhoneNumber + 1] = {};
    for (u8 k = 0; k < sizeof n.a_PhoneNumber && n.a_PhoneNumber[k] != 0 && static_cast<u8>(n.a_PhoneNumber[k]) != 0xFF; ++k)
      al[k] = n.a_PhoneNumber[k];
    return atp1_DirectDialNumber(al);
  }
  // A read answer that belongs to neither command is dropped, and the wait goes on.
  if (!IsCommand("CPBR")) return a_atp_SpvWait;
  const t_smb_RecordSmartMapi& r = c.s_Record;
  // The index printed is v_Next and not one from the answer, so requests and answers must stay
  // strictly one for one.
  u16 n = atp3_211FillIntegerAndComa(v_Next, Header());
  n = Put(PutNumber(n, r.a_Number[0].s_PhoneNum), ',');
  n = Put(PutUcs2(n, r.a_Name, sizeof r.a_Name, 21), ',');
  n = Put(PutNumber(n, r.a_Number[1].s_PhoneNum), ',');
  n = Put(PutNumber(n, r.a_Number[2].s_PhoneNum), ',');
  n = Put(n, "\"\",,\"\",,");  // a fourth and fifth number: no field
  n = Put(PutText(n, r.a_EmailAdress, sizeof r.a_EmailAdress), ",\"\",");
  n = Put(PutUcs2(n, r.a_Note, sizeof r.a_Note, 51), ',');
  for (u32 v : {u32{r.v_CallerGroupSetting}, u32{r.v_MelodyApplicationId}, u32{r.v_MelodySetting},
                u32{r.v_GraphicSetting}, u32{r.v_GraphicApplicationId}})
    n = atp3_211FillIntegerAndComa(v, n);
  n = Put(PutText(n, r.a_MelodySetting, sizeof r.a_MelodySetting), ',');
  n = PutText(n, r.a_GraphicSetting, sizeof r.a_GraphicSetting);
  // A line that could not be sent ends the listing with ERROR, and no further card is requested.
  if (atp3_231CrlfSendString(n) != ATP_OK) return Final(ATP_ERROR);
  if (v_Next >= v_LastIndex) return Final(ATP_OK);
  // Incremented before the request, so that the next confirmation prints the index of the card it
  // carries.
  ReadCard(++v_Next);
  return a_atp_SpvWait;
}

const t_OperationDescriptor* atp6_76SMPB_CPBRSetErr(t_RtkObject* pp_Object) {
  if (IsCommand("D>")) {
    const auto e = Body<t_smb_MapiRecordErr>(pp_Object);
    return Cme(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
  }
  if (!IsCommand("CPBR")) return a_atp_SpvWait;
  // A card that cannot be read ends the listing with OK: the lines already sent stand as the
  // result. For D> there would be nothing to dial, so the cause is reported above.
  return Final(ATP_OK);
}

const t_OperationDescriptor* atp6_79SMPB_CPBWDeleteCnf(t_RtkObject* pp_Object) {
  if (!IsCommand("CPBW")) return a_atp_SpvWait;
  const auto c = Body<t_smb_MapiSaveCnf>(pp_Object);
  u16 vl_Index;
  // Saves and deletions share this handler and are told apart by the message's operation code. A
  // save names its card in v_RecordIdAlpha, a deletion in v_RecordId.
  if (pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == MAPI_SMPB_SAVE_CNF) {
    ++SMPBTotalRecord;
    ++SMPBFixedTotalIndex;
    ++v_Count;
    CheckAllList();
    // The order differs between the branches: the index of a new card is looked up after
    // CheckAllList, that of a deleted card before it, while the list still has the old contents.
    vl_Index = GetPhysicalIdOfSMPBATP(c.v_RecordIdAlpha);
  } else {
    vl_Index = GetPhysicalIdOfSMPBATP(c.v_RecordId);
    // The counters are unsigned, so each is tested first: taking one from 0 would wrap round to
    // the largest value.
    if (SMPBTotalRecord != 0) --SMPBTotalRecord;
    if (SMPBFixedTotalIndex != 0) --SMPBFixedTotalIndex;
    if (v_Count != 0) --v_Count;
    CheckAllList();
  }
  atp3_231CrlfSendString(atp3_201IntegerToAscii(vl_Index, Header()));
  return Final(ATP_OK);
}

const t_OperationDescriptor* atp6_80SMPB_CPBWErr(t_RtkObject* pp_Object) {
  if (!IsCommand("CPBW")) return a_atp_SpvWait;
  const auto e = Body<t_smb_MapiRecordErr>(pp_Object);
  return Cme(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
}
