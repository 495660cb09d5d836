// Read answers of the SIM lists and the phone cards taken apart into the
// entry in hand and the merged-list lines, and the name-search choice.
#include <cstring>

#include "dirint.h"
#include "look.h"

// The call module's name of the call being set up.
extern char gv_CallByName[51];

namespace {

// A cursor outside the visible rows counts as row 0, so the per-line arrays written through this
// result are not indexed past DIR_LINES - 1.
u8 Line() { return gv_NbTotalDspIndex < DIR_LINES ? gv_NbTotalDspIndex : 0; }

// Gives a typed view of the answer body, with no copy made here. The callers treat a null result
// like an answer that is not DIR_RP_CNF: the read has failed.
template <typename T>
const T* As(u32 vp_inparam) {
  return reinterpret_cast<const T*>(dir_Body(vp_inparam, sizeof(T)));
}

// A body that cannot be had is reported with cause 0 and select 0, so the error text is still
// raised.
void ReadErrorText(u32 vp_inparam) {
  const auto* e = As<t_spd_AppiReadErr>(vp_inparam);
  dir_ErrorText(APPI_DIR_READ_ERR, e != nullptr ? e->v_CauseSelect : 0, e != nullptr ? e->v_Cause : 0);
}

// Name and number of a SIM answer.
struct SimEntry {
  char a_Name[DIR_SIM_NAME_SIZE];
  char a_Number[DIR_NUMBER_SIZE];
};
// Besides returning the entry, this stores the record's alphabet in ga_AlphaId. That happens for
// each record decoded, even one that only fills a row buffer in dir_SimListReadReply.
SimEntry Decode(const t_spd_RecordAppi& r) {
  SimEntry e{};
  dir2_SimNameToUtf8(r.a_Name, r.v_Alphabet, e.a_Name, sizeof e.a_Name);
  dir_CopyNumber(e.a_Number, sizeof e.a_Number, r.s_PhoneNum.a_PhoneNumber, sizeof r.s_PhoneNum.a_PhoneNumber);
  ga_AlphaId = r.v_Alphabet;
  return e;
}

// Fills the SIM side of row L, or of DIR_SLOT. Only the texts are written; the caller has to set
// ga_SimIndex for the same row, or text and index would name different entries.
void SimCandidate(u8 L, const SimEntry& e) {
  dir_Copy(ga_DirSIMName[L], sizeof ga_DirSIMName[L], e.a_Name);
  dir_Copy(ga_DirSIMNb[L], sizeof ga_DirSIMNb[L], e.a_Number);
}

// Only these two list types feed the merged list. For other types the read answers keep the
// physical id and ga_Datation instead of an alpha id and a row candidate.
bool NameList() { return gv_ListType == DIR_LIST_ADN || gv_ListType == DIR_LIST_FDN; }

// 255 and 0xFFFF stand for "nothing chosen" here, because 0 could be taken for a real id.
void ResetAlertChoice() {
  gv_PBSetGraphic = gv_PBSetAlert = 255;
  gv_PBSetAlertDirId = 0xFFFF;
  gv_PBSetAlertFileName[0] = 0;
  gv_IncallSMPBRecordCgId = 255;
}

// ---- phone cards

void CardNumbers(const t_smb_RecordSmartMapi& c, char (*pp_Out)[DIR_NUMBER_SIZE]) {
  // pp_Out must have room for three numbers. Unused numbers come out as empty strings, which
  // TakeCard relies on when it looks for the first number present.
  for (u8 i = 0; i < 3; ++i)
    dir_CopyNumber(pp_Out[i], DIR_NUMBER_SIZE, c.a_Number[i].s_PhoneNum.a_PhoneNumber, 42);
}

// The list shows the e-mail address of a card without a number, cut after
// whole characters at 39 bytes with "..." when it is longer than 42.
void EmailAsNumber(char* pp_Out, size_t vp_Size, const char* pp_Email) {
  // An address of 42 bytes is copied whole; one of 43 takes the shortened path. That path does not
  // look at vp_Size and writes up to 39 + 4 = 43 bytes, closing zero included, so the target must
  // hold that many.
  const size_t n = strnlen(pp_Email, SMPB_EMAIL_SIZE);
  if (n <= 42) {
    dir_CopyNumber(pp_Out, vp_Size, pp_Email, n);
    return;
  }
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until it stands
  // before a character's first byte. With a two-byte character at offsets 38 and 39, k drops from
  // 39 to 38 and the result is 38 bytes and the dots.
  size_t k = 39;
  while (k > 0 && (static_cast<u8>(pp_Email[k]) & 0xC0) == 0x80) --k;
  std::memcpy(pp_Out, pp_Email, k);
  std::memcpy(pp_Out + k, "...", 4);
}

// Copies the settings as the card holds them, with no range check. TakeCard limits them afterwards
// when vp_Force is set; dir_SmpbReadReply keeps them raw.
void Settings(const t_smb_RecordSmartMapi& c) {
  gv_SMPBRecordCgId = c.v_CallerGroupSetting;
  gv_SMPBAlertMelId = c.v_MelodySetting;
  gv_SMPBMelodyApplicationId = c.v_MelodyApplicationId;
  dir_CopyNumber(ga_SMPBMelodyFileName, DIR_FILE_NAME_SIZE, c.a_MelodySetting, SMPB_FILE_NAME_SIZE);
  gv_SMPBGraphicId = c.v_GraphicSetting;
  gv_SMPBGraphicApplicationId = c.v_GraphicApplicationId;
  dir_CopyNumber(ga_SMPBGraphicFileName, DIR_FILE_NAME_SIZE, c.a_GraphicSetting, SMPB_FILE_NAME_SIZE);
}

// Steps 1 to 8 common to the three card answers; vp_Target the line or
// the search slot.
void TakeCard(const t_smb_RecordSmartMapi& c, u8 vp_Target, u16 vp_Kind, bool vp_Note, bool vp_Force) {
  // The steps build on each other: the numbers are unpacked first, the number in hand is picked
  // from them, and the row's name and number are then copied from these globals rather than from
  // the card.
  dir2_CardTextToUtf8(c.a_Name, sizeof c.a_Name, ga_DirSMPBName, sizeof ga_DirSMPBName);
  CardNumbers(c, ga_DirSMPBRecordPhoneNb);
  // The first number that is not empty becomes the card's number: "", "0123", "0456" gives "0123".
  // Clearing it beforehand matters, since a card without numbers must leave it empty for the
  // e-mail fallback below.
  ga_DirSMPBPhoneNb[0] = 0;
  for (const char* n : ga_DirSMPBRecordPhoneNb) {
    if (n[0] != 0) {
      dir_Copy(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, n);
      break;
    }
  }
  dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, ga_DirSMPBPhoneNb);
  // Has to come before the row's number is filled, because EmailAsNumber reads ga_SMPBEmail and
  // would otherwise show the previous card's address.
  dir_CopyNumber(ga_SMPBEmail, sizeof ga_SMPBEmail, c.a_EmailAdress, SMPB_EMAIL_SIZE);
  // Kind 13 also remembers the name, as CaseRP_BSRP_DIR_READ does for the SIM side with
  // ga_DirLastSimName.
  if (vp_Kind == 13) dir_Copy(ga_DirLastSMPBName, sizeof ga_DirLastSMPBName, ga_DirSMPBName);
  dir_Copy(ga_DirFLASHName[vp_Target], sizeof ga_DirFLASHName[vp_Target], ga_DirSMPBName);
  if (ga_DirSMPBPhoneNb[0] != 0)
    dir_Copy(ga_DirFLASHNb[vp_Target], DIR_NUMBER_SIZE, ga_DirSMPBPhoneNb);
  else
    EmailAsNumber(ga_DirFLASHNb[vp_Target], DIR_NUMBER_SIZE, ga_SMPBEmail);
  // Without vp_Note the note of an earlier card stays in ga_SMPBNote.
  if (vp_Note) dir2_CardTextToUtf8(c.a_Note, sizeof c.a_Note, ga_SMPBNote, sizeof ga_SMPBNote);
  Settings(c);
  if (vp_Force) {
    // Melodies 1 to 5 and pictures 1 to 88 are kept and the rest become 255, so a melody of 0 or 6
    // ends as 255.
    if (gv_SMPBAlertMelId < 1 || gv_SMPBAlertMelId > 5) gv_SMPBAlertMelId = 255;
    if (gv_SMPBGraphicId < 1 || gv_SMPBGraphicId > 88) gv_SMPBGraphicId = 255;
  }
  gv_ReadSuccess = 1;
}

