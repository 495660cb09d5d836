// The session scheduler until it is built: no session is ever active.
#include "mmssm.h"

u8 mmssm2_20SemGetNumSessionActivate() { return 0; }
u8 mmssm2_2GetSessionListStatus(u32, t_MmsSmSessionList*) { return 0; }
void mmssm2_43SemCancelSessionReq(u8, u8, u32) {}
