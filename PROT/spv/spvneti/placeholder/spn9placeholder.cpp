// The network supervisor until it is built: no network visited.
#include "spvneti.h"

u16 spn1_141GetVisitedMcc() { return 0xFFFF; }
u8 v_spn_CurrRegState;
