// Organiser card files as they come back from flash: any length and
// content. A file is taken only with every length inside it and every
// value in its field; what is taken gives its summary, its occurrences and
// its alarm without reading past anything, and packs again to the same
// card. Input: a reference date-time (4 bytes), then the file.
#include <cstring>

#include "fuzzkit.h"
#include "smo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  u8 r[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  const t_gda_DateBitField ref = gda_DateFromBytes(r);
  const std::vector<u8> file = in.Rest();
  t_smo_FmmRecord s;
  if (!smo2_13Unpack(file.data(), static_cast<u32>(file.size()), &s)) return 0;
  FUZZ_CHECK(s.a_text[0] <= SMO_TEXT_CHARS && s.a_location[0] <= SMO_SHORT_CHARS && s.a_title[0] <= SMO_SHORT_CHARS,
             "text past its field");
  FUZZ_CHECK(smo2_03TypeSlot(s.v_CardType) != 0xFF, "card type not one bit");
  FUZZ_CHECK(smo_Period(s.s_CardInfo) <= SMO_PERIOD_YEARLY, "period out of range");

  t_smo_SmartRecord sm;
  smo2_14Smart(&s, &sm);
  t_smo_CardRecord c;
  smo2_11FmmToMapi(&s, &c);
  if (smo2_07ValidDate(ref)) {
    const t_gda_DateBitField n = smo2_50NextOccurrence(sm, ref, true);
    const t_gda_DateBitField p = smo2_51PrevOccurrence(sm, ref, false);
    FUZZ_CHECK(n.Value() == 0 || smo2_07ValidDate(n), "next occurrence not a date");
    FUZZ_CHECK(p.Value() == 0 || smo2_07ValidDate(p), "previous occurrence not a date");
    if (smo_Period(sm.s_CardInfo) != SMO_PERIOD_NONE && p.Value() != 0)
      FUZZ_CHECK(!smo_Earlier(p, sm.s_OriginStartDateTime), "occurrence before the series");
    smo2_55AlarmOf(s.s_StartDateTime, s.s_AnticipateTime);
    t_smo_FmmRecord t = s;
    smo2_36DelEventsOfPeriodicalCard(&t, ref);
  }
  u8 out[SMO_FILE_MAX];
  const u16 n = smo2_12Pack(&s, out);
  FUZZ_CHECK(n <= SMO_FILE_MAX, "packed past the file size");
  t_smo_FmmRecord back;
  FUZZ_CHECK(smo2_13Unpack(out, n, &back), "a packed card does not read back");
  FUZZ_CHECK(std::memcmp(back.a_text, s.a_text, sizeof s.a_text) == 0, "description changed");
  FUZZ_CHECK(back.s_StartDateTime.Value() == s.s_StartDateTime.Value(), "start changed");
  return 0;
}
