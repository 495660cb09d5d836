// The long-list instruction and its wait: message boxes with the look-up of
// their senders' names, media and melody folders with their previews.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "din5reg.h"
#include "hen0data.h"
#include "hau.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8instr.h"
#include "lk8list.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "mbox.h"
#include "melody.h"
#include "mms.h"  // gv_NbMelody
#include "phonebook.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"

u16 InboxSearchEndIndex[4] = {LK_NO_SEARCH, LK_NO_SEARCH, LK_NO_SEARCH, LK_NO_SEARCH};
u16 SmsListMoveEvent;
bool mmi_is_prev_imelody;
u8 mmi_imelody_level_updown;
extern u8 gv_sms_option_from_list;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, ERR_TONE = 80, LONG_PRESS = 1, KBD_LIST = 2, SOUND_NAME = 43 };
enum : u16 { RESTORE_LOOKUP = 0, RESTORE_WAIT = 4, WATCHDOG_RELOAD = 0x3FFF, TASK_DIR_SMS_NAME = 63,
             TASK_SMS_SELECT_PUT_NAME = 41, RP_DIR_READ = 0, RP_DIR_SMPB_READ = 15, READ_FOR_SMS = 12 };
enum : u16 { APPI_DIR_READ_CNF = 0x2A21, APPI_DIR_READ_ERR = 0x2A22, MAPI_SMPB_READ_CNF = 0x5409,
             MAPI_SMPB_READ_ERR = 0x540A, APPI_SMS_RECEIVE_MSG_IND = 0x2723 };
enum : u32 { PREVIEW_TICKS = 44 };
// User melodies play as melody slot + 6; the iMelody level goes to the audio
// path (mode 3) as level + 10.
enum : u8 { USER_MELODY_FIRST = 6, IMELODY_PATH = 3, IMELODY_LEVEL_OFFSET = 10 };
// The preview waits after an UP or DOWN (not after the list's start).
bool s_PreviewAfterMove;

// The phonebook module's answers to the SIM and phone reads of a sender,
// then its name choice and the message store's naming of the entries.
constexpr t_mcc k_TempMccSim = {MCC_RP, SG_DIR, RP_DIR_READ, READ_FOR_SMS, 0, nullptr, 0};
constexpr t_mcc k_TempMccPhone = {MCC_RP, SG_DIR, RP_DIR_SMPB_READ, READ_FOR_SMS, 0, nullptr, 0};
constexpr t_mcc k_TempMcc2 = {MCC_TASK, SG_DIR, TASK_DIR_SMS_NAME, 0, 0, nullptr, 0};
constexpr t_mcc k_TempMcc3 = {MCC_TASK, SG_SMS, TASK_SMS_SELECT_PUT_NAME, 0, 0, nullptr, 0};

LongList_t& L() { return DspLongList; }
bool IsSms() { return L().LongListType == LONGLIST_SMS_INBOX || L().LongListType == LONGLIST_SMS_OUTBOX; }
bool IsMelody() {
  const u8 t = L().LongListType;
  return t == LONGLIST_MBOX_MELODY || t == LONGLIST_MMS_MELODY || t == LONGLIST_DIR_MELODY ||
         t == LONGLIST_DIR_MGN_MELODY;
}
bool IsReadAnswer() {
  return IsOp(APPI_DIR_READ_CNF) || IsOp(APPI_DIR_READ_ERR) || IsOp(MAPI_SMPB_READ_CNF) || IsOp(MAPI_SMPB_READ_ERR);
}
u8 RingerLevel() {
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F01);
  return b != nullptr ? static_cast<u8>(rtk_GetBe32(b) >> 17 & 0x07) : 0;
}
void StartPreviewDelay() { RtkStartTimer(lk_TimerId(TIMER_USER_DELAY), LK_MMI_TASK, PREVIEW_TICKS, RTK_TIMER_ONE_SHOT, 1); }
void StopSliding() {
  Stop(TIMER_LIST_TEXT_SLIDING);
  Stop(TIMER_LIST_VALUE_SLIDING);
  Stop(TIMER_TITLE_SLIDING);
}
void StopPreview() {
  Stop(TIMER_USER_DELAY);
  lk_StopAllMelodies();
}

