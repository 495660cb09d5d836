// The messaging applications until they are built: the counters alone.
#include "mms.h"

u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;
