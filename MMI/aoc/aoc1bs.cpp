// Advice-of-charge services: time and decimal texts, the SIM price coding
// both ways, cost texts, the during-call and last-call texts, the stored
// call timers and the per-call timing.
#include <cstdio>
#include <cstring>

#include "aocint.h"
#include "call.h"
#include "calint.h"
#include "dsc0mmi.h"
#include "hfda.h"
#include "look.h"
#include "melody.h"
#include "rtke.h"
#include "setint.h"
#include "unicode.h"

namespace {

// The price figure is 12 bits wide, so 4095 is the largest one the two-byte coding can hold.
constexpr u16 k_PpuMax = 4095;
constexpr u8 k_ExMax = 7, k_FractionMax = 7;
constexpr u8 k_MinuteMelody = 84, k_MinutePriority = 2;

// Byte 0 holds the upper eight bits of the figure and the low half of byte 1 the lower four. Bits
// 5 to 7 of byte 1 are the power of ten and bit 4 makes it negative: 0x4D 0x52 gives 1234, 2 and
// negative, which is 12.34.
u16 Eppu(const u8* p) { return static_cast<u16>(p[0] << 4 | (p[1] & 0x0F)); }
u8 Ex(const u8* p) { return static_cast<u8>(p[1] >> 5); }
bool Negative(const u8* p) { return (p[1] & 0x10) != 0; }

// s with a point vp_Ex digits from the right, or "0." and zeros before it.
void PlacePoint(char* pp_Out, size_t vp_Size, const char* s, u8 vp_Ex) {
  // "1234" with 2 gives "12.34" and "5" with 2 gives "0.05". The string of seven zeros is enough
  // because a three-bit exponent never exceeds 7.
  const size_t n = std::strlen(s);
  if (n > vp_Ex)
    std::snprintf(pp_Out, vp_Size, "%.*s.%s", static_cast<int>(n - vp_Ex), s, s + n - vp_Ex);
  else
    std::snprintf(pp_Out, vp_Size, "0.%.*s%s", static_cast<int>(vp_Ex - n), "0000000", s);
}

// u times the rate as a whole figure, kept inside u32.
u32 Priced(u32 u, double vp_Rate) {
  // The fraction is cut, not rounded. The upper bound is tested before the cast because converting
  // an out-of-range double to u32 is undefined, and the negated comparison also turns NaN into 0.
  const double v = static_cast<double>(u > AOC_MAX_UNITS ? AOC_MAX_UNITS : u) * vp_Rate;
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(v);
}

void Entry1(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

// The figure of a unit count: units, or their price in the currency.
void UnitsText(char* pp_Out, size_t vp_Size, u32 u) {
  // A rate of exactly 0.0 means that no price is set, so the bare count is shown.
  if (gv_ChargeRate == 0.0)
    std::snprintf(pp_Out, vp_Size, "%lu Units", static_cast<unsigned long>(u));
  else
    std::snprintf(pp_Out, vp_Size, "%lu%s", static_cast<unsigned long>(Priced(u, gv_ChargeRate)), gv_CurrencyType);
}

// An index out of range falls back to record 0, so callers can use the result on ga_AocCallInfo
// without a check.
u8 Shown() { return gv_AOCCallId < AOC_NB_CALLS ? gv_AOCCallId : 0; }

}  // namespace

// ---------------------------------------------------------------- stored items

u32 aoc_Item(u16 vp_Block) {
  // An absent block reads as 0, so callers can't tell it from a stored zero.
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p) : 0;
}

