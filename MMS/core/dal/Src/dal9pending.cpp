// Engine components not built yet. Each entry goes when its component's
// module lands: until then it starts and stops with nothing to do, and a
// command routed to it is refused with V3_ENotSupported.
#include "dal0int.h"

// Event/view manager.
V3_ESTATUS EV_EventHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENotSupported; }
