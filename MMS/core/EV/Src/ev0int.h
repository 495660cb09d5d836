// Internal declarations of the event/view manager.
#pragma once

#include "evextract.h"
#include "mmsdevice.h"

// Entries of a text object array are allocated this many at a time.
enum : u16 { EV_TEXT_OBJ_BLOCK = 16 };
// A recognised object of this many characters or more has the rest of its
// digit run skipped.
enum : u16 { EV_MAX_NUMBER_CHARS = 40 };
