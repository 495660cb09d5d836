// The handset's IP stack as the lab tests reach it, in a file of its own:
// the IP stack's header and the PPP server's internal one name the same
// protocol constants. The calls that act run on the firmware's processor
// in a task (LabInMmsTask), the readers between the processor's runs.
#pragma once

#include <string>

#include "rtke.h"

u32 LabIpStackAddress(u16 instance);

// Has fn(arg) run in the MMS task as the controller's free-function request
// runs it (sent from an injected function). The stack's calls wait on its
// mutexes as an application's do; an injected function is an interrupt,
// and a mutex held by a task there is a blocking kernel error.
void LabInMmsTask(void (*fn)(void*), void* arg);

// A TCP socket of the instance connecting to address:port (host order):
// its handle, or -1 with the socket error in *error.
s32 LabSocketConnect(u16 instance, u32 address, u16 port, s32* error);
// Its TCP state (6 established), 0xFF when it is gone.
u8 LabSocketState(s32 socket);
// Octets taken for sending, octets read (0 when none waits).
u32 LabSocketSend(s32 socket, const u8* data, u32 length);
u32 LabSocketRecv(s32 socket, u8* buffer, u32 size);
// The write side shut (a FIN after the data), then the socket destroyed.
void LabSocketShutdown(s32 socket);
void LabSocketDestroy(s32 socket);
// A name query of the instance on its DNS server: the request id (0-4)
// whose answer comes as DNR_NOTIFICATION_IND, or the resolver's result.
s32 LabResolve(const char* name, u16 instance);
t_OperationType LabDnrNotificationOp();
// From now on a blocking report prints the host's call stack (stderr)
// before its treatment.
void LabTraceBlockingReports();
// The stack's counters and its uplink pool state, for a failure's message.
std::string LabIpStackState();
