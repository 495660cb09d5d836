// Supplementary services results: the text tables and the result pages.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lk4date.h"
#include "look.h"
#include "ssint.h"

namespace {

// Text ids passed to lk_get_text through Text(), where 0 means no text. Some values also occur as
// bare numbers in the tables below, such as 1864 for code 0x90, 1867 for 0x43 and 1849 for status
// 0, so a renumbering must change both places.
enum : u16 {
  TXT_EMPTY = 1740, TXT_EMPTY2 = 1741, TXT_CALL_DIVERTING = 1747, TXT_CALL_WAITING = 1749, TXT_CALL_BARRING = 1864,
  TXT_CCBS = 1867, TXT_COLR = 1868, TXT_COLP = 1869, TXT_UNKNOWN_CODE = 1872, TXT_REQUEST_FAILED = 1873,
  TXT_DEACTIVATE = 1849, TXT_CLIP = 1842, TXT_CLIR = 1843, TXT_VOICE_CALLS = 1804, TXT_LINE2 = 1775,
};
// The values 10 to 13 must stay contiguous, because ss1_29BuildDisplayString tests them as a
// range.
enum : u8 { OP_REGISTER = 10, OP_ERASE = 11, OP_ACTIVATE = 12, OP_DEACTIVATE = 13, OP_INTERROGATE = 14 };

struct t_SsCodeEntry {
  u8 v_SsCode;
  u16 v_SsPromptString, v_SsCodeString;
};
constexpr t_SsCodeEntry ga_SsCodeList[] = {
    {0x14, 1850, 1868}, {0x13, 1851, 1869}, {0x21, 1852, 1870}, {0x29, 1853, 1870}, {0x2A, 1854, 1870},
    {0x2B, 1855, 1870}, {0x20, 1856, 1870}, {0x28, 1857, 1870}, {0x41, 1740, 1870}, {0x92, 1859, 1870},
    {0x93, 1860, 1870}, {0x94, 1861, 1870}, {0x9A, 1862, 1870}, {0x9B, 1863, 1870}, {0x90, 1864, 1870},
    {0x91, 1865, 1870}, {0x99, 1866, 1870}, {0x43, 1867, 1871}, {0, 1740, 1740},
};
struct t_SsStatusEntry {
  u8 v_SsStatus;
  u16 v_SsString;
};
// Status 0 is a real entry here, so the end of the list is marked by text 0 and not by status 0.
constexpr t_SsStatusEntry ga_SsStatusList[] = {{0, 1849}, {1, 1848}, {2, 1848}, {0, 0}};
struct t_SsBasicCodeEntry {
  u8 v_SsBasicServiceCode;
  u16 v_SsBasicCodeString;
};
constexpr t_SsBasicCodeEntry ga_SsBasicCodeList[] = {
    {100, 1878}, {101, 1879}, {10, 1880},  {11, 1881},  {89, 1882},  {12, 3479},  {14, 1885},  {15, 1886},
    {16, 1887},  {18, 1888},  {19, 1889},  {20, 1890},  {21, 1891},  {22, 1892},  {24, 1893},  {25, 1894},
    {26, 1895},  {27, 1896},  {29, 1897},  {105, 1901}, {106, 1902}, {200, 1903}, {201, 1904}, {202, 1905},
    {203, 1906}, {204, 1907}, {205, 1908}, {206, 1909}, {207, 1910}, {0, 1740},
};
// Keyed by code and action together: 0x12 with action 1 gives 1875, with action 0 it gives 1874.
struct t_SsCallIdEntry {
  u8 v_SsCode, v_SsAction;
  u16 v_SsPromptString, v_SsCodeString;
};
constexpr t_SsCallIdEntry ga_SsCallIdList[] = {
    {0x12, 0, 1874, 1740}, {0x12, 1, 1875, 1740}, {0x11, 0, 1876, 1740}, {0x11, 1, 1877, 1740}, {0, 0, 0, 0},
};

// Code 0 marks the closing row and never matches, so callers get nullptr for it as for an unlisted
// code, and must test for that.
const t_SsCodeEntry* CodeRow(u8 c) {
  for (const auto& r : ga_SsCodeList)
    if (r.v_SsCode != 0 && r.v_SsCode == c) return &r;
  return nullptr;
}
// 0 when the status or code has no row.
u16 StatusText(u8 s) {
  for (const auto& r : ga_SsStatusList) {
    // Must come before the status test, or the closing row could be taken for an entry.
    if (r.v_SsString == 0) break;
    if (r.v_SsStatus == s) return r.v_SsString;
  }
  return 0;
}
u16 BasicText(u8 b) {
  for (const auto& r : ga_SsBasicCodeList)
    if (r.v_SsBasicServiceCode != 0 && r.v_SsBasicServiceCode == b) return r.v_SsBasicCodeString;
  return 0;
}
u16 CallIdText(u8 c, u8 a) {
  for (const auto& r : ga_SsCallIdList)
    if (r.v_SsCode != 0 && r.v_SsCode == c && r.v_SsAction == a) return r.v_SsPromptString;
  return 0;
}

// 0x22 to 0x27 are outside the set; it is not one unbroken range from 0x20.
bool IsForwarding(u8 c) { return c == 0x20 || c == 0x21 || (c >= 0x28 && c <= 0x2B); }
bool NoNumber(const t_sps_FeatureStruct& f) { return f.s_LimitedPhoneNumber.a_PhoneNumber[0] == 0; }
// Both 0 and 0xFF mean that no particular basic service was given; callers then use the text of
// the code's row.
bool NoService(u8 b) { return b == 0 || b == 0xFF; }

const char* Text(u16 id) { return id == 0 ? nullptr : lk_get_text(id); }
void Write(u8 vp_Pos, const char* pp_Text) {
  lk3_1SetEditBufferPosition(vp_Pos);
  lk3_2WriteEditBuffer(pp_Text);
}

// Emptying the first byte is enough, since ss1_FillLine tests only that byte. Without this, a
// number from an earlier result would hide the status text in ThirdLine.
void ClearNumbers() {
  for (auto& n : temp_num_for_interr) n[0] = 0;
}

// The number of a paged feature, with its time for the no-reply codes.
void PageNumber(u8 vp_Code, const t_sps_FeatureStruct& f, char* pp_Out) {
  char al_Num[SS_NUM_BYTES];
  // The length is capped and a terminator added by hand, so the source field need not end in a
  // zero within the copied range.
  const size_t n = strnlen(f.s_LimitedPhoneNumber.a_PhoneNumber, SS_NUM_BYTES - 1);
  std::memcpy(al_Num, f.s_LimitedPhoneNumber.a_PhoneNumber, n);
  al_Num[n] = 0;
  const u8 t = f.v_NoReplyCondTime;
  // 0xFF: the network gave no time.
  if ((vp_Code == 0x2A || vp_Code == 0x28) && t != 0 && t != SS_NO_TIME)
    ss1_FormatNumberTime(al_Num, t, pp_Out, SS_PAGE_NUM_BYTES);
  else std::snprintf(pp_Out, SS_PAGE_NUM_BYTES, "%s", al_Num);
}

// Fills the page arrays that ss1_FillLine reads later. Two or more usable features with a basic
// service in the first entry give one page each; everything else becomes a single page. vp_Count
// must not exceed SPS_MAX_FEATURES, the size of L, and the caller caps it.
void BuildInterrogation(u8 vp_Code, const t_sps_FeatureStruct* a_Feature, u8 vp_Count) {
  u8 L[SPS_MAX_FEATURES] = {};
  u8 k = 0;
  // L collects the indexes of the features worth showing. Status 0 is dropped, and so is basic
  // service 13, which has no row in ga_SsBasicCodeList. With statuses 1, 0, 1 and services 10, 11,
  // 12, L starts 0, 2 and k is 2.
  for (u8 i = 0; i < vp_Count; ++i)
    if (a_Feature[i].v_SsStatus != 0 && a_Feature[i].v_BasicServiceCode != 13) L[k++] = i;
  const t_SsCodeEntry* R = CodeRow(vp_Code);
  const u16 vl_Prompt = R != nullptr ? R->v_SsPromptString : 0;
  if (!NoService(a_Feature[0].v_BasicServiceCode) && k >= 2) {
    // Features beyond SS_PAGES are not shown; the page arrays are indexed by j.
    k = std::min<u8>(k, SS_PAGES);
    gv_NumOfDsp_PopUp = k;
    // One prompt serves all pages: ss1_FillLine reads FirstLine[0] whatever the page number.
    FirstLine[0] = vl_Prompt;
    for (u8 j = 0; j < k; ++j) {
      const t_sps_FeatureStruct& f = a_Feature[L[j]];
      SecondLine[j] = BasicText(f.v_BasicServiceCode);
      // A page shows either a number or a status. ThirdLine[j] may keep an old value when a number
      // is written, because the number takes priority on display.
      if (NoNumber(f)) ThirdLine[j] = StatusText(f.v_SsStatus);
      else PageNumber(vp_Code, f, temp_num_for_interr[j]);
    }
    return;
  }
  gv_NumOfDsp_PopUp = 1;
  // These two codes show only the title and the third line.
  if (vp_Code == 0x13 || vp_Code == 0x14) {
    FirstLine[0] = SecondLine[0] = 0;
  } else {
    FirstLine[0] = vl_Prompt;
    SecondLine[0] = NoService(a_Feature[0].v_BasicServiceCode) || k == 0
                        ? (R != nullptr ? R->v_SsCodeString : 0)
                        : BasicText(a_Feature[L[0]].v_BasicServiceCode);
  }
  const t_sps_FeatureStruct& f = a_Feature[L[0]];
  // No usable feature is left, so the result reads as deactivated.
  if (k == 0) ThirdLine[0] = TXT_DEACTIVATE;
  else if (NoNumber(f)) ThirdLine[0] = StatusText(a_Feature[0].v_SsStatus);
  else PageNumber(vp_Code, f, temp_num_for_interr[0]);
}

}  // namespace

