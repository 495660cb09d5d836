// Speed dial, own numbers, service dialling numbers, the mailbox and the
// operator service numbers, the card's alert melody and the dialling-code
// rows: the actions that keep them in the parameter store and show them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "dir8code.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk8edit.h"
#include "lk8nav.h"
#include "look.h"
#include "mms.h"
#include "mmshook.h"
#include "sms.h"
#include "sspick.h"
#include "tfsapp.h"
#include "upvi.h"

// Handles numbered actions through dir8_Task, which passes codes it does not know to
// dir8_CodeTask. Data moves between RAM buffers, stored blocks reached with hfd2_30 and hfd2_31,
// and the edit buffer or a menu on the display side. Actions keep their context in shared globals,
// so a selecting action has to run first: code 238 sets the speed-dial row, 85 the own number, 270
// the service item and 156 the mailbox. Mailbox edits pass through a temporary record: codes 158
// and 165 fill it, 162 moves it into the mailbox entry and 161 writes that entry to its block.
extern char gv_PhoneNumber[42];


// Once 1, the built-in number of item 1 or item 3 is no longer offered by ItemDefault. DeleteItem
// sets the flag too, so that a deleted number stays empty at the next LoadItem instead of turning
// back into the default.
u16 init_SH_flag, init_MS_flag;
u8 attach_flag;
char gv_MobileSecretary[DIR_NUMBER_SIZE];
// Packed copies of the mailbox numbers that are not empty, so an index here is not a mailbox
// index.
char ga_dir_VmsNb_Exist[5][DIR_NUMBER_SIZE];
t_LookList gs_dir_SelectItemMenu;

namespace {

// Heap array owned here and pointed to by gs_dir_SelectItemMenu. Building the next menu or calling
// dir8_ReleaseMenu frees it, and at most one such array exists at a time.
t_LookListItem* gp_SelectItems;

// Operator defaults of service items 1 and 3 until the user stores one.
constexpr const char* k_DefaultHotline = "1860";
constexpr const char* k_DefaultSecretary = "1861";

// A speed-dial block holds the name in bytes 0 to 50 and the number in bytes 51 to 92. The
// own-number block has the opposite order, number first and name from byte 42.
enum : u16 { SD_BLOCK_SIZE = 96, SD_NAME = 51, SD_NUMBER = 42, OWN_BLOCK_SIZE = 96 };

// A fixed field of a stored block as a zero-ended text.
void Field(char* pp_To, size_t vp_Size, const u8* pp_From, size_t vp_Bytes) {
  // A missing block and a field starting with 0xFF both read as empty text. Callers therefore pass
  // null on when the block is null, rather than adding an offset to it.
  if (pp_From == nullptr || pp_From[0] == 0xFF) {
    pp_To[0] = 0;
    return;
  }
  // The stored field may be filled to its last byte with no ending zero, so the search for the end
  // stops at the field width. A 40-byte field with 40 digits gives n = 40 when the target has room
  // for 41 bytes.
  const size_t n = std::min(strnlen(reinterpret_cast<const char*>(pp_From), vp_Bytes), vp_Size - 1);
  std::memcpy(pp_To, pp_From, n);
  pp_To[n] = 0;
}

// Speed-dial entry of menu row r (key r + 2) from or to block 0x0904 + r.
void LoadSpeedDial(u8 r) {
  // Rows 0 to 7 stand for keys 2 to 9, and the RAM arrays are indexed by key. Row 7 is key 9 in
  // block 0x090B.
  if (r > 7) return;
  const u8* b = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(0x0904 + r));
  Field(ga_DirSDName[r + 2], sizeof ga_DirSDName[0], b, SD_NAME);
  Field(ga_DirSDPhoneNb[r + 2], sizeof ga_DirSDPhoneNb[0], b != nullptr ? b + SD_NAME : nullptr, SD_NUMBER);
}

// Writes the RAM entry back as a whole block. The copies stop one byte short of each field, so the
// zero from the initialiser still ends a name of 50 or a number of 41 characters.
void SaveSpeedDial(u8 r) {
  if (r > 7) return;
  u8 b[SD_BLOCK_SIZE] = {};
  std::strncpy(reinterpret_cast<char*>(b), ga_DirSDName[r + 2], SD_NAME - 1);
  std::strncpy(reinterpret_cast<char*>(b + SD_NAME), ga_DirSDPhoneNb[r + 2], SD_NUMBER - 1);
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(0x0904 + r), b);
}

// A nameless entry shows text 341 when it has no number and 342 when it has one. The result points
// at the caller's name or the language text, not at a copy.
const char* RowText(const char* pp_Name, const char* pp_Number) {
  if (pp_Name[0] != 0) return pp_Name;
  return lk_get_text(dir_NoNumber(pp_Number) ? 341 : 342);
}