// A whole card into one of the copies.
void CardCopy(const t_smb_RecordSmartMapi& c, t_DirCard& d) {
  // Fills a separate copy, so the card in hand and the list rows stay as they are. The settings
  // are taken raw; the in-call card is passed through CallerMedia afterwards, the name-check card
  // is not.
  dir2_CardTextToUtf8(c.a_Name, sizeof c.a_Name, d.a_Name, sizeof d.a_Name);
  CardNumbers(c, d.a_Numbers);
  dir2_CardTextToUtf8(c.a_Note, sizeof c.a_Note, d.a_Note, sizeof d.a_Note);
  dir_CopyNumber(d.a_Email, sizeof d.a_Email, c.a_EmailAdress, SMPB_EMAIL_SIZE);
  d.v_CgId = c.v_CallerGroupSetting;
  d.v_MelId = c.v_MelodySetting;
  d.v_MelodyApplicationId = c.v_MelodyApplicationId;
  dir_CopyNumber(d.a_MelodyFileName, sizeof d.a_MelodyFileName, c.a_MelodySetting, SMPB_FILE_NAME_SIZE);
  d.v_GraphicId = c.v_GraphicSetting;
  d.v_GraphicApplicationId = c.v_GraphicApplicationId;
  dir_CopyNumber(d.a_GraphicFileName, sizeof d.a_GraphicFileName, c.a_GraphicSetting, SMPB_FILE_NAME_SIZE);
}