// The three tests do not overlap, and some listed codes, such as 105 and 106, belong to none of
// them.
bool ss1_IsVoice(u8 b) { return b == 10 || b == 11 || b == 89 || b == 100 || b == 101; }
bool ss1_IsData(u8 b) { return b == 12 || b == 21 || b == 22 || b == 24 || b == 25 || (b >= 200 && b <= 207); }
bool ss1_IsFax(u8 b) { return b == 13 || b == 102 || b == 103 || b == 104; }

// Returns the new forwarding mask: 0x29 is bit 0, 0x2A bit 1, 0x2B bit 2 and 0x21 bit 3. Clearing
// 0x2A from 15 gives 15 & ~2 = 13. Code 0x20 covers all four bits: 15 when set, and 0 through the
// default case when cleared.
u8 ss1_32SetCFStatus(u8 c, u8 s, u8 cur) {
  if (s == 1 || s == 2) {
    switch (c) {
      case 0x20: return 15;
      case 0x21: return cur | 8;
      case 0x28: return 7;
      case 0x29: return cur | 1;
      case 0x2A: return cur | 2;
      case 0x2B: return cur | 4;
      default: return 0;
    }
  }
  if (s == 0) {
    switch (c) {
      case 0x21: return cur & ~8 & 0xF;
      case 0x28: return cur & ~7 & 0xF;
      case 0x29: return cur & ~1 & 0xF;
      case 0x2A: return cur & ~2 & 0xF;
      case 0x2B: return cur & ~4 & 0xF;
      default: return 0;
    }
  }
  return 0;
}

