// The call lists of the phonebook store: six sub-lists of calls, their
// order table and records in the parameter store, and the link of each
// call to the phonebook card that holds its number.
#include <cstring>

#include "din3gd.h"
#include "hfdfmm.h"
#include "smbint.h"
#include "spa.h"

// Kept newest first: the first v_NbFull entries are in use and the rest hold the empty values set
// by Empty() and RemoveEntry(). An entry has only the sub-list, the record position and the card
// link; the call itself stays in its own block of the parameter store.
t_smb_RecordRAMEeprom a_smb_CLIST[SMPB_CL_ENTRIES];

extern const t_OperationDescriptor a_smb_Ready[];
extern const t_OperationDescriptor a_smb_EepromTableOrderInit[];
extern const t_OperationDescriptor a_smb_SaveCL[];
extern const t_OperationDescriptor a_smb_ReadCL[];

namespace {
constexpr u8 kSubListByte = 12;  // first byte of an order entry: sub-list + 12
constexpr u8 kNumberLength = 41;

u8 a_EepromListConfig[SMPB_CL_LISTS];  // records per sub-list
u8 a_CallsListUcs2Config[SMPB_CL_LISTS];
// Sub-list of the save under way, 0xFF when there is none.
u8 v_EepromSubListType = 0xFF;
// Set by an activation request, so that the arrival of the order table also sends
// MAPI_SMPB_ACTIVATION_CNF, which a plain load does not.
bool v_CallsListReinit;

// The request in progress.
t_ProcessIdentity s_Requester;
t_smb_MapiSaveClReq s_SaveReq;
t_smb_MapiReadClReq s_ReadReq;
t_smb_MapiReadClCnf s_ReadCnf;
u8 a_Stored[SMPB_CL_RECORD];  // the new call in its stored form
u16 v_Entry;                  // entry being looked at (index in a_smb_CLIST)
// Entry of the same sub-list with the same number, or SMPB_NO_ENTRY. Store() then overwrites that
// call's record instead of taking a new position.
u16 v_Duplicate;
// Block of the last read asked for. BlockOf() compares each answer with it, so only one read can
// be waited for at a time.
u16 v_WaitBlock;
// The number search of the linking: list 0 the own card, 1 the phonebook.
u8 v_SearchList;
// v_SearchPos is where the next phonebook search starts; v_CandidateLine is the card table line
// last asked for, which CardDecoded() and Link() need when the file arrives.
u16 v_SearchPos, v_CandidateLine;
bool v_Strict;  // the read's match: same length, every digit
char a_Number[kNumberLength + 1];
// The read request carries only the address of this buffer, so it must stay in place and unchanged
// until the answer comes.
u8 a_CardBuf[SMPB_FILE_SIZE];
t_smb_RecordSmartMapi s_Card;

template <typename T>
void Answer(t_OperationType op, const T& body) {
  rtk_SendMsg(smb_Me(), s_Requester, op, body);
}
// A message body copied in full, or zeros past a short message.
template <typename T>
void Take(t_RtkObject* o, T& t) {
  const t_MsgHeader* m = smb_Msg(o);
  // Answer() sends to this process, so a handler has to call Take() before it answers, errors
  // included.
  s_Requester = m->s_Transmitter;
  std::memset(&t, 0, sizeof t);
  std::memcpy(&t, m, m->v_Length < sizeof t ? m->v_Length : sizeof t);
}

t_smb_ListConfig& Config() { return a_smb_ListConfig[SMPB_LIST_CL]; }
// smb5_30OrderTableRead() sets 'P' once the order table is in. Empty() sets 'S', so this is false
// while a load or reload waits for the store.
bool Loaded() { return Config().v_InitFlag == 'P'; }

// The sub-list of a list type naming exactly one, else 0.
u8 SubListOf(u16 vp_Type) {
  // Compares for equality, so a type that combines two sub-lists gives 0, where InTypes() accepts
  // it for both.
  for (u8 l = SMPB_CL_FIRST; l <= SMPB_CL_LAST; ++l)
    if (vp_Type == smb5_ListType(l)) return l;
  return 0;
}
bool InTypes(u8 vp_SubList, u16 vp_Types) { return (smb5_ListType(vp_SubList) & vp_Types) != 0; }
u8& Count(u8 l) { return a_EepromListConfig[l - SMPB_CL_FIRST]; }
u8& Ucs2Count(u8 l) { return a_CallsListUcs2Config[l - SMPB_CL_FIRST]; }

// The unasked indication goes to the MMI, any other operation to the requester. Call it after the
// counters have changed, since it reads them on the spot.
void ListStatusInd(u8 l, t_OperationType op = MAPI_SMPB_LIST_STATUS_CL_IND) {
  t_smb_MapiListStatusClInd i{};
  i.v_ListTypeOnAppi = smb5_ListType(l);
  i.v_NbTotalRecordInListVisible = 0xFF;
  i.v_NbTotalRecordInListSIM = 0xFF;
  i.v_NbFullRecordInList = Count(l);
  i.v_NbUCS2RecordInList = Ucs2Count(l);
  i.v_PhoneNumberLengthAllowed = kNumberLength;
  i.v_NameLength = 0xFF;
  i.v_BcAllowed = 1;
  i.v_FirstInList = 0xFF;
  i.v_LastInList = 0xFF;
  if (op == MAPI_SMPB_LIST_STATUS_CL_IND)
    smb_To(PROCESS_MMI, op, i);
  else
    Answer(op, i);
}

void Empty() {
  for (t_smb_RecordRAMEeprom& e : a_smb_CLIST) e = {SMPB_CL_NOT_LOOKED, 0, SMPB_CL_NO_POS, 0xFF};
  Config() = {0, 0, 'S'};
  std::memset(a_EepromListConfig, 0, sizeof a_EepromListConfig);
  std::memset(a_CallsListUcs2Config, 0, sizeof a_CallsListUcs2Config);
}

// ---- Parameter store ----------------------------------------------------------

void ReadBlock(u16 vp_Block) {
  t_fmm_ReadBlockNameReq r{};
  r.v_BlockName = vp_Block;
  v_WaitBlock = vp_Block;
  smb_To(PROCESS_FMM, MOBI_FMM_READ_BLOCKNAME_REQ, r);
}
void SaveBlock(u16 vp_Block, const u8* pp_Data, u16 n) {
  t_fmm_SaveBlockNameReq r{};
  r.v_BlockName = vp_Block;
  r.v_Reply = 0;
  // The whole fixed-size field is sent, with 0xFF after the n bytes given; n must not exceed that
  // field.
  std::memset(r.a_DataToWrite, 0xFF, sizeof r.a_DataToWrite);
  std::memcpy(r.a_DataToWrite, pp_Data, n);
  smb_To(PROCESS_FMM, MOBI_FMM_SAVE_BLOCKNAME_REQ, r);
}
void WriteOrderTable() {
  u8 b[FMM_BLOCK_DATA];
  smb5_11EncodeOrderTable(a_smb_CLIST, Config().v_NbFull, b);
  SaveBlock(SMPB_CL_ORDER_BLOCK, b, sizeof b);
}
// The block data of a read answer when it is the block waited for.
const u8* BlockOf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_fmm_ReadBlockNameCnf*>(smb_Msg(o));
  // A short answer or one for another block gives nullptr. What follows is up to the handler: the
  // order table goes on waiting, a call read reports an error.
  if (smb_Msg(o)->v_Length < sizeof *c || c->v_BlockName != v_WaitBlock) return nullptr;
  return c->a_Data;
}

