// Copies between the SIM phonebook (through the phonebook supervisor) and
// the phone's cards: one SIM entry into a new card, one card onto the SIM,
// the whole SIM phonebook, and the SIM's own numbers into the own card.
#include <cstring>

#include "gfl.h"
#include "smbint.h"
#include "spa.h"
#include "spvdiri.h"

extern const t_OperationDescriptor a_smb_SIMToPhone[];
extern const t_OperationDescriptor a_smb_PhoneToSIM[];
extern const t_OperationDescriptor a_smb_CompleteCopy[];
extern const t_OperationDescriptor a_smb_CopyOwn[];

namespace {
constexpr u8 kSupervisorSelect = 0x10;
constexpr u8 kResearchIndex = 11, kResearchNext = 4;
constexpr u16 kSimPhonebook = 1, kSimOwnNumbers = 4;

enum Kind : u8 { kToPhone, kToSim, kComplete, kOwn };
// Chooses the handler in smb6_10CopyEvent(). It is not reset at the end of a copy, so it names the
// last one started.
Kind v_Kind;
t_ProcessIdentity s_Requester;
t_smb_MapiCopyToPhoneReq s_ToPhone;
t_smb_MapiCopyToSimReq s_ToSim;
// The records to read, as told by the list status, and the reads asked for so far. The second is
// also the index of the read whose answer is awaited.
u16 v_NbSIMRecordNeedToRead, v_NbSIMRecordRead;
// The abort request only sets this. CompleteEvent() looks at it when a SIM read is answered, so a
// card being created is finished and listed first.
bool v_AbortCompleteCopy;
t_smb_RecordSmartMapi s_SmartRecord;
// The create request carries the address of this buffer, so it must not change until the file is
// answered for. The length is used once more then, for the card's table line.
u8 a_Encoded[SMPB_FILE_SIZE];
u16 v_EncodedLength;
u8 a_ReadBuf[SMPB_FILE_SIZE];
// v_Luid is the card whose file is being created, v_Line the table line of the card being read or
// deleted; the code that handles the answer needs them.
u16 v_Luid, v_Line;
// Every LUID a complete copy created, listed to IRMC 30 at a time.
u16 a_ChangeLuid[SMPB_TABLE_ROWS];
u16 v_NbChanged;

template <typename T>
const T* Body(t_RtkObject* o) {
  // A message too short for T gives nullptr, so the pointer has to be tested before a field is
  // read.
  return smb_Msg(o)->v_Length >= sizeof(T) ? reinterpret_cast<const T*>(smb_Msg(o)) : nullptr;
}

// ---- Supervisor requests -------------------------------------------------------

void SimListStatus(u16 vp_List) {
  t_spd_AppiListStatusReq r{};
  r.v_ListTypeOnAppi = vp_List;
  smb_To(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ, r);
}
void SimRead(u16 vp_List, u16 vp_Index, u8 vp_Research) {
  t_spd_AppiReadReq r{};
  r.v_ListTypeOnAppi = vp_List;
  r.v_RecordId = vp_Index;
  r.v_ResearchType = vp_Research;
  r.v_Alphabet = UPV_ALPHABET_NONE;
  smb_To(PROCESS_SPD, APPI_DIR_READ_REQ, r);
}

// ---- Conversions ----------------------------------------------------------------

void EmptyCard(t_smb_RecordSmartMapi& c) {
  std::memset(&c, 0, sizeof c);
  // Slots that FromSim() does not fill keep type 0xFF. The memset has to come first, or it would
  // wipe these values.
  for (t_smb_Number& n : c.a_Number) n.s_PhoneNum.v_TonNpi = 0xFF, n.v_Type = 0xFF;
  c.v_Defaultnumber = 1;
  c.v_CallerGroupSetting = 0;
  c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
  c.v_MelodyApplicationId = c.v_GraphicApplicationId = 0xFFFF;
}

// The supervisor gives the GSM alphabet's extension characters as its own
// bytes (euro 0xE5 ...); the card's conversion knows them as 0xF0 ... .
u8 FromSupervisor(u8 b) {
  static const u8 ka_Pairs[][2] = {{0x94, 0x91}, {0xA8, 0xA2}, {0xA9, 0xB2}, {0xAF, 0x93}, {0xBC, 0x90},
                                   {0xBD, 0xEF}, {0xBE, 0x92}, {0xC0, 0xA3}, {0xE5, 0xF0}};
  // One lookup for each byte; the result is not looked up again, and a byte without a pair passes
  // unchanged.
  for (const auto& p : ka_Pairs)
    if (p[0] == b) return p[1];
  return b;
}

// A SIM entry into number slot vp_Slot (1 to 3) of the card, and for slot 1
// its name: 255, or the cause.
u8 FromSim(const t_spd_RecordAppi& r, u8 vp_Slot, t_smb_RecordSmartMapi& c) {
  // Only this slot's number is written, so calls with slots 1, 2 and 3 build up one card, as the
  // copy of the own numbers does. The caller runs EmptyCard() first and keeps vp_Slot within 1 to
  // 3, since it is used as an index.
  t_smb_Number& n = c.a_Number[vp_Slot - 1];
  n.s_PhoneNum = r.s_PhoneNum;
  n.s_PhoneNum.a_PhoneNumber[sizeof n.s_PhoneNum.a_PhoneNumber - 1] = 0;
  // ToSim() turns these types back: 3 becomes 0x20 and returns as 3, while 1 and 2 both become
  // 0x30 and return as 2.
  switch (upv3_60GetTransInfoElement(&r.s_Bearer)) {
    case 1: case 2: n.v_Type = 0x30; break;
    case 3: n.v_Type = 0x20; break;
    case 6: n.v_Type = 0x40; break;
    default: n.v_Type = 0x01; break;
  }
  if (vp_Slot == 1) {
    const u8* a = reinterpret_cast<const u8*>(r.a_Name);
    if (r.v_Alphabet == UPV_ALPHABET_NONE) {
      u8 g[sizeof r.a_Name];
      for (size_t i = 0; i < sizeof g; ++i) g[i] = FromSupervisor(a[i]);
      smb2_34GSMToUcs2(g, sizeof g, c.a_Name, sizeof c.a_Name);
    } else if ((r.v_Alphabet == UPV_ALPHABET_UCS2 || r.v_Alphabet == 0x80) && (a[0] == 0x81 || a[0] == 0x82)) {
      // The SIM's 0x81 and 0x82 forms (count, base, characters) as given.
      u8 f[1 + 2 * SMPB_NAME_CHARS];
      // k is the number of characters after unpacking and f[0] the format byte, so k = 5 copies
      // ten bytes from f + 1. The size of f is passed to hold k to SMPB_NAME_CHARS.
      const u16 k = a[0] == 0x81 ? upv5_0Type81ToType80(f, a, sizeof f, sizeof r.a_Name)
                                 : upv5_1Type82ToType80(f, a, sizeof f, sizeof r.a_Name);
      std::memset(c.a_Name, 0, sizeof c.a_Name);
      // A card name has its count in byte 1 and its characters from byte 2.
      c.a_Name[1] = static_cast<u8>(k);
      std::memcpy(c.a_Name + 2, f + 1, 2u * k);
    } else if (r.v_Alphabet == UPV_ALPHABET_UCS2 || r.v_Alphabet == 0x80) {
      // Format byte, character count, big-endian characters.
      const u8 vl_Max = static_cast<u8>((sizeof r.a_Name - 2) / 2);
      // The count comes from the SIM, so it is held first to what the field can contain and then
      // to the card's limit. A field of 42 bytes would allow (42 - 2) / 2 = 20 characters.
      u8 k = a[1] < vl_Max ? a[1] : vl_Max;
      if (k > SMPB_NAME_CHARS) k = SMPB_NAME_CHARS;
      std::memset(c.a_Name, 0, sizeof c.a_Name);
      c.a_Name[1] = k;
      std::memcpy(c.a_Name + 2, a + 2, 2u * k);
    } else {
      // The number is already in its slot by now, so on this cause the caller must give up the
      // card.
      return SMPB_CAUSE_EMPTY;
    }
    // Looks at the finished name, so it has to follow the conversions above.
    c.v_NameNeedZoom = smb2_22IsUcs2Card(&c);
    c.v_Defaultnumber = 1;
  }
  c.v_CallerGroupSetting = 0;
  c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
  c.v_MelodyApplicationId = c.v_GraphicApplicationId = 0xFFFF;
  return 0xFF;
}

void ToSim(const t_smb_RecordSmartMapi& c, u8 vp_Slot, t_spd_RecordAppi& r) {
  std::memset(&r, 0, sizeof r);
  std::memset(r.a_Datation, 0xFF, sizeof r.a_Datation);
  const t_smb_Number& n = c.a_Number[vp_Slot - 1];
  r.s_PhoneNum = n.s_PhoneNum;
  r.s_PhoneNum.a_PhoneNumber[sizeof r.s_PhoneNum.a_PhoneNumber - 1] = 0;
  const u8 vl_Main = n.v_Type >> 4;
  // The upper half of the type decides: 0x20 gives 3, 0x30 gives 2, and anything else, 0x40
  // included, gives 0.
  upv3_61SetBearerCapability(vl_Main == 2 ? 3 : vl_Main == 3 ? 2 : 0, &r.s_Bearer);
  r.v_Alphabet = UPV_ALPHABET_UCS2;
  u8 f[sizeof r.a_Name];
  smb2_33ConcatenationNameAndFisrtName(c.a_Name, c.a_FirstName, f, sizeof f);
  std::memcpy(r.a_Name, f, sizeof f);
  // The joined name has its count in byte 1, which leaves byte 0 for the format. This must follow
  // the memcpy, which would overwrite it. FromSim() reads the same form back.
  r.a_Name[0] = static_cast<char>(0x80);
}

// ---- Cards --------------------------------------------------------------------------

void SpaCreate(u16 vp_Luid) {
  // Sends a_Encoded as it stands, so the card must be coded before. The file's name and directory
  // both come from vp_Luid.
  char n[12];
  const u8 k = smb2_40FileName(vp_Luid, n);
  t_spa_MapiSaveReq r{};
  r.a_Filename[0] = k;
  for (u8 i = 0; i < k; ++i) r.a_Filename[1 + i] = static_cast<u8>(n[i]);
  r.v_ApplicationID = a_smb_ApplicationId[smb2_41DirectoryIndex(vp_Luid)];
  r.a_DataBlock[0] = {a_Encoded, v_EncodedLength};
  r.v_NumberOfDataBlock = 1;
  smb_To(PROCESS_SPA, MAPI_SPA_CREATE_REQ, r);
}

// A SIM entry into a new phonebook card: 255 once its file is asked for,
// else the cause.
u8 NewCard(const t_spd_RecordAppi& r) {
  EmptyCard(s_SmartRecord);
  const u8 c = FromSim(r, 1, s_SmartRecord);
  if (c != 0xFF) return c;
  // The card table and the phonebook index are both checked for room here, before any file is
  // written.
  if (smc0_6GetNBFR() == 0 || a_smb_ListConfig[SMPB_LIST_PB].v_NbFull >= SMPB_TABLE_ROWS) return SMPB_CAUSE_NO_ROOM;
  // A trial coding on a copy, so an entry that cannot be coded is refused before a LUID is drawn
  // for it. The coding is then repeated with the LUID in the record.
  t_smb_RecordSmartMapi p = s_SmartRecord;
  u16 n;
  if (smb2_14EncodingMapiToFmm(&p, &n, a_Encoded, 0) != SMPB_DONE) return SMPB_CAUSE_EMPTY;
  s_SmartRecord.v_LUID = v_Luid = smb0_7NewLuid();
  smb2_14EncodingMapiToFmm(&s_SmartRecord, &v_EncodedLength, a_Encoded, 0);
  SpaCreate(v_Luid);
  return 0xFF;
}

// The created card into the table and the index: 255, or the cause.
u8 AddCard() {
  t_smc_TableLine l;
  // Runs once the file exists. The new index entry is not yet in order: a single copy sorts right
  // after this, a complete copy only once at its end.
  smb2_21ComputeSPCTLine(&s_SmartRecord, v_Luid, v_EncodedLength, &l);
  u16 vl_Line;
  if (smc0_1CreateSPCT(&l, &vl_Line)) return SMPB_CAUSE_NO_ROOM;
  if (smb2_1AddSMPBITIndex(vl_Line) != 255) {
    // The line is taken out again, so no card stays in the table without an index entry. The
    // counters below rise only when both are in.
    smc0_5DeleteSPCT(vl_Line);
    return SMPB_CAUSE_FILE;
  }
  t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_PB];
  ++c.v_NbFull;
  if (smb2_22IsUcs2Card(&s_SmartRecord)) ++c.v_NbUCS2;
  return 0xFF;
}