// A caller's melody or picture: a file setting (0xFF with an owner) stays
// only when the file is there; then out-of-range settings mean none.
void CallerMedia(u8* pp_Setting, u16* pp_App, char* pp_File, u8 vp_Max) {
  // A missing file leaves the setting itself at 0xFF. It is the owner 0xFFFF that turns 0xFF from
  // "a file" into "none", so both the owner and the file name are dropped.
  if (*pp_Setting == 0xFF && *pp_App < 0xFFFF && dir2_4TFSFileExistCheck(*pp_App, pp_File) != 0) {
    *pp_App = 0xFFFF;
    pp_File[0] = 0;
  }
  // With a maximum of 5, the values 0 and 6 to 254 become 0xFF, while 1 to 5 stay. 0xFF is left
  // out of the test since it may still stand for the file checked above.
  if (*pp_Setting == 0 || (*pp_Setting > vp_Max && *pp_Setting < 255)) *pp_Setting = 0xFF;
}

}  // namespace

// ---------------------------------------------------------------- SIM answers

void CaseRP_BSRP_DIR_READ(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc) {
  // The request's v_attrib3 comes back with the answer and selects the destination: 1 the in-call
  // entry, 20 the number check, 4 the message entry, others the entry in hand. pp_Mcc is read
  // without a test and must not be null.
  const u16 k = pp_Mcc->v_attrib3;
  const u8 L = Line();
  // Cleared before the answer is judged, so a melody from an earlier caller goes away on success
  // as well as on failure.
  gv_IncallSMPBAlertMelId = 255;
  gv_IncallSMPBMelodyApplicationId = 0xFFFF;
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_spd_AppiReadCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    // A caller that was not found must not keep the previous caller's name or media. In the FDN
    // list the name of the call being set up is cleared too.
    if (k == 1) {
      ga_IncallDirName[0] = 0;
      if (gv_ListType == DIR_LIST_FDN) gv_CallByName[0] = 0;
      ResetAlertChoice();
      gv_IncallSMPBAlertMelId = 255;
      gv_IncallSMPBMelodyApplicationId = 0xFFFF;
      ga_IncallSMPBMelodyFileName[0] = 0;
    } else if (k == 20) {
      // No entry holds the number: nothing left to compare with.
      ga_NumCheckDirName[0] = 0;
      ga_NumCheckDirPhoneNb[0] = 0;
    }
    // Kind 4 works on the message entry and so leaves the name in hand alone. Kind 12 is the one
    // that fails without an error text.
    if (k != 4) ga_DirName[0] = 0;
    if (k != 12) ReadErrorText(vp_inparam);
    return;
  }
  const SimEntry e = Decode(c->s_Record);
  if (k == 1) {
    dir_Copy(ga_IncallDirName, sizeof ga_IncallDirName, e.a_Name);
    dir_Copy(ga_IncallDirPhoneNb, sizeof ga_IncallDirPhoneNb, e.a_Number);
    ResetAlertChoice();
  } else if (k == 20) {
    dir_Copy(ga_NumCheckDirName, sizeof ga_NumCheckDirName, e.a_Name);
    dir_Copy(ga_NumCheckDirPhoneNb, sizeof ga_NumCheckDirPhoneNb, e.a_Number);
  } else if (k == 4) {
    dir_Copy(ga_MsgDirName, sizeof ga_MsgDirName, e.a_Name);
    dir_Copy(ga_MsgDirPhoneNb, sizeof ga_MsgDirPhoneNb, e.a_Number);
    SimCandidate(L, e);
    // Here gv_RecordId takes the physical id, whereas the name-list branch below stores the alpha
    // id. Code that uses gv_RecordId has to know which kind of read came before.
    gv_RecordId = c->v_RecordIdPhysical;
  } else if (!NameList()) {
    // The decoded name and number are not stored for these lists; the entry is known by its
    // physical id.
    gv_RecordId = c->v_RecordIdPhysical;
    std::memcpy(ga_Datation, c->s_Record.a_Datation, sizeof ga_Datation);
  } else {
    // The record in hand and the row's cursor get the same alpha id. CheckExistList later finds a
    // search result by comparing these row indexes.
    gv_RecordId = ga_SimIndex[L].Index = c->v_RecordIdAlpha;
    dir_Copy(ga_DirName, sizeof ga_DirName, e.a_Name);
    dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, e.a_Number);
    dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, e.a_Number);
    SimCandidate(L, e);
    if (k == 13) dir_Copy(ga_DirLastSimName, sizeof ga_DirLastSimName, e.a_Name);
  }
  // Reached by each successful read whatever the kind, so row L's physical id follows the latest
  // answer.
  gv_RecordIdPhysical = ga_DirAdnNumTotal[L] = c->v_RecordIdPhysical;
  gv_ReadSuccess = 1;
}