// Stored form: date, the number in SIM form (22 bytes), the bearer
// capability's length and its first 8 bytes.
void ToStored(const t_smb_RecordAppi& r, u8* s) {
  // Bytes 0 to 3 are the date, 4 to 25 the number, 26 the capability's length and 27 to 34 its
  // contents, so SMPB_CL_RECORD must be at least 35.
  std::memset(s, 0xFF, SMPB_CL_RECORD);
  std::memcpy(s, r.a_Datation, 4);
  t_upv_PhoneNumber n = r.s_PhoneNum;
  n.a_PhoneNumber[sizeof n.a_PhoneNumber - 1] = 0;
  upv3_21PhoneNumToBcd(&n, s + 4, 22);
  // A longer capability is cut: length 13 is stored as 8 with the first 8 bytes.
  const u8 bl = r.s_Bearer.v_Length < 8 ? r.s_Bearer.v_Length : 8;
  s[26] = bl;
  std::memcpy(s + 27, r.s_Bearer.a_Contents, bl);
}
}  // namespace
void smb5_12DecodeRecord(const u8* s, t_smb_RecordAppi* pp_Record) {
  t_smb_RecordAppi& r = *pp_Record;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.a_Datation, s, 4);
  upv3_20BcdToPhoneNum(s + 4, 22, &r.s_PhoneNum, kNumberLength - 1);
  // Bytes 9 to 13 of the capability are those after the record (0xFF).
  std::memcpy(&r.s_Bearer, s + 26, SMPB_CL_RECORD - 26);
  std::memset(r.s_Bearer.a_Contents + 8, 0xFF, sizeof r.s_Bearer.a_Contents - 8);
  // The length byte comes straight from the store. An erased 0xFF would reach past a_Contents, so
  // it is held to the size of the array.
  if (r.s_Bearer.v_Length > sizeof r.s_Bearer.a_Contents) r.s_Bearer.v_Length = sizeof r.s_Bearer.a_Contents;
  // Stands for a call without a name; NameFromCard() changes it to 2 when a card gives one.
  r.v_Alphabet = 4;
}
namespace {
void FromStored(const u8* s, t_smb_RecordAppi& r) { smb5_12DecodeRecord(s, &r); }

// ---- Entries ------------------------------------------------------------------

void DropUcs2(t_smb_RecordRAMEeprom& e) {
  if (e.v_Ucs2Link != 0 && e.v_SubListType >= SMPB_CL_FIRST && e.v_SubListType <= SMPB_CL_LAST) {
    if (Ucs2Count(e.v_SubListType) > 0) --Ucs2Count(e.v_SubListType);
    if (Config().v_NbUCS2 > 0) --Config().v_NbUCS2;
  }
  e.v_Ucs2Link = 0;
}

// Entry of the rank-th call (from 1) of the given sub-lists, newest first.
bool Rank(u16 vp_Types, u16 vp_Rank, u16* pp_Entry, u16* pp_RankInSubList) {
  // Two ranks are counted in one pass: n over all wanted types, per[] within each sub-list. With
  // entries of sub-lists A, B, A and both wanted, rank 3 gives entry 2 and rank 2 within A.
  u16 n = 0;
  u16 per[SMPB_CL_LISTS] = {};
  for (u16 i = 0; i < Config().v_NbFull; ++i) {
    const u8 l = a_smb_CLIST[i].v_SubListType;
    if (l < SMPB_CL_FIRST || l > SMPB_CL_LAST) continue;
    ++per[l - SMPB_CL_FIRST];
    if (!InTypes(l, vp_Types) || ++n != vp_Rank) continue;
    *pp_Entry = i;
    *pp_RankInSubList = per[l - SMPB_CL_FIRST];
    return true;
  }
  return false;
}

// Moves entry i to the front.
void ToFront(u16 i) {
  // With i = 2, entries 0 and 1 move to 1 and 2 and the old entry 2 becomes entry 0; those after i
  // keep their place.
  const t_smb_RecordRAMEeprom e = a_smb_CLIST[i];
  std::memmove(&a_smb_CLIST[1], &a_smb_CLIST[0], i * sizeof a_smb_CLIST[0]);
  a_smb_CLIST[0] = e;
}
// Later entries move down by one, so their indices change. The caller sees to the counters:
// DropUcs2() before this, Count() by itself.
void RemoveEntry(u16 i) {
  u16& n = Config().v_NbFull;
  std::memmove(&a_smb_CLIST[i], &a_smb_CLIST[i + 1], (SMPB_CL_ENTRIES - 1 - i) * sizeof a_smb_CLIST[0]);
  a_smb_CLIST[SMPB_CL_ENTRIES - 1] = {SMPB_CL_NOT_LOOKED, 0, SMPB_CL_NO_POS, 0xFF};
  if (n > 0) --n;
}

// The lowest position that no entry in use names. Positions have nothing to do with the order of
// the calls: when a call moves to the front, only the order table changes and its record block
// stays.
u8 FreePosition() {
  bool used[SMPB_CL_POSITIONS + 1] = {};
  for (u16 i = 0; i < Config().v_NbFull; ++i)
    if (a_smb_CLIST[i].v_PosInEeprom >= 1 && a_smb_CLIST[i].v_PosInEeprom <= SMPB_CL_POSITIONS)
      used[a_smb_CLIST[i].v_PosInEeprom] = true;
  for (u8 p = 1; p <= SMPB_CL_POSITIONS; ++p)
    if (!used[p]) return p;
  return SMPB_CL_NO_POS;
}

// Next entry of sub-list l after entry i (or from the first with i = 0xFFFF).
u16 NextOf(u8 l, u16 i) {
  // The cast makes 0xFFFF + 1 wrap to 0, which starts the scan at the first entry.
  for (u16 k = static_cast<u16>(i + 1); k < Config().v_NbFull; ++k)
    if (a_smb_CLIST[k].v_SubListType == l) return k;
  return SMPB_NO_ENTRY;
}

// ---- Card files and the number search ---------------------------------------------

bool ReadCardFile(u16 vp_Line) {
  // True means that a read is under way and its answer will come as a message. On false nothing
  // was sent, so the caller must go on by itself.
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(vp_Line, &l) != SMC_OK || l == nullptr) return false;
  char n[12];
  const u8 k = smb2_40FileName(l->v_FileNumber, n);
  t_spa_MapiReadReq r{};
  r.a_Filename[0] = k;
  for (u8 i = 0; i < k; ++i) r.a_Filename[1 + i] = static_cast<u8>(n[i]);
  r.v_ApplicationID = a_smb_ApplicationId[smb2_41DirectoryIndex(l->v_FileNumber)];
  std::memset(a_CardBuf, 0, sizeof a_CardBuf);
  const u16 vl_Size = l->v_FileSize < sizeof a_CardBuf ? l->v_FileSize : u16{sizeof a_CardBuf};
  r.s_DataBlock = {a_CardBuf, vl_Size};
  v_CandidateLine = vp_Line;
  smb_To(PROCESS_SPA, MAPI_SPA_READ_REQ, r);
  return true;
}
bool CardDecoded(t_RtkObject* o) {
  if (smb_Msg(o)->v_OperationType != spa_Cnf(MAPI_SPA_READ_REQ)) return false;
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(v_CandidateLine, &l) != SMC_OK || l == nullptr) return false;
  // The same size as ReadCardFile() asked for. The line is looked up again, so one that has gone
  // in the meantime gives false.
  const u16 n = l->v_FileSize < sizeof a_CardBuf ? l->v_FileSize : u16{sizeof a_CardBuf};
  return smb2_13EncodingFmmToMapi(a_CardBuf, n, &s_Card) == SMPB_DONE;
}