u8 FileCause(t_RtkObject* o) {
  const auto* e = Body<t_spa_MapiSaveErr>(o);
  // A short message gives code 0 and so 0xFF, like any code not listed below. The own card's
  // create path turns that 0xFF into SMPB_CAUSE_FILE.
  const u8 c = e == nullptr ? 0 : e->v_Cause;
  return (c == 1 || c == 2 || c == 3 || c == 5 || c == 10) ? SMPB_CAUSE_NOT_FOUND : 0xFF;
}

// ---- Answers ----------------------------------------------------------------------------

void CauseErr(t_OperationType op, u8 vp_Select, u8 vp_Cause) {
  t_smb_MapiCauseErr e{};
  e.v_CauseSelect = vp_Select;
  e.v_Cause = vp_Cause;
  smb_To(PROCESS_MMI, op, e);
}
void ToPhoneAnswer(u8 vp_Select, u8 vp_Cause) {
  t_smb_MapiCopyToPhoneErr a{};
  a.v_SIMListType = s_ToPhone.v_SIMListType;
  a.v_SIMIndex = s_ToPhone.v_SIMIndex;
  a.v_CauseSelect = vp_Select;
  a.v_Cause = vp_Cause;
  // Only select 0 together with cause 0xFF makes a confirmation, so an error must not use that
  // pair.
  if (vp_Cause == 0xFF && vp_Select == 0)
    smb_To(PROCESS_MMI, MAPI_SMPB_COPY_TO_PHONE_CNF, a);
  else
    smb_To(PROCESS_MMI, MAPI_SMPB_COPY_TO_PHONE_ERR, a);
}
void ToSimAnswer(bool vp_Cnf, u8 vp_Select, u8 vp_Cause) {
  t_smb_MapiCopyToSimErr a{};
  a.v_RecordId = s_ToSim.v_RecordId;
  a.v_SmartListType = s_ToSim.v_SmartListType;
  a.v_PhoneNumberId = s_ToSim.v_PhoneNumberId;
  a.v_CauseSelect = vp_Select;
  a.v_Cause = vp_Cause;
  smb_To(PROCESS_MMI, vp_Cnf ? MAPI_SMPB_COPY_TO_SIM_CNF : MAPI_SMPB_COPY_TO_SIM_ERR, a);
}

