// Pending: setup values of the parameter store that other drivers read as
// variables. They stay 0 until the store fills them from their blocks.
#include "hfda.h"

u32 s_hee_Features1;
u8 v_hee_CRTP_SleepMode;
