// Emoticon templates: three preset groups and the user's own twenty
// (parameter blocks SMS_BLOCK_MY_EMOTICON + index, 20 bytes of UTF-8),
// chosen, inserted into the message being written, edited and deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnxedit.h"
#include "lk5popup.h"
#include "lk8screen.h"
#include "hfda.h"
#include "look.h"
#include "sms7scr.h"
#include "unicode.h"

// Keeps the emoticon templates and carries out the script steps that show, insert, edit and delete
// them. sms7_EmoticonTask does the steps and sms7_EmoticonIf answers the questions, both working
// on the group and line held in these globals. The user's own entries live twice, as a name in RAM
// and as a parameter block: Store writes both, and sms7_LoadMyEmoticons refills the names from the
// blocks. A group must be selected before the list steps draw or scroll, and inserting a template
// clears that choice again.
u8 gv_Emoticon_select_flag, gv_Emoticon_index, gv_Emoticon_sms_flag, gv_Emoticon_send_option_flag,
    gv_MyEmoticonIndex;
char ga_MyEmoticonName[SMS_MY_EMOTICONS][SMS_MY_EMOTICON_LEN + 1];

namespace {

const char* const ka_Feeling[] = {":-)", ":-))", ":->", ":-]", ":-D", ":-(", ":-((", ":-<", ":-[",
                                  ":-C", ":C",   ":<",  ">:-(", ":-Q", ":-s", "8-o", ":-/", ":-I"};
const char* const ka_Action[] = {";-)", "XD", ":-y", ":-*", ":-X", ":-9", ":-P", ":'-(", ":-O", ":-()", ":-V", ":-@", ":-{"};
const char* const ka_Etc[] = {"@>--", "(_)3", "\\_/7", "(|0|)", "_@/", ":^)", "+:-)", "O>-</", "7:^]", ":-)B"};
// The counts 18, 13 and 10 are repeated as literals in sms7_Emoticon, GroupSize and Description,
// so an added template stops the build here until those are changed too.
static_assert(sizeof ka_Feeling / sizeof *ka_Feeling == 18 && sizeof ka_Action / sizeof *ka_Action == 13 &&
              sizeof ka_Etc / sizeof *ka_Etc == 10);

u8* Block(u8 vp_Index) {
  return vp_Index < SMS_MY_EMOTICONS
             ? hfd2_30ReadBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_MY_EMOTICON + vp_Index))
             : nullptr;
}

// Callers check the index first: Block refuses one out of range, but the name table is indexed
// without a test. The text must not point into the same entry, since the name is cleared before
// the text is read.
void Store(u8 vp_Index, const char* pp_Text) {
  u8* b = Block(vp_Index);
  char* n = ga_MyEmoticonName[vp_Index];
  std::memset(n, 0, SMS_MY_EMOTICON_LEN + 1);
  // The first line, cut to 20 bytes at a character boundary.
  size_t vl_Len = 0;
  while (pp_Text != nullptr && pp_Text[vl_Len] != 0 && pp_Text[vl_Len] != '\n' && pp_Text[vl_Len] != '\r') {
    u8 c = 0;
    FindNextUTF8(reinterpret_cast<const utf8*>(pp_Text + vl_Len), &c);
    // A step of at least one byte keeps the loop moving when no length comes back. With 19 bytes
    // taken, a two-byte character would make 21 and is left out whole, so the name ends at 19.
    if (c == 0) c = 1;
    if (vl_Len + c > SMS_MY_EMOTICON_LEN) break;
    vl_Len += c;
  }
  if (vl_Len != 0) std::memcpy(n, pp_Text, vl_Len);
  if (b == nullptr) return;
  // A name of the full 20 bytes fills the block with no terminator. A shorter one is followed by
  // the zeros of the memset, so nothing of the previous entry survives.
  std::memcpy(b, n, SMS_MY_EMOTICON_LEN);
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_MY_EMOTICON + vp_Index), b);
}

}  // namespace

