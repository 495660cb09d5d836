// Text, report and confirmation instructions and their waits.
#include "lk8report.h"

#include <cstring>

#include "call.h"
#include "dscr.h"
#include "hen0data.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "lk8instr.h"
#include "melody.h"
#include "pap.h"
#include "rtke.h"
#include "settings.h"

// Draws texts, pop-up reports, notices and confirmations for script instructions and runs the
// waits that follow. A report instruction plays its sound, draws, records what is shown in
// ReportType and the ReportStr pointers, and calls Wait, which sets the next state and the display
// timer. Later messages reach lk8_MccReportS, or lk8_MccReportM for reports with more lines, and a
// timeout, a closing key or an event ends the report and clears the record. Confirmations share
// lk8_MccConfirmS, which waits for a key of the filter instead of the display timer.
u8 ReportType;
const char* ReportStr;
const char* ReportStr2;
const char* ReportStr3;
u8 gv_MultiPageSoundOn;

namespace {

// A toolkit question's wait for the user (about 120 s, as the editors').
enum : u32 { STK_CONFIRM_TICKS = 13002 };

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::InCall;
using lkinstr::InStk;
using lkinstr::Next;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, ERR_TONE = 80, EXIT_ICON = 13, CONFIRM_SLOT = 22, EXIT_LABEL_SLOT22 = 44 };
enum : u16 { RESTORE_NOTHING = 0, RESTORE_WAIT = 4, RESTORE_ENDED = 63, TXT_CONFIRM = 811, TEXT_OF_BUFFER = 65535 };
enum : u16 { FMT_CENTRE = 4, FMT_POS1 = 0x1005, MOBI_MIS_DESACTIVATE_IND = 0x133B };
constexpr u16 ka_ExitLabels[] = {11, 18, 26, 31, 36, 44, 55, 68, 73, 78, 84, 96, 103, 113, 115, 128};

const char* Text(u16 vp_Id) {
  // This id stands for entry 1 of the edit buffer; the buffer's position is left at 1 afterwards.
  if (vp_Id == TEXT_OF_BUFFER) {
    lk3_1SetEditBufferPosition(1);
    return lk3_3ReadEditBuffer();
  }
  return lk_get_text(vp_Id);
}
// The edit buffer's current string; null when empty.
const char* BufferString() {
  const char* s = lk3_3ReadEditBuffer();
  return s != nullptr && s[0] != 0 ? s : nullptr;
}

// The report's sound and light: vp_Kind 0 MCC_REPORT, 1 MCC_TPRESENT, 2
// MCC_REPORT_MORE (silent with vp_Quiet).
void SoundAndLight(u8 vp_Type, u8 vp_Kind, bool vp_Quiet = false) {
  // At least 1, so muted key tones do not silence a report.
  const u8 level = keytone_volume != 0 ? keytone_volume : 1;
  const bool open = FolderCloseId == 0;
  if (!InCall() && !vp_Quiet) {
    u8 mel = 0;
    switch (vp_Type) {
      case 1: case 2: case 3: case 11: case 12: case 14: mel = 127; break;
      case 5: case 6: mel = 128; break;
      case 7: mel = vp_Kind == 1 ? 127 : 0; break;
      case 8:
        // The flag is used up here, so later pages stay silent until it is set again. During a
        // call this switch is not reached and the flag keeps its value.
        if (vp_Kind == 1 && gv_MultiPageSoundOn != 0) {
          mel = 127;
          gv_MultiPageSoundOn = 0;
        }
        break;
      case 13: mel = vp_Kind == 0 && open ? 132 : 0; break;
      default: break;
    }
    if (mel != 0) hmel1_20SendStartMessage(mel, level, 5, 0, 0, 0);
  }
  // Apart from the switch above, because this report sounds during a call too, with another melody
  // and a fixed level.
  if (vp_Kind == 0 && vp_Type == 10) {
    if (InCall()) hmel1_20SendStartMessage(85, 2, 2, 0, 0, 0);
    else hmel1_20SendStartMessage(131, open ? 1 : level, 5, 0, 0, 0);
  }
  // The light is touched only with the folder open, and then only if the display is off or dimmed,
  // or for MCC_REPORT while gv_LowBattery is 1.
  gv_Loud_Spk_flag2 = 0;
  // gv_DisplayOns: 0 off, 2 dimmed.
  if (!open || !(gv_DisplayOns == 0 || gv_DisplayOns == 2 || (vp_Kind == 0 && gv_LowBattery == 1))) return;
  if (vp_Kind == 2 && InCall() && (gs_look.v_flag & 0x40) != 0) lk4_ReportMainlight();
  else lk4_BackLight(0, 0, true);
}

