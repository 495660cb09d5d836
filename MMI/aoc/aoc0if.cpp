// Advice-of-charge module: its data, start, requests to the call and
// parameter supervisors, their replies, the cost and services indications,
// the conditions and the tasks of its scripts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "aocint.h"
#include "call.h"
#include "calint.h"
#include "din3gd.h"
#include "look.h"
#include "lk5menu.h"
#include "net.h"
#include "phonebook.h"
#include "rapi.h"
#include "rtke.h"
#include "setint.h"
#include "spc.h"
#include "spvneti.h"
#include "spvpapi.h"
#include "st.h"

// Holds the advice-of-charge state and the handlers that script steps reach, each choosing its
// work by v_attrib2 and its variant by v_attrib3. aoc0_1bs sends a request, aoc0_2rp takes the
// reply under the same code, aoc0_3ip takes indications, aoc0_4if answers conditions and
// aoc0_5task runs actions. Most per-call work goes through ShownCall(), the record picked by
// gv_AOCCallId, and text for the screen is passed in edit-buffer entry 1. Typed values wait in
// temporaries and replace the live ones once the card confirms them, so the tasks that fill the
// temporaries must run before the save request.
t_AocCallInfo ga_AocCallInfo[AOC_NB_CALLS];
t_AocMptyInfo gs_AocMptyInfo;
t_AocLastCallInfo gs_LastCallInfo;
u32 gv_AcmTotalCost, gv_AcmMaxCost;
char gv_CurrencyType[13];
double gv_ChargeRate = 1.0;
u8 ga_SimPpu[2];
bool mv_AocAvailableInSim, mv_AocSimInitDone;
u8 gv_ShowFlag, gv_AocShowTimeFlag, gv_AocDuringCall, gv_AocDisplayFlag, gv_LenCurrency;
// gv_AccumulatedTimeSec is one clock shared by all calls; each record stores its start on it.
// gv_ElapsedTimeSec is the position inside the current 1800-second period.
u32 gv_OutCallTime, gv_InCallTime, gv_AocTotCallTime, gv_ElapsedTimeSec, gv_AccumulatedTimeSec;
// The selected line is 1 for the first line; LineItem takes any other value as the second.
u8 mv_AocSelectedLine, mv_AocChargeRateEditCause;
char ga_AocTempChargeRate[12];
char mv_AocTempCurrencyType[5];
double mv_AocTempChargeRate;
bool gv_AocDataVolumeResetType;
// Set by any reply to the price read, even an error, and cleared when a services indication
// arrives.
bool mv_AocSimRead;
u32 mv_AocPendingMax;

t_ce ga_aoc_cnf_err_tab[AOC_NB_CNF_ERR] = {
    {APPI_CALL_READ_CNF, APPI_CALL_READ_ERR},
    {APPI_CALL_SAVE_CNF, APPI_CALL_SAVE_ERR},
    {APPI_PAP_READ_PUCT_CNF, APPI_PAP_READ_PUCT_ERR},
    {APPI_PAP_SAVE_PUCT_CNF, APPI_PAP_SAVE_PUCT_ERR},
};

