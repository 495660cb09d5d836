// Phonebook application: the size of the phone-memory phonebook.
#pragma once

#include "rtkgener.h"

extern u16 SMPBTotalRecord;  // records of the phone-memory phonebook
