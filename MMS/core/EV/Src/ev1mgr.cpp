// The editor record and the calls of the MMS application: opening, creating
// and playing a document, event dispatch, preview and edit, suspension,
// saving, the end of a document, and the timers all of them share.
#include <cstring>

#include "dalrun.h"
#include "ev0int.h"
#include "evmgr.h"

// Runs one editor record at a time, which pEditor holds from its creation until the exit frees it;
// the public calls take the lock and check this pointer first. Opening has two steps: the call
// creates the record and starts an asynchronous read, and the completion handler later builds the
// tree, the layout and the first display. Events either have their own routine or go through the
// state table, after which the slide is laid out and drawn again. Timer expiries enter by
// EVM_TimerHandler. Failures while handling events and expiries reach the application as error
// events on the parent handle.
S_MMS_EDITOR* pEditor = nullptr;
// Expiries still expected from timers that could not be killed: StopTimer adds one,
// EVM_TimerHandler takes one off. It lives outside the record because such an expiry may arrive
// after the record is gone.
u32 g_TimerToBeIgnoredCount = 0;

namespace {

// Byte copy of the record made when a preview starts and copied back by EVM_Edit. The tree and
// other pointers in it belong to the live record, so only the block itself is ever freed.
S_MMS_EDITOR* pEditorContext = nullptr;

// Holds the critical section for a scope, so each return path of a call leaves it. Copying is
// ruled out because a copy would leave the section a second time.
struct Lock {
  Lock() { TraceDeviceEnterCriticalSection(evtQueueSync, __LINE__, __FILE__); }
  ~Lock() { TraceDeviceLeaveCriticalSection(evtQueueSync, __LINE__, __FILE__); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// An event that cannot be queued is delivered at once so that it is not lost.
void Post(EVT_HANDLE h, V3_EVENT_ID id, MESSAGE_PARAM p, V3_EVENT_TYPE type = 0) {
  // An editor made by EV_Initialize has no parent handle, and its events are dropped here.
  if (h == nullptr) return;
  // When queueing fails, the handler runs before Post returns, so the application may react ahead
  // of the caller's next step.
  if (DVT_TracePostMessage(id, type, p, h, __LINE__, __FILE__) != V3_ENoError && h->handler != nullptr)
    h->handler(id, type, p, h);
}

void PostError(EVT_HANDLE h, V3_ESTATUS s) { Post(h, V3_EBNX_OpError, EV_ErrorWord(s)); }

V3_ESTATUS EVM_OpenDocumentComplete(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE);
V3_ESTATUS EVM_CreateMsgComplete(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE);

// The handle carries the application's handle as its parent, so a completion can still report when
// the record is gone. Whoever receives the last event on it has to free it.
EVT_HANDLE NewHandle(S_MMS_EDITOR* e, EVT_HANDLER handler) {
  auto* h = static_cast<EVT_HANDLE>(MMS_MemMgr_Callocate(1, sizeof(EVT_STRUCT)));
  if (h == nullptr) return nullptr;
  h->handler = handler;
  h->parentEvtHandle = e->parentEvtHandle;
  return h;
}

// Treats the timer slots as an array starting at imageBegin. EV_TIMERS entries of this type have
// to follow one another without a gap, so a field added in between would break each loop over
// them.
S_TIMER_INFO* Slots(S_MMS_EDITOR* e) { return &e->timer.imageBegin; }

void FreeEditorContext() {
  MMS_MemMgr_Deallocate(pEditorContext);
  pEditorContext = nullptr;
}

// Serves as the record's freeFunc and also cleans up a creation that failed halfway. It frees the
// timers' handles but stops no timer, so EVM_Exit stops them first.
void FreeEditor(void* p) {
  auto* e = static_cast<S_MMS_EDITOR*>(p);
  if (e == nullptr) return;
  FreeMsgTree(e->pMsgTree);
  S_TIMER_INFO* t = Slots(e);
  for (u32 k = 0; k < EV_TIMERS; ++k) MMS_MemMgr_Deallocate(t[k].evtHandle);
  MMS_MemMgr_Deallocate(e->multiTapInfo.multitapEVtHandle);
  DM_ResetDisplay(&e->displayInfo);
  MMS_MemMgr_Deallocate(e);
}

// The display record follows the editor record.
void SyncDisplay(S_MMS_EDITOR* e) {
  DM_S_DISPLAY& d = e->displayInfo;
  d.mode = static_cast<DM_E_MODE>(e->eEditorMode);
  d.pTree = e->pMsgTree;
  // While playing or previewing, the display record keeps its own slide and number. Code that
  // changes the slide in those modes has to set displayInfo.slideNum itself.
  if (e->eEditorMode == EEditor) {
    d.pSlide = EV_CursorSlide(e);
    d.slideNum = static_cast<u16>(e->currentSlideNum);
  }
  d.msgSize = e->dwTotalMsgSize;
  d.imageCtx = DM_S_IMAGE_CTX{e->eEditorMode != EEditor ? MTrue : MFalse, e->msgHandle};
  d.insertionOrder = e->objInsertionOrder == EEVOrderImageFirst ? EEVImageFirst : EEVTextFirst;
  d.layout = e->eLayoutType;
  d.cursorOffset = static_cast<MInt32>(e->cursor.uOffset);
  d.anchorOffset = static_cast<MInt32>(e->selectAnchor.uOffset);
  d.bSelecting = e->bSelecting;
  d.cursorEvt = e->eCurrentCursorEvt;
  d.bUpdateTitleBar = e->bUpdateTitleBar;
  d.bSuspended = e->suspendState == EEVSuspended ? MTrue : MFalse;
  d.eHighlightExtractableText = e->eHighlightExtractableText;
}

// Lays out the shown slide again.
V3_ESTATUS Redisplay(S_MMS_EDITOR* e) {
  // The layout reads the display record, so the editor's current values have to be copied there
  // first.
  SyncDisplay(e);
  const V3_ESTATUS r = DM_CreateDisplayInfo(&e->displayInfo, e->bSlideChanged);
  // The slide change is handed on to the drawing side and then cleared, so laying out the same
  // slide again does not count as a new one.
  if (e->bSlideChanged) e->bSlideToDraw = MTrue;
  e->bSlideChanged = MFalse;
  return r;
}

void StopOne(MDword* id, EVT_HANDLE* h) {
  // After a successful kill no expiry can use the handle, so it is freed here. After a failed one,
  // StopTimer has counted a late expiry, and EVM_TimerHandler frees the handle.
  if (*id != 0 && StopTimer(id) == V3_ENoError) MMS_MemMgr_Deallocate(*h);
  *id = 0;
  *h = nullptr;  // after a failed kill the late expiry releases it
}

}  // namespace

void EV_SyncDisplay(S_MMS_EDITOR* e) { SyncDisplay(e); }

// Only the low 11 bits of the status survive: 0x812 would be added to the base as 0x012.
MESSAGE_PARAM EV_ErrorWord(V3_ESTATUS s) { return EV_ERROR_WORD + (static_cast<u32>(s) & 0x7FFu); }

// ---- Timers ----------------------------------------------------------------------------

V3_ESTATUS CreateTimer(MDword* id, MDword ms, MBool periodic, EVT_HANDLE h) {
  *id = DeviceMMSCreateTimer(ms, periodic, h);
  // Id 0 stands for no timer throughout: StopOne skips the kill for it and HoldsTimer never
  // matches it.
  return *id == 0 ? V3_ETimerCreationFail : V3_ENoError;
}

V3_ESTATUS StopTimer(MDword* id) {
  const V3_ESTATUS r = DeviceMMSKillTimer(*id) ? V3_ENoError : V3_ENotActive;
  // The timer could not be killed, so its expiry is taken to be on its way and has to be swallowed
  // later.
  if (r != V3_ENoError) ++g_TimerToBeIgnoredCount;
  *id = 0;
  return r;
}

void StopAndFreeAllTimers(S_MMS_EDITOR* e) {
  S_TIMER_INFO* t = Slots(e);
  for (u32 k = 0; k < EV_TIMERS; ++k) StopOne(&t[k].timerId, &t[k].evtHandle);
  StopOne(&e->multiTapInfo.dwMultiTapTimerId, &e->multiTapInfo.multitapEVtHandle);
  // With the tap timer gone, the next key press must not count as a repeat of the last key.
  e->multiTapInfo.prevKeyId = EV_NO_KEY;
}

EVT_HANDLE EV_NewTimerHandle(S_MMS_EDITOR* e) { return NewHandle(e, EVM_TimerHandler); }

namespace {
V3_ESTATUS EVM_SmilTimerHandler(S_MMS_EDITOR* e, MDword id, EVT_HANDLE h);
}

namespace {
// The record runs this timer under this handle.
bool HoldsTimer(S_MMS_EDITOR* e, EVT_HANDLE h, MDword id) {
  // Handle and id both have to match. The cursor blink reuses one handle for each new timer, so
  // the handle alone would not tell an old expiry from the running one.
  if (e == nullptr || id == 0) return false;
  const S_TIMER_INFO* t = Slots(e);
  for (u32 k = 0; k < EV_TIMERS; ++k)
    if (t[k].evtHandle == h && t[k].timerId == id) return true;
  return e->multiTapInfo.multitapEVtHandle == h && e->multiTapInfo.dwMultiTapTimerId == id;
}
}  // namespace

V3_ESTATUS EVM_TimerHandler(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  // A stopped timer's late expiry is swallowed; a running one's never is.
  if (g_TimerToBeIgnoredCount != 0 && !HoldsTimer(pEditor, h, p)) {
    // Settles one failed kill. StopOne has dropped its pointer to this handle, so it is released
    // here.
    --g_TimerToBeIgnoredCount;
    MMS_MemMgr_Deallocate(h);
    return V3_ENoError;
  }
  // The record is gone, so the parent to be told comes from the handle, which has to be read
  // before it is freed.
  if (pEditor == nullptr) {
    PostError(h->parentEvtHandle, V3_EEditorUninitialised);
    MMS_MemMgr_Deallocate(h);
    return V3_ENoError;
  }
  if (pEditor->eActiveEditor != ESmilEditor) {
    MMS_MemMgr_Deallocate(h);
    return V3_ENoError;
  }
  S_MMS_EDITOR* e = pEditor;
  const V3_ESTATUS r = EVM_SmilTimerHandler(e, p, h);
  // The caller gets no error back, so a failure goes to the application as an event.
  if (r != V3_ENoError) PostError(e->parentEvtHandle, r);
  return V3_ENoError;
}

// ---- Documents ---------------------------------------------------------------------------

namespace {

// pEditor is set as the very last step, so a creation that fails leaves no editor behind to answer
// later calls with V3_EClientBusy. The free function is set before anything can fail.
V3_ESTATUS EVM_CreateRecord() {
  auto* e = static_cast<S_MMS_EDITOR*>(MMS_MemMgr_Callocate(1, sizeof(S_MMS_EDITOR)));
  if (e == nullptr) return V3_EInitFailure;
  e->oms.freeFunc = FreeEditor;
  V3_ESTATUS r = DM_InitDisplay(&e->displayInfo);
  if (r == V3_ENoError) r = DeviceMMSRequestDisplay();
  if (r != V3_ENoError) {
    FreeEditor(e);
    return r;
  }
  // These are the defaults for editing; EV_PlayMessage overrides the mode and state right after
  // the creation.
  e->eEditorMode = EEditor;
  e->eActiveEditor = ESmilEditor;
  e->eFSMState = ENone;
  e->eLayoutType = ETextTop;
  e->textState = e->imageState = EInactive;
  e->bSlideChanged = MTrue;
  e->eCurrentCursorEvt = V3_EBNX_CursorUp;
  e->multiTapInfo.bFirstChar = MTrue;
  e->multiTapInfo.dwMultiTapTimerInterval = DeviceMMSGetKeyTimerInterval();
  e->multiTapInfo.prevKeyId = EV_NO_KEY;
  e->cursorState = EInactive;
  e->imageUpdateStatus = EEVObjNoChange;
  DeviceGetImageScalingRules(&e->scalingRule);
  e->soundState = EInactive;
  e->playMode = EPlayModeRun;
  e->eHighlightExtractableText = DeviceHighlightExtractableText();
  e->enableAlternateMoLayout = DeviceConfigUseAlternateLayout();
  pEditor = e;
  return V3_ENoError;
}

// The order matters: timers, sounds and images are stopped while the record still exists, the end
// is posted while the parent handle can still be read, and pEditor is cleared before the memory is
// freed. The caller must not touch the record afterwards.
void EVM_Exit(S_MMS_EDITOR* e) {
  StopAndFreeAllTimers(e);
  VM_StopAllMelodies(e);
  VM_ImageDeallocate(e);
  DeviceMMSClearOffscreenBuffer();
  DeviceSetBackgroundColour(0xFFFF);
  // 0 and PP_NO_MIME_SESSION both mean that there is no session to close.
  if (e->msgHandle != 0 && e->msgHandle != PP_NO_MIME_SESSION) PP_CloseMessageSession(e->msgHandle);
  e->msgHandle = 0;
  DeviceMMSReleaseDisplay();
  Post(e->parentEvtHandle, V3_EBNX_End, 0);
  pEditor = nullptr;
  e->oms.freeFunc(e);
  FreeEditorContext();
}

V3_ESTATUS EVM_OpenMessage(S_MMS_EDITOR* e, MM_MESSAGE_ID id) {
  EVT_HANDLE h = NewHandle(e, EVM_OpenDocumentComplete);
  if (h == nullptr) return V3_EOutOfMemory;
  const V3_ESTATUS r = PP_OpenMessageAsync(h, id);
  // Once the read is accepted, the handle belongs to EVM_OpenDocumentComplete. After a refusal no
  // completion comes, so it is freed here.
  if (r != V3_ENoError) MMS_MemMgr_Deallocate(h);
  return r;
}

// Slides stay in the list even when they lose their last object, so the caller runs
// RemoveEmptySlides afterwards. Each pointer is cleared with its object, so the tree never refers
// to freed memory.
void RemoveDrmProtectedObjects(PP_S_SMIL_DOC* doc) {
  for (PP_S_LINK_LIST_NODE* n = doc->pSmilSlide; n != nullptr; n = n->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
    if (s == nullptr) continue;
    if (s->pImage != nullptr && s->pImage->drmInfo == EDrmSet) FreeSmilImageObject(s->pImage), s->pImage = nullptr;
    if (s->pSound != nullptr && s->pSound->drmInfo == EDrmSet) FreeSmilSoundObject(s->pSound), s->pSound = nullptr;
    if (s->pText != nullptr && s->pText->drmInfo == EDrmSet) FreeSmilTextObject(s->pText), s->pText = nullptr;
  }
}

// The slide count as the list has it (a received count is not trusted).
void RecountSlides(PP_S_SMIL_DOC* doc) {
  u32 n = 0;
  for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next) ++n;
  // The field has 16 bits; without the limit a list of 65537 slides would be stored as 1.
  doc->numOfSlides = static_cast<u16>(n > 0xFFFF ? 0xFFFF : n);
}

V3_ESTATUS EVM_SuspendScreenDisplay(S_MMS_EDITOR* e);

V3_ESTATUS EVM_ProcessOpenedMessage(S_MMS_EDITOR* e) {
  V3_ESTATUS r;
  if (e->msgHandle < PP_NO_MIME_SESSION) {
    PP_S_MIME_OBJECT_ARRAY* list = nullptr;
    r = PP_ListMessageObjects(e->msgHandle, &list);
    if (r != V3_ENoError) return r;
    // Stays 0xFFFF if the message has no SMIL part, and is passed on in that form.
    PP_OBJECT_ID smil = 0xFFFF;
    for (u16 k = 0; list != nullptr && k < list->numOfObjects; ++k)
      if (list->pMsgObject[k].contentType == EMtSmil) {
        smil = list->pMsgObject[k].objId;
        break;
      }
    // The id has been copied out of the list, so the list can go before the document is read.
    if (list != nullptr) list->oms.freeFunc(list);
    r = PP_GetMessageDoc(e->msgHandle, smil, &e->pMsgTree);
  } else {
    r = PP_GetMessageDoc(0xFFFF, 0xFFFF, &e->pMsgTree);
  }
  if (r != V3_ENoError) return r;
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc != nullptr) RecountSlides(doc);
  // Without the alternate layout, the whole message has one object order in the editor, so the
  // first slide decides: if it has its text first, a third slide with the image first is changed
  // to text first.
  if (e->eEditorMode == EEditor && !e->enableAlternateMoLayout && doc != nullptr && doc->pSmilSlide != nullptr) {
    const auto* first = static_cast<PP_S_SMIL_SLIDE*>(doc->pSmilSlide->pData);
    for (PP_S_LINK_LIST_NODE* n = doc->pSmilSlide; first != nullptr && n != nullptr; n = n->next)
      if (n->pData != nullptr) static_cast<PP_S_SMIL_SLIDE*>(n->pData)->eFirstObject = first->eFirstObject;
  }
  // Posted before the tree is checked, so the application may get this event and then an error for
  // the same open.
  Post(e->parentEvtHandle, V3_EBNX_FileOpDone, 0);
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  // An EMS tree needs no SMIL layout or display, so the work ends here with the other editor
  // marked active.
  if (e->pMsgTree->msgTreeType == EEmsTree) {
    e->eActiveEditor = EEmsEditor;
    return V3_ENoError;
  }
  if (doc == nullptr) return V3_EInvalidMsgTreeType;
  if (e->eEditorMode != EEditor) {
    r = RemoveEmptySlides(doc);
    if (r != V3_ENoError) return r;
  } else {
    RemoveDrmProtectedObjects(doc);
    r = RemoveEmptySlides(doc);
    if (r != V3_ENoError) return r;
  }
  e->eActiveEditor = ESmilEditor;
  if (e->eEditorMode == EEditor) r = MTM_Initialize(e);
  if (r == V3_ENoError) {
    MTM_ConvertPercentageToPixel(e);
    MTM_InitLayoutInfo(e);
    r = OptimizeNewlineCharForAllSlide(e);
  }
  if (r != V3_ENoError) return r;
  SyncDisplay(e);
  r = DM_Initialize(&e->displayInfo);
  if (r != V3_ENoError) return r;
  if (e->eEditorMode == EEditor) {
    // Comes before Redisplay because that copies the total size into the display record.
    r = DM_GetMessageSize(e);
    if (r == V3_ENoError) r = Redisplay(e);
    if (r != V3_ENoError) return r;
    e->bUpdateTitleBar = MTrue;
    // The editor starts out suspended; the slide and its cursor are drawn when the application
    // sends V3_EBNX_Resume.
    return EVM_SuspendScreenDisplay(e);
  }
  e->currentSlideNum = 1;
  // SyncDisplay leaves the slide number alone outside the editor, so it is set here next to the
  // editor's own.
  e->displayInfo.slideNum = 1;
  e->bUpdateTitleBar = MTrue;
  r = Redisplay(e);
  e->playModeState = EPlayModeStop;
  e->suspendState = EEVSuspended;
  e->bScreenCleared = MFalse;
  e->animation.curFrameNum = 1;
  if (r == V3_ENoError) r = VM_PlayMessage(e);
  return r;
}

V3_ESTATUS EVM_OpenDocumentComplete(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  // Read before the handle is freed, as each path below reports to it.
  EVT_HANDLE parent = h->parentEvtHandle;
  MMS_MemMgr_Deallocate(h);
  S_MMS_EDITOR* e = pEditor;
  if (e == nullptr) {
    // The editor was closed while the message was being read. The new session has no owner, so it
    // is closed here or it would stay open.
    if (id == V3_EBNX_FileOpDone && p != 0 && p < PP_NO_MIME_SESSION) PP_CloseMessageSession(static_cast<u16>(p));
    PostError(parent, V3_EEditorUninitialised);
    return V3_ENoError;
  }
  if (id == V3_EBNX_FileOpDone) {
    e->msgHandle = static_cast<PP_MESSAGE_HANDLE>(p);
    const V3_ESTATUS r = EVM_ProcessOpenedMessage(e);
    if (r != V3_ENoError) PostError(parent, r);
  } else if (id == V3_EBNX_OpError) {
    // The parameter is already an error word, so it is passed on as it is; PostError would encode
    // it a second time.
    Post(parent, V3_EBNX_OpError, p);
  }
  return V3_ENoError;
}

V3_ESTATUS EVM_CreateMsgComplete(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM p, EVT_HANDLE h) {
  EVT_HANDLE parent = h->parentEvtHandle;
  if (pEditor == nullptr) {
    // Progress is followed by further events on the same handle, so the handle is freed only by
    // the event that ends the operation.
    if (id != V3_EBNX_OpProgress) MMS_MemMgr_Deallocate(h);
    PostError(parent, V3_EEditorUninitialised);
    return V3_ENoError;
  }
  if (id == V3_EBNX_OpProgress) {
    Post(parent, id, p, type);
    return V3_ENoError;
  }
  MMS_MemMgr_Deallocate(h);
  if (id == V3_EBNX_OpError) Post(parent, V3_EBNX_OpError, p);
  // The end of packing reaches the application as V3_EBNX_FileOpDone, the same event that ends an
  // open.
  if (id == V3_EBNX_PackDone) Post(parent, V3_EBNX_FileOpDone, 0, type);
  return V3_ENoError;
}

// ---- Suspension, preview and edit -------------------------------------------------------

V3_ESTATUS EVM_SuspendScreenDisplay(S_MMS_EDITOR* e) {
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  e->soundState = e->soundState == EActive ? ERemove : e->soundState;
  // The state has to be ERemove before VM_PlayMelody runs, since that call is used here to stop
  // the melody.
  if (e->soundInfo.melodyActive) {
    e->soundState = ERemove;
    VM_PlayMelody(e);
  }
  if (e->eEditorMode == EEditor) {
    StopOne(&e->timer.cursor.timerId, &e->timer.cursor.evtHandle);
    // Already suspended means that the cursor is off the screen, so the redraw without it is done
    // only on the way in.
    if (e->suspendState != EEVSuspended && EV_CursorSlide(e) != nullptr) {
      e->textState = EActive;
      e->cursorState = ERemove;
      SyncDisplay(e);
      // The drawing calls work on a copy of the states. Only the text state is taken back, since
      // the cursor state is set to ERemove below whatever they return.
      VM_S_STATE st{e->textState, e->imageState, e->soundState, e->cursorState, MTrue};
      VM_DrawText(&e->displayInfo, &st);
      VM_DrawCursor(&e->displayInfo, &st);
      e->textState = st.textState;
      VM_RefreshScreen(&e->displayInfo);
    }
    e->cursorState = ERemove;
  }
  e->suspendState = EEVSuspended;
  return V3_ENoError;
}

V3_ESTATUS EVM_Preview(S_MMS_EDITOR* e);

V3_ESTATUS EVM_ResumeScreenDisplay(S_MMS_EDITOR* e) {
  if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
  if (e->suspendState != EEVSuspended) return V3_ENoError;
  e->bUpdateTitleBar = MTrue;
  // Cleared before the branches below: EVM_Preview would otherwise see a suspended editor and just
  // note the request again.
  e->suspendState = EEVNotSuspended;
  // Viewer and preview restore only the scroll bar here; the V3_EBNX_Resume case then continues
  // the playing.
  if (e->eEditorMode != EEditor) {
    if (e->displayInfo.bEnableScrollBar) {
      const V3_ESTATUS r = DeviceEnableScroll();
      if (r != V3_ENoError) return r;
      DeviceSetScroll(&e->displayInfo.scrollInfo);
      return V3_ENoError;
    }
    return DeviceDisableScroll();
  }
  if (e->bPreviewFromSuspend) {
    e->bPreviewFromSuspend = MFalse;
    return EVM_Preview(e);
  }
  V3_ESTATUS r = Redisplay(e);
  if (r == V3_ENoError) r = VM_DisplayMessage(e);
  // A cursor is made only if none is running and the state is not ENone, so a second resume does
  // not start a second blink timer.
  if (r == V3_ENoError && e->timer.cursor.evtHandle == nullptr && e->eFSMState != ENone) r = MTM_CreateCursor(e);
  return r;
}

V3_ESTATUS EVM_Preview(S_MMS_EDITOR* e) {
  if (EV_CursorSlide(e) == nullptr) return V3_ENoSlide;
  if (e->suspendState == EEVSuspended) {
    // Nothing can be played while suspended, so the wish is noted and EVM_ResumeScreenDisplay
    // carries it out.
    e->bPreviewFromSuspend = MTrue;
    return V3_ENoError;
  }
  // Allocated before anything is torn down, so running out of memory leaves the editor as it was.
  auto* copy = static_cast<S_MMS_EDITOR*>(MMS_MemMgr_Allocate(sizeof(S_MMS_EDITOR)));
  if (copy == nullptr) return V3_EOutOfMemory;
  // Images, timers and layout are released before the record is copied. Otherwise EVM_Edit would
  // bring back pointers to memory freed in the meantime.
  VM_ImageDeallocate(e);
  e->animation = S_ANIMATION_INFO{1, 0, 0, 0, MFalse};
  StopAndFreeAllTimers(e);
  DM_ResetDisplay(&e->displayInfo);
  for (PP_S_LINK_LIST_NODE* n = EV_Doc(e)->pSmilSlide; n != nullptr; n = n->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
    // Starts the count from zero, so EVM_Edit cuts off just what is added to the text during the
    // preview.
    if (s != nullptr && s->pText != nullptr) s->pText->textLinesAdded = 0;
  }
  std::memcpy(copy, e, sizeof *e);
  FreeEditorContext();
  pEditorContext = copy;
  e->eEditorMode = EPreview;
  e->eFSMState = EPlay;
  e->currentSlideNum = 1;
  e->bSlideChanged = MTrue;
  e->bUpdateTitleBar = MTrue;
  e->playModeState = EPlayModeNone;
  EVM_ClearPauseInfo(e);
  SyncDisplay(e);
  DM_SetFirstSlideAsCurSlide(&e->displayInfo);
  e->displayInfo.slideNum = 1;
  V3_ESTATUS r = Redisplay(e);
  if (r != V3_ENoError || e->suspendState == EEVSuspended) return r;
  r = EVM_InitPlay(e);
  e->bScreenCleared = MFalse;
  if (r != V3_ENoError) return r;
  VM_PlayMessage(e);
  return V3_ENoError;
}

V3_ESTATUS EVM_Edit(S_MMS_EDITOR* e) {
  if (e->eEditorMode != EPreview) return V3_ENoError;
  if (pEditorContext == nullptr) return V3_EOutOfMemory;
  for (PP_S_LINK_LIST_NODE* n = EV_Doc(e)->pSmilSlide; n != nullptr; n = n->next) {
    auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
    PP_S_SMIL_TEXT_OBJECT* t = s != nullptr ? s->pText : nullptr;
    if (t == nullptr || t->textLinesAdded == 0) continue;
    // The count is in characters at the end of the text: 40 characters with 3 added become 37, and
    // the terminator goes to index 37. The limit keeps the 16-bit subtraction from wrapping.
    const u16 cut = t->textLinesAdded > t->numOfChars ? t->numOfChars : t->textLinesAdded;
    t->numOfChars = static_cast<u16>(t->numOfChars - cut);
    if (t->pTxtData != nullptr) t->pTxtData[t->numOfChars] = 0;
    t->textLinesAdded = 0;
  }
  // With all three states at ERemove, the VM_PlayMessage call below takes the objects down instead
  // of playing them. This has to happen before the record is overwritten.
  e->textState = e->imageState = e->soundState = ERemove;
  e->bScreenCleared = MFalse;
  VM_PlayMessage(e);
  // The preview's images, timers and layout are reachable only through the live record, so they
  // have to be released before the copy replaces their pointers.
  VM_ImageDeallocate(e);
  StopAndFreeAllTimers(e);
  DM_ResetDisplay(&e->displayInfo);
  // Suspension may have changed during the preview, so today's value has to outlive the restored
  // record.
  const EV_E_SUSPEND_STATE suspended = e->suspendState;
  // A melody's cancellation still to come and a video release pending stay.
  const S_SOUND_INFO sound = e->soundInfo;
  const MBool videoPending = e->bVideoDeallocPending;
  std::memcpy(e, pEditorContext, sizeof *e);
  FreeEditorContext();
  e->suspendState = suspended;
  e->soundInfo = sound;
  e->bVideoDeallocPending = videoPending;
  e->bSlideChanged = MTrue;
  e->bUpdateTitleBar = MTrue;
  const PP_S_SMIL_SLIDE* s = EV_CursorSlide(e);
  DeviceDebugAssert(s != nullptr, __FILE__, __LINE__);
  e->imageUpdateStatus = s != nullptr && s->pImage != nullptr ? EEVObjAdded : EEVObjNoChange;
  // A cursor that cannot be created does not stop the redraw. Both steps run, and the cursor's
  // error is returned ahead of the display's.
  V3_ESTATUS r = e->suspendState == EEVNotSuspended ? MTM_CreateCursor(e) : V3_ENoError;
  V3_ESTATUS d = Redisplay(e);
  if (d == V3_ENoError) d = VM_DisplayMessage(e);
  return r != V3_ENoError ? r : d;
}

// ---- Saving ----------------------------------------------------------------------------------

V3_ESTATUS SetRegionId(UCS2** id, const char* name) {
  const u32 n = static_cast<u32>(std::strlen(name));
  auto* s = static_cast<UCS2*>(MMS_MemMgr_Allocate((n + 1) * sizeof(UCS2)));
  if (s == nullptr) return V3_EOutOfMemory;
  // The loop includes index n, so the terminator is copied too: "Text" takes five units. The old
  // id is freed only after the new one is complete and survives a failed allocation.
  for (u32 k = 0; k <= n; ++k) s[k] = static_cast<UCS2>(name[k]);
  MMS_MemMgr_Deallocate(*id);
  *id = s;
  return V3_ENoError;
}

V3_ESTATUS EVM_SaveMsg(S_MMS_EDITOR* e, MESSAGE_PARAM p, EVT_HANDLE h) {
  PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  V3_ESTATUS r = V3_ENoError;
  // The standard layout takes its regions from the display record, so that has to be brought up to
  // date first.
  if (!e->enableAlternateMoLayout) {
    SyncDisplay(e);
    r = DM_SetLayoutRegionTypeWidth(&e->displayInfo, MTrue);
    if (r == V3_ENoError) r = DM_SetLayoutRegionHeight(&e->displayInfo, MTrue);
    if (r != V3_ENoError) return r;
  } else {
    PP_S_SMIL_REGION& img = doc->regionImage;
    PP_S_SMIL_REGION& txt = doc->regionText;
    // The region named for the image is the upper half and the one for the text the lower half, in
    // percent because the pixel flags are cleared below.
    img.top = 0, img.left = 0, img.width = 100, img.height = 50;
    txt.top = 50, txt.left = 0, txt.width = 100, txt.height = 50;
    img.unitTopInPixel = img.unitLeftInPixel = img.unitWidthInPixel = img.unitHtInPixel = 0;
    txt.unitTopInPixel = txt.unitLeftInPixel = txt.unitWidthInPixel = txt.unitHtInPixel = 0;
    V3_ESTATUS copy = V3_ENoError;
    for (PP_S_LINK_LIST_NODE* n = doc->pSmilSlide; n != nullptr; n = n->next) {
      auto* s = static_cast<PP_S_SMIL_SLIDE*>(n->pData);
      if (s == nullptr) continue;
      // The regions are fixed for the whole document, so a slide with its text on top swaps the
      // names: its text refers to "Image", the upper half, and its image to "Text".
      const bool textUp = s->eFirstObject == EPPTextFirst;
      if (s->eFirstObject == EPPNone) {
        DeviceDebugAssert(s->pText == nullptr && s->pImage == nullptr, __FILE__, __LINE__);
        continue;
      }
      V3_ESTATUS a = V3_ENoError, b = V3_ENoError;
      if (s->pText != nullptr) a = SetRegionId(&s->pText->pRegionId, textUp ? "Image" : "Text");
      if (s->pImage != nullptr) b = SetRegionId(&s->pImage->pRegionId, textUp ? "Text" : "Image");
      // The first failure is kept, and the remaining slides are still given their region names.
      if (copy == V3_ENoError) copy = a != V3_ENoError ? a : b;
    }
    if (copy != V3_ENoError) return V3_EOutOfMemory;
  }
  // The state's own save handler runs before the packing starts, and its refusal stops the save.
  r = SMILMsgTreeFSM[e->eFSMState][V3_EBNX_SaveMsg & 0x7F](e, p, h);
  if (r != V3_ENoError) return r;
  EVT_HANDLE ch = NewHandle(e, EVM_CreateMsgComplete);
  if (ch == nullptr) return V3_EOutOfMemory;
  r = PP_CreateMessageAsync(ch, e->pMsgTree, e->outMessageId);
  // As with opening, an accepted request leaves the handle to the completion handler, and a
  // refused one frees it here.
  if (r != V3_ENoError) MMS_MemMgr_Deallocate(ch);
  return r;
}

// ---- Dispatch --------------------------------------------------------------------------------

bool IsFsmEvent(V3_EVENT_ID id) { return id >= V3_EBNX_Character && id <= V3_EBNX_SetTextDefaultColours; }

// Events whose parameter is a record the receiver releases.
bool CarriesRecord(V3_EVENT_ID id) {
  // An event added with such a parameter has to be listed here, or its record leaks whenever no
  // handler takes it.
  return id == V3_EBNX_InsertNewSlide || id == V3_EBNX_SetSlideInfo || id == V3_EBNX_InsertString ||
         id == V3_EBNX_DeleteAttachment;
}

V3_ESTATUS EVM_FSMEventHandler(S_MMS_EDITOR* e, V3_EVENT_ID id, MESSAGE_PARAM p, EVT_HANDLE h) {
  const bool move = id == V3_EBNX_NextSlide || id == V3_EBNX_PreviousSlide;
  if (e->eEditorMode != EEditor && move) {
    const PP_S_SMIL_DOC* doc = EV_Doc(e);
    const u32 slides = doc != nullptr ? doc->numOfSlides : 0;
    // Checked before anything is stopped, so a move past either end leaves the current slide
    // playing and counts as success.
    if (id == V3_EBNX_NextSlide && e->currentSlideNum >= slides) return V3_ENoError;
    if (id == V3_EBNX_PreviousSlide && e->currentSlideNum <= 1) return V3_ENoError;
    StopAndFreeAllTimers(e);
    EVM_ClearPauseInfo(e);
    e->playModeState = EPlayModeNone;
    e->soundState = ERemove;
    VM_PlayMelody(e);
  }
  // EPlay is the last row of the table, so a higher state must not be used as an index.
  if (e->eFSMState > EPlay) return V3_ECriticalError;
  // Only the editor's own events index the table.
  if (!IsFsmEvent(id)) return V3_ENotSupported;
  const EV_FSM_HANDLER handler = SMILMsgTreeFSM[e->eFSMState][id & 0x7F];
  // The NotSupported handler does not take the parameter, so the record is released before it is
  // called.
  if (handler == NotSupported && CarriesRecord(id)) EV_ReleaseParam(p);
  V3_ESTATUS r = handler(e, p, h);
  // Running out of slides is the normal end of a show, so it becomes a completion event instead of
  // an error.
  if (r == V3_ENoNextSlide && e->eEditorMode != EEditor) {
    Post(e->parentEvtHandle, e->eEditorMode == EViewer ? V3_EBNX_PlayComplete : V3_EBNX_PreviewComplete, 0);
    return V3_ENoError;
  }
  if (r != V3_ENoError) return r;
  if (e->eEditorMode == EEditor) {
    r = Redisplay(e);
    e->bScreenCleared = MFalse;
    if (r == V3_ENoError) r = VM_DisplayMessage(e);
  } else if (move) {
    e->displayInfo.slideNum = static_cast<u16>(e->currentSlideNum);
    // The old slide's image and animation are cleared before the new slide is laid out, so none of
    // its frames carries over.
    VM_ImageDeallocate(e);
    e->animation = S_ANIMATION_INFO{1, 0, 0, 0, MFalse};
    r = Redisplay(e);
    if (r == V3_ENoError) r = EVM_InitPlay(e);
    e->bScreenCleared = MFalse;
    if (r == V3_ENoError) VM_PlayMessage(e);
  }
  return r;
}

V3_ESTATUS EVM_Cursor(S_MMS_EDITOR* e, V3_EVENT_ID id, MESSAGE_PARAM p, EVT_HANDLE h) {
  if (e->eEditorMode != EEditor) return V3_ENoError;
  if (e->eFSMState > EPlay) return V3_ECriticalError;
  V3_ESTATUS r = SMILMsgTreeFSM[e->eFSMState][id & 0x7F](e, p, h);
  if (r != V3_ENoError) return r;
  // Has to be set before SyncDisplay, which passes it to the display record for DM_CursorHandler.
  e->eCurrentCursorEvt = id;
  SyncDisplay(e);
  // The position has already moved; the drawing is left to the resume.
  if (e->suspendState == EEVSuspended) return V3_ENoError;
  DM_S_DISPLAY& d = e->displayInfo;
  const MInt32 before = d.scrollPosition;
  r = DM_CursorHandler(&d);
  if (r != V3_ENoError) return r;
  e->textState = EActive;
  e->bUpdateTitleBar = MTrue;
  // Scrolling shifts everything on the screen, so the text's region alone would not be enough.
  if (d.scrollPosition != before) return VM_DisplayMessage(e);
  // Only the text's region is drawn again.
  VM_S_STATE st{e->textState, e->imageState, e->soundState, e->cursorState, MFalse};
  const V3_MRegion area{{static_cast<MInt16>(d.layoutLeft), static_cast<MInt16>(d.layoutTop)},
                        static_cast<u16>(d.screenHeight), static_cast<u16>(d.screenWidth)};
  // Computed in 64 bits and then held within 16: a top of 100 with a scroll of 40000 gives -39900,
  // which is stored as -32768 instead of wrapping to a positive value.
  const s64 top = static_cast<s64>(d.textRegion.top) - d.scrollPosition;
  const V3_MRegion text{{static_cast<MInt16>(d.textRegion.left),
                         static_cast<MInt16>(top < -0x8000 ? -0x8000 : top > 0x7FFF ? 0x7FFF : top)},
                        static_cast<u16>(d.textRegion.height > 0xFFFF ? 0xFFFF : d.textRegion.height),
                        static_cast<u16>(d.textRegion.width > 0xFFFF ? 0xFFFF : d.textRegion.width)};
  DeviceMMSClearRegion(&text);
  // Set only in the local copy, to tell the drawing calls that their background has just been
  // cleared.
  st.bScreenCleared = MTrue;
  r = VM_DrawText(&d, &st);
  if (r == V3_ENoError) r = VM_DrawCursor(&d, &st);
  e->textState = st.textState;
  e->cursorState = st.cursorState;
  // An empty text has a region of height 0, so the whole layout area is updated to bring the
  // cursor to the screen.
  VM_UpdateRegion(&d, d.textRegion.height != 0 ? &text : &area);
  d.bUpdateTitleBar = MTrue;
  // The request has moved to the display record. Clearing it here keeps the next draw from
  // updating the title again.
  e->bUpdateTitleBar = MFalse;
  const V3_ESTATUS t = VM_UpdateTitleBar(&d);
  return r != V3_ENoError ? r : t;
}

V3_ESTATUS EVM_Scroll(S_MMS_EDITOR* e, V3_EVENT_ID id) {
  if (e->eHighlightExtractableText != 0) e->disableSlideTimer = MTrue;
  SyncDisplay(e);
  const MInt32 before = e->displayInfo.scrollPosition;
  const V3_ESTATUS r = DM_UpdateScrollInfo(id, &e->displayInfo);
  if (r != V3_ENoError) return r;
  const bool moved = e->displayInfo.scrollPosition != before;
  if (moved) {
    // Only inactive objects are woken for drawing at the new position; one marked ERemove keeps
    // its state.
    if (e->textState == EInactive) e->textState = EActive;
    if (e->imageState == EInactive) e->imageState = EActive;
  }
  if (e->eEditorMode == EEditor) return VM_DisplayMessage(e);
  if (moved) {
    e->bScreenCleared = MFalse;
    return VM_PlayMessage(e);
  }
  if (e->playModeState == EPlayModeStop ||
      (e->eEditorMode == EViewer && e->displayInfo.shighligtinfo.uLenOfTxtObj != 0))
    return VM_RefreshScreen(&e->displayInfo);
  return V3_ENoError;
}

V3_ESTATUS EVM_SmilEventHandler(S_MMS_EDITOR* e, V3_EVENT_ID id, MESSAGE_PARAM p, EVT_HANDLE h) {
  // In a stopped viewer, or one that highlights items, the cursor keys scroll. The id is changed
  // before the switch because EVM_Cursor does nothing outside the editor.
  if (e->eEditorMode == EViewer && (e->playModeState == EPlayModeStop || e->eHighlightExtractableText != 0)) {
    if (id == V3_EBNX_CursorLeft || id == V3_EBNX_CursorUp) id = V3_EBNX_ScrollUp;
    if (id == V3_EBNX_CursorRight || id == V3_EBNX_CursorDown) id = V3_EBNX_ScrollDown;
  }
  switch (id) {
    case V3_EBNX_Preview:
      e->disableSlideTimer = MFalse;
      return EVM_Preview(e);
    case V3_EBNX_Edit: return EVM_Edit(e);
    case V3_EBNX_Refresh: return VM_RefreshScreen(&e->displayInfo);
    case V3_EBNX_ScrollDown:
    case V3_EBNX_ScrollUp:
    case V3_EBNX_ScrollRight:
    case V3_EBNX_ScrollLeft:
    case V3_EBNX_PageDown:
    case V3_EBNX_PageUp: return EVM_Scroll(e, id);
    // The record no longer exists after this call, so the case returns at once without using it.
    case V3_EBNX_Exit: EVM_Exit(e); return V3_ENoError;
    case V3_EBNX_ResizeScreen: {
      if (e->pMsgTree == nullptr) return V3_ENoMsgTree;
      SyncDisplay(e);
      const V3_ESTATUS r = DM_ResizeScreen(&e->displayInfo, static_cast<MBool>(p & 0xFF));
      if (r != V3_ENoError) return r;
      if (e->eEditorMode == EEditor) return VM_DisplayMessage(e);
      VM_ClearOffScreenBuffer(&e->displayInfo, nullptr);
      // The buffer was just cleared, so objects that were on show are made active again, or
      // playing on would leave them out.
      if (e->displayInfo.pSlide != nullptr && e->displayInfo.pSlide->pText != nullptr && e->textVisible) e->textState = EActive;
      if (DM_IsImageVisible(&e->displayInfo) && e->imageVisible) e->imageState = EActive;
      e->bScreenCleared = MTrue;
      return VM_PlayMessage(e);
    }
    case V3_EBNX_Suspend: return EVM_SuspendScreenDisplay(e);
    case V3_EBNX_Resume: {
      e->bUpdateTitleBar = MTrue;
      V3_ESTATUS r = EVM_ResumeScreenDisplay(e);
      if (r == V3_ENoError && e->eEditorMode != EEditor && e->playModeState == EPlayModeRun) r = VM_PlayMessage(e);
      // If the drawing above has already dealt with the title bar and cleared the flag, it is not
      // drawn twice.
      if (r == V3_ENoError && e->bUpdateTitleBar) {
        e->displayInfo.bUpdateTitleBar = MTrue;
        e->bUpdateTitleBar = MFalse;
        r = VM_UpdateTitleBar(&e->displayInfo);
      }
      return r;
    }
    case V3_EBNX_PlayMode:
      e->playMode = static_cast<EV_E_PLAYMODE>(p & 0xFF);
      return EVM_SetPlayMode(e, static_cast<u8>(p & 0xFF));
    case V3_EBNX_GetMessageSize: return DM_GetMessageSize(e);
    case V3_EBNX_VideoPlayMode: return EVM_SetVideoPlayMode(e, static_cast<u8>(p & 0xFF));
    case V3_EBNX_VideoTermination: return V3_ENoError;
    case V3_EBNX_CursorLeft:
    case V3_EBNX_CursorRight:
    case V3_EBNX_CursorUp:
    case V3_EBNX_CursorDown: return EVM_Cursor(e, id, p, h);
    case V3_EBNX_PreviousSlide:
    case V3_EBNX_NextSlide:
      // A move by hand ends the automatic change of slides.
      e->disableSlideTimer = MTrue;
      e->eCurrentCursorEvt = id;
      return EVM_FSMEventHandler(e, id, p, h);
    case V3_EBNX_SaveMsg: return EVM_SaveMsg(e, p, h);
    default: e->eCurrentCursorEvt = id; return EVM_FSMEventHandler(e, id, p, h);
  }
}

V3_ESTATUS EVM_SmilTimerHandler(S_MMS_EDITOR* e, MDword id, EVT_HANDLE h) {
  if (e->eEditorMode == EEditor && h == e->multiTapInfo.multitapEVtHandle && id == e->multiTapInfo.dwMultiTapTimerId)
    return EVM_FSMEventHandler(e, V3_EBNX_MultiTapTimer, 0, h);
  if (e->eEditorMode == EEditor && h == e->timer.cursor.evtHandle && id == e->timer.cursor.timerId) {
    e->cursorState = e->cursorState == EActive ? ERemove : EActive;
    // The blink runs on single-shot timers: each expiry starts the next with the same handle and
    // stores a new id.
    const V3_ESTATUS r = CreateTimer(&e->timer.cursor.timerId, EV_CURSOR_BLINK_MS, MFalse, h);
    if (r != V3_ENoError) {
      // No further expiry will come for this handle, so it is freed, and the slot is emptied to
      // let a later resume create a new cursor.
      MMS_MemMgr_Deallocate(h);
      e->timer.cursor.evtHandle = nullptr;
    }
    DM_S_DISPLAY& d = e->displayInfo;
    VM_S_STATE st{e->textState, e->imageState, e->soundState, e->cursorState, e->bScreenCleared};
    d.bSuspended = e->suspendState == EEVSuspended ? MTrue : MFalse;
    VM_DrawCursor(&d, &st);
    e->cursorState = st.cursorState;
    const s64 top = static_cast<s64>(d.cursor.lineTop.nY) - d.scrollPosition;
    // One pixel wide and counting both ends: a line from 20 to 35 gives a height of 16. The top is
    // limited to 16 bits as in EVM_Cursor.
    const V3_MRegion bar{{d.cursor.lineTop.uX, static_cast<MInt16>(top < -0x8000 ? -0x8000 : top > 0x7FFF ? 0x7FFF : top)},
                         static_cast<u16>(d.cursor.lineBottom.nY - d.cursor.lineTop.nY + 1), 1};
    VM_UpdateRegion(&d, &bar);
    return r;
  }
  if (e->eEditorMode != EEditor) return EVM_PlayTimerHandler(e, id, h);
  // A timer the record no longer holds.
  MMS_MemMgr_Deallocate(h);
  return V3_ENoError;
}

}  // namespace