void RefreshRow(u8 r) {
  CopyMenuTextList(RowText(ga_DirSDName[r + 2], ga_DirSDPhoneNb[r + 2]), CurrentMenu, r);
}

// Reads every listed entry again from its block, so a RAM change that was not saved is lost when
// the menu is built. The row count is capped: a4 = 12 still fills 8 rows.
void SpeedDialMenu(u16 a3, u16 a4) {  // code 64
  for (u8 r = 0; r < std::min<u16>(a4, 8); ++r) {
    LoadSpeedDial(r);
    CopyMenuTextList(RowText(ga_DirSDName[r + 2], ga_DirSDPhoneNb[r + 2]), a3, r);
  }
  if (a3 < LK_MENU_LEVELS) NumberCtrl[dir_InCall()][a3] = 1;
}

// Hands the entry's name and number to the globals of the call record. The number goes through a
// buffer with room for 22 characters and the ending zero.
void AfterNameOrPick(u8 r) {
  char n[23];
  dir_Copy(n, sizeof n, ga_DirSDPhoneNb[r + 2]);
  dir_Copy(ga_PBNumber, sizeof ga_PBNumber, n);
  dir_Copy(gv_CallRecordName, sizeof gv_CallRecordName, ga_DirSDName[r + 2]);
}

void EditSpeedDial(u16 a3) {  // code 65
  u8 r = gv_speed_index;
  // Value 6 takes the target key from the current menu line; the others work on the key remembered
  // earlier by code 238.
  if (a3 == 6) r = dir_MenuSlot();
  if (r > 7) return;
  char* name = ga_DirSDName[r + 2];
  char* number = ga_DirSDPhoneNb[r + 2];
  switch (a3) {
    case 0: {
      gv_Saved_SD = 0;
      const char* t = dir_Line1();
      // The flag says the name came along with a picked number. If the user then changes that
      // number, the name no longer belongs to it and is dropped; a name the entry had before the
      // pick stays. The comparison needs the old number, so it must come before the copy below.
      if (std::strcmp(t, number) != 0 && name[0] != 0 && v_DontSaveName_IfChangeNum_ForSD != 0) name[0] = 0;
      v_DontSaveName_IfChangeNum_ForSD = 0;
      // Up to 41 characters fit the stored field. A longer number is refused with gv_LongNumber
      // set, and gv_Saved_SD stays 0 to show that nothing was saved.
      if (std::strlen(t) > SD_NUMBER - 1) {
        gv_LongNumber = 1;
        return;
      }
      dir_Copy(number, DIR_NUMBER_SIZE, t);
      SaveSpeedDial(r);
      RefreshRow(r);
      gv_Saved_SD = 1;
      break;
    }
    case 1:
      dir_Copy(name, 52, dir_Line1());
      SaveSpeedDial(r);
      RefreshRow(r);
      AfterNameOrPick(r);
      break;
    case 2:
      name[0] = number[0] = 0;
      SaveSpeedDial(r);
      break;
    case 5: case 6:
      v_DontSaveName_IfChangeNum_ForSD = 0;
      dir_Copy(name, 52, a3 == 5 ? ga_DirName : ga_DirSMPBName);
      // Value 5 takes the phone record and 6 the card record. A card item index above 2 gives an
      // empty number instead of reading past the checked range.
      dir_Copy(number, DIR_NUMBER_SIZE,
               a3 == 5 ? ga_DirPhoneNb : gv_SMPBViewRecordItemId < 3 ? ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId] : "");
      SaveSpeedDial(r);
      RefreshRow(r);
      AfterNameOrPick(r);
      break;
    default: break;
  }
}

// A menu of n rows of list buffers handed on to the next instruction.
void ListMenu(const t_dirListBuffer* pp_Rows, u16 n, u8 vp_Icon, bool vp_Lines) {
  // The old array goes first, and the pointer is cleared so that a failed or skipped allocation
  // cannot leave it pointing at freed memory. Without memory the menu is still handed on, with
  // zero rows.
  if (gp_SelectItems != nullptr) RtkReleaseMemory(gp_SelectItems);
  gp_SelectItems = nullptr;
  if (n != 0) gp_SelectItems = static_cast<t_LookListItem*>(RtkGetMemory(static_cast<u16>(n * sizeof(t_LookListItem))));
  if (gp_SelectItems == nullptr) n = 0;
  static constexpr u16 k_Line[4] = {339, 340, 3149, 391};
  for (u16 i = 0; i < n; ++i) {
    const t_dirListBuffer& b = pp_Rows[i];
    const char* t = b.a_Name;
    // Items hold pointers to the names, so the rows passed in must outlive the menu. The line
    // texts replace blank names only when there are exactly four rows, one for each entry of
    // k_Line; with three rows a blank name falls back to RowText.
    if (t[0] == 0) t = vp_Lines && n == 4 ? lk_get_text(k_Line[i]) : RowText(b.a_Name, b.a_Number);
    gp_SelectItems[i] = {vp_Icon, t};
  }
  gs_dir_SelectItemMenu = {n, 0, gp_SelectItems};
  lk3_9WritePointer(&gs_dir_SelectItemMenu);
}

