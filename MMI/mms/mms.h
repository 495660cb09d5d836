// Messaging applications: the counters of voice clips, MMS pictures and
// melodies, cleared by the file helpers when their directory is empty.
#pragma once

#include "rtkgener.h"

extern u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;
