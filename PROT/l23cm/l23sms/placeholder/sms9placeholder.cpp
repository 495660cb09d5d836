// SMS entity until it is built: no transaction runs, so no received CP
// message belongs to one and the mobile-terminated side never waits.
#include "smse.h"

u8 v_sms_mtwtack_flag;

u8 sm03_04DataCheck(u8) { return 0; }
u8 sm03_14Test(u8 vp_Kind) { return vp_Kind == 26 ? v_sms_mtwtack_flag : 0; }
