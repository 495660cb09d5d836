/*
 * Prints an address that exceeds 32 bits, then aborts the program.
 */
#include "rtkgener.h"

#include <cstdio>
#include <cstdlib>

void rtk_AddressAbove4G(const void* pp_Ptr) {
  std::fprintf(stderr, "rtk: address %p does not fit 32 bits\n", pp_Ptr);
  std::abort();
}