// ---- Calls -------------------------------------------------------------------------------------

V3_ESTATUS EV_Initialize() {
  Lock lock;
  if (pEditor != nullptr) return V3_EClientBusy;
  // Makes a record without message or parent. While it exists, opening, playing and creating are
  // answered with V3_EClientBusy until EV_Uninitialize.
  return EVM_CreateRecord();
}

V3_ESTATUS EV_Uninitialize() {
  Lock lock;
  if (pEditor == nullptr) return V3_EEditorUninitialised;
  EVM_Exit(pEditor);
  return V3_ENoError;
}

V3_ESTATUS EV_OpenDocument(EVT_HANDLE h, MM_MESSAGE_ID id, MM_MESSAGE_ID outId) {
  Lock lock;
  if (pEditor != nullptr) return V3_EClientBusy;
  V3_ESTATUS r = EVM_CreateRecord();
  if (r != V3_ENoError) return r;
  pEditor->eEditorMode = EEditor;
  // Has to be set before EVM_OpenMessage, which copies it into the completion handle. If the open
  // is refused, the exit also posts V3_EBNX_End to it.
  pEditor->parentEvtHandle = h;
  pEditor->outMessageId = outId;
  r = EVM_OpenMessage(pEditor, id);
  // A refused call leaves no editor behind to keep the next one busy.
  if (r != V3_ENoError) EVM_Exit(pEditor);
  return r;
}

