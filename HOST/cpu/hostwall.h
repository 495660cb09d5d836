// The wall clock as the processor model's real-time mode maps it onto the
// virtual clock, for stand-ins that stamp outside input with the time it
// arrived (a datagram's receive time).
#pragma once

#include "rtkgener.h"

// The virtual time that stands for the wall-clock instant vp_RealtimeNs
// (CLOCK_REALTIME, ns): in real-time mode on the mapping the clock paces
// itself by (it may lie ahead of the clock's reading while firmware code
// runs, or before it), in fast mode the clock's reading.
u64 hostcpu_VirtualAtRealtime(s64 vp_RealtimeNs);
