// The phonebook's own screens: the name list's frame and rows, the SIM
// entry's view, a call-log entry's page, and what tells a typed character
// from a key in the list.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "hfda.h"
#include "lk5popup.h"
#include "lk8text.h"
#include "settings.h"
#include "mmspick.h"
#include "smspick.h"
#include "unicode.h"

char gv_DirScreenText[DIR_SCREEN_TEXT_SIZE];
u8 gv_DirListTyped;
u8 graphic_id_total_num, gv_graphic_id, graphic_page_index, graphic_id_x, graphic_id_y;

namespace {

enum : u16 { TX_FIND_NAME = 2700, TX_NO_NAME = 342, TX_EMPTY_ROW = 341, TX_SIM = 322, TX_UNKNOWN = 2730, TX_PHONE = 323,
             TX_MEMORY_STATUS = 2652, SMPB_MAX_CARDS = 300, SK_OPTIONS = 5, SK_BACK = 14, TX_FDN = 2722,
             TX_LOCATION = 387 };

void Draw(const char* pp_Title, u16 vp_Left, u16 vp_Right) {
  Reg_Draw_Confirm(4, pp_Title, lk_get_sofk(vp_Left), 0, lk_get_sofk(vp_Right), 0, gv_DirScreenText, 1);
}

// Appends one line; false when the text is full.
bool Line(size_t* pp_At, const char* pp_Fmt, const char* a, const char* b = "") {
  if (*pp_At + 1 >= sizeof gv_DirScreenText) return false;
  const int w = std::snprintf(gv_DirScreenText + *pp_At, sizeof gv_DirScreenText - *pp_At, pp_Fmt, a, b);
  if (w < 0) return false;
  *pp_At = std::min(sizeof gv_DirScreenText - 1, *pp_At + static_cast<size_t>(w));
  return true;
}

// The merged window: min(T, 3) names, the current line marked; an entry
// without a name shows its number, else "No name".
void ListRows() {
  const u32 T = static_cast<u32>(gv_NbFullRecords) + SMPBTotalRecord;
  const u8 n = static_cast<u8>(std::min<u32>(T, DIR_LINES));
  if (gv_SaveNbTotalDspIndex < DIR_LINES) gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex;
  const u8 cur = gv_NbTotalDspIndex < DIR_LINES ? gv_NbTotalDspIndex : 0;
  gv_DirScreenText[0] = 0;
  size_t at = 0;
  for (u8 L = 0; L < n; ++L) {
    const bool sim = (ga_SimPhoneId[L] & 0x0F) == DIR_SRC_SIM;
    const char* name = sim ? ga_DirSIMName[L] : ga_DirFLASHName[L];
    if (name[0] == 0) name = ga_DirPhoneNbTotal[L][0] != 0 ? ga_DirPhoneNbTotal[L] : lk_get_text(TX_NO_NAME);
    if (!Line(&at, "%s%s\n", L == cur ? ">" : " ", name)) break;
  }
  Draw(lk_get_text(TX_FIND_NAME), SK_OPTIONS, SK_BACK);
}

// The SIM entry in hand: the frame titled by its name (or "No name") (36),
// its number line (38) and its location line (39), the store's label
// standing for its picture (the FDN list's own).
const char* SimTitle() { return ga_DirName[0] != 0 ? ga_DirName : lk_get_text(TX_NO_NAME); }
void SimViewFrame() {
  gv_DirScreenText[0] = 0;
  Draw(SimTitle(), SK_OPTIONS, SK_BACK);
}
void SimViewNumber() {
  u8 al_Shown[DIR_NUMBER_SIZE + 1];
  ui_AnalyseEntry(al_Shown, reinterpret_cast<const u8*>(ga_DirPhoneNb),
                  static_cast<u16>(strnlen(ga_DirPhoneNb, DIR_NUMBER_SIZE - 1)));
  size_t at = strnlen(gv_DirScreenText, sizeof gv_DirScreenText);
  Line(&at, "%s%s", at != 0 ? "\n" : "", reinterpret_cast<const char*>(al_Shown));
  Draw(SimTitle(), SK_OPTIONS, SK_BACK);
}
void SimViewLocation() {
  char al_Where[32];
  std::snprintf(al_Where, sizeof al_Where, "%s %u", lk_get_text(gv_ListType == DIR_LIST_FDN ? TX_FDN : TX_SIM),
                static_cast<unsigned>(gv_RecordIdPhysical));
  size_t at = strnlen(gv_DirScreenText, sizeof gv_DirScreenText);
  Line(&at, "%s%s", at != 0 ? "\n" : "", al_Where);
  Draw(SimTitle(), SK_OPTIONS, SK_BACK);
}
// The location line over the location editor (135): "Location" and the
// location proposed.
void LocationLine() {
  std::snprintf(gv_DirScreenText, sizeof gv_DirScreenText, "%s\n%u", lk_get_text(TX_LOCATION),
                static_cast<unsigned>(gv_FirstFreeInList));
  Draw(lk_get_text(TX_SIM), SK_OPTIONS, SK_BACK);
}

// A call-log entry's page: its name (else its number, else "Unknown"), its
// number, the call's date and time.
void CallLogPage(u16 vp_List) {
  const t_CallLogListItem& e = dir7_RamList(static_cast<u8>(vp_List))[gv_ClViewId % DIR_CL_ENTRIES];
  const bool vl_Number = e.a_PhoneNumber[0] != 0 && !dir7_UnknownNumber(e.a_PhoneNumber);
  const char* n = vl_Number ? e.a_PhoneNumber : lk_get_text(TX_UNKNOWN);
  std::memcpy(ga_Datation, e.a_Datation, sizeof ga_Datation);
  dir2_1WriteDatationToEbuf();
  std::snprintf(gv_DirScreenText, sizeof gv_DirScreenText, "%s\n%s\n%s", n, ga_DirCallDate, ga_DirCallTime);
  Draw(e.a_Name[0] != 0 ? e.a_Name : n, SK_OPTIONS, SK_BACK);
}

// The memory status: the SIM list's used and total entries, the phone
// cards' used and total.
void MemoryView() {
  std::snprintf(gv_DirScreenText, sizeof gv_DirScreenText, "%s %u / %u\n%s %u / %u", lk_get_text(TX_SIM),
                static_cast<unsigned>(gv_NbFullRecords), static_cast<unsigned>(gv_NbTotalRecordInSim),
                lk_get_text(TX_PHONE), static_cast<unsigned>(SMPBTotalRecord), static_cast<unsigned>(SMPB_MAX_CARDS));
  Draw(lk_get_text(TX_MEMORY_STATUS), SK_OPTIONS, SK_BACK);
}

// The card in hand, one item a page: the tabs (the shown item in
// brackets at its tab position, its neighbours beside it, an empty one in
// parentheses), the item's label and its value.
const char* s_CardTitle = "";
constexpr u16 ga_TextOfNum[5] = {388, 389, 392, 393, 397};
enum : u16 { TX_NO_NUMBER = 1912, TX_NOT_ASSIGNED = 3861, TX_TYPE = 3860, TX_MELODY_FIRST = 3829,
             NB_RINGERS = 8 };
constexpr u8 CARD_ITEMS = 5;

bool ItemEmpty(u8 vp_Item) {
  if (vp_Item < 3) return ga_DirSMPBRecordPhoneNb[vp_Item][0] == 0;
  if (vp_Item == 3) return ga_SMPBEmail[0] == 0;
  return gv_SMPBAlertMelId == 255 && gv_SMPBMelodyApplicationId == 0xFFFF;
}
void CardFrame() {  // 31
  const u8 shown = gv_SMPBViewRecordItemId < CARD_ITEMS ? gv_SMPBViewRecordItemId : 0;
  const u8 tab = std::min<u8>(gv_SMPBViewTabId, std::min<u8>(shown, 2));
  gv_DirScreenText[0] = 0;
  size_t at = 0;
  for (u8 t = 0; t < 3; ++t) {
    const int item = shown - tab + t;
    if (item >= CARD_ITEMS) break;
    const char* fmt = item == shown ? "[%s]%s" : ItemEmpty(static_cast<u8>(item)) ? "(%s)%s" : "%s%s";
    Line(&at, fmt, lk_get_text(ga_TextOfNum[item]), t < 2 && item + 1 < CARD_ITEMS ? " " : "");
  }
  Line(&at, "%s%s", "\n");
}
// The alert item: a melody file that exists, a built-in melody, or none
// (which clears the setting).
const char* AlertText() {
  if (gv_SMPBAlertMelId == 255 && gv_SMPBMelodyApplicationId < 0xFFFF && ga_SMPBMelodyFileName[0] != 0 &&
      dir2_4TFSFileExistCheck(gv_SMPBMelodyApplicationId, ga_SMPBMelodyFileName) == 0)
    return ga_SMPBMelodyFileName;
  // A built-in ringer by the settings' names ("Melody 1" to "Melody 8");
  // any other stored value is no alert.
  if (gv_SMPBAlertMelId >= 1 && gv_SMPBAlertMelId <= NB_RINGERS && gv_SMPBMelodyApplicationId == 0xFFFF)
    return lk_get_text(static_cast<u16>(TX_MELODY_FIRST + gv_SMPBAlertMelId));
  gv_SMPBAlertMelId = 255;
  gv_SMPBMelodyApplicationId = 0xFFFF;
  return lk_get_text(TX_NOT_ASSIGNED);
}
void CardItem() {  // 29
  const u8 shown = gv_SMPBViewRecordItemId < CARD_ITEMS ? gv_SMPBViewRecordItemId : 0;
  size_t at = strnlen(gv_DirScreenText, sizeof gv_DirScreenText);
  Line(&at, "%s%s\n", lk_get_text(ga_TextOfNum[shown]));
  if (shown < 3) {
    const char* n = ga_DirSMPBRecordPhoneNb[shown];
    if (n[0] == 0)
      Line(&at, "%s%s", lk_get_text(TX_NO_NUMBER));
    else if (strnlen(n, DIR_NUMBER_SIZE) > 32)
      Line(&at, "%.30s%s", n, "...");
    else
      Line(&at, "%s%s", n);
  } else {
    Line(&at, "%s%s", shown == 3 ? ga_SMPBEmail : AlertText());
  }
  Draw(s_CardTitle[0] != 0 ? s_CardTitle : lk_get_text(TX_NO_NAME), SK_OPTIONS, SK_BACK);
}
// The card's caller group (33): "No group", or the group's stored name
// (block 0x090F + group), its default name when none is stored; a stored
// default name of any language shows in the current one.
constexpr u16 ga_GroupOfNum[6] = {398, 399, 400, 401, 402, 405};
enum : u16 { CG_BLOCK = 0x090F, CG_NAME = 2, CG_NAME_SIZE = 51 };
void GroupLine() {
  static char s_Name[CG_NAME_SIZE + 1];
  const u8 g = gv_SMPBCGId;
  const char* t = lk_get_text(ga_GroupOfNum[0]);
  if (g >= 1 && g <= 5) {
    t = lk_get_text(ga_GroupOfNum[g]);
    const u8* b = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(CG_BLOCK + g));
    s_Name[0] = 0;
    if (b != nullptr && b[CG_NAME] != 0xFF) {
      const char* n = reinterpret_cast<const char*>(b + CG_NAME);
      const size_t len = strnlen(n, CG_NAME_SIZE);
      std::memcpy(s_Name, n, len);
      s_Name[len] = 0;
    }
    if (s_Name[0] != 0) {
      t = s_Name;
      for (u8 d = 1; d < 6 && t == s_Name; ++d)
        for (const t_lk_TextRow& row : lk_Text)
          if (ga_GroupOfNum[d] < row.v_Count && std::strcmp(s_Name, row.p_Texts[ga_GroupOfNum[d]]) == 0) {
            t = lk_get_text(ga_GroupOfNum[d]);
            break;
          }
    }
  }
  size_t at = strnlen(gv_DirScreenText, sizeof gv_DirScreenText);
  if (at > 0 && gv_DirScreenText[at - 1] != '\n') Line(&at, "%s%s", "\n");
  Line(&at, "%s%s", t);
  Draw(s_CardTitle[0] != 0 ? s_CardTitle : lk_get_text(TX_NO_NAME), SK_OPTIONS, SK_BACK);
}
// The number type chosen for a copy to the phone (e-mail too when adding
// from the menu).
void TypeList() {  // 41
  const u8 n = gv_menuaddnew == 1 ? 4 : 3;
  gv_DirScreenText[0] = 0;
  size_t at = 0;
  for (u8 i = 0; i < n; ++i)
    if (!Line(&at, "%s%s\n", i == gv_SMPBRecordItemId ? ">" : " ", lk_get_text(ga_TextOfNum[i]))) break;
  Draw(lk_get_text(TX_TYPE), SK_OPTIONS, SK_BACK);
}

