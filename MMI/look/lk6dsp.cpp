// The image and text-object widgets of a screen context: their restore
// procedures and events, and the overlap relations that make a widget
// redrawn by its own timer redraw what lies under it and over it.
#include <cstring>

#include "dsc0mmi.h"
#include "lk6ctx.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

namespace {

// 255 fills unused entries of the parent and child lists. It lies above the slot numbers 0 to 5,
// so DisplaySlots skips it.
enum : u16 { NO_SLOT = 255, DURATION_NONE = 0xFFFF };
enum : u8 { TONE_OK = 56, TONE_ERROR = 80, KEY_UP = 4, KEY_DOWN = 5, EXT_NO_KEYS = 11 };
enum : u32 { SLIDE_END_MS = 1000, SLIDE_STEP_MS = 70, SHIFT_MS = 500, SLIDE_RESUME_MS = 100,
             SLIDE_RESUME_END_MS = 700 };

template <typename... A>
void Trace(const char* pp_Format, A... a) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, pp_Format, a...);
}

// A frame duration of 0 or 0xFFFF means the picture stands still, so no timer is taken or
// restarted for it.
bool Animated(const t_DspImage* r) {
  const u16 d = r->s_CurrentFrameImage.duration;
  return d != 0 && d != DURATION_NONE;
}

// The target and rectangle of an image or text record.
bool Placement(const t_RestoreProc& rp_Proc, u8* pp_Target, Position_t* pp_Pos) {
  if (rp_Proc.v_RestoreType == RESTORE_IMAGE) {
    const auto* r = reinterpret_cast<const t_DspImage*>(rp_Proc.s_RestoreData);
    *pp_Target = r->v_Target, *pp_Pos = r->s_Pos;
    return true;
  }
  if (rp_Proc.v_RestoreType == RESTORE_DSPTEXT) {
    const auto* t = reinterpret_cast<const t_DspText*>(rp_Proc.s_RestoreData);
    *pp_Target = t->DspTextExtInfo.DspTarget, *pp_Pos = t->DspTextExtInfo.TotalPos;
    return true;
  }
  // Other widget types leave both outputs untouched and take no part in the relations.
  return false;
}

// Valid for image and text slots only: whatever is not an image is read as a text record. Callers
// check the type first, directly or through Placement.
u8* Parents(t_RestoreProc& rp_Proc) {
  if (rp_Proc.v_RestoreType == RESTORE_IMAGE) return reinterpret_cast<t_DspImage*>(rp_Proc.s_RestoreData)->nbParent;
  return reinterpret_cast<t_DspText*>(rp_Proc.s_RestoreData)->nbParent;
}
// Same precondition as Parents: the slot must hold an image or a text.
u8* Children(t_RestoreProc& rp_Proc) {
  if (rp_Proc.v_RestoreType == RESTORE_IMAGE) return reinterpret_cast<t_DspImage*>(rp_Proc.s_RestoreData)->nbChild;
  return reinterpret_cast<t_DspText*>(rp_Proc.s_RestoreData)->nbChild;
}

// The slots a widget's record names, drawn in entry order.
void DisplaySlots(const u8* pp_Slots) {
  t_RestoreProc* a = p_current_me->a_RestoreProc;
  for (u8 i = 0; i < LK_NB_RESTORE; ++i) {
    const u8 j = pp_Slots[i];
    if (j >= LK_NB_RESTORE) continue;
    // Only the named slots are drawn; their own relations are not followed, so a redraw goes one
    // level deep and cannot loop.
    lk6_common_display(a[j].v_RestoreType, a[j].s_RestoreData);
  }
}

// ---- image

void TakeImageTimer(t_DspImage* r) {
  // The old id is overwritten without being ended, so the record must not hold a live timer here.
  // ImageStore gives it back before ImageRestore gets the record again.
  r->v_TimerId = 0;
  if (!Animated(r)) return;
  const u8 code = lk2_GetTimer();
  r->v_TimerId = code;
  lk2_StartTimer(code, r->s_CurrentFrameImage.duration);
}

// The cleared id makes a second call harmless, for instance a destroy after a store.
void ReleaseImageTimer(t_DspImage* r) {
  if (r->v_TimerId == 0) return;
  lk2_StopTimer(static_cast<u8>(r->v_TimerId));
  lk2_EndTimer(static_cast<u8>(r->v_TimerId));
  r->v_TimerId = 0;
}