// A number without its "+", cut to the field.
void Plain(const char* pp_In, u16 vp_Size, char* pp_Out) {
  // Dropping the "+" also shortens the field by one, which keeps the copy from running past its
  // end. pp_Out needs kNumberLength + 1 bytes.
  if (pp_In[0] == '+') ++pp_In, --vp_Size;
  u16 i = 0;
  for (; i < vp_Size && i < kNumberLength && pp_In[i] != 0; ++i) pp_Out[i] = pp_In[i];
  pp_Out[i] = 0;
}

// Does a slot of the card read hold the call's number?
bool CardMatches() {
  for (const t_smb_Number& k : s_Card.a_Number) {
    char n[kNumberLength + 1];
    Plain(k.s_PhoneNum.a_PhoneNumber, sizeof k.s_PhoneNum.a_PhoneNumber, n);
    if (n[0] == 0) continue;
    // A result of 0 is no match. A save takes any other result, while a read wants equal lengths
    // and a result equal to that length: two 10-character numbers must give 10.
    const u8 q = upv3_30CmpPhoneNumber(n, a_Number, 0);
    if (!v_Strict && q != 0) return true;
    const size_t vl_Len = std::strlen(n);
    if (v_Strict && vl_Len == std::strlen(a_Number) && q == vl_Len) return true;
  }
  return false;
}

