// RLC uplink until it is built: it holds no frame and reads no
// acknowledgement.
#include "rlu.h"

bool rlu21_36IsBufferEmpty() { return true; }

void rlu26_00AnalysePacketUplinkAckNack(const u8*, u16, u8) {}
