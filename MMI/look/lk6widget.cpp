// Restore procedures of the title, the time-out, the editor and the skin.
#include <cstring>

#include "lk6ctx.h"
#include "lk9int.h"
#include "hfda.h"
#include "rtke.h"
#include "settings.h"
#include "trace.h"

t_UdbEditor gs_StoreInputBuf[5];
u8 gv_CheckBnxEditSaved;
u8 fBnx_Invalidate;

namespace {

void TitleStore(void* pp_Data) {
  static_cast<t_DspTitle*>(pp_Data)->Title_SwingCount = Title_SwingCount;
  RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
}

void TitleRestore(void* pp_Data) {
  const auto* t = static_cast<const t_DspTitle*>(pp_Data);
  DrawTitle(t->str_Title, t->Type, 0);
  if (Title_SwingCount == 17 && t->Title_SwingCount != 17) {
    // The slid title goes on where it was: its window at the saved step.
    Title_SwingCount = t->Title_SwingCount;
    const Position_t& p = Title_SwingPos;
    lk4_CopyScreen(0, p.x, p.y, p.w, p.h, 1, p.x, Title_SwingCount, p.w, p.h);
  }
}

void TitleDestroy(void* pp_Data, u8, u8) {
  std::memset(pp_Data, 0, sizeof(t_DspTitle));
  RtkStopTimer(lk_TimerId(TIMER_TITLE_SLIDING));
}

// A screen with a skin of its own: while it is stored the user's skin
// (parameter block 0x0F5C) is shown; it gets its own back on return.
void SkinStore(void* pp_Data) {
  *static_cast<u8*>(pp_Data) = LcdPattern;
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(LK_BLOCK_LCD_SETTINGS);
  if (pl_Block != nullptr) LcdPattern = pl_Block[0];
  GetMenuColor();
}

void SkinRestore(void* pp_Data) {
  LcdPattern = *static_cast<const u8*>(pp_Data);
  GetMenuColor();
}

void TimeoutStore(void* pp_Data) {
  auto* t = static_cast<t_TimeOut*>(pp_Data);
  t->v_RemainTick = RtkTimerExtractValue(t->v_TimerId);
  RtkStopTimer(t->v_TimerId);
}

void TimeoutRestore(void* pp_Data) {
  const auto* t = static_cast<const t_TimeOut*>(pp_Data);
  if (t->v_RemainTick != 0) RtkStartTimer(t->v_TimerId, LK_MMI_TASK, t->v_RemainTick, RTK_TIMER_ONE_SHOT, 0);
}

void TimeoutDestroy(void* pp_Data, u8, u8) {
  auto* t = static_cast<t_TimeOut*>(pp_Data);
  if (t->v_TimerId != 0) RtkStopTimer(t->v_TimerId);
  *t = {};
}

// The predictive-text editor types.
bool Predictive(u8 vp_Type) { return vp_Type == 18 || vp_Type == 19; }
// The settings' stored input mode for an input box's mode.
u8 StoredMode(u8 vp_Mode) {
  switch (vp_Mode) {
    case 0:
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    case 5: return 1;
    default: return 0;
  }
}

void EditorStore(void* pp_Data) {
  auto* e = static_cast<t_UdbEditor*>(pp_Data);
  e->v_Editor = gs_Editor.v_Editor;
  e->v_EditorId = gs_Editor.v_EditorId;
  e->v_EditorMode = gs_Editor.v_EditorMode;
  e->v_EditorState = gs_Editor.v_EditorState;
  e->v_EdMode = gs_Editor.v_EdMode;
  e->v_InputLength = gs_Editor.v_InputLength;
  e->v_MaxSize = gs_Editor.v_MaxSize;
  e->v_MinSize = gs_Editor.v_MinSize;
  // A resume not yet confirmed: the editor is open in the editor process all
  // the same, and the record must say so or its slot is never given back.
  e->v_Started = gs_Editor.v_Started || gv_EditorResuming;
  e->v_InCtx = 0;
  e->v_InputMode = Predictive(e->v_EditorMode) ? gs_Editor.s_InputBox.T9Mode : u8{255};
  static_assert(sizeof e->a_Softkey == sizeof gs_Editor.s_Softkey, "soft-key record");
  std::memcpy(e->a_Softkey, &gs_Editor.s_Softkey, sizeof e->a_Softkey);
  if (e->v_Editor == ED_BNX && e != &gs_StoreInputBuf[LK_INPUT_BNX]) {
    RtkStopTimer(lk_TimerId(TIMER_BRENIX));
    gs_StoreInputBuf[LK_INPUT_BNX] = *e;
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "BNX EDIT STORE");
    fBnx_Invalidate = 0;
  }
  if (e->v_Editor == ED_NEWMEMO && e != &gs_StoreInputBuf[LK_INPUT_MEMO]) gs_StoreInputBuf[LK_INPUT_MEMO] = *e;
  RtkStopTimer(lk_TimerId(TIMER_DISPLAY_CURSOR));
  lk2_23_ed_change_state(e->v_EditorId, 0);
  gs_Editor.v_Started = false;
  // Suspended with its context: no longer the running editor whose resume
  // an end must take into account.
  gv_EditorResuming = false;
}