// The number choice of the card in hand: positions 0 to 2 its numbers, 3
// its e-mail address when a message editor picks; the cursor goes to the
// first usable position at or after it (after a step up: at or before).
bool Usable(u8 p) {
  if (p < 3) return ga_DirSMPBRecordPhoneNb[p][0] != 0 || gv_CutAdrsPb != 0;
  return ga_SMPBEmail[0] != 0;
}
void FlashList() {
  const bool vl_Email =
      (gv_SmsPbInsert[dir_InCall()] == 1 || gs_MmsPhonebook.v_MmsPhonebook == 1) && ga_SMPBEmail[0] != 0;
  const u8 n = vl_Email ? 4 : 3;
  if (gv_FlashPhoneNumId >= n) gv_FlashPhoneNumId = 0;
  const bool vl_Up = gv_FlashItemNumberScrollUp != 0 && gv_FlashItemNumberScrollDown == 0;
  for (u8 i = 0; i < n; ++i) {
    const u8 p = static_cast<u8>(vl_Up ? (gv_FlashPhoneNumId + n - i) % n : (gv_FlashPhoneNumId + i) % n);
    if (Usable(p)) {
      gv_FlashPhoneNumId = p;
      break;
    }
  }
  gv_DirScreenText[0] = 0;
  size_t at = 0;
  for (u8 p = 0; p < n; ++p) {
    const char* t = p == 3 ? ga_SMPBEmail : ga_DirSMPBRecordPhoneNb[p][0] != 0 ? ga_DirSMPBRecordPhoneNb[p]
                                                                                : lk_get_text(TX_EMPTY_ROW);
    if (!Line(&at, "%s%s\n", p == gv_FlashPhoneNumId ? ">" : " ", t)) break;
  }
  Draw(ga_DirSMPBName[0] != 0 ? ga_DirSMPBName : lk_get_text(TX_NO_NAME), SK_OPTIONS, SK_BACK);
}

