// Weak placeholders of the state listed in hsc9absent.h.
#include "hsc9absent.h"

__attribute__((weak)) u8 v_MMI_InitCause;
