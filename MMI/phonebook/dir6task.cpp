// The phonebook's action entry: texts between the entry in hand and the
// edit buffer, new, changed and copied entries, number lookups, the list
// window, delete-all selections, and the hand-off of a picked entry to the
// module that opened the phonebook. Call-log and service actions are in
// dir7log.cpp and dir8svc.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "callpick.h"
#include "dirint.h"
#include "ed.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8nav.h"
#include "look.h"
#include "mmspick.h"
#include "rtke.h"
#include "orgpick.h"
#include "settings.h"
#include "smspick.h"
#include "smtppick.h"
#include "sspick.h"
#include "unicode.h"

// Runs the phonebook's numbered action codes, one short step for each message. dir9_5Task takes
// the code and its two values from the message and offers it to dir9_DrawTask, EntryTask,
// dir7_Task and dir8_Task in that order until one accepts it. The steps pass data only through
// globals: the edit buffer, the SIM entry in ga_DirName and ga_DirPhoneNb, and the card in the
// ga_DirSMPB fields. Results stay behind in flags such as gv_LongNumber, gv_AddNew and
// gv_EmptyNumber, so a step often depends on what an earlier code left there.
extern char gv_PhoneNumber[42];
extern char gv_SmsPhoneNumber[52];

u8 gv_delsimfdnflag, gv_EmptyRecord, gv_PbSearch_Start, gv_SavePathId, gv_namecount_calllog, MaxListIndex,
    gv_MaxReverseCount, gv_FdnList_Flag, gv_new_entry_index, gv_copy_entry_index, gv_del_sim_type, gv_Saved_SD,
    gv_CutAdrsDialPrep, gv_CutEmailAdrsPb, gv_CutAdrsPb, gv_SMPBViewTabId, gv_FlashPhoneNumId, gv_LongNum40over,
    gv_BackupListType, gv_speed_index, gv_DirCGID, gv_CallRecoardType, IsReturnPaste, gv_NbItems_VmsExist,
    gv_CurIndex_VmsExist, gv_FlashItemNumberScrollUp, gv_FlashItemNumberScrollDown;
// sel_voice chooses the target of a service number pick: 0 is the mailbox buffer, 1 to 4 are the
// rows of gs_CM_ListPhoneNb at sel_voice - 1. Other values are ignored by PickServiceNumber.
u16 gv_CallRecoardId, gv_PbSimNb, gv_PbMeNb, gv_NbAdnTotalRecordInSim, gv_NbAdnFullRecords, gv_NbFdnTotalRecordInSim,
    gv_NbSdnTotalRecordInSim, sel_voice;
// ga_PBNumber_backup holds the uncut text when LongIdleNumber had to shorten ga_PBNumber. It is
// current only while gv_LongNum40over is 1.
char ga_PBNumber_backup[DIR_LONG_NUMBER_SIZE], ga_DirSIMNameSameName[154], ga_DirCallPhoneNb[DIR_NUMBER_SIZE],
    ga_DirSimCalllogNb[DIR_NUMBER_SIZE], ga_PhoneNbforSmsinDir[DIR_NUMBER_SIZE], ga_DirSMPBCalllogNb[3][DIR_NUMBER_SIZE],
    ga_IncallDirSMPBName[DIR_CARD_NAME_SIZE], ga_CutAdrsSMPBEmail[DIR_EMAIL_SIZE];
char gs_CM_ListPhoneNb[4][DIR_NUMBER_SIZE], gs_CM_ListName[21];
char ga_DirSDName[12][52], ga_DirSDPhoneNb[12][DIR_NUMBER_SIZE];
char ga_DirCGName[5][DIR_SIM_NAME_SIZE];
char ga_NewCall[42];

namespace {

// Characters of a UTF-8 text.
size_t Chars(const char* p) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count
  // as one character.
  for (; *p != 0; ++p) n += (static_cast<u8>(*p) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// A text with a named limit: copied whole, or refused with gv_LongNumber.
bool Fit(char* pp_To, size_t vp_Size, const char* pp_From, size_t vp_Limit) {
  // Both limits are needed: 42 characters of three bytes each pass the character test but take 126
  // bytes. The >= keeps a byte free for the closing zero. A refused text leaves the target as it
  // was, so callers must look at gv_LongNumber or the result and not at the target.
  if (Chars(pp_From) > vp_Limit || std::strlen(pp_From) >= vp_Size) {
    gv_LongNumber = 1;
    return false;
  }
  std::memcpy(pp_To, pp_From, std::strlen(pp_From) + 1);
  gv_LongNumber = 0;
  return true;
}

// A copy into an opener's field: cut after a whole character to fit, with
// gv_LongNumber telling that it was cut.
void Hand(char* pp_To, size_t vp_Size, const char* pp_From) {
  dir_Copy(pp_To, vp_Size, pp_From);
  // Each call sets the flag anew, so after two copies in a row it speaks for the last one only. A
  // text of exactly vp_Size bytes counts as cut, because the closing zero needs a byte.
  gv_LongNumber = std::strlen(pp_From) >= vp_Size ? 1 : 0;
}

// Resets the group, melody, picture and note of the card in hand. The name, numbers and e-mail are
// left alone, so a caller starting a blank card has to clear those itself.
void CardDefaults() {
  gv_SMPBRecordCgId = 0;
  gv_SMPBAlertMelId = 255;
  gv_SMPBMelodyApplicationId = 0xFFFF;
  ga_SMPBMelodyFileName[0] = 0;
  gv_SMPBGraphicId = 255;
  gv_SMPBGraphicApplicationId = 0xFFFF;
  ga_SMPBGraphicFileName[0] = 0;
  ga_SMPBNote[0] = 0;
}

// The name does not count: a card with a name but no number and no e-mail is empty.
bool CardEmpty() {
  return ga_DirSMPBRecordPhoneNb[0][0] == 0 && ga_DirSMPBRecordPhoneNb[1][0] == 0 &&
         ga_DirSMPBRecordPhoneNb[2][0] == 0 && ga_SMPBEmail[0] == 0;
}

void ClearCardNumbers() {
  // Only the first byte is cleared and old digits stay behind it, so the slots must be read as
  // strings and not compared as whole arrays.
  for (auto& n : ga_DirSMPBRecordPhoneNb) n[0] = 0;
}

// The view slot's card number ("" for the e-mail and alert slots).
const char* SlotNumber(u8 vp_Slot) { return vp_Slot < 3 ? ga_DirSMPBRecordPhoneNb[vp_Slot] : ""; }

// Returns 3 when no number slot is filled. Slot 3 is also the e-mail slot, so callers test for a
// result below 3 before using it as a number index.
u8 FirstCardNumber() {
  for (u8 i = 0; i < 3; ++i)
    if (ga_DirSMPBRecordPhoneNb[i][0] != 0) return i;
  return 3;
}

// An e-mail address can be picked only for a multimedia message or for an insert into a message in
// the present call state. Codes 90 and 119 use this to decide whether slot 3 can be reached.
bool PickAllowsEmail() { return gs_MmsPhonebook.v_MmsPhonebook == 1 || gv_SmsPbInsert[dir_InCall()] != 0; }

// "Unknown" and empty call-log numbers read as no number.
const char* CallLogNumber(const t_CallLogListItem& e) {
  return dir7_UnknownNumber(e.a_PhoneNumber) ? "" : e.a_PhoneNumber;
}

// Gives a pointer into the live log list, not a copy. Null means that the row is out of range or
// that the list is not one of the four call logs; NumberToEbuf and NameToEbuf then fall back to
// the SIM entry.
const t_CallLogListItem* SelectedLog(u8 vp_List) {
  if (gv_ClViewId >= DIR_CL_ENTRIES) return nullptr;
  switch (vp_List) {
    case DIR_CL_DIALLED: case DIR_CL_RECEIVED: case DIR_CL_MISSED: case DIR_CL_COMBINED:
      return &dir7_RamList(vp_List)[gv_ClViewId];
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- edit buffer and fields

void LongIdleNumber() {  // code 46
  const char* t = dir_Line1();
  const size_t n = std::strlen(t), keep = t[0] == '+' ? 41 : 40;
  if (n > keep) {
    std::memcpy(ga_PBNumber, t, keep);
    ga_PBNumber[keep] = 0;
    dir_Copy(ga_PBNumber_backup, sizeof ga_PBNumber_backup, t);
    gv_LongNum40over = 1;
  } else {
    dir_Copy(ga_PBNumber, sizeof ga_PBNumber, t);
    gv_LongNum40over = 0;
  }
  gv_PBNoNumber = ga_PBNumber[0] == 0 ? 1 : 0;
}

// Looks for the number in a fixed order: a returned paste, the SIM entry if the call started
// there, the selected call-log row, and last the SIM entry again. The chosen number also goes to
// ga_DirSimCalllogNb, except for a paste.
void NumberToEbuf() {  // code 52
  // Code 254 sets this flag for one use. It is cleared here, and the early return keeps the pasted
  // number from changing the names and numbers kept for messages.
  if (IsReturnPaste != 0) {
    IsReturnPaste = 0;
    dir_SetEbuf(ga_PBNumber);
    return;
  }
  const char* n = ga_DirPhoneNb;
  if (gv_PBCallSIM != 0) {
    dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, n);
    dir_Copy(ga_PhoneNbforSmsinDir, sizeof ga_PhoneNbforSmsinDir, n);
    dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirName);
    dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, ga_DirName);
  } else if (const t_CallLogListItem* e = SelectedLog(gv_calllog_flag); e != nullptr) {
    // The dialled list gives its number as stored, while the other logs pass through CallLogNumber
    // so that an unknown caller becomes an empty text.
    n = gv_calllog_flag == DIR_CL_DIALLED ? e->a_PhoneNumber : CallLogNumber(*e);
  } else {
    dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, ga_DirName);
    dir_Copy(ga_PhoneNbforSmsinDir, sizeof ga_PhoneNbforSmsinDir, n);
  }
  dir_SetEbuf(n);
  dir_Copy(ga_DirSimCalllogNb, sizeof ga_DirSimCalllogNb, n);
}