// Takes the SIM candidate of a search by typed text. It lands in DIR_SLOT when gv_InputEditId is 1
// and in row 0 otherwise. CaseRP_BSRP_DIR_READ_SMPB_LIST_BY_EDIT picks its target by the same
// test, so both candidates stand at one index when the selection compares them.
void CaseRP_BSRP_DIR_READ_BY_EDIT(u32 vp_inparam, u8 vp_msgtyp, const t_mcc*) {
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_spd_AppiReadCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    ReadErrorText(vp_inparam);
    return;
  }
  const SimEntry e = Decode(c->s_Record);
  if (NameList()) {
    gv_RecordId = c->v_RecordIdAlpha;
    dir_Copy(ga_DirName, sizeof ga_DirName, e.a_Name);
    dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, e.a_Number);
    gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = 0;
    const u8 t = gv_InputEditId == 1 ? DIR_SLOT : 0;
    ga_SimIndex[t].Index = gv_RecordId;
    ga_SimIndex[t].mode = DIR_MODE_PENDING;
    SimCandidate(t, e);
  } else {
    gv_RecordId = c->v_RecordIdPhysical;
    std::memcpy(ga_Datation, c->s_Record.a_Datation, sizeof ga_Datation);
  }
  // For a name list the cursor was set to 0 just above, so L is 0 even when the candidate went to
  // DIR_SLOT. Other lists keep the cursor's row.
  const u8 L = Line();
  dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, e.a_Number);
  dir_Copy(ga_DirSIMNb[L], DIR_NUMBER_SIZE, e.a_Number);
  gv_RecordIdPhysical = ga_DirAdnNumTotal[L] = c->v_RecordIdPhysical;
  gv_ReadSuccess = 1;
}

// Fills a caller's own row instead of the module's entry in hand. pp_Row may be null, and then
// only gv_ReadSuccess tells the outcome. A failed read empties the row so that no older entry
// remains visible in it.
void dir_SimListReadReply(u32 vp_inparam, u8 vp_msgtyp, t_dirListBuffer* pp_Row) {
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_spd_AppiReadCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    if (pp_Row != nullptr) *pp_Row = {};
    return;
  }
  if (pp_Row != nullptr) {
    const SimEntry e = Decode(c->s_Record);
    dir_Copy(pp_Row->a_Name, sizeof pp_Row->a_Name, e.a_Name);
    dir_Copy(pp_Row->a_Number, sizeof pp_Row->a_Number, e.a_Number);
  }
  gv_ReadSuccess = 1;
}

// ---------------------------------------------------------------- card answers

void CaseRP_BSRP_DIR_READ_SMPB_ME(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc) {
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_smb_MapiReadCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    return;
  }
  // gv_InputReadId equal to 1 sends this one card to the search slot. It is cleared at the end, so
  // the next card goes to the cursor's row again.
  const u8 t = gv_InputReadId == 1 ? DIR_SLOT : Line();
  TakeCard(c->s_Record, t, pp_Mcc->v_attrib3, true, true);
  SMPBIndex = ga_PhoneIndex[t].Index = c->v_RecordIdAlpha;
  gv_InputReadId = 0;
}

// The phone half of the search by typed text. The settings are kept unchecked here, and the cursor
// goes back to row 0 after the card has been stored.
void CaseRP_BSRP_DIR_READ_SMPB_LIST_BY_EDIT(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc) {
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_smb_MapiReadCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    return;
  }
  const u8 t = gv_InputEditId == 1 ? DIR_SLOT : 0;
  TakeCard(c->s_Record, t, pp_Mcc->v_attrib3, true, false);
  SMPBIndex = c->v_RecordIdAlpha;
  gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = 0;
  ga_PhoneIndex[t].Index = SMPBIndex;
  ga_PhoneIndex[t].mode = DIR_MODE_PENDING;
}