// Code 155: the mailbox choice: each record of the SIM's mailbox list
// ("Voice Server n" without a name), else the one number kept in the phone
// (sel_voice 0) or the operator's (2).
char ga_VmsRowText[DIR_VMS_ROWS][DIR_SIM_NAME_SIZE];
void VmsList() {
  if (gp_SelectItems != nullptr) RtkReleaseMemory(gp_SelectItems);
  gp_SelectItems = nullptr;
  const bool vl_Sim = gs_DirVmsData.v_VmsAvailInSim == 2;
  u16 n = vl_Sim ? std::min<u16>(gs_DirVmsData.v_VmsNbTotalRecords, DIR_VMS_ROWS) : 1;
  if (n != 0) gp_SelectItems = static_cast<t_LookListItem*>(RtkGetMemory(static_cast<u16>(n * sizeof(t_LookListItem))));
  if (gp_SelectItems == nullptr) n = 0;
  for (u16 i = 0; i < n; ++i) {
    const char* t;
    if (vl_Sim) {
      const char* name = gs_dir_VmsListBuffer[i].a_Name;
      if (name[0] == 0 || static_cast<u8>(name[0]) == 0xFF) {
        // The made-up name needs a lasting buffer for each row because the menu item keeps only
        // its address. Row index 0 is shown with the number 1.
        std::snprintf(ga_VmsRowText[i], sizeof ga_VmsRowText[i], "%s %u", lk_get_text(1915), i + 1u);
        t = ga_VmsRowText[i];
      } else {
        t = name;
      }
    } else if (sel_voice == 2) {
      t = RowText(gs_CM_ListName, gs_CM_ListPhoneNb[1]);
    } else {
      t = RowText(gs_dir_VmsListBuffer[0].a_Name, gs_dir_VmsListBuffer[0].a_Number);
    }
    gp_SelectItems[i] = {0, t};
  }
  gs_dir_SelectItemMenu = {n, 0, gp_SelectItems};
  lk3_9WritePointer(&gs_dir_SelectItemMenu);
}

// Code 156: the mailbox entry to use: the list's choice (3), else by the
// active line or the line of the last voice-mail notice.
void VmsIndex(u16 a3) {
  gv_VmsConnectWithLineInfo = 0;
  t_dir_VmsData& d = gs_DirVmsData;
  if (a3 == 3) {
    const u8 i = GetSelectedIndex();
    if (sel_voice == 1 && i < DIR_VMS_ROWS) {
      d.v_VmsCurIndex = i;
      dir_Copy(gv_CallRecordName, sizeof gv_CallRecordName, gs_dir_VmsListBuffer[i].a_Name);
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, gs_dir_VmsListBuffer[i].a_Number);
    } else if (sel_voice == 2) {
      d.v_VmsCurIndex = i;
      dir_Copy(gv_CallRecordName, sizeof gv_CallRecordName, gs_CM_ListName);
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, gs_CM_ListPhoneNb[1]);
    }
    return;
  }
  d.v_VmsCurIndex = 0;
  // With fewer than two records, or the value 1 here, there is no second mailbox to choose and
  // index 0 stands.
  if (d.v_VmsAvailInSim == 1 || d.v_VmsNbTotalRecords < 2) return;
  const u8 vl_Line = static_cast<u8>(upv0_BlockWord(0x0F05, 0) >> 10 & 7);
  if (a3 == 0 || a3 == 1) {
    if (vl_Line == 2) d.v_VmsCurIndex = 1;
  } else if (a3 == 2) {
    if (vl_Line != 0) gv_VmsConnectWithLineInfo = 1;
    if (gv_SmsVmWaitingIndLineInfo == 2) d.v_VmsCurIndex = 1;
  }
}

t_dirListBuffer* OwnEntry() {
  // The selection counts from 1. A value of 0 wraps to 255 in the byte, fails the range test and
  // gives null, which callers must check.
  const u8 i = static_cast<u8>(gv_SelectedOwnNB - 1);
  return i < DIR_OWN_ROWS ? &gs_dir_OwnListBuffer[i] : nullptr;
}

// Only row 0 of the own-number list is kept in block 0x0929; the other rows are not touched here.
// At most 41 characters of number and 50 of name are written, which leaves an ending zero in each
// field.
void OwnBlock(bool vp_Save) {  // codes 88, 89
  t_dirListBuffer& e = gs_dir_OwnListBuffer[0];
  if (!vp_Save) {
    const u8* b = hfd2_30ReadBlockNameInRamImage(0x0929);
    Field(e.a_Number, sizeof e.a_Number, b, 42);
    Field(e.a_Name, sizeof e.a_Name, b != nullptr ? b + 42 : nullptr, 51);
    return;
  }
  u8 b[OWN_BLOCK_SIZE] = {};
  std::strncpy(reinterpret_cast<char*>(b), e.a_Number, 41);
  std::strncpy(reinterpret_cast<char*>(b + 42), e.a_Name, 50);
  hfd2_31SaveBlockNameInRamImage(0x0929, b);
}

