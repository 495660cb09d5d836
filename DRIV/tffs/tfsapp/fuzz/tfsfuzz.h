// Fuzz targets of the application file helpers: names from outside (file
// names of messages and directory entries read back from flash) made into
// paths and sorted lists. Each returns 0; a broken invariant aborts.
#pragma once

#include <cstddef>

#include "rtkgener.h"

// Lines of the input are names: 8-bit, then as UCS-2 (pairs of bytes).
int tfs_FuzzNames(const u8* pp_Data, size_t vp_Size);