// Bit 15 of the operand is a flag about the sound and not part of the time, so it is masked off:
// 0x8003 waits 3000 ms.
void Wait(t_me* pp_Me, u16 vp_State, u16 vp_Seconds, bool vp_GiveWay) {
  pp_Me->v_State = vp_State;
  lk6_look_timeout_register(TIMER_DISPLAY, static_cast<u32>(vp_Seconds & 0x7FFF) * 1000u);
  pp_Me->v_MsgToBeRestored = vp_GiveWay ? RESTORE_WAIT : RESTORE_NOTHING;
}

// Leaves ReportStr2 and ReportStr3 alone; reports with more lines must clear those themselves or
// use ClearStrings.
void ClearReport() {
  ReportType = 0;
  ReportStr = nullptr;
}
void ClearStrings() {
  ClearReport();
  ReportStr2 = ReportStr3 = nullptr;
}

// Callers that store the context do so before this call, while ReportType and ReportStr still
// describe the report.
u16 ResetAndClear() {
  lk2_ResetScript();
  ClearReport();
  return 2;
}

}  // namespace

// ---------------------------------------------------------------- texts

u16 lk8_MccPresent(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // An empty buffer draws nothing, but the script still moves on.
  const char* s = BufferString();
  if (s != nullptr)
    lk4_7WriteWindow(static_cast<char>(m->v_attrib1), s, static_cast<int>(std::strlen(s)), m->v_attrib2,
                     m->v_ctrl_code == MCC_PRESENT ? 1 : 0, 0);
  return Next(pp_Me);
}

u16 lk8_PresentPosFormat(s16 x, u16 vp_Format, u8 vp_Font, const char* s, s16* pp_Width) {
  // Left of the middle the margin is taken off both sides, otherwise only the left: x = 10 gives
  // 108, x = 70 gives 58.
  const s16 w = static_cast<s16>(x < 64 ? 128 - 2 * x : 128 - x);
  *pp_Width = w;
  const u16 len = static_cast<u16>(strnlen(s, 0xFFFF));
  // A negative width counts as 0; cast directly to unsigned it would become huge and any text
  // would seem to fit.
  if (CountImagLength(reinterpret_cast<const u8*>(s), len, vp_Font) > static_cast<u32>(w < 0 ? 0 : w))
    return static_cast<u16>(vp_Format & ~FMT_CENTRE);
  return vp_Format;
}

u16 lk8_MccPresentPos(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const char* s = BufferString();
  if (s == nullptr) return Next(pp_Me);
  const s16 x = static_cast<s16>(m->v_attrib1), y = static_cast<s16>(m->v_attrib2);
  // A font number out of range falls back to 0, which keeps the aFontHeight lookup inside its
  // table.
  const u8 font = static_cast<u8>(m->v_attrib5 < DSC0_FONT_IDS ? m->v_attrib5 : 0);
  const int len = static_cast<int>(std::strlen(s));
  u16 fmt = m->v_attrib3;
  s16 w = static_cast<s16>(128 - x), h = aFontHeight[font];
  u8 invalid = static_cast<u8>(m->v_attrib4);
  // The instruction code decides what the operands mean. Only MCC_PRESENTPOS measures the text and
  // may drop centring. MCC_INVALID_PRESENTPOS uses the fourth operand as the height, so the
  // invalid argument is set to 0. The default case reaches down to row 88: y = 20 gives a height
  // of 68.
  switch (m->v_ctrl_code) {
    case MCC_PRESENTPOS:
      fmt = lk8_PresentPosFormat(x, static_cast<u16>(fmt & 0xFF), font, s, &w);
      break;
    case MCC_PRESENTPOS1:
      fmt = FMT_POS1;
      w = static_cast<s16>(x < 64 ? 128 - 2 * x : 128 - x);
      break;
    case MCC_INVALID_PRESENTPOS:
      h = static_cast<s16>(m->v_attrib4);
      invalid = 0;
      break;
    default:  // MCC_PRESENTPOS_WAP
      h = static_cast<s16>(88 - y);
      break;
  }
  lk4_10WriteWindow1(x, y, w, h, font, s, len, fmt, invalid, 0, 0, 0);
  return Next(pp_Me);
}

