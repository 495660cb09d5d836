// The SMS module's side of the messaging engine: the one wrapper every event
// passes, the client's state, abort, contexts, redraw by mode, the viewer's
// start and the frame around it.
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "kdx.h"
#include "lk8input.h"
#include "look.h"
#include "sms.h"
#include "smsint.h"
#include "sms7scr.h"
#include "smssend.h"

t_bnx_Client gp_bnx_ClientProcessMessage;
u8 gv_BnxCltActive, fBnx_Display = 1, fBnx_Sound = 1, gv_BnxInputMode, gv_SmsExtractAll;

namespace {

// A box in exactly this colour (the framework's fills read 0xFFFF as the
// skin's background).
void Paint(s16 x, s16 y, s16 w, s16 h, u16 c) {
  lk4_20DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)}, c, 0, 0);
}

// The view frame's last arguments, for a redraw.
u8 gv_ViewStatus, gv_ViewLocation, gv_ViewIncomplete;

u32 ActiveAnswer() {
  u32 a = 0;
  if (CLIENTPROCESSMESSAGE2(MU_ClientActive, 0, &a) != 0 || a > 2) a = 0;
  return a;
}

void Icon(u16 vp_Id) {
  lk_GetIconInfo(vp_Id);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
}

void Text(s16 x, s16 y, s16 w, const char* pp_Text, u16 vp_Colour) {
  kdxTextStyle_t s{};
  s.fontsize = KRE_FONTSIZE_14;
  kdxDisplayStr(kdxArea_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), 16}, &s, pp_Text, 0, static_cast<u16>(std::strlen(pp_Text)), vp_Colour, 0);
}

}  // namespace

s8 CLIENTPROCESSMESSAGE2(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  if (gp_bnx_ClientProcessMessage == nullptr) return -1;
  MMIWatchdogDisable();
  const s8 r = gp_bnx_ClientProcessMessage(vp_Event, vp_Param, pp_Data);
  MMIWatchdogEnable();
  return r;
}

bool Brenix_Client_Active() { return ActiveAnswer() != 0; }
bool Brenix_EditClient_Active() { return ActiveAnswer() == 2; }

void Brenix_Client_Abort() {
  const u32 a = ActiveAnswer();
  if (a == 1) {
    RtkStopTimer(lk_TimerId(TIMER_BRENIX_ANIM));
    RtkStopTimer(lk_TimerId(TIMER_BRENIX));
    if (gv_SmsExtractAll) CLIENTPROCESSMESSAGE2(MU_DestroyAllObjects, 0, nullptr);
    CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
    gv_BnxCltActive = 0;
  } else if (a == 2) {
    CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
    lk_DestroyBNXEditor();
    gv_BnxCltActive = 0;
  }
  gv_SmsEditMode = 0;
  gv_SmsExtractAll = 0;
}

void Bnx_ContextActive() {
  if (!Brenix_Client_Active()) return;
  RtkStopTimer(lk_TimerId(TIMER_T9));
  gv_BnxCltActive = 1;
  fBnx_Sound = 0;
  fBnx_Invalidate = 0;
  if (gp_bnx_ClientProcessMessage != nullptr) gp_bnx_ClientProcessMessage(EBNX_RestoreContext, 0, nullptr);
  fBnx_Sound = 1;
}

void Bnx_ContextDeactive() {
  gv_BnxCltActive = 0;
  fBnx_Display = 0;
  CLIENTPROCESSMESSAGE2(EBNX_StoreContext, 0, nullptr);
  fBnx_Display = 1;
  gv_BnxInputMode = gv_BnxInputModule;
}

void Bnx_ContextDestroy() {
  if (!Brenix_EditClient_Active()) return;
  if (gs_BnxBuildMsg.pTpdu != nullptr) CLIENTPROCESSMESSAGE2(MU_DestroyMessage, 0, nullptr);
  gv_BnxCltActive = 0;
  CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
}

void Bnx_ScreenRefresh() {
  if (gv_SmsEditMode == 1) {
    Bnx_Draw_SmsView(gv_ViewStatus, gv_ViewLocation, gv_ViewIncomplete);
  } else if (gv_SmsEditMode == 2) {
    RtkStopTimer(lk_TimerId(TIMER_T9));
  } else {
    return;
  }
  CLIENTPROCESSMESSAGE2(EBNX_RestoreContext, 0, nullptr);
  CLIENTPROCESSMESSAGE2(MU_Redraw, 0, nullptr);
}