void EditOwn(u16 a3, u16 a4) {  // code 87
  t_dirListBuffer* e = OwnEntry();
  if (e == nullptr) return;
  const char* t = dir_Line1();
  if (a3 == 0) {
    const u8 lim = a4 == 8 ? 42 : gv_LenOwnNBNum;
    // Two limits apply: the one for this kind of entry and the size of the RAM field. A refused
    // number leaves the entry as it was. Changes stay in RAM until code 89 writes row 0.
    if (std::strlen(t) > lim || std::strlen(t) >= sizeof e->a_Number) {
      gv_LongNumber = 1;
    } else {
      gv_LongNumber = 0;
      dir_Copy(e->a_Number, sizeof e->a_Number, t);
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, t);
    }
    gv_EmptyNumber = t[0] == 0 ? 1 : 0;
  } else if (a3 == 1) {
    dir_Copy(e->a_Name, sizeof e->a_Name, t);
    dir_Copy(ga_DirName, sizeof ga_DirName, t);
  } else if (a3 == 2) {
    *e = {};
  }
}

// ---------------------------------------------------------------- mailbox and operator items

t_dirListBuffer* MailboxEntry() {
  const u8 i = gs_DirVmsData.v_VmsCurIndex;
  return i < DIR_VMS_ROWS ? &gs_dir_VmsListBuffer[i] : nullptr;
}

// Block, number offset, name offset (0 none) and size of item s.
struct ItemBlock {
  u16 block, size, name;
};
// Indexed by sel_voice, 0 to 4. Every item has its number at byte 0; items 0 and 2 also have a
// name at byte 44, and a name offset of 0 means there is none.
constexpr ItemBlock k_Item[5] = {{0x0F6B, 68, 44}, {0x0F6D, 44, 0}, {0x0F6E, 68, 44}, {0x0F6F, 44, 0}, {0x0F70, 44, 0}};

const char* ItemDefault(u16 s) {
  if (s == 1 && init_SH_flag != 1) return k_DefaultHotline;
  if (s == 3 && init_MS_flag != 1) return k_DefaultSecretary;
  return nullptr;
}

void LoadItem() {  // code 154
  attach_flag = 0;
  gs_DirVmsData.v_VmsNbTotalRecords = 1;
  gv_LenVmsName = 14;
  const u16 s = sel_voice;
  if (s > 4) return;
  const u8* b = hfd2_30ReadBlockNameInRamImage(k_Item[s].block);
  if (s == 0) {
    t_dirListBuffer* e = MailboxEntry();
    if (e == nullptr) return;
    Field(e->a_Number, sizeof e->a_Number, b, 40);
    Field(e->a_Name, sizeof e->a_Name, b != nullptr ? b + 44 : nullptr, 20);
    return;
  }
  // Item 0 lives in the mailbox list, so items 1 to 4 use slots 0 to 3 of this array.
  char* n = gs_CM_ListPhoneNb[s - 1];
  Field(n, DIR_NUMBER_SIZE, b, 40);
  // The default goes into the RAM copy only; the block stays empty until something is stored. It
  // is filled in before the copy for item 3 below, so gv_MobileSecretary receives it too.
  if (dir_NoNumber(n))
    if (const char* d = ItemDefault(s); d != nullptr) dir_Copy(n, DIR_NUMBER_SIZE, d);
  if (s == 2) Field(gs_CM_ListName, sizeof gs_CM_ListName, b != nullptr ? b + 44 : nullptr, 20);
  if (s == 3) dir_Copy(gv_MobileSecretary, sizeof gv_MobileSecretary, n);
}

// Returns a pointer into the live buffer of the selected item, so it changes with later edits. It
// is never null: an item or mailbox index out of range gives an empty string.
const char* ItemNumber() {
  if (sel_voice == 0) {
    const t_dirListBuffer* e = MailboxEntry();
    return e != nullptr ? e->a_Number : "";
  }
  return sel_voice <= 4 ? gs_CM_ListPhoneNb[sel_voice - 1] : "";
}

