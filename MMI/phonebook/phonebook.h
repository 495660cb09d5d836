// Phonebook application: the size of the phone-memory phonebook.
#pragma once

#include "rtkgener.h"

extern u16 SMPBTotalRecord;  // records of the phone-memory phonebook

// Clears the call-log records the MMI keeps (a different SIM is in).
void dir_CallLogDelete();
// Converts a name in place: alphabet 2 (application UCS2 form, any SIM
// header) to zero-ended UTF-8, otherwise GSM text to the display's
// characters. The buffer holds 3 bytes per character and the 0.
void DecodeSimData(char* pp_Name, u8 vp_Alphabet);