u16 lk8_MccConsume(t_me*) { return 1; }

// ---------------------------------------------------------------- reports

u16 lk8_MccReport(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 type = m->v_attrib1;
  lk6_ClearOneContext(CT_CURRENT, 0);
  SoundAndLight(type, 0);
  const char* s = Text(m->v_attrib4);
  DisplayReport(type, s, EXIT_ICON, 0);
  ReportType = type;
  // Only the pointer is kept, so a text from the edit buffer changes with the buffer while the
  // report is up.
  ReportStr = s;
  RtkStopTimer(lk_TimerId(TIMER_ICON));
  // A fifth operand of 4 marks a report that holds its place: it is not given RESTORE_WAIT, and
  // the wait handlers test the same operand before giving way to events.
  Wait(pp_Me, MCC_REPORT_S, m->v_attrib2, m->v_attrib5 != 4);
  return 1;
}

u16 lk8_MccTPresent(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 type = m->v_attrib1;
  lk6_ClearOneContext(CT_CURRENT, 0);
  SoundAndLight(type, 1);
  // Set before drawing, since DisplaySSReport takes no arguments and gets neither type nor text
  // from this call.
  ReportType = type;
  if (type == 7 || type == 8) {
    ReportStr = type == 7 ? pp_Me->p_String : nullptr;
    DisplaySSReport();
    // Type 8 has no time limit: it waits in the confirmation state for a key of its filter, and no
    // display timer is started.
    if (type == 8) {
      pp_Me->v_KeyFilter = 0x0303;
      pp_Me->v_State = MCC_CONFIRM_S;
      pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
      return 1;
    }
    Wait(pp_Me, MCC_REPORT_S, m->v_attrib2, true);
    return 1;
  }
  const char* s = BufferString();
  if (s == nullptr) return Next(pp_Me);
  DisplayReport(type, s, EXIT_ICON, 0);
  ReportStr = s;
  Wait(pp_Me, MCC_REPORT_S, m->v_attrib2, true);
  return 1;
}

// A title and up to two lines (edit-buffer entries 1 and 2).
u16 lk8_MccReportMore(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const u8 type = m->v_attrib1;
  lk6_ClearOneContext(CT_CURRENT, 0);
  // Bit 15 of the second operand makes the report silent; lk8_MccReportM tests the same bit before
  // stopping melodies.
  SoundAndLight(type, 2, (m->v_attrib2 & 0x8000) != 0);
  // Both lines are read by moving the buffer's position, which is then put back to entry 1.
  lk3_1SetEditBufferPosition(1);
  const char* s1 = BufferString();
  lk3_1SetEditBufferPosition(2);
  const char* s2 = BufferString();
  lk3_1SetEditBufferPosition(1);
  RtkStopTimer(lk_TimerId(TIMER_ICON));
  ReportType = type;
  const char* title = m->v_attrib4 != 0 ? lk_get_text(m->v_attrib4) : nullptr;
  // A title alone is drawn as a plain report and waits in MCC_REPORT_S; with at least one line, or
  // without a title, the wait is MCC_REPORT_M.
  if (title != nullptr && s1 == nullptr && s2 == nullptr) {
    DisplayReport(type, title, EXIT_ICON, 0);
    ReportStr = title;
    Wait(pp_Me, MCC_REPORT_S, m->v_attrib2, m->v_attrib5 != 4);
    return 1;
  }
  DisplayReportMore(type, title, s1, s2, 0);
  ReportStr = title;
  ReportStr2 = s1;
  ReportStr3 = s2;
  Wait(pp_Me, MCC_REPORT_M, m->v_attrib2, m->v_attrib5 != 4);
  return 1;
}

