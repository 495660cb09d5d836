// The view manager's passes over the shown slide: played in the viewer and
// preview, drawn in the editor; the slide's melody and the video decoder's
// release.
#include <initializer_list>

#include "dalrun.h"
#include "ev0int.h"
#include "evmgr.h"

namespace {

// Handed to DeviceVideoDeallocateAsync, whose completion arrives after VM_ImageDeallocate has
// returned, so it has static storage. bVideoDeallocPending keeps a second release from reusing it
// meanwhile.
EVT_STRUCT gVideoEvtHandle{};

// Takes a working copy of the editor's draw states. The VM_Draw functions change the copy, and
// PutBack or the caller writes the results back. With bFirstFrame set, VM_DrawImage draws frame 1
// whatever curFrameNum says.
VM_S_STATE StateOf(const S_MMS_EDITOR* e) {
  VM_S_STATE st{e->textState, e->imageState, e->soundState, e->cursorState, e->bScreenCleared};
  st.curFrameNum = e->animation.curFrameNum;
  st.bFirstFrame = e->eEditorMode != EEditor && e->playModeState == EPlayModeStop ? MTrue : MFalse;
  return st;
}

// soundState is left out because VM_PlayMelody changes it in the editor directly, while drawing
// works on the copy.
void PutBack(S_MMS_EDITOR* e, const VM_S_STATE& st) {
  e->textState = st.textState;
  e->imageState = st.imageState;
  e->cursorState = st.cursorState;
  e->bScreenCleared = st.bScreenCleared;
}

// A later failure replaces an earlier one and a success leaves it standing, so a pass can run all
// its steps and still report an error.
void Keep(V3_ESTATUS* last, V3_ESTATUS r) {
  if (r != V3_ENoError) *last = r;
}

// Hands the editor's pending title request over to the display. Both flags are used up by the
// call: this one here, the display's in VM_UpdateTitleBar.
V3_ESTATUS Title(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  if (e->bUpdateTitleBar) d.bUpdateTitleBar = MTrue;
  e->bUpdateTitleBar = MFalse;
  return VM_UpdateTitleBar(&d);
}

// Decoding time of the shown picture, added to the slide's end times.
void DecodeDone(S_MMS_EDITOR* e) {
  S_DECODE_TIMER& dt = e->decodeTimer;
  // Just a running measurement is closed, so drawing the same picture again leaves the first
  // result alone.
  if (dt.status != EVStarted) return;
  if (e->eEditorMode == EEditor) {
    dt = S_DECODE_TIMER{0, 0, EVNoImage};
    return;
  }
  const MDword now = DeviceGetSystemTick();
  // A start later than the current tick counts as 0: now 500 with start 4000000000 gives 500
  // instead of a wrapped difference.
  const MDword start = dt.startTime > now ? 0 : dt.startTime;
  MDword took = now - start;
  const PP_S_SMIL_SLIDE* s = e->displayInfo.pSlide;
  const u32 end = s != nullptr && s->pImage != nullptr ? s->pImage->endTime : 0;
  // The decoding time is capped at the picture's own end time: 4000 taken with an end of 3000
  // counts as 3000. An end time of 0 means no cap.
  if (end != 0 && took > end) took = end;
  dt = S_DECODE_TIMER{dt.startTime, took, EVFinished};
}

// After the picture was drawn: the next frame's timer of an animation.
V3_ESTATUS AfterImage(S_MMS_EDITOR* e, const VM_S_STATE& st, bool drawn) {
  if (!drawn) return V3_ENoError;
  DecodeDone(e);
  // bRendered is false when a placeholder was drawn, so a picture that failed to decode gets no
  // frame timer.
  if (e->eEditorMode == EEditor || !st.bRendered || !e->animation.bCreateAnimationTimer) return V3_ENoError;
  if (e->displayInfo.imageRender.imageType != EMtMimeGif) return V3_ENoError;
  // Capped before narrowing, as 65537 would otherwise become 1. The timer gets ten times the
  // value: a delay of 12 arms it with 120.
  e->animation.frameDuration = static_cast<u16>(st.frameDelay > 0xFFFF ? 0xFFFF : st.frameDelay);
  // Cleared so that another pass over the same frame does not start a second timer; it has to be
  // set again for the next one.
  e->animation.bCreateAnimationTimer = MFalse;
  return EV_StartPlayTimer(e, &e->timer.frameDuration, static_cast<MDword>(e->animation.frameDuration) * 10);
}

// Takes up a picture that VM_DrawImage left at EActive because it is a video. The state is read
// before the call, since VM_DrawVideo sets it to EInactive once it draws, and that change is what
// ends the decoding time.
V3_ESTATUS DrawVideo(S_MMS_EDITOR* e, VM_S_STATE* st) {
  if (!e->displayInfo.bVideo) return V3_ENoError;
  const bool due = st->imageState == EActive;
  st->bRendered = MFalse;
  const V3_ESTATUS r = VM_DrawVideo(&e->displayInfo, st, e->EPlayMode, &e->pVideoCodec, &e->videoType);
  if (due && st->imageState == EInactive) DecodeDone(e);
  return r;
}

// Sounds of other types are passed over by VM_PlayMelody without an error.
bool IsMelodyType(u16 t) {
  return t == EMtEmsMelody || t == EMtMimeAmr || t == EMtMimeMidi || t == EMtMimeSMidi || t == EAudioWav ||
         t == EMtSMAF || t == EMtMp3;
}

// The slide sound's content type (EMtUnknown when it cannot be read).
u16 SoundType(const S_MMS_EDITOR* e, const PP_S_SMIL_SOUND_OBJECT* snd) {
  // Reads the attributes alone, not the sound data. The type is copied out before the attribute
  // block goes back through its own freeFunc.
  u16 type = EMtUnknown;
  if (snd->objSource == EMessageParser) {
    PP_S_OBJECT_ATTRIB* a = nullptr;
    if (PP_GetObjectAttributes(e->msgHandle, snd->soundID, &a) == V3_ENoError && a != nullptr) {
      type = static_cast<u16>(a->contentType);
      if (a->oms.freeFunc != nullptr) a->oms.freeFunc(a);
    }
  } else if (snd->objSource == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    if (OM_GetAttrib(snd->soundID, &a) == V3_ENoError && a != nullptr) {
      type = static_cast<u16>(a->type);
      if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    }
  }
  return type;
}

// The context owns the fetched sound, from whichever source it came, so that goes first and the
// context block last. Null is accepted.
void FreeContext(S_SOUND_CONTEXT* c) {
  if (c == nullptr) return;
  if (c->pPpData != nullptr && c->pPpData->oms.freeFunc != nullptr) c->pPpData->oms.freeFunc(c->pPpData);
  if (c->pOmItem != nullptr && c->pOmItem->memHdr.freeFunc != nullptr) c->pOmItem->memHdr.freeFunc(c->pOmItem);
  MMS_MemMgr_Deallocate(c);
}

// The bytes stay the property of the context, which therefore has to outlive the playing. Parser
// data that is not binary gives null, though the size is still set.
const MByte* DataOf(const S_SOUND_CONTEXT* c, MDword* size) {
  if (c->pPpData != nullptr) {
    *size = c->pPpData->lObjectDataSize;
    return c->pPpData->dataType == EPPBinary ? c->pPpData->objData.pByteData : nullptr;
  }
  *size = c->pOmItem != nullptr ? c->pOmItem->objectSize : 0;
  return c->pOmItem != nullptr ? c->pOmItem->pData : nullptr;
}

// Call it with no melody playing. The context belongs to the device's playback from here on and is
// freed by VM_PlayMelodyComplete, which finds it through the address of evt.
void StartMelody(S_MMS_EDITOR* e, S_SOUND_CONTEXT* c) {
  S_SOUND_INFO& si = e->soundInfo;
  si.melodyCancelling = MFalse;
  si.pCurSoundContext = c;
  MDword size = 0;
  const MByte* data = DataOf(c, &size);
  si.soundId = DeviceMMSPlayMelody(static_cast<Q7_E_OBJECT_TYPE>(c->objType), data, size, &c->evt);
  si.melodyActive = MTrue;
}

const PP_S_SMIL_SLIDE* ShownSlide(const S_MMS_EDITOR* e) {
  return e->eEditorMode == EEditor ? EV_CursorSlide(e) : e->displayInfo.pSlide;
}

}  // namespace