void CaseRP_BSRP_DIR_SMPB_SEARCH_BY_SETTING_VALUE(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc) {
  const auto* c = vp_msgtyp == DIR_RP_CNF ? As<t_smb_MapiSearchBySettingValueCnf>(vp_inparam) : nullptr;
  if (c == nullptr) {
    gv_ReadSuccess = 0;
    return;
  }
  // This answer refreshes the card in hand and a row's texts but keeps the old note. It moves
  // neither SMPBIndex nor the row's index; the physical id goes to gv_SMPBRecordId.
  const u8 t = gv_InputReadId == 1 ? DIR_SLOT : Line();
  TakeCard(c->s_Record, t, pp_Mcc->v_attrib3, false, false);
  gv_SMPBRecordId = c->v_PhysRecordId;
}

// Serves the reads that do not belong to the merged list, so no row is written. The kind in
// v_attrib3 selects the target: 6 the in-call card, 21 the number check, 30 and 31 the name check,
// others the card in hand.
void dir_SmpbReadReply(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc) {
  const u16 k = pp_Mcc->v_attrib3;
  const auto* m = vp_msgtyp == DIR_RP_CNF ? As<t_smb_MapiReadCnf>(vp_inparam) : nullptr;
  if (m == nullptr) {
    gv_ReadSuccess = 0;
    gv_SMPBCGId = gv_SMPBRecordCgId = 0xFF;
    gv_PBSetAlertDirId = 0xFFFF;
    gv_PBSetAlertFileName[0] = 0;
    if (k == 6) {
      gs_IncallCard = {};
      // After the struct is zeroed these fields need their "none" values. CallerMedia reads an
      // owner below 0xFFFF as a real one, so owner 0 would look like a stored file.
      gs_IncallCard.v_MelId = gs_IncallCard.v_GraphicId = gs_IncallCard.v_CgId = 0xFF;
      gs_IncallCard.v_MelodyApplicationId = gs_IncallCard.v_GraphicApplicationId = 0xFFFF;
    } else if (k == 21) {
      gs_NumCheckCard.a_Name[0] = 0;
    } else if (k == 30 || k == 31) {
      gs_NameCHKCard.a_Email[0] = 0;
    } else {
      ga_DirSMPBName[0] = 0;
    }
    return;
  }
  const t_smb_RecordSmartMapi& c = m->s_Record;
  switch (k) {
    case 6: {
      gv_IncallSMPBRecordId = m->v_RecordIdAlpha;
      t_DirCard& d = gs_IncallCard;
      CardCopy(c, d);
      // The limits 5 and 88 are the ones TakeCard applies, but here a file setting is also checked
      // against the file system.
      CallerMedia(&d.v_MelId, &d.v_MelodyApplicationId, d.a_MelodyFileName, 5);
      CallerMedia(&d.v_GraphicId, &d.v_GraphicApplicationId, d.a_GraphicFileName, 88);
      gv_ReadSuccess = 1;
      break;
    }
    case 21:
      gv_SMPBRecordId = m->v_RecordIdAlpha;
      dir2_CardTextToUtf8(c.a_Name, sizeof c.a_Name, gs_NumCheckCard.a_Name, sizeof gs_NumCheckCard.a_Name);
      CardNumbers(c, gs_NumCheckCard.a_Numbers);
      gv_ReadSuccess = 1;
      break;
    case 30: case 31:
      gv_SMPBRecordId = m->v_RecordIdAlpha;
      CardCopy(c, gs_NameCHKCard);
      break;
    default:
      // The card is taken over much as in TakeCard, but without choosing a first number, touching
      // a row or limiting the settings.
      gv_SMPBRecordId = m->v_RecordIdAlpha;
      dir2_CardTextToUtf8(c.a_Name, sizeof c.a_Name, ga_DirSMPBName, sizeof ga_DirSMPBName);
      CardNumbers(c, ga_DirSMPBRecordPhoneNb);
      dir2_CardTextToUtf8(c.a_Note, sizeof c.a_Note, ga_SMPBNote, sizeof ga_SMPBNote);
      Settings(c);
      dir_CopyNumber(ga_SMPBEmail, sizeof ga_SMPBEmail, c.a_EmailAdress, SMPB_EMAIL_SIZE);
      gv_ReadSuccess = 1;
      break;
  }
}

// ---------------------------------------------------------------- name search