V3_ESTATUS EV_PlayMessage(EVT_HANDLE h, MM_MESSAGE_ID id) {
  Lock lock;
  if (pEditor != nullptr) return V3_EClientBusy;
  V3_ESTATUS r = EVM_CreateRecord();
  if (r != V3_ENoError) return r;
  S_MMS_EDITOR* e = pEditor;
  e->eEditorMode = EViewer;
  e->parentEvtHandle = h;
  e->playModeState = EPlayModeNone;
  e->eFSMState = EPlay;
  u32 size = 0;
  // The size is looked up by message id before the open, and a failure here ends the editor just
  // as a refused open does.
  r = MM_UtilGetMmsMessageSize(id, &size);
  if (r == V3_ENoError) {
    e->dwTotalMsgSize = size;
    r = EVM_OpenMessage(e, id);
  }
  if (r != V3_ENoError) EVM_Exit(e);
  return r;
}

V3_ESTATUS EV_CreateDocument(EVT_HANDLE h, MESSAGE_TYPE type, MM_MESSAGE_ID outId) {
  Lock lock;
  if (pEditor != nullptr) return V3_EClientBusy;
  V3_ESTATUS r = EVM_CreateRecord();
  if (r != V3_ENoError) return r;
  S_MMS_EDITOR* e = pEditor;
  e->eEditorMode = EEditor;
  e->parentEvtHandle = h;
  e->outMessageId = outId;
  // These types go to the EMS editor, which gets no document tree and no display setup here.
  if (type == EMtSms || type == EMtSmscb || type == EMtWemt) {
    e->eActiveEditor = EEmsEditor;
    return V3_ENoError;
  }
  if (type != EMtMmsSmil) return V3_EInvalidMsgTreeType;
  e->eActiveEditor = ESmilEditor;
  r = MTM_SmilCreateDocument(e);
  if (r != V3_ENoError) return r;
  e->dwTotalMsgSize = EV_SIZE_EMPTY_MESSAGE;
  // A new document starts suspended like an opened one and is first drawn on V3_EBNX_Resume.
  return EVM_SuspendScreenDisplay(e);
}

