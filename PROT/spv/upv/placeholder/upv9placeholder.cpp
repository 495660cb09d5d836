// Supervisor utilities until they are built: the block release that layer 1
// uses.
#include "upvi.h"

#include "rtke.h"

void upv0_22FreeBuffer(void** pp_Pointer) {
  if (pp_Pointer == nullptr || *pp_Pointer == nullptr) return;
  RtkReleaseMemory(*pp_Pointer);
  *pp_Pointer = nullptr;
}
