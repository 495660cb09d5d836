// The test card with advice of charge: the default card with ACM 10,
// ACMmax 100, the price "EUR" at 0.5 a unit (EPPU 5, exponent -1), the
// service allocated and activated, and line 1's own number named "Office".
#pragma once

#include "hostsim.h"

namespace aoccard {

inline bool Profile(hostsim::SimProfile* pp_Out, hostsim::ProfileError* pp_Err) {
  return hostsim::DefaultProfileWith({{"record 1 00 00 00", "record 1 00 00 0A"},
                                      {"data 00 00 00", "data 00 00 64"},
                                      {"data FF FF FF 00 00", "data 45 55 52 00 35"},
                                      {"ef 7F10/6F40 linear 2x30 read=CHV1 update=CHV1",
                                       "ef 7F10/6F40 linear 2x30 read=CHV1 update=CHV1\n"
                                       "record 1 4F6666696365FFFFFFFFFFFFFFFFFFFF 0791 4477581007F1FFFFFFFF FF FF"}},
                                     *pp_Out, *pp_Err) &&
         hostsim::SetSimService(*pp_Out, 5, true);
}

}  // namespace aoccard