namespace {

constexpr u32 k_GdBadCostKind = 0x81000500;
// Country code 460 in the digit-swapped coding of a GSM network identity: 4 and 6 give 0x64, then
// 0 with the filler F gives 0xF0.
constexpr u16 k_Mcc460 = 0x64F0;

// A received message copied into its record: missing bytes read 0.
template <typename T>
T Body(const t_MsgHeader* pp_Msg) {
  T v{};
  // The smaller of the two lengths is copied, so a long message cannot overrun the record and a
  // short one is not read past its end.
  const size_t n = pp_Msg->v_Length < sizeof v ? pp_Msg->v_Length : sizeof v;
  std::memcpy(static_cast<void*>(&v), pp_Msg, n);
  return v;
}
// The message holds the field ending at vp_End.
bool Holds(const t_MsgHeader* pp_Msg, size_t vp_End) { return pp_Msg->v_Length >= vp_End; }

// An identity outside the table falls back to record 0, so callers can index without a check but
// cannot tell that no valid call was selected.
u8 Shown() { return gv_AOCCallId < AOC_NB_CALLS ? gv_AOCCallId : 0; }
t_AocCallInfo& ShownCall() { return ga_AocCallInfo[Shown()]; }

// The read "%lu" of edit-buffer entry 1; 0 when it does not parse.
unsigned long EntryNumber() {
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  unsigned long v = 0;
  // Leading digits are enough ("12x" gives 12), and a result of 0 may mean either a typed zero or
  // no number.
  if (s == nullptr || std::sscanf(s, "%lu", &v) != 1) return 0;
  return v;
}

// The SIM's four currency bytes as display text.
void Currency(const char* pp_Sim) {
  char b[160] = {};
  // The zeroed buffer ends the four copied bytes, which carry no terminator of their own, and
  // leaves room for the decoded text, which replaces them in place.
  std::memcpy(b, pp_Sim, 4);
  DecodeSimData(b, 0);
  // Cut at a whole UTF-8 character that fits.
  size_t n = std::strlen(b);
  // Twelve bytes fit before the terminator. If byte 12 is a UTF-8 continuation byte, the cut moves
  // back to the character's first byte: a three-byte character at 11 to 13 gives n = 11 and is
  // dropped whole.
  if (n >= sizeof gv_CurrencyType) {
    n = sizeof gv_CurrencyType - 1;
    while (n > 0 && (static_cast<u8>(b[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(gv_CurrencyType, b, n);
  gv_CurrencyType[n] = 0;
}

void TimeEntry(u32 vp_Seconds) {
  char t[9];
  aoc1_12Int2TimeDisplayFormat(t, vp_Seconds);
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(t);
}

void Entry1(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

u32 LineItem(u16 vp_L1, u16 vp_L2) { return aoc_Item(mv_AocSelectedLine == 1 ? vp_L1 : vp_L2); }

// Values 0 to 3 depend on the selected line, so task 26 or 27 must have set it first; 4 and 5 are
// the same for both lines. An unknown value leaves the edit buffer as it was.
void CallTimers(u16 a3) {
  switch (a3) {
    case 0: TimeEntry(LineItem(AOC_OUT_L1, AOC_OUT_L2)); break;
    case 1: TimeEntry(LineItem(AOC_IN_L1, AOC_IN_L2)); break;
    case 2: TimeEntry(LineItem(AOC_OUT_L1, AOC_OUT_L2) + LineItem(AOC_IN_L1, AOC_IN_L2)); break;
    case 3: TimeEntry(LineItem(AOC_LAST_L1, AOC_LAST_L2)); break;
    case 4: TimeEntry(aoc_Item(AOC_RECENT_TIME)); break;
    case 5: TimeEntry(aoc_Item(AOC_TOTAL_TIME)); break;
    default: break;
  }
}

void CallCost(u16 a3) {
  // Only kinds 0 to 2 have a popup; a larger one is reported and nothing is shown.
  if (a3 > 2) {
    din3_0GeneralDefense(PROCESS_MMI, k_GdBadCostKind);
    return;
  }
  aoc3_CostPopup(a3);
}

// Puts the shown call on hold. A multiparty call is held as a whole, so all its active members
// change together; free or already held records stay as they are. UpdateCallStatus is the reverse.
void SetCallStatus() {
  t_AocCallInfo& c = ShownCall();
  if (c.v_CallStatus == AOC_ACTIVE) {
    c.v_CallStatus = AOC_HELD;
  } else if (c.v_CallStatus == AOC_MPTY_ACTIVE) {
    for (t_AocCallInfo& r : ga_AocCallInfo)
      if (r.v_CallStatus == AOC_MPTY_ACTIVE) r.v_CallStatus = AOC_MPTY_HELD;
  }
}

void UpdateCallStatus() {
  // Set even when no status changes, so it also undoes the 0 written by task 12.
  gv_ShowFlag = 1;
  t_AocCallInfo& c = ShownCall();
  if (c.v_CallStatus == AOC_HELD) {
    c.v_CallStatus = AOC_ACTIVE;
  } else if (c.v_CallStatus == AOC_MPTY_HELD) {
    for (t_AocCallInfo& r : ga_AocCallInfo)
      if (r.v_CallStatus == AOC_MPTY_HELD) r.v_CallStatus = AOC_MPTY_ACTIVE;
  }
}

void TimeoutIndication() {
  bool vl_Mpty = false;
  for (t_AocCallInfo& r : ga_AocCallInfo) {
    if (r.v_CallStatus == AOC_FREE) continue;
    // The time is recomputed from the start instead of counted up, so a late tick loses nothing:
    // clock 1875 and start 1790 give 85. Held calls go on counting, as only free records are
    // skipped.
    r.v_CallTime = gv_AccumulatedTimeSec - r.v_CallStartTime;
    vl_Mpty |= r.v_CallStatus == AOC_MPTY_ACTIVE || r.v_CallStatus == AOC_MPTY_HELD;
  }
  if (vl_Mpty) gs_AocMptyInfo.v_CallTime = gv_AccumulatedTimeSec - gs_AocMptyInfo.v_callStartTime;
}

void ElapsedTime() {
  const u32 r = RtkTimerExtractValue(lk_TimerId(TIMER_MINUTE));
  // A reading of 0 keeps the last known position instead of converting it.
  if (r != 0) gv_ElapsedTimeSec = aoc1_ElapsedSeconds(r);
}

// Variant 1 runs when the 30-minute timer expires, the other on each second tick. The tick rounds
// the clock down to its period and adds the elapsed seconds: 3675 with 80 elapsed gives 3600 + 80
// = 3680. At expiry a clock of 3599 becomes 3600, so that the next rounding starts from the new
// period and not from 1800 again.
void AccumulateTime(u16 a3) {
  if (a3 == 1)
    gv_AccumulatedTimeSec += 1;
  else
    gv_AccumulatedTimeSec = gv_AccumulatedTimeSec - gv_AccumulatedTimeSec % 1800 + gv_ElapsedTimeSec;
}

void SaveSettings2Field(u8 vp_Width, u8 vp_Shift, u32 v) { set_SaveBlockField(AOC_BLOCK_SETTINGS2, 0, vp_Width, vp_Shift, v); }

}  // namespace

void aoc0_0init() {
  for (t_AocCallInfo& r : ga_AocCallInfo) r = {};
  gs_AocMptyInfo = {};
  gs_LastCallInfo = {};
  gv_AcmTotalCost = gv_AcmMaxCost = 0;
  gv_CurrencyType[0] = 0;
  gv_ChargeRate = 1.0;
  ga_SimPpu[0] = ga_SimPpu[1] = 0;
  mv_AocAvailableInSim = mv_AocSimInitDone = false;
  gv_ShowFlag = gv_AocShowTimeFlag = gv_AocDuringCall = 0;
  gv_OutCallTime = gv_InCallTime = gv_AocTotCallTime = gv_ElapsedTimeSec = gv_AccumulatedTimeSec = 0;
  mv_AocSelectedLine = 0;
  mv_AocTempChargeRate = 0.0;
  // With this cleared, AOC_IF_SIM_UNREAD holds as soon as the card offers the service, and the
  // next call start reads the card's values.
  mv_AocSimRead = false;
  mv_AocPendingMax = 0;
}

void aoc0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  // For the call read and save this is the charging element: 0 the accumulated cost, 1 the
  // maximum.
  const u8 a3 = static_cast<u8>(pp_Mcc->v_attrib3);
  switch (pp_Mcc->v_attrib2) {
    case AOC_BS_CALL_READ: {
      auto* m = rtk_NewMsg<t_spc_AppiReadReq>();
      if (m == nullptr) return;
      m->v_ElementId = a3;
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPC, 0, APPI_CALL_READ_REQ, &m->s_Header.s_FsmHeader);
      break;
    }
    case AOC_BS_CALL_SAVE: {
      auto* m = rtk_NewMsg<t_spc_AppiSaveReq>();
      if (m == nullptr) return;
      m->v_ElementId = a3;
      // The new value is taken when the card confirms it: an error
      // leaves what the card still holds.
      if (a3 == 0) {
        m->v_ElementValue = 0;
      } else if (a3 == 1) {
        // The number is taken from the edit buffer now, so entry 1 must still hold the typed text
        // when this step runs.
        mv_AocPendingMax = static_cast<u32>(EntryNumber());
        m->v_ElementValue = mv_AocPendingMax;
      }
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPC, 0, APPI_CALL_SAVE_REQ, &m->s_Header.s_FsmHeader);
      break;
    }
    case AOC_BS_READ_PUCT: {
      auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
      if (m == nullptr) return;
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPP, 0, APPI_PAP_READ_PUCT_REQ, &m->s_FsmHeader);
      break;
    }
    case AOC_BS_SAVE_PUCT: {
      auto* m = rtk_NewMsg<t_spp_PuctRecord>();
      if (m == nullptr) return;
      std::memcpy(m->v_CurrencyCodeValue, mv_AocTempCurrencyType, 4);
      // The conversion leaves the octets unchanged for an invalid text, so they start as zero.
      // Condition 1 lets a script refuse such a text before this request.
      u8 p[2] = {0, 0};
      aoc1_18AsciiToSimPpu(p, ga_AocTempChargeRate);
      std::memcpy(m->a_PricePerUnitValue, p, 2);
      std::memcpy(m->v_PricePerUnitValue, &mv_AocTempChargeRate, sizeof(double));
      rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPP, 0, APPI_PAP_SAVE_PUCT_REQ, &m->s_Header.s_FsmHeader);
      break;
    }
    default: break;
  }
}

void aoc0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  const bool vl_Cnf = v_msgtyp == AOC_RP_CNF;
  switch (pp_Mcc->v_attrib2) {
    case AOC_BS_CALL_READ:
      // Without the length check a short confirmation would read as 0 and overwrite the kept
      // value. An error also leaves it alone.
      if (vl_Cnf && Holds(pl_Msg, offsetof(t_spc_AppiReadCnf, v_ElementValue) + 4)) {
        const u32 v = Body<t_spc_AppiReadCnf>(pl_Msg).v_ElementValue;
        (pp_Mcc->v_attrib3 != 0 ? gv_AcmMaxCost : gv_AcmTotalCost) = v;
      }
      break;
    case AOC_BS_CALL_SAVE:
      if (vl_Cnf && pp_Mcc->v_attrib3 == 0) gv_AcmTotalCost = 0;
      if (vl_Cnf && pp_Mcc->v_attrib3 == 1) gv_AcmMaxCost = mv_AocPendingMax;
      break;
    case AOC_BS_READ_PUCT:
      // Set before the outcome is looked at, so a card that answers with an error is not asked
      // again at every call start.
      mv_AocSimRead = true;
      if (vl_Cnf) {
        if (!Holds(pl_Msg, sizeof(t_spp_PuctRecord))) return;
        const auto r = Body<t_spp_PuctRecord>(pl_Msg);
        // The range test below is written so that NaN fails it as well and ends as 0.0.
        double d;
        std::memcpy(&d, r.v_PricePerUnitValue, sizeof d);
        // A price the card cannot code (or not a number) counts as none.
        gv_ChargeRate = d >= 0.0 && d <= 4095e7 ? d : 0.0;
        Currency(r.v_CurrencyCodeValue);
        std::memcpy(ga_SimPpu, r.a_PricePerUnitValue, 2);
        mv_AocSimInitDone = true;
      } else {
        // The price and currency are emptied so that values read earlier are not used for this
        // card.
        gv_ChargeRate = 0.0;
        gv_CurrencyType[0] = 0;
        ga_SimPpu[0] = ga_SimPpu[1] = 0;
      }
      break;
    case AOC_BS_SAVE_PUCT:
      if (vl_Cnf) {
        // The new rate comes from the typed value and not from the reply, so a message reaching
        // a_Gap is long enough.
        if (!Holds(pl_Msg, offsetof(t_spp_PuctRecord, a_Gap))) return;
        const auto r = Body<t_spp_PuctRecord>(pl_Msg);
        Currency(r.v_CurrencyCodeValue);
        gv_ChargeRate = mv_AocTempChargeRate;
        std::memcpy(ga_SimPpu, r.a_PricePerUnitValue, 2);
      } else {
        // The live price and currency stay unchanged; only the error text is put in entry 1 for
        // the script to show.
        const auto e = Body<t_spp_ErrBody>(pl_Msg);
        lk3_0InitEditBuffer();
        lk3_1SetEditBufferPosition(1);
        const char* t = lk2_13ErrorText(APPI_PAP_SAVE_PUCT_ERR, e.v_CauseSelect, e.v_Cause, SG_AOC);
        lk3_2WriteEditBuffer(t != nullptr ? t : "");
      }
      break;
    default: break;
  }
}