void ChangeList() {
  // With 65 cards created, three lists go out, of 30, 30 and 5. With none created nothing is sent.
  for (u16 i = 0; i < v_NbChanged; i += SMPB_CHANGE_LIST) {
    const u16 n = v_NbChanged - i < SMPB_CHANGE_LIST ? static_cast<u16>(v_NbChanged - i) : u16{SMPB_CHANGE_LIST};
    smb0_11ChangeListInd(a_ChangeLuid + i, nullptr, SMPB_CHANGE_CREATED, static_cast<u8>(n));
  }
}

// The end of a complete copy: cards sorted, the answer, the change list,
// the list status, synchronisation back on.
const t_OperationDescriptor* CompleteEnd(t_OperationType op, u8 vp_Cause) {
  // Cards made before an error or an abort stay in the phone, so each of these ends sorts and
  // lists them as well. vp_Cause matters only for MAPI_SMPB_COMPLETE_COPY_ERR.
  smb2_0SortSMPBIT();
  if (op == MAPI_SMPB_COMPLETE_COPY_ERR)
    CauseErr(op, SMPB_CAUSE_SELECT, vp_Cause);
  else
    smb_To(PROCESS_MMI, op, t_upv_AppiMsgHeader{});
  ChangeList();
  smb0_8ListStatusInd(SMPB_LIST_PB);
  gfl06_06EnSync("app");
  v_AbortCompleteCopy = false;
  return smb0_2Done();
}