// The highlighted entry's sound file (named by its row, 43 characters at
// most); false without a name.
bool PlayCurrentFile() {
  char* s = lk_GetLongListStrItem(&L(), L().CurList);
  if (s == nullptr) return false;
  std::snprintf(gv_MMSSoundFileName, sizeof gv_MMSSoundFileName, "%.*s", int{SOUND_NAME}, s);
  RtkReleaseMemory(s);
  Play_MMSSound(gv_MMSSoundFileName);
  return true;
}

// The media box's user melody of the highlighted entry of a melody list
// other than the downloaded sounds (6): its slot, or MBOX_SLOT_EMPTY when
// the entry is past them.
u8 UserMelodySlot() {
  const u16 i = L().CurList;
  if (L().LongListType == LONGLIST_MMS_MELODY || i >= gv_NbMelody || i >= MBOX_MELODY_SLOTS) return MBOX_SLOT_EMPTY;
  const u16 s = gv_DspMelodyList[i];
  return s < MBOX_MELODY_SLOTS ? static_cast<u8>(s) : u8{MBOX_SLOT_EMPTY};
}
bool IsImelody(u8 vp_Slot) { return vp_Slot != MBOX_SLOT_EMPTY && UserMelodyList[vp_Slot].mode == KRE_MELODY_IMELODY; }
void ImelodyLevel() { hau3_3SetVolume(IMELODY_PATH, static_cast<u8>(mel_vol + IMELODY_LEVEL_OFFSET)); }

// The user melodies first (a stored melody at mel_vol, an iMelody at the
// level kept across the moves), then the sound files by their names.
void Preview() {
  lk_StopAllMelodies();
  if (!IsMelody()) return;
  const u8 slot = UserMelodySlot();
  if (slot == MBOX_SLOT_EMPTY) {
    if (L().LongListType == LONGLIST_MMS_MELODY || L().CurList >= gv_NbMelody) PlayCurrentFile();
    return;
  }
  if (!IsImelody(slot)) {
    mmi_is_prev_imelody = false;
    hmel1_20SendStartMessage(static_cast<u8>(slot + USER_MELODY_FIRST), mel_vol, 5, 0, 0, 0);
    return;
  }
  if (s_PreviewAfterMove && mmi_is_prev_imelody) {
    ImelodyLevel();
  } else {
    mmi_is_prev_imelody = true;
    mmi_imelody_level_updown = mmi_melody_level;
  }
  Play_Imelody(slot);
}

u16 Move(u16 vp_Key) {
  generate_key_tone(OK_TONE);
  lk_LongListMove(&L(), vp_Key);
  lk_DisplayLongList(&L());
  return 1;
}

// The window's entries as entries of the box (the outbox shows its newest
// first).
void SetWindow(u16 vp_Start, u16 vp_End) {
  u16 s = vp_Start, e = vp_End;
  if (L().LongListType == LONGLIST_SMS_OUTBOX) {
    const u16 n = gv_NbOutboxList;
    s = vp_End < n ? static_cast<u16>(n - 1 - vp_End) : 0;
    e = vp_Start < n ? static_cast<u16>(n - 1 - vp_Start) : 0;
  }
  InboxSearchEndIndex[0] = InboxSearchEndIndex[2] = s;
  InboxSearchEndIndex[1] = InboxSearchEndIndex[3] = e;
}
void ClearWindow() {
  for (u16& w : InboxSearchEndIndex) w = LK_NO_SEARCH;
}

// Sends the read of the window's next unnamed sender: vp_Loc 0 the SIM, 1
// the phone memory. False when every sender of the window is named.
bool ReadNext(u8 vp_Loc) {
  char number[64] = {};
  if (!sms3_85GetMenuIndexToSearch(InboxSearchEndIndex[0], InboxSearchEndIndex[1], number)) return false;
  number[sizeof number - 1] = 0;
  dir1_6SendReadReqForSms(vp_Loc, number);
  return true;
}