void aoc0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  switch (pp_Mcc->v_attrib2) {
    case AOC_IP_COST: {
      if (!Holds(pl_Msg, offsetof(t_spc_AppiCostInd, v_CallId) + 1)) return;
      const auto m = Body<t_spc_AppiCostInd>(pl_Msg);
      // An identity outside the table changes nothing.
      if (m.v_CallId >= AOC_NB_CALLS) return;
      t_AocCallInfo& c = ga_AocCallInfo[m.v_CallId];
      c.v_CallCost = m.v_CallCost;
      // The call named by the indication also becomes the shown one, so the conditions and tasks
      // that follow work on its record.
      gv_AOCCallId = m.v_CallId;
      gv_AcmTotalCost = m.v_AccumulatedCallMeter;
      c.v_CallCostInfoActive = true;
      break;
    }
    case AOC_IP_SERVICES:
      if (Holds(pl_Msg, offsetof(t_spc_AppiServicesCnf, v_AocAvailableInSim) + 1)) {
        mv_AocAvailableInSim = reinterpret_cast<const u8*>(pl_Msg)[offsetof(t_spc_AppiServicesCnf, v_AocAvailableInSim)] != 0;
        // A new card: its values are read again before they are shown.
        mv_AocSimRead = false;
      }
      break;
    default: break;
  }
}