const t_OperationDescriptor* CompleteNext() {
  // Counts reads, not cards: a failed read uses up one too, so the copy ends even if some entries
  // cannot be read.
  if (v_NbSIMRecordRead >= v_NbSIMRecordNeedToRead) return CompleteEnd(MAPI_SMPB_COMPLETE_COPY_CNF, 0);
  ++v_NbSIMRecordRead;
  SimRead(kSimPhonebook, v_NbSIMRecordRead, kResearchNext);
  return nullptr;
}

// ---- Own numbers -------------------------------------------------------------------

const t_OperationDescriptor* OwnNext() {
  // Reads by index, and OwnEvent() puts record k into number slot k.
  ++v_NbSIMRecordRead;
  SimRead(kSimOwnNumbers, v_NbSIMRecordRead, kResearchIndex);
  return nullptr;
}

// The new own card is coded first; the old one (same file) is deleted only
// when the new one can be written, and the new one created after that.
const t_OperationDescriptor* OwnCreate() {
  // The own card has LUID 0, and its file name is made from that. The old file therefore has to go
  // before the new one can be created.
  s_SmartRecord.v_LUID = 0;
  v_Luid = 0;
  const u16 own = smb0_3OwnIndex();
  t_smc_TableLine* l = nullptr;
  const bool vl_Old = own != SMPB_NO_ENTRY && smc0_3ReadSPCTbyIndex(own, &l) == SMC_OK;
  // With an old own card a full table does not matter, as deleting that card frees a line.
  if (smc0_6GetNBFR() == 0 && !vl_Old) {
    CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_NO_ROOM);
    return smb0_2Done();
  }
  // Own numbers often have no name.
  if (smb2_14EncodingMapiToFmm(&s_SmartRecord, &v_EncodedLength, a_Encoded, SMPB_ENCODE_NAMELESS) != SMPB_DONE) {
    CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_EMPTY);
    return smb0_2Done();
  }
  // Without an old card the file is created at once. Otherwise OwnEvent() does it when the delete
  // is confirmed, with a_Encoded still as coded above.
  if (!vl_Old) {
    SpaCreate(0);
    return nullptr;
  }
  char n[12];
  const u8 k = smb2_40FileName(l->v_FileNumber, n);
  t_spa_MapiFileReq r{};
  r.a_Filename[0] = k;
  for (u8 i = 0; i < k; ++i) r.a_Filename[1 + i] = static_cast<u8>(n[i]);
  r.v_ApplicationID = a_smb_ApplicationId[smb2_41DirectoryIndex(l->v_FileNumber)];
  v_Line = own;
  smb_To(PROCESS_SPA, MAPI_SPA_DELETE_REQ, r);
  return nullptr;
}

