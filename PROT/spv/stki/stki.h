// SIM toolkit, process STK (54): what other processes read of it.
#pragma once

#include "rtkgener.h"

// The GSM 11.14 terminal profile the handset sends the card.
typedef struct st_stk_Profile {
  u8 a_Profile[16];
} t_stk_Profile;
extern t_stk_Profile s_stk_Profile;
