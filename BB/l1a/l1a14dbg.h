// Text tables of the engineering getters: the last entry of each is the
// text of an unknown value.
#pragma once

#include "l1aint.h"

enum : u8 { L1A_MODE_TEXTS = 9, L1A_EVENT_TEXTS = 12, L1A_CHANNEL_TEXTS = 12 };
enum : u8 {
  L1A_TXT_SIO = 0, L1A_TXT_FR = 1, L1A_TXT_EFR = 2, L1A_TXT_AMR = 3, L1A_TXT_HR = 4, L1A_TXT_AHR = 5,
  L1A_TXT_D24 = 6, L1A_TXT_D48 = 7, L1A_TXT_D96 = 8, L1A_TXT_SD4 = 9, L1A_TXT_SD8 = 10, L1A_TXT_NA = 11,
};
extern const char* const a_l1a_ModeText[L1A_MODE_TEXTS];
extern const char* const a_l1a_EventText[L1A_EVENT_TEXTS];
extern const char* const a_l1a_ChannelText[L1A_CHANNEL_TEXTS];