bool v_Tried;  // a candidate was read
// Reads the next candidate card: the own card, then the phonebook in name
// order. False when none is left.
bool NextCandidate() {
  if (v_SearchList == 0) {
    // Noted before the attempt, so the own card is tried at most once in a search.
    v_SearchList = 1;
    u16 own = smb0_3OwnIndex(), at;
    if (own != SMPB_NO_ENTRY && smb4_202ManagePhoneResearch(a_Number, 0, 1, &own, &at) && ReadCardFile(own)) {
      v_Tried = true;
      return true;
    }
  }
  const u16 n = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  u16 at;
  // A search that wraps to the start has nothing further to give.
  while (v_SearchPos < n && smb4_202ManagePhoneResearch(a_Number, v_SearchPos, n, a_smb_SMPBIT, &at) &&
         at >= v_SearchPos) {
    // Moves past the hit even if its file cannot be read; otherwise the loop would find the same
    // card again. A hit at 4 goes on at 5.
    v_SearchPos = static_cast<u16>(at + 1);
    v_Tried = true;
    if (ReadCardFile(a_smb_SMPBIT[at])) return true;
  }
  return false;
}
// True once a card read was sent; the match is decided when the file arrives. A call without a
// number gives false with v_Tried still false, so NoCard() leaves it as not looked up.
bool StartSearch(const t_upv_PhoneNumber& rp_Number, bool vp_Strict) {
  Plain(rp_Number.a_PhoneNumber, sizeof rp_Number.a_PhoneNumber, a_Number);
  v_Strict = vp_Strict;
  v_SearchList = 0;
  v_SearchPos = 0;
  v_Tried = false;
  return a_Number[0] != 0 && NextCandidate();
}
// The search gave nothing: 0xFFFE once a candidate was read.
void NoCard(t_smb_RecordRAMEeprom& e) { e.v_SmartIndex = v_Tried ? SMPB_CL_NO_CARD : SMPB_CL_NOT_LOOKED; }

void Link(t_smb_RecordRAMEeprom& e) {
  // The old link goes first, so a call that is linked again is not counted twice.
  DropUcs2(e);
  e.v_SmartIndex = v_CandidateLine;
  if (smb2_22IsUcs2Card(&s_Card) != 0 && e.v_SubListType >= SMPB_CL_FIRST && e.v_SubListType <= SMPB_CL_LAST) {
    e.v_Ucs2Link = 1;
    ++Ucs2Count(e.v_SubListType);
    ++Config().v_NbUCS2;
  }
}

// ---- Save ---------------------------------------------------------------------

void SaveErr(u8 vp_Cause) {
  t_smb_MapiClErr e{};
  e.v_ListTypeOnAppi = s_SaveReq.v_ListTypeOnAppi;
  e.v_RecordIdPhysical = s_SaveReq.v_RecordIdPhysical;
  e.v_CauseSelect = SMPB_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  Answer(MAPI_SMPB_SAVE_CL_ERR, e);
}