u16 Leave(t_me* pp_Me, bool vp_Forget) {
  if (IsMelody()) StopPreview();
  generate_key_tone(OK_TONE);
  StopSliding();
  if (vp_Forget) {
    u16 *cur, *first;
    lk_GetLongListPtr(L().LongListType, &cur, &first);
    *cur = *first = 0;
  }
  return Next(pp_Me);
}

u16 UpDown(t_me* pp_Me, u8 k) {
  if (!IsSms()) {
    if (IsMelody()) {
      lk_StopAllMelodies();
      StartPreviewDelay();
      s_PreviewAfterMove = true;
    }
    return Move(k);
  }
  u16 s = 0, e = 0;
  if (!gv_SmsPhoneInitDone || !SmsListUpDown(&L(), k, &s, &e)) return Move(k);
  generate_key_tone(OK_TONE);
  SetWindow(s, e);
  if (!ReadNext(0)) {
    ClearWindow();
    lk_LongListMove(&L(), k);
    lk_DisplayLongList(&L());
    return 1;
  }
  SmsListMoveEvent = k;
  pp_Me->v_MsgToBeRestored = RESTORE_LOOKUP;
  return 1;
}

u16 Select(t_me* pp_Me, u8 k) {
  if (IsMelody()) StopPreview();
  generate_key_tone(OK_TONE);
  StopSliding();
  u16 *cur, *first;
  lk_GetLongListPtr(L().LongListType, &cur, &first);
  const u16 vl_Cur = L().CurList, vl_First = L().FirstDspList;
  *cur = vl_Cur;
  *first = vl_First;
  const t_mcc* link = pp_Me->p_mcc->p_link;
  if (link == nullptr || (IsSms() && k == LK_K_LSOFT)) return Next(pp_Me);
  gv_sms_option_from_list = 0;
  pp_Me->p_mcc = link;
  return 0;
}

// Without a playing polyphonic sound an iMelody entry steps its level (1 to
// 5) on the audio path; while one plays its level steps.
u16 Volume(u8 k) {
  if (!IsMelody()) {
    generate_key_tone(ERR_TONE);
    return 1;
  }
  const bool poly = smafplaying2 != 0;
  if (!poly && !IsImelody(UserMelodySlot())) return 1;
  if (poly) Flag_For_Yamaha_Play_Continue = 1;
  if (k == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
  if (k == LK_K_VOL_DOWN && mel_vol > 1) --mel_vol;
  if (mel_vol < 1) mel_vol = 1;
  if (poly) hmel1_SetMultiPolyMelodyVolume(MelodyLevel[mel_vol % 6]);
  else ImelodyLevel();
  return 1;
}

u16 LeftRight(u8 k) {
  if (!IsMelody()) {
    generate_key_tone(ERR_TONE);
    return 1;
  }
  Flag_For_Yamaha_Play_Continue = smafplaying2;
  if (k == LK_K_RIGHT && mel_vol < 5) ++mel_vol;
  if (k == LK_K_LEFT && mel_vol > 0) --mel_vol;
  lk_StopAllMelodies();
  char* s = lk_GetLongListStrItem(&L(), L().CurList);
  if (s == nullptr) {
    hmel1_20SendStartMessage(g_melody, mel_vol, 5, 0, 0, 0);
    return 1;
  }
  RtkReleaseMemory(s);
  if (mel_vol != 0) PlayCurrentFile();
  return 1;
}

u16 Key(t_me* pp_Me) {
  const u8 k = M().v_KeyInfo;
  if (M().v_TypeOfPress == LONG_PRESS) return k == LK_K_CLEAR_HELD ? Leave(pp_Me, false) : 1;
  switch (k) {
    case LK_K_CLEAR:
    case LK_K_END:
    case LK_K_RSOFT:
      return Leave(pp_Me, true);
    case LK_K_UP:
    case LK_K_DOWN:
      return UpDown(pp_Me, k);
    case LK_K_LEFT:
    case LK_K_RIGHT:
      return LeftRight(k);
    case LK_K_SEND:
    case LK_K_OK:
    case LK_K_LSOFT:
    case LK_K_INT:
      return Select(pp_Me, k);
    case LK_K_VOL_UP:
    case LK_K_VOL_DOWN:
      return Volume(k);
    default:
      generate_key_tone(ERR_TONE);
      return 1;
  }
}

}  // namespace