V3_ESTATUS EV_EventHandler(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  Lock lock;
  S_MMS_EDITOR* e = pEditor;
  if (e == nullptr || e->eActiveEditor != ESmilEditor) {
    // No SMIL editor is there to take the record, so it is released before the event is refused or
    // ignored.
    if (CarriesRecord(id)) EV_ReleaseParam(p);
  }
  if (e == nullptr) return V3_EEditorUninitialised;
  V3_ESTATUS r = V3_ENoError;
  if (e->eActiveEditor == EEmsEditor) {
    // Exit is the one event the EMS editor acts on. It only returns the display and frees the
    // records, and it posts no V3_EBNX_End.
    if (id == V3_EBNX_Exit) {
      DeviceMMSReleaseDisplay();
      pEditor = nullptr;
      e->oms.freeFunc(e);
      FreeEditorContext();
    }
  } else if (e->eActiveEditor == ESmilEditor) {
    // Read beforehand because an exit event frees the record during the call below.
    const EVT_HANDLE parent = e->parentEvtHandle;
    r = EVM_SmilEventHandler(e, id, p, h);
    if (r != V3_ENoError) PostError(parent, r);
  } else {
    r = V3_EInvalidEditor;
    PostError(e->parentEvtHandle, r);
  }
  // A failed event still returns success here; the application learns of the failure from the
  // posted error.
  return V3_ENoError;
}