// Null means an unknown group or an index past its end, while a blank entry of the user's own
// comes back as an empty string, so callers test for both.
const char* sms7_Emoticon(u8 vp_Group, u8 vp_Index) {
  switch (vp_Group) {
    case SMS_EMOTICON_FEELING: return vp_Index < 18 ? ka_Feeling[vp_Index] : nullptr;
    case SMS_EMOTICON_ACTION: return vp_Index < 13 ? ka_Action[vp_Index] : nullptr;
    case SMS_EMOTICON_ETC: return vp_Index < 10 ? ka_Etc[vp_Index] : nullptr;
    case SMS_EMOTICON_MINE: return vp_Index < SMS_MY_EMOTICONS ? ga_MyEmoticonName[vp_Index] : nullptr;
    default: return nullptr;
  }
}

void sms7_LoadMyEmoticons() {
  for (u8 i = 0; i < SMS_MY_EMOTICONS; ++i) {
    char* n = ga_MyEmoticonName[i];
    std::memset(n, 0, SMS_MY_EMOTICON_LEN + 1);
    const u8* b = Block(i);
    if (b == nullptr) continue;
    // Stops at a zero or at 0xFF, so a block filled with 0xFF reads as blank. The extra byte
    // cleared above ends a name of the full length.
    for (u8 k = 0; k < SMS_MY_EMOTICON_LEN && b[k] != 0 && b[k] != 0xFF; ++k) n[k] = static_cast<char>(b[k]);
  }
}

bool sms7_EmoticonIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  switch (vp_Code) {
    case IF_SMS_EMOTICON_SEND_INSERT:
      *pp_Answer = v == gv_Emoticon_sms_flag;
      // Asking uses the flag up: with the flag at 1, the value 1 is answered yes once and no the
      // next time.
      gv_Emoticon_sms_flag = 0;
      return true;
    case IF_SMS_CHECK_EMOTICON_FLAG: *pp_Answer = v == gv_Emoticon_send_option_flag; return true;
    case IF_SMS_EMPTY_CHECK_EMOTICON:
      *pp_Answer = gv_MyEmoticonIndex >= SMS_MY_EMOTICONS || ga_MyEmoticonName[gv_MyEmoticonIndex][0] == 0;
      return true;
    default: return false;
  }
}

namespace {
u8 GroupSize(u8 vp_Group) {
  switch (vp_Group) {
    case SMS_EMOTICON_FEELING: return 18;
    case SMS_EMOTICON_ACTION: return 13;
    case SMS_EMOTICON_ETC: return 10;
    case SMS_EMOTICON_MINE: return SMS_MY_EMOTICONS;
    default: return 0;
  }
}
// The description texts follow the groups in order from 1442.
u16 Description(u8 vp_Group, u8 vp_Index) {
  // The user's own group has no description texts and its caller skips this lookup. Index 2 of the
  // third group gives 18 + 13 + 2, which is 33 past the first text.
  const u16 first = vp_Group == SMS_EMOTICON_FEELING ? 0 : vp_Group == SMS_EMOTICON_ACTION ? 18 : 31;
  return static_cast<u16>(TX_SMS_EMO_DESCRIPTIONS + first + vp_Index);
}
// The chosen group, one line each ("emoticon description"; the user's own
// alone, "Empty" when blank), the selection marked.
void EmoticonList() {
  const u8 g = gv_Emoticon_select_flag, c = GroupSize(g);
  char b[sizeof gv_SmsScreenText] = {};
  size_t n = 0;
  const u8 first = gv_Emoticon_index >= 6 ? static_cast<u8>(gv_Emoticon_index - 5) : 0;
  for (u8 i = first; i < c && i < first + 6; ++i) {
    const char* e = sms7_Emoticon(g, i);
    const bool mine = g == SMS_EMOTICON_MINE;
    const int w = std::snprintf(b + n, sizeof b - n, "%c%s%s%s\n", i == gv_Emoticon_index ? '>' : ' ',
                                mine && (e == nullptr || e[0] == 0) ? lk_get_text(TX_SMS_EMPTY) : e, mine ? "" : " ",
                                mine ? "" : lk_get_text(Description(g, i)));
    if (w < 0) break;
    // snprintf reports the length it wanted, so the clamp keeps at least one byte of room when a
    // line was cut.
    n = std::min(sizeof b - 1, n + static_cast<size_t>(w));
  }
  std::snprintf(gv_SmsScreenText, sizeof gv_SmsScreenText, "%s", b);
  lk_DestroyConfirmText();
  Reg_Draw_Confirm(4, lk_get_text(TX_SMS_EMO_FEELING + g - 1), lk_get_sofk(SK_SMS_OK), 0, lk_get_sofk(SK_SMS_BACK), 0,
                   gv_SmsScreenText, 1);
}
}  // namespace

