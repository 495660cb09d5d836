// Call supervisor: call instances, call identities and status lists, and
// the emergency numbers.
#include <cstring>

#include "accessi.h"
#include "rtke.h"
#include "spc.h"

// Holds the table of call instances and answers questions about it: which instance carries a call
// identity, whether a set-up is running, what status each identity has. Identities have no table
// of their own; they are found by scanning v_CallId in p_spc_Call, so one counts as taken once it
// is written there. The emergency list lies beside it: spc0_ResetData puts 112 in entry 0,
// spc_StoreEcc refills the entries after it, and the check and the listing read them.
t_spc_Call* p_spc_Call[SPC_NB_CALLS];
t_spc_Indicators s_spc_Indicators;
u8 a_spc_EmergencyNumber[SPC_NB_EMERGENCY][SPC_EMERGENCY_BCD];

namespace {

enum : u16 { EF_ECC = 39 };
enum : u32 { MCC_454 = 0x454 };
constexpr u8 ka_112[SPC_EMERGENCY_BCD] = {0x11, 0xF2, 0xFF};

// Numbers that count only without a SIM card.
constexpr const char* ka_NoSimNumbers[] = {"000", "08", "110", "118", "119"};

bool Is(const char* pp_Number, const char* pp_Fixed) { return std::strcmp(pp_Number, pp_Fixed) == 0; }

// Entry i of the list as text (empty for an empty entry).
void EntryText(u8 i, char* pp_Text) {
  pp_Text[0] = 0;
  // The 0xFF fill of spc0_ResetData and spc_StoreEcc is what marks an entry as empty.
  if (a_spc_EmergencyNumber[i][0] == 0xFF) return;
  upv3_2BcdToStr(a_spc_EmergencyNumber[i], SPC_EMERGENCY_BCD, pp_Text, SPC_EMERGENCY_TEXT - 1);
}

}  // namespace

void spc0_ResetData() {
  for (t_spc_Call*& c : p_spc_Call) {
    if (c != nullptr) RtkReleaseMemory(c);
    c = nullptr;
  }
  s_spc_Indicators = {};
  s_spc_Indicators.v_SimIncreaseAllowed = 1;
  s_spc_Indicators.v_MptyIndicator = SPC_NO_MPTY_OPERATION;
  std::memset(a_spc_EmergencyNumber, 0xFF, sizeof a_spc_EmergencyNumber);
  std::memcpy(a_spc_EmergencyNumber[0], ka_112, sizeof ka_112);
}

// ---------------------------------------------------------------- emergency numbers

bool spc3_09CheckEmergencyNumber(u8 vp_Process, const t_upv_PhoneNumber* pp_Number, u8 vp_RestrictionCmd) {
  // One byte longer than the field and zeroed, so a number that fills the whole field still ends
  // in a null for strcmp.
  char al_Number[sizeof pp_Number->a_PhoneNumber + 1] = {};
  std::memcpy(al_Number, pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber);
  if (Is(al_Number, "112")) return true;
  if (Is(al_Number, "911")) return vp_Process != PROCESS_STK;
  // A match ends the search either way: with a SIM present, "08" is refused even if the SIM's own
  // list holds it.
  for (const char* n : ka_NoSimNumbers)
    if (Is(al_Number, n)) return acc3_20GetSimConfig() == ACC_SIM_NO_CARD;
  // "999" outside MCC 454 goes on to the SIM's list.
  if (Is(al_Number, "999") && spc3_61CheckCurrentMcc() == MCC_454) return true;
  if (vp_Process == PROCESS_STK || vp_RestrictionCmd == SPC_RESTRICTION_CMD_4 ||
      vp_RestrictionCmd == SPC_RESTRICTION_CMD_8)
    return false;
  if (!upv_AccessGranted(upv1_13TestAllAccessFiles(EF_ECC))) return false;
  // Entry 0 is 112, which has been answered above.
  for (u8 i = 1; i < SPC_NB_EMERGENCY; ++i) {
    char al_Entry[SPC_EMERGENCY_TEXT];
    EntryText(i, al_Entry);
    if (al_Entry[0] != 0 && Is(al_Number, al_Entry)) return true;
  }
  return false;
}

void spc_StoreEcc(const u8* pp_Data, u16 vp_Length) {
  std::memset(a_spc_EmergencyNumber[1], 0xFF, sizeof a_spc_EmergencyNumber - SPC_EMERGENCY_BCD);
  u8 n = 1;
  // Takes whole entries and drops a cut-off tail; the bound on e also keeps n inside the table.
  for (u16 e = 0; e < SPC_NB_EMERGENCY - 1 && (e + 1) * SPC_EMERGENCY_BCD <= vp_Length; ++e) {
    const u8* b = pp_Data + e * SPC_EMERGENCY_BCD;
    // 112 already stands in entry 0, so a copy from the SIM is skipped and the next entry moves
    // up.
    if (b[0] == ka_112[0] && b[1] == ka_112[1]) continue;
    std::memcpy(a_spc_EmergencyNumber[n++], b, SPC_EMERGENCY_BCD);
  }
}

