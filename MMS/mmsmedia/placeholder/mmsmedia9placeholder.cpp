// The MMS media process until it is built: nothing is played.
#include "mmsmedia.h"

void mmsmedia3_PlaySmafMelody(u8, const u8*, u32, u8) {}