// Outside Chinese text, number 123 with time 20 gives "123 (20 sec.)". Output longer than vp_Size
// is cut and still terminated.
void ss1_FormatNumberTime(const char* pp_Num, u8 vp_Time, char* pp_Out, u16 vp_Size) {
  if (lk_IsChineseText()) std::snprintf(pp_Out, vp_Size, "%s (%d%s)", pp_Num, vp_Time, "\xE7\xA7\x92");
  else std::snprintf(pp_Out, vp_Size, "%s (%d sec.)", pp_Num, vp_Time);
}

// Strips trailing spaces only: "12 34  " becomes "12 34". At most v_Size - 1 characters are
// copied, and a size of 0 leaves pp_Out untouched.
void ss1_33CopyAndDeleteSpace(const char* pp_In, char* pp_Out, u16 v_Size) {
  if (v_Size == 0) return;
  const size_t n = strnlen(pp_In, v_Size - 1u);
  std::memcpy(pp_Out, pp_In, n);
  pp_Out[n] = 0;
  for (size_t i = n; i > 0 && pp_Out[i - 1] == ' '; --i) pp_Out[i - 1] = 0;
}

void ss1_29BuildDisplayString(u8 v_SsCode, const t_sps_FeatureStruct* a_Feature, bool v_RegPassword) {
  // Kept in a local because the global is reset further down, once the request has been handled.
  const u8 W = gv_What_SSrequest;
  const u8 n = std::min<u8>(gv_NumberOfSSFeatures, SPS_MAX_FEATURES);
  gv_NumOfDsp_PopUp = 0;
  char al_Num[24] = {};
  ClearNumbers();
  u16 H = 0;
  if (v_SsCode == 0x43) H = TXT_CCBS;
  else if ((v_SsCode >= 0x90 && v_SsCode <= 0x94) || (v_SsCode >= 0x99 && v_SsCode <= 0x9B)) H = TXT_CALL_BARRING;
  else if (IsForwarding(v_SsCode)) H = TXT_CALL_DIVERTING;
  else if (v_SsCode == 0x41) H = TXT_CALL_WAITING;
  if (W == OP_INTERROGATE) {
    // H is still 0 for 0x13 and 0x14, so their titles are chosen here.
    Title = v_SsCode == 0x13 ? u16{TXT_COLP} : v_SsCode == 0x14 ? u16{TXT_COLR} : H;
    BuildInterrogation(v_SsCode, a_Feature, n);
    return;
  }
  const t_SsCodeEntry* R = CodeRow(v_SsCode);
  const t_sps_FeatureStruct& f1 = a_Feature[0];
  u16 N = 0, S = 0, T = 0;
  char* pl_List = nullptr;
  char al_List[SPS_MAX_FEATURES * 64] = {};
  if (W >= OP_REGISTER && W <= OP_DEACTIVATE) {
    if (gv_requested_BasicServiceCode == 0 || gv_requested_BasicServiceCode == 0xFF) {
      S = R != nullptr ? R->v_SsCodeString : 0;
    } else {
      // Call waiting swaps the requested code before the lookup: 10 becomes 19, so the text is
      // 1889 and not 1880.
      if (v_SsCode == 0x41) {
        if (gv_requested_BasicServiceCode == 10) gv_requested_BasicServiceCode = 19;
        else if (gv_requested_BasicServiceCode == 12) gv_requested_BasicServiceCode = 13;
      }
      S = BasicText(gv_requested_BasicServiceCode);
    }
    if (v_SsCode != 0x41 && v_SsCode != 0x43 && R != nullptr) N = R->v_SsPromptString;
    if (v_RegPassword) {
      T = TXT_EMPTY2;
    } else if (IsForwarding(v_SsCode) && W != OP_DEACTIVATE && W != OP_ERASE) {
      const size_t k = strnlen(f1.s_LimitedPhoneNumber.a_PhoneNumber, SS_NUM_BYTES - 1);
      std::memcpy(al_Num, f1.s_LimitedPhoneNumber.a_PhoneNumber, k);
      // When a number was copied T stays 0, and the number is written in place of the status.
      if (al_Num[0] == 0) T = StatusText(f1.v_SsStatus);
    } else {
      T = StatusText(f1.v_SsStatus);
    }
    // The request is used up here; its values already live in W and S.
    gv_What_SSrequest = 0;
    gv_requested_BasicServiceCode = 0;
  } else {
    if (R != nullptr) N = R->v_SsPromptString;
    if (NoService(f1.v_BasicServiceCode)) {
      S = R != nullptr ? R->v_SsCodeString : 0;
    } else {
      // The basic services of all features, joined.
      bool vl_All = n > 0;
      // Services 10 and 11 give texts 1880 and 1881 with a comma between. One service without a
      // text drops the whole list, and S, still 0, then leads to the failure message.
      for (u8 i = 0; i < n && vl_All; ++i) {
        const u16 t = BasicText(a_Feature[i].v_BasicServiceCode);
        if (t == 0) {
          vl_All = false;
          break;
        }
        // The bound is the room left less one byte for the terminator, so a long list is cut short
        // and cannot overrun al_List.
        if (i > 0) std::strncat(al_List, ", ", sizeof al_List - std::strlen(al_List) - 1);
        std::strncat(al_List, lk_get_text(t), sizeof al_List - std::strlen(al_List) - 1);
      }
      if (vl_All) pl_List = al_List;
    }
    T = v_RegPassword ? u16{TXT_EMPTY2} : StatusText(f1.v_SsStatus);
  }
  const bool vl_MissingS = S == 0 && pl_List == nullptr;
  // A result needs a service text or list, and also a status or number. A status above 2 without a
  // number, for example, leaves T at 0 and ends here.
  if (vl_MissingS || (T == 0 && al_Num[0] == 0)) {
    S = TXT_REQUEST_FAILED, T = TXT_EMPTY2, N = TXT_UNKNOWN_CODE;
    // The list would otherwise win over S when the second string is written.
    pl_List = nullptr;
  }
  lk3_0InitEditBuffer();
  Write(1, Text(N));
  Write(2, pl_List != nullptr ? pl_List : Text(S));
  Write(2, al_Num[0] != 0 ? al_Num : Text(T));
  Write(2, Text(H));
}