void aoc_SaveItem(u16 vp_Block, u32 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  // An unchanged item costs no flash write.
  if (p == nullptr || rtk_GetBe32(p) == vp_Value) return;
  rtk_PutBe32(p, vp_Value);
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

// ---------------------------------------------------------------- texts

void aoc1_12Int2TimeDisplayFormat(char* pp_Out, u32 s) {
  // 3725 s gives "01:02:05". The remainders keep each part at two digits, so the text is always
  // eight characters and callers must supply nine bytes.
  std::snprintf(pp_Out, 9, "%02u:%02u:%02u", static_cast<unsigned>(s / 3600 % 99), static_cast<unsigned>(s / 60 % 60),
                static_cast<unsigned>(s % 60));
}

// Eleven bytes hold the ten digits of the largest u32 and the terminator. The returned length lets
// the during-call text decide whether the figure fits.
u32 aoc1_13Int2String(char* pp_Out, u32 v) {
  return static_cast<u32>(std::snprintf(pp_Out, 11, "%lu", static_cast<unsigned long>(v)));
}

// A figure of 45 with exponent 2 gives "4500", or "0.45" when the exponent is negative. A figure
// of 0 leaves the text empty.
void aoc1_17SimPpuToAscii(const u8 pp_Ppu[2], char* pp_Out) {
  pp_Out[0] = 0;
  const u16 e = Eppu(pp_Ppu);
  if (e == 0) return;
  char d[8];
  std::snprintf(d, sizeof d, "%u", e);
  const u8 x = Ex(pp_Ppu);
  if (x == 0)
    std::snprintf(pp_Out, AOC_PPU_TEXT, "%s", d);
  else if (!Negative(pp_Ppu))
    std::snprintf(pp_Out, AOC_PPU_TEXT, "%s%.*s", d, x, "0000000");
  else
    PlacePoint(pp_Out, AOC_PPU_TEXT, d, x);
}

// Returns 0 on success and 1 for unusable text. pp_Ppu is written only on success, so a refused
// text leaves the old price in place.
u8 aoc1_18AsciiToSimPpu(u8 pp_Ppu[2], const char* pp_Text) {
  if (pp_Text == nullptr || pp_Text[0] == 0) return 1;
  u32 v = 0;
  u8 x = 0;
  bool neg = false;
  const char* p = pp_Text;
  for (; *p != 0 && *p != '.'; ++p) {
    if (*p < '0' || *p > '9') return 1;
    // Once the figure is full, further whole digits are only counted in the exponent and their
    // values are lost. "12345" overflows at the 5, goes back to 1234 with exponent 1, and so
    // stands for 12340.
    if (x != 0) {
      if (++x > k_ExMax) return 1;
      continue;
    }
    v = 10 * v + static_cast<u32>(*p - '0');
    if (v > k_PpuMax) {
      v /= 10;
      x = 1;
    }
  }
  // Decimals are read only if all whole digits fitted, since a single exponent can't scale both up
  // and down. "12.34" becomes 1234 with exponent 2, negative.
  if (x == 0 && *p == '.') {
    u8 n = 0;
    for (++p; *p != 0 && n < k_FractionMax; ++p, ++n) {
      if (*p < '0' || *p > '9') return 1;
      v = 10 * v + static_cast<u32>(*p - '0');
      ++x;
      neg = true;
      // The digit that overflows is taken back and ends the scan: "1.23456" is kept as 1234 with
      // exponent 3, that is 1.234. If it was the first decimal, the exponent returns to 0 and the
      // sign is dropped with it.
      if (v > k_PpuMax) {
        v /= 10;
        --x;
        neg = x != 0;
        break;
      }
    }
  }
  // This refuses "0", "0.00" and a lone point alike, so a zero price is never coded.
  if (v == 0) return 1;
  pp_Ppu[0] = static_cast<u8>(v >> 4);
  pp_Ppu[1] = static_cast<u8>((v & 0x0F) | x << 5 | (neg ? 0x10 : 0));
  return 0;
}

// Returns 0 with an empty text if the price bytes are both 0xFF or the figure is 0. On success it
// returns 1, and gv_LenCurrency has been refreshed as a side effect.
u8 aoc1_19ConvCostToStrWithUnit(u32 vp_Units, char* pp_Out) {
  pp_Out[0] = 0;
  const u32 u = vp_Units > AOC_MAX_UNITS ? AOC_MAX_UNITS : vp_Units;
  if ((ga_SimPpu[0] == 0xFF && ga_SimPpu[1] == 0xFF) || Eppu(ga_SimPpu) == 0) return 0;
  gv_LenCurrency = static_cast<u8>(std::strlen(gv_CurrencyType));
  char d[24], f[40];
  // The product is formed in 64 bits because 4095 times a large count can exceed 32 bits.
  std::snprintf(d, sizeof d, "%llu", static_cast<unsigned long long>(Eppu(ga_SimPpu)) * u);
  const u8 x = Ex(ga_SimPpu);
  if (x == 0) {
    std::snprintf(f, sizeof f, "%s", d);
  } else if (!Negative(ga_SimPpu) && u != 0) {
    std::snprintf(f, sizeof f, "%s%.*s", d, x, "0000000");
  } else if (std::strlen(d) > x) {
    PlacePoint(f, sizeof f, d, x);
    // Decimals are cut to two without rounding: "12.345" becomes "12.34".
    char* pt = std::strchr(f, '.');
    if (pt != nullptr && std::strlen(pt) > 3) pt[3] = 0;
  } else {
    PlacePoint(f, sizeof f, d, x);
    // Keeps "0." and two decimals, so a cost of 0.005 reads "0.00".
    f[4] = 0;
  }
  std::snprintf(pp_Out, AOC_COST_TEXT, "%s %.24s", gv_CurrencyType, f);
  return 1;
}

u8 aoc1_20AocAvailableInSim() { return mv_AocAvailableInSim && mv_AocSimInitDone && gv_AcmMaxCost != 0 ? 1 : 0; }

bool aoc1_21PuctValid() { return ga_SimPpu[0] != 0 || (ga_SimPpu[1] & 0x0F) != 0; }

// ---------------------------------------------------------------- call texts

void aoc1_11DuringCallDisplay() {
  const t_AocCallInfo& c = ga_AocCallInfo[Shown()];
  u32 t = 0, u = 0;
  if (c.v_CallStatus == AOC_MPTY_ACTIVE || c.v_CallStatus == AOC_MPTY_HELD) {
    // With a single call left in the conference its own time is shown, otherwise the shared
    // conference time.
    t = cal5_4NumCallsInMpty() == 1 ? c.v_CallTime : gs_AocMptyInfo.v_CallTime;
    for (const t_AocCallInfo& r : ga_AocCallInfo)
      if (r.v_CallStatus == AOC_MPTY_ACTIVE) {
        u = r.v_CallCost;
        break;
      }
  } else if (c.v_CallStatus == AOC_ACTIVE || c.v_CallStatus == AOC_HELD) {
    t = c.v_CallTime;
    u = c.v_CallCost;
  }
  // The melody is requested whenever the time shown is a whole minute other than 0, so a second
  // refresh within that same second would request it again.
  if (set_BlockField(SET_F_MINUTE_MINDER.v_Block, 0, 1, SET_F_MINUTE_MINDER.v_Shift) == 1 && t != 0 && t % 60 == 0)
    hmel1_20SendStartMessage(k_MinuteMelody, static_cast<u8>(set_BlockField(0x0F06, 0, 4, 15) + 1), k_MinutePriority, 0,
                             0, 0);
  char tt[9], s[40];
  aoc1_12Int2TimeDisplayFormat(tt, t);
  if (gv_AocDuringCall == 2) {
    UnitsText(s, sizeof s, u);
  } else if (gv_AocDuringCall == 3) {
    const bool vl_Units = gv_ChargeRate == 0.0;
    const u32 f = vl_Units ? u : Priced(u, gv_ChargeRate);
    char d[12];
    const u32 n = aoc1_13Int2String(d, f);
    // 120 units after 01:02:05 give "01:02:05 120 Uts", exactly the 16 characters kept below. A
    // figure of more than eight digits is left out.
    std::snprintf(s, sizeof s, "%s%s%s%s", tt, n <= 8 ? " " : "", n <= 8 ? d : "", vl_Units ? " Uts" : gv_CurrencyType);
    s[16] = 0;
  } else {
    std::snprintf(s, sizeof s, "%s", tt);
  }
  Entry1(s);
}

void aoc1_9LastCallDisplay() {
  char t[9], c[40];
  aoc1_12Int2TimeDisplayFormat(t, gs_LastCallInfo.v_Time);
  UnitsText(c, sizeof c, gs_LastCallInfo.v_Cost);
  Entry1(t);
  // Only the position changes here; another Entry1 would initialise the buffer again after the
  // time was written.
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer(c);
}

bool aoc1_RemainingCreditText(char* pp_Out) {
  pp_Out[0] = 0;
  // A total above the limit must stop here, as the unsigned subtraction below would wrap to a huge
  // credit.
  if (aoc1_20AocAvailableInSim() != 1 || gv_AcmMaxCost < gv_AcmTotalCost) return false;
  const u32 r = gv_AcmMaxCost - gv_AcmTotalCost;
  if (aoc1_21PuctValid())
    aoc1_19ConvCostToStrWithUnit(r, pp_Out);
  else
    aoc1_13Int2String(pp_Out, r);
  return pp_Out[0] != 0;
}

void aoc1_RemainingCredit() {
  char s[AOC_COST_TEXT];
  aoc1_RemainingCreditText(s);
  Entry1(s);
}

// ---------------------------------------------------------------- timing

u32 aoc1_ElapsedSeconds(u32 vp_TicksLeft) {
  constexpr u32 k_PeriodTicks = 195018, k_TickUs = 9230;
  // A period just begun has no elapsed tick (the unsigned difference would
  // give some 4294 s).
  if (vp_TicksLeft >= k_PeriodTicks) return 0;
  // The timer counts down, and one tick is taken off the elapsed ones. After 110 ticks, 109 times
  // 9230 us gives 1 s. The largest product, about 1.8 billion, still fits in u32.
  return ((k_PeriodTicks - vp_TicksLeft) * k_TickUs - k_TickUs) / 1000000u;
}

void aoc1_InitCall(u8 vp_Type) {
  t_AocCallInfo& c = ga_AocCallInfo[Shown()];
  c.v_CallType = vp_Type;
  c.v_CallStatus = AOC_ACTIVE;
  c.v_CallTime = c.v_CallCost = 0;
  u8 n = 0;
  // The new call is already marked active and so counts itself: n of 1 means it is alone and the
  // common clock restarts. Otherwise it notes the running clock as its start.
  for (const t_AocCallInfo& r : ga_AocCallInfo) n += r.v_CallStatus != AOC_FREE;
  if (n <= 1) {
    gv_AccumulatedTimeSec = 0;
    c.v_CallStartTime = 0;
  } else {
    c.v_CallStartTime = gv_AccumulatedTimeSec;
  }
  c.v_CallCostInfoActive = false;
}

// CloseCall asks this while the closing record still has its conference status, so a count of 1
// means that no other member remains.
bool aoc1_10LastCallinMpty() {
  u8 n = 0;
  for (const t_AocCallInfo& r : ga_AocCallInfo)
    n += r.v_CallStatus == AOC_MPTY_ACTIVE || r.v_CallStatus == AOC_MPTY_HELD;
  return n <= 1;
}

void aoc1_4WriteEepromVariables() {
  const bool l2 = gv_AlsLine_info == 2;
  const u16 b_last = l2 ? AOC_LAST_L2 : AOC_LAST_L1, b_out = l2 ? AOC_OUT_L2 : AOC_OUT_L1,
            b_in = l2 ? AOC_IN_L2 : AOC_IN_L1;
  // A call without duration keeps the previous last-call time.
  if (gv_AocTotCallTime != 0) aoc_SaveItem(b_last, gv_AocTotCallTime);
  // The totals grow by the current call's times, so this must run once per call and before
  // CloseCall zeroes them.
  aoc_SaveItem(b_out, aoc_Item(b_out) + gv_OutCallTime);
  aoc_SaveItem(b_in, aoc_Item(b_in) + gv_InCallTime);
}

void aoc1_CloseCall() {
  t_AocCallInfo& c = ga_AocCallInfo[Shown()];
  const u8 s = c.v_CallStatus;
  if (s == AOC_FREE) return;
  gv_AocTotCallTime = c.v_CallTime;
  if (c.v_CallType == 0) gv_OutCallTime = c.v_CallTime;
  if (c.v_CallType == 1) gv_InCallTime = c.v_CallTime;
  gs_LastCallInfo = {c.v_CallTime, c.v_CallCost};
  char t[9];
  aoc1_12Int2TimeDisplayFormat(t, c.v_CallTime);
  if (s == AOC_MPTY_ACTIVE || s == AOC_MPTY_HELD) {
    gs_AocMptyInfo.v_CompCallCost += c.v_CallCost;
    if (aoc1_10LastCallinMpty()) gs_AocMptyInfo.v_CallTime = gs_AocMptyInfo.v_CompCallCost = 0;
  } else {
    std::snprintf(gs_DiscResultDisp.a_PhoneNumOrCalltime, sizeof gs_DiscResultDisp.a_PhoneNumOrCalltime, "%s", t);
  }
  lk3_1SetEditBufferPosition(1);
  lk3_1SetEditBufferPosition(2);
  lk3_2WriteEditBuffer(t);
  // Emergency calls leave the stored timers unchanged.
  if (cal4_42CheckEmergencyCall() == 0) aoc1_4WriteEepromVariables();
  gv_AocTotCallTime = gv_OutCallTime = gv_InCallTime = 0;
  // The record is cleared last, because its time, cost and status are needed by the steps above.
  c = {};
}

void aoc1_ResetTimers() {
  const bool vl_Two = set_BlockField(SET_F_ACTIVE_LINE.v_Block, 0, SET_F_ACTIVE_LINE.v_Width, SET_F_ACTIVE_LINE.v_Shift) != 0;
  const bool vl_L1 = mv_AocSelectedLine == 1;
  // Without a second line both conditions hold and both sets of timers are cleared; otherwise only
  // the selected line's set is.
  if (!vl_Two || vl_L1)
    for (u16 b : {AOC_LAST_L1, AOC_OUT_L1, AOC_IN_L1}) aoc_SaveItem(b, 0);
  if (!vl_Two || !vl_L1)
    for (u16 b : {AOC_LAST_L2, AOC_OUT_L2, AOC_IN_L2}) aoc_SaveItem(b, 0);
}

// Resets the working state only; the stored timers and the price stay as they are.
void aoc1_RestartState() {
  for (t_AocCallInfo& r : ga_AocCallInfo) r = {};
  gs_AocMptyInfo = {};
  gs_LastCallInfo = {};
  gv_AocDuringCall = gv_ShowFlag = gv_AocShowTimeFlag = 0;
  gv_ElapsedTimeSec = gv_AccumulatedTimeSec = 0;
  gv_OutCallTime = gv_InCallTime = gv_AocTotCallTime = 0;
}

// ---------------------------------------------------------------- screen texts

bool aoc1_CostPopupText(u16 a3, u16* pp_Title, char* pp_Out) {
  u32 v;
  // Any other selector returns false and leaves the title and the text untouched.
  switch (a3) {
    case 0: v = aoc_Item(AOC_LAST_COST_L1), *pp_Title = AOC_TX_LAST_CALL_COST; break;
    case 1: v = gv_AcmTotalCost, *pp_Title = AOC_TX_TOTAL_COST; break;
    case 2: v = gv_AcmMaxCost, *pp_Title = AOC_TX_MAX_COST; break;
    default: return false;
  }
  char s[AOC_COST_TEXT];
  if (gv_ChargeRate == 0.0)
    aoc1_13Int2String(s, v);
  else if (aoc1_19ConvCostToStrWithUnit(v, s) == 0)
    std::snprintf(s, sizeof s, "%s", lk_get_text(AOC_TX_INVALID_VALUE));
  std::snprintf(pp_Out, AOC_POPUP_TEXT, "%s", s);
  return true;
}

void aoc1_DataVolumeText(u32 vp_Bytes, char* pp_Out) {
  // A KB is 1000 bytes here: 1500 bytes read "1.500 KB".
  std::snprintf(pp_Out, AOC_VOLUME_TEXT, "%.03f %s", static_cast<double>(static_cast<float>(vp_Bytes) / 1000.0f),
                "KB");
}

double aoc1_PriceOfText(const char* pp_Text) {
  u8 p[2];
  // Going through the SIM coding gives the price as the card would hold it, with the same lost
  // digits: "12345" yields 12340. Unusable text yields 0.0.
  if (aoc1_18AsciiToSimPpu(p, pp_Text) != 0) return 0.0;
  double v = Eppu(p);
  for (u8 i = 0; i < Ex(p); ++i) v = Negative(p) ? v / 10.0 : v * 10.0;
  return v;
}

void aoc1_CurrencyToGsm(const char* pp_Text, char pp_Out[5]) {
  u16 al_Ucs2[161];
  const size_t n = std::strlen(pp_Text);
  // UTF8Decode takes at most 160 characters: four need no more than 16 bytes.
  const u16 vl_Units = UTF8Decode(reinterpret_cast<const u8*>(pp_Text), al_Ucs2, static_cast<u16>(n < 16 ? n : 16));
  al_Ucs2[vl_Units < 160 ? vl_Units : 160] = 0;
  u8 g[5] = {};
  UI_UnicodeToGsm_Quorv(g, al_Ucs2, 4, vl_Units);
  // The buffer starts zeroed and all four bytes are copied, so a shorter currency is padded with
  // zeros.
  std::memcpy(pp_Out, g, 4);
  pp_Out[4] = 0;
}