// Runs in this order: list status, one read for each visible record, delete of the old card if
// there is one, create, confirmation. Each step is started by the answer to the one before.
const t_OperationDescriptor* OwnEvent(t_RtkObject* o) {
  const t_OperationType op = smb_Msg(o)->v_OperationType;
  if (op == APPI_DIR_LIST_STATUS_CNF || op == APPI_DIR_LIST_STATUS_ERR) {
    const auto* c = Body<t_spd_AppiListStatusCnf>(o);
    if (op == APPI_DIR_LIST_STATUS_ERR) {
      const auto* e = Body<t_spd_AppiListStatusErr>(o);
      CauseErr(MAPI_SMPB_COPY_OWN_ERR, e ? e->v_CauseSelect : kSupervisorSelect, e ? e->v_Cause : 0);
      return smb0_2Done();
    }
    // A short confirmation counts as an empty list. All visible records are counted, not just the
    // full ones, since OwnNext() goes through them by index and an empty one takes up a read too.
    v_NbSIMRecordNeedToRead = c == nullptr ? 0 : c->v_NbTotalRecordInListVisible;
    if (v_NbSIMRecordNeedToRead == 0) {
      CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_NOT_FOUND);
      return smb0_2Done();
    }
    EmptyCard(s_SmartRecord);
    v_NbSIMRecordRead = 0;
    return OwnNext();
  }
  if (op == spa_Cnf(MAPI_SPA_DELETE_REQ)) {
    // The table line, the links of calls to it and the own card's mark all go before the new card
    // is created. It may get the same line and must not inherit them.
    smc0_5DeleteSPCT(v_Line);
    smb5_2CardChanged(v_Line);
    smb0_10SetOwn(SMPB_NO_ENTRY, false);
    SpaCreate(0);
    return nullptr;
  }
  if (op == spa_Err(MAPI_SPA_DELETE_REQ)) {
    CauseErr(MAPI_SMPB_COPY_OWN_ERR, kSupervisorSelect, FileCause(o));
    return smb0_2Done();
  }
  if (op == APPI_DIR_READ_CNF || op == APPI_DIR_READ_ERR) {
    const u16 k = v_NbSIMRecordRead;
    const bool vl_Last = k >= v_NbSIMRecordNeedToRead;
    if (k > 3 && vl_Last) {
      CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_EMPTY);
      return smb0_2Done();
    }
    const auto* c = Body<t_spd_AppiReadCnf>(o);
    // Slots end at 3, which this test keeps to. A failed read leaves its slot empty and the copy
    // goes on.
    if (op == APPI_DIR_READ_CNF && c != nullptr && k <= 3) {
      const u8 r = FromSim(c->s_Record, static_cast<u8>(k), s_SmartRecord);
      if (r != 0xFF) {
        CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, r);
        return smb0_2Done();
      }
    }
    // Tested after each read, so a shut-down seen here ends the copy while the old own card is
    // still untouched.
    if (smb0_4ShutDownNoted()) {
      CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_SHUT_DOWN);
      return smb0_2Done();
    }
    return vl_Last ? OwnCreate() : OwnNext();
  }
  if (op == spa_Cnf(MAPI_SPA_CREATE_REQ)) {
    t_smc_TableLine l;
    smb2_21ComputeSPCTLine(&s_SmartRecord, 0, v_EncodedLength, &l);
    u16 vl_Line;
    if (smc0_1CreateSPCT(&l, &vl_Line)) {
      CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_NO_ROOM);
      return smb0_2Done();
    }
    // The own card does not go into the phonebook index or its counters; its line is noted here
    // instead.
    smb0_10SetOwn(vl_Line, smb2_22IsUcs2Card(&s_SmartRecord) != 0);
    smb_To(PROCESS_MMI, MAPI_SMPB_COPY_OWN_CNF, t_upv_AppiMsgHeader{});
    smb0_8ListStatusInd(SMPB_LIST_OWN);
    smb0_9ChangeInd(0, SMPB_CHANGE_CREATED);
    return smb0_2Done();
  }
  if (op == spa_Err(MAPI_SPA_CREATE_REQ)) {
    const u8 c = FileCause(o);
    CauseErr(MAPI_SMPB_COPY_OWN_ERR, SMPB_CAUSE_SELECT, c == 0xFF ? u8{SMPB_CAUSE_FILE} : c);
    return smb0_2Done();
  }
  return nullptr;
}

