// The device layer's functions that are not built yet: the one list of
// them. Each gives the engine the least answer. Each function that lands in
// its own file leaves this list.
#include "mmsdal.h"
#include "mmsglobals.h"

// The slide title waits for the MMS screens' arrow title and page soft keys.
V3_ESTATUS DeviceSetTitle(const EV_S_TITLE_INFO*) { return V3_ENoError; }