void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_EDIT() {
  const u8 L = Line();
  const u16 S = gv_NbFullRecords, P = SMPBTotalRecord;
  bool vl_Sim;
  bool vl_HoldOther = false;
  // With one store empty there is nothing to compare, and the other store supplies the result. Two
  // empty stores end as a SIM choice.
  if (P == 0) {
    vl_Sim = true;
  } else if (S == 0) {
    vl_Sim = false;
  } else {
    u8 A[SMPB_KEY_SIZE], B[SMPB_KEY_SIZE], K[SMPB_KEY_SIZE] = {};
    dir_SimKey(L, A);
    dir_PhoneKey(L, B);
    lk3_1SetEditBufferPosition(1);
    const char* t = lk3_3ReadEditBuffer();
    if (t != nullptr && t[0] != 0) GetPhbCheckSum(t, K, static_cast<int>(std::strlen(t)));
    // a and b tell whether the SIM and the phone candidate sort below the typed text. If just one
    // does, the other wins: for "M" with "Martin" on the SIM and "Lee" in the phone, b alone is
    // true and the SIM entry is shown. Otherwise the lower candidate wins, and a tie goes to the
    // SIM.
    const bool a = PhoneBookCheckSumCmp(A, K, SMPB_KEY_SIZE) < 0, b = PhoneBookCheckSumCmp(B, K, SMPB_KEY_SIZE) < 0;
    if (a != b)
      vl_Sim = b;
    else
      vl_Sim = PhoneBookCheckSumCmp(A, B, SMPB_KEY_SIZE) <= 0;
    vl_HoldOther = a != b;
  }
  // An index of 0 means that this row has no entry from the store, so it must stay 0.
  if (S != 0 && ga_SimIndex[L].Index != 0) ga_SimIndex[L].Index = gv_RecordId;
  if (P != 0 && ga_PhoneIndex[L].Index != 0) ga_PhoneIndex[L].Index = SMPBIndex;
  dir3_ShowChoice(L, vl_Sim, DIR_SRC_DOWN);
  // The losing candidate lies below the typed text and is held. When both lie on the same side,
  // neither is held.
  if (vl_HoldOther) (vl_Sim ? ga_PhoneIndex[L] : ga_SimIndex[L]).mode = DIR_MODE_HELD;
  gv_ScrollDown = gv_ScrollUp = 0;
}

// Looks for the entry in DIR_SLOT among the visible rows, within the list named by
// gv_Choice_Search_Result, which must be set beforehand. "Not found" is returned as vp_MaxList,
// not as a negative value, so callers compare with the count they passed.
int CheckExistList(int vp_MaxList) {
  const bool vl_Phone = gv_Choice_Search_Result == 1;
  for (int L = 0; L < vp_MaxList && L < DIR_LINES; ++L) {
    // The low four bits name the store a row shows. The test is needed because a row carries an
    // index for both stores: phone index 7 may stand on a row that displays a SIM entry.
    const bool vl_ShowsPhone = (ga_SimPhoneId[L] & 0x0F) == DIR_SRC_PHONE;
    if (vl_ShowsPhone != vl_Phone) continue;
    if (vl_Phone ? ga_PhoneIndex[L].Index == ga_PhoneIndex[DIR_SLOT].Index
                 : ga_SimIndex[L].Index == ga_SimIndex[DIR_SLOT].Index)
      return L;
  }
  return vp_MaxList;
}

namespace {

// The window starts again at the search result on line 0.
void Restart(bool vp_SlotModes) {
  const bool vl_Sim = gv_Choice_Search_Result == 0;
  const u16 S = gv_NbFullRecords, P = SMPBTotalRecord;
  // Row L gets index 1 when the store has more than L entries, else 0. Two SIM entries give 1, 1,
  // 0.
  for (u8 L = 0; L < DIR_LINES; ++L) {
    ga_SimIndex[L] = {static_cast<u16>(L < S ? 1 : 0), DIR_MODE_PENDING, 0};
    ga_PhoneIndex[L] = {static_cast<u16>(L < P ? 1 : 0), DIR_MODE_PENDING, 0};
  }
  CurrentDirection = 0;
  gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = 0;
  dir_Copy(ga_DirSIMName[0], sizeof ga_DirSIMName[0], ga_DirSIMName[DIR_SLOT]);
  dir_Copy(ga_DirSIMNb[0], DIR_NUMBER_SIZE, ga_DirSIMNb[DIR_SLOT]);
  dir_Copy(ga_DirFLASHName[0], sizeof ga_DirFLASHName[0], ga_DirFLASHName[DIR_SLOT]);
  dir_Copy(ga_DirFLASHNb[0], DIR_NUMBER_SIZE, ga_DirFLASHNb[DIR_SLOT]);
  // With vp_SlotModes the slot's indexes and modes are taken over whole. Without it row 0 stays
  // pending and gets the ids of the last reads, except where an empty store left index 0.
  if (vp_SlotModes) {
    ga_SimIndex[0] = ga_SimIndex[DIR_SLOT];
    ga_PhoneIndex[0] = ga_PhoneIndex[DIR_SLOT];
  } else {
    if (ga_SimIndex[0].Index != 0) ga_SimIndex[0].Index = gv_RecordId;
    if (ga_PhoneIndex[0].Index != 0) ga_PhoneIndex[0].Index = SMPBIndex;
  }
  dir3_ShowChoice(0, vl_Sim, DIR_SRC_DOWN);
}

}  // namespace