// ---- Complete copy -------------------------------------------------------------------

const t_OperationDescriptor* CompleteEvent(t_RtkObject* o) {
  const t_OperationType op = smb_Msg(o)->v_OperationType;
  if (op == APPI_DIR_LIST_STATUS_CNF || op == APPI_DIR_LIST_STATUS_ERR) {
    const auto* c = Body<t_spd_AppiListStatusCnf>(o);
    if (op == APPI_DIR_LIST_STATUS_ERR) {
      const auto* e = Body<t_spd_AppiListStatusErr>(o);
      // No card has been made yet, so this end and the one for an empty list do without
      // CompleteEnd(). They still have to turn synchronisation back on themselves.
      CauseErr(MAPI_SMPB_COMPLETE_COPY_ERR, kSupervisorSelect, e ? e->v_Cause : 0);
      gfl06_06EnSync("app");
      return smb0_2Done();
    }
    v_NbSIMRecordNeedToRead = c == nullptr ? 0 : c->v_NbFullRecordInList;
    if (v_NbSIMRecordNeedToRead == 0) {
      CauseErr(MAPI_SMPB_COMPLETE_COPY_ERR, SMPB_CAUSE_SELECT, SMPB_CAUSE_NOT_FOUND);
      gfl06_06EnSync("app");
      return smb0_2Done();
    }
    v_NbSIMRecordRead = 0;
    v_NbChanged = 0;
    return CompleteNext();
  }
  if (op == APPI_DIR_READ_CNF || op == APPI_DIR_READ_ERR) {
    // An abort is looked at before a shut-down, and both before the record just read, which is
    // then dropped.
    if (v_AbortCompleteCopy) return CompleteEnd(MAPI_SMPB_ABORT_COMPLETE_COPY_CNF, 0);
    if (smb0_4ShutDownNoted()) return CompleteEnd(MAPI_SMPB_COMPLETE_COPY_ERR, SMPB_CAUSE_SHUT_DOWN);
    const auto* c = Body<t_spd_AppiReadCnf>(o);
    if (op == APPI_DIR_READ_ERR || c == nullptr) return CompleteNext();  // skipped
    const u8 r = NewCard(c->s_Record);
    // An entry that cannot become a card stops the whole copy, whereas a failed read is only
    // passed over.
    if (r != 0xFF) return CompleteEnd(MAPI_SMPB_COMPLETE_COPY_ERR, r);
    return nullptr;
  }
  if (op == spa_Cnf(MAPI_SPA_CREATE_REQ)) {
    const u8 r = AddCard();
    if (r != 0xFF) return CompleteEnd(MAPI_SMPB_COMPLETE_COPY_ERR, r);
    // Listed only now that the file, the table line and the index entry all exist. The test keeps
    // the list within its array.
    if (v_NbChanged < SMPB_TABLE_ROWS) a_ChangeLuid[v_NbChanged++] = v_Luid;
    return CompleteNext();
  }
  if (op == spa_Err(MAPI_SPA_CREATE_REQ)) return CompleteEnd(MAPI_SMPB_COMPLETE_COPY_ERR, SMPB_CAUSE_FILE);
  return nullptr;
}

// ---- One entry each way ----------------------------------------------------------------

const t_OperationDescriptor* ToPhoneEvent(t_RtkObject* o) {
  const t_OperationType op = smb_Msg(o)->v_OperationType;
  if (op == APPI_DIR_READ_ERR) {
    const auto* e = Body<t_spd_AppiReadErr>(o);
    ToPhoneAnswer(SMPB_CAUSE_SELECT, e ? e->v_Cause : 0);
    return smb0_2Done();
  }
  if (op == APPI_DIR_READ_CNF) {
    const auto* c = Body<t_spd_AppiReadCnf>(o);
    const u8 r = c == nullptr ? u8{SMPB_CAUSE_EMPTY} : NewCard(c->s_Record);
    // 0xFF from NewCard() means that the file has been asked for, not that the copy is finished;
    // the answer to the create request decides that.
    if (r == 0xFF) return nullptr;
    ToPhoneAnswer(SMPB_CAUSE_SELECT, r);
    return smb0_2Done();
  }
  if (op == spa_Cnf(MAPI_SPA_CREATE_REQ)) {
    const u8 r = AddCard();
    if (r != 0xFF) {
      ToPhoneAnswer(SMPB_CAUSE_SELECT, r);
      return smb0_2Done();
    }
    // Sorted before the answer and the status go out, so the index is in order by the time the MMI
    // hears of the new card.
    smb2_0SortSMPBIT();
    ToPhoneAnswer(0, 0xFF);
    smb0_8ListStatusInd(SMPB_LIST_PB);
    smb0_9ChangeInd(v_Luid, SMPB_CHANGE_CREATED);
    return smb0_2Done();
  }
  if (op == spa_Err(MAPI_SPA_CREATE_REQ)) {
    ToPhoneAnswer(SMPB_CAUSE_SELECT, SMPB_CAUSE_FILE);
    return smb0_2Done();
  }
  return nullptr;
}