void spc3_08GetEmergencyNumbers(t_spc_EmergencyNumber pp_List[SPC_NB_EMERGENCY]) {
  std::memset(pp_List, 0, sizeof(t_spc_EmergencyNumber) * SPC_NB_EMERGENCY);
  u8 n = 0;
  bool vl_999 = false;
  for (u8 i = 0; i < SPC_NB_EMERGENCY; ++i) {
    // Writes straight into slot n; an empty entry leaves n where it is, so the list has no gaps.
    EntryText(i, pp_List[n].a_EmergencyNumber);
    if (pp_List[n].a_EmergencyNumber[0] == 0) continue;
    vl_999 = vl_999 || Is(pp_List[n].a_EmergencyNumber, "999");
    ++n;
  }
  if (!vl_999 && n < SPC_NB_EMERGENCY) std::memcpy(pp_List[n].a_EmergencyNumber, "999", 4);
}

// ---------------------------------------------------------------- instances

u8 spc3_43CreateInstance() {
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
    if (p_spc_Call[i] != nullptr) continue;
    auto* c = static_cast<t_spc_Call*>(RtkGetMemory(sizeof(t_spc_Call)));
    if (c == nullptr) return SPC_NO_INSTANCE;
    // Zeroing leaves v_CallId at 0, which spc3_40GetInstanceOfCallId never matches, until an
    // identity is stored.
    std::memset(c, 0, sizeof *c);
    c->s_CallSetupProcessInfo.v_ProcessName = 255;
    c->v_Ti = SPC_NO_TI;
    c->v_SpeechCall = 1;
    p_spc_Call[i] = c;
    return i;
  }
  return SPC_NO_INSTANCE;
}

void spc3_49KillInstance(u8 vp_Instance) {
  if (vp_Instance >= SPC_NB_CALLS || p_spc_Call[vp_Instance] == nullptr) return;
  // The charging data hangs on the instance, so it must go first.
  if (p_spc_Call[vp_Instance]->p_Aoc != nullptr) RtkReleaseMemory(p_spc_Call[vp_Instance]->p_Aoc);
  RtkReleaseMemory(p_spc_Call[vp_Instance]);
  p_spc_Call[vp_Instance] = nullptr;
  // The indicators are shared by all calls and are reset when the last one has gone.
  for (const t_spc_Call* c : p_spc_Call)
    if (c != nullptr) return;
  s_spc_Indicators.v_SwapIndicator = 0;
  s_spc_Indicators.v_EctIndicator = 0;
  s_spc_Indicators.v_MptyIndicator = SPC_NO_MPTY_OPERATION;
}

u8 spc3_41AssignCallId() {
  // Gives the lowest free identity: with 1 and 3 in use, 2. Returns 0 when all are taken.
  for (u8 id = 1; id <= SPC_NB_CALLS; ++id)
    if (spc3_40GetInstanceOfCallId(id) == SPC_NO_INSTANCE) return id;
  return 0;
}

u8 spc3_40GetInstanceOfCallId(u8 vp_CallId) {
  for (u8 i = 0; i < SPC_NB_CALLS; ++i)
    if (vp_CallId != 0 && p_spc_Call[i] != nullptr && p_spc_Call[i]->v_CallId == vp_CallId) return i;
  return SPC_NO_INSTANCE;
}

bool spc3_45IsSetupProcessing(u8 vp_Instance) {
  if (vp_Instance >= SPC_NB_CALLS || p_spc_Call[vp_Instance] == nullptr) return false;
  const u8 s = p_spc_Call[vp_Instance]->v_CallState;
  // Relies on the numeric order of the states: one added between these two counts as set-up.
  return s >= SPC_MO_CHECK && s <= SPC_MT_ANSWERED;
}

bool spc3_46CallSetupInProgress() {
  for (u8 i = 0; i < SPC_NB_CALLS; ++i)
    if (spc3_45IsSetupProcessing(i)) return true;
  return false;
}

void spc2_93SetCallIdListStatus(u8 pp_List[SPC_NB_CALLS]) {
  for (u8 id = 1; id <= SPC_NB_CALLS; ++id) {
    const u8 i = spc3_40GetInstanceOfCallId(id);
    u8& r = pp_List[id - 1];
    r = SPC_STATUS_NONE;
    if (i == SPC_NO_INSTANCE) continue;
    const t_spc_Call& c = *p_spc_Call[i];
    if (c.v_CallState == SPC_MT_RINGING || c.v_CallState == SPC_MT_ANSWERED) {
      r = SPC_STATUS_INCOMING;
    } else if (c.v_CallState == SPC_ACTIVE) {
      r = c.v_HoldState == SPC_NOT_HELD ? SPC_STATUS_ACTIVE
          : c.v_HoldState == SPC_HELD   ? SPC_STATUS_HELD
                                        : SPC_STATUS_PENDING;
      if (c.v_MptyState >= SPC_IN_MPTY) r |= SPC_STATUS_MPTY;
    } else if (c.v_CallState >= SPC_RELEASING) {
      r = SPC_STATUS_PENDING;
    }
    // Added to whatever status was found, so a call on the second line shows this bit even with no
    // other status.
    if (c.v_LineId != 0) r |= SPC_STATUS_LINE2;
  }
}
