// Weak placeholder of the state listed in hau9absent.h.
#include "hau9absent.h"

__attribute__((weak)) u8 smafplaying2;
