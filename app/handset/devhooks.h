// The runner's developer hooks, switched on by the environment (checks of
// things no key or cell reaches):
//   FW_SCRIPT_TRACE=S  at S virtual seconds a script's MCC_TRACE runs at the
//                      MMI's level ("script trace %d %d %d %d", 1 2 3 4)
//   FW_MMI_ASSERT=S    the MMI's task fails an assertion at the first object
//                      it takes from S virtual seconds on (the assertion
//                      screen holds it until a key)
#pragma once

#include <string>

#include "harness.h"
#include "rtke.h"

namespace runner {

class DevHooks {
 public:
  // Reads the switches; false (and why) on a value that is no number.
  bool Load(std::string* pp_Error);
  // Between runs of the handset: starts what is due, prints what happened.
  void Poll(harness::Handset& rp_Handset);
  // In the dispatch of every object (the receiving task).
  void OnDispatch(const t_RtkObject* pp_Object);
};

}  // namespace runner