void TakeNumber() {  // code 158
  const char* t = dir_Line1();
  // A leading plus does not count towards the 40 digits: a plus with 40 digits passes, while 41
  // digits without one are refused and the old number stays.
  const size_t keep = t[0] == '+' ? 41 : 40;
  if (std::strlen(t) > keep) {
    gv_LongNumber = 1;
    return;
  }
  gv_LongNumber = 0;
  if (sel_voice == 0) {
    dir_Copy(gs_dir_VmsTempBuffer.a_Number, sizeof gs_dir_VmsTempBuffer.a_Number, t);
    // The temporary record later replaces the whole entry, so it needs the current name as well.
    // After a phonebook pick it is left alone, because the record already carries the picked name.
    if (gs_DirVmsData.v_VmsLoadFromPb == 0)
      if (const t_dirListBuffer* e = MailboxEntry(); e != nullptr)
        dir_Copy(gs_dir_VmsTempBuffer.a_Name, sizeof gs_dir_VmsTempBuffer.a_Name, e->a_Name);
  } else if (sel_voice <= 4) {
    dir_Copy(gs_CM_ListPhoneNb[sel_voice - 1], DIR_NUMBER_SIZE, t);
  }
}

void StoreItem() {  // code 161
  const u16 s = sel_voice;
  if (s > 4) return;
  u8 b[68] = {};
  // The number comes from the live entry, not from the temporary record, so code 162 must run
  // before this for an edited mailbox.
  const char* n = ItemNumber();
  const char* name = s == 0 ? (MailboxEntry() != nullptr ? MailboxEntry()->a_Name : "") : s == 2 ? gs_CM_ListName : "";
  std::strncpy(reinterpret_cast<char*>(b), n, 40);
  if (k_Item[s].name != 0) std::strncpy(reinterpret_cast<char*>(b + 44), name, 20);
  hfd2_31SaveBlockNameInRamImage(k_Item[s].block, b);
  // Saving an empty number, with no phonebook pick, does not count as a user's choice: the flag
  // stays as it was, and the default may still appear at the next load.
  const bool given = !dir_NoNumber(n) || gs_DirVmsData.v_VmsLoadFromPb != 0;
  if (s == 1 && given) init_SH_flag = 1;
  if (s == 3 && given) init_MS_flag = 1;
  if (s == 3) dir_Copy(gv_MobileSecretary, sizeof gv_MobileSecretary, n);
}

void DeleteItem() {  // code 163
  const u16 s = sel_voice;
  if (s > 4) return;
  const u8 b[68] = {};
  hfd2_31SaveBlockNameInRamImage(k_Item[s].block, b);
  if (s == 1) init_SH_flag = 1;
  if (s == 3) init_MS_flag = 1;
  if (s == 0) {
    if (t_dirListBuffer* e = MailboxEntry(); e != nullptr) *e = {};
  } else {
    gs_CM_ListPhoneNb[s - 1][0] = 0;
    if (s == 2) gs_CM_ListName[0] = 0;
  }
}

// Only items 0 and 2 have names. For the mailbox the number is copied along, since code 162 takes
// over the whole temporary record; the operator name changes directly in its buffer.
void NameEdit() {  // code 165
  const char* t = dir_Line1();
  if (sel_voice == 0) {
    dir_Copy(gs_dir_VmsTempBuffer.a_Name, sizeof gs_dir_VmsTempBuffer.a_Name, t);
    if (const t_dirListBuffer* e = MailboxEntry(); e != nullptr)
      dir_Copy(gs_dir_VmsTempBuffer.a_Number, sizeof gs_dir_VmsTempBuffer.a_Number, e->a_Number);
  } else if (sel_voice == 2) {
    dir_Copy(gs_CM_ListName, sizeof gs_CM_ListName, t);
  } else {
    return;
  }
  dir_Copy(ga_PBNumber, sizeof ga_PBNumber, sel_voice == 0 ? gs_dir_VmsTempBuffer.a_Number : gs_CM_ListPhoneNb[1]);
  dir_Copy(gv_CallRecordName, sizeof gv_CallRecordName, t);
}

void HandEdited() {  // code 226
  const char* t = dir_Line1();
  char* num = sel_voice == 0 ? gs_dir_VmsTempBuffer.a_Number : sel_voice == 2 ? gs_CM_ListPhoneNb[1] : nullptr;
  char* name = sel_voice == 0 ? gs_dir_VmsTempBuffer.a_Name : sel_voice == 2 ? gs_CM_ListName : nullptr;
  // A name taken from the phonebook is cleared once the typed number differs from the picked one.
  // This must run before TakeNumber overwrites the number it compares with.
  if (num != nullptr && std::strcmp(t, num) != 0 && gs_DirVmsData.v_VmsLoadFromPb != 0 && name[0] != 0 &&
      v_name_exist != 0)
    name[0] = 0;
  v_name_exist = 0;
}