void NameToEbuf() {  // code 53
  // Uses the same precedence as NumberToEbuf, so codes 52 and 53 speak of the same entry. A log
  // row without a name gives an empty text, not the SIM name.
  if (gv_PBCallSIM == 0)
    if (const t_CallLogListItem* e = SelectedLog(gv_calllog_flag); e != nullptr) return dir_SetEbuf(e->a_Name);
  dir_SetEbuf(ga_DirName);
}

// Value 10 puts the cut address in the card's e-mail; other values put ga_PBNumber in the slot
// being picked. A number longer than 42 bytes changes neither card nor view, but gv_CutAdrsPb is
// cleared on each path.
void CutEmailOrNumber(u16 a3) {  // code 248
  if (a3 == 10) {
    dir_Copy(ga_SMPBEmail, sizeof ga_SMPBEmail, ga_CutAdrsSMPBEmail);
    gv_SMPBViewTabId = 1;
    gv_recordItemInit = 0;
    gv_SMPBViewRecordItemId = 3;
  } else if (std::strlen(ga_PBNumber) <= 42) {
    if (gv_FlashPhoneNumId < 3) dir_Copy(ga_DirSMPBRecordPhoneNb[gv_FlashPhoneNumId], DIR_NUMBER_SIZE, ga_PBNumber);
    gv_EmptyRecord = gv_EmptyNumber = CardEmpty() ? 1 : 0;
    // Tab 1 belongs to the e-mail slot, so the tab must change together with the slot.
    gv_SMPBViewTabId = gv_FlashPhoneNumId == 3 ? 1 : 0;
    // With this at 0, code 90 value 1 does not move the view to the first filled slot and the
    // field just written stays selected.
    gv_recordItemInit = 0;
    gv_SMPBViewRecordItemId = gv_FlashPhoneNumId;
  }
  gv_CutAdrsPb = 0;
}

// ---------------------------------------------------------------- new and copied entries

void NewCardFromNumber() {  // code 49
  // Fit runs before anything is cleared, so a number over the limit leaves the card in hand
  // untouched.
  if (!Fit(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, ga_PBNumber, 42)) return;
  ClearCardNumbers();
  const u8 s = gv_SMPBRecordItemId;
  if (s < 3) dir_Copy(ga_DirSMPBRecordPhoneNb[s], DIR_NUMBER_SIZE, ga_PBNumber);
  // A new card counts as started when there is a number, or when the e-mail slot was chosen and
  // the number may be empty.
  gv_AddNew = (ga_PBNumber[0] != 0 || s == 3) ? 1 : 0;
  // The name is read from the edit buffer, so this must come before the e-mail is put into that
  // buffer below.
  dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, dir_Line1());
  CardDefaults();
  if (gv_menuaddnew == 1)
    dir_SetEbuf(ga_SMPBEmail);
  else
    ga_SMPBEmail[0] = 0;
  // Lets code 90 value 1 choose the slot that the card opens on.
  gv_recordItemInit = 1;
}

void SimToCard() {  // code 54
  // Clearing first leaves the SIM number in the chosen slot alone, with no digits from an earlier
  // card in the other two. When the chosen slot is 3 or more, the number goes only to
  // ga_DirSMPBPhoneNb.
  ClearCardNumbers();
  if (gv_SMPBRecordItemId < 3) dir_Copy(ga_DirSMPBRecordPhoneNb[gv_SMPBRecordItemId], DIR_NUMBER_SIZE, ga_DirPhoneNb);
  dir_Copy(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, ga_DirPhoneNb);
  dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, ga_DirName);
  gv_AddNew = 1;
  CardDefaults();
}

// A name too long for a SIM field of vp_Bytes bytes.
bool TooLongForSim(const char* pp_Name, u8 vp_Bytes) {
  // An ASCII name takes a byte a character and can be measured directly: with a field of 14 bytes,
  // 15 letters are too long. Any byte from 0x80 up means the name must be converted to the SIM
  // coding first, and then both the character count and the coded length are checked.
  bool ascii = true;
  for (const char* p = pp_Name; *p != 0; ++p) ascii = ascii && static_cast<u8>(*p) < 0x80;
  if (ascii) return std::strlen(pp_Name) > vp_Bytes;
  u16 ucs[DIR_SIM_UCS2_MAX + 8] = {};
  // Room for 7 characters beyond the limit lets an overlong name show a count above
  // DIR_SIM_UCS2_MAX. Cut at the limit itself, it would look as if it fitted.
  const int n = UpcaseUTF8ToUCS2(ucs, pp_Name, DIR_SIM_UCS2_MAX + 7);
  u8 out[3 * DIR_SIM_UCS2_MAX + 8];
  const u16 k = UI_ConvertUnicodeToAlphaID(out, ucs, sizeof out, static_cast<u16>(n));
  return n > DIR_SIM_UCS2_MAX || k > vp_Bytes;
}

void CardToSim() {  // code 55
  // A SIM entry has one number, so only the one in view is carried over. From the e-mail slot
  // SlotNumber gives an empty text.
  dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, SlotNumber(gv_SMPBViewRecordItemId));
  dir_Copy(ga_DirName, sizeof ga_DirName, ga_DirSMPBName);
  // The flag is only raised here, never lowered; code 225 resets it. The name is copied in either
  // case.
  if (TooLongForSim(ga_DirName, gv_AdnNameLength)) gv_maxnamelong = 1;
  gv_SimFirstNew = gv_AddNew = 1;
}

// Value 0 only resets the card's extras. Value 1 merges: the stored card of the same name in
// gs_NameCHKCard becomes the base and the newly entered field is laid over it. With slot 1 holding
// a new 555 and stored numbers A, B and C, the result is A, 555, C. For code 209 the stored
// numbers all stay and the new e-mail replaces the stored one.
void DuplicateName(u16 a3, bool vp_Email) {  // codes 207, 209
  if (a3 == 0) return CardDefaults();
  if (a3 != 1) return;
  // The merge changes a card that already exists, so it is not marked as a new one.
  gv_AddNew = 0;
  const u8 s = gv_SMPBRecordItemId;
  // The new number and e-mail are saved here because the loop below overwrites the slots they came
  // from.
  char fresh[DIR_NUMBER_SIZE] = {};
  if (s < 3) dir_Copy(fresh, sizeof fresh, ga_DirSMPBRecordPhoneNb[s]);
  char email[DIR_EMAIL_SIZE];
  dir_Copy(email, sizeof email, ga_SMPBEmail);
  for (u8 i = 0; i < 3; ++i) dir_Copy(ga_DirSMPBRecordPhoneNb[i], DIR_NUMBER_SIZE, gs_NameCHKCard.a_Numbers[i]);
  if (!vp_Email && s < 3) dir_Copy(ga_DirSMPBRecordPhoneNb[s], DIR_NUMBER_SIZE, fresh);
  const t_DirCard& c = gs_NameCHKCard;
  dir_Copy(ga_SMPBEmail, sizeof ga_SMPBEmail, vp_Email ? email : c.a_Email);
  dir_Copy(ga_SMPBNote, sizeof ga_SMPBNote, c.a_Note);
  gv_SMPBRecordCgId = c.v_CgId;
  gv_SMPBAlertMelId = c.v_MelId;
  gv_SMPBGraphicId = c.v_GraphicId;
  gv_SMPBMelodyApplicationId = c.v_MelodyApplicationId;
  gv_SMPBGraphicApplicationId = c.v_GraphicApplicationId;
  dir_Copy(ga_SMPBMelodyFileName, sizeof ga_SMPBMelodyFileName, c.a_MelodyFileName);
  dir_Copy(ga_SMPBGraphicFileName, sizeof ga_SMPBGraphicFileName, c.a_GraphicFileName);
}