void EditorRestore(void* pp_Data) {
  auto* e = static_cast<t_UdbEditor*>(pp_Data);
  gs_Editor.v_Editor = e->v_Editor;
  gs_Editor.v_EditorId = e->v_EditorId;
  gs_Editor.v_EditorMode = e->v_EditorMode;
  gs_Editor.v_EditorState = e->v_EditorState;
  gs_Editor.v_EdMode = e->v_EdMode;
  gs_Editor.v_InputLength = e->v_InputLength;
  gs_Editor.v_MaxSize = e->v_MaxSize;
  gs_Editor.v_MinSize = e->v_MinSize;
  e->v_InCtx = 0;
  gs_Editor.v_Started = false;  // the editor process confirms the resume
  gv_EditorResuming = true;
  if (e->v_Editor == ED_BNX) {
    gs_StoreInputBuf[LK_INPUT_BNX] = {};
    fBnx_Invalidate = 0;
  }
  if (e->v_Editor == ED_NEWMEMO) gs_StoreInputBuf[LK_INPUT_MEMO] = {};
  if (Predictive(e->v_EditorMode)) {
    // The input mode it had, also as the settings' stored input mode.
    gs_Editor.s_InputBox.T9Mode = e->v_InputMode;
    const u8 vl_Stored = StoredMode(e->v_InputMode);
    set1_1write_eepromT9(&vl_Stored);
  }
  std::memcpy(&gs_Editor.s_Softkey, e->a_Softkey, sizeof e->a_Softkey);
  lk2_23_ed_change_state(e->v_EditorId, 1);
}

void EditorDestroy(void* pp_Data, u8 vp_Mode, u8 vp_ContextType) {
  if (vp_Mode != 1) return;
  auto* e = static_cast<t_UdbEditor*>(pp_Data);
  const bool vl_Bnx = e->v_Editor == ED_BNX, vl_Memo = e->v_Editor == ED_NEWMEMO;
  t_UdbEditor* pl_Input = vl_Bnx ? &gs_StoreInputBuf[LK_INPUT_BNX] : vl_Memo ? &gs_StoreInputBuf[LK_INPUT_MEMO] : nullptr;
  if (pl_Input != nullptr && gv_CheckBnxEditSaved != 0) {
    pl_Input->v_InCtx = 0;
    if (vl_Bnx && IsTraceEnable()) tra1_3trace(PROCESS_MMI, "<BNX> gv_CheckBnxEditSaved = TRUE");
    if (vl_Memo || vp_ContextType != CT_CURRENT) return;
  } else {
    if (vl_Bnx && IsTraceEnable()) tra1_3trace(PROCESS_MMI, "<BNX> lk6_look_editor_destroy");
    if (pl_Input != nullptr) *pl_Input = {};
  }
  if (vp_ContextType == CT_CURRENT) {
    lk2_21_stop_editor();
    gs_Editor.v_Started = false;
  } else {
    lk2_send_stop_editor(e->v_EditorId);
    e->v_Started = false;
  }
}

}  // namespace

void lk6_look_title_register(const char* pp_Title, u8 vp_Type) {
  t_DspTitle t{};
  if (pp_Title != nullptr) {
    size_t n = strnlen(pp_Title, LK_TITLE_BYTES + 1);
    if (n > LK_TITLE_BYTES) {
      n = LK_TITLE_BYTES;
      while (n > 0 && (static_cast<u8>(pp_Title[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(t.str_Title, pp_Title, n);
  }
  t.Title_SwingCount = 17;
  t.Type = vp_Type;
  lk6_RegisterRestoreProc(RESTORE_TITLE, &t, TitleStore, TitleRestore, TitleDestroy);
}

void lk6_look_timeout_register(u8 vp_Timer, u32 vp_Ms) {
  const t_TimeOut t{lk_TimerId(vp_Timer), 0};
  if (lk6_RegisterRestoreProc(RESTORE_TIMEOUT, &t, TimeoutStore, TimeoutRestore, TimeoutDestroy) ==
      LK_NO_RESTORE_PROC)
    return;
  RtkStopTimer(t.v_TimerId);
  const u32 vl_Precision = ((vp_Ms / 100) * 1000 / 4615) / 2 + 1;
  RtkStartTimer(t.v_TimerId, LK_MMI_TASK, lk_MsTicks(vp_Ms), RTK_TIMER_ONE_SHOT, vl_Precision);
}

void lk6_look_editor_restore(const t_UdbEditor* pp_Record) {
  // A copy: restoring clears the stored-input record it may come from.
  t_UdbEditor vl_Record = *pp_Record;
  EditorRestore(&vl_Record);
}

void lk6_look_editor_register() {
  lk6_RegisterRestoreProc(RESTORE_EDIT, nullptr, EditorStore, EditorRestore, EditorDestroy);
}

void lk6_look_skin_register() { lk6_RegisterRestoreProc(RESTORE_SKIN, nullptr, SkinStore, SkinRestore, nullptr); }
