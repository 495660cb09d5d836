// Engine components not built yet. Each entry goes when its component's
// module lands: until then it starts and stops with nothing to do, and a
// command routed to it is refused with V3_ENotSupported.
#include "dal0int.h"

// Transaction manager.
V3_ESTATUS TM_Initialize() { return V3_ENoError; }
V3_ESTATUS TM_CloseDown() { return V3_ENoError; }
V3_ESTATUS TM_RouteNetworkEvent(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENotSupported; }
MBool TM_IsProcessingMessage(u32) { return MFalse; }
// MM1.
V3_ESTATUS MM1_Initialize() { return V3_ENoError; }
void MM1_Uninitialize() {}
V3_ESTATUS MM1_EventHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENotSupported; }
// Network interface.
V3_ESTATUS Q7_InterfaceInitialise() { return V3_ENoError; }
void Q7_InterfaceUninitialise() {}
V3_ESTATUS TKInterface_EvtHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENotSupported; }
// Event/view manager.
V3_ESTATUS EV_EventHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENotSupported; }