// A received field read within its size, cut after a whole character to fit.
void Received(char* pp_To, size_t vp_Size, const char* pp_From, size_t vp_FromSize) {
  char t[DIR_NOTE_SIZE] = {};
  // The received field may fill its whole array without a closing zero, so strnlen bounds the
  // read. The zeroed local, filled to at most its size less one, supplies the terminator that
  // dir_Copy needs.
  std::memcpy(t, pp_From, std::min(strnlen(pp_From, vp_FromSize), sizeof t - 1));
  dir_Copy(pp_To, vp_Size, t);
}

// Value 1 fills the card in hand and value 2 the SIM entry. The SIM entry can take one number
// only, so the first filled one of the received numbers is used; if there is none, the number is
// empty.
void SaveReceivedCard(u16 a3) {  // code 141
  const char* number = "";
  for (const auto& n : ga_InboxObjectNumber)
    if (n[0] != 0) {
      number = n;
      break;
    }
  if (a3 == 1) {
    Received(ga_SMPBEmail, sizeof ga_SMPBEmail, ga_InboxObjectEmail, sizeof ga_InboxObjectEmail);
    // All three slots are written even when a received number is empty, which removes numbers left
    // from an earlier card.
    for (u8 i = 0; i < 3; ++i)
      Received(ga_DirSMPBRecordPhoneNb[i], DIR_NUMBER_SIZE, ga_InboxObjectNumber[i], 42);
    Received(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, number, 42);
    CardDefaults();
    Received(ga_DirSMPBName, sizeof ga_DirSMPBName, ga_InboxObjectName, sizeof ga_InboxObjectName);
    // The note is converted to UTF-8 on the way, unlike the name and numbers, which are copied as
    // bytes.
    dir2_CardTextToUtf8(ga_InboxObjectNote, sizeof ga_InboxObjectNote, ga_SMPBNote, sizeof ga_SMPBNote);
    gv_LongNumber = 0;
    gv_AddNew = 1;
  } else if (a3 == 2) {
    Received(ga_DirPhoneNb, sizeof ga_DirPhoneNb, number, 42);
    gv_EmptyNumber = ga_DirPhoneNb[0] == 0 ? 1 : 0;
    Received(ga_DirName, sizeof ga_DirName, ga_InboxObjectName, sizeof ga_InboxObjectName);
    // The top four bits of gv_IrdaState decide how the entry is marked: all zero gives
    // gv_SimFirstNew, anything else gives gv_AddNew.
    if ((gv_IrdaState & 0xF000) == 0) {
      gv_SimFirstNew = 1;
      gv_AddNew = 0;
    } else {
      gv_AddNew = 1;
    }
  }
}

// Value 1 chooses the slot that the card view opens on and value 2 the slot offered for a pick;
// both take the first filled number, then the e-mail. With neither present they use slot 0, which
// then reads as empty.
void FirstSlot(u16 a3) {  // code 90
  if (a3 == 0) {
    gv_EmptyRecord = 0;
  } else if (a3 == 1) {
    // The choice is made once for a newly opened card. Later calls find the flag at 0 and keep the
    // slot the user has moved to.
    if (gv_recordItemInit == 1) {
      const u8 f = FirstCardNumber();
      if (f < 3) {
        gv_SMPBViewRecordItemId = f;
      } else if (ga_SMPBEmail[0] != 0) {
        gv_SMPBViewRecordItemId = 3;
        gv_SMPBViewTabId = 1;
      } else {
        gv_SMPBViewRecordItemId = 0;
      }
    }
    gv_recordItemInit = 0;
  } else if (a3 == 2) {
    const u8 f = FirstCardNumber();
    // The e-mail is offered only if the opener can take one; otherwise a card with nothing but an
    // e-mail falls back to the empty slot 0.
    gv_FlashPhoneNumId = f < 3 ? f : (PickAllowsEmail() && ga_SMPBEmail[0] != 0 ? 3 : 0);
  }
}

// ---------------------------------------------------------------- lookups

void SimLookup(u16 a3) {  // code 14
  gv_ListType = gv_FdnEnable != 0 ? DIR_LIST_FDN : DIR_LIST_ADN;
  if (a3 == 0) {
    dir_CopyNumber(ga_DirPhoneNb, sizeof ga_DirPhoneNb, gv_PhoneNumber, 42);
    dir_CopyNumber(ga_DirCallPhoneNb, sizeof ga_DirCallPhoneNb, gv_PhoneNumber, 42);
  } else if (a3 == 1) {
    dir_CopyNumber(ga_DirCallPhoneNb, sizeof ga_DirCallPhoneNb, gv_PhoneNumber, 42);
    char n[DIR_NUMBER_SIZE];
    dir_CopyNumber(n, sizeof n, gv_PhoneNumber, 42);
    // What follows a 'P' is not part of the number to look for: "0123P45" is searched as "0123",
    // while ga_DirCallPhoneNb keeps the whole text.
    if (char* p = std::strchr(n, 'P'); p != nullptr) *p = 0;
    dir_Copy(ga_IncallDirPhoneNb, sizeof ga_IncallDirPhoneNb, n);
    gv_CallByName[0] = 0;
    ga_IncallDirName[0] = 0;
  } else if (a3 == 12) {
    dir_CopyNumber(ga_DirPhoneNb, sizeof ga_DirPhoneNb, gv_SmsPhoneNumber, 42);
  }
  gv_SearchFalse = gv_nextsearchCallName = 0;
  // SmsName takes a filled ga_DirName as a search hit, so a name left from an earlier lookup has
  // to go.
  if (a3 == 0 || a3 == 12) ga_DirName[0] = 0;
}

// Does for the cards what SimLookup does for the SIM list, with value 6 for the in-call fields.
void PhoneLookup(u16 a3) {  // code 60
  gv_ListType = gv_FdnEnable != 0 ? DIR_LIST_FDN : DIR_LIST_ADN;
  if (a3 == 6) {
    // The call logs take the number from here when a card names the call.
    dir_CopyNumber(ga_DirCallPhoneNb, sizeof ga_DirCallPhoneNb, gv_PhoneNumber, 42);
    char n[DIR_NUMBER_SIZE];
    dir_CopyNumber(n, sizeof n, gv_PhoneNumber, 42);
    if (char* p = std::strchr(n, 'P'); p != nullptr) *p = 0;
    dir_Copy(ga_IncallDirSMPBPhoneNb, sizeof ga_IncallDirSMPBPhoneNb, n);
    ga_IncallDirSMPBName[0] = 0;
  } else if (a3 == 0 || a3 == 12) {
    // With the fixed-dialling list in force the card's search number is not renewed, but its name
    // is still cleared so that no old hit remains.
    if (gv_ListType != DIR_LIST_FDN)
      dir_CopyNumber(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, a3 == 0 ? gv_PhoneNumber : gv_SmsPhoneNumber, 42);
    ga_DirSMPBName[0] = 0;
    if (a3 == 12) gv_SmsName[0] = 0;
  }
  gv_SearchFalse = gv_nextsearchCallName = 0;
}

// Long numbers match once MatchingStrlen reaches CLI_CMP_PHONENUM_LEN, so different prefixes do
// not matter. Shorter ones must match over their full length: a count of 3 for texts of 3 and 4
// characters covers only one of them and fails. Two empty numbers are not the same number.
bool SameNumber(const char* a, const char* b) {
  if (a[0] == 0 || b[0] == 0) return false;
  const int n = MatchingStrlen(a, b);
  return n >= CLI_CMP_PHONENUM_LEN ||
         (static_cast<size_t>(n) == std::strlen(a) && static_cast<size_t>(n) == std::strlen(b));
}

