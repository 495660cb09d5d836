/*
 * Runs two one-shot developer checks at times read from the environment. Load fills in the times,
 * OnDispatch raises the assertion screen inside the receiving task, and Poll injects the trace
 * script and does the printing. OnDispatch and Poll share file-level state: a time is stored
 * first, then its flag is set, and Poll clears the flag as it reports.
 */
#include "devhooks.h"

#include <cstdio>
#include <cstdlib>

#include "hostcpu.h"
#include "look.h"
#include "rtke.h"

namespace runner {
namespace {

constexpr u64 k_Never = ~0ull;
u64 g_TraceAt = k_Never;
u64 g_AssertAt = k_Never;
// Set on the firmware's processor, printed by Poll.
volatile bool g_Held, g_Released;
u64 g_HeldAt, g_ReleasedAt;

const char k_Assertion[] = "ASSERTION failed\n(FW_MMI_ASSERT)\n:File:devhooks.cpp[0]\n";
const char k_Format[] = "script trace %d %d %d %d";
// The format string travels in the entry's pointer field, hence the cast; MCC_EXIT ends the
// script.
const t_mcc k_Trace[] = {{MCC_TRACE, 1, 2, 3, 4, reinterpret_cast<const t_mcc*>(k_Format), PROCESS_MMI},
                         {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};

// An unset or empty variable leaves *pp_At alone, so the hook stays off. "2.5" gives 2500000000
// ns, and the limit of 1e6 s gives 1e15 ns, which fits a u64.
bool Seconds(const char* pp_Name, u64* pp_At, std::string* pp_Error) {
  const char* v = std::getenv(pp_Name);
  if (v == nullptr || *v == 0) return true;
  char* end = nullptr;
  const double s = std::strtod(v, &end);
  if (*end != 0 || s < 0 || s > 1e6) {
    *pp_Error = std::string(pp_Name) + "=" + v + ": not a number of seconds";
    return false;
  }
  *pp_At = static_cast<u64>(s * 1e9);
  return true;
}

u8 Receiver(const t_RtkObject* o) {
  if (o->v_TypeOfObj == RTK_OBJ_MESSAGE && o->u_ReceivedObj.p_MessageAddress != nullptr)
    return rtk_IdentityProcess(o->u_ReceivedObj.p_MessageAddress->s_Receiver);
  // A timer object has no message header; its process is taken from bits 16 to 23 of the ID, so
  // 0x00120003 gives 0x12.
  if (o->v_TypeOfObj == RTK_OBJ_TIMER) return static_cast<u8>(o->u_ReceivedObj.v_TimerID >> 16);
  return 0xFF;
}

}  // namespace

bool DevHooks::Load(std::string* pp_Error) {
  return Seconds("FW_SCRIPT_TRACE", &g_TraceAt, pp_Error) && Seconds("FW_MMI_ASSERT", &g_AssertAt, pp_Error);
}

void DevHooks::OnDispatch(const t_RtkObject* pp_Object) {
  if (g_AssertAt == k_Never || hostcpu_Now() < g_AssertAt || Receiver(pp_Object) != PROCESS_MMI) return;
  // Disarmed before the screen goes up, so objects dispatched to the MMI during or after the hold
  // do not raise it again.
  g_AssertAt = k_Never;
  g_HeldAt = hostcpu_Now();
  g_Held = true;
  lk_assert_display(k_Assertion);
  g_ReleasedAt = hostcpu_Now();
  g_Released = true;
}

void DevHooks::Poll(harness::Handset& rp_Handset) {
  if (g_TraceAt != k_Never && rp_Handset.Now() >= g_TraceAt) {
    g_TraceAt = k_Never;
    rp_Handset.Inject([] { lk2_12start_menu_edit_fsm(k_Trace, nullptr); });
    std::printf("script trace: run at %.3f s virtual\n", rp_Handset.Now() / 1e9);
    std::fflush(stdout);
  }
  if (g_Held) {
    g_Held = false;
    std::string vl_Text = k_Assertion;
    for (char& c : vl_Text) c = c == '\n' ? ' ' : c;
    std::printf("assertion screen: holding the MMI's task from %.3f s virtual: %s\n", g_HeldAt / 1e9, vl_Text.c_str());
    std::fflush(stdout);
  }
  if (g_Released) {
    g_Released = false;
    std::printf("assertion screen: released by a key at %.3f s virtual\n", g_ReleasedAt / 1e9);
    std::fflush(stdout);
  }
}

}  // namespace runner
