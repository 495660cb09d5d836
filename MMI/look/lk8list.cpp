// List instructions and their waits.
#include "lk8list.h"

#include <cstdio>
#include <cstring>

#include "hen0data.h"
#include "hau.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "mbox.h"
#include "mms.h"
#include "lk8instr.h"
#include "melody.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, ERR_TONE = 80, LINE_WINDOW = 39, LONG_PRESS = 1, KBD_LIST = 2 };
enum : u16 { RESTORE_WAIT = 4, RESTORE_ENDED = 63, LIST_FILTER = 0x033D };
// A preview starts when the one-shot TIMER_USER_DELAY ends. Melody lists wait 44 ticks, an MMS
// sound list waits 22 when it is first shown, and the tone list waits 11.
enum : u32 { PREVIEW_TICKS = 44, PREVIEW_SOUND_TICKS = 22, PREVIEW_TONE_TICKS = 11 };
// User melodies play as melody slot + 6; the iMelody level goes to the audio
// path (mode 3) as level + 10.
enum : u8 { USER_MELODY_FIRST = 6, IMELODY_PATH = 3, IMELODY_LEVEL_OFFSET = 10 };

// One-shot on purpose: a text that keeps sliding is re-armed after each step by lk8_MccNavigList
// with the delay that lk_ListSlideStep returned.
void StartOnce(u8 vp_Timer, u32 vp_Ticks) {
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, 1);
}

// ---------------------------------------------------------------- one-line list

void ShowLine(const t_LookList* pp_List) {
  // A null list, a missing item array, an empty list or a selection past the end leaves the window
  // as it was.
  if (pp_List == nullptr || pp_List->v_ListItems == nullptr || pp_List->v_SelectedItem >= pp_List->v_NumberOfItems)
    return;
  const t_LookListItem& e = pp_List->v_ListItems[pp_List->v_SelectedItem];
  char s[LK_LIST_ITEM_BYTES];
  // The star is drawn for the mark value 1 exactly. snprintf cuts a long name to the buffer, so
  // the length passed on below always fits.
  std::snprintf(s, sizeof s, "%s%s", e.v_Marked == 1 ? "*" : "", e.v_ItemName != nullptr ? e.v_ItemName : "");
  lk4_7WriteWindow(LINE_WINDOW, s, static_cast<int>(std::strlen(s)), 2, 1, 0);
}

// ---------------------------------------------------------------- display list

bool IsMelodyList(u8 t) { return t >= KCP_LISTINDEX_RINGTONE && t <= KCP_LISTINDEX_MMS_MMSSOUND; }
// Asked when a list is left or released, to decide whether sound must be stopped.
bool StopsPreview(u8 t) {
  return t == KCP_LISTINDEX_RINGTONE || t == KCP_LISTINDEX_MELODY || t == KCP_LISTINDEX_EMS_USER_MELODY ||
         t == KCP_LISTINDEX_MMS_MMSSOUND || t == KCP_LISTINDEX_SET_TONE;
}
// In these lists a selection toggles an entry and the list stays open, so ListKey must not move
// the script on after ListSelect.
bool IsCheckList(u8 t) {
  return t == KCP_LISTINDEX_CHECK || t == KCP_LISTINDEX_ALARMDAY || t == KCP_LISTINDEX_CHECK_ALL ||
         t == KCP_LISTINDEX_PRE_READ_CHECK || t == KCP_EXTRA_SET_CHECK || t == KCP_EXTRA_TONE_SET_CHECK;
}
// The lower five bits hold the type. Compare this value, not ListType itself, with the constants;
// a constant above 31 could not match here.
u8 Type() { return static_cast<u8>(DspList.ListType & 0x1F); }

void StopPreview() {
  lk_StopAllMelodies();
}
// Called before the highlight changes or the list is left, so that a pending step does not slide
// the text of a row that is no longer current.
void StopSliding() {
  Stop(TIMER_LIST_TEXT_SLIDING);
  Stop(TIMER_LIST_VALUE_SLIDING);
}
// The ringer-volume field of the user settings: bits 17 to 19 of block 0x0F01.
u8 RingerLevel() {
  // A block starting 00 0A 00 00 reads as 0x000A0000; shifted right by 17 that is 5. A block that
  // cannot be read gives level 0.
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F01);
  return b != nullptr ? static_cast<u8>(rtk_GetBe32(b) >> 17 & 0x07) : 0;
}

