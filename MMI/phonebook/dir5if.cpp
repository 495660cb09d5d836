// The phonebook's condition entry: the tests the screen flows make on the
// module state, the edit buffer's first line and a few stored blocks.
#include <cstdlib>
#include <cstring>

#include "dirint.h"
#include "dir8code.h"
#include "callpick.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk5popup.h"
#include "lk8nav.h"
#include "look.h"
#include "mmspick.h"
#include "orgpick.h"
#include "settings.h"
#include "smspick.h"
#include "smtp.h"
#include "sspick.h"
#include "upvi.h"


// One countdown for use outside a call and one for use during a call, chosen by dir_InCall and run
// down by condition 164.
u8 gv_CodeMaxListIndex[2];

// ---------------------------------------------------------------- shared helpers

u8 dir_InCall() { return CheckInCallState() ? 1 : 0; }

const char* dir_Line1() {
  lk3_1SetEditBufferPosition(1);
  const char* p = lk3_3ReadEditBuffer();
  return p != nullptr ? p : "";
}

// The buffer is set up anew before the write, so callers need no clearing of their own.
void dir_SetEbuf(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

// Adds the two positions of the current menu level: 2 in ScrollDspIndex and 3 in MenuId give slot
// 5. A level outside the tables falls back to level 0.
u8 dir_MenuSlot() {
  const u8 s = lk_MenuSet();
  const u8 l = CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0;
  return static_cast<u8>(ScrollDspIndex[s][l] + MenuId[s][l]);
}

namespace {

bool StarOrHash(const char* p) { return p[0] == '*' || p[0] == '#'; }

// Condition 25: an e-mail address check of the first line.
bool EmailCheck(u16 vp_Want) {
  const char* t = dir_Line1();
  if (t[0] == 0) return vp_Want == 1;
  while (*t == ' ') ++t;
  if (std::strchr(t, ' ') != nullptr) return true;
  const char* at = std::strrchr(t, '@');
  const bool valid = at != nullptr && std::strchr(at + 1, '.') != nullptr;
  return vp_Want == (valid ? 1 : 0);
}

// Condition 55: the typed SIM location is 0 or past the list.
bool NoSuchLocation() {
  const char* t = dir_Line1();
  // Reads digits up to the first other character, so "12a" is 12 and an empty line is 0. Stopping
  // above 0xFFFF keeps a long row of digits from overflowing v.
  u32 v = 0;
  for (; *t >= '0' && *t <= '9'; ++t) {
    v = v * 10 + static_cast<u32>(*t - '0');
    if (v > 0xFFFF) break;
  }
  return v == 0 || v > gv_NbTotalRecordInSim;
}

// Condition 129: the first line is longer than n characters (n + 1 with "+").
bool NumberTooLong(u16 n) {
  const char* t = dir_Line1();
  // With n = 20, "+" and 20 digits still pass, while 21 digits without "+" are too long.
  // gv_phonenumlong_flag is raised on a hit and not cleared here.
  const size_t limit = t[0] == '+' ? n + 1u : n;
  if (std::strlen(t) <= limit) return false;
  gv_phonenumlong_flag = 1;
  return true;
}

// Condition 87: every call list selected by bits 1 to 3 is empty.
bool SelectedListsEmpty(u8 vp_Flags) {
  // The order ties bits to lists: bit 1 missed, bit 2 received, bit 3 dialled. Condition 90 passes
  // 0x0E to ask for all three. With none of these bits set the answer is true.
  static constexpr u8 k_List[3] = {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED};
  for (u8 b = 1; b <= 3; ++b)
    if ((vp_Flags >> b & 1) != 0 && dir7_CountTyped(k_List[b - 1]) != 0) return false;
  return true;
}

// Conditions 93 and 94: the selected entry of a call list.
const t_CallLogListItem* SelectedEntry(u16 vp_List) {
  // Null stands for an index past the list or an unknown list number. Conditions 93 and 94 both
  // answer true for it, as they do for an entry that cannot be used.
  if (gv_ClViewId >= DIR_CL_ENTRIES) return nullptr;
  switch (vp_List) {
    case DIR_CL_DIALLED: return &ga_LndRecordList[gv_ClViewId];
    case DIR_CL_RECEIVED: return &ga_LnrRecordList[gv_ClViewId];
    case DIR_CL_MISSED: return &ga_MclRecordList[gv_ClViewId];
    case DIR_CL_COMBINED: return &ga_CallList[gv_ClViewId];
    default: return nullptr;
  }
}

// Condition 166: the stores selected for delete-all are all empty.
bool SelectedStoresEmpty() {
  const bool ph = gv_delphoneflag != 0, adn = gv_delsimflag != 0, fdn = gv_delsimfdnflag != 0;
  // Selecting all three stores gives false without looking at the counts, and so does selecting
  // none. With one or two selected, each of them has to be empty.
  if (ph && adn && fdn) return false;
  if (!ph && !adn && !fdn) return false;
  return (!ph || SMPBTotalRecord == 0) && (!adn || gv_NbFullRecords == 0) && (!fdn || gv_NbFdnRecords == 0);
}

// Condition 149: the speed-dial entry of the menu slot holds nothing.
bool SpeedDialEmpty() {
  // Each menu slot has its own block, counted up from 0x0904. An entry is empty when the bytes at
  // offsets 0 and 51 are both 0 or 0xFF; a block that cannot be read counts as empty too.
  const u8* b = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(0x0904 + dir_MenuSlot()));
  if (b == nullptr) return true;
  return (b[0] == 0 || b[0] == 0xFF) && (b[51] == 0 || b[51] == 0xFF);
}

// Condition 170: the operator prefix number of block 0x0F70.
bool PrefixEmpty() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F70);
  // More than a test: the block is loaded into gs_CM_ListPhoneNb[3], the item ServiceNumber
  // returns for sel_voice 4. Clearing the entry first removes the old number when there is no
  // block.
  char* e = gs_CM_ListPhoneNb[3];
  std::memset(e, 0, DIR_NUMBER_SIZE);
  if (b != nullptr) std::memcpy(e, b, 40);
  return dir_NoNumber(e);
}