const t_OperationDescriptor* SaveDone(bool vp_Cnf) {
  if (vp_Cnf) {
    t_smb_MapiClCnf c{};
    c.v_ListTypeOnAppi = s_SaveReq.v_ListTypeOnAppi;
    c.v_RecordIdPhysical = s_SaveReq.v_RecordIdPhysical;
    c.v_RecordIdAlpha = 0xFFFF;
    c.v_ListTypeNotCombined = s_SaveReq.v_ListTypeOnAppi;
    Answer(MAPI_SMPB_SAVE_CL_CNF, c);
    // Must come before v_EepromSubListType is cleared below, as that names the sub-list to report.
    ListStatusInd(v_EepromSubListType);
  }
  v_EepromSubListType = 0xFF;
  return smb0_2Done();
}

// Puts the new call at the front: over its duplicate, in a new entry, or
// over the oldest call when no entry or record position is left.
void Store() {
  // A duplicate leaves Count(l) as it was, a new entry adds one, and a reused oldest entry takes
  // one from its old sub-list and adds one to l. Within the same sub-list, 10 goes to 9 and back
  // to 10.
  const u8 l = v_EepromSubListType;
  u16& n = Config().v_NbFull;
  u16 t;
  bool vl_Reuse = false;
  if (v_Duplicate != SMPB_NO_ENTRY) {
    t = v_Duplicate;
    DropUcs2(a_smb_CLIST[t]);
  } else {
    const u8 p = n < SMPB_CL_ENTRIES ? FreePosition() : u8{SMPB_CL_NO_POS};
    if (p != SMPB_CL_NO_POS) {
      t = n++;
      a_smb_CLIST[t] = {SMPB_CL_NOT_LOOKED, 0, p, 0xFF};
    } else {
      // Each save moves its call to the front, so the last entry is the oldest. Its record
      // position is taken over with it.
      t = static_cast<u16>(n - 1);
      vl_Reuse = true;
    }
  }
  if (vl_Reuse) {
    t_smb_RecordRAMEeprom& e = a_smb_CLIST[t];
    // Has to run before the sub-list is overwritten below, as the counters to lower belong to the
    // old one.
    DropUcs2(e);
    const u8 lo = e.v_SubListType;
    if (lo >= SMPB_CL_FIRST && lo <= SMPB_CL_LAST) {
      if (Count(lo) > 0) --Count(lo);
      // Sub-list l itself is reported later, by SaveDone().
      if (lo != l) ListStatusInd(lo);
    }
  }
  ToFront(t);
  a_smb_CLIST[0].v_SmartIndex = SMPB_CL_NOT_LOOKED;
  a_smb_CLIST[0].v_SubListType = l;
  if (v_Duplicate == SMPB_NO_ENTRY) ++Count(l);
  // Both writes use entry 0 as it is after the move. Position 3 means the third block after the
  // order block.
  WriteOrderTable();
  SaveBlock(static_cast<u16>(SMPB_CL_ORDER_BLOCK + a_smb_CLIST[0].v_PosInEeprom), a_Stored, SMPB_CL_RECORD);
}

// The call is handed to the store before its card is looked for, so a shut-down costs only the
// link, which a later read can find.
const t_OperationDescriptor* StoreAndLink() {
  Store();
  if (smb0_4ShutDownNoted()) return SaveDone(true);
  if (StartSearch(s_SaveReq.s_Record.s_PhoneNum, false)) return a_smb_SaveCL;
  NoCard(a_smb_CLIST[0]);
  return SaveDone(true);
}

// ---- Read -----------------------------------------------------------------------

void ReadErr(u8 vp_Cause) {
  t_smb_MapiClErr e{};
  e.v_ListTypeOnAppi = s_ReadReq.v_ListTypeOnAppi;
  e.v_RecordIdPhysical = s_ReadReq.v_RecordId;
  e.v_CauseSelect = SMPB_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  smb_To(PROCESS_MMI, MAPI_SMPB_READ_CL_ERR, e);
}

const t_OperationDescriptor* ReadDone() {
  Answer(MAPI_SMPB_READ_CL_CNF, s_ReadCnf);
  return smb0_2Done();
}

void NameFromCard() {
  t_smb_RecordAppi& r = s_ReadCnf.s_Record;
  smb2_33ConcatenationNameAndFisrtName(s_Card.a_Name, s_Card.a_FirstName, r.a_Name, sizeof r.a_Name);
  r.v_Alphabet = (r.a_Name[0] | r.a_Name[1]) != 0 ? 2 : 4;
}
}  // namespace

// ---- Order table ------------------------------------------------------------------

