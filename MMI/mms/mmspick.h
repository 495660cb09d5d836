// The MMS editor's recipient pick: v_MmsPhonebook is set before it opens
// the phonebook; the picked name and number or e-mail come back.
#pragma once

#include "rtkgener.h"

typedef struct st_MmsPhonebook {
  bool v_MmsPhonebook;
  char a_MmsPhonebookName[52];
  char a_MmsPhonebookPhoneNum[52];
} t_MmsPhonebook;
extern t_MmsPhonebook gs_MmsPhonebook;
