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