void ss1_30BuildClirDisplayString(u8 v_ClirOption, u8 v_SsStatus) {
  ClearNumbers();
  // Takes bits 27 and 28 of the word: 0x10000000 gives 2.
  gv_SSClirStatus = (upv0_BlockWord(SS_BLOCK_CALLERID, 0) >> 27) & 3;
  // Status 0 gives subscription 0 and text 1874. Status 1 or 2 gives subscription 1, with text
  // 1875 for option 1 and 1874 for option 2. Any other mix keeps these defaults: subscription 0,
  // text 1875.
  u32 vl_Sub = 0;
  u8 vl_Action = 1;
  if (v_SsStatus == 0) vl_Sub = 0, vl_Action = 0;
  else if ((v_SsStatus == 1 || v_SsStatus == 2) && v_ClirOption == 1) vl_Sub = 1, vl_Action = 1;
  else if ((v_SsStatus == 1 || v_SsStatus == 2) && v_ClirOption == 2) vl_Sub = 1, vl_Action = 0;
  gv_NumOfDsp_PopUp = 1;
  FirstLine[0] = CallIdText(0x12, vl_Action);
  SecondLine[0] = ThirdLine[0] = 0;
  Title = TXT_CLIR;
  gv_SSClirSubscription = vl_Sub;
  // The flag is shifted to bit 1 to line up with the mask beside it.
  upv0_SaveBlockBits(SS_BLOCK_CF, 0, 1u << 1, vl_Sub << 1);
}