u16 lk8_HandlePhonebookReadCnfErr(t_me* pp_Me) {
  const bool sim = IsOp(APPI_DIR_READ_CNF) || IsOp(APPI_DIR_READ_ERR);
  const bool cnf = IsOp(APPI_DIR_READ_CNF) || IsOp(MAPI_SMPB_READ_CNF);
  if (InboxSearchEndIndex[0] == LK_NO_SEARCH) {
    // A late answer (the look-up is over): dropped.
    if (sim && cnf) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_NO_SEARCH_WINDOW);
    return 1;
  }
  if (rp_func_tab[SG_DIR] != nullptr)
    rp_func_tab[SG_DIR](M().v_Inparam, M().v_MessageType, sim ? &k_TempMccSim : &k_TempMccPhone);
  if (cnf) {
    if (task_func_tab[SG_DIR] != nullptr) task_func_tab[SG_DIR](&k_TempMcc2);
    if (task_func_tab[SG_SMS] != nullptr) task_func_tab[SG_SMS](&k_TempMcc3);
  } else if (!sim) {
    // Not in the phone memory either: the entries of that number stay unnamed.
    sms3_84SearchSameNumAndPutName(gv_SmsListType == LONGLIST_SMS_OUTBOX ? 1 : 0, 0, nullptr);
  }
  if (ReadNext(sim ? 1 : 0)) return 1;
  ClearWindow();
  lk_LongListMove(&L(), SmsListMoveEvent);
  lk_DisplayLongList(&L());
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  return 1;
}

u16 lk8_MccLongList(t_me* pp_Me) {
  ClearWindow();
  lk_SetLongList(&L());
  for (u8& f : L().stObj) f = 1;
  lk_DisplayLongList(&L());
  const u8 t = L().LongListType;
  pp_Me->v_State = t == LONGLIST_SMS_INBOX    ? MCC_LONG_LIST_SMS_INBOX_S
                   : t == LONGLIST_SMS_OUTBOX ? MCC_LONG_LIST_SMS_OUTBOX_S
                                              : MCC_LONG_LIST_S;
  if (IsMelody()) {
    StartPreviewDelay();
    s_PreviewAfterMove = false;
    mel_vol = RingerLevel();
  }
  lk2_set_keyboard(KBD_LIST);
  lk6_look_longlist_register();
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  return 1;
}

u16 lk8_MccLongListS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (IsTimer(TIMER_USER_DELAY)) Preview();
    for (bool value : {false, true}) {
      const u8 t = value ? TIMER_LIST_VALUE_SLIDING : TIMER_LIST_TEXT_SLIDING;
      if (IsTimer(t))
        if (const u32 n = lk_LongListSlideStep(&L(), value); n != 0)
          RtkStartTimer(lk_TimerId(t), LK_MMI_TASK, n, RTK_TIMER_ONE_SHOT, 2);
    }
    return 1;
  }
  const bool sms = IsSms();
  if (sms && IsReadAnswer()) {
    din5_Wr16(DIN_REG_WATCHDOG, WATCHDOG_RELOAD);
    return lk8_HandlePhonebookReadCnfErr(pp_Me);
  }
  if (sms && pp_Me->v_MsgToBeRestored == RESTORE_LOOKUP) return IsKey() ? 1 : Keep();
  if (IsKey()) return Key(pp_Me);
  if (!IsInd()) {
    if (sms && (IsOp(lknav::APPI_CALL_DISCONNECT_CNF) || IsOp(lknav::APPI_CALL_DISCONNECT_ERR))) return lk8_Yield();
    return Keep();
  }
  if (IsOp(APPI_SMS_RECEIVE_MSG_IND)) return L().LongListType == LONGLIST_SMS_INBOX ? lk8_Yield() : 1;
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND)) lk_StopAllMelodies();
  return lk8_Yield();
}
