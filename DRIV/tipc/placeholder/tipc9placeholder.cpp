// The processor link until it is built: there is no master; every field of
// the shared-memory record reads 0.
#include "tipc.h"

void dpram_send_BDCause(u32) {}
u8 Tipc7_21GetStartType() { return 0; }
u8 Tipc7_23GetRamumpOn() { return 0; }
u32 Tipc7_25GetBDCause() { return 0; }
u8 Tipc7_27GetJackInitState() { return 0; }
void Tipc10_SetCalCheck() {}

// The shared security record, in RAM of its own until the link maps it.
namespace {
tipc_SecInitSharedMemory_t gs_SecInitSharedMemory;
}  // namespace
tipc_SecInitSharedMemory_t* p_TipcSecInitSharedMemory = &gs_SecInitSharedMemory;

void dpram_send_SIM_NO(u8) {}
void tipc_19Set_SlaveIMSI_Read(u8) {}
void tipc_04GetSlaveImsiMccMnc() {}
bool tipc_20_SetSlaveImsiWriteFalse() { return false; }
void Set_SaveReconfValue() {}
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