// The report wait of MCC_REPORT_MORE: as MCC_REPORT_S, but ends with the
// script state cleared and the title's sliding stopped, and stops the ringer
// when closed in a call.
u16 lk8_MccReportM(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // A held report stays up through calls and other indications, but an alarm still ends it.
  const bool hold = m->v_attrib5 == 4;
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
    ClearStrings();
    pp_Me->v_State = MCC_ZERO_S;
    // Set only when the time runs out; closing by key leaves the value that Wait chose.
    pp_Me->v_MsgToBeRestored = RESTORE_ENDED;
    return Next(pp_Me);
  }
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    // Only End and the right soft key close the report; other keys give the error tone and the
    // timer runs on.
    if (k != LK_K_END && k != LK_K_RSOFT) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    if (InCall()) hmel1_21SendStopMessage(0, 1);
    // A report with bit 15 set started no sound, so melodies and vibration running for something
    // else are left alone.
    if ((m->v_attrib2 & 0x8000) == 0) {
      // Melodies go on only when there is a call and cal4_3IsCallInState(4) holds.
      if (!InCall() || !cal4_3IsCallInState(4)) lk_StopAllMelodies();
      mmi_vib_on_flag = 0;
      RtkStopTimer(lk_TimerId(TIMER_VIB_MEL_ONCE));
    }
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
    ClearStrings();
    pp_Me->v_State = MCC_ZERO_S;
    generate_key_tone(OK_TONE);
    return Next(pp_Me);
  }
  if (IsOp(APPI_EDP_KEY_RELEASED_IND)) {
    if (InCall()) return 2;
    if (FolderCloseId != 0 && InStk() && m->v_attrib3 == 12 && hold) return Next(pp_Me);
    return 1;
  }
  if (IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND)) {
    lk6_0StoreContext(2, 1);
    ReportStr2 = ReportStr3 = nullptr;
    return ResetAndClear();
  }
  // Tested ahead of the general indications below, because call events store the context only in a
  // toolkit session while the others store it each time.
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND) ||
      IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    if (hold) return Keep();
    if (InStk()) lk6_0StoreContext(2, 1);
    // ResetAndClear clears only the type and first string, so the two extra lines are dropped
    // here.
    ReportStr2 = ReportStr3 = nullptr;
    return ResetAndClear();
  }
  if (IsInd()) {
    if (hold) return Keep();
    lk6_0StoreContext(2, 1);
    ReportStr2 = ReportStr3 = nullptr;
    return ResetAndClear();
  }
  return Keep();
}

// Follows the same course as lk8_MccReportM for a single text, without the title's sliding timer
// or the two extra lines to clear.
u16 lk8_MccReportS(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  const bool hold = m->v_attrib5 == 4;
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_DISPLAY)) return 1;
    ClearReport();
    pp_Me->v_MsgToBeRestored = RESTORE_ENDED;
    return Next(pp_Me);
  }
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (k != LK_K_END && k != LK_K_RSOFT) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    if ((m->v_attrib2 & 0x8000) == 0) {
      if (!InCall() || !cal4_3IsCallInState(4)) lk_StopAllMelodies();
      mmi_vib_on_flag = 0;
      RtkStopTimer(lk_TimerId(TIMER_VIB_MEL_ONCE));
    }
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    ClearReport();
    generate_key_tone(OK_TONE);
    return Next(pp_Me);
  }
  if (IsOp(APPI_EDP_KEY_RELEASED_IND)) {
    // A key release matters only for a held toolkit report with a third operand of 12 and the
    // folder closed; otherwise it is consumed, even during a call.
    if (FolderCloseId != 0 && InStk() && m->v_attrib3 == 12 && hold) return InCall() ? 2 : Next(pp_Me);
    return 1;
  }
  if (IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND)) {
    lk6_0StoreContext(2, 1);
    return ResetAndClear();
  }
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND) ||
      IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    if (hold) return Keep();
    if (InStk()) lk6_0StoreContext(2, 1);
    return ResetAndClear();
  }
  // Must come before the general test, which would close the report on a battery status.
  if (IsOp(lkop::APPI_PAP_BAT_FIELD_STATUS_IND) && (gs_look.v_flag & 0x80) != 0) return 1;
  if (IsInd()) {
    if (hold) return Keep();
    lk6_0StoreContext(2, 1);
    return ResetAndClear();
  }
  return Keep();
}

u16 lk8_MccNotice(t_me* pp_Me) {
  DisplayNotice(pp_Me->p_mcc->v_attrib1, Text(pp_Me->p_mcc->v_attrib3));
  return Next(pp_Me);
}

u16 lk8_MccStaticReport(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // Values 1 and 2 start the animated report; any other value stops the one of the same type.
  if (m->v_attrib4 == 1 || m->v_attrib4 == 2) StartStaticReport(m->v_attrib1, Text(m->v_attrib3));
  else StopStaticReport(m->v_attrib1);
  return Next(pp_Me);
}