// Only the timer is given up. The frame number and frame data stay in the record, so ImageRestore
// shows the same frame again and gives it its full duration.
void ImageStore(void* p) { ReleaseImageTimer(static_cast<t_DspImage*>(p)); }

void ImageRestore(void* p) {
  auto* r = static_cast<t_DspImage*>(p);
  TakeImageTimer(r);
  lk9_image_display(r);
}

void ImageDestroy(void* p, u8, u8 vp_ContextType) {
  auto* r = static_cast<t_DspImage*>(p);
  // For a stored context the timer has already gone back through ImageStore; only the running
  // context can still hold one.
  if (vp_ContextType == CT_CURRENT) ReleaseImageTimer(r);
  std::memset(r, 0, sizeof *r);
}

u16 ImageParser(void* p, u16 vp_Code, void*) {
  auto* r = static_cast<t_DspImage*>(p);
  // Without the zero test, an image with no timer would answer to code 0, EVT_NONE.
  if (r->v_TimerId == 0 || vp_Code != r->v_TimerId) return 0;
  // Wraps to the first frame: with 4 frames, 2 goes to 3 and 3 to 0. The test for zero frames
  // avoids a division by zero.
  if (r->v_nbFrame != 0) r->v_CurFrame = static_cast<u16>((r->v_CurFrame + 1) % r->v_nbFrame);
  lk_get_image_frame_info(&r->s_CurrentFrameImage, r->v_StoreType, r->v_AniId, r->v_CurFrame);
  // Drawn from bottom to top: the widgets underneath, the new frame, then the widgets over it. In
  // another order the new frame would cover what belongs above it.
  lk6_common_parent_display(r->nbParent);
  lk9_image_display(r);
  lk6_common_child_display(r->nbChild);
  // Each frame brings its own duration. On a frame without one the animation halts, but the timer
  // id stays with the record until it is stored or destroyed.
  if (Animated(r)) {
    lk2_StopTimer(static_cast<u8>(r->v_TimerId));
    lk2_StartTimer(static_cast<u8>(r->v_TimerId), r->s_CurrentFrameImage.duration);
  }
  if ((r->v_mode & 0x20) != 0 && r->v_Target == 0) {
    const Position_t& s = r->s_Pos;
    lk4_9LcdInvalidate(static_cast<s16>(s.x), static_cast<s16>(s.y), static_cast<s16>(s.w), static_cast<s16>(s.h), 0,
                       0);
  }
  return 1;
}

// ---- text object

bool Sliding(const t_DspText* t) { return (t->DspTextExtInfo.TextStyle.wrap & KDX_TEXTWRAP_SLIDING) != 0; }
bool Shifting(const t_DspText* t) { return (t->DspTextExtInfo.TextStyle.wrap & KDX_TEXTWRAP_SHIFT) != 0; }

void FreeSlidingScreen(const t_DspText* t) {
  // An off-screen slot is held only by a sliding text whose FlagShift is set. For other texts
  // screenID must not be used, or a slot belonging to another text could be freed.
  if (t->Text.scrollinfo.FlagShift == 0 || !Sliding(t)) return;
  const u8 s = t->Text.scrollinfo.screenID;
  if (s < LK_NB_SLIDING_SCREENS) fScreenID[s] = 0;
}

void ReleaseTextTimer(t_DspText* t) {
  if (t->TxtTimerID == 0) return;
  lk2_StopTimer(static_cast<u8>(t->TxtTimerID));
  lk2_EndTimer(static_cast<u8>(t->TxtTimerID));
  t->TxtTimerID = 0;
}

// Restarts the text's widget timer, taking one when it has none.
void RestartTextTimer(t_DspText* t, u32 vp_Ms) {
  if (t->TxtTimerID == 0) t->TxtTimerID = lk2_GetTimer();
  lk2_StopTimer(static_cast<u8>(t->TxtTimerID));
  lk2_StartTimer(static_cast<u8>(t->TxtTimerID), vp_Ms);
}

void MarkAll(t_DspText* t) { t->stObj[0] = t->stObj[1] = t->stObj[2] = 1; }

void Invalidate(const Position_t& p) {
  lk4_9LcdInvalidate(static_cast<s16>(p.x), static_cast<s16>(p.y), static_cast<s16>(p.w), static_cast<s16>(p.h), 0,
                     0);
}