// Condition 63: the operator item or mailbox number under test.
const char* ServiceNumber() {
  // sel_voice 1 to 4 selects items 0 to 3, and a larger value gives "". With 0 the mailbox row is
  // used, and a row index past the list gives "" as well.
  if (sel_voice != 0) return sel_voice <= 4 ? gs_CM_ListPhoneNb[sel_voice - 1] : "";
  const u8 i = gs_DirVmsData.v_VmsCurIndex;
  return i < DIR_VMS_ROWS ? gs_dir_VmsListBuffer[i].a_Number : "";
}

// Condition 131: the first line names another caller group.
bool GroupNameTaken() {
  // The group being edited is skipped, so keeping its own name is accepted. The comparison is
  // exact, including upper and lower case.
  const char* t = dir_Line1();
  for (u8 g = 0; g < 5; ++g)
    if (g != gv_DirCGID && std::strcmp(ga_DirCGName[g], t) == 0) return true;
  return false;
}

// Conditions 116 and 124: the row's SIM entry sorts with / is named as the
// phone entry or the remembered name; the SIM index then moves on.
bool SameKeyAsPhone(u8 L) {
  // The bound is checked first, so the step below cannot move the index past gv_NbFullRecords.
  // Each true answer moves it by one, so asking twice may skip two entries.
  if (ga_SimIndex[L].Index >= gv_NbFullRecords) return false;
  u8 a[40] = {}, b[40] = {};
  dir_SimKey(L, a);
  dir_PhoneKey(L, b);
  if (PhoneBookCheckSumCmp(a, b, 40) != 0) return false;
  ++ga_SimIndex[L].Index;
  return true;
}