// Decides a typed search whose candidates stand in DIR_SLOT. gv_InputEditId tells the outcome: 1
// when the result is already on a visible row, 0 when the window was rebuilt around it.
void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_INPUT_EDIT() {
  const u16 S = gv_NbFullRecords, P = SMPBTotalRecord;
  bool vl_Sim = P == 0;
  if (S != 0 && P != 0) {
    u8 A[SMPB_KEY_SIZE], B[SMPB_KEY_SIZE], K[SMPB_KEY_SIZE] = {};
    dir_SimKey(DIR_SLOT, A);
    dir_PhoneKey(DIR_SLOT, B);
    lk3_1SetEditBufferPosition(1);
    const char* t = lk3_3ReadEditBuffer();
    if (t != nullptr && t[0] != 0) GetPhbCheckSum(t, K, static_cast<int>(std::strlen(t)));
    // The same rule as in CaseTASK_DIR_SIM_SMPB_SELECTION_BY_EDIT with the test turned round: true
    // now means "not below the typed text", so a itself is the answer when the two differ.
    const bool a = PhoneBookCheckSumCmp(A, K, SMPB_KEY_SIZE) >= 0, b = PhoneBookCheckSumCmp(B, K, SMPB_KEY_SIZE) >= 0;
    vl_Sim = a != b ? a : PhoneBookCheckSumCmp(A, B, SMPB_KEY_SIZE) <= 0;
  }
  // Must precede CheckExistList, which searches only the list chosen here.
  gv_Choice_Search_Result = vl_Sim ? 0 : 1;
  const int L = CheckExistList(DIR_LINES);
  if (L < DIR_LINES) {
    gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = static_cast<u8>(L);
    gv_InputEditId = 1;
    return;
  }
  gv_InputEditId = 0;
  Restart(false);
}

namespace {

// The key of the typed text; an empty text is all zero bytes.
void TypedKey(u8* pp_Key) {
  std::memset(pp_Key, 0, SMPB_KEY_SIZE);
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  if (t != nullptr && t[0] != 0) GetPhbCheckSum(t, pp_Key, static_cast<int>(std::strlen(t)));
}

// The result at merged position q: on line q - 1 of the list from its
// first entry, or among the last three; false when neither.
bool PlaceAt(u32 q, u32 vp_Total) {
  if (q >= 1 && q <= DIR_LINES) {
    gv_InputDspIndex = static_cast<u8>(q - 1);
    gv_InputEditId = 2;
    return true;
  }
  if (q >= 1 && q <= vp_Total && vp_Total - q < DIR_LINES) {
    gv_InputDspIndex = static_cast<u8>(2 - (vp_Total - q));
    gv_InputEditId = 3;
    return true;
  }
  return false;
}

void PlaceLast() {
  gv_InputDspIndex = 2;
  gv_InputEditId = 3;
}

// The result already on a visible line: that line is current.
bool Found() {
  // Callers set gv_Choice_Search_Result first. A hit overrides any gv_InputEditId that PlaceAt has
  // stored.
  const int L = CheckExistList(DIR_LINES);
  if (L >= DIR_LINES) return false;
  gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = static_cast<u8>(L);
  gv_InputEditId = 1;
  return true;
}

// The slot turned to the other list's end: its result is read again
// there (the SIM result with the phone cursor at the last card, held, or
// the mirror).
void TurnSlot(bool vp_Sim) {
  gv_NbTotalDspIndex = DIR_SLOT;
  if (vp_Sim) {
    ga_SimIndex[DIR_SLOT].mode = DIR_MODE_PENDING;
    ga_PhoneIndex[DIR_SLOT].mode = DIR_MODE_HELD;
    ga_PhoneIndex[DIR_SLOT].Index = SMPBTotalRecord;
    ga_SimPhoneId[DIR_SLOT] = DIR_SRC_DOWN | DIR_SRC_SIM;
  } else {
    ga_PhoneIndex[DIR_SLOT].mode = DIR_MODE_PENDING;
    ga_SimIndex[DIR_SLOT].mode = DIR_MODE_HELD;
    ga_SimIndex[DIR_SLOT].Index = gv_NbFullRecords;
    ga_SimPhoneId[DIR_SLOT] = DIR_SRC_DOWN | DIR_SRC_PHONE;
  }
  gv_Choice_Search_Result = vp_Sim ? 0 : 1;
}

}  // namespace