// The media box's user melody of a list entry: its slot, or
// MBOX_SLOT_EMPTY when the entry is past them.
u8 UserMelodySlot(u16 vp_Entry) {
  // The entry is checked before it indexes gv_DspMelodyList, and the value found there is checked
  // again because callers use it to index UserMelodyList.
  if (vp_Entry >= gv_NbMelody || vp_Entry >= MBOX_MELODY_SLOTS) return MBOX_SLOT_EMPTY;
  const u16 s = gv_DspMelodyList[vp_Entry];
  return s < MBOX_MELODY_SLOTS ? static_cast<u8>(s) : MBOX_SLOT_EMPTY;
}

// The sound file named by the entry's text.
void PlayEntryFile(u16 vp_Entry) {
  if (vp_Entry >= DspList.NumberOfList || DspList.pList == nullptr || DspList.pList[vp_Entry].pText == nullptr) return;
  // The precision limits how much of the entry's text is taken, so a long file name is cut to the
  // buffer and still terminated.
  std::snprintf(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, "%.*s", int{sizeof gv_MMSSoundFileName - 1},
                DspList.pList[vp_Entry].pText);
  Play_MMSSound(gv_MMSSoundFileName);
}

// Reached from the delay timer in lk8_MccNavigList and directly from ListVolume. It first silences
// what is playing, so a restart at a new level does not overlap the old sound.
void Preview() {
  StopPreview();
  const u16 cur = DspList.CurList;
  switch (Type()) {
    case KCP_LISTINDEX_RINGTONE:
      // The melody number follows the row: row 0 plays 111, row 3 plays 114.
      hmel1_20SendStartMessage(static_cast<u8>(111 + cur), mel_vol, 5, 0, 0, 0);
      break;
    case KCP_LISTINDEX_MELODY: {
      // The user melodies first (a stored melody plays from its slot's
      // melody, an iMelody is converted), then the sound files.
      const u8 slot = UserMelodySlot(cur);
      // An entry counted among the user melodies but without a valid slot stays silent. Without
      // this check it would be taken for a sound file, since both cases give MBOX_SLOT_EMPTY.
      if (cur < gv_NbMelody && slot == MBOX_SLOT_EMPTY) break;
      if (slot == MBOX_SLOT_EMPTY) PlayEntryFile(cur);
      else if (UserMelodyList[slot].mode == KRE_MELODY_IMELODY) Play_Imelody(slot);
      else hmel1_20SendStartMessage(static_cast<u8>(slot + USER_MELODY_FIRST), mel_vol, 5, 0, 0, 0);
      break;
    }
    case KCP_LISTINDEX_EMS_USER_MELODY:
      // The row is checked before it indexes EmsMelodyList, then the slot read from it; an unused
      // or invalid entry plays nothing.
      if (cur < MBOX_MELODY_SLOTS && EmsMelodyList[cur] < MBOX_MELODY_SLOTS)
        Play_Imelody(static_cast<u8>(EmsMelodyList[cur]));
      break;
    case KCP_LISTINDEX_EMS_MELODY:
      // The same melody plays whatever row is highlighted.
      hmel1_20SendStartMessage(122, mel_vol, 5, 0, 0, 0);
      break;
    case KCP_LISTINDEX_MMS_MMSSOUND:
      PlayEntryFile(cur);
      break;
    case KCP_LISTINDEX_SET_TONE:
      // Rows 0 and 1 have a sample and later rows are silent. The level is keytone_volume, so
      // mel_vol has no effect here.
      if (cur == 0) hmel1_20SendStartMessage(145, keytone_volume, 5, 0, 0, 0);
      else if (cur == 1) hmel1_20SendStartMessage(56, keytone_volume, 2, 0, 0, 0);
      break;
    default:
      break;
  }
}