// Depends on soundState still being EActive, so it has to be asked before VM_PlayMelody, which
// resets that state.
MBool IsAmrMelody(const S_MMS_EDITOR* e) {
  const PP_S_SMIL_SLIDE* s = ShownSlide(e);
  if (e->soundState != EActive || s == nullptr || s->pSound == nullptr) return MFalse;
  return SoundType(e, s->pSound) == EMtMimeAmr ? MTrue : MFalse;
}

// False while a melody's cancellation or a video's release is under way. VM_PlayMessage does
// nothing then; the completion handlers clear these flags and call it again, so the held pass is
// made up for.
MBool _HasSlideCompleted(const S_MMS_EDITOR* e) {
  return e->soundInfo.melodyCancelling || e->bVideoDeallocPending ? MFalse : MTrue;
}

// Acts on soundState: ERemove cancels the active melody, EActive fetches the slide's sound into a
// new context and starts or queues it. Once that is done the state is EInactive, so a repeated
// pass does not start the sound twice.
V3_ESTATUS VM_PlayMelody(S_MMS_EDITOR* e) {
  const PP_S_SMIL_SLIDE* s = ShownSlide(e);
  S_SOUND_INFO& si = e->soundInfo;
  if (e->soundState == ERemove && si.melodyActive) {
    // Leaving the sound: the queued melody goes and the playing one is cancelled.
    FreeContext(si.pNextSoundContext);
    si.pNextSoundContext = nullptr;
    // The cancel is sent once. melodyActive stays set until the completion arrives, so a melody
    // wanted in the meantime is queued rather than started over the old one.
    if (!si.melodyCancelling) {
      si.melodyCancelling = MTrue;
      DeviceMMSCancelMelody(si.soundId);
    }
    e->soundState = EInactive;
    return V3_ENoError;
  }
  if (s == nullptr) return V3_ENoError;
  const PP_S_SMIL_SOUND_OBJECT* snd = s->pSound;
  if (snd == nullptr) {
    e->soundState = EInactive;
    return V3_ENoError;
  }
  if (e->soundState != EActive) return V3_ENoError;
  const u16 type = SoundType(e, snd);
  if (!IsMelodyType(type)) return V3_ENoError;
  PP_S_OBJECT_DATA* pp = nullptr;
  Q7_S_OBJECT_ITEM* item = nullptr;
  // Stays as the result when the source is neither the parser nor the object manager.
  V3_ESTATUS r = V3_EUnknownError;
  if (snd->objSource == EMessageParser) r = PP_GetObjectByID(e->msgHandle, snd->soundID, &pp);
  if (snd->objSource == EMediaManager) r = OM_RetrieveObject(&item, snd->soundID);
  // soundState is still EActive here, so a later call tries the sound again.
  if (r != V3_ENoError) return r;
  auto* c = static_cast<S_SOUND_CONTEXT*>(MMS_MemMgr_Callocate(1, sizeof(S_SOUND_CONTEXT)));
  // With no context to own them, the fetched objects have to be released here.
  if (c == nullptr) {
    S_SOUND_CONTEXT tmp{{}, pp, item, 0, 0};
    if (tmp.pPpData != nullptr && tmp.pPpData->oms.freeFunc != nullptr) tmp.pPpData->oms.freeFunc(tmp.pPpData);
    if (tmp.pOmItem != nullptr && tmp.pOmItem->memHdr.freeFunc != nullptr) tmp.pOmItem->memHdr.freeFunc(tmp.pOmItem);
    return V3_EOutOfMemory;
  }
  c->evt.handler = VM_PlayMelodyComplete;
  c->pPpData = pp;
  c->pOmItem = item;
  c->objSource = static_cast<u16>(snd->objSource);
  c->objType = type;
  // With A playing and B waiting, a new C frees B and takes its place; A runs on to its
  // completion, which then starts C.
  if (!si.melodyActive) {
    StartMelody(e, c);
  } else {
    FreeContext(si.pNextSoundContext);  // one melody waits at most
    si.pNextSoundContext = c;
  }
  e->soundState = EInactive;
  return V3_ENoError;
}

