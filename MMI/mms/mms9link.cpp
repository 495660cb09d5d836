// The MMS module's side of the master's MMS messages, until its Part is
// built: no message process has an IPC code, the master's messages and
// data are not taken, its settings are not kept.
#include "mms.h"

bool gb_MmsDpram;
u16 mms18_71MsgProcessToIpcMsg(u16) { return 0; }
u8 mms18_73IpcMsgToModule(u16, u16, u16, u16, u32, const u8*) { return 0; }
void mms18_221SetMsgProfile(u16, u16, const char*, const char*, const u8*, const char*, const char*, const u8*, u8) {}
void mms18_223SetSendingOption(u8, u8, u8, u8, u8, u8) {}
void mms18_225SetRetrievingOption(u8, u8, u8, u8, u8) {}