bool smb5_10DecodeOrderTable(const u8* b, u16 vp_Length, t_smb_RecordRAMEeprom* pp_List, u16* pp_NbFull) {
  // Built in a local table, so a bad block returns false with the caller's list and count
  // untouched.
  t_smb_RecordRAMEeprom t[SMPB_CL_ENTRIES];
  for (t_smb_RecordRAMEeprom& e : t) e = {SMPB_CL_NOT_LOOKED, 0, SMPB_CL_NO_POS, 0xFF};
  bool used[SMPB_CL_POSITIONS + 1] = {};
  u16 n = 0;
  for (u16 i = 0; i < SMPB_CL_POSITIONS && 4u * i + 1 < vp_Length; ++i) {
    // Four bytes an entry, two of them used: 14 and 0x85 give sub-list 2 at position 5. The top
    // bit, the UCS2 flag, is masked off, because card links are not stored and start as not looked
    // up.
    const u8 l = b[4 * i], p = b[4 * i + 1] & 0x7F;
    // Unused entries are 0xFF, which masks to 0x7F. SMPB_CL_NO_POS has to be that value, or the
    // test below would refuse the table.
    if (p == SMPB_CL_NO_POS) break;
    // The range of p is tested before used[p], which keeps the index in bounds. A position named
    // twice spoils the table, as two calls would share one record.
    if (l < SMPB_CL_FIRST + kSubListByte || l > SMPB_CL_LAST + kSubListByte || p < 1 || p > SMPB_CL_POSITIONS ||
        used[p])
      return false;
    used[p] = true;
    t[n++] = {SMPB_CL_NOT_LOOKED, 0, p, static_cast<u8>(l - kSubListByte)};
  }
  std::memcpy(pp_List, t, sizeof t);
  *pp_NbFull = n;
  return true;
}

void smb5_11EncodeOrderTable(const t_smb_RecordRAMEeprom* pp_List, u16 vp_NbFull, u8* b) {
  std::memset(b, 0xFF, FMM_BLOCK_DATA);
  for (u16 i = 0; i < vp_NbFull && i < SMPB_CL_ENTRIES; ++i) {
    b[4 * i] = static_cast<u8>(pp_List[i].v_SubListType + kSubListByte);
    b[4 * i + 1] = static_cast<u8>((pp_List[i].v_Ucs2Link ? 0x80 : 0) | (pp_List[i].v_PosInEeprom & 0x7F));
  }
}

void smb5_0InitData() {
  Empty();
  v_EepromSubListType = 0xFF;
  v_CallsListReinit = false;
}

const t_OperationDescriptor* smb5_1LoadCallLists() {
  Empty();
  ReadBlock(SMPB_CL_ORDER_BLOCK);
  return a_smb_EepromTableOrderInit;
}

// For a table line that no longer holds the same card, as after the own card is deleted. Without
// this, linked calls would show the name of whichever card takes the line next.
void smb5_2CardChanged(u16 vp_Line) {
  for (u16 i = 0; i < Config().v_NbFull; ++i) {
    t_smb_RecordRAMEeprom& e = a_smb_CLIST[i];
    if (e.v_SmartIndex != vp_Line) continue;
    DropUcs2(e);
    e.v_SmartIndex = SMPB_CL_NOT_LOOKED;
  }
}

const t_OperationDescriptor* smb5_30OrderTableRead(t_RtkObject* o) {
  const u8* b = BlockOf(o);
  if (b == nullptr) return nullptr;  // not the order table: wait for it
  u16 n = 0;
  if (!smb5_10DecodeOrderTable(b, FMM_BLOCK_DATA, a_smb_CLIST, &n)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000501u);
    // A table that cannot be decoded is replaced by an empty one in the store too, so the next
    // load does not meet it again.
    Empty();
    n = 0;
    Config().v_NbFull = 0;
    WriteOrderTable();
  }
  Config().v_NbFull = n;
  std::memset(a_EepromListConfig, 0, sizeof a_EepromListConfig);
  std::memset(a_CallsListUcs2Config, 0, sizeof a_CallsListUcs2Config);
  for (u16 i = 0; i < n; ++i) {
    ++Count(a_smb_CLIST[i].v_SubListType);
    if (a_smb_CLIST[i].v_Ucs2Link) ++Ucs2Count(a_smb_CLIST[i].v_SubListType);
  }
  Config().v_InitFlag = 'P';
  Config().v_NbUCS2 = 0;
  if (v_CallsListReinit) {
    v_CallsListReinit = false;
    smb_To(PROCESS_MMI, MAPI_SMPB_ACTIVATION_CNF, t_upv_AppiMsgHeader{});
  }
  for (u8 l = SMPB_CL_FIRST; l <= SMPB_CL_LAST; ++l) ListStatusInd(l);
  smb0_6ServicesInd();
  return smb0_2Done();
}

const t_OperationDescriptor* smb5_24ActivationReq(t_RtkObject*) {
  Empty();
  v_CallsListReinit = true;
  ReadBlock(SMPB_CL_ORDER_BLOCK);
  return a_smb_EepromTableOrderInit;
}