// A null step or an unknown code counts as false, so the script goes on with its next step.
bool aoc0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  const u8 s = ShownCall().v_CallStatus;
  switch (pp_Mcc->v_attrib2) {
    case 1: {
      u8 p[2];
      // True means the typed price is invalid; the octets are scratch and are dropped.
      return aoc1_18AsciiToSimPpu(p, ga_AocTempChargeRate) == 1;
    }
    // A range test: the in-call states must keep adjacent values in their enumeration.
    case 2: return s >= AOC_ACTIVE && s <= AOC_MPTY_HELD;
    // No call is present at all. The call-start scripts test this before task 9 fills a record, so
    // the timers are started for the first call only.
    case 4:
      for (const t_AocCallInfo& r : ga_AocCallInfo)
        if (r.v_CallStatus != AOC_FREE) return false;
      return true;
    // Held calls do not count here, unlike in condition 4.
    case 5:
      for (const t_AocCallInfo& r : ga_AocCallInfo)
        if (r.v_CallStatus == AOC_ACTIVE || r.v_CallStatus == AOC_MPTY_ACTIVE) return false;
      return true;
    case 6: return a3 == gv_ShowFlag;
    case 7: return a3 == set_BlockField(AOC_BLOCK_SETTINGS2, 0, 2, 22);
    case 8: return (a3 & gv_AocShowTimeFlag) != 0 && gv_InDTMF == 0;
    case 9: return s == AOC_ACTIVE || s == AOC_MPTY_ACTIVE;
    // a3 is a mask: a flag of 3 satisfies both 1 (main display) and 2 (outer). While gv_InDTMF is
    // set the time is not drawn.
    case 10: return set_BlockField(SET_F_ACTIVE_LINE.v_Block, 0, SET_F_ACTIVE_LINE.v_Width, SET_F_ACTIVE_LINE.v_Shift) != 0;
    // AOC_MAX_UNITS itself is accepted, and an entry that does not parse counts as 0 and passes.
    case 11: return EntryNumber() > AOC_MAX_UNITS;
    // A maximum equal to the accumulated cost still passes, with a credit of 0. The shown call
    // must also have received a cost indication.
    case 12: return aoc1_20AocAvailableInSim() == 1 && gv_AcmMaxCost >= gv_AcmTotalCost && ShownCall().v_CallCostInfoActive;
    case AOC_IF_SIM_UNREAD: return mv_AocAvailableInSim && !mv_AocSimRead;
    default: return false;
  }
}