V3_ESTATUS VM_PlayMelodyComplete(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  // The handle is the address of evt that StartMelody passed on. The cast back holds as long as
  // evt is the first member of S_SOUND_CONTEXT.
  auto* done = reinterpret_cast<S_SOUND_CONTEXT*>(h);
  S_MMS_EDITOR* e = pEditor;
  // Compared before the context is freed. After VM_StopAllMelodies the current context is null, so
  // a late completion frees its own context and changes nothing else.
  const bool current = e != nullptr && e->soundInfo.pCurSoundContext == done;
  FreeContext(done);
  if (e == nullptr || !current) return V3_ENoError;
  S_SOUND_INFO& si = e->soundInfo;
  si.pCurSoundContext = nullptr;
  si.melodyCancelling = MFalse;
  if (si.pNextSoundContext != nullptr) {
    S_SOUND_CONTEXT* next = si.pNextSoundContext;
    // Taken out of the queue before the start, so that the context has one owner.
    si.pNextSoundContext = nullptr;
    StartMelody(e, next);
  } else {
    si.melodyActive = MFalse;
    // Reported when the melody ended with 0 and none was waiting.
    if (p == 0) e->pauseInfo.bMelodyPlayComplete = MTrue;
  }
  if (p == 2) {
    e->displayInfo.titleInfo.soundInfo = eSoundCorrupted;
    e->displayInfo.bUpdateTitleBar = MTrue;
    VM_UpdateTitleBar(&e->displayInfo);
    if (e->parentEvtHandle != nullptr)
      DVT_TracePostMessage(V3_EBNX_OpError, 0, EV_ErrorWord(V3_ESoundDataCorrupted), e->parentEvtHandle, __LINE__,
                           __FILE__);
  }
  // Makes up for a pass held back while the melody was being cancelled.
  if (e->eEditorMode != EEditor) VM_PlayMessage(e);
  return V3_ENoError;
}