// Can take two runs: the first tests the SIM hit, and if its number does not match,
// gv_nextsearchCallName becomes 1 so that the next run skips the SIM entry and tries the card's
// three numbers.
void SmsName() {  // code 63
  gv_SmsName[0] = 0;
  if (ga_DirName[0] != 0 && gv_nextsearchCallName != 1) {
    if (SameNumber(gv_SmsPhoneNumber, ga_DirPhoneNb))
      dir_Copy(gv_SmsName, sizeof gv_SmsName, ga_DirName);
    else
      gv_nextsearchCallName = 1;
    // With fixed dialling on, the search does not go on to the cards, so the request for a next
    // run is withdrawn.
    if (gv_FdnEnable != 0) gv_nextsearchCallName = 0;
  } else if (ga_DirSMPBName[0] != 0) {
    for (const char* n : ga_DirSMPBRecordPhoneNb)
      if (SameNumber(gv_SmsPhoneNumber, n)) {
        dir_Copy(gv_SmsName, sizeof gv_SmsName, ga_DirSMPBName);
        break;
      }
    gv_nextsearchCallName = 0;
  }
  // Copied even when nothing was found, so the sender's name is emptied and does not keep the one
  // of an earlier message.
  dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, gv_SmsName);
}

void CallerFound(u16 a3) {  // code 174
  if (a3 == 0) return;
  gv_CallRecoardId = a3 == 2 ? GetPhysicalIdOfSMPB(gv_IncallSMPBRecordId) : gv_RecordIdPhysical;
  // Positions 0 and 1 are never read: 0 has returned above and 1 is settled by gv_FdnEnable. Value
  // 2 gives type 3 and value 5 gives type 6; from 6 up the type stays as it was.
  static constexpr u8 k_Type[6] = {0, 0, 3, 4, 5, 6};
  gv_CallRecoardType = a3 == 1 ? (gv_FdnEnable != 0 ? 1 : 2) : a3 < 6 ? k_Type[a3] : gv_CallRecoardType;
}

// ---------------------------------------------------------------- list window

void SearchStart() {  // code 58
  ga_DirName[0] = ga_DirSMPBName[0] = 0;
  gv_SMPBViewRecordId = 0;
  for (u8 i = 0; i < DIR_LINES; ++i) ga_SimIndex[i] = ga_PhoneIndex[i] = {};
  if (SMPBTotalRecord == 0) gv_SMPBRecordId = SMPBIndex = 0;
  if (gv_NbFullRecords == 0) gv_RecordId = 0;
  gv_NbTotalDspIndex = 0;
  for (u8 i = 0; i < std::min<u16>(3, gv_NbFullRecords); ++i) ga_SimIndex[i].Index = 1;
  for (u8 i = 0; i < std::min<u16>(3, SMPBTotalRecord); ++i) ga_PhoneIndex[i].Index = 1;
  CurrentDirection = gv_ScrollUp = gv_ScrollDown = gv_ReadNextEntry = gv_SearchOn = 0;
}

// With no more than three entries in total they all fit on the screen, so the entry held in the
// spare row 3 is among rows 0 to 2. A row matches when it has the same store and the same index
// there. If none matches, the row number becomes the total, one past the last entry.
void FindRowOfThird() {  // code 194
  const u16 total = static_cast<u16>(SMPBTotalRecord + gv_NbFullRecords);
  if (total > 3) return;
  const bool phone = (ga_SimPhoneId[3] & 0x0F) == DIR_SRC_PHONE;
  u8 r = static_cast<u8>(total);
  for (u8 i = 0; i < total; ++i) {
    const bool rowPhone = (ga_SimPhoneId[i] & 0x0F) == DIR_SRC_PHONE;
    if (phone && rowPhone && ga_PhoneIndex[i].Index == ga_PhoneIndex[3].Index) { r = i; break; }
    if (!phone && !rowPhone && ga_SimIndex[i].Index == ga_SimIndex[3].Index) { r = i; break; }
  }
  gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = r;
}

// ---------------------------------------------------------------- delete-all

void DeleteFlags(u16 a3) {  // code 1
  // Clearing all four first makes the choice exclusive, and value 0 leaves nothing selected.
  gv_delphoneflag = gv_delsimflag = gv_delbothflag = gv_delsimfdnflag = 0;
  switch (a3) {
    case 1: gv_delbothflag = 1; break;
    case 2: gv_delphoneflag = 1; break;
    case 3: gv_delsimflag = 1; break;
    case 4: gv_delsimfdnflag = 1; break;
    default: break;
  }
}

// The row order is that of the menu. Every row from 3 up gives the fixed-dialling flag, so callers
// must keep to 0 to 3.
u8* DeleteFlag(u8 vp_Row) {
  switch (vp_Row) {
    case 0: return &gv_delbothflag;
    case 1: return &gv_delphoneflag;
    case 2: return &gv_delsimflag;
    default: return &gv_delsimfdnflag;
  }
}

// Value 0 clears the menu, 1 to 4 draw one row from its flag, 6 toggles the row under the cursor,
// and 5 reads the images back into flags. A toggle changes flags only, so the rows must be drawn
// again before value 5 reads them.
void DeleteCheckBoxes(u16 a3) {  // code 211
  enum : u8 { CHECKED = 27, UNCHECKED = 28 };
  if (a3 == 0) {
    for (u8 r = 0; r < 4; ++r) ga_MenuIndexImage[r] = UNCHECKED;
    DeleteFlags(0);
  } else if (a3 <= 4) {
    // Once the three single stores are all ticked, row 0 has to be shown ticked as well. This
    // happens before the image is chosen, so row 0 picks it up when it is drawn.
    if (gv_delphoneflag != 0 && gv_delsimflag != 0 && gv_delsimfdnflag != 0) gv_delbothflag = 1;
    ga_MenuIndexImage[a3 - 1] = *DeleteFlag(static_cast<u8>(a3 - 1)) != 0 ? CHECKED : UNCHECKED;
  } else if (a3 == 5) {
    // A tick in row 0 selects all four, whatever the other images show.
    const bool all = ga_MenuIndexImage[0] == CHECKED;
    for (u8 r = 0; r < 4; ++r) *DeleteFlag(r) = (all || ga_MenuIndexImage[r] == CHECKED) ? 1 : 0;
  } else if (a3 == 6) {
    const u8 r = dir_MenuSlot();
    if (r == 0) {
      gv_delbothflag = gv_delbothflag != 0 ? 0 : 1;
      gv_delphoneflag = gv_delsimflag = gv_delsimfdnflag = gv_delbothflag;
    } else if (r < 4) {
      u8& f = *DeleteFlag(r);
      f = f != 0 ? 0 : 1;
      // Row 0 must lose its tick with any single one; otherwise value 5 would select everything
      // again, including the store just unticked.
      if (f == 0) gv_delbothflag = 0;
    }
  }
}

// The current menu level built again next keeps its cursor.
void KeepMenuPlace() {
  enum : u8 { START_RETURN = 3 };
  // The test keeps a deeper menu level from writing past the table.
  if (CurrentMenu < LK_MENU_LEVELS) MenuStartId[lk_MenuSet()][CurrentMenu] = START_RETURN;
}

// Bit 0 stands for "all" and bits 1 to 3 for the single rows. From 15, toggling row 2 gives 11,
// and because that bit is now off bit 0 goes too, leaving 10. Toggling it again gives 14, all
// single rows, which is raised to 15.
void LogSelection(u8& rp_Flags, u16 a3, bool vp_Toggle) {  // codes 215 to 218
  const u8 r = dir_MenuSlot();
  gv_del_sim_type = r;
  if (vp_Toggle) {
    if (r == 0) {
      rp_Flags = rp_Flags == 15 ? 0 : 15;
    } else if (r < 8) {
      rp_Flags = static_cast<u8>(rp_Flags ^ (1u << r));
      if ((rp_Flags >> r & 1) == 0) rp_Flags = static_cast<u8>(rp_Flags & ~1u);
      if (rp_Flags == 14) rp_Flags = 15;
    }
  }
  // Only the image of row a3 is renewed here; the row toggled is the one under the cursor, and the
  // two may differ.
  if (a3 < LK_MENU_STRINGS && a3 < 8) ga_MenuIndexImage[a3] = (rp_Flags >> a3 & 1) != 0 ? 27 : 28;
}

