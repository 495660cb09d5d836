// Slide playback in the viewer and preview: the timers of a slide, their
// expiries, decoding time added to the end times, the advance to the next
// slide and the play modes.
#include "dalrun.h"
#include "ev0int.h"
#include "evmgr.h"

namespace {

// Runs the timing of a slide show. EVM_InitPlay works out how far the current slide has played and
// starts the timers for what remains; EVM_PlayTimerHandler takes an expiry, changes the object's
// state, starts the timer that follows and has the result drawn. The slide's own expiry goes on to
// EVM_SmilEndOfSlideTimerHandler, which steps to the next slide and enters EVM_InitPlay again.
// EVM_SetPlayMode switches between run, pause, reset and stop. They share the timer slots,
// pauseInfo and decodeTimer in the editor record, and pauseInfo must be cleared before a slide is
// to start from its beginning.
TIMESTAMP NowSeconds() {
  MM_S_TIME_STAMP t{};
  DeviceMMSGetTime(&t);
  TIMESTAMP s = 0;
  // A failed conversion gives 0, which EVM_InitPlay reads as no time elapsed, since now is then
  // not later than the start.
  if (TIM_ConvertDateToSeconds(&s, &t) != V3_ENoError) return 0;
  return s;
}

// Treats the timer members as an array of EV_TIMERS slots. This relies on them lying side by side
// with imageBegin first, so a timer added to the structure must keep that layout and the count.
S_TIMER_INFO* Slots(S_MMS_EDITOR* e) { return &e->timer.imageBegin; }

// An expired timer's slot.
void Expired(S_TIMER_INFO* t) {
  // The slot owns the event handle until the expiry has been taken. extendTime is left alone,
  // because EVM_ExtendTimer reads it right after this.
  MMS_MemMgr_Deallocate(t->evtHandle);
  t->evtHandle = nullptr;
  t->timerId = 0;
}

void Stop(S_TIMER_INFO* t) {
  // The handle is freed here only if the timer was really stopped. Otherwise its event may still
  // arrive, and EVM_PlayTimerHandler, finding no slot for it, frees the handle then.
  if (t->timerId != 0 && StopTimer(&t->timerId) == V3_ENoError) MMS_MemMgr_Deallocate(t->evtHandle);
  t->timerId = 0;
  t->evtHandle = nullptr;  // after a failed kill the late expiry releases it
}

V3_ESTATUS Start(S_MMS_EDITOR* e, S_TIMER_INFO* t, MDword ms) {
  // Whatever still runs in the slot goes first, or its id and handle would be overwritten and
  // lost.
  Stop(t);
  EVT_HANDLE h = EV_NewTimerHandle(e);
  if (h == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = CreateTimer(&t->timerId, ms, MFalse, h);
  if (r != V3_ENoError) {
    MMS_MemMgr_Deallocate(h);
    t->timerId = 0;
    return r;
  }
  // Kept for ownership and for matching: an expiry belongs to this slot only if both id and handle
  // agree.
  t->evtHandle = h;
  return V3_ENoError;
}

// Used by a pause. The sound's end timer runs on, and the cursor timer is no part of the slide's
// timing.
void StopAndFreeAllTimersExceptAudioEnd(S_MMS_EDITOR* e) {
  S_TIMER_INFO* t = Slots(e);
  for (u32 k = 0; k < EV_TIMERS; ++k)
    if (&t[k] != &e->timer.soundEnd && &t[k] != &e->timer.cursor) Stop(&t[k]);
}

// End time as playback takes it: 0 (to the slide's end) at or beyond the
// slide's duration.
u32 EndOf(u32 end, u32 dur) { return end >= dur ? 0 : end; }

// When an object with begin b and end e shows, P ms into the slide.
struct Window {
  bool removed;   // ended or never valid
  u32 delay;      // until it begins
  u32 endAfter;   // from now (0: to the slide's end)
};
// With b 2000 and en 5000: at 1000 ms played the delay is 1000 and the end is 4000 away; at 3000
// the delay is 0 and the end 2000 away; at 5000 the object is removed.
Window Place(u32 b, u32 en, u32 played) {
  Window w{false, b > played ? b - played : 0, 0};
  if (en != 0 && b >= en) w.removed = true;
  if (en != 0) {
    // An end exactly at the present moment counts as over, so endAfter cannot become 0 here, which
    // would mean lasting to the slide's end.
    if (en <= played) w.removed = true;
    else w.endAfter = en - played;
  }
  return w;
}

// From here until the status changes, EVM_ExtendTimer lengthens an expiring end timer by the time
// spent decoding.
void StartDecode(S_MMS_EDITOR* e) { e->decodeTimer = S_DECODE_TIMER{DeviceGetSystemTick(), 0, EVStarted}; }

bool IsAnimated(const S_MMS_EDITOR* e) {
  return e->displayInfo.imageRender.imageType == EMtMimeGif && e->displayInfo.imageRender.frames > 1;
}

V3_ESTATUS EVM_PausePlay(S_MMS_EDITOR* e);

// Changes the title's timer sign from enabled to manual and leaves other settings as they are;
// TimerRuleOfRun is the way back.
void TitleTimerManual(S_MMS_EDITOR* e) {
  if (e->displayInfo.titleInfo.timerInfo != eTimerEnable) return;
  e->displayInfo.titleInfo.timerInfo = eTimerManual;
  e->bUpdateTitleBar = MTrue;
  e->displayInfo.bUpdateTitleBar = MTrue;
  VM_UpdateTitleBar(&e->displayInfo);
  // The editor's flag is raised just for the length of this drawing call.
  e->bUpdateTitleBar = MFalse;
}

// The viewer's highlighted item marked again after a full redraw.
void Rehighlight(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  // Without a recorded item length there is nothing to mark.
  if (d.mode != EDMViewerMode || d.pExtSlideInfo == nullptr || d.shighligtinfo.uLenOfTxtObj == 0) return;
  const EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(&d);
  DM_HighlightExtractObject(&view, &d.lines, &d.pExtSlideInfo, d.shighligtinfo.nAnchorOffset,
                            d.shighligtinfo.nCursorOffset, d.shighligtinfo.uObjIndex);
}

}  // namespace

// The start time of 0 left here tells the next EVM_InitPlay to count the slide from its beginning.
void EVM_ClearPauseInfo(S_MMS_EDITOR* e) { e->pauseInfo = S_PAUSE_INFO{}; }
// Makes the file-local Start available to other files, with the same ownership of the handle.
V3_ESTATUS EV_StartPlayTimer(S_MMS_EDITOR* e, S_TIMER_INFO* t, MDword ms) { return Start(e, t, ms); }

// Played time is the time since the slide started less the pauses. With a start at 100 s, now at
// 112 s and 4000 ms paused, 8000 ms have played, so a slide of 10000 ms gets a timer of 2000. The
// same path serves a new slide and a resumed one.
V3_ESTATUS EVM_InitPlay(S_MMS_EDITOR* e) {
  S_PAUSE_INFO& pi = e->pauseInfo;
  DM_S_DISPLAY& d = e->displayInfo;
  const TIMESTAMP now = NowSeconds();
  // A start time of 0 marks a slide not yet begun. Extensions and decoding time belong to one
  // slide, so they are reset with it, but not on a resume.
  if (pi.startSlideTimeInSec == 0) {
    pi.startSlideTimeInSec = now;
    S_TIMER_INFO* t = Slots(e);
    for (u32 k = 0; k < EV_TIMERS; ++k) t[k].extendTime = 0;
    e->decodeTimer = S_DECODE_TIMER{0, 0, EVNoImage};
  }
  // A pause is counted once: the mark goes with its count.
  if (pi.lastPausedTimeInSec != 0) {
    // Widened to 64 bits before the multiplication, as 32 bits of milliseconds overflow after
    // about 49 days. A clock set back counts as no pause.
    const u64 paused = now > pi.lastPausedTimeInSec ? (static_cast<u64>(now) - pi.lastPausedTimeInSec) * 1000 : 0;
    const u64 total = pi.totalPauseDuration + paused;
    // Held at the largest value instead of wrapping round to a small one.
    pi.totalPauseDuration = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(total);
    pi.lastPausedTimeInSec = 0;
  }
  const u64 elapsed = now > pi.startSlideTimeInSec ? (static_cast<u64>(now) - pi.startSlideTimeInSec) * 1000 : 0;
  const u64 p64 = elapsed > pi.totalPauseDuration ? elapsed - pi.totalPauseDuration : 0;
  const u32 played = p64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(p64);
  const PP_S_SMIL_SLIDE* s = d.pSlide;
  // With no slide the pause has been counted, but no timer is started and the play mode stays as
  // it was.
  if (s == nullptr) return V3_ENoError;
  V3_ESTATUS r = V3_ENoError;
  // A duration of 0 starts no slide timer. EndOf then gives 0 for whatever end time an object has,
  // so the objects last as long as the slide.
  if (s->dur > played) {
    r = Start(e, &e->timer.slideDuration, s->dur - played);
    if (r != V3_ENoError) return r;
  }
  if (s->pText != nullptr) {
    const u32 b = s->pText->beginTime, en = EndOf(s->pText->endTime, s->dur);
    // Text that covers the whole slide needs no timer of its own.
    if (b == 0 && en == 0) {
      e->textState = EActive;
      e->textVisible = EVisible;
    } else {
      const Window w = Place(b, en, played);
      if (w.removed) {
        e->textState = ERemove;
      } else if (w.delay > 0) {
        // Just the begin timer is started; its expiry starts the end timer for the span between
        // begin and end.
        r = Start(e, &e->timer.textBegin, w.delay);
        if (r != V3_ENoError) return r;
        e->textState = EInactive;
        e->textVisible = ENotVisible;
      } else {
        if (w.endAfter != 0 && (r = Start(e, &e->timer.textEnd, w.endAfter)) != V3_ENoError) return r;
        e->textState = EActive;
        e->textVisible = EVisible;
        e->bUpdateTitleBar = MTrue;
        // In these title fields 1 is set when an object begins and 2 when it ends.
        d.titleInfo.txtTimeInfo = 1;
      }
    }
  }
  if (s->pImage != nullptr) {
    const u32 b = s->pImage->beginTime;
    // A video's end time is not used, here or when its begin timer expires.
    const u32 en = d.bVideo ? 0 : EndOf(s->pImage->endTime, s->dur);
    const Window w = Place(b, en, played);
    if (!(b == 0 && en == 0) && w.removed) {
      e->imageState = ERemove;
    } else if (!(b == 0 && en == 0) && w.delay > 0) {
      r = Start(e, &e->timer.imageBegin, w.delay);
      if (r != V3_ENoError) return r;
      // While the picture waits for its begin timer there is no decoding time to add to others.
      e->decodeTimer.status = EVPending;
      e->imageState = EInactive;
      e->imageVisible = ENotVisible;
    } else {
      if (w.endAfter != 0 && (r = Start(e, &e->timer.imageEnd, w.endAfter)) != V3_ENoError) return r;
      // Counting starts as the picture becomes active, so its decoding time can be given back to
      // the end timers.
      StartDecode(e);
      e->imageState = EActive;
      e->imageVisible = EVisible;
      if (IsAnimated(e)) e->animation.bCreateAnimationTimer = MTrue;
    }
  }
  if (s->pSound != nullptr) {
    const u32 b = s->pSound->beginTime, en = EndOf(s->pSound->endTime, s->dur);
    if (b == 0 && en == 0) {
      // A melody that has played to its end is not started again by a resume.
      if (!pi.bMelodyPlayComplete) e->soundState = EActive;
    } else {
      // For a sound beginning at 2000, a resume at 3000 ms leaves its state as it is, while a
      // resume at 1000 starts a begin timer of 1000.
      const Window w = Place(b, en, played);
      // A sound that began before a pause is not started again.
      if (!(en != 0 && b >= en) && (b > played || played == 0)) {
        if (w.delay > 0) {
          r = Start(e, &e->timer.soundBegin, w.delay);
          if (r != V3_ENoError) return r;
          e->soundState = EInactive;
        } else {
          if (w.endAfter != 0 && (r = Start(e, &e->timer.soundEnd, w.endAfter)) != V3_ENoError) return r;
          e->soundState = EActive;
          e->bUpdateTitleBar = MTrue;
          d.titleInfo.sndTimeInfo = 1;
        }
      }
    }
  }
  switch (e->playModeState) {
    case EPlayModePause:
      // The mode must leave pause for a moment, because EVM_PausePlay stops the timers only when
      // play is not already paused.
      e->playModeState = EPlayModeRun;
      EVM_PausePlay(e);
      // Drops the pause mark just set, so that running again starts this slide from its beginning.
      EVM_ClearPauseInfo(e);
      // EVM_PausePlay spares this timer, so it has to be stopped separately.
      Stop(&e->timer.soundEnd);
      e->soundState = ERemove;
      break;
    case EPlayModeStop:
      e->animation.bCreateAnimationTimer = MFalse;
      TitleTimerManual(e);
      // A stopped show presents text and picture together whatever their times, so the timers
      // started above are taken down again.
      StopAndFreeAllTimers(e);
      Rehighlight(e);
      e->textState = e->imageState = EActive;
      e->soundState = ERemove;
      break;
    // EVM_ResetPlay depends on this: it sets the reset mode, and a slide that has been set up here
    // is running afterwards.
    default: e->playModeState = EPlayModeRun; break;
  }
  return V3_ENoError;
}

// Gives an expired end timer the decoding time it has not had yet. Say decoding starts at tick
// 1000 and the timer expires at 1500: it gets 500 more. If decoding took 700 in the end, the next
// expiry adds 200 and the one after that reports completion. On completion the slot is already
// empty.
V3_ESTATUS EVM_ExtendTimer(S_MMS_EDITOR* e, S_TIMER_INFO* t) {
  Expired(t);
  const S_DECODE_TIMER& dt = e->decodeTimer;
  MDword more = 0;
  switch (dt.status) {
    case EVFinished:
      // extendTime holds what was already granted, so the difference is what is still due; it is
      // cut to 16 bits, at most 65535 ms.
      more = (dt.duration - t->extendTime) & 0xFFFF;
      if (more == 0) return V3_ETimerComplete;
      t->extendTime = dt.duration;
      break;
    case EVStarted:
      more = (DeviceGetSystemTick() - dt.startTime - t->extendTime) & 0xFFFF;
      t->extendTime += more;
      break;
    // With no picture, or one still waiting to begin, nothing is added.
    default: return V3_ETimerComplete;
  }
  // A timer that cannot be restarted ends the object now.
  return Start(e, t, more) == V3_ENoError ? V3_ETimerExtended : V3_ETimerComplete;
}

V3_ESTATUS EVM_SmilEndOfSlideTimerHandler(S_MMS_EDITOR* e) {
  // The slide itself is lengthened first; until that is used up, nothing else here happens.
  if (EVM_ExtendTimer(e, &e->timer.slideDuration) == V3_ETimerExtended) return V3_ENoError;
  DM_S_DISPLAY& d = e->displayInfo;
  const PP_S_SMIL_SLIDE* s = d.pSlide;
  if (s != nullptr) {
    bool ends = false;
    // Objects that end with or after the slide have no end timer, so their end is shown in the
    // title here.
    if (s->pText != nullptr && s->pText->endTime != 0 && s->pText->endTime >= s->dur)
      d.titleInfo.txtTimeInfo = 2, ends = true;
    if (s->pImage != nullptr && s->pImage->endTime != 0 && s->pImage->endTime >= s->dur)
      d.titleInfo.imgTimeInfo = 2, ends = true;
    if (s->pSound != nullptr && s->pSound->endTime != 0 && s->pSound->endTime >= s->dur)
      d.titleInfo.sndTimeInfo = 2, ends = true;
    if (ends) {
      d.bUpdateTitleBar = MTrue;
      VM_UpdateTitleBar(&d);
    }
  }
  e->decodeTimer = S_DECODE_TIMER{0, 0, EVNoImage};
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  const u32 slides = doc != nullptr ? doc->numOfSlides : 0;
  // Slides count from 1: of three slides, number 3 is the last. Without a document the current
  // slide counts as the last.
  const bool last = e->currentSlideNum >= slides;
  if (last && e->parentEvtHandle != nullptr)
    DVT_TracePostMessage(e->eEditorMode == EViewer ? V3_EBNX_PlayComplete : V3_EBNX_PreviewComplete, 0, 0,
                         e->parentEvtHandle, __LINE__, __FILE__);
  // disableSlideTimer holds the show on the present slide.
  if (!last && !e->disableSlideTimer) {
    // VM_PlayMelody acts on the state, so the state is set before the call.
    e->soundState = ERemove;
    VM_PlayMelody(e);
    // The event's low seven bits select the handler in the row of the current state.
    V3_ESTATUS r = SMILMsgTreeFSM[e->eFSMState][V3_EBNX_NextSlide & 0x7F](e, 0, nullptr);
    if (r != V3_ENoNextSlide) e->textState = e->imageState = ERemove;
    StopAndFreeAllTimers(e);
    // Must come before EVM_InitPlay, or the new slide would go on from the old one's start time
    // and pauses.
    EVM_ClearPauseInfo(e);
    VM_ImageDeallocate(e);
    e->animation = S_ANIMATION_INFO{1, 0, 0, 0, MFalse};
    e->displayInfo.slideNum = static_cast<u16>(e->currentSlideNum);
    // Raised while the display is synchronised and laid out, then lowered again.
    e->bSlideChanged = MTrue;
    e->bScreenCleared = MFalse;
    EV_SyncDisplay(e);
    r = DM_CreateDisplayInfo(&d, MTrue);
    e->bSlideChanged = MFalse;
    e->bSlideToDraw = MTrue;
    if (r != V3_ENoError) return r;
    return EVM_InitPlay(e);
  }
  if (s != nullptr && s->pSound != nullptr && DeviceStopMelody()) {
    e->soundState = ERemove;
    VM_PlayMelody(e);
  }
  // On a slide that stays, the animation goes back to its first frame when DeviceStopAnimation
  // returns true.
  if (s != nullptr && IsAnimated(e) && DeviceStopAnimation()) {
    StopAndFreeAllTimers(e);
    e->animation.bCreateAnimationTimer = MFalse;
    e->imageState = EActive;
    e->animation.curFrameNum = 1;
  }
  return V3_ENoError;
}

namespace {

// The text and the picture end at the same moment: the other's end timer
// runs for the same end and has been stretched as much; it goes, so that
// both are cleared in one pass.
bool EndsTogether(S_MMS_EDITOR* e, const S_TIMER_INFO* mine, S_TIMER_INFO* other) {
  const PP_S_SMIL_SLIDE* s = e->displayInfo.pSlide;
  if (s == nullptr || s->pText == nullptr || s->pImage == nullptr || other->timerId == 0) return false;
  if (EndOf(s->pText->endTime, s->dur) != EndOf(s->pImage->endTime, s->dur)) return false;
  // Different extensions mean the other object still has time left, so it is not removed early.
  if (other->extendTime != mine->extendTime) return false;
  Stop(other);
  return true;
}

void RemoveImage(S_MMS_EDITOR* e) {
  // A frame timer left running would make the picture active again at its next expiry.
  Stop(&e->timer.frameDuration);
  e->animation.bCreateAnimationTimer = MFalse;
  e->imageState = ERemove;
  e->imageVisible = ENotVisible;
  e->bUpdateTitleBar = MTrue;
  e->displayInfo.titleInfo.imgTimeInfo = 2;
}

}  // namespace

// Finds the slot an expiry belongs to and acts by slot. End timers first pass through
// EVM_ExtendTimer, and an extended one changes no state.
V3_ESTATUS EVM_PlayTimerHandler(S_MMS_EDITOR* e, MDword id, EVT_HANDLE h) {
  S_TIMERS& tm = e->timer;
  S_TIMER_INFO* slot = nullptr;
  S_TIMER_INFO* t = Slots(e);
  for (u32 k = 0; k < EV_TIMERS; ++k)
    if (t[k].timerId == id && t[k].evtHandle == h && &t[k] != &tm.cursor) slot = &t[k];
  // An expiry without a slot comes from a timer already stopped or replaced; its handle is
  // released here.
  if (slot == nullptr) {
    MMS_MemMgr_Deallocate(h);
    return V3_ENoError;
  }
  DM_S_DISPLAY& d = e->displayInfo;
  const PP_S_SMIL_SLIDE* s = d.pSlide;
  V3_ESTATUS r = V3_ENoError;
  if (slot == &tm.textBegin) {
    Expired(slot);
    e->textState = EActive;
    e->textVisible = EVisible;
    e->bScreenCleared = MTrue;
    if (s != nullptr && s->pText != nullptr) {
      const u32 en = EndOf(s->pText->endTime, s->dur);
      // With begin 2000 and end 5000 the end timer runs 3000 ms. An end of 0 fails the test, so
      // the text stays to the slide's end.
      if (en > s->pText->beginTime) r = Start(e, &tm.textEnd, en - s->pText->beginTime);
    }
    e->bUpdateTitleBar = MTrue;
    d.titleInfo.txtTimeInfo = 1;
  } else if (slot == &tm.textEnd) {
    if (EVM_ExtendTimer(e, slot) != V3_ETimerExtended) {
      // Done before the flag below is worked out, since it may turn the picture's state to
      // removed.
      if (EndsTogether(e, slot, &tm.imageEnd)) RemoveImage(e);
      e->textState = ERemove;
      e->textVisible = ENotVisible;
      e->bUpdateTitleBar = MTrue;
      d.titleInfo.txtTimeInfo = 2;
      e->bScreenCleared = e->imageState == ERemove ? MFalse : MTrue;
    }
  } else if (slot == &tm.imageBegin) {
    Expired(slot);
    StartDecode(e);
    e->imageState = EActive;
    e->imageVisible = EVisible;
    e->bScreenCleared = MTrue;
    if (s != nullptr && s->pImage != nullptr && !d.bVideo) {
      const u32 en = EndOf(s->pImage->endTime, s->dur);
      if (en > s->pImage->beginTime) r = Start(e, &tm.imageEnd, en - s->pImage->beginTime);
    }
    if (IsAnimated(e)) e->animation.bCreateAnimationTimer = MTrue;
    e->bUpdateTitleBar = MTrue;
    d.titleInfo.imgTimeInfo = 1;
  } else if (slot == &tm.imageEnd) {
    if (EVM_ExtendTimer(e, slot) != V3_ETimerExtended) {
      // The same pairing from the picture's side, taking the text away with it.
      if (EndsTogether(e, slot, &tm.textEnd)) {
        e->textState = ERemove;
        e->textVisible = ENotVisible;
        d.titleInfo.txtTimeInfo = 2;
      }
      RemoveImage(e);
      e->bScreenCleared = e->textState == ERemove ? MFalse : MTrue;
    }
  } else if (slot == &tm.frameDuration) {
    Expired(slot);
    const u16 frames = d.imageRender.frames;
    // Frames run from 1 to the frame count: with three frames, 1, 2, 3 and then 1 again.
    e->animation.curFrameNum = e->animation.curFrameNum >= frames ? 1 : static_cast<u16>(e->animation.curFrameNum + 1);
    // Asks for the timer of the next frame, which keeps the animation going.
    e->animation.bCreateAnimationTimer = MTrue;
    e->imageState = EActive;
    e->bScreenCleared = MTrue;
  } else if (slot == &tm.soundBegin) {
    Expired(slot);
    e->soundState = EActive;
    if (s != nullptr && s->pSound != nullptr) {
      const u32 en = EndOf(s->pSound->endTime, s->dur);
      if (en > s->pSound->beginTime) r = Start(e, &tm.soundEnd, en - s->pSound->beginTime);
    }
    e->bUpdateTitleBar = MTrue;
    d.titleInfo.sndTimeInfo = 1;
    e->bScreenCleared = MTrue;
  } else if (slot == &tm.soundEnd) {
    // The sound's end is lengthened by the picture's decoding time as well.
    if (EVM_ExtendTimer(e, slot) != V3_ETimerExtended) {
      e->soundState = ERemove;
      e->bUpdateTitleBar = MTrue;
      d.titleInfo.sndTimeInfo = 2;
      e->bScreenCleared = MTrue;
    }
  } else if (slot == &tm.slideDuration) {
    r = EVM_SmilEndOfSlideTimerHandler(e);
  }
  VM_PlayMessage(e);  // drawing errors after a timer are not reported
  return r;
}

// ---- Play modes ----------------------------------------------------------------------------

namespace {

bool Highlighted(const S_MMS_EDITOR* e) {
  return e->eEditorMode == EViewer && e->eHighlightExtractableText != 0 &&
         e->displayInfo.shighligtinfo.uLenOfTxtObj != 0;
}

void TimerRuleOfRun(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  // A slide without a duration keeps the manual sign, as no timer will move it on.
  if (d.titleInfo.timerInfo == eTimerManual && d.pSlide != nullptr && d.pSlide->dur != 0) {
    d.titleInfo.timerInfo = eTimerEnable;
    d.bUpdateTitleBar = MTrue;
    VM_UpdateTitleBar(&d);
  }
}

void StopMelodyNow(S_MMS_EDITOR* e) {
  e->soundState = ERemove;
  VM_PlayMelody(e);
}

// From a pause the slide goes on where it was; after a stop, or a reset made during a pause, it
// starts from its beginning. In the other modes the timers are left alone.
V3_ESTATUS EVM_RunPlay(S_MMS_EDITOR* e) {
  const EV_E_PLAYMODE was = e->playModeState;
  V3_ESTATUS r = V3_ENoError;
  if (was == EPlayModePause) {
    // Set before EVM_InitPlay, whose pause branch would otherwise halt the slide again.
    e->playModeState = EPlayModeRun;
    r = EVM_InitPlay(e);
    e->bScreenCleared = MFalse;
    e->soundState = EActive;
    if (r == V3_ENoError) VM_PlayMessage(e);
  } else if (was == EPlayModeStop || was == EPlayModePauseFollowedByReset) {
    StopAndFreeAllTimers(e);
    e->animation.bCreateAnimationTimer = MFalse;
    // Together with the new mode, this makes EVM_InitPlay count the slide from zero.
    EVM_ClearPauseInfo(e);
    e->playModeState = EPlayModeRun;
    r = EVM_InitPlay(e);
    e->bScreenCleared = MFalse;
    if (r == V3_ENoError) VM_PlayMessage(e);
  } else {
    e->playModeState = EPlayModeRun;
  }
  if (r != V3_ENoError) return r;
  if (!(e->eEditorMode == EViewer && Highlighted(e))) VM_RefreshScreen(&e->displayInfo);
  TimerRuleOfRun(e);
  return V3_ENoError;
}

V3_ESTATUS EVM_PausePlay(S_MMS_EDITOR* e) {
  if (e->playModeState == EPlayModeStop) return V3_ENoError;
  // A second pause must not move the pause mark, or the time already spent paused would count as
  // played.
  const bool already = e->playModeState == EPlayModePause;
  e->playModeState = EPlayModePause;
  if (!already) {
    e->pauseInfo.lastPausedTimeInSec = NowSeconds();
    StopAndFreeAllTimersExceptAudioEnd(e);
    e->animation.bCreateAnimationTimer = MFalse;
  }
  TitleTimerManual(e);
  return V3_ENoError;
}

// Goes back to slide 1 and plays from there. During a pause it only notes the reset, and
// EVM_RunPlay later restarts the slide then shown.
V3_ESTATUS EVM_ResetPlay(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  const EV_E_PLAYMODE was = e->playModeState;
  if ((was == EPlayModeStop || Highlighted(e)) && d.mode == EDMViewerMode) {
    const EV_S_HIGHLIGHT_VIEW view = DM_HighlightView(&d);
    DM_DeHighlightExtractObject(&view, &d.lines);
  }
  if (was == EPlayModeReset || was == EPlayModePauseFollowedByReset) return V3_ENoError;
  if (was == EPlayModePause) {
    e->playModeState = EPlayModePauseFollowedByReset;
    return V3_ENoError;
  }
  e->playModeState = EPlayModeReset;
  StopAndFreeAllTimers(e);
  EVM_ClearPauseInfo(e);
  e->animation = S_ANIMATION_INFO{1, 0, 0, 0, MFalse};
  StopMelodyNow(e);
  VM_ImageDeallocate(e);
  V3_ESTATUS r = V3_ENoError;
  // Steps back one slide at a time through the state table; a failing step ends the loop and its
  // error is returned.
  while (e->currentSlideNum > 1 && r == V3_ENoError)
    r = SMILMsgTreeFSM[e->eFSMState][V3_EBNX_PreviousSlide & 0x7F](e, 0, nullptr);
  if (r != V3_ENoError) return r;
  e->textState = e->imageState = ERemove;
  StopMelodyNow(e);
  e->bUpdateTitleBar = MTrue;
  // Tells the drawing code whether the first slide brings a picture.
  e->imageUpdateStatus = d.pSlide != nullptr && d.pSlide->pImage != nullptr ? EEVObjAdded : EEVObjNoChange;
  d.slideNum = static_cast<u16>(e->currentSlideNum);
  EV_SyncDisplay(e);
  r = DM_CreateDisplayInfo(&d, MTrue);
  e->bSlideChanged = MFalse;
  e->bSlideToDraw = MTrue;
  if (r == V3_ENoError) r = EVM_InitPlay(e);
  e->bScreenCleared = MFalse;
  if (r != V3_ENoError) return r;
  VM_PlayMessage(e);
  TimerRuleOfRun(e);
  return V3_ENoError;
}

V3_ESTATUS EVM_StopPlay(S_MMS_EDITOR* e) {
  if (e->playModeState == EPlayModeStop) return V3_ENoError;
  e->playModeState = EPlayModeStop;
  EVM_ClearPauseInfo(e);
  StopMelodyNow(e);
  StopAndFreeAllTimers(e);
  e->animation.bCreateAnimationTimer = MFalse;
  // The stopped slide shows its first frame, with text and picture active and no timer to change
  // them.
  e->animation.curFrameNum = 1;
  e->textState = e->imageState = EActive;
  e->bScreenCleared = MFalse;
  VM_PlayMessage(e);
  TitleTimerManual(e);
  return V3_ENoError;
}

}  // namespace

V3_ESTATUS EVM_SetPlayMode(S_MMS_EDITOR* e, u8 mode) {
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  // While suspended, a request succeeds without being recorded.
  if (e->suspendState == EEVSuspended) return V3_ENoError;
  // The check relies on EPlayModeStop being the highest mode a caller may ask for.
  if (mode > EPlayModeStop) return V3_EInvalidPlayMode;
  // This is the mode asked for; playModeState holds the one in effect. In the editor the request
  // is kept but nothing is played.
  e->EPlayMode = static_cast<EV_E_PLAYMODE>(mode);
  if (e->eEditorMode == EEditor) return V3_ENoError;
  switch (mode) {
    case EPlayModeRun: return EVM_RunPlay(e);
    case EPlayModePause: return EVM_PausePlay(e);
    case EPlayModeReset: return EVM_ResetPlay(e);
    default: return EVM_StopPlay(e);
  }
}