const t_OperationDescriptor* ToSimEvent(t_RtkObject* o) {
  // The list status only opens the way: none of its figures are used. After it the card's file is
  // read, turned into a SIM entry and saved, each step on the answer to the last.
  const t_OperationType op = smb_Msg(o)->v_OperationType;
  if (op == APPI_DIR_LIST_STATUS_ERR) {
    const auto* e = Body<t_spd_AppiListStatusErr>(o);
    ToSimAnswer(false, e ? e->v_CauseSelect : kSupervisorSelect, e ? e->v_Cause : 0);
    return smb0_2Done();
  }
  if (op == APPI_DIR_LIST_STATUS_CNF) {
    if (smb0_4ShutDownNoted()) {
      ToSimAnswer(false, SMPB_CAUSE_SELECT, SMPB_CAUSE_SHUT_DOWN);
      return smb0_2Done();
    }
    // v_RecordId counts from 1, hence the - 1; the request has already checked its range. The own
    // card can be missing, which the next test catches.
    const u16 line = s_ToSim.v_SmartListType == SMPB_LT_OWN ? smb0_3OwnIndex()
                                                               : a_smb_SMPBIT[s_ToSim.v_RecordId - 1];
    t_smc_TableLine* l = nullptr;
    if (line == SMPB_NO_ENTRY || smc0_3ReadSPCTbyIndex(line, &l) != SMC_OK) {
      ToSimAnswer(false, SMPB_CAUSE_SELECT, SMPB_CAUSE_INCORRECT);
      return smb0_2Done();
    }
    // Kept for the read's answer, which looks up the line again to get the file size.
    v_Line = line;
    char n[12];
    const u8 k = smb2_40FileName(l->v_FileNumber, n);
    t_spa_MapiReadReq r{};
    r.a_Filename[0] = k;
    for (u8 i = 0; i < k; ++i) r.a_Filename[1 + i] = static_cast<u8>(n[i]);
    r.v_ApplicationID = a_smb_ApplicationId[smb2_41DirectoryIndex(l->v_FileNumber)];
    std::memset(a_ReadBuf, 0, sizeof a_ReadBuf);
    r.s_DataBlock = {a_ReadBuf, l->v_FileSize < sizeof a_ReadBuf ? l->v_FileSize : u16{sizeof a_ReadBuf}};
    smb_To(PROCESS_SPA, MAPI_SPA_READ_REQ, r);
    return nullptr;
  }
  if (op == spa_Cnf(MAPI_SPA_READ_REQ) || op == spa_Err(MAPI_SPA_READ_REQ)) {
    t_smc_TableLine* l = nullptr;
    if (op != spa_Cnf(MAPI_SPA_READ_REQ) || smc0_3ReadSPCTbyIndex(v_Line, &l) != SMC_OK ||
        smb2_13EncodingFmmToMapi(a_ReadBuf, l->v_FileSize < sizeof a_ReadBuf ? l->v_FileSize : u16{sizeof a_ReadBuf},
                                 &s_SmartRecord) != SMPB_DONE) {
      ToSimAnswer(false, SMPB_CAUSE_SELECT, SMPB_CAUSE_NOT_FOUND);
      return smb0_2Done();
    }
    t_spd_AppiSaveReq r{};
    r.v_ListTypeOnAppi = kSimPhonebook;
    r.v_RecordIdPhysical = 0;
    ToSim(s_SmartRecord, s_ToSim.v_PhoneNumberId, r.s_Record);
    smb_To(PROCESS_SPD, APPI_DIR_SAVE_REQ, r);
    return nullptr;
  }
  if (op == APPI_DIR_SAVE_CNF) {
    ToSimAnswer(true, 0, 0);
    return smb0_2Done();
  }
  if (op == APPI_DIR_SAVE_ERR) {
    const auto* e = Body<t_spd_AppiRecordErr>(o);
    ToSimAnswer(false, kSupervisorSelect, e ? e->v_Cause : 0);
    return smb0_2Done();
  }
  return nullptr;
}
}  // namespace

