// The router until it is built: no table to sort.
#include "rapi.h"

void rap1_7Init() {}
