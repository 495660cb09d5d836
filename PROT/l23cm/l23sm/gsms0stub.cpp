// The GPRS SMS process: short messages over GPRS are carried by the SMS
// entity, so this process starts nothing and its one row does nothing.
#include "sm.h"

const t_OperationDescriptor s_gsms_Idle[] = {{{nullptr}, nullptr, RTK_OP_DEFAULT}};

void gsms0_00Init() {}