// Like SameKeyAsPhone this steps the SIM index on a match, but it compares the full names rather
// than the sort keys.
bool SameSimName(u8 L) {
  if (ga_SimIndex[L].Index == gv_NbFullRecords) return false;
  if (std::strcmp(ga_DirSIMNameSameName, ga_DirSIMName[L]) != 0) return false;
  ++ga_SimIndex[L].Index;
  return true;
}

bool AdnInvalidated() {
  return a_upv_StatusOfFile[UPV_EF_ADN].v_InvBit3 == 1;
}

}  // namespace

// v_attrib2 selects the condition and v_attrib3 is its operand. Several conditions change state as
// they answer: they clear a flag, run a counter down or load an entry. Such a condition must be
// evaluated once per step of a flow, and not just to look.
bool dir0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  // 0 outside a call and 1 during one; it is the index into the flags kept per call state.
  const u8 c = dir_InCall();
  const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
  switch (pp_Mcc->v_attrib2) {
    case 1: return gv_FdnEnable != 0;
    case 2: return gv_FdnEnable == 0;
    case 3: return gv_ReadSuccess != 0;
    case 4: return gv_AddNew == a3;
    case 5: return gv_EmptyNumber != 0;
    case 6: return gv_LongNumber == a3;
    case 7: return ga_DirPhoneNb[0] == 0 && ga_DirName[0] == 0;
    // Reading clears the flag, so one setting of gv_NoDisplay yields true once.
    case 8: {
      const bool r = gv_NoDisplay != 0;
      gv_NoDisplay = 0;
      return r;
    }
    case 9: return gv_SearchFalse != 0;
    case 10: return gv_delsimflag == 1 || gv_delsimfdnflag == 1;
    case 11: return gv_delphoneflag == 1;
    case 12: return gv_delbothflag == 1;
    case 13: return gv_maxnamelong == 1;
    case 14: return gv_nextsearchCallName == 1;
    case 15: return gv_SMPBViewRecordItemId == 0;
    case 16: return gv_SMPBViewRecordItemId == 1;
    case 17: return gv_SMPBViewRecordItemId == 2;
    case 18: return gv_SMPBViewRecordItemId == 3;
    case 20: return gv_SMPBViewRecordItemId == 4;
    case 21: return gv_SMPBViewRecordItemId < 3 && ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId][0] == 0;
    case 22: gv_SavePathId = dir_MenuSlot(); return gv_SavePathId == 1;
    case 23: gv_SavePathId = dir_MenuSlot(); return gv_SavePathId == 0;
    case 24: return gv_EmptyRecord == 1;
    case 25: return EmailCheck(a3);
    case 26: {
      // gv_SelectedOwnNB counts from 1. A value of 0 wraps to 255 and, like any index past the
      // rows, is reported as an empty entry.
      const u8 i = static_cast<u8>(gv_SelectedOwnNB - 1);
      if (i >= DIR_OWN_ROWS) return true;
      return gs_dir_OwnListBuffer[i].a_Name[0] == 0 && dir_NoNumber(gs_dir_OwnListBuffer[i].a_Number);
    }
    case 27: m_ReturnSearchName = 1; return gv_Choice_Search_Result == 0;
    case 28: case 81: return gv_Choice_Search_Result == 1;
    case 29: return gv_NbFullRecords == 0 && SMPBTotalRecord == 0;
    case 31: return a3 == 1 ? gv_NbFullRecords == 0 : gv_NbFullRecords != 0;
    case 32: return a3 == 1 ? SMPBTotalRecord == 0 : SMPBTotalRecord != 0;
    case 33:
      // Answers true as often as the counter says: a value of 3 gives three times true, then
      // false.
      if (gv_namecount_calllog == 0) return false;
      --gv_namecount_calllog;
      return true;
    case 34:
      m_ReturnSearchName = 0;
      // Counts the other way round from condition 33: false while entries remain, true once the
      // counter has reached 0.
      if (MaxListIndex == 0) return true;
      --MaxListIndex;
      return false;
    case 35: return gv_NbTotalDspIndex != 0;
    case 36: return !(SMPBTotalRecord + gv_NbFullRecords >= 3 && gv_NbTotalDspIndex >= 2);
    case 37: OneFlashOrder = 0; return SMPBTotalRecord == 1;
    case 38: OneSimOrder = 0; return gv_NbFullRecords == 1;
    case 39:
      // On a match the row's entry becomes the entry in hand, with its index, name and number, and
      // the choice is set to the SIM. A row of the other store changes nothing. Condition 40 does
      // the same for the phone.
      if ((ga_SimPhoneId[L] & 0x0F) != DIR_SRC_SIM) return false;
      gv_RecordId = gv_RecordSaveId = ga_SimIndex[L].Index;
      dir_Copy(ga_DirName, sizeof ga_DirName, ga_DirSIMName[L]);
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, ga_DirPhoneNbTotal[L]);
      gv_Choice_Search_Result = 0;
      return true;
    case 40:
      if ((ga_SimPhoneId[L] & 0x0F) != DIR_SRC_PHONE) return false;
      gv_SMPBRecordId = gv_RecordSaveId = ga_PhoneIndex[L].Index;
      dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, ga_DirFLASHName[L]);
      dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, ga_DirPhoneNbTotal[L]);
      gv_Choice_Search_Result = 1;
      return true;
    case 41: return gv_PbSearch_Start == a3;
    case 42: return gv_DirOwnnbID == gv_NbOwnnbRecords + 1;
    case 43: return gv_OwnNumberFieldEmpty == 1;
    case 44: return gv_DirSdnID >= gv_NbSdnRecords + 1;
    case 45: return gv_NbSdnRecords == 0;
    case 46: return (smtp0_IsIrdaState(0x100) || smtp0_IsIrdaState(0x1000)) && c == 0;
    case 47: return gv_OrgPb != 0 && c == 0;
    case 48: return gv_SmsPb[c] != 0;
    case 49: return gv_SmsPbInsert[c] != 0;
    case 50: return gv_CallDtmfPb == 1 && c == 1;
    case 51: return gv_PBNoNumber == 1;
    case 52: return gv_IdlePBflag == 1;
    case 53: case 69: return dir_Line1()[0] == 0;
    case 54: return SMPBTotalRecord == 300;
    case 55: return NoSuchLocation();
    case 56: return gv_CfPb == 1 && c == 0;
    case 57: return gv_NbTotalRecordInSim == (gv_ListType == DIR_LIST_ADN ? gv_NbFullRecords : gv_NbFdnRecords);
    case 58: return gv_SDPBFlag[c] != 0;
    case 59: return sel_voice == 0 && gs_DirVmsData.v_VmsAvailInSim == a3;
    case 60: return gs_DirVmsData.v_VmsPbFlag != 0 && (c == 0 || gs_DirVmsData.v_VmsNumEditCause == 3);
    case 61: return sel_voice != 4 && dir_Line1()[0] == 0;
    case 62: return gv_AddNewFlag[c] == 1;
    case 63: {
      // Operand 1 asks for a missing number and 0 for a present one; other operands give false.
      const bool empty = dir_NoNumber(ServiceNumber());
      return a3 == 1 ? empty : a3 == 0 && !empty;
    }
    case 64: return gs_DirVmsData.v_VmsCallAfterSaving != 0;
    case 65: return SimIncId == 1;
    case 66: return SMPBIncId == 1;
    case 67: return SimDecId == 1;
    case 68: return SMPBDecId == 1;
    case 70: return gv_InputEditId == 1;
    case 71: return gv_InputEditId == 2;
    case 72: return gv_InputEditId == 3;
    case 73: return gv_DirVmsIndex > gs_DirVmsData.v_VmsNbTotalRecords || gs_DirVmsData.v_VmsNbTotalRecords == 255;
    case 74: return gv_NbItems_VmsExist == a3;
    case 75: return gv_VmsConnectWithLineInfo == a3;
    case 76:
      return gv_SMPBViewRecordItemId >= 3 || ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId][0] == 0;
    case 78: return CaseIF_SIM_ORDER_VALID();
    case 79: return CaseIF_PHONE_ORDER_VALID();
    case 82: return gv_Choice_Search_Result == 0;
    case 83: {
      // One-shot answer to CaseTASK_DIR_SIM_SMPB_SELECTION_BY_READ: it must be taken before the
      // next card read, since a value of 1 would steer that card into DIR_SLOT.
      const bool r = gv_InputReadId == 1;
      gv_InputReadId = 0;
      return r;
    }
    case 87: return SelectedListsEmpty(gv_DirFlagDelAll);
    case 90: return SelectedListsEmpty(0x0E);
    case 91: return gv_callrecord_flag[c] == 1;
    case 92: return gv_dir_return_flag == a3;
    case 93: {
      const t_CallLogListItem* e = SelectedEntry(a3);
      if (e == nullptr) return true;
      // An unknown caller's number counts as none, but the dialled list is exempt from that test.
      return e->a_PhoneNumber[0] == 0 || (a3 != DIR_CL_DIALLED && dir7_UnknownNumber(e->a_PhoneNumber));
    }
    case 94: {
      const t_CallLogListItem* e = SelectedEntry(a3);
      return e == nullptr || StarOrHash(e->a_PhoneNumber);
    }
    case 95: return gv_SMPBViewRecordItemId < 3 && StarOrHash(ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId]);
    case 96: return StarOrHash(ga_DirPhoneNb);
    case 97: return dir7_CountCombined(0) == 0;
    case 98: return CaseIF_DIR_LND_LIST_EMPTY();
    case 99: return CaseIF_DIR_LNR_LIST_EMPTY();
    case 100: return CaseIF_DIR_MCL_LIST_EMPTY();
    case 104: return CaseIF_DIR_NEXT_IS_FIRST();
    case 105: return CaseIF_DIR_NEXT_IS_LAST();
    case 106: return gv_IdlePBSaveMode[c] == a3;
    case 107: return gv_MaxReverseCount == 0;
    case 108: return gs_MmsPhonebook.v_MmsPhonebook == 1 && c == 0;
    case 111: return gv_SMPBRecordItemId < 3 && gs_NameCHKCard.a_Numbers[gv_SMPBRecordItemId][0] != 0;
    case 112: return ga_DirSMPBName[0] == 0;
    case 113: return gs_NameCHKCard.a_Email[0] != 0;
    case 114:
      switch (a3) {
        case 1: return gv_delbothflag == 1;
        case 2: return gv_delphoneflag == 1;
        case 3: return gv_delsimflag == 1;
        case 4: return gv_delsimfdnflag == 1;
        default: return true;
      }
    case 115:
      return gs_MmsPhonebook.v_MmsPhonebook != 1 && gv_SmsPbInsert[c] != 1 && ga_DirSMPBRecordPhoneNb[0][0] == 0 &&
             ga_DirSMPBRecordPhoneNb[1][0] == 0 && ga_DirSMPBRecordPhoneNb[2][0] == 0 && gv_CutAdrsPb != 1;
    case 116: return SameKeyAsPhone(L);
    case 117: return std::strcmp(ga_DirSMPBName, gs_NameCHKCard.a_Name) != 0;
    // Operand 4 asks whether nothing is selected; other operands below 8 test their own bit. With
    // flags 0x06, operands 1 and 2 give true and 3 gives false.
    case 118: return a3 == 4 ? gv_DirFlagDelAll == 0 : a3 < 8 && (gv_DirFlagDelAll >> a3 & 1) != 0;
    case 120: return c == 1;
    case 121: return gv_alreadyExistNumber == 1;
    case 122: return gv_SMPBViewRecordItemId == 3;
    case 124: return SameSimName(L);
    case 126: return gv_SMSSendInPhoneBook == 1;
    case 127: return ga_DirCallPhoneNb[0] == 0;
    case 128:
      // The same limit as condition 54, but a full phone store also puts text 2844 into the edit
      // buffer.
      if (SMPBTotalRecord != 300) return false;
      dir_SetEbuf(lk_get_text(2844));
      return true;
    case 129: return NumberTooLong(a3);
    case 131: return GroupNameTaken();
    case 132:
      if (CurrentMenu != 3 || gv_ClOptFlag != 1) return false;
      gv_ClOptFlag = 0;
      return true;
    case 133: return gv_SMPBRecordItemId == 3;
    case 134: return gv_menuaddnew == 1;
    case 135: return gv_SMPBRecordItemId == 3 && gv_menuaddnew == 1;
    case 136: return gv_PBNoEmailAddress == 1;
    case 138: return gv_ListType == DIR_LIST_FDN;
    case 139: return gv_new_entry_index == 0;
    case 140: return gv_new_entry_index == 1;
    case 141: return gv_new_entry_index == 2;
    case 146: return gv_delsimflag != 0 && gv_delphoneflag != 0;
    case 147: return gv_FdnEnable != 0 && AdnInvalidated();
    case 148: return gv_NbFdnRecords == 0 && gv_NbFullRecords == 0 && SMPBTotalRecord == 0;
    case 149: return SpeedDialEmpty();
    case 150: return gv_CutAdrsDialPrep == 1;
    case 151: return gv_CutEmailAdrsPb == 1;
    case 152: return gv_CutAdrsPb == 1;
    case 153: return SmsPbPhoneNum[0] != 0;
    case 154: return ga_SMPBEmail[0] != 0;
    case 155: return gv_Saved_SD != 0;
    case 156: return SMPBTotalRecord + gv_NbFullRecords + gv_NbFdnRecords == 0;
    case 157: return gv_NbFdnRecords == 0;
    case 159: return gv_CodeSearchStart[c] != 0;
    case 161: return gv_CodeType[c] == 0 || gv_TextLanguage != 0;
    case 164:
      // Works like condition 34, with a separate counter for each call state.
      if (gv_CodeMaxListIndex[c] == 0) return true;
      --gv_CodeMaxListIndex[c];
      return false;
    case 160: case 162: case 163: {  // the dialling-code directory
      bool r = false;
      dir8_CodeIf(pp_Mcc->v_attrib2, a3, &r);
      return r;
    }
    // Not a plain test: it places the search result and may turn the slot for another read.
    case 80: return CaseIF_SELECTION_BY_INPUT_EDIT_VALID();
    case 165:
      if (c != 0 || !gv_lkUseScrMem[1]) return false;
      gv_lkUseScrMem[1] = false;
      return true;
    case 166: return SelectedStoresEmpty();
    case 167: return gv_CopyComplete == 1;
    case 168: return gv_DirFromNewCall == 1;
    case 169: return sel_voice == a3;
    case 170: return PrefixEmpty();
    case 0: case 19: case 123: return true;
    case 272: return gv_DirListTyped != 0;  // the module's own: the list editor's echo
    // The module's own: the list's search field still runs after a typed
    // search (a new editor would lose a letter still being tapped).
    case 273: return gs_Editor.v_Editor == ED_PBSEARCH && gs_Editor.v_Started;
    case DIR_IF_OTHER_LIST_EMPTY: {
      // A missing list counts as an empty one.
      const auto* l = static_cast<const st_LookList*>(lk3_8ReadPointer());
      return l == nullptr || l->v_NumberOfItems == 0;
    }
    // Numbers without a case answer false below 171, such as 30, and true from 171 on.
    default: return pp_Mcc->v_attrib2 >= 171;
  }
}
