// Resources, locale, software timers, time stamps and the device hooks the
// layer answers itself.
#include "ems0int.h"

// Looks up error texts, glyphs and locales by number with a range check, runs a small table of
// software timers, splits a count of seconds into a date and time, and answers device hooks with
// fixed values. The timers share one table: creating fills a slot, the periodic check advances all
// used slots and reports at most one, and killing frees a slot.
const UCS2* GetErrorString(u32 code) {
  if (code >= SLUT_SIZE) return nullptr;
  return GetResourceString(SLUT[code]);
}

const MByte* GetGlyph(u32 n) { return n < GLYPH_COUNT ? &GlyphResources[n][3] : nullptr; }

u16 Locale_GetCode(u32 i) { return i < LOCALE_COUNT ? fLocales[i].code : 0xFFFF; }

const MByte* Locale_GetMnemonic(u32 i) { return i < LOCALE_COUNT ? fLocales[i].mnemonic : nullptr; }

MByte Locale_CurrentIndex() {
  MByte language[3] = {0, 0, 0};
  // The buffer is zeroed beforehand because the hook defined below writes nothing to it. A match
  // is a MEM_CMP result of 3, the full length, and 255 means that no locale matched.
  DeviceGetCurrentLanguage(language);
  for (MByte i = 0; i < LOCALE_COUNT; i++)
    if (MEM_CMP(fLocales[i].mnemonic, language, 3) == 3) return i;
  return 255;
}

// ---- Software timers --------------------------------------------------------
namespace {
// A handle is the slot index plus 1, which leaves 0 to mean no timer.
struct DeviceTimer {
  u32 period;  // 0 = slot free
  u32 elapsed;
  MByte periodic;
};
DeviceTimer DeviceTimers[TM_TIMERS];
// Each call of TM_CheckTimers counts as 10 ms, so periods hold in milliseconds only if it is
// called at that rate.
enum : u32 { TM_TICK_MS = 10 };
}  // namespace

u16 TM_CreateTimer(u32 period, MBool periodic) {
  // A period of 0 marks a free slot, so it cannot be a timer's period. A full table also gives 0.
  if (period == 0) return 0;
  for (u16 i = 0; i < TM_TIMERS; i++) {
    if (DeviceTimers[i].period == 0) {
      DeviceTimers[i] = {period, 0, periodic};
      return (u16)(i + 1);
    }
  }
  return 0;
}

void TM_KillTimer(u16 handle) {
  if (handle >= 1 && handle <= TM_TIMERS) DeviceTimers[handle - 1] = {0, 0, 0};
}

// Of the expired timers, the one longest past its time is reported (slot
// order among equals), so that a periodic timer due at every tick cannot
// keep another from being served.
u16 TM_CheckTimers() {
  u16 fired = 0;
  u32 late = 0;
  for (u16 i = 0; i < TM_TIMERS; i++) {
    DeviceTimer& t = DeviceTimers[i];
    if (t.period == 0) continue;
    t.elapsed += TM_TICK_MS;
    // With a periodic 10 ms timer in slot 0 and a 20 ms one in slot 1, both are due at the second
    // tick and slot 0 wins the tie. At the third, slot 1 is 10 ms late against 0 and is reported.
    if (t.elapsed >= t.period && (fired == 0 || t.elapsed - t.period > late)) {
      fired = (u16)(i + 1);
      late = t.elapsed - t.period;
    }
  }
  if (fired != 0) {
    DeviceTimer& t = DeviceTimers[fired - 1];
    // Subtracting the period keeps the overshoot, so a 25 ms timer served at 30 goes on from 5 and
    // does not drift. A one-shot timer frees its slot.
    if (t.periodic)
      t.elapsed -= t.period;
    else
      t = {0, 0, 0};
  }
  return fired;
}


// Counts from the start of 1970, taking off whole years first. In a common year, 59 full days left
// give day 60, which is past the 59 days of January and February, so the result is 1 March.
void TM_ConvertTimeStamp(TIME_STAMP* out, u32 seconds) {
  enum : u32 { DAY = 86400 };
  u32 year = 1970;
  for (;;) {
    u32 length = isLeapYear(year) ? 366 * DAY : 365 * DAY;
    if (seconds < length) break;
    seconds -= length;
    year++;
  }
  const u16* cumulative = isLeapYear(year) ? kCumulativeDaysLeap : kCumulativeDays;
  u32 dayOfYear = seconds / DAY + 1;
  MByte month = 1;
  while (month < 12 && dayOfYear > cumulative[month]) month++;
  seconds -= cumulative[month - 1] * DAY;
  out->year = (u16)year;
  out->month = month;
  out->day = (MByte)(seconds / DAY + 1);
  seconds %= DAY;
  out->hour = (MByte)(seconds / 3600);
  out->minute = (MByte)(seconds / 60 % 60);
  out->second = (MByte)(seconds % 60);
}

// ---- Device hooks answered here ---------------------------------------------
void DeviceGetCurrentLanguage(MByte*) {}
MBool DeviceSetTextEntryMode(u32) { return 0; }
MBool DeviceEnableNumericOnlyEntry() { return 0; }
MBool DeviceUpdateRingToneNotes(const MByte*, u32) { return 0; }
u32 DeviceGetGSMVersion() { return 0; }
u32 DeviceGetNextMsgRef() { return 0; }
const MByte* DeviceGetGlyph(u32) { return nullptr; }
const UCS2* DeviceGetResourceString(u32) { return nullptr; }
u32 DevicePredTextInitialise() { return 0; }
u32 DevicePredTextSetMaxCandidatesLength(u32) { return 0; }
u32 DevicePredTextSetMaxCandidates(u32) { return 0; }
u32 DevicePredTextGetWord(UCS2*, u32) { return 0; }
u32 DevicePredTextGetNextPrev(MBool) { return 0; }
u32 DevicePredTextIsRecognisedWord(const UCS2*) { return 0; }
// These memory hooks report 1 without touching the buffer, so it keeps what the caller put there.
MBool ReadMemory(void*, u32) { return 1; }
MBool PersistMemory(void*, u32) { return 1; }
MBool DeviceReadMemory(void*, u32) { return 1; }
MBool DevicePersistMemory(void*, u32) { return 1; }
MBool EraseMemory() { return 1; }
MBool DeviceEraseMemory() { return 1; }
MBool DevicePhoneBookFindFirstNumber(UCS2*, u32) { return 1; }
MBool DevicePhoneBookFindFirstName(UCS2*, u32) { return 1; }
MBool DeviceLaunchPhoneBook() { return 1; }
MBool DevicePhoneBookFindNext(UCS2*, u32) { return 0; }
void DeviceDisableNumericOnlyEntry() {}
void DeviceEnableUpperCaseEntry() {}
void DeviceSetNewMessageIndication(MBool) {}
void DeviceReleaseDisplay() {}
void DeviceRequestDisplay() {}
void DevicePlayNote(u32) {}
void DeviceCancelNote() {}
void DevicePredTextRelease() {}
void DL_DrawOldMessageScrollBar() {}
void DeviceDashRegion(const void*) {}

MUint DeviceGetMaxPredefSounds() { return 30; }
MUint DeviceGetMaxPredefAnimations() { return 30; }
// 255 is the largest value the u8 result can carry.
u8 DeviceGetMaxVcard() { return 255; }
u8 DeviceGetMaxVcalendar() { return 255; }