void aoc0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case 0: SaveSettings2Field(1, 24, a3 & 1); break;
    case 1: CallTimers(a3); break;
    case 2: aoc1_ResetTimers(); break;
    case 3: aoc1_CloseCall(); break;
    case 4:
      // The stored setting and its working copy are written together, both cut to two bits, so
      // they stay equal.
      SaveSettings2Field(2, 22, a3 & 3);
      gv_AocDuringCall = static_cast<u8>(a3 & 3);
      break;
    // Run for an incoming call when no other call exists: the setting is loaded again and the call
    // times start from zero.
    case 7:
      gv_AocDuringCall = set_BlockField(AOC_BLOCK_SETTINGS2, 0, 2, 22);
      gv_OutCallTime = gv_InCallTime = gv_AocTotCallTime = 0;
      break;
    case 8: aoc1_4WriteEepromVariables(); break;
    case 9: aoc1_InitCall(static_cast<u8>(a3)); break;
    case 10: aoc1_11DuringCallDisplay(); break;
    case 11: aoc1_9LastCallDisplay(); break;
    case 12:
      gv_ShowFlag = 0;
      SetCallStatus();
      break;
    case 13:
      // The shown call joins whatever its state was; the loop below adds others only if they were
      // active or held.
      ShownCall().v_CallStatus = AOC_MPTY_ACTIVE;
      // The other calls the build joined become members with it.
      for (u8 i = 0; i < AOC_NB_CALLS && i < CALL_NB_ENTRIES; ++i) {
        // The same index means the same call in both tables, so the loop stops at the shorter one.
        const u8 st = ga_CallTrack[i].v_State;
        t_AocCallInfo& r = ga_AocCallInfo[i];
        if ((st == CALL_MPTYACTIVE_STATE || st == CALL_MPTYONHOLD_STATE) &&
            (r.v_CallStatus == AOC_ACTIVE || r.v_CallStatus == AOC_HELD))
          r.v_CallStatus = AOC_MPTY_ACTIVE;
      }
      // Only a newly built multiparty call restarts its clock; adding a further member keeps the
      // running start. The comparison cost is carried over in both cases.
      if (gv_NewMptyBuilt != 0) gs_AocMptyInfo = {0, gs_AocMptyInfo.v_CompCallCost, gv_AccumulatedTimeSec};
      break;
    case 14:
      ShownCall().v_CallStatus = AOC_ACTIVE;
      // The cost of the call that was split off is kept as the new comparison cost; the other
      // members' states are not touched here.
      gs_AocMptyInfo.v_CompCallCost = ShownCall().v_CallCost;
      break;
    // Frees the shown record, after which the script asks condition 4 whether the timers can stop.
    // The last call's data is lost here, so task 44 must have run before.
    case 15:
      ShownCall() = {};
      gs_LastCallInfo = {};
      break;
    case 16: aoc1_RestartState(); break;
    case 17: TimeoutIndication(); break;
    case 18: UpdateCallStatus(); break;
    // The second tick runs 19, then 21 with 0, then 17: timer position, shared clock, call times.
    // In another order the call times would lag behind by a tick.
    case 19: ElapsedTime(); break;
    case 21: AccumulateTime(a3); break;
    case TASK_AOC_SET_TIME_FLAG: gv_AocShowTimeFlag = static_cast<u8>(a3); break;
    case 25: SetCallStatus(); break;
    case 26: mv_AocSelectedLine = static_cast<u8>(a3); break;
    case 27: mv_AocSelectedLine = GetSelectedIndex() == 0 ? 1 : 2; break;
    case 28: aoc3_LineTitle(a3); break;
    case 29: aoc3_LineList(a3); break;
    case 30: {
      lk3_1SetEditBufferPosition(1);
      const char* s = lk3_3ReadEditBuffer();
      aoc1_CurrencyToGsm(s != nullptr ? s : "", mv_AocTempCurrencyType);
      break;
    }
    case 31:
      Entry1(gv_CurrencyType);
      lk3_7WriteInteger(INTEGER1, 4);
      break;
    case 32: {
      char s[AOC_PPU_TEXT];
      // Cause 0 opens the editor with the card's price; any other cause brings back the text typed
      // last, so the user can correct it.
      if (mv_AocChargeRateEditCause == 0)
        aoc1_17SimPpuToAscii(ga_SimPpu, s);
      else
        std::snprintf(s, sizeof s, "%s", ga_AocTempChargeRate);
      Entry1(s);
      break;
    }
    case 33: {
      lk3_1SetEditBufferPosition(1);
      const char* s = lk3_3ReadEditBuffer();
      // A longer text than the field is no price: kept empty, it is
      // refused rather than cut to another value.
      const char* t = s != nullptr && std::strlen(s) < sizeof ga_AocTempChargeRate ? s : "";
      std::snprintf(ga_AocTempChargeRate, sizeof ga_AocTempChargeRate, "%s", t);
      // The rate is worked out from the kept text, so the octets and the rate sent by the save
      // request come from the same entry.
      mv_AocTempChargeRate = aoc1_PriceOfText(ga_AocTempChargeRate);
      break;
    }
    case 34: mv_AocChargeRateEditCause = static_cast<u8>(a3); break;
    case 35: {
      // The largest 32-bit value, 4294967295, has ten digits, which leaves one byte for the end.
      char s[11];
      aoc1_13Int2String(s, gv_AcmMaxCost);
      Entry1(s);
      break;
    }
    case 37: aoc3_TimerPopup(a3); break;
    case 38: CallCost(a3); break;
    case 39: aoc1_RemainingCredit(); break;
    case 40: aoc3_DataVolumePage(a3); break;
    // Chooses what task 42 clears later: 1 the total volumes, any other value the recent ones.
    case 41: gv_AocDataVolumeResetType = a3 == 1; break;
    case 42:
      if (gv_AocDataVolumeResetType) {
        aoc_SaveItem(AOC_TOTAL_SENT, 0);
        aoc_SaveItem(AOC_TOTAL_RECEIVED, 0);
      } else {
        aoc_SaveItem(AOC_RECENT_SENT, 0);
        aoc_SaveItem(AOC_RECENT_RECEIVED, 0);
      }
      break;
    case 43:
      aoc_SaveItem(AOC_RECENT_TIME, 0);
      aoc_SaveItem(AOC_TOTAL_TIME, 0);
      break;
    // Uses the record left by closing the call, so task 3 must come first. The recent time is
    // replaced while the total grows: a total of 600 and a call of 45 give 645.
    case 44:
      aoc_SaveItem(AOC_RECENT_TIME, gs_LastCallInfo.v_Time);
      aoc_SaveItem(AOC_TOTAL_TIME, aoc_Item(AOC_TOTAL_TIME) + gs_LastCallInfo.v_Time);
      break;
    case 45: aoc3_CallTimePage(); break;
    case 46: aoc3_DataCallTimePage(); break;
    default: break;
  }
}

void aoc0_7SetAocShowTimeFlag(u8 vp_Flag) { gv_AocShowTimeFlag = vp_Flag; }

// True in a visited network of country code 460, and also whenever gv_RegState is 0, whatever the
// country.
bool aoc_IPTalkAvailable() { return spn1_141GetVisitedMcc() == k_Mcc460 || gv_RegState == 0; }
