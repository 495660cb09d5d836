// Composing a message on the test device: the display, timers on a virtual
// clock, the clipboard and the multi-tap sequences.
#include <algorithm>

#include "dalrun.h"
#include "mmsdevtest.h"

namespace mmsdevtest {

// The string holds a key's characters in press order, and DeviceMMSGetNextChar indexes it by step.
// An unknown key gives an empty string rather than null, so the result can go straight into a
// std::u16string.
const char16_t* KeyChars(u8 vp_Key) {
  switch (vp_Key) {
    case '1': return u".,?!1";
    case '2': return u"abc2";
    case '3': return u"def3";
    case '4': return u"ghi4";
    case '5': return u"jkl5";
    case '6': return u"mno6";
    case '7': return u"pqrs7";
    case '8': return u"tuv8";
    case '9': return u"wxyz9";
    case '0': return u" 0\r";
    case '*': return u"*+";
    case '#': return u"#";
    default: return u"";
  }
}

// Steps from event to event instead of jumping to the end, so r.clockMs holds an event's due time
// while its message is posted. With a 150 ms periodic timer started at 0, an advance of 400 posts
// at 150 and 300; the clock then stands at 400 and the timer is next due at 450.
void AdvanceClock(MDword vp_Ms) {
  Record& r = Rec();
  const MDword end = r.clockMs + vp_Ms;
  for (;;) {
    auto next = std::min_element(r.timers.begin(), r.timers.end(),
                                 [](const Record::Timer& a, const Record::Timer& b) { return a.due < b.due; });
    auto mel = std::min_element(r.melodies.begin(), r.melodies.end(),
                                [](const Record::Melody& a, const Record::Melody& b) { return a.due < b.due; });
    // A melody goes first only when it is due strictly earlier, so on a tie the timer's message is
    // posted before the melody's.
    if (mel != r.melodies.end() && mel->due <= end && (next == r.timers.end() || mel->due < next->due)) {
      r.clockMs = mel->due;
      // Copied because the erase below ends the life of the element.
      const Record::Melody m = *mel;
      r.melodies.erase(mel);
      DVT_TracePostMessage(V3_EBNX_MelodyTermination, 0, m.end, m.handle, __LINE__, __FILE__);
      continue;
    }
    if (next == r.timers.end() || next->due > end) break;
    r.clockMs = next->due;
    const Record::Timer t = *next;
    if (t.period != 0) {
      // Counts on from the old due time, not from the end of the advance, so no period is lost in
      // a long step.
      next->due += t.period;
    } else {
      r.timers.erase(next);
    }
    r.firedTimers.push_back(t.id);
    DVT_TracePostMessage(V3_EBNX_Timer, 0, t.id, t.handle, __LINE__, __FILE__);
  }
  r.clockMs = end;
}

}  // namespace mmsdevtest

using mmsdevtest::Rec;

V3_ESTATUS DeviceMMSRequestDisplay() {
  ++Rec().displayRequests;
  return Rec().displayStatus;
}
void DeviceMMSReleaseDisplay() { ++Rec().displayReleases; }

MDword DeviceMMSCreateTimer(MDword aDuration, MBool aPeriodic, EVT_HANDLE aHandle) {
  auto& r = Rec();
  // 0 tells the caller that no timer was made; no id is used up.
  if (static_cast<int>(r.timers.size()) >= r.timerLimit) return 0;
  // A request for 100 ms becomes 150. The minimum also keeps a periodic timer's period from being
  // 0, which AdvanceClock reads as one-shot.
  const MDword d = std::max<MDword>(aDuration, 150);
  const MDword id = r.nextTimerId++;
  r.timers.push_back({id, r.clockMs + d, aPeriodic ? d : 0, aHandle});
  return id;
}

MBool DeviceMMSKillTimer(MDword aTimerId) {
  auto& t = Rec().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const auto& x) { return x.id == aTimerId; });
  // A one-shot timer that has fired is already off the list, so killing it gives MFalse.
  if (it == t.end()) return MFalse;
  t.erase(it);
  return MTrue;
}

MDword DeviceMMSGetKeyTimerInterval() { return Rec().keyInterval; }

UCS2 DeviceMMSGetNextChar(u8 aKey, MBool aFirst) {
  auto& r = Rec();
  const std::u16string chars = mmsdevtest::KeyChars(aKey);
  if (chars.empty()) return 0;
  // Repeated presses of key 2 give a, b, c, 2 and then a again, since (3 + 1) % 4 is 0. Another
  // key, or aFirst, goes back to step 0.
  if (aFirst || r.lastKey != aKey) {
    r.keyStep = 0;
  } else {
    r.keyStep = (r.keyStep + 1) % chars.size();
  }
  r.lastKey = aKey;
  return chars[r.keyStep];
}