// The waiting context was not yet given to the device, so it can be freed at once. Resetting
// soundInfo also forgets the current context, by which VM_PlayMelodyComplete knows the melody as
// stopped.
void VM_StopAllMelodies(S_MMS_EDITOR* e) {
  S_SOUND_INFO& si = e->soundInfo;
  FreeContext(si.pNextSoundContext);
  si.pNextSoundContext = nullptr;
  if (si.melodyActive && !si.melodyCancelling) DeviceMMSCancelMelody(si.soundId);
  // The playing melody's context goes with its completion.
  si = S_SOUND_INFO{};
}

// Does nothing without a codec. Object class 2 is released asynchronously and ends in
// VM_VideoDeallocated; other classes are released within the call.
V3_ESTATUS VM_ImageDeallocate(S_MMS_EDITOR* e) {
  if (e->pVideoCodec == nullptr) return V3_ENoError;
  const auto type = static_cast<Q7_E_OBJECT_TYPE>(e->videoType);
  V3_ESTATUS r = V3_ENoError;
  if (DeviceGetObjectClass(type) == 2) {
    if (!e->bVideoDeallocPending) {
      gVideoEvtHandle.handler = VM_VideoDeallocated;
      r = DeviceVideoDeallocateAsync(&e->pVideoCodec, type, &gVideoEvtHandle);
      // Set on success alone: VM_PlayMessage stands still while it is set, and it takes
      // VM_VideoDeallocated to clear it.
      if (r == V3_ENoError) e->bVideoDeallocPending = MTrue;
    }
  } else {
    r = DeviceImageDeallocate(&e->pVideoCodec, type);
  }
  e->pVideoCodec = nullptr;
  return r;
}

V3_ESTATUS VM_VideoDeallocated(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE h) {
  DeviceDebugAssert(id == V3_EBNX_VideoDeallocated && h == &gVideoEvtHandle, __FILE__, __LINE__);
  gVideoEvtHandle.handler = nullptr;
  S_MMS_EDITOR* e = pEditor;
  if (e == nullptr) return V3_ENoError;
  // Has to precede VM_PlayMessage, which would return at once with the flag still set.
  e->bVideoDeallocPending = MFalse;
  if (e->eEditorMode != EEditor) VM_PlayMessage(e);
  return V3_ENoError;
}

V3_ESTATUS VM_PlayMessage(S_MMS_EDITOR* e) {
  // The states are left as they are, so whatever was due is drawn by the next pass that gets
  // through.
  if (e->suspendState == EEVSuspended || !_HasSlideCompleted(e)) return V3_ENoError;
  DM_S_DISPLAY& d = e->displayInfo;
  d.bSuspended = MFalse;
  V3_ESTATUS last = V3_ENoError;
  if (d.bEnableScrollBar) Keep(&last, DeviceSetScroll(&d.scrollInfo));
  // An AMR melody starts before the drawing, the others after the screen refresh. The answer is
  // kept because VM_PlayMelody resets the state it was derived from.
  const bool amr = IsAmrMelody(e);
  if (amr) Keep(&last, VM_PlayMelody(e));
  VM_S_STATE st = StateOf(e);
  // Kept apart because drawing the picture resets st.bScreenCleared, after which the copy no
  // longer tells that the buffer came in empty.
  const bool enteredClear = st.bScreenCleared;
  bool drew = false;
  // With both objects leaving, one clearing of the client area replaces the two separate region
  // clearings.
  if (st.textState == ERemove && st.imageState == ERemove) {
    if (!st.bScreenCleared) VM_ClearOffScreenBuffer(&d, &st);
    st.textState = st.imageState = EInactive;
  } else {
    const bool imageDue = st.imageState == EActive;
    drew = imageDue || st.textState == EActive;
    Keep(&last, VM_DrawImage(&d, &st));
    // A picture counts as drawn when its state went from EActive to EInactive. A video is still
    // EActive here and is timed by DrawVideo.
    Keep(&last, AfterImage(e, st, imageDue && st.imageState == EInactive));
    // The text goes next to the picture drawn on the buffer cleared in this pass.
    if (enteredClear || st.clears != 0) st.bScreenCleared = MTrue;
    Keep(&last, VM_DrawText(&d, &st));
  }
  Keep(&last, Title(e));
  Keep(&last, DrawVideo(e, &st));
  const bool changed = e->bSlideToDraw;
  if (changed) {
    Keep(&last, HighlightExtraxctableText(&d));
    e->bSlideToDraw = MFalse;
  }
  Keep(&last, VM_DrawGuardBand(&d));
  // A new slide with nothing to draw leaves no trace of the previous one.
  if (changed && !drew && !enteredClear && st.clears == 0 &&
      !(e->eEditorMode == EViewer && e->playModeState == EPlayModeStop))
    VM_ClearOffScreenBuffer(&d, &st);
  PutBack(e, st);
  // Comes before the melody below, so the slide is on the screen when a sound other than AMR
  // starts.
  if (e->playModeState != EPlayModeNone) VM_RefreshScreen(&d);
  if (!amr) Keep(&last, VM_PlayMelody(e));
  return last;
}

