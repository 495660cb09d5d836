// What both SMS fuzz targets share: a mounted volume "app", the module
// started, and a walk that lists, names and reads every entry.
#pragma once

#include "smsint.h"
#include "spm0int.h"

namespace smsfuzz {
// False when the volume cannot be started.
bool Boot();
// Sorts both lists, takes every entry's name and icons and reads it.
void Walk();
}  // namespace smsfuzz
