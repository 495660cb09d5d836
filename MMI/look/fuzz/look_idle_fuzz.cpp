// The idle screen's outside texts of any bytes: the network's two name lines
// and the SIM's provider and operator names (each filling its field, with or
// without a terminator), the greeting block, the clock's fields and a packed
// date; drawn in every layout with the notices and the search display, and
// the name pop-ups. Input: 8 bytes of situation (layout, registration,
// flags, counts), then the fields in order. Names are read within their
// fields, the saved name stays terminated, a cut keeps whole characters.
#include <cstring>

#include "aocint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "hcl.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk9int.h"
#include "net.h"
#include "rtkmsgtest.h"
#include "settings.h"

namespace {
t_ClkDateTime g_Now;
u8 g_Greeting[76];
u16 g_Unread;
}  // namespace

void RtcGetTimeAndDate(t_ClkDateTime* p) { *p = g_Now; }
u8* hfd2_30ReadBlockNameInRamImage(u16 b) { return b == 0x0F08 ? g_Greeting : nullptr; }
u16 sms2_46GetNumOfToReadMsg() { return g_Unread; }
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  if (w <= 0 || h <= 0) return;
  FUZZ_CHECK(x >= 0 && y >= 0 && x < 128 && y < 128, "invalidated off the screen");
}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

namespace {

struct Reader {
  const u8* p;
  size_t n;
  void Take(void* out, size_t k) {
    const size_t m = k < n ? k : n;
    std::memset(out, 0, k);
    std::memcpy(out, p, m);
    p += m, n -= m;
  }
};

bool Terminated(const char* s, size_t n) { return std::memchr(s, 0, n) != nullptr; }

void WriteSeeds() {
  std::vector<u8> b = {1, 2, 0x81, 0x14, 3, 2, 0, 0};
  const char name[50] = "OsmoLab";
  b.insert(b.end(), name, name + 50);
  std::vector<u8> full(50, 0xE6);  // a field of lead bytes, no terminator
  b.insert(b.end(), full.begin(), full.end());
  fuzzkit::WriteSeed("names", b);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  Reader r{data, size};
  u8 s[8];
  r.Take(s, sizeof s);
  gv_idletext = s[0] % 3;
  gv_RegState = s[1] % 4;
  gs_look.v_flag = (s[2] & 1 ? LK_FL_MISSED_CALL : 0) | (s[2] & 2 ? LK_FL_NEW_SMS : 0) | (s[2] & 4 ? LK_FL_CB_SHOWN : 0);
  gs_look.v_flag2 = static_cast<u32>(s[3]) << 2;
  gv_MclCount = s[4];
  g_Unread = s[5];
  gv_IdleSearchDisplay = s[6] % 3;
  gv_TextLanguage = s[7] % 3;
  r.Take(ga_PLMNString, sizeof ga_PLMNString);
  r.Take(ga_PLMNString2, sizeof ga_PLMNString2);
  r.Take(ga_SpName, sizeof ga_SpName);
  r.Take(ga_OnsName, sizeof ga_OnsName);
  r.Take(ga_StIdleText, sizeof ga_StIdleText);
  r.Take(g_Greeting, sizeof g_Greeting);
  r.Take(&g_Now, sizeof g_Now);
  char datation[4];
  r.Take(datation, sizeof datation);
  // The card's charging values: the cost line.
  u8 aoc[11];
  r.Take(aoc, sizeof aoc);
  mv_AocAvailableInSim = mv_AocSimInitDone = (aoc[0] & 1) != 0;
  std::memcpy(&gv_AcmMaxCost, aoc + 1, sizeof gv_AcmMaxCost);
  std::memcpy(&gv_AcmTotalCost, aoc + 5, sizeof gv_AcmTotalCost);
  ga_SimPpu[0] = aoc[9], ga_SimPpu[1] = aoc[10];
  r.Take(gv_CurrencyType, sizeof gv_CurrencyType - 1);
  gv_CurrencyType[sizeof gv_CurrencyType - 1] = '\0';

  gv_idle_inout = 1;
  IdleDisplay();
  FUZZ_CHECK(Terminated(ga_PLMNsaver, sizeof ga_PLMNsaver), "the saved name is terminated");
  idle_search_stop();
  IdleDisplayCalendar();
  GreetingDisplay(true, false);
  SPN_Display();
  ONS_Display();
  for (u16 n = 1; n <= sizeof ga_PLMNString; ++n) {
    const u16 k = lk_FieldLength(ga_PLMNString, n);
    FUZZ_CHECK(k < n, "a field's text leaves room for its terminator");
    FUZZ_CHECK(k == 0 || ga_PLMNString[k] == '\0' || (static_cast<u8>(ga_PLMNString[k]) & 0xC0) != 0x80,
               "a cut falls before a character's first byte");
  }
  Date_t d{};
  Time_t t{};
  lk_ChangeDatationToDateTime(datation, &d, &t);
  FUZZ_CHECK(d.month < 16 && d.day < 32 && t.hrs < 32 && t.mins < 64, "fields within their bits");
  char str[LK_DATE_STRING];
  for (u8 type = 0; type < 11; ++type) lk_GetDateString(str, &d, static_cast<u8>(type % 4), type);
  char tstr[LK_TIME_STRING];
  for (u8 ap = 0; ap < 10; ++ap) lk_GetTimeString(tstr, &t, static_cast<u8>(ap % 3), ap);
  (void)RtcGetDateNTime32Bit();
  return 0;
}
