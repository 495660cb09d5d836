// vCard and vCalendar bodies of any content from a PC, walked object by
// object as the IrMC server does. Every call advances within the data and
// leaves a record whose texts, numbers and e-mail fit their fields; a usable
// record written back and parsed again gives the same record.
// Input: a kind byte (bit 0: vCalendar), then the body.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "vfp.h"

namespace {

void CheckText(const u8* t, u16 vp_Bytes) {
  FUZZ_CHECK(2u + 2u * vfp_Ucs2Count(t) <= vp_Bytes, "text count past its field");
}

// Every line of a written object within the parser's line limit.
bool ShortLines(const u8* p, const u8* e) {
  u16 n = 0;
  for (; p < e; ++p) {
    n = (*p == '\r' || *p == '\n') ? 0 : static_cast<u16>(n + 1);
    if (n >= VFP_MAX_LINE) return false;
  }
  return true;
}

void Card(const u8* d, u16 n) {
  t_PhoneBookExchange r;
  vfp4_08ClearAllPhoneBookExchangeRecord(&r);
  const u8* p = d;
  const u8* e = d + n;
  while (p < e) {
    const u8* q = vfp4_14ParseVcardStream(p, static_cast<u16>(e - p), &r);
    FUZZ_CHECK(q > p && q <= e, "no progress or past the data");
    p = q;
    FUZZ_CHECK(r.s_ctxtInfo.v_status <= VFP_ST_UNUSABLE && r.s_ctxtInfo.v_parseLevel <= VFP_LVL_VEVENT, "state");
    CheckText(r.a_lastNameUcs2, VFP_NAME_BYTES);
    CheckText(r.a_firstNameUcs2, VFP_NAME_BYTES);
    CheckText(r.a_formattedNameUcs2, VFP_NAME_BYTES);
    CheckText(r.a_noteUcs2, VFP_TEXT_BYTES);
    FUZZ_CHECK(memchr(r.a_email, 0, VFP_EMAIL_BYTES) != nullptr, "e-mail not terminated");
    for (const t_TelId& t : r.a_telIdentifier) {
      FUZZ_CHECK(memchr(t.a_telValue, 0, VFP_TEL_BYTES) != nullptr, "number not terminated");
      FUZZ_CHECK(t.v_telTypeMain <= VFP_TEL_VOICE && t.v_telTypeSecond <= VFP_TEL_VOICE, "telephone type");
    }
    FUZZ_CHECK(r.v_defaultNumber <= VFP_NO_DEFAULT, "default number");
    // An e-mail address ending in a backslash is written as it is and
    // would join the next line.
    const size_t vl_Email = std::strlen(r.a_email);
    if (r.s_ctxtInfo.v_status == VFP_ST_USABLE && (vl_Email == 0 || r.a_email[vl_Email - 1] != '\\')) {
      u8 b[2000];
      const u8* w = vfp2_20FormatVcard(b, sizeof b, &r);
      FUZZ_CHECK(r.s_ctxtInfo.v_status == 0, "a parsed card does not write");
      if (ShortLines(b, w)) {
        t_PhoneBookExchange a;
        vfp4_08ClearAllPhoneBookExchangeRecord(&a);
        vfp4_14ParseVcardStream(b, static_cast<u16>(w - b), &a);
        a.s_ctxtInfo = r.s_ctxtInfo;
        FUZZ_CHECK(std::memcmp(&a, &r, sizeof a) == 0, "card does not read back");
      }
      r.s_ctxtInfo.v_status = VFP_ST_USABLE;
    }
    vfp4_06ClearSaveContextPhoneBookExchangeRecord(&r);
  }
}

void Entry(const u8* d, u16 n) {
  t_OrganiserExchange r;
  vfp4_09ClearAllOrganiserExchangeRecord(&r);
  const u8* p = d;
  const u8* e = d + n;
  while (p < e) {
    const u8* q = vfp4_15ParseVcalendarStream(p, static_cast<u16>(e - p), &r);
    FUZZ_CHECK(q > p && q <= e, "no progress or past the data");
    p = q;
    FUZZ_CHECK(r.s_ctxtInfo.v_status <= VFP_ST_CORRECTED && r.s_ctxtInfo.v_parseLevel <= VFP_LVL_VEVENT, "state");
    CheckText(r.a_descriptionUcs2, VFP_TEXT_BYTES);
    CheckText(r.a_summaryUcs2, VFP_TEXT_BYTES);
    CheckText(r.a_LocationUcs2, VFP_TEXT_BYTES);
    FUZZ_CHECK(vfp_Ucs2Count(r.a_summaryUcs2) <= 15, "summary past its limit");
    FUZZ_CHECK(r.v_type <= VFP_TYPE_TODO && r.v_category <= VFP_CAT_ANNIVERSARY &&
                   r.v_recurrencePeriod <= VFP_REC_YEARLY && r.v_classification <= VFP_CLASS_CONFIDENTIAL &&
                   r.v_Status <= 1,
               "code out of range");
    const t_gda_DateBitField* dates[] = {&r.v_startDateTime, &r.v_endDateTime, &r.v_alarmDateTime,
                                         &r.v_reccurenceEndDate};
    for (const t_gda_DateBitField* t : dates)
      FUZZ_CHECK(t->Value() == 0 || gda3_08DateBitFieldValidity(t), "invalid date kept");
    // A usable entry written back (inside a calendar) reads back the same,
    // but for STATUS, which is not written.
    if (r.s_ctxtInfo.v_status == VFP_ST_USABLE || r.s_ctxtInfo.v_status == VFP_ST_CORRECTED) {
      u8 b[2000];
      const u8 st = r.s_ctxtInfo.v_status;
      const char kBegin[] = "BEGIN:VCALENDAR\r\n";
      std::memcpy(b, kBegin, sizeof kBegin - 1);
      const u8* w = vfp3_20FormatVcalendar(b + sizeof kBegin - 1, sizeof b - sizeof kBegin, &r);
      FUZZ_CHECK(r.s_ctxtInfo.v_status == 0, "a parsed entry does not write");
      if (ShortLines(b, w)) {
        t_OrganiserExchange a;
        vfp4_09ClearAllOrganiserExchangeRecord(&a);
        vfp4_15ParseVcalendarStream(b, static_cast<u16>(w - b), &a);
        FUZZ_CHECK(a.s_ctxtInfo.v_status == VFP_ST_USABLE, "written entry not usable");
        a.s_ctxtInfo = r.s_ctxtInfo;
        a.v_Status = r.v_Status;
        FUZZ_CHECK(std::memcmp(&a, &r, sizeof a) == 0, "entry does not read back");
      }
      r.s_ctxtInfo.v_status = st;
    }
    vfp4_07ClearSaveContextOrganiserExchangeRecord(&r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFF) return 0;
  if (data[0] & 1) Entry(data + 1, static_cast<u16>(size - 1));
  else Card(data + 1, static_cast<u16>(size - 1));
  return 0;
}