MDword DeviceMMSQueryClipboard() { return static_cast<MDword>(Rec().clipboard.size() * 2); }
V3_ESTATUS DeviceMMSCopyFromClipboard(MDword aBytes, UCS2* apBuffer) {
  auto& r = Rec();
  if (r.clipboardStatus != V3_ENoError) return r.clipboardStatus;
  // Sizes are in bytes, two to a character. Asking for less than is held copies the front part; no
  // terminator is added.
  if (apBuffer == nullptr || aBytes > r.clipboard.size() * 2) return V3_EBadArgument;
  for (MDword k = 0; k < aBytes / 2; ++k) apBuffer[k] = r.clipboard[k];
  return V3_ENoError;
}
V3_ESTATUS DeviceMMSCopyToClipboard(MDword aBytes, const UCS2* apBuffer) {
  auto& r = Rec();
  if (r.clipboardStatus != V3_ENoError) return r.clipboardStatus;
  if (apBuffer == nullptr) return V3_EBadArgument;
  r.clipboard.assign(reinterpret_cast<const char16_t*>(apBuffer), aBytes / 2);
  return V3_ENoError;
}

MDword DeviceGetMaximumCharsToDisplay() { return Rec().maxChars; }
MBool DeviceConfigUseAlternateLayout() { return Rec().alternateLayout ? MTrue : MFalse; }
u8 DeviceHighlightExtractableText() { return Rec().highlightKinds; }

u8 DeviceGetObjectClass(Q7_E_OBJECT_TYPE aeType) {
  switch (aeType) {
    case EMtMimeJpeg: case EMtMimeGif: case EMtMimeWbmp: case EMtMimePng: case EMtMimeBmp: return 1;
    case EMtEmsMelody: case EMtMimeAmr: case EMtMimeMidi: case EMtMimeSMidi: case EAudioWav: case EMtSMAF:
    case EMtMp3: return 3;
    // The video types are tested as a range, so this depends on the order of the enumerators
    // between the two named ones.
    default: return aeType >= EMtMimeVideoMpeg && aeType <= EMtMimeVideoH263_2000 ? 2 : 0;
  }
}

u8 DeviceMMSPlayMelody(Q7_E_OBJECT_TYPE aeType, const MByte*, MDword adwSize, EVT_HANDLE ahEvt) {
  auto& r = Rec();
  const u8 id = r.nextMelodyId;
  // Ids run from 1 to 255 and wrap to 1, leaving out 0.
  r.nextMelodyId = static_cast<u8>(id == 255 ? 1 : id + 1);
  const mmsdevtest::Record::Melody m{id, static_cast<u16>(aeType), adwSize, r.clockMs, r.clockMs + r.melodyMs, ahEvt, r.melodyEnd};
  r.melodies.push_back(m);
  r.played.push_back(m);
  return id;
}

void DeviceMMSCancelMelody(u8 aId) {
  auto& r = Rec();
  r.melodyCancels.push_back(aId);
  auto it = std::find_if(r.melodies.begin(), r.melodies.end(), [&](const auto& m) { return m.id == aId; });
  // A melody that AdvanceClock has already ended is no longer listed, so a late cancel is recorded
  // but posts no second termination.
  if (it == r.melodies.end()) return;
  const EVT_HANDLE h = it->handle;
  r.melodies.erase(it);
  DVT_TracePostMessage(V3_EBNX_MelodyTermination, 0, 1, h, __LINE__, __FILE__);
}

MBool DeviceStopMelody() { return Rec().stopMelody ? MTrue : MFalse; }
MBool DeviceStopAnimation() { return Rec().stopAnimation ? MTrue : MFalse; }

V3_ESTATUS DeviceVideoRender(const MByte*, Q7_E_OBJECT_TYPE aType, const V3_MSize*, const V3_MPoint*,
                             const V3_MRegion* apDestination, u8 aPlayMode, MBool, MUint*, V3_MRegion*,
                             void** apCodecInfo, MDword) {
  auto& r = Rec();
  r.videos.push_back({static_cast<u16>(aType), aPlayMode, apDestination != nullptr ? *apDestination : V3_MRegion{}});
  // Nothing is allocated for the state, which is why DeviceVideoDeallocateAsync only has to clear
  // the pointer.
  if (apCodecInfo != nullptr && *apCodecInfo == nullptr) *apCodecInfo = &r.videos;  // any non-null state
  return V3_ENoError;
}

V3_ESTATUS DeviceVideoDeallocateAsync(void** apCodecInfo, Q7_E_OBJECT_TYPE, EVT_HANDLE ahEvt) {
  ++Rec().videoReleases;
  if (apCodecInfo != nullptr) *apCodecInfo = nullptr;
  DVT_TracePostMessage(V3_EBNX_VideoDeallocated, 0, 0, ahEvt, __LINE__, __FILE__);
  return V3_ENoError;
}
