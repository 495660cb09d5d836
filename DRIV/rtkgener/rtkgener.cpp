#include "rtkgener.h"

#include <cstdlib>

u32 rtk_PtrToU32(const void* pp_Ptr) {
  uintptr_t vl_Address = reinterpret_cast<uintptr_t>(pp_Ptr);
  if (vl_Address > 0xFFFFFFFFu) {
    std::abort();
  }
  return static_cast<u32>(vl_Address);
}