// Value 0 shows the SIM line, 1 the phone line and 2 both. A single line is written at position 1;
// only with both does the phone line move to position 2.
void MemoryInfo(u16 a3) {  // code 129
  char l1[48], l2[48];
  std::snprintf(l1, sizeof l1, "%s:%u/%u", lk_get_text(322), gv_NbFullRecords, gv_NbTotalRecordInSim);
  std::snprintf(l2, sizeof l2, "%s:%u/%d", lk_get_text(323), SMPBTotalRecord, 300);
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  if (a3 == 0 || a3 == 2) lk3_2WriteEditBuffer(l1);
  if (a3 == 2) lk3_1SetEditBufferPosition(2);
  if (a3 == 1 || a3 == 2) lk3_2WriteEditBuffer(l2);
  gv_dir_return_flag = static_cast<u8>(a3);
}

// One shared total, gv_NbTotalRecordInSim, serves each SIM list in turn, so it is copied to the
// list's own counter after that list's turn. Value 15 prints all the counters and must therefore
// come after values 1 and 2 or 18.
void SimInfo(u16 a3) {  // code 193
  switch (a3) {
    case 1: gv_NbAdnTotalRecordInSim = gv_NbTotalRecordInSim; gv_NbAdnFullRecords = gv_NbFullRecords; break;
    case 2: gv_NbFdnTotalRecordInSim = gv_NbTotalRecordInSim; break;
    case 18: gv_NbFdnTotalRecordInSim = gv_NbFdnRecords = gv_FdnNameLength = 0; break;
    case 15: {
      if (gv_ReadSuccess != 0) {
        gv_NbSdnTotalRecordInSim = gv_NbTotalRecordInSim;
      } else {
        // After a failed read the shared total does not belong to this list, so its figures are
        // zeroed and shown as 0.
        gv_NbSdnTotalRecordInSim = gv_NbSdnRecords = gv_SdnNameLength = 0;
      }
      char l[4][40];
      std::snprintf(l[0], sizeof l[0], " ADN: %2d; %3d/%3d", gv_AdnNameLength, gv_NbAdnFullRecords, gv_NbAdnTotalRecordInSim);
      std::snprintf(l[1], sizeof l[1], " FDN : %2d ; %3d/%3d", gv_FdnNameLength, gv_NbFdnRecords, gv_NbFdnTotalRecordInSim);
      std::snprintf(l[2], sizeof l[2], " SDN : %2d ; %3d/%3d", gv_SdnNameLength, gv_NbSdnRecords, gv_NbSdnTotalRecordInSim);
      std::snprintf(l[3], sizeof l[3], " MSISDN : %2d ; %2d", gv_OwnNameLength, gv_NbOwnnbRecords);
      lk3_0InitEditBuffer();
      for (u8 i = 0; i < 4; ++i) {
        lk3_1SetEditBufferPosition(i == 0 ? 1 : 2);
        lk3_2WriteEditBuffer(l[i]);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- picks

// Code 144 value 4: a mailbox or operator number picked from the phonebook.
void PickServiceNumber(const char* pp_Name, const char* pp_Number) {
  const size_t keep = pp_Number[0] == '+' ? 41 : 40;
  char n[DIR_NUMBER_SIZE] = {};
  // strncpy adds no closing zero when it cuts, so the zeroed array supplies it. The cut keeps 40
  // digits and a leading '+', as LongIdleNumber does.
  std::strncpy(n, pp_Number, keep);
  bool hadName;
  if (sel_voice == 0) {
    // Must be read before the next line wipes the buffer.
    hadName = gs_dir_VmsTempBuffer.a_Name[0] != 0;
    gs_dir_VmsTempBuffer = {};
    dir_Copy(gs_dir_VmsTempBuffer.a_Number, sizeof gs_dir_VmsTempBuffer.a_Number, n);
  } else if (sel_voice <= 4) {
    hadName = sel_voice == 2 && gs_CM_ListName[0] != 0;
    std::memset(gs_CM_ListPhoneNb[sel_voice - 1], 0, DIR_NUMBER_SIZE);
    gs_CM_ListName[0] = 0;
    dir_Copy(gs_CM_ListPhoneNb[sel_voice - 1], DIR_NUMBER_SIZE, n);
  } else {
    return;
  }
  // The name fits the SIM field: whole characters, all ASCII one a byte,
  // else UCS-2 with a header byte.
  bool ascii = true;
  for (const char* p = pp_Name; *p != 0; ++p) ascii = ascii && static_cast<u8>(*p) < 0x80;
  // Example with a field of 15 bytes: 15 ASCII characters fit, but otherwise (15 - 1) / 2 = 7. The
  // test for 0 matters because 0 - 1u would wrap to a huge count.
  const size_t maxChars = ascii ? gv_LenVmsName : (gv_LenVmsName > 0 ? (gv_LenVmsName - 1u) / 2 : 0);
  char name[DIR_SIM_NAME_SIZE] = {};
  size_t bytes = 0, chars = 0;
  const utf8* p = reinterpret_cast<const utf8*>(pp_Name);
  while (*p != 0 && chars < maxChars) {
    u8 len = 0;
    const utf8* next = FindNextUTF8(p, &len);
    // Ends the copy on a sequence that gives no length, which would otherwise loop without moving
    // on, and before the name would lose its closing zero.
    if (len == 0 || next == nullptr || bytes + len >= sizeof name) break;
    std::memcpy(name + bytes, p, len);
    bytes += len;
    ++chars;
    p = next;
  }
  if (sel_voice == 0) dir_Copy(gs_dir_VmsTempBuffer.a_Name, sizeof gs_dir_VmsTempBuffer.a_Name, name);
  if (sel_voice == 2) dir_Copy(gs_CM_ListName, sizeof gs_CM_ListName, name);
  v_name_exist = hadName ? 0 : 1;
}


// Codes 144 and 145: the picked entry goes to the opener of the phonebook.
void HandOff(u16 a3, const char* pp_Name, const char* pp_Number, bool vp_Card) {
  const u8 c = dir_InCall();
  const bool email = vp_Card && gv_FlashPhoneNumId == 3;
  switch (a3) {
    case 0:
      // Forwarding takes the number whole or not at all.
      Hand(CfPbPhoneNum, sizeof CfPbPhoneNum, pp_Number);
      if (gv_LongNumber != 0) CfPbPhoneNum[0] = 0;
      gv_CfPb = 0;
      break;
    case 1: SpeedDialPick(pp_Name, pp_Number); gv_SDPBFlag[c] = 0; break;
    case 2:
    case 9: {
      // 9 is the card's recipient for a message already being written.
      if (a3 == 9 && !vp_Card) break;
      // A recipient for value 9 is held to 20 bytes and the closing zero, even though the field
      // itself may be larger.
      Hand(SmsPbPhoneNum, a3 == 9 ? 21 : sizeof SmsPbPhoneNum, pp_Number);
      if (pp_Name[0] != 0) {
        dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, pp_Name);
      } else {
        // An entry without a name is shown by its number, cut to 20 bytes.
        char n[21];
        dir_Copy(n, sizeof n, pp_Number);
        dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, n);
      }
      if (a3 == 2) gv_SmsPb[c] = 0;
      break;
    }
    case 3:
      Hand(OrgPbName, sizeof OrgPbName, pp_Name);
      // The number is copied after the name, so the flag left by Hand tells whether the number was
      // cut.
      Hand(OrgPbPhoneNum, sizeof OrgPbPhoneNum, pp_Number);
      gv_OrgPb = 0;
      break;
    case 4: PickServiceNumber(pp_Name, pp_Number); break;
    case 6:
      Hand(CallDtmfPbName, sizeof CallDtmfPbName, pp_Name);
      Hand(CallDtmfPhoneNum, sizeof CallDtmfPhoneNum, pp_Number);
      gv_CallDtmfPb = 0;
      break;
    case 7:
      // An e-mail may use the whole field, while a phone number is held to 42 bytes. The insert
      // flag is cleared for a number only and stays set after an e-mail.
      Hand(SmsPbInsertPhoneNum, email ? sizeof SmsPbInsertPhoneNum : 43, pp_Number);
      if (!email) gv_SmsPbInsert[c] = 0;
      break;
    case 11:
      Hand(ga_NewCall, sizeof ga_NewCall, pp_Number);
      Hand(EditString, 100, pp_Number);
      break;
    default: break;
  }
}

// The name goes first and the address last, so gv_LongNumber tells whether the address was cut.
// Only an e-mail may use the full field; numbers stop at 42 bytes.
void MmsPick(bool vp_Card) {  // codes 204, 205
  t_MmsPhonebook& m = gs_MmsPhonebook;
  Hand(m.a_MmsPhonebookName, sizeof m.a_MmsPhonebookName, vp_Card ? ga_DirSMPBName : ga_DirName);
  const char* n = !vp_Card ? ga_DirPhoneNb : gv_FlashPhoneNumId == 3 ? ga_SMPBEmail : SlotNumber(gv_FlashPhoneNumId);
  const size_t lim = vp_Card && gv_FlashPhoneNumId == 3 ? sizeof m.a_MmsPhonebookPhoneNum : 43;
  Hand(m.a_MmsPhonebookPhoneNum, lim, n);
  // Ends the pick. From here PickAllowsEmail no longer counts the multimedia message as a reason
  // to offer e-mail.
  m.v_MmsPhonebook = 0;
}

// a4 chooses the origin and a3 is the value stored. Codes 52, 53, 117, 27 and 120 later read the
// SIM and phone flags to decide which name goes with the call, so the origin has to be set before
// them.
void CallOrigin(u16 a3, u16 a4) {  // code 138
  const u8 v = static_cast<u8>(a3);
  switch (a4) {
    case 0: gv_PBCallSIM = v; break;
    case 1: gv_PBCallPHONE = v; break;
    case 4: gv_PBCallSPEED = v; break;
    case 6: gv_PBCallCL = v; break;
    case 5: gv_PBCallCR = v; break;
    case 15: gv_PBCallSDN = v; break;
    case 7: {
      gv_VMSCall = v;
      // For any service other than the mailbox or row 2 the name stays empty, which also clears
      // the name of an earlier call.
      const char* n = "";
      if (sel_voice == 0 && gs_DirVmsData.v_VmsCurIndex < DIR_VMS_ROWS)
        n = gs_dir_VmsListBuffer[gs_DirVmsData.v_VmsCurIndex].a_Name;
      else if (sel_voice == 2)
        n = gs_CM_ListName;
      if (dir_NoNumber(n)) n = "";
      dir_Copy(gv_CallByName, sizeof gv_CallByName, n);
      break;
    }
    default: break;
  }
}

void Confirm(u16 a3, u16 a4) {  // code 140
  if (a4 == 0 && a3 == 1) dir_DisplayString(lk_get_text(386), ga_MsgDirName, nullptr);
  else if (a4 == 0 && a3 == 2) dir_DisplayString(lk_get_text(329), ga_DirName, nullptr);
  else if (a4 == 1 && a3 == 2) dir_DisplayString(lk_get_text(329), ga_DirSMPBName, nullptr);
}

void Title59(u16 a3, u16 a4) {  // code 59: the option menu's title
  const char* t = nullptr;
  switch (a4) {
    case 0: t = ga_DirName; break;
    case 1: t = ga_DirSMPBName; break;
    // These values go straight to SelectedLog as list numbers. If no row is selected the function
    // returns and the title in place stays.
    case 4: case 8: case 9: case 11: {
      const t_CallLogListItem* e = SelectedLog(static_cast<u8>(a4));
      if (e == nullptr) return;
      t = e->a_Name;
      // Two of the logs have a text of their own for a row with neither name nor number. A row
      // that has a number but no name gets the general text below.
      if (t[0] == 0 && (a4 == 9 || a4 == 11) && e->a_PhoneNumber[0] == 0) t = lk_get_text(3433);
      break;
    }
    default: return;
  }
  if (t[0] == 0) t = lk_get_text(342);
  CopyMenuTextTitle(t, a3);
}

// Returns true for each code it knows, even when the value a3 leads to no action, and false only
// for an unknown code. A case added here therefore hides the same code in dir7_Task and dir8_Task.
bool EntryTask(u16 k, u16 a3, u16 a4) {
  // Several pick flags exist once for each call state; this index keeps a pick begun during a call
  // apart from one begun in idle.
  const u8 c = dir_InCall();
  switch (k) {
    // Edit buffer and entry fields.
    case 0: case 8: dir_SetEbuf(a3 == 0 ? ga_DirName : ga_DirSMPBName); break;
    case 6:
      if (a3 == 1) {
        dir_SetEbuf(ga_DirName);
      } else if (a3 == 0) {
        // Gives back the uncut number after LongIdleNumber has shortened it. The flag is cleared
        // so that the backup is used once only.
        dir_SetEbuf(gv_LongNum40over != 0 ? ga_PBNumber_backup : ga_PBNumber);
        gv_LongNum40over = 0;
      }
      break;
    case 7: dir_SetEbuf(lk_get_text(2843)); break;
    case 9: Fit(ga_DirName, sizeof ga_DirName, dir_Line1(), 51); break;
    case 10: {
      const char* t = dir_Line1();
      Fit(ga_DirPhoneNb, sizeof ga_DirPhoneNb, t, 42);
      // Taken from the typed text, not from ga_DirPhoneNb, because a refused text leaves the old
      // number in that field.
      gv_EmptyNumber = t[0] == 0 ? 1 : 0;
      break;
    }
    case 22:
      if (std::strlen(ga_DirPhoneNb) > 42) {
        gv_LongNumber = 1;
      } else {
        gv_LongNumber = 0;
        gv_AddNew = ga_DirPhoneNb[0] != 0 ? 1 : 0;
        if (gv_AddNew != 0) gv_SimFirstNew = 1;
      }
      break;
    case 23: case 80: dir_SetEbuf(ga_DirSMPBName); break;
    case 81: dir_SetEbuf(ga_DirName); break;
    case 25: Fit(ga_DirSMPBName, sizeof ga_DirSMPBName, dir_Line1(), 42); break;
    case 26:
      if (gv_SMPBViewRecordItemId < 3)
        Fit(ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId], DIR_NUMBER_SIZE, dir_Line1(), 42);
      // Worked out for the whole card, so removing one number does not mark it empty while another
      // number or the e-mail remains.
      gv_EmptyRecord = gv_EmptyNumber = CardEmpty() ? 1 : 0;
      break;
    case 27:
      if (gv_SMPBViewRecordItemId < 3) {
        const char* n = SlotNumber(gv_SMPBViewRecordItemId);
        dir_SetEbuf(n);
        dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, ga_DirSMPBName);
        dir_Copy(ga_PhoneNbforSmsinDir, sizeof ga_PhoneNbforSmsinDir, n);
        if (gv_PBCallPHONE != 0) dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirSMPBName);
      }
      break;
    case 44:
      if (Fit(ga_SMPBEmail, sizeof ga_SMPBEmail, dir_Line1(), 51) && CardEmpty()) gv_EmptyRecord = 1;
      gv_PBNoEmailAddress = ga_SMPBEmail[0] == 0 ? 1 : 0;
      break;
    case 45: dir_SetEbuf(ga_SMPBEmail); break;
    case 228: dir_SetEbuf(ga_SMPBNote); break;
    case 46: LongIdleNumber(); break;
    case 48:
      if (std::strlen(ga_PBNumber) <= 42) {
        dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, ga_PBNumber);
        gv_SimFirstNew = 1;
      }
      Fit(ga_DirName, sizeof ga_DirName, dir_Line1(), 51);
      break;
    case 52: NumberToEbuf(); break;
    case 53: NameToEbuf(); break;
    case 117:
      dir_SetEbuf(ga_DirPhoneNb);
      if (gv_PBCallSIM != 0) dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirName);
      break;
    case 120:
      dir_SetEbuf(SlotNumber(gv_FlashPhoneNumId));
      if (gv_PBCallPHONE != 0) dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirSMPBName);
      break;
    case 126: case 127: case 128:
      gv_IdlePBSaveMode[c] = static_cast<u8>(a3);
      if (a3 == 0 && k == 126) dir_SetEbuf(ga_PBNumber);
      if (a3 == 0 && k == 128) dir_SetEbuf(ga_DTMFEditedString);
      break;
    case 202: dir_Copy(ga_PBSearchString, sizeof ga_PBSearchString, dir_Line1()); break;
    // The text reaches the edit buffer before it is cleared. Code 267 clears first, so there the
    // buffer ends up empty.
    case 203: dir_SetEbuf(ga_PBSearchString); ga_PBSearchString[0] = 0; break;
    case 267: ga_PBSearchString[0] = 0; dir_SetEbuf(ga_PBSearchString); break;
    case 247:
      Fit(ga_DirPhoneNb, sizeof ga_DirPhoneNb, ga_PBNumber, 42);
      gv_CutAdrsPb = 0;
      gv_SmsPb[c] = 0;
      break;
    case 248: CutEmailOrNumber(a3); break;
    // New, changed and copied entries.
    case 42:
      gv_SMPBRecordItemId = 0;
      if (a3 == 0) {
        CardDefaults();
        ga_SMPBEmail[0] = 0;
      }
      break;
    case 49: NewCardFromNumber(); break;
    // Starts a card from its e-mail: the numbers are emptied, the name is taken from the edit
    // buffer, and the view is fixed on slot 3 with its tab.
    case 50:
      ClearCardNumbers();
      dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, dir_Line1());
      CardDefaults();
      gv_SMPBViewTabId = 1;
      gv_recordItemInit = 0;
      gv_SMPBViewRecordItemId = 3;
      break;
    case 54: SimToCard(); break;
    case 55: CardToSim(); break;
    case 62:
      gv_PBSetAlert = 255;
      gv_PBSetAlertDirId = 0xFFFF;
      gv_PBSetAlertFileName[0] = gv_CallByName[0] = ga_IncallDirSMPBName[0] = 0;
      break;
    case 90: FirstSlot(a3); break;
    case 141: SaveReceivedCard(a3); break;
    case 207: DuplicateName(a3, false); break;
    case 209: DuplicateName(a3, true); break;
    case 208: gv_AddNew = 1; dir_Copy(ga_SMPBEmail, sizeof ga_SMPBEmail, gs_NameCHKCard.a_Email); break;
    case 225: gv_maxnamelong = gv_AddNew = gv_SimFirstNew = 0; break;
    case 245: gv_AddNew = 1; break;
    case 254: IsReturnPaste = 1; break;
    case 244: gv_flag_backup_index = static_cast<u8>(a3); break;
    // Value 1 saves the list type and other values restore it, so a restore needs a save before
    // it.
    case 241:
      if (a3 == 1) gv_BackupListType = gv_ListType;
      else gv_ListType = gv_BackupListType;
      break;
    // Lookups.
    case 14: SimLookup(a3); break;
    case 60: PhoneLookup(a3); break;
    case 63: SmsName(); break;
    case 174: CallerFound(a3); break;
    case 61: CaseTASK_DIR_SELECT_PUT_NAME(); break;
    case 221: CaseTASK_DIR_CHECK_PHONE_NUM(); break;
    case 212: gv_SearchOn = 1; break;
    // List window, ordering and search.
    case 16: gv_ListType = static_cast<u8>(a3); break;
    case 17: gv_DirReadOk = static_cast<u8>(a3); break;
    case 18: gv_dir_return_flag = static_cast<u8>(a3); break;
    case 43: gv_PbSearch_Start = static_cast<u8>(a3); break;
    case 20: gv_ReadNextEntry = 1; break;
    case 76: gv_ScrollUp = gv_ScrollDown = 0; break;
    case 74: CaseTASK_DIR_SMPB_SCROLL_UP_NEW(); break;
    case 75: CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW(); break;
    case 82: CaseTASK_DIR_CHECK_SIM_ORDER_COUNT(); break;
    case 83: CaseTASK_DIR_CHECK_FLASH_ORDER_COUNT(); break;
    case 177: CaseTASK_DIR_SCROLL_TO_VIEW(); break;
    case 178: CaseTASK_DIR_VIEW_TO_SCROLL(); break;
    case 179: CaseTASK_DIR_LOAD_VIEW_DATA(); break;
    case 180: CaseTASK_DIR_VIEW_TO_SCROLL_RELOAD(); break;
    case 77: CaseTASK_DIR_SIM_SMPB_SELECTION(); break;
    case 78: CaseTASK_DIR_SIM_SMPB_SELECTION_BY_EDIT(); break;
    case 173: CaseTASK_DIR_SIM_SMPB_SELECTION_BY_INPUT_EDIT(); break;
    case 186: CaseTASK_DIR_SIM_SMPB_SELECTION_BY_READ(); break;
    case 58: SearchStart(); break;
    case 73: if (CurrentDirection == 0) TotalNextDownScroll(); else TotalNextUpScroll(); break;
    case 79: {
      // The last usable row on a screen of three: five entries give 2, two give 1. The test for 0
      // keeps 0 - 1 from wrapping to 255.
      const u16 s = static_cast<u16>(SMPBTotalRecord + gv_NbFullRecords);
      gv_MaxReverseCount = s < 3 ? static_cast<u8>(s == 0 ? 0 : s - 1) : 2;
      break;
    }
    case 252: MaxListIndex = SMPBTotalRecord < 3 ? static_cast<u8>(SMPBTotalRecord == 0 ? 0 : SMPBTotalRecord - 1) : 2; break;
    case 253: SMPBTotalRecord = gv_NbFullRecords = 0; break;
    case 198: gv_MaxReverseCount = static_cast<u8>(a3); break;
    case 199: if (gv_MaxReverseCount != 0) --gv_MaxReverseCount; break;
    case 200: gv_SaveNbTotalDspIndex = gv_InputDspIndex; break;
    case 181: ga_SimIndex[0].mode = DIR_MODE_HELD; break;
    case 182: ga_PhoneIndex[0].mode = DIR_MODE_HELD; break;
    // Row 3 is a spare row beyond the three shown. The store that holds the search result is set
    // to pending and the other is held, and ga_SimPhoneId records which one it was.
    case 184:
      gv_NbTotalDspIndex = 3;
      if (gv_Choice_Search_Result != 0) {
        ga_SimIndex[3].mode = DIR_MODE_HELD;
        ga_PhoneIndex[3].mode = DIR_MODE_PENDING;
        ga_SimPhoneId[3] = 17;
      } else {
        ga_SimIndex[3].mode = DIR_MODE_PENDING;
        ga_PhoneIndex[3].mode = DIR_MODE_HELD;
        ga_SimPhoneId[3] = 16;
      }
      break;
    case 194: FindRowOfThird(); break;
    // Places both stores at their last entry with direction 1, so the next code 73 scrolls upwards
    // from the end of the list.
    case 197:
      gv_NbTotalDspIndex = 0;
      ga_SimIndex[0] = {gv_NbFullRecords, DIR_MODE_PENDING, 0};
      ga_PhoneIndex[0] = {SMPBTotalRecord, DIR_MODE_PENDING, 0};
      ga_ScrollOrViewId = 0;
      CurrentDirection = 1;
      break;
    case 222: gv_Choice_Search_Result = a3 == 1 ? 1 : 0; break;
    case 223: {
      // A row outside the four kept falls back to row 0, so the name table is not read past its
      // end.
      const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
      if (std::strcmp(ga_DirSIMName[L], dir_Line1()) == 0)
        dir_Copy(ga_DirSIMNameSameName, sizeof ga_DirSIMNameSameName, ga_DirSIMName[L]);
      else
        ga_DirSIMNameSameName[0] = 0;
      break;
    }
    case 170: gv_VmsConnectWithLineInfo = static_cast<u8>(a3); break;
    case 172: gv_InputEditId = static_cast<u8>(a3); break;
    case 176: ga_ScrollOrViewId = static_cast<u8>(a3); break;
    case 185: gv_InputReadId = static_cast<u8>(a3); break;
    case 201:
      RtkStopTimer(lk_TimerId(0x22));  // the list display's timer
      // A scroll key suspends the search field's editor and the list opens
      // a new one: the suspended one is ended, else each step keeps one of
      // the editor process's few slots and the field can no longer open.
      if (gs_Editor.v_Editor == ED_PBSEARCH && !gs_Editor.v_Started) lk2_send_stop_editor(gs_Editor.v_EditorId);
      break;
    // SIM record choice.
    case 134: {
      char t[8];
      std::snprintf(t, sizeof t, "%u", gv_FirstFreeInList);
      dir_SetEbuf(t);
      break;
    }
    // Input above 255 is held at 255 so that it does not wrap in a byte: "300" gives 255, not 44.
    // A text without digits gives 0.
    case 136: gv_SaveSimLoc = static_cast<u8>(std::min<unsigned long>(std::strtoul(dir_Line1(), nullptr, 10), 255)); break;
    // Steps through the SIM record numbers in a ring. With a list from 3 to 10, up from 10 gives 3
    // and down from 3 gives 10; a number outside the list is brought to one of the ends by the
    // same tests.
    case 137:
      if (a3 == 0)
        gv_RecordIdPhysical = gv_RecordIdPhysical >= gv_LastInList ? gv_FirstInList : static_cast<u8>(gv_RecordIdPhysical + 1);
      else if (a3 == 1)
        gv_RecordIdPhysical = gv_RecordIdPhysical <= gv_FirstInList ? gv_LastInList : static_cast<u8>(gv_RecordIdPhysical - 1);
      ga_DirAdnNumTotal[gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0] = gv_RecordIdPhysical;
      break;
    case 152: gv_RecordIdPhysical = gv_FirstInList; break;
    case 249: gv_SaveSimLoc = gv_RecordIdPhysical; break;
    case 153:
      lk3_7WriteInteger(INTEGER1, a3 == 0 ? (gv_FdnEnable != 0 ? gv_FdnNameLength : gv_AdnNameLength)
                                  : a3 == 2 ? gv_OwnNameLength : 20);
      break;
    case 5: {
      char t[48], n[8];
      std::snprintf(n, sizeof n, "%u", gv_AdnNameLength);
      if (gv_TextLanguage == 1)
        std::snprintf(t, sizeof t, "%s %s%s", lk_get_text(2862), n, "\xE4\xB8\xAA\xE5\xAD\x97\xE7\xAC\xA6");
      else
        std::snprintf(t, sizeof t, "%s. %s", lk_get_text(2862), n);
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(t);
      break;
    }
    // Delete-all selection and memory information.
    case 1: DeleteFlags(a3); break;
    case 211: DeleteCheckBoxes(a3); break;
    case 243:
      if (a3 == 2) gv_delphoneflag = 0;
      if (a3 == 3) gv_delsimflag = 0;
      if (a3 == 4) gv_delsimfdnflag = 0;
      break;
    case 213: gv_DirFlagDelAll = 0; break;
    case 215:
      LogSelection(gv_DirFlagDelAll, a3, true);
      // The menu is built again to show the new ticks, and without this the cursor would not stay
      // on the row just toggled.
      KeepMenuPlace();
      break;
    case 129: MemoryInfo(a3); break;
    case 193: SimInfo(a3); break;
    // Titles and record view state.
    case 37: {
      const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
      dir_Copy(ga_DirName, sizeof ga_DirName, ga_DirSIMName[L]);
      break;
    }
    case 59: Title59(a3, a4); break;
    case 24:
      if (gv_SMPBViewRecordItemId < 3) {
        const char* n = SlotNumber(gv_SMPBViewRecordItemId);
        dir_Copy(ga_DirSMPBCalllogNb[gv_SMPBViewRecordItemId], DIR_NUMBER_SIZE, n);
        dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, n);
        dir_SetEbuf(n);
      }
      break;
    case 28:
      if (a3 == 2) {
        if (gv_SMPBViewRecordItemId != 0) --gv_SMPBViewRecordItemId;
        if (gv_SMPBViewRecordItemId != 0 && gv_SMPBViewTabId != 0) --gv_SMPBViewTabId;
      } else if (a3 == 3) {
        if (gv_SMPBViewRecordItemId < 4) ++gv_SMPBViewRecordItemId;
        if (gv_SMPBViewTabId < 2) ++gv_SMPBViewTabId;
      }
      break;
    case 40: {
      // The e-mail slot takes part only when gv_menuaddnew is 1. A slot left above the top by an
      // earlier mode goes to the top on a step down and to 0 on a step up.
      const u8 top = gv_menuaddnew == 1 ? 3 : 2;
      if (a3 == 0) gv_SMPBRecordItemId = gv_SMPBRecordItemId == 0 || gv_SMPBRecordItemId > top ? top : static_cast<u8>(gv_SMPBRecordItemId - 1);
      else if (a3 == 1) gv_SMPBRecordItemId = gv_SMPBRecordItemId >= top ? 0 : static_cast<u8>(gv_SMPBRecordItemId + 1);
      break;
    }
    case 119: {
      // The ring covers three numbers, or four slots when the opener accepts an e-mail. The two
      // scroll flags record the direction of the last step and are never both 1 after it.
      const u8 top = PickAllowsEmail() ? 3 : 2;
      if (a3 == 1) {
        gv_FlashPhoneNumId = gv_FlashPhoneNumId >= top ? 0 : static_cast<u8>(gv_FlashPhoneNumId + 1);
        gv_FlashItemNumberScrollUp = 0;
        gv_FlashItemNumberScrollDown = 1;
      } else if (a3 == 0) {
        gv_FlashPhoneNumId = gv_FlashPhoneNumId == 0 || gv_FlashPhoneNumId > top ? top : static_cast<u8>(gv_FlashPhoneNumId - 1);
        gv_FlashItemNumberScrollUp = 1;
        gv_FlashItemNumberScrollDown = 0;
      }
      break;
    }
    case 210: gv_SMPBViewRecordItemId = 3; break;
    case 195:
      lk_SetMenuType(a3 == 1 ? 1 : 0);
      gv_ClType = 0;
      MenuDisth_CallLog = 0;
      break;
    // Origin of a call, pick modes and hand-off.
    case 51: gv_PBCallSIM = static_cast<u8>(a3); break;
    case 138: CallOrigin(a3, a4); break;
    case 183:
      // Value 9 keeps the speed-dial origin, 4 sets it and others clear it. The remaining origins
      // are all cleared, so no older one can decide the name of the next call.
      gv_PBCallSPEED = a4 == 4 ? 4 : a4 == 9 ? gv_PBCallSPEED : 0;
      gv_PBCallSIM = gv_PBCallPHONE = gv_PBCallCL = gv_PBCallCR = gv_VMSCall = gv_PBCallSDN = 0;
      break;
    case 139: gv_AddNewFlag[c] = static_cast<u8>(a3); break;
    case 146: gv_SDPBFlag[c] = static_cast<u8>(a3); break;
    case 125: gv_IdlePBflag = static_cast<u8>(a3); break;
    case 236: gv_ClOptFlag = static_cast<u8>(a3); break;
    case 237: gv_menuaddnew = static_cast<u8>(a3); break;
    case 224: gv_SMSSendInPhoneBook = static_cast<u8>(a3); break;
    case 220: gv_VmSearchOn = a3 != 0 ? 1 : 0; break;
    case 246:
      if (a3 == 0) gv_CutAdrsDialPrep = static_cast<u8>(a4);
      if (a3 == 1) gv_CutEmailAdrsPb = static_cast<u8>(a4);
      if (a3 == 2) gv_CutAdrsPb = static_cast<u8>(a4);
      break;
    case 144: HandOff(a3, ga_DirName, ga_DirPhoneNb, false); break;
    case 145:
      HandOff(a3, ga_DirSMPBName, gv_FlashPhoneNumId == 3 ? ga_SMPBEmail : SlotNumber(gv_FlashPhoneNumId), true);
      break;
    case 204: MmsPick(false); break;
    case 205: MmsPick(true); break;
    case 115:
      Hand(ga_IrdaPbName, sizeof ga_IrdaPbName, ga_DirName);
      Hand(ga_IrdaPbNb, sizeof ga_IrdaPbNb, ga_DirPhoneNb);
      break;
    case 116:
      gv_IrdaPbIndex = gv_SMPBRecordId;
      if ((gv_IrdaState & 0xF000) != 0) gv_TempMeIndex = gv_SMPBRecordId;
      break;
    case 142: gv_PbSimNb = gv_NbFullRecords; gv_PbMeNb = SMPBTotalRecord; break;
    case 143: if ((gv_IrdaState & 0xF000) != 0) gv_TempSimIndex = static_cast<u8>(gv_RecordId); break;
    case 130: dir_FlipOffFlagInit(false); break;
    case 140: Confirm(a3, a4); break;
    case 15:  // the settings module's date word, big-endian
      // Shifts of 24, 16, 8 and 0 put the highest byte first: 0x12345678 is stored as 12, 34, 56,
      // 78.
      for (u8 i = 0; i < 4; ++i) ga_Datation[i] = static_cast<u8>(gv_DatationField >> (24 - 8 * i));
      break;
    default: return false;
  }
  return true;
}

}  // namespace

void dir9_5Task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 k = pp_Mcc->v_attrib2, a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  // These two codes are tested ahead of the limit of 271 below, so they are carried out whatever
  // their values are.
  if (k == DIR_TASK_WINDOW_IN_ORDER) return dir3_WindowFromLastInOrder();  // the module's own
  if (k == DIR_TASK_CARD_SOUND_FILE) return dir8_CardSoundFile();
  if (k > 271) return;
  // The first handler to return true ends the search, so the order settles who gets a code that
  // two of them know. dir8_Task comes last and its result is not looked at.
  if (dir9_DrawTask(k, a3)) return;
  if (EntryTask(k, a3, a4)) return;
  if (dir7_Task(k, a3, a4)) return;
  dir8_Task(k, a3, a4);
}