// Volume keys in a list: while a preview plays its level steps (0 to 5)
// and the preview restarts, a polyphonic sound keeps playing at the new
// level; otherwise the EMS user melodies' iMelody level steps (1 to 5) on
// the audio path.
u16 ListVolume(u8 k) {
  const u8 t = Type();
  if (t == KCP_LISTINDEX_RINGTONE || ((IsMelodyList(t) || t == KCP_LISTINDEX_SET_TONE) && smafplaying2 != 0)) {
    Flag_For_Yamaha_Play_Continue = 1;
    if (k == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
    if (k == LK_K_VOL_DOWN && mel_vol > 0) --mel_vol;
    const bool poly = (t == KCP_LISTINDEX_MELODY && UserMelodySlot(DspList.CurList) == MBOX_SLOT_EMPTY) ||
                      t == KCP_LISTINDEX_MMS_MMSSOUND;
    // RingerLevel() can return up to 7, so the remainder keeps the index within 0 to 5; level 6
    // would read entry 0.
    if (poly) hmel1_SetMultiPolyMelodyVolume(MelodyLevel[mel_vol % 6]);
    else if (t != KCP_LISTINDEX_EMS_MELODY) Preview();
    return 1;
  }
  if (t == KCP_LISTINDEX_EMS_USER_MELODY) {
    if (k == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
    if (k == LK_K_VOL_DOWN && mel_vol > 1) --mel_vol;
    // mel_vol may come in as 0, since the other branch and the ringer setting allow it. This path
    // starts at 1, so 0 is lifted before it is sent; level 3 goes out as 13.
    if (mel_vol < 1) mel_vol = 1;
    hau3_3SetVolume(IMELODY_PATH, static_cast<u8>(mel_vol + IMELODY_LEVEL_OFFSET));
    return 1;
  }
  // A melody list with nothing playing ignores the key silently; other lists answer with the error
  // tone.
  if (!IsMelodyList(t)) generate_key_tone(ERR_TONE);
  return 1;
}

// The list itself is kept: DspList stays filled until lk8_MccReleaseList, so later script
// instructions can still read it.
u16 LeaveList(t_me* pp_Me) {
  if (StopsPreview(Type())) StopPreview();
  generate_key_tone(OK_TONE);
  StopSliding();
  Stop(TIMER_TITLE_SLIDING);
  Stop(TIMER_LIST_INDEX_ACTIVE);
  pp_Me->v_State = 0;
  return Next(pp_Me);
}

u16 ListKey(t_me* pp_Me) {
  const u8 k = M().v_KeyInfo, t = Type();
  // Of the long presses just the held clear key acts; the others are swallowed without a tone.
  if (M().v_TypeOfPress == LONG_PRESS) return k == LK_K_CLEAR_HELD ? LeaveList(pp_Me) : 1;
  switch (k) {
    case LK_K_CLEAR:
    case LK_K_END:
    case LK_K_RSOFT:
      return LeaveList(pp_Me);
    case LK_K_DIGIT:
    case LK_K_SEND:
    case LK_K_LSOFT:
    case LK_K_INT: {
      // ListSelect gets both the key and the digit. On 0 nothing was selected, and the list, its
      // timers and a running preview go on as before.
      if (ListSelect(&DspList, k, M().v_DigitValue) == 0) {
        generate_key_tone(ERR_TONE);
        return 1;
      }
      StopSliding();
      if (IsMelodyList(t) || t == KCP_LISTINDEX_SET_TONE) {
        // The pending delay has to go as well as the sound, or a preview could start after the
        // list was left.
        Stop(TIMER_USER_DELAY);
        StopPreview();
      }
      generate_key_tone(OK_TONE);
      // Check lists keep their state and wait for the next key; the others fall through and the
      // script goes on.
      if (IsCheckList(t)) return 1;
      Stop(TIMER_LIST_INDEX_ACTIVE);
      pp_Me->v_State = 0;
      return Next(pp_Me);
    }
    case LK_K_UP:
    case LK_K_DOWN:
      // Melody lists move without a key tone because the preview of the new row follows.
      if (!IsMelodyList(t)) generate_key_tone(OK_TONE);
      Stop(TIMER_LIST_INDEX_ACTIVE);
      StopSliding();
      ListMove(&DspList, k, 0);
      DisplayList(&DspList);
      if (IsMelodyList(t)) {
        StopPreview();
        // Moving only arms the delay; the sound is started by lk8_MccNavigList when the timer
        // message arrives.
        StartOnce(TIMER_USER_DELAY, PREVIEW_TICKS);
      } else if (t == KCP_LISTINDEX_SET_TONE) {
        StartOnce(TIMER_USER_DELAY, PREVIEW_TONE_TICKS);
      }
      return 1;
    case LK_K_VOL_UP:
    case LK_K_VOL_DOWN:
      return ListVolume(k);
    default:
      generate_key_tone(ERR_TONE);
      return 1;
  }
}

}  // namespace

// ---------------------------------------------------------------- one-line list

u16 lk8_MccList(t_me* pp_Me) {
  // The pointer is kept in p_List because lk8_MccListS changes the selection in that same list.
  pp_Me->p_List = static_cast<t_LookList*>(lk3_8ReadPointer());
  ShowLine(pp_Me->p_List);
  pp_Me->v_KeyFilter = LIST_FILTER;
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_LIST_S;
  return 1;
}

u16 lk8_MccListS(t_me* pp_Me) {
  if (!IsKey()) return IsInd() ? lk8_Yield() : 1;
  t_LookList* l = pp_Me->p_List;
  const u8 k = M().v_KeyInfo;
  // A null or empty list refuses keys here too, so the arithmetic below can rely on at least one
  // item.
  if (!lk2_33key_in_filter(k, M().v_DigitValue, pp_Me->v_KeyFilter, 0, M().v_TypeOfPress) || l == nullptr ||
      l->v_NumberOfItems == 0) {
    generate_key_tone(ERR_TONE);
    return 1;
  }
  generate_key_tone(OK_TONE);
  gv_CheckKeypadLock = 0;
  if (k == LK_K_UP || k == LK_K_DOWN) {
    const u16 n = l->v_NumberOfItems;
    // A selection out of range counts as row 0. With three items, up from row 0 gives 2 and down
    // from row 2 gives 0.
    const u16 s = l->v_SelectedItem < n ? l->v_SelectedItem : 0;
    l->v_SelectedItem = static_cast<u16>(k == LK_K_UP ? (s == 0 ? n - 1 : s - 1) : (s + 1 >= n ? 0 : s + 1));
    ShowLine(l);
    pp_Me->v_State = MCC_LIST;
    return 0;
  }
  if (k == LK_K_SEND || k == LK_K_OK || k == LK_K_LSOFT || k == LK_K_INT) {
    t_MenuStack& st = pp_Me->s_MenuStack;
    // The return entry is written just for instructions with v_attrib1 of 1. With a full stack it
    // is left out, yet the selection is still delivered.
    if (pp_Me->p_mcc->v_attrib1 == 1 && st.v_Index < LK_MENU_STACK) {
      st.a_Mcc[st.v_Index] = pp_Me->p_mcc;
      st.a_List[st.v_Index] = l;
      st.a_State[st.v_Index] = static_cast<u8>(pp_Me->v_State);
      st.CurrentMenuIndex[st.v_Index] = CurrentMenu;
      ++st.v_Index;
    }
    // The selected index goes into the script variable before the script moves on. Other accepted
    // keys move on without writing it.
    lk3_7WriteVariable(l->v_SelectedItem);
  }
  return Next(pp_Me);
}

// ---------------------------------------------------------------- display list

u16 lk8_MccSetList(t_me* pp_Me) {
  // Prepares position and style in the shared DspList. Nothing is drawn until lk8_MccDispList.
  const t_mcc* m = pp_Me->p_mcc;
  DspList.TotalPos = Position_t{m->v_attrib1, m->v_attrib2, m->v_attrib3, m->v_attrib4};
  DspList.FrameStyle = KCP_FRAMESTYLE_NONE;
  DspList.Scrollbar.Type = 1;
  return Next(pp_Me);
}

u16 lk8_MccCreateList(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  CreateList(&DspList, m->v_attrib1, static_cast<u8>(m->v_attrib2), static_cast<u8>(m->v_attrib3));
  return Next(pp_Me);
}

u16 lk8_MccAddList(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 kind = static_cast<u8>(m->v_attrib2);
  // v_attrib4 is a text number for texts and values and an icon number for icons. Another kind
  // adds nothing and the script still moves on.
  if (kind == LK_ADD_TEXT || kind == LK_ADD_VALUE)
    AddList(&DspList, m->v_attrib1, kind, lk_get_text(m->v_attrib4), 0);
  else if (kind == LK_ADD_ICON)
    AddList(&DspList, m->v_attrib1, kind, nullptr, static_cast<u8>(m->v_attrib4));
  return Next(pp_Me);
}

u16 lk8_MccSetCurList(t_me* pp_Me) {
  SetCurList(pp_Me->p_mcc->v_attrib1);
  return Next(pp_Me);
}

u16 lk8_MccTransfCurList(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // Several of these in a row work like a switch on the highlighted row: a match jumps to its
  // link, otherwise the next instruction is tried.
  if (DspList.CurList == m->v_attrib1 && m->p_link != nullptr) {
    pp_Me->p_mcc = m->p_link;
    return 0;
  }
  pp_Me->v_MsgToBeRestored = RESTORE_ENDED;
  pp_Me->v_State = 0;
  return Next(pp_Me);
}

u16 lk8_MccReleaseList(t_me* pp_Me) {
  // The type is read while the list still exists, so this must stay ahead of List_Destroy.
  if (StopsPreview(Type())) hmel1_21SendStopMessage(0, 3);
  List_Destroy(&DspList);
  pp_Me->v_MsgToBeRestored = RESTORE_ENDED;
  pp_Me->v_State = 0;
  return Next(pp_Me);
}

u16 lk8_MccDispList(t_me* pp_Me) {
  SetListComponent(&DspList);
  for (u8& f : DspList.stObj) f = 1;
  if (Type() == KCP_LISTINDEX_PRE_READ_CHECK && DspList.pList != nullptr) {
    // Maps each row to its bit in gv_PrivacyAll. With 0x22, bits 1 and 5 are set, so rows 4 and 1
    // show as checked. The states must be filled in before DisplayList draws them.
    static constexpr u8 k_Bit[7] = {0, 5, 6, 7, 1, 3, 4};
    for (u16 i = 0; i < 7 && i < DspList.NumberOfList; ++i)
      DspList.pList[i].state = static_cast<u8>((gv_PrivacyAll >> k_Bit[i]) & 1);
  }
  DisplayList(&DspList);
  const u8 t = Type();
  u16 wait = MCC_NAVIG_LIST_CHECK;
  // The comparison depends on the numeric order of the list types. A type matched by none of these
  // branches keeps the check wait set above.
  if (t <= KCP_LISTINDEX_USER_IMAGE || t == KCP_LISTINDEX_T9MENU) {
    wait = MCC_NAVIG_LIST_NUMBER;
  } else if (t == KCP_LISTINDEX_RADIO || t == KCP_LISTINDEX_AMPM_RADIO) {
    wait = MCC_NAVIG_LIST_RADIO;
  } else if (IsMelodyList(t) || t == KCP_LISTINDEX_SET_TONE) {
    wait = MCC_NAVIG_LIST_RADIO;
    if (t == KCP_LISTINDEX_SET_TONE) {
      StartOnce(TIMER_USER_DELAY, PREVIEW_TONE_TICKS);
    } else {
      StartOnce(TIMER_USER_DELAY, t == KCP_LISTINDEX_MMS_MMSSOUND ? PREVIEW_SOUND_TICKS : PREVIEW_TICKS);
      // Each showing starts from the user's ringer level, so volume steps made in an earlier list
      // do not carry over. The tone list skips this because it plays at keytone_volume.
      mel_vol = RingerLevel();
    }
  }
  lk2_set_keyboard(KBD_LIST);
  lk6_look_list_register();
  pp_Me->v_State = wait;
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  return 1;
}

u16 lk8_MccNavigList(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (IsTimer(TIMER_USER_DELAY)) Preview();
    // First the text, then the value. The step returns the ticks until the next one, and 0 ends
    // the sliding.
    for (bool value : {false, true})
      if (IsTimer(value ? TIMER_LIST_VALUE_SLIDING : TIMER_LIST_TEXT_SLIDING))
        if (const u32 t = lk_ListSlideStep(&DspList, value); t != 0) StartOnce(value ? TIMER_LIST_VALUE_SLIDING : TIMER_LIST_TEXT_SLIDING, t);
    return 1;
  }
  if (IsKey()) return ListKey(pp_Me);
  if (IsOp(lknav::APPI_CALL_DISCONNECT_CNF) || IsOp(lknav::APPI_CALL_DISCONNECT_ERR)) return lk8_Yield();
  // Indications go on below; other remaining messages are handed to Keep() and the list stays.
  if (!IsInd()) return Keep();
  // Another screen may take over now, so the timers and the preview are ended before the context
  // is stored; a late timer would otherwise act on this list.
  StopSliding();
  Stop(TIMER_TITLE_SLIDING);
  Stop(TIMER_LIST_INDEX_ACTIVE);
  Stop(TIMER_USER_DELAY);
  StopPreview();
  // The T9 menu during a call is not stored for a return: it is answered with 0, 0 and the script
  // is reset, where lk8_Yield would store the context first.
  if (Type() == KCP_LISTINDEX_T9MENU && (gs_look.v_flag & FL_INCALL) != 0) {
    lk2_20_t9menu_rsp(0, 0);
    lk_SetInputState(0);
    lk2_ResetScript();
    return 2;
  }
  return lk8_Yield();
}