V3_ESTATUS EV_GetCurrentSlideInfo(EV_S_SLIDE_INFO* apInfo, MDword* apStatus) {
  Lock lock;
  if (pEditor == nullptr || apInfo == nullptr || apStatus == nullptr) return V3_EEditorUninitialised;
  // The memory header at the start of the caller's record must survive the clearing, so it is
  // saved and put back.
  const ORPHAN_MEM_HEADER keep = apInfo->omh;
  *apInfo = EV_S_SLIDE_INFO{};
  apInfo->omh = keep;
  *apStatus = 0;
  const PP_S_SMIL_SLIDE* s = pEditor->eEditorMode == EEditor ? EV_CursorSlide(pEditor) : pEditor->displayInfo.pSlide;
  // Having no slide is not an error: the caller gets a cleared record and a status of 0. Otherwise
  // bits 1, 2 and 4 mark text, image and sound, so text with sound gives 5.
  if (s == nullptr) return V3_ENoError;
  apInfo->slideDuration = s->dur;
  if (s->pText != nullptr) {
    *apStatus |= 1;
    apInfo->textDuration = EV_S_OBJECT_DURATION{s->pText->beginTime, s->pText->endTime};
    apInfo->foregroundColour = s->pText->txtColor;
    const PP_S_SMIL_DOC* doc = EV_Doc(pEditor);
    apInfo->backgroundColour = doc != nullptr ? doc->bgColor : 0;
    // The style bits are combined with the alignment, which takes the lowest two bits.
    apInfo->textFormat = DM_TextStyle(&s->pText->txtFormat) | (s->pText->txtFormat.alignment & 3);
  }
  if (s->pImage != nullptr) {
    *apStatus |= 2;
    apInfo->imgDuration = EV_S_OBJECT_DURATION{s->pImage->beginTime, s->pImage->endTime};
  }
  if (s->pSound != nullptr) {
    *apStatus |= 4;
    apInfo->soundDuration = EV_S_OBJECT_DURATION{s->pSound->beginTime, s->pSound->endTime};
  }
  return V3_ENoError;
}