// The caller-picture grid: pages of 3 x 3, picture = page * 9 + row * 3 +
// column; 0 up, 1 down, 2 left, 3 right.
void GraphicScroll(u16 vp_Direction) {
  const u16 T = graphic_id_total_num;
  if (T == 0) return;
  u16 id = gv_graphic_id < T ? gv_graphic_id : 0;
  const u16 col = id % 3, page = id / 9, row = id % 9 / 3;
  const u16 LC = T % 3 == 0 ? 2 : static_cast<u16>(T % 3 - 1);
  switch (vp_Direction) {
    case 0:
      if (row > 0 || page > 0)
        id = static_cast<u16>(id - 3);
      else if (col <= LC)
        id = static_cast<u16>(T - 1 - (LC - col));  // the last row, same column
      else
        id = T >= 4 + LC - col ? static_cast<u16>(T - 4 - LC + col) : id;  // the row above it
      break;
    case 1: id = id + 3 <= T - 1 ? static_cast<u16>(id + 3) : col; break;
    case 2: id = id > 0 ? static_cast<u16>(id - 1) : static_cast<u16>(T - 1); break;
    case 3: id = id + 1 < T ? static_cast<u16>(id + 1) : 0; break;
    default: return;
  }
  gv_graphic_id = static_cast<u8>(id);
  graphic_page_index = static_cast<u8>(id / 9);
  graphic_id_y = static_cast<u8>(id % 9 / 3);
  graphic_id_x = static_cast<u8>(id % 3);
}

}  // namespace