void ss1_31BuildClipDisplayString(u8 v_SsStatus) {
  ClearNumbers();
  gv_NumOfDsp_PopUp = 1;
  Title = TXT_CLIP;
  // The status serves as the action key: 0 finds text 1876 and 1 finds 1877.
  const u16 t = CallIdText(0x11, v_SsStatus);
  if (t == 0) return;
  FirstLine[0] = t;
  SecondLine[0] = ThirdLine[0] = 0;
}

// Writes one line per task. A nonzero vp_Text is shown directly; text 0 with flag 0x02 takes the
// line from the stored result page, provided the task's own flag is set: 0x10, 0x20, 0x40 or 0x80
// for buffers 01 to 04. Only the first task resets the edit buffer, so it has to run before the
// others.
void ss1_FillLine(u16 vp_Task, u16 vp_Text, u16 vp_Flags) {
  // The screen number counts from 1 and the arrays from 0, so screen 2 reads index 1. A number out
  // of range falls back to the first page.
  const u8 p = gv_screen_num_indicator >= 1 && gv_screen_num_indicator <= SS_PAGES ? gv_screen_num_indicator - 1 : 0;
  const bool vl_Page = vp_Text == 0 && (vp_Flags & 0x02) != 0;
  switch (vp_Task) {
    case TASK_FILL_EDIT_BUFFER01:
      if (vl_Page) {
        if ((vp_Flags & 0x10) == 0) return;
        lk3_0InitEditBuffer();
        Write(1, Text(FirstLine[0]));
        return;
      }
      lk3_0InitEditBuffer();
      Write(1, Text(vp_Text));
      return;
    case TASK_FILL_EDIT_BUFFER02:
      if (vl_Page) {
        if ((vp_Flags & 0x20) != 0) Write(2, Text(SecondLine[p]));
        return;
      }
      if (vp_Text == TXT_VOICE_CALLS && gv_ActiveLine == 2 && (vp_Flags & 0x04) == 0) Write(2, Text(TXT_LINE2));
      else Write(2, Text(vp_Text));
      return;
    case TASK_FILL_EDIT_BUFFER03:
      if (vl_Page) {
        if ((vp_Flags & 0x40) == 0) return;
        Write(2, temp_num_for_interr[p][0] != 0 ? temp_num_for_interr[p] : Text(ThirdLine[p]));
        return;
      }
      // Flag 0x01 shows the stored divert number and ignores vp_Text.
      Write(2, (vp_Flags & 0x01) != 0 ? divert_phnum : Text(vp_Text));
      return;
    case TASK_FILL_EDIT_BUFFER04:
      if (vl_Page) {
        // The title is shared by all pages, so p is not used.
        if ((vp_Flags & 0x80) != 0) Write(2, Text(Title));
        return;
      }
      Write(2, Text(vp_Text));
      return;
    default: return;
  }
}