void PrefixCall() {  // code 271
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F70);
  char* p = gs_CM_ListPhoneNb[3];
  Field(p, DIR_NUMBER_SIZE, b, 40);
  // Cuts the prefix at the first character that cannot be dialled here: "12 34" becomes "12".
  for (char* q = p; *q != 0; ++q)
    if (!((*q >= '0' && *q <= '9') || *q == '+' || *q == '*' || *q == '#' || *q == 'P')) {
      *q = 0;
      break;
    }
  if (sel_voice == 3) {
    // Twice the field size holds prefix and number together before the cut to 40 characters. The
    // result replaces the item 3 number in RAM, so LoadItem has to restore the plain number before
    // the prefix is added again.
    char t[DIR_NUMBER_SIZE * 2];
    std::strcpy(t, p);
    std::strcat(t, gs_CM_ListPhoneNb[2]);
    if (std::strlen(t) > 40) t[40] = 0;
    dir_Copy(gs_CM_ListPhoneNb[2], DIR_NUMBER_SIZE, t);
  }
  attach_flag = 1;
}

void MailboxesForForwarding() {  // code 148
  gv_NbItems_VmsExist = gv_CurIndex_VmsExist = 0;
  const u8 n = std::min<u8>(5, gs_DirVmsData.v_VmsNbTotalRecords);
  for (u8 i = 0; i < n && i < DIR_VMS_ROWS; ++i) {
    const char* num = gs_dir_VmsListBuffer[i].a_Number;
    // Empty mailboxes are skipped and the rest close up. With three mailboxes and no number in the
    // second, entries 0 and 1 hold the first and third, and the count is 2.
    if (dir_NoNumber(num)) continue;
    char t[21];
    dir_Copy(t, sizeof t, num);
    dir_Copy(ga_dir_VmsNb_Exist[gv_NbItems_VmsExist++], DIR_NUMBER_SIZE, t);
  }
}

// The downloaded melody selected in the sound list (its rows after the
// user melodies): its name in the sound area, or false.
bool SelectedMelodyFile(char* pp_Name, size_t vp_Size) {
  // Rows below gv_NbMelody are user melodies and have no file here. With 12 of them, list index 14
  // means file 2 of the sound area.
  if (gv_MboxMelIndex < gv_NbMelody) return false;
  char al_Name[MMS_LIST_NAME + 1] = {};
  if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSSOUND, static_cast<u32>(gv_MboxMelIndex - gv_NbMelody), al_Name) !=
          TFS_SUCCESS ||
      al_Name[0] == 0 || std::strlen(al_Name) >= vp_Size)
    return false;
  dir_Copy(pp_Name, vp_Size, al_Name);
  return true;
}

void AlertMelody(u16 a3) {  // code 71
  if (a3 == 0) {
    gv_SMPBAlertMelId = static_cast<u8>(dir_MenuSlot() + 1);
    gv_SMPBMelodyApplicationId = 0xFFFF;
    ga_SMPBMelodyFileName[0] = 0;
  } else if (a3 == 1) {
    // Without a file the card keeps no stale name: it gets no alert.
    const bool vl_File = SelectedMelodyFile(ga_SMPBMelodyFileName, sizeof ga_SMPBMelodyFileName);
    gv_SMPBAlertMelId = 255;
    gv_SMPBMelodyApplicationId = vl_File ? gv_ApplicationIdSound : 0xFFFF;
    if (!vl_File) ga_SMPBMelodyFileName[0] = 0;
  } else if (a3 == 2) {
    gv_SMPBAlertMelId = 255;
    gv_SMPBMelodyApplicationId = 0xFFFF;
    ga_SMPBMelodyFileName[0] = 0;
  }
}

}  // namespace

// The card's alert: the sound file at the chosen line of the sounds
// folder's list; a line past the folder's files leaves the card without
// one.
void dir8_CardSoundFile() {
  char al_Name[MMS_LIST_NAME + 1] = {};
  // The menu line is used directly as the file index, with no melody rows before it. A name too
  // long for the card's field counts as no file rather than being shortened.
  const bool vl_File = mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSSOUND, dir_MenuSlot(), al_Name) == TFS_SUCCESS &&
                       al_Name[0] != 0 && std::strlen(al_Name) < sizeof ga_SMPBMelodyFileName;
  gv_SMPBAlertMelId = 255;
  gv_SMPBMelodyApplicationId = vl_File ? u16{DIR_MMS_MMSSOUND} : u16{0xFFFF};
  if (vl_File) dir_Copy(ga_SMPBMelodyFileName, sizeof ga_SMPBMelodyFileName, al_Name);
  else ga_SMPBMelodyFileName[0] = 0;
}

// The speed-dial entry being edited gets a picked number (code 144, value 1).
void SpeedDialPick(const char* pp_Name, const char* pp_Number) {
  const u8 r = gv_speed_index;
  if (r > 7) return;
  dir_CopyNumber(ga_DirSDPhoneNb[r + 2], DIR_NUMBER_SIZE, pp_Number, 41);
  // The picked name is used only for a nameless entry, and the flag then lets EditSpeedDial drop
  // it if the number is changed. Only RAM changes here; code 65 saves the entry.
  if (ga_DirSDName[r + 2][0] == 0) {
    dir_Copy(ga_DirSDName[r + 2], sizeof ga_DirSDName[0], pp_Name);
    v_DontSaveName_IfChangeNum_ForSD = 1;
  } else {
    v_DontSaveName_IfChangeNum_ForSD = 0;
  }
}