bool dir9_DrawTask(u16 vp_Code, u16 vp_A3) {
  switch (vp_Code) {
    case 171:  // the list's empty frame
      gv_DirScreenText[0] = 0;
      Draw(lk_get_text(TX_FIND_NAME), SK_OPTIONS, SK_BACK);
      return true;
    case 21: ListRows(); return true;
    case 36: SimViewFrame(); return true;
    case 38: SimViewNumber(); return true;
    case 39: SimViewLocation(); return true;
    case 135: LocationLine(); return true;
    case 34: gv_SMPBCGId = gv_SMPBCGId >= 5 ? 0 : static_cast<u8>(gv_SMPBCGId + 1); return true;
    case 35: gv_SMPBCGId = gv_SMPBRecordCgId; return true;
    case 30: s_CardTitle = ga_DirSMPBName; return true;
    case 31: CardFrame(); return true;
    case 29: CardItem(); return true;
    case 33: GroupLine(); return true;
    case 41: TypeList(); return true;
    case 91: CallLogPage(vp_A3); return true;
    case 47: MemoryView(); return true;
    case 118: FlashList(); return true;
    case 133: GraphicScroll(vp_A3); return true;
    case 239: gv_new_entry_index = dir_MenuSlot(); return true;  // the "Save to" choice
    default: (void)vp_A3; return false;
  }
}

void dir9_ListInput(u16 vp_Op) {
  gv_DirListTyped = vp_Op == DIR_OP_EDITOR_ECHO || vp_Op == DIR_OP_EDITOR_STATE_CNF || vp_Op == DIR_OP_EDITOR_MODE_IND;
}
