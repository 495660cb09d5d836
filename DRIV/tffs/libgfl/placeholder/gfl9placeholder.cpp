// The generic file layer until it is built.
#include "gfl.h"

void gfl00_01Initialisations() {}
