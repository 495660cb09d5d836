// Pending: entry points of the file system that other modules call before
// their Parts are built here.
#include "tffs.h"

void InitFFS() {}
