// The benchmarks' booted handset: powered on with a card, the display lit,
// every message seen by a watch function, and run until the MMI is in its
// operational state with the greeting over, e.g.
//
//   std::unique_ptr<harness::Handset> h;
//   if (!benchboot::BootToOperational(card.get(), Watch, &h)) state.SkipWithError("boot");
#pragma once

#include <memory>

#include "acc.h"
#include "din0state.h"
#include "harness.h"
#include "hostsim.h"
#include "look.h"
#include "rtkproc.h"
#include "sec.h"

namespace benchboot {

// False when the handset did not power on, bring its card up or reach the
// operational state within a minute of virtual time each.
inline bool BootToOperational(hostsim::SimCard* pp_Card, void (*pp_Watch)(t_MsgHeader*),
                              std::unique_ptr<harness::Handset>* pp_Handset) {
  constexpr u64 kSecond = 1'000'000'000ull;
  harness::Options o;
  o.sim_card = pp_Card;
  *pp_Handset = std::make_unique<harness::Handset>(o);
  harness::Handset& h = **pp_Handset;
  if (!h.PowerOn()) return false;
  static void (*s_Watch)(t_MsgHeader*);
  s_Watch = pp_Watch;
  h.Inject([] {
    v_din_LcdState = 1;
    p_RtkProcessTracePoint2 = s_Watch;
  });
  if (!h.RunUntil([] { return gv_Pin1Status == SEC_DISABLED; }, 60 * kSecond)) return false;
  h.Inject([] {
    GreetingStartId = 1;
    lk2_12start_menu_edit_fsm(mcc_acc_pin_status_check, nullptr);
  });
  if (!h.RunUntil([] { return gs_look.v_State == MMI_STATE_OPERATIONAL; }, 60 * kSecond)) return false;
  h.RunFor(3 * kSecond);
  return true;
}

}  // namespace benchboot
