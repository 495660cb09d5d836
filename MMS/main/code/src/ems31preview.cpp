// Preview node: one picture or animation of a message shown frame by frame,
// or its melody played, before the user decides what to do with it. The
// frame and the repeats left are the node's: the message's tag is only read.
#include "ems0int.h"
#include "emsdevice.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

enum : u32 { GLYPH_MELODY = 13 };

// The holder is a pointer to the message's tag pointer and is read again at each use. If the tag
// is replaced the preview follows it, and if it is cleared the callers see null and stop.
const TInfo* Tag(const PreviewNode* p) { return p->holder != nullptr ? *p->holder : nullptr; }

}  // namespace

ESTATUS Preview_New(Node** out) {
  auto* p = static_cast<PreviewNode*>(MemMgr_Allocate(sizeof(PreviewNode)));
  if (p == nullptr) return EOutOfMemory;
  MEM_SET(p, 0, sizeof *p);
  Node_Setup(&p->node, NK_PREVIEW, 11, {Preview_Delete, Preview_Load, Preview_Terminate, Preview_Draw, Preview_Procedure});
  *out = &p->node;
  return ENoError;
}

ESTATUS Preview_Load(Node* node, u32 id) {
  const ESTATUS r = Node_Load(node, id);
  node->Initialise = Preview_Initialise;
  node->Terminate = Preview_Terminate;
  return r;
}

ESTATUS Preview_Initialise(Node* node, MPARAM params, MPARAM result) {
  PreviewNode* p = reinterpret_cast<PreviewNode*>(node);
  const auto* q = reinterpret_cast<const PreviewParams*>(params);
  if (q == nullptr || q->holder == nullptr || *q->holder == nullptr) return ENullsForbidden;
  // Only the address is kept, so the holder must stay valid as long as this node. The params
  // structure itself is not needed after this call, but the title text and the result byte are.
  p->holder = q->holder;
  p->title = q->title;
  p->param[0] = q->param[0];
  p->param[1] = q->param[1];
  p->result = reinterpret_cast<MByte*>(result);
  p->frame = 0;
  p->repeatsLeft = (*q->holder)->u.Anim.repeatCnt;
  return ENoError;
}

// Does nothing while a timer is held, so repeated draws cannot start several. To arm the next one,
// the id must first be cleared by Preview_StopTimer.
void Preview_StartTimer(PreviewNode* p) {
  const TInfo* t = Tag(p);
  if (p->frameTimer == 0 && t != nullptr) p->frameTimer = DeviceCreateTimer(t->u.Anim.Duration, 0);
}

void Preview_StopTimer(PreviewNode* p) {
  if (p->frameTimer != 0) DeviceKillTimer(p->frameTimer);
  p->frameTimer = 0;
}

void Preview_StopMelody(PreviewNode* p) {
  if (p->melody != 0) DeviceCancelMelody();
  p->melody = 0;
}

ESTATUS Preview_Terminate(Node* node) {
  if (node == nullptr) return ENullsForbidden;
  PreviewNode* p = reinterpret_cast<PreviewNode*>(node);
  Preview_StopTimer(p);
  Preview_StopMelody(p);
  return ENoError;
}

void Preview_Delete(Node* node) {
  PreviewNode* p = reinterpret_cast<PreviewNode*>(node);
  // Stopping again after Preview_Terminate is harmless, since both ids are 0 by then. It matters
  // when the node is deleted without having been terminated.
  Preview_StopTimer(p);
  Preview_StopMelody(p);
  MemMgr_Deallocate(p);
}

void Preview_DrawSuspend(PreviewNode* p) { p->suspended = 1; }
void Preview_DrawResume(PreviewNode* p) { p->suspended = 0; }

ESTATUS Preview_DrawTitle(PreviewNode* p) {
  DL_ClearDisplay();
  DrawTextInfo title{};
  title.text = const_cast<UCS2*>(p->title);
  title.alignment = 1;
  DrawItembarInfo bar{{0, 0, 0, 0}, p->title != nullptr ? &title : nullptr, 1};
  return DL_DrawTitleBar(&bar);
}

// Draws the current frame without moving on, so a redraw shows the same frame again; only
// Preview_NextFrame advances it.
ESTATUS Preview_DrawFrame(PreviewNode* p) {
  const TInfo* t = Tag(p);
  if (t == nullptr) return ENullsForbidden;
  const ANIM& a = t->u.Anim;
  // Bytes in one frame, rounded up: 12 x 3 pixels at 1 bit are 36 bits, so 5 bytes. The check
  // below keeps the whole frame inside the data.
  const u32 bytes = ((u32)a.HSizePixels * a.VSizePixels * a.bitsPerPixel + 7) / 8;
  if (a.AnimData == nullptr || (u32)(p->frame + 1) * bytes > a.DataLength) return EBadArgument;
  const int x = ((int)AvailableRect.topLeft.uX + AvailableRect.bottomRight.uX - a.HSizePixels) / 2;
  const int y = ((int)AvailableRect.topLeft.uY + AvailableRect.bottomRight.uY - a.VSizePixels) / 2;
  p->position = {(u16)(x > 0 ? x : 0), (u16)(y > 0 ? y : 0)};
  MBitStruct bits{};
  bits.uSize.uHeight = a.VSizePixels;
  bits.uSize.uWidth = a.HSizePixels;
  bits.uBitsPerPixel = a.bitsPerPixel;
  bits.pBytes = const_cast<MByte*>(a.AnimData) + (u32)p->frame * bytes;
  return DL_DrawPicture(&p->position, &bits);
}