bool sms7_EmoticonTask(u16 vp_Code, u16 v) {
  switch (vp_Code) {
    case TASK_SMS_EMOTICON_SELECT_INDEX:
      gv_Emoticon_select_flag = GroupSize(static_cast<u8>(v)) != 0 ? static_cast<u8>(v) : 0;
      gv_Emoticon_index = 0;
      return true;
    case TASK_SMS_EMOTICON_CREATE_LIST:
      if (GroupSize(gv_Emoticon_select_flag) != 0) EmoticonList();
      return true;
    case TASK_SMS_EMOTICON_SCROLL: {
      const u8 c = GroupSize(gv_Emoticon_select_flag);
      if (c == 0) return true;
      if (v == 0) gv_Emoticon_index = static_cast<u8>(gv_Emoticon_index == 0 ? c - 1 : gv_Emoticon_index - 1);
      else gv_Emoticon_index = static_cast<u8>(gv_Emoticon_index + 1 >= c ? 0 : gv_Emoticon_index + 1);
      EmoticonList();
      return true;
    }
    case TASK_SMS_EMOTICON_SAVE_INDEX:
      gv_Emoticon_index = gv_SelectedMenu;
      gv_Emoticon_sms_flag = static_cast<u8>(v);
      return true;
    case TASK_SMS_EMOTICON_FLAG_CLEAR: gv_Emoticon_sms_flag = 0; return true;
    case TASK_SMS_EMOTICON_SEND_OR_OPTION: gv_Emoticon_send_option_flag = static_cast<u8>(v); return true;
    case TASK_SMS_EMOTICON_SEND_INSERT: {
      const char* e = sms7_Emoticon(gv_Emoticon_select_flag, gv_Emoticon_index);
      if (e != nullptr && e[0] != 0) {
        ucs2 al_Text[SMS_MY_EMOTICON_LEN + 1];
        const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(e), static_cast<u16>(std::strlen(e)), al_Text,
                                      SMS_MY_EMOTICON_LEN);
        ClientInsertText(al_Text, n, 0);
      }
      gv_Emoticon_select_flag = 0;
      return true;
    }
    case TASK_SMS_EMOTICON_CURENT_INDEX: gv_MyEmoticonIndex = gv_SelectedMenu; return true;
    case TASK_SMS_MY_EMOTICON_OF_LINE:
      if (gv_Emoticon_select_flag == SMS_EMOTICON_MINE) gv_MyEmoticonIndex = gv_Emoticon_index;
      return true;
    case TASK_MY_EMOTICON_SAVE_INDEX: gv_Emoticon_index = gv_MyEmoticonIndex; return true;
    case TASK_MY_EMOTICON_WRITE_EBUF:
      // A blank entry leaves the edit buffer as it was.
      if (gv_MyEmoticonIndex < SMS_MY_EMOTICONS && ga_MyEmoticonName[gv_MyEmoticonIndex][0] != 0) {
        lk3_0InitEditBuffer();
        lk3_2WriteEditBuffer(ga_MyEmoticonName[gv_MyEmoticonIndex]);
      }
      return true;
    case TASK_MY_EMOTICON_WRITE_E2P:
      if (gv_MyEmoticonIndex < SMS_MY_EMOTICONS) Store(gv_MyEmoticonIndex, lk3_3ReadEditBuffer());
      return true;
    case TASK_SMS_EMOTICON_DELETE:
      if (gv_MyEmoticonIndex < SMS_MY_EMOTICONS) Store(gv_MyEmoticonIndex, "");
      return true;
    default: return false;
  }
}
