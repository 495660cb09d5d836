// Melody until it is built: nothing plays.
#include "melody.h"

void hmel1_11SendMelodyParameters() {}
u8 hmel1_97GetMelCallState() { return 0; }
