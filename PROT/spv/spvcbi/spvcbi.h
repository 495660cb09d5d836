// Cell-broadcast supervisor, process SPB (40): what other processes use.
#pragma once

#include "rtkgener.h"

// Set by the phonebook supervisor when a different SIM is inserted.
extern u8 gv_FlagNewSIM;