// The editor redraws picture and text in full on each call that gets past the checks, unlike
// VM_PlayMessage, which draws what is due. The cursor follows the text because it highlights the
// area already drawn.
V3_ESTATUS VM_DisplayMessage(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  const V3_ESTATUS title = Title(e);
  if (e->suspendState == EEVSuspended) return title;
  d.bSuspended = MFalse;
  // A new slide clears the whole off-screen buffer, while VM_ClearOffScreenBuffer covers just the
  // client area.
  if (e->bSlideToDraw) {
    DeviceMMSClearOffscreenBuffer();
    e->bSlideToDraw = MFalse;
  }
  if (EV_CursorSlide(e) == nullptr) return title;
  e->textState = e->imageState = EActive;
  VM_S_STATE st = StateOf(e);
  VM_ClearOffScreenBuffer(&d, &st);
  const V3_ESTATUS image = VM_DrawImage(&d, &st);
  st.bScreenCleared = MTrue;  // the picture and the text share the cleared area
  const V3_ESTATUS text = VM_DrawText(&d, &st);
  const V3_ESTATUS cursor = VM_DrawCursor(&d, &st);
  const V3_ESTATUS video = DrawVideo(e, &st);
  const V3_ESTATUS scroll = VM_SetScrollBarInfo(&d);
  const V3_ESTATUS guard = VM_DrawGuardBand(&d);
  // VM_DrawText leaves the flag set when there are no lines to draw; resetting it makes the next
  // pass clear the buffer again.
  st.bScreenCleared = MFalse;
  PutBack(e, st);
  VM_RefreshScreen(&d);
  // Listed in reverse order of execution, so the latest failure is returned: if picture and scroll
  // bar both fail, the scroll bar's error comes back.
  for (V3_ESTATUS r : {guard, scroll, video, cursor, image, text, title})
    if (r != V3_ENoError) return r;
  return V3_ENoError;
}

V3_ESTATUS EVM_SetVideoPlayMode(S_MMS_EDITOR* e, u8 mode) {
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  if (e->suspendState == EEVSuspended) return V3_ENoError;
  // Values beyond EPlayModeStop are taken as EPlayModeRun.
  e->EPlayMode = mode <= EPlayModeStop ? static_cast<EV_E_PLAYMODE>(mode) : EPlayModeRun;
  DM_S_DISPLAY& d = e->displayInfo;
  V3_ESTATUS r = V3_ENoError;
  if (d.bVideo && DM_IsImageVisible(&d)) {
    // Pause and stop force a drawing in the new mode. In other modes the video is drawn if its
    // state was already EActive.
    if (e->EPlayMode == EPlayModePause || e->EPlayMode == EPlayModeStop) e->imageState = EActive;
    VM_S_STATE st = StateOf(e);
    // Set on the copy so that VM_DrawVideo does not wipe the text around the video. Only
    // imageState is written back, so the editor's own flag is untouched.
    st.bScreenCleared = MTrue;
    r = DrawVideo(e, &st);
    e->imageState = st.imageState;
  }
  if (e->playModeState != EPlayModeNone) VM_RefreshScreen(&d);
  return r;
}