// ---------------------------------------------------------------- confirmations

u8 lk8_ConfirmExitIcon(u8 vp_Slot, u16 vp_Label) {
  // Slot 22 has a rule of its own: label 11 is the exit icon in other slots but stays text here,
  // where only 44 gives the icon.
  if (vp_Slot == CONFIRM_SLOT) return vp_Label == EXIT_LABEL_SLOT22 ? u8{EXIT_ICON} : u8{0};
  for (u16 k : ka_ExitLabels)
    if (k == vp_Label) return EXIT_ICON;
  return 0;
}

u16 lk8_MccConfirm(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  lk6_ClearOneContext(CT_CURRENT, 0);
  const char* title = lk_get_text(TXT_CONFIRM);
  const char* left = lk_get_sofk(m->v_attrib2);
  const char* right = nullptr;
  // The icon is settled first and the text fetched only without one, so the right key gets one or
  // the other.
  const u8 right_icon = lk8_ConfirmExitIcon(m->v_attrib1, m->v_attrib3);
  if (right_icon == 0) right = lk_get_sofk(m->v_attrib3);
  Reg_Draw_Confirm(4, title, left, 0, right, right_icon, Text(m->v_attrib4), 1);
  pp_Me->v_KeyFilter = m->v_attrib5;
  pp_Me->v_State = MCC_CONFIRM_S;
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  // A toolkit question waits for the user only so long (no response).
  if (m->v_attrib1 == SG_ST && (gs_look.v_flag & LK_FLAG_STK_SESSION) != 0)
    RtkStartTimer(lk_TimerId(TIMER_STK_NO_RESP), LK_MMI_TASK, STK_CONFIRM_TICKS, RTK_TIMER_ONE_SHOT, 131);
  return 1;
}

u16 lk8_MccSetConfirm(t_me* pp_Me) {
  // Only sets up the wait: nothing is drawn and no toolkit time limit is started.
  pp_Me->v_KeyFilter = pp_Me->p_mcc->v_attrib2;
  pp_Me->v_State = MCC_CONFIRM_S;
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  return 1;
}

u16 lk8_MccConfirmS(t_me* pp_Me) {
  if (M().v_IsTimer) {
    if (!IsTimer(TIMER_STK_NO_RESP)) return 1;
    // The script reads the timer as no key.
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    // Keys outside the filter, the volume keys included, are refused here and the question stays.
    if (!lk2_33key_in_filter(k, M().v_DigitValue, pp_Me->v_KeyFilter, 0, M().v_TypeOfPress)) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    // While a melody plays, the volume keys change its level and leave the question open. Up stops
    // at 5, and Down does not go below 1.
    if (k == LK_K_VOL_UP || k == LK_K_VOL_DOWN) {
      if (smafplaying2 == 0) {
        generate_key_tone(ERR_TONE);
        return 1;
      }
      if (k == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
      if (k == LK_K_VOL_DOWN && mel_vol > 1) --mel_vol;
      // The remainder keeps the index between 0 and 5 whatever mel_vol holds.
      hmel1_SetMultiPolyMelodyVolume(MelodyLevel[mel_vol % 6]);
      return 1;
    }
    generate_key_tone(OK_TONE);
    // Stopped before the script goes on, or the no-response timer could fire during a later
    // instruction.
    RtkStopTimer(lk_TimerId(TIMER_STK_NO_RESP));
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  const bool irda = smtp0_IsIrdaInConfirmState();
  // The script is reset without storing the context, unlike the disconnect case below.
  if (IsOp(lknav::APPI_NET_REGISTRATION_IND) || IsOp(MOBI_MIS_DESACTIVATE_IND) ||
      (irda && IsOp(lknav::MAPI_IRMC_INBOX_OBJECT_IND))) {
    lk2_ResetScript();
    return 2;
  }
  if (irda && IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    lk6_0StoreContext(1, 1);
    lk2_ResetScript();
    return 2;
  }
  // Silences melodies when the count is exactly 1, then yields as for the other indications.
  if (IsOp(lkop::APPI_NET_NO_REGISTRATION_IND) && gv_Count_NoRegi_IND == 1) {
    lk_StopAllMelodies();
    return lk8_Yield();
  }
  if (IsInd()) return lk8_Yield();
  return Keep();
}
