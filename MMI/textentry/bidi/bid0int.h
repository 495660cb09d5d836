// Inside the bidirectional classes: the generated class table.
#pragma once

#include "bidi.h"

// Block of a high byte, then the class of the low byte in that block.
extern const u8 a_bid_ClassBlock[256];
extern const u8 a_bid_Classes[][256];
extern const u16 BID_NB_CLASS_BLOCKS;
