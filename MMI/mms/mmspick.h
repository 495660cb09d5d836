// The MMS editor's recipient pick: v_MmsPhonebook is set before it opens
// the phonebook; the picked name and number or e-mail come back.
#pragma once

#include "rtkgener.h"

typedef struct st_MmsPhonebook {
  u8 v_MmsPhonebook;
  char a_MmsPhonebookName[51];
  char a_MmsPhonebookPhoneNum[51];
} t_MmsPhonebook;
extern t_MmsPhonebook gs_MmsPhonebook;
