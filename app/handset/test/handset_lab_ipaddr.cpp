#include "handset_lab_ipaddr.h"

#include "ipstack.h"

u32 LabIpStackAddress(u16 instance) { return _bsd_GetIpAddress(instance); }
