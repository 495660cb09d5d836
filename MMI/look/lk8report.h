// Text, report and confirmation instructions: positioned texts, pop-up
// reports with their sound and light, notices, animated reports and
// confirmations, with their waits.
#pragma once

#include "look.h"

// The report shown: its type and text (0 when none).
extern u8 ReportType;
extern const char* ReportStr;
extern const char* ReportStr2, *ReportStr3;  // the lines of a report with more (0 when none)
extern u8 gv_MultiPageSoundOn;  // the next multi-page report plays its tone

// The positioned text's format: centring dropped when the text is wider
// than its box (x < 64: the same margin both sides); the box's width.
u16 lk8_PresentPosFormat(s16 x, u16 vp_Format, u8 vp_Font, const char* s, s16* pp_Width);
// The confirmation's right label as the exit icon (13) or as text (0).
u8 lk8_ConfirmExitIcon(u8 vp_Slot, u16 vp_Label);

u16 lk8_MccPresent(t_me* pp_Me);  // PRESENT, PRESENTINVALID
u16 lk8_MccPresentPos(t_me* pp_Me);  // PRESENTPOS, PRESENTPOS1, INVALID_PRESENTPOS, PRESENTPOS_WAP
u16 lk8_MccReport(t_me* pp_Me);
u16 lk8_MccTPresent(t_me* pp_Me);
u16 lk8_MccReportS(t_me* pp_Me);
u16 lk8_MccReportMore(t_me* pp_Me);
u16 lk8_MccReportM(t_me* pp_Me);
u16 lk8_MccNotice(t_me* pp_Me);
u16 lk8_MccStaticReport(t_me* pp_Me);
u16 lk8_MccConfirm(t_me* pp_Me);
u16 lk8_MccSetConfirm(t_me* pp_Me);
u16 lk8_MccConfirmS(t_me* pp_Me);
u16 lk8_MccConsume(t_me* pp_Me);  // ASPRESENT, ASPRESENT_S, TPRESENT_S