void DspTextStore(void* p) {
  auto* t = static_cast<t_DspText*>(p);
  // The entries of fScreenID are shared by all texts, so a stored one gives its entry back;
  // DspTextRestore builds the text anew to get another.
  FreeSlidingScreen(t);
  ReleaseTextTimer(t);
  gs_DspText = nullptr;
}

void DspTextRestore(void* p) {
  auto* t = static_cast<t_DspText*>(p);
  if (t->State != DSPTEXT_RUNNING) return;
  gs_DspText = t;
  MarkAll(t);
  kdxTextScrollInfo_t& s = t->Text.scrollinfo;
  // The sliding screen was given up at the store, so the text object is released and rebuilt. The
  // sliding position is carried across by hand, so that the text goes on from where it stood.
  if (Sliding(t) && s.FlagShift != 0) {
    const s16 vl_Pos = s.slidingpos;
    kcp_ReleaseTextObj(&t->Text);
    CurTextStyleAlign = t->DspTextExtInfo.TextStyle.align;
    MakeDspTextComData(t);
    t->Text.scrollinfo.slidingpos = vl_Pos;
  }
  DspText_Display(t);
  // s refers into the record, so from here on it reads the values after the rebuild.
  if (s.FlagShift == 0) return;
  if (Sliding(t)) {
    // With a MaxSlidingWidth of 200, a text at 80 moves on after 100 ms, while one at 0 or 200
    // rests for 700 ms first.
    const bool vl_Between = s.slidingpos != 0 && s.slidingpos < s.MaxSlidingWidth;
    RestartTextTimer(t, vl_Between ? SLIDE_RESUME_MS : SLIDE_RESUME_END_MS);
  } else if (Shifting(t)) {
    RestartTextTimer(t, SHIFT_MS);
  }
}

void DspTextDestroy(void* p, u8 vp_Mode, u8 vp_ContextType) {
  auto* t = static_cast<t_DspText*>(p);
  // Mode 1 releases the contents. The sliding screen has to be freed first, since its number is
  // read from the scroll data that is then wiped. Other modes only drop the global pointer.
  if (vp_Mode == 1) {
    FreeSlidingScreen(t);
    lk_DspText_TextDestroy(t);
    std::memset(t, 0, sizeof *t);
  }
  if (vp_ContextType == CT_CURRENT && gs_DspText == t) gs_DspText = nullptr;
}

void DrawWithRelations(t_DspText* t) {
  lk6_common_parent_display(t->nbParent);
  DspText_Display(t);
  lk6_common_child_display(t->nbChild);
}