u8 smb6_20SimEntryToCard(const t_spd_RecordAppi* pp_Entry, u8 vp_Slot, t_smb_RecordSmartMapi* pp_Card) {
  // Emptied first, so the result holds just this one number. It has a name only with slot 1.
  EmptyCard(*pp_Card);
  return FromSim(*pp_Entry, vp_Slot, *pp_Card);
}

// ---- Requests -------------------------------------------------------------------------

const t_OperationDescriptor* smb6_0CopyToPhoneReq(t_RtkObject* o) {
  s_Requester = smb_Msg(o)->s_Transmitter;
  std::memset(&s_ToPhone, 0, sizeof s_ToPhone);
  std::memcpy(&s_ToPhone, smb_Msg(o), smb_Msg(o)->v_Length < sizeof s_ToPhone ? smb_Msg(o)->v_Length : sizeof s_ToPhone);
  // Checked after the copy, so the error can repeat the fields that did arrive.
  if (smb_Msg(o)->v_Length < sizeof s_ToPhone) {
    ToPhoneAnswer(SMPB_CAUSE_SELECT, SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  v_Kind = kToPhone;
  SimRead(s_ToPhone.v_SIMListType, s_ToPhone.v_SIMIndex, kResearchIndex);
  return a_smb_SIMToPhone;
}

const t_OperationDescriptor* smb6_1CopyToSimReq(t_RtkObject* o) {
  s_Requester = smb_Msg(o)->s_Transmitter;
  std::memset(&s_ToSim, 0, sizeof s_ToSim);
  std::memcpy(&s_ToSim, smb_Msg(o), smb_Msg(o)->v_Length < sizeof s_ToSim ? smb_Msg(o)->v_Length : sizeof s_ToSim);
  const bool vl_Own = s_ToSim.v_SmartListType == SMPB_LT_OWN;
  // For the own card v_RecordId is not looked at. For a phonebook card it must lie within 1 to
  // v_NbFull, because ToSimEvent() uses v_RecordId - 1 as an index.
  const bool vl_Ok = smb_Msg(o)->v_Length >= sizeof s_ToSim && s_ToSim.v_PhoneNumberId >= 1 &&
                     s_ToSim.v_PhoneNumberId <= 3 &&
                     (vl_Own ? smb0_3OwnIndex() != SMPB_NO_ENTRY
                             : s_ToSim.v_SmartListType == SMPB_LT_PHONEBOOK && s_ToSim.v_RecordId >= 1 &&
                                   s_ToSim.v_RecordId <= a_smb_ListConfig[SMPB_LIST_PB].v_NbFull);
  if (!vl_Ok) {
    ToSimAnswer(false, SMPB_CAUSE_SELECT, SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  v_Kind = kToSim;
  SimListStatus(kSimPhonebook);
  return a_smb_PhoneToSIM;
}

const t_OperationDescriptor* smb6_2CompleteCopyReq(t_RtkObject* o) {
  s_Requester = smb_Msg(o)->s_Transmitter;
  v_Kind = kComplete;
  // Clears an abort that came after the last complete copy had ended: v_Kind still said kComplete
  // then, so the flag was set.
  v_AbortCompleteCopy = false;
  v_NbChanged = 0;
  // Stays off for the whole copy. Each way out of CompleteEvent() has to call gfl06_06EnSync()
  // once to match this.
  gfl06_05DisSync("app");
  SimListStatus(kSimPhonebook);
  return a_smb_CompleteCopy;
}

const t_OperationDescriptor* smb6_3CopyOwnReq(t_RtkObject* o) {
  s_Requester = smb_Msg(o)->s_Transmitter;
  v_Kind = kOwn;
  SimListStatus(kSimOwnNumbers);
  return a_smb_CopyOwn;
}

const t_OperationDescriptor* smb6_4AbortCompleteCopy(t_RtkObject*) {
  // During another kind of copy the abort has no effect. Nothing is answered here; the
  // confirmation comes from CompleteEnd().
  v_AbortCompleteCopy = v_Kind == kComplete;
  return nullptr;
}

const t_OperationDescriptor* smb6_10CopyEvent(t_RtkObject* o) {
  // A handler returns nullptr while its copy still waits for an answer, and also for a message it
  // does not know, which then changes nothing.
  switch (v_Kind) {
    case kToPhone: return ToPhoneEvent(o);
    case kToSim: return ToSimEvent(o);
    case kComplete: return CompleteEvent(o);
    case kOwn: return OwnEvent(o);
  }
  return nullptr;
}