V3_ESTATUS EV_ReadExtractableItem(const EV_S_OBJECT_INFO* apObj, PP_S_OBJECT_DATA** appData) {
  Lock lock;
  if (pEditor == nullptr) return V3_EEditorUninitialised;
  // Items are read from the open session, so a document that was newly created has none to offer.
  if (pEditor->msgHandle == 0 || pEditor->msgHandle == PP_NO_MIME_SESSION) return V3_EInvalidState;
  if (apObj == nullptr || appData == nullptr) return V3_EInvalidArgument;
  return PP_GetObjectByID(pEditor->msgHandle, apObj->ObjectId.ppObjectId, appData);
}

V3_ESTATUS EV_GetExtractableList(EV_E_EXTRACT_RANGE aRange, EV_S_EXTRACTABLE_IN_MESSAGE* apOut) {
  Lock lock;
  S_MMS_EDITOR* e = pEditor;
  if (e == nullptr) return V3_EEditorUninitialised;
  if (e->eEditorMode == EPreview) return V3_EInvalidState;
  const PP_S_SMIL_DOC* doc = EV_Doc(e);
  if (doc == nullptr) return V3_ENoMsgTree;
  if (apOut == nullptr) return V3_EInvalidArgument;
  // The current slide: the cursor's in the editor, the displayed one else.
  const PP_S_LINK_LIST_NODE* cur = e->cursor.pMsgTreePos;
  if (e->eEditorMode != EEditor) {
    // The viewer tracks the slide itself and not its list node, so the node is looked up. It ends
    // up null if no slide is displayed.
    cur = doc->pSmilSlide;
    while (cur != nullptr && cur->pData != e->displayInfo.pSlide) cur = cur->next;
  }
  const EV_S_EXTRACT_SOURCE src{e->msgHandle, doc, e->pMsgTree->pAttachment, cur,
                                static_cast<u16>(e->currentSlideNum)};
  return ExtractableList(&src, aRange, apOut);
}
