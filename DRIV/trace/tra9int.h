// Trace module's own pieces shared between its files.
#pragma once

#include "kid.h"

// Completion of a transfer on UART1 (DMA interrupt).
t_kidError tra9_WhenDone(t_IORB* pp_Iorb);
// Arms the receive chain on UART1.
void tra9_StartReceive();
// Treats one received frame: a 4-byte header and its message with the
// checksum (length + 1 bytes). Exposed for the fuzz target.
void tra9_TreatReceived(const u8* pp_Header, const u8* pp_Message);