void Bnx_FuncStoreContext(void*) { CLIENTPROCESSMESSAGE2(EBNX_StoreContext, 0, nullptr); }
void Bnx_FuncRestoreContext(void*) {
  fBnx_Sound = 0;
  Bnx_ScreenRefresh();
  fBnx_Sound = 1;
}

void Bnx_Draw_ClientWindow() {
  const u8 v = fBnx_Invalidate;
  fBnx_Invalidate = 0;
  if (gp_bnx_ClientProcessMessage != nullptr) gp_bnx_ClientProcessMessage(MU_Redraw, 0, nullptr);
  fBnx_Invalidate = v;
  DrawScrollbar(true);
}

// ---------------------------------------------------------------- the view frame

void Bnx_Draw_SmsView(u8 vp_Status, u8 vp_Location, u8 vp_Incomplete) {
  gv_ViewStatus = vp_Status, gv_ViewLocation = vp_Location, gv_ViewIncomplete = vp_Incomplete;
  const u16 bg = LcdPattern != 0 ? 0xFFFF : 0x0000, fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  Paint(0, 0, 128, 39, SmsInboxTitleColor);
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  const bool arrows = *sms_Count(l) >= 2;
  Icon(arrows ? ICON_SET02_SMS_INBOX_LEFT_ARROW : ICON_SET02_SMS_INBOX_LEFT_NO_ARROW);
  Icon(arrows ? ICON_SET02_SMS_INBOX_RIGHT_ARROW : ICON_SET02_SMS_INBOX_RIGHT_NO_ARROW);
  if ((vp_Status & 0x80) != 0) Icon((vp_Status & 0x07) == 3 ? ICON_SMS_UNOPENED_LOCK : ICON_SMS_READ_LOCK);
  // The sender, cut to 86 pixels.
  char a[64];
  lk_PackedString(a, sizeof a, gp_SmsSender, 86, KRE_FONTSIZE_14, KRE_FONTSTYLE_NORMAL, "");
  Text(33, 2, 86, a, fg);
  const u8 st = vp_Status & 0x07;
  const char* when = st == 5 ? "Sent" : st == 7 ? "To send" : ga_SmsDateString;
  Text(vp_Location == 2 ? 49 : 32, 22, 128 - 32, when, fg);
  (void)vp_Incomplete;
  Paint(0, 39, 128, 72, SmsInboxMainColor != 0 ? SmsInboxMainColor : bg);
  DrawHLine(0, 38, 128, 1, fg, 0);
  DrawSoftkey(lk_get_sofk(SK_SMS_OPTIONS), 0, lk_get_sofk(SK_SMS_BACK), 0, nullptr, 0, 0);
}

// ---------------------------------------------------------------- reading

bool Bnx_PlayMessage(u8 vp_Event, st_SMS_PACKET* const* pp_Packets, u8 vp_Count) {
  if (gp_bnx_ClientProcessMessage == nullptr || pp_Packets == nullptr || vp_Count == 0) return false;
  const u8 n = vp_Count > SMS_MAX_PACKETS ? u8{SMS_MAX_PACKETS} : vp_Count;
  const u8* sca[SMS_MAX_PACKETS];
  const u8* tpdu[SMS_MAX_PACKETS];
  for (u8 k = 0; k < n; ++k) {
    sca[k] = pp_Packets[k]->a_Sca;
    tpdu[k] = pp_Packets[k]->a_Tpdu;
  }
  void* list[SMS_MAX_PACKETS];
  const u8 valid = Bnx_ConvertForPlay(sca, tpdu, n, list);
  if (valid == 0) return false;
  gv_SmsEditMode = 1;
  std::snprintf(gv_BnxTimeString, sizeof gv_BnxTimeString, "%s", ga_SmsTimeString);
  u8 s = 0, loc = 0, inc = 0;
  u16 pos = 0;
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  if (gs_SmsDynMenu.v_SelectedIndex < *sms_Count(l))
    sms3_18GetRepresentativeMsgInfo(l, gs_SmsDynMenu.v_SelectedIndex, &s, &pos, &loc, &inc);
  Bnx_Draw_SmsView(s, loc, inc);
  fBnx_Display = 1;
  const bool ok = CLIENTPROCESSMESSAGE2(vp_Event, valid, list) == 0;
  gv_BnxCltActive = ok ? 1 : 0;
  return ok;
}