// Moves to the next frame and arms the timer for it. With 2 frames and a repeat count of 2 the
// frames shown are 0, 1, 0, 1; then repeatsLeft reaches 0 and it returns with no timer, leaving
// frame 1 in place.
void Preview_NextFrame(PreviewNode* p) {
  const TInfo* t = Tag(p);
  if (t == nullptr) return;
  const u8 frames = t->u.Anim.frames;
  if (frames <= 1) return;  // a still picture
  if (p->frame + 1 < frames) {
    p->frame++;
    Preview_StartTimer(p);
    return;
  }
  // A pass ended: 0 repeats for ever, n plays n passes and stays on the last frame.
  if (p->repeatsLeft > 0 && --p->repeatsLeft == 0) return;
  p->frame = 0;
  Preview_StartTimer(p);
}

ESTATUS Preview_DrawMelodyGlyph(PreviewNode*) {
  DrawItembarInfo bar{{(u32)GLYPH_PRESENT | (u32)GLYPH_MELODY, 0, 0, 0}, nullptr, 1};
  // The bottom edge is inclusive, so + 7 makes the bar 8 rows high.
  const MRect rect{AvailableRect.topLeft, {AvailableRect.bottomRight.uX, (u16)(AvailableRect.topLeft.uY + 7)}};
  return DL_DrawItemBar(&bar, &rect);
}

void Preview_PlayMelody(PreviewNode* p) {
  const TInfo* t = Tag(p);
  DeviceCancelMelody();  // whatever played before
  p->melody = 0;
  // The old melody is already cancelled at this point, so a tag without melody data leaves
  // silence.
  if (t == nullptr || t->u.Sound.iMelodyData == nullptr) return;
  p->melody = DevicePlayMelody(EMelodyiMelody, t->u.Sound.iMelodyData, t->u.Sound.iMelodyLength);
  if (p->melody == 0) p->melody = 1;  // playing: cancel it when leaving
}

ESTATUS Preview_DrawMediaItem(PreviewNode* p) {
  const TInfo* t = Tag(p);
  if (t == nullptr) return ENullsForbidden;
  switch (t->BaseType) {
    case BT_PICTURE:
    case BT_ANIMATION: {
      const ESTATUS r = Preview_DrawFrame(p);
      if (r != ENoError) return r;
      // Starts the animation on the first draw and again after a restore. repeatsLeft is 0 both
      // when looping and when finished; a non-zero repeatCnt tells that it has finished, and then
      // no timer is started.
      if (p->frameTimer == 0 && t->u.Anim.frames > 1 && !(p->repeatsLeft == 0 && t->u.Anim.repeatCnt != 0))
        Preview_StartTimer(p);
      return ENoError;
    }
    case BT_USERSOUND: {
      const ESTATUS r = Preview_DrawMelodyGlyph(p);
      // The melody starts even if the glyph could not be drawn, and it starts from the beginning
      // at each redraw.
      Preview_PlayMelody(p);
      return r;
    }
    default:
      return ENoError;
  }
}

ESTATUS Preview_ReDraw(PreviewNode* p) {
  // While suspended nothing is drawn and so no timer or melody starts either, since both are
  // started from the drawing path.
  if (p->suspended) return ENoError;
  ESTATUS r = Preview_DrawTitle(p);
  if (r == ENoError) r = Preview_DrawMediaItem(p);
  DL_RefreshDisplay();
  return r;
}

ESTATUS Preview_Draw(Node* node) { return Preview_ReDraw(reinterpret_cast<PreviewNode*>(node)); }

ESTATUS Preview_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  PreviewNode* p = reinterpret_cast<PreviewNode*>(node);
  switch (eventId) {
    case EBNX_TimerComplete: {
      if (p->frameTimer == 0 || param != p->frameTimer) return ENoError;
      // Clears the id first; otherwise Preview_StartTimer, called by Preview_NextFrame, would see
      // a timer still held and the animation would halt.
      Preview_StopTimer(p);
      Preview_NextFrame(p);
      if (p->suspended) return ENoError;
      const ESTATUS r = Preview_DrawFrame(p);
      DL_RefreshDisplay();
      return r;
    }
    case EBNX_StoreContext:
      // Drawing is blocked and timer and melody are stopped, but frame and repeatsLeft are kept,
      // so an animation goes on where it was.
      Preview_DrawSuspend(p);
      Preview_StopTimer(p);
      Preview_StopMelody(p);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_RestoreContext:
      // This only lifts the block. Timer or melody start again with the next draw, through
      // Preview_DrawMediaItem.
      Preview_DrawResume(p);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_CancelLong:
      return Navigator_Pop(1);
    case EBNX_Softkey: {
      if (param > 2) return ENullsForbidden;
      const Softkey& k = node->softkeys[param];
      if (!k.enabled || k.action != 1) return ENoError;
      // The result byte belongs to whoever opened the preview. It is written before the pop, while
      // this node still exists, and only this softkey sets it; a long cancel leaves it unchanged.
      if (p->result != nullptr) *p->result = 1;
      return Navigator_Pop(node->popCount);
    }
    case EBNX_ClientEvent:
      // Draws directly only when no phase is pending; otherwise the default procedure handles the
      // activation.
      if (eventType == EBNX_Type_Activate && !node->phase) return Node_Draw(node);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}
