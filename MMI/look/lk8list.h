// List instructions: the one-line list of a script's t_LookList and the
// display list built by the script, with their waits and melody previews.
#pragma once

#include "look.h"
#include "sec.h"  // gv_PrivacyAll: the privacy bits the pre-read check list shows

u16 lk8_MccList(t_me* pp_Me);
u16 lk8_MccListS(t_me* pp_Me);
u16 lk8_MccSetList(t_me* pp_Me);
u16 lk8_MccCreateList(t_me* pp_Me);
u16 lk8_MccAddList(t_me* pp_Me);
u16 lk8_MccSetCurList(t_me* pp_Me);
u16 lk8_MccTransfCurList(t_me* pp_Me);
u16 lk8_MccReleaseList(t_me* pp_Me);
u16 lk8_MccDispList(t_me* pp_Me);
u16 lk8_MccNavigList(t_me* pp_Me);  // NAVIG_LIST_NUMBER, _RADIO, _CHECK

// The long list (DspLongList) and its wait; the look-up of the message
// boxes' sender names (lk8long.cpp).
enum : u16 { LK_NO_SEARCH = 0xFFFF };
enum : u32 { LK_GD_NO_SEARCH_WINDOW = 0x86021E03u };  // a SIM read answer after the look-up ended
// Look-up window as box entries: start, end (repeated); LK_NO_SEARCH: none.
extern u16 InboxSearchEndIndex[4];
extern u16 SmsListMoveEvent;  // the key whose move waits for the names
// An iMelody previewed last in a melody long list, and the level kept for it.
extern bool mmi_is_prev_imelody;
extern u8 mmi_imelody_level_updown;
u16 lk8_MccLongList(t_me* pp_Me);
u16 lk8_MccLongListS(t_me* pp_Me);  // LONG_LIST_S, _SMS_INBOX_S, _SMS_OUTBOX_S
u16 lk8_HandlePhonebookReadCnfErr(t_me* pp_Me);
