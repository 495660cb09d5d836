// The serial data link until it is built: no driver to activate.
#include "dsl.h"

void dsl0_9ActivatedDriver() {}
void dsl0_8DeactivatedDriver() {}