// Condition 80 of dir0_4if. False means that TurnSlot changed the slot and the result has to be
// read again. True means the result is settled, and gv_InputEditId tells how: 1 on a visible row,
// 2 counted from the list's start, 3 from its end, 0 window restarted.
bool CaseIF_SELECTION_BY_INPUT_EDIT_VALID() {
  gv_InputEditId = 0;
  const u16 S = gv_NbFullRecords, P = SMPBTotalRecord;
  const u32 T = static_cast<u32>(S) + P;
  const u16 s3 = ga_SimIndex[DIR_SLOT].Index, p3 = ga_PhoneIndex[DIR_SLOT].Index;
  bool vl_Placed = false;
  int ab = 0;  // A against B
  if (S == 0 || P == 0) {
    gv_Choice_Search_Result = S != 0 ? 0 : 1;
  } else {
    u8 A[SMPB_KEY_SIZE], B[SMPB_KEY_SIZE], K[SMPB_KEY_SIZE];
    dir_SimKey(DIR_SLOT, A);
    dir_PhoneKey(DIR_SLOT, B);
    TypedKey(K);
    const int ak = PhoneBookCheckSumCmp(A, K, SMPB_KEY_SIZE), bk = PhoneBookCheckSumCmp(B, K, SMPB_KEY_SIZE);
    ab = PhoneBookCheckSumCmp(A, B, SMPB_KEY_SIZE);
    if ((ak >= 0) != (bk >= 0)) {
      // One candidate matches, the other lies below the text.
      const bool vl_Sim = ak >= 0;
      gv_Choice_Search_Result = vl_Sim ? 0 : 1;
      if (T < 4) {
        gv_InputEditId = 2;
        vl_Placed = true;
      } else if (vl_Sim && s3 <= S && S - s3 < DIR_LINES && ab >= 0) {
        gv_InputDspIndex = static_cast<u8>(s3 + 2 - S);
        gv_InputEditId = 3;
        vl_Placed = true;
      } else if (!vl_Sim && p3 <= P && P - p3 < DIR_LINES && ab < 0) {
        // The phone counterpart. It asks for a phone key strictly above the SIM key, since equal
        // keys put the SIM entry first.
        gv_InputDspIndex = static_cast<u8>(p3 + 2 - P);
        gv_InputEditId = 3;
        vl_Placed = true;
      } else {
        TurnSlot(vl_Sim);
        return false;
      }
    } else {
      // An exact key match comes first, with the SIM before the phone; failing that, the lower
      // candidate is taken.
      const bool vl_Sim = ak == 0 ? true : bk == 0 ? false : ab <= 0;
      gv_Choice_Search_Result = vl_Sim ? 0 : 1;
      // Both indexes count from 1, so (s3 - 1) + (p3 - 1) entries stand ahead of the two
      // candidates and the lower one is next. With s3 = 4 and p3 = 3 that is position 6.
      const u32 q = static_cast<u32>(s3) + p3 - 1;
      vl_Placed = PlaceAt(q, T);
      // Turned only when neither store holds a match: a cursor at its
      // store's end that still matches is yet to be shown, and held there
      // the step past the other store's end would skip it.
      if (!vl_Placed && ak < 0 && bk < 0 && ((s3 == S && !vl_Sim) || (p3 == P && vl_Sim && ab > 0))) {
        TurnSlot(vl_Sim);
        return false;
      }
    }
  }
  if (Found()) return true;
  if (!vl_Placed && T >= 4) {
    const bool vl_Sim = gv_Choice_Search_Result == 0;
    // Tells whether the chosen candidate is also the first of the two in merged order; equal keys
    // count as SIM first.
    const bool vl_Smaller = vl_Sim ? ab <= 0 : ab > 0;
    if (S == 0 || P == 0) {
      // With one store empty, the index in the other store is already the merged position.
      const u16 c = S != 0 ? s3 : p3;
      vl_Placed = PlaceAt(c, T);
    } else if (s3 == 1 && p3 == 1) {
      if (vl_Smaller) vl_Placed = PlaceAt(1, T);
    } else if (s3 == S && p3 == P) {
      if (vl_Smaller) PlaceLast(), vl_Placed = true;
    } else if (((s3 == S && ab >= 0) || (p3 == P && ab < 0)) && T - (static_cast<u32>(s3) + p3 - 1) < DIR_LINES) {
      PlaceLast();
      vl_Placed = true;
    }
  }
  if (!vl_Placed) {
    Restart(false);
    gv_ScrollDown = gv_ScrollUp = 0;
  }
  return true;
}

// Settles a result that was read straight into DIR_SLOT. gv_InputReadId becomes 1 when the entry
// is already visible, and condition 83 of dir0_4if reads and clears it. Otherwise the window
// restarts with the slot's own modes.
void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_READ() {
  const int L = CheckExistList(DIR_LINES);
  if (L < DIR_LINES) {
    gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = static_cast<u8>(L);
    gv_InputReadId = 1;
    return;
  }
  gv_InputReadId = 0;
  Restart(true);
}