void dir8_ReleaseMenu() {
  if (gp_SelectItems != nullptr) RtkReleaseMemory(gp_SelectItems);
  gp_SelectItems = nullptr;
  // Clears the menu record too, since its item pointer would otherwise still refer to the released
  // array. A second call does nothing more.
  gs_dir_SelectItemMenu = {};
}

// Returns true for each code handled here, even if an index out of range made the action do
// nothing. For other codes the result is that of dir8_CodeTask.
bool dir8_Task(u16 k, u16 a3, u16 a4) {
  const u8 c = dir_InCall();
  switch (k) {
    // Speed dial.
    case 64: SpeedDialMenu(a3, a4); break;
    case 238: gv_speed_index = dir_MenuSlot(); break;
    case 11: LoadSpeedDial(dir_MenuSlot()); break;
    case 65: EditSpeedDial(a3); break;
    case 66:
      if (a3 == 0 && gv_speed_index < 8) {
        dir_SetEbuf(ga_DirSDPhoneNb[gv_speed_index + 2]);
        if (a4 == 1 && gv_PBCallSPEED != 0)
          dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirSDName[gv_speed_index + 2]);
      } else if (a3 == 1 && gv_speed_index < 8) {
        // The key chosen in the list (the options menu's slot is not a key).
        dir_SetEbuf(ga_DirSDName[gv_speed_index + 2]);
      }
      break;
    case 67:
      if (Digit_Value >= 2 && Digit_Value <= 9) {
        // A digit key loads its entry fresh from the block, so no menu has to be opened first. Key
        // 5 is row 3, block 0x0907. Digits outside 2 to 9 set an empty edit text.
        LoadSpeedDial(static_cast<u8>(Digit_Value - 2));
        dir_SetEbuf(ga_DirSDPhoneNb[Digit_Value]);
        if (gv_PBCallSPEED != 0) dir_Copy(gv_CallByName, sizeof gv_CallByName, ga_DirSDName[Digit_Value]);
      } else {
        dir_SetEbuf("");
      }
      break;
    // Own numbers.
    case 84:
      if (a3 == 8) ListMenu(gs_dir_OwnListBuffer, 1, 0, false);
      else ListMenu(gs_dir_OwnListBuffer, std::min<u16>(gv_NbOwnnbRecords, DIR_OWN_ROWS), 0, true);
      break;
    case 85: gv_SelectedOwnNB = static_cast<u8>(dir_MenuSlot() + 1); break;
    case 86:
      if (const t_dirListBuffer* e = OwnEntry(); e != nullptr) {
        dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, e->a_Number);
        dir_Copy(ga_DirName, sizeof ga_DirName, e->a_Name);
      }
      break;
    case 87: EditOwn(a3, a4); break;
    case 88: OwnBlock(false); break;
    case 89:
      if (a3 == 2) gs_dir_OwnListBuffer[0] = {};
      OwnBlock(true);
      break;
    // Service dialling numbers.
    case 108: ListMenu(gs_dir_SdnListBuffer, std::min<u16>(gv_DirSdnCnfId, DIR_SDN_ROWS), 24, false); break;
    case 109: {
      const u8 r = dir_MenuSlot();
      if (r < DIR_SDN_ROWS) {
        dir_SetEbuf(gs_dir_SdnListBuffer[r].a_Number);
        dir_Copy(gv_CallByName, sizeof gv_CallByName, gs_dir_SdnListBuffer[r].a_Name);
      }
      break;
    }
    case 219: {
      // Mailboxes are compared before service numbers and the first match gives the name. Without
      // a match gv_CallByName keeps its old value.
      const u8 nv = std::min<u8>(gs_DirVmsData.v_VmsNbTotalRecords, DIR_VMS_ROWS);
      for (u8 i = 0; i < nv; ++i)
        if (sms3_76CmpPhoneNumber(gv_PhoneNumber, gs_dir_VmsListBuffer[i].a_Number)) {
          char n[43];
          dir_Copy(n, sizeof n, gs_dir_VmsListBuffer[i].a_Name);
          return dir_Copy(gv_CallByName, sizeof gv_CallByName, n), true;
        }
      for (u16 i = 0; i < std::min<u16>(gv_NbSdnRecords, DIR_SDN_ROWS); ++i)
        if (sms3_76CmpPhoneNumber(gv_PhoneNumber, gs_dir_SdnListBuffer[i].a_Number)) {
          char n[43];
          dir_Copy(n, sizeof n, gs_dir_SdnListBuffer[i].a_Name);
          return dir_Copy(gv_CallByName, sizeof gv_CallByName, n), true;
        }
      break;
    }
    // Mailbox and operator service numbers.
    case 270: sel_voice = a3; break;
    case 154: LoadItem(); break;
    case 155: VmsList(); break;
    case 156: VmsIndex(a3); break;
    case 157: {
      const char* d = sel_voice != 0 ? ItemDefault(sel_voice) : nullptr;
      // A mailbox number picked from the phonebook waits in the edit record.
      const bool picked = sel_voice == 0 && gs_DirVmsData.v_VmsLoadFromPb != 0;
      const char* n = picked ? gs_dir_VmsTempBuffer.a_Number : ItemNumber();
      // The default stands in for an empty number in the edit text only; neither the item's buffer
      // nor its block changes.
      dir_SetEbuf(dir_NoNumber(n) && d != nullptr ? d : n);
      break;
    }
    case 158: TakeNumber(); break;
    case 164: {
      const char* n = sel_voice == 2 ? gs_CM_ListName : sel_voice == 0 && MailboxEntry() != nullptr ? MailboxEntry()->a_Name : "";
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      if (n[0] != 0) lk3_2WriteEditBuffer(n);
      break;
    }
    case 165: NameEdit(); break;
    case 161: StoreItem(); break;
    case 162:
      if (sel_voice == 0)
        if (t_dirListBuffer* e = MailboxEntry(); e != nullptr) {
          const char* n = gs_dir_VmsTempBuffer.a_Number;
          // The same limit as in TakeNumber, needed because a picked number reaches the temporary
          // record another way. If it is too long, the mailbox entry stays unchanged.
          if (std::strlen(n) <= (n[0] == '+' ? 41u : 40u)) *e = gs_dir_VmsTempBuffer;
        }
      break;
    case 163: DeleteItem(); break;
    case 169: dir_SetEbuf(ItemNumber()); break;
    case 226: HandEdited(); break;
    case 227:
      if (a3 == 0) {
        v_DontSaveName_IfChangeNum_ForSD = 0;
      } else if (a3 == 1) {
        v_name_exist = 0;
        if (sel_voice == 0) gs_dir_VmsTempBuffer = {};
        else if (sel_voice <= 4) gs_CM_ListPhoneNb[sel_voice - 1][0] = 0;
        if (sel_voice == 2) gs_CM_ListName[0] = 0;
      }
      break;
    case 159: gs_DirVmsData.v_VmsPbFlag = a3 & 1; break;
    case 160: gs_DirVmsData.v_VmsLoadFromPb = a3 & 1; break;
    case 167: gs_DirVmsData.v_VmsCallAfterSaving = a3 & 1; break;
    case 168: gs_DirVmsData.v_VmsNumEditCause = a3 & 3; break;
    case 166: {
      char t[8];
      std::snprintf(t, sizeof t, "%u", gs_DirVmsData.v_VmsAvailInSim == 2 ? gv_LenVmsName : 14u);
      dir_SetEbuf(t);
      break;
    }
    case 148: MailboxesForForwarding(); break;
    case 149: gv_CurIndex_VmsExist = dir_MenuSlot(); break;
    case 147:
      if (gv_CurIndex_VmsExist < 5) {
        char t[21];
        dir_Copy(t, sizeof t, ga_dir_VmsNb_Exist[gv_CurIndex_VmsExist]);
        dir_Copy(CfPbPhoneNum, sizeof CfPbPhoneNum, t);
      }
      break;
    case 150: {
      // The rows show the numbers; the items point into these copies.
      static t_dirListBuffer s_Rows[5];
      for (u8 i = 0; i < 5; ++i) {
        dir_Copy(s_Rows[i].a_Number, DIR_NUMBER_SIZE, ga_dir_VmsNb_Exist[i]);
        dir_Copy(s_Rows[i].a_Name, sizeof s_Rows[i].a_Name, ga_dir_VmsNb_Exist[i]);
      }
      ListMenu(s_Rows, std::min<u8>(gv_NbItems_VmsExist, 5), 0, false);
      break;
    }
    case 269: {
      const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F6D);
      Field(gs_CM_ListPhoneNb[0], DIR_NUMBER_SIZE, b, 40);
      // Here the default is also written to the block, so later loads find it as a stored number,
      // whereas LoadItem fills only the RAM copy.
      if (dir_NoNumber(gs_CM_ListPhoneNb[0])) {
        dir_Copy(gs_CM_ListPhoneNb[0], DIR_NUMBER_SIZE, k_DefaultHotline);
        u8 nb[44] = {};
        std::strncpy(reinterpret_cast<char*>(nb), k_DefaultHotline, 40);
        hfd2_31SaveBlockNameInRamImage(0x0F6D, nb);
      }
      break;
    }
    case 271: PrefixCall(); break;
    // Card alert melody.
    case 71: AlertMelody(a3); break;
    // Dialling-code rows.
    case 256: gv_CodeType[c] = static_cast<u8>(a3); break;
    case 266: gv_CodeSearchStart[c] = static_cast<u8>(a3); break;
    default: return dir8_CodeTask(k);
  }
  return true;
}