u16 DspTextParser(void* p, u16 vp_Code, void* pp_Mes) {
  auto* t = static_cast<t_DspText*>(p);
  // The text becomes the current one before the code is examined, even if the event is then
  // refused with 0.
  gs_DspText = t;
  const auto* m = static_cast<const t_mes*>(pp_Mes);
  // Timer ids and event codes arrive in the same parameter; a text without a timer must not match
  // on 0.
  if (t->TxtTimerID != 0 && vp_Code == t->TxtTimerID) {
    if (t->State != DSPTEXT_RUNNING) return 0;
    MarkAll(t);
    ChangeTextShift(t->DspTextExtInfo.TextStyle.wrap & (KDX_TEXTWRAP_SLIDING | KDX_TEXTWRAP_SHIFT), &t->Text);
    DrawWithRelations(t);
    const kdxTextScrollInfo_t& s = t->Text.scrollinfo;
    // A sliding text pauses at both ends: with a MaxSlidingWidth of 200 it waits 1000 ms at 0 or
    // from 200 on, and 70 ms at each position between.
    if (Sliding(t))
      RestartTextTimer(t, s.slidingpos == 0 || s.slidingpos >= s.MaxSlidingWidth ? SLIDE_END_MS : SLIDE_STEP_MS);
    else if (Shifting(t) && s.FlagShift != 0)
      RestartTextTimer(t, SHIFT_MS);
    if (t->DspTextExtInfo.DspTarget == 0) Invalidate(t->TextPos);
    return 1;
  }
  if (vp_Code == EVT_INTERNAL) {
    const auto* e = m != nullptr ? static_cast<const t_MmiInternalInd*>(rtk_U32ToPtr(m->v_Inparam)) : nullptr;
    // The length in the header must cover the whole structure before v_Event is read; a missing or
    // shorter message is left unhandled.
    if (e == nullptr || e->s_Header.v_Length < sizeof(t_MmiInternalInd)) return 0;
    // The timer is stopped but its id is kept, so that the restart event can use it again.
    // Meanwhile the state makes the text refuse keys and a late timer event.
    if (e->v_Event == EVT_INTER_STOP_MOVE) {
      if (t->TxtTimerID != 0) lk2_StopTimer(static_cast<u8>(t->TxtTimerID));
      t->State = DSPTEXT_STOPPED;
      return 1;
    }
    if (e->v_Event == EVT_INTER_RESTART_MOVE) {
      t->State = DSPTEXT_RUNNING;
      // A text with no timer was not moving, so only its state changes.
      if (t->TxtTimerID != 0) RestartTextTimer(t, SLIDE_STEP_MS);
      return 1;
    }
    return 0;
  }
  if (vp_Code == EVT_KEY_INFO) {
    // Returning 0 leaves the key unconsumed: it is not up or down, or the text is stopped, has no
    // scrollbar or is of the type that takes no keys.
    if (m == nullptr || t->State != DSPTEXT_RUNNING || (m->v_KeyInfo != KEY_UP && m->v_KeyInfo != KEY_DOWN) ||
        t->Scrollbar.Type == 0 || t->DspTextExtInfo.ExtType == EXT_NO_KEYS)
      return 0;
    // A text that fits on one page, or that lk_MoveText cannot move further, gives the error tone.
    // The key counts as consumed either way.
    if (t->Text.textinfo.nb_lines > t->Text.scrollinfo.lines_per_page && lk_MoveText(t, m->v_KeyInfo) != 0) {
      generate_key_tone(TONE_OK);
      t->stObj[DSPTEXT_OBJ_TEXT] = t->stObj[DSPTEXT_OBJ_SCROLLBAR] = 1;
      DrawWithRelations(t);
      Invalidate(t->DspTextExtInfo.TotalPos);
    } else {
      generate_key_tone(TONE_ERROR);
    }
    return 1;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- relations

u8 IsOverrapRect(const Position_t* pRect1, const Position_t* pRect2) {
  // Position and size become edges: x 10 with w 20 gives left 10 and right 30.
  const rect_t a{pRect1->x, pRect1->y, pRect1->x + pRect1->w, pRect1->y + pRect1->h};
  const rect_t b{pRect2->x, pRect2->y, pRect2->x + pRect2->w, pRect2->y + pRect2->h};
  Trace("rc1(%d,%d,%d,%d) rc(%d,%d,%d,%d)", a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom);
  // _RcOutRc tells whether the rectangles lie apart, so its answer is inverted.
  return _RcOutRc(&a, &b) ? 0 : 1;
}

void lk_find_and_make_relation(u16 cur_proc) {
  t_RestoreProc* a = p_current_me->a_RestoreProc;
  if (cur_proc >= LK_NB_RESTORE) return;
  t_RestoreProc& c = a[cur_proc];
  const bool vl_Image = c.v_RestoreType == RESTORE_IMAGE;
  if (!vl_Image && c.v_RestoreType != RESTORE_DSPTEXT) {
    lk_assert_display("Wrong restore type");
    return;
  }
  u8* pl_Parents = Parents(c);
  // Both lists are emptied before the target is examined, so a widget on another target ends up
  // with no relations rather than leftovers from the slot's last user.
  std::memset(pl_Parents, NO_SLOT, LK_NB_RESTORE);
  std::memset(Children(c), NO_SLOT, LK_NB_RESTORE);
  Trace(vl_Image ? "lk_find_and_make_relation(%d)_IMAGE" : "lk_find_and_make_relation(%d)_TEXT", cur_proc);
  u8 vl_Target = 0;
  Position_t vl_Pos{};
  Placement(c, &vl_Target, &vl_Pos);
  if (vl_Target != 0) return;
  u8 vl_NbParents = 0;
  // Only lower slots are compared, as they count as lying underneath. If slot 3 overlaps slot 1,
  // then 3 joins the children of slot 1 and 1 joins the parents of slot 3.
  for (u16 j = 0; j < cur_proc; ++j) {
    u8 t = 0;
    Position_t p{};
    if (!Placement(a[j], &t, &p) || t != vl_Target || !IsOverrapRect(&vl_Pos, &p)) continue;
    Trace(vl_Image ? "_IMAGE:Overraped(%d)" : "_TEXT:Overraped(%d)", j);
    u8* pl_Children = Children(a[j]);
    // The first unused entry is taken; when the list is full the child is not recorded.
    for (u8 k = 0; k < LK_NB_RESTORE; ++k) {
      if (pl_Children[k] == NO_SLOT) {
        pl_Children[k] = static_cast<u8>(cur_proc);
        break;
      }
    }
    if (vl_NbParents < LK_NB_RESTORE) pl_Parents[vl_NbParents++] = static_cast<u8>(j);
  }
}

void lk6_common_display(u16 v_RestoreType, void* p_Ud) {
  if (v_RestoreType == RESTORE_IMAGE)
    lk9_image_display(p_Ud);
  else if (v_RestoreType == RESTORE_DSPTEXT)
    DspText_Display(static_cast<t_DspText*>(p_Ud));
}

void lk6_common_parent_display(const u8* pp_Parents) {
  Trace("lk6_common_parent_display(%d)", pp_Parents[0]);
  DisplaySlots(pp_Parents);
}

void lk6_common_child_display(const u8* pp_Children) {
  Trace("lk6_common_child_display(%d)", pp_Children[0]);
  DisplaySlots(pp_Children);
}

// ---------------------------------------------------------------- widgets

u16 lk9_image_register_ext(const t_DspImage* p_s_Anim, u16 v_BkColor, u8 rop, u16 v_mode) {
  static_assert(sizeof(t_DspImage) <= LK_RESTORE_DATA_SIZE);
  // Worked on as a copy, so the caller's structure keeps its colour, operation and mode.
  t_DspImage r = *p_s_Anim;
  r.v_BkColor = v_BkColor;
  r.v_rop = rop;
  // The caller can only add bits 0x10 and 0x20; the image's own mode bits survive. An own mode of
  // 0x01 with 0x2F passed in gives 0x21.
  r.v_mode = static_cast<u16>(r.v_mode | (v_mode & 0x30));
  Trace("lk9_image_register_ext:v_BkColor(0x%x) rop(0x%x) v_mode(0x%x)", v_BkColor, rop, v_mode);
  const u8 slot = lk6_RegisterRestoreProcedure(RESTORE_IMAGE, &r, ImageStore, ImageRestore, ImageParser, ImageDestroy);
  if (slot == LK_NO_RESTORE_PROC) return slot;
  // The timer goes with a registered widget only: nothing would end it else.
  auto* pl_Rec = static_cast<t_DspImage*>(lk6_GetRestoreData(RESTORE_IMAGE, slot));
  // The id has to go into the slot's record, which the parser and the store procedure see, and not
  // into the local copy.
  TakeImageTimer(pl_Rec);
  Trace("lk9_image_register(End) Timer ID : %d", pl_Rec->v_TimerId);
  return slot;
}

u16 lk9_image_register(u8 v_Store_type, u16 v_AniId, u16 v_BkColor, u8 rop, u16 v_mode) {
  Trace("lk9_image_register(t_DspImage:%d )", v_AniId);
  t_DspImage r{};
  lk_get_image_info(&r, v_Store_type, v_AniId);
  // Frame 0 must be loaded first, because its box gives the position set below.
  lk_get_image_frame_info(&r.s_CurrentFrameImage, v_Store_type, v_AniId, 0);
  const IconTable_t& f = r.s_CurrentFrameImage;
  lk_set_image_position(&r, static_cast<u16>(f.x), static_cast<u16>(f.y), static_cast<u16>(f.width),
                        static_cast<u16>(f.height), 6);
  return lk9_image_register_ext(&r, v_BkColor, rop, v_mode);
}

t_DspText* lk6_look_dsptext_register() {
  const u8 slot =
      lk6_RegisterRestoreProcedure(RESTORE_DSPTEXT, nullptr, DspTextStore, DspTextRestore, DspTextParser, DspTextDestroy);
  // With no free slot the caller gets null and must not fill in a text.
  if (slot == LK_NO_RESTORE_PROC) return nullptr;
  auto* t = static_cast<t_DspText*>(lk6_GetRestoreData(RESTORE_DSPTEXT, slot));
  // Without this state the parser would ignore the text's timer and keys, and a restore would not
  // draw it.
  t->State = DSPTEXT_RUNNING;
  return t;
}