const t_OperationDescriptor* smb5_23ListStatusClReq(t_RtkObject* o) {
  t_smb_MapiListStatusClReq q;
  Take(o, q);
  const u8 l = SubListOf(q.v_ListTypeOnAppi);
  if (l == 0 || !Loaded()) {
    t_smb_MapiClErr e{};
    e.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    e.v_Cause = l == 0 ? SMPB_CAUSE_EMPTY : SMPB_CAUSE_NOT_LOADED;
    Answer(MAPI_SMPB_LIST_STATUS_CL_ERR, e);
    return nullptr;
  }
  ListStatusInd(l, MAPI_SMPB_LIST_STATUS_CL_CNF);
  return nullptr;
}

const t_OperationDescriptor* smb5_20SaveClReq(t_RtkObject* o) {
  Take(o, s_SaveReq);
  const u8 l = SubListOf(s_SaveReq.v_ListTypeOnAppi);
  // Only record 0 or 1 passes, since Store() puts the call first in any case.
  if (smb_Msg(o)->v_Length < sizeof s_SaveReq || l == 0 || s_SaveReq.v_RecordIdPhysical > 1) {
    SaveErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  if (!Loaded()) {
    SaveErr(SMPB_CAUSE_NOT_LOADED);
    return nullptr;
  }
  v_EepromSubListType = l;
  ToStored(s_SaveReq.s_Record, a_Stored);
  Plain(s_SaveReq.s_Record.s_PhoneNum.a_PhoneNumber, sizeof s_SaveReq.s_Record.s_PhoneNum.a_PhoneNumber, a_Number);
  v_Duplicate = SMPB_NO_ENTRY;
  // Numbers are only in the record blocks, so the sub-list's calls are read one by one and
  // compared in smb5_31SaveBlockRead(). With an empty sub-list the call is stored at once.
  v_Entry = NextOf(l, SMPB_NO_ENTRY);
  if (v_Entry == SMPB_NO_ENTRY) return StoreAndLink();
  ReadBlock(static_cast<u16>(SMPB_CL_ORDER_BLOCK + a_smb_CLIST[v_Entry].v_PosInEeprom));
  return a_smb_SaveCL;
}

// A stored call of the sub-list read: the same number makes it the duplicate.
const t_OperationDescriptor* smb5_31SaveBlockRead(t_RtkObject* o) {
  if (const u8* b = BlockOf(o)) {
    t_smb_RecordAppi r;
    FromStored(b, r);
    char n[kNumberLength + 1];
    Plain(r.s_PhoneNum.a_PhoneNumber, sizeof r.s_PhoneNum.a_PhoneNumber, n);
    if (upv3_30CmpPhoneNumber(n, a_Number, 0) != 0) v_Duplicate = v_Entry;
  }
  // The first duplicate ends the comparing, and so does a shut-down; in that case the call is
  // stored as a new one.
  if (v_Duplicate == SMPB_NO_ENTRY && !smb0_4ShutDownNoted()) {
    v_Entry = NextOf(v_EepromSubListType, v_Entry);
    if (v_Entry != SMPB_NO_ENTRY) {
      ReadBlock(static_cast<u16>(SMPB_CL_ORDER_BLOCK + a_smb_CLIST[v_Entry].v_PosInEeprom));
      return nullptr;
    }
  }
  return StoreAndLink();
}

// A candidate card read for the call just saved.
const t_OperationDescriptor* smb5_32SaveCardRead(t_RtkObject* o) {
  if (smb0_4ShutDownNoted()) return SaveDone(false);
  // A file that cannot be read or decoded counts as no match, and the search goes on.
  if (CardDecoded(o) && CardMatches()) {
    Link(a_smb_CLIST[0]);
    return SaveDone(true);
  }
  if (NextCandidate()) return nullptr;
  NoCard(a_smb_CLIST[0]);
  return SaveDone(true);
}

const t_OperationDescriptor* smb5_21ReadClReq(t_RtkObject* o) {
  Take(o, s_ReadReq);
  const u16 t = s_ReadReq.v_ListTypeOnAppi;
  // v_RecordId is held against the total of all sub-lists, which also refuses every read while
  // nothing is loaded. Rank() then finds out whether the wanted types have that many calls.
  if (smb_Msg(o)->v_Length < sizeof s_ReadReq || t == 0 || (t & ~SMPB_LT_CALLS) != 0 ||
      s_ReadReq.v_ResearchType != 8 || s_ReadReq.v_RecordId == 0 || s_ReadReq.v_RecordId > Config().v_NbFull) {
    ReadErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  u16 vl_Rank = 0;
  if (!Rank(t, s_ReadReq.v_RecordId, &v_Entry, &vl_Rank)) {
    ReadErr(SMPB_CAUSE_NOT_FOUND);
    return nullptr;
  }
  std::memset(&s_ReadCnf, 0, sizeof s_ReadCnf);
  s_ReadCnf.v_ListTypeOnAppi = t;
  s_ReadCnf.v_RecordId = s_ReadReq.v_RecordId;
  s_ReadCnf.v_ResearchType = s_ReadReq.v_ResearchType;
  s_ReadCnf.v_Alphabet = s_ReadReq.v_Alphabet;
  std::memcpy(s_ReadCnf.a_SearchedString, s_ReadReq.a_SearchedString, sizeof s_ReadCnf.a_SearchedString);
  s_ReadCnf.v_RecordIdAlpha = 0xFFFF;
  s_ReadCnf.v_ListTypeNotCombined = smb5_ListType(a_smb_CLIST[v_Entry].v_SubListType);
  s_ReadCnf.v_RecordIdPhysical = vl_Rank;
  ReadBlock(static_cast<u16>(SMPB_CL_ORDER_BLOCK + a_smb_CLIST[v_Entry].v_PosInEeprom));
  return a_smb_ReadCL;
}

const t_OperationDescriptor* smb5_33ReadBlockRead(t_RtkObject* o) {
  const u8* b = BlockOf(o);
  if (b == nullptr) {
    ReadErr(SMPB_CAUSE_NOT_FOUND);
    return smb0_2Done();
  }
  FromStored(b, s_ReadCnf.s_Record);
  if (smb0_4ShutDownNoted()) return ReadDone();
  t_smb_RecordRAMEeprom& e = a_smb_CLIST[v_Entry];
  // A call searched for in vain is answered without a name, one not looked up starts a search, and
  // a linked one goes straight to its card.
  if (e.v_SmartIndex == SMPB_CL_NO_CARD) return ReadDone();
  if (e.v_SmartIndex == SMPB_CL_NOT_LOOKED) {
    if (StartSearch(s_ReadCnf.s_Record.s_PhoneNum, true)) return nullptr;
    NoCard(e);
    return ReadDone();
  }
  v_SearchList = 0xFF;  // the linked card, no search
  if (!ReadCardFile(e.v_SmartIndex)) {
    e.v_SmartIndex = SMPB_CL_NOT_LOOKED;
    DropUcs2(e);
    return ReadDone();
  }
  return nullptr;
}

const t_OperationDescriptor* smb5_34ReadCardRead(t_RtkObject* o) {
  t_smb_RecordRAMEeprom& e = a_smb_CLIST[v_Entry];
  const bool vl_Ok = CardDecoded(o);
  if (smb0_4ShutDownNoted()) return ReadDone();
  // A linked card is taken without comparing numbers again; a searched one must pass CardMatches()
  // first.
  if (v_SearchList == 0xFF) {
    if (vl_Ok) {
      NameFromCard();
    } else {
      DropUcs2(e);
      e.v_SmartIndex = SMPB_CL_NOT_LOOKED;
    }
    return ReadDone();
  }
  if (vl_Ok && CardMatches()) {
    Link(e);
    NameFromCard();
    return ReadDone();
  }
  if (NextCandidate()) return nullptr;
  NoCard(e);
  return ReadDone();
}

const t_OperationDescriptor* smb5_22DeleteClReq(t_RtkObject* o) {
  t_smb_MapiDeleteClReq q;
  Take(o, q);
  const u8 l = SubListOf(q.v_ListTypeOnAppi);
  // Record 0 means the whole sub-list. The limit of Count(l) makes sure that the walk with
  // NextOf() below finds its entry.
  if (smb_Msg(o)->v_Length < sizeof q || l == 0 || q.v_RecordIdPhysical > Count(l)) {
    t_smb_MapiClErr e{};
    e.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
    e.v_RecordIdPhysical = q.v_RecordIdPhysical;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    e.v_Cause = SMPB_CAUSE_INCORRECT;
    Answer(MAPI_SMPB_DELETE_CL_ERR, e);
    return nullptr;
  }
  if (q.v_RecordIdPhysical == 0) {
    // Runs from the last entry down, because RemoveEntry() shifts the later ones; going up would
    // skip the entry that slides into i.
    for (u16 i = Config().v_NbFull; i-- > 0;)
      if (a_smb_CLIST[i].v_SubListType == l) {
        DropUcs2(a_smb_CLIST[i]);
        RemoveEntry(i);
      }
    Count(l) = 0;
    Ucs2Count(l) = 0;
  } else {
    u16 i = SMPB_NO_ENTRY;
    for (u16 k = 0; k < q.v_RecordIdPhysical; ++k) i = NextOf(l, i);
    DropUcs2(a_smb_CLIST[i]);
    RemoveEntry(i);
    --Count(l);
  }
  // Only the order table is written. The old record blocks keep their data until their positions
  // are used again.
  WriteOrderTable();
  t_smb_MapiClCnf c{};
  c.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
  c.v_RecordIdPhysical = q.v_RecordIdPhysical == 0 ? 0xFF : q.v_RecordIdPhysical;
  c.v_RecordIdAlpha = 0xFFFF;
  Answer(MAPI_SMPB_DELETE_CL_CNF, c);
  ListStatusInd(l);
  return nullptr;
}
