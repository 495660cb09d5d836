// The session scheduler until it is built: no session is ever active.
#include "mmssm.h"

u8 mmssm2_20SemGetNumSessionActivate() { return 0; }
