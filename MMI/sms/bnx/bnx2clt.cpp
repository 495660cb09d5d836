// The SMS module's side of the messaging engine: the one wrapper every event
// passes, the client's state, abort, contexts, redraw by mode, the viewer's
// start and the frame around it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "bnxedit.h"
#include "kdx.h"
#include "lk6ctx.h"
#include "lk8input.h"
#include "look.h"
#include "sms.h"
#include "sms7scr.h"
#include "smsint.h"
#include "smssend.h"

// Connects the SMS screens to the messaging engine: it starts the viewer and the editor, draws the
// frames around them, stores and restores them with the screen context and passes built messages
// to the SMS module. Events usually go through CLIENTPROCESSMESSAGE2, where 0 means success.
// gv_SmsEditMode is set before the engine starts, since the display device takes its client area
// from it. A built message is held in gs_BnxBuilt until Brenix_DestroyMessage. Brenix_Client_Abort
// ends either client and resets the mode.
t_bnx_Client gp_bnx_ClientProcessMessage;
t_BnxBuilt gs_BnxBuilt;
u8 gv_SmsMmsCharacterSupportIndex;
u8 gv_BnxCltActive, fBnx_Display = 1, fBnx_Sound = 1, gv_BnxInputMode, gv_SmsExtractAll;

namespace {

u8 gv_NbModifyTpdu;
enum : u8 { ROP_KEY = 39 };
enum : u16 { BNX_STYLE_X = 112 };

// A box in exactly this colour (the framework's fills read 0xFFFF as the
// skin's background).
void Paint(s16 x, s16 y, s16 w, s16 h, u16 c) {
  lk4_20DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)}, c,
                    0, 0);
}
// A one-pixel frame.
void Frame(s16 x, s16 y, s16 w, s16 h, u16 c) {
  Paint(x, y, w, 1, c);
  Paint(x, static_cast<s16>(y + h - 1), w, 1, c);
  Paint(x, y, 1, h, c);
  Paint(static_cast<s16>(x + w - 1), y, 1, h, c);
}

// The representative status and location of the message being viewed (the
// current list's selected entry).
void ViewedMessage(u8* pp_Status, u8* pp_Location, u8* pp_Incomplete) {
  *pp_Status = *pp_Location = *pp_Incomplete = 0;
  u16 pos = 0;
  // A list type other than the outbox counts as the inbox. A selection past the end of the list
  // leaves the three results at 0.
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  if (gs_SmsDynMenu.v_SelectedIndex < *sms_Count(l))
    sms3_18GetRepresentativeMsgInfo(l, gs_SmsDynMenu.v_SelectedIndex, pp_Status, &pos, pp_Location, pp_Incomplete);
}

// The viewer's restore procedure in the running screen context, if any.
t_RestoreProc* ViewerSlot() {
  // Bnx_PlayMessage uses this to register the viewer just once, and Brenix_Client_Abort to empty
  // the entry.
  for (t_RestoreProc& r : gs_look.s_me.a_RestoreProc)
    if (r.v_RestoreType == RESTORE_BRENIX) return &r;
  return nullptr;
}

u32 ActiveAnswer() {
  // 2 is the editor and 1 the viewer. An engine that is absent, fails or answers above 2 counts as
  // inactive.
  u32 a = 0;
  if (CLIENTPROCESSMESSAGE2(MU_ClientActive, 0, &a) != 0 || a > 2) a = 0;
  return a;
}

void Icon(u16 vp_Id) {
  lk_GetIconInfo(vp_Id);
  if (IGraphic != nullptr)
    lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
}
void IconAt(u16 vp_Id, s16 x, s16 y) {
  lk_GetIconInfo(vp_Id);
  if (IGraphic != nullptr) lk4_8GraphicWindow(0, x, y, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, Irop, 0);
}

void Text(s16 x, s16 y, s16 w, const char* pp_Text, u16 vp_Colour) {
  kdxTextStyle_t s{};
  s.fontsize = KRE_FONTSIZE_14;
  kdxDisplayStr(kdxArea_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), 16}, &s, pp_Text, 0,
                static_cast<u16>(std::strlen(pp_Text)), vp_Colour, 0);
}

}  // namespace

s8 CLIENTPROCESSMESSAGE2(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  // Callers take the -1 as a failure like any other non-zero answer. The watchdog is off for the
  // length of the call, so a long layout or redraw does not trip it.
  if (gp_bnx_ClientProcessMessage == nullptr) return -1;
  MMIWatchdogDisable();
  const s8 r = gp_bnx_ClientProcessMessage(vp_Event, vp_Param, pp_Data);
  MMIWatchdogEnable();
  return r;
}

bool Brenix_Client_Active() { return ActiveAnswer() != 0; }
bool Brenix_EditClient_Active() { return ActiveAnswer() == 2; }

void Brenix_Client_Abort() {
  // Asked before anything is torn down, because the answer decides which shutdown follows.
  const u32 a = ActiveAnswer();
  // Screens stored while waiting for the engine's user events.
  for (u16 w = 1; w <= 5; ++w)
    if (const u8 i = lk6_IsUserWaitStored(1, w); i != 0) lk6_ClearOneContext(1, i);
  if (a == 1) {
    // The timers stop before the engine leaves the message, so they do not run on past it, and
    // extracted objects are destroyed while the message is still open.
    RtkStopTimer(lk_TimerId(TIMER_BRENIX_ANIM));
    RtkStopTimer(lk_TimerId(TIMER_BRENIX));
    if (gv_SmsExtractAll) CLIENTPROCESSMESSAGE2(MU_DestroyAllObjects, 0, nullptr);
    CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
    gv_BnxCltActive = 0;
  } else if (a == 2) {
    ClientT9BuffInit();
    CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
    lk_DestroyBNXEditor();
    gv_BnxCltActive = 0;
  }
  // These resets also run when no client was active. Emptying the restore entry keeps a later
  // context restore from bringing the ended viewer back.
  gv_SmsEditMode = 0;
  gv_SmsExtractAll = 0;
  if (t_RestoreProc* r = ViewerSlot()) r->v_RestoreType = RESTORE_NONE;
}

void Bnx_ContextActive() {
  if (!Brenix_Client_Active()) return;
  RtkStopTimer(lk_TimerId(TIMER_DISPLAY_CURSOR));
  gv_BnxCltActive = 1;
  fBnx_Sound = 0;
  fBnx_Invalidate = 0;
  // Called directly and not through the wrapper, so the watchdog is left as it is. fBnx_Sound
  // stays 0 until the restore has finished.
  if (gp_bnx_ClientProcessMessage != nullptr) gp_bnx_ClientProcessMessage(EBNX_RestoreContext, 0, nullptr);
  fBnx_Sound = 1;
}

void Bnx_ContextDeactive() {
  gv_BnxCltActive = 0;
  // At 0, the device drops the text and bitmaps that the store event may ask it to draw. It has to
  // go back to 1, or later drawing would be dropped too.
  fBnx_Display = 0;
  CLIENTPROCESSMESSAGE2(EBNX_StoreContext, 0, nullptr);
  fBnx_Display = 1;
  gv_BnxInputMode = gv_BnxInputModule;
}

void Bnx_ContextDestroy() {
  if (!Brenix_EditClient_Active()) return;
  // Goes before MU_ExitMessage, so the built chain is released while the engine still has the
  // message open.
  Brenix_DestroyMessage();
  gv_BnxCltActive = 0;
  CLIENTPROCESSMESSAGE2(MU_ExitMessage, 0, nullptr);
}

// The frame comes first because Bnx_Draw_SmsView fills the text area, rows 39 to 110; the engine's
// restore and redraw then put the text over it. Modes other than 1 and 2 send no events.
void Bnx_ScreenRefresh() {
  if (gv_SmsEditMode == 1) {
    u8 st, loc, inc;
    ViewedMessage(&st, &loc, &inc);
    Bnx_Draw_SmsView(st, loc, inc);
  } else if (gv_SmsEditMode == 2) {
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY_CURSOR));
    Bnx_Draw_SmsWrite();
  } else {
    return;
  }
  CLIENTPROCESSMESSAGE2(EBNX_RestoreContext, 0, nullptr);
  CLIENTPROCESSMESSAGE2(MU_Redraw, 0, nullptr);
}

void Bnx_FuncStoreContext(void*) { CLIENTPROCESSMESSAGE2(EBNX_StoreContext, 0, nullptr); }
void Bnx_FuncRestoreContext(void*) {
  if (!Brenix_Client_Active()) return;
  fBnx_Sound = 0;
  Bnx_ScreenRefresh();
  fBnx_Sound = 1;
}

void Bnx_Draw_ClientWindow() {
  // With the flags at 0, DeviceRefreshScreen does not invalidate the editor's rows during the
  // redraw. They are put back before DrawScrollbar, which clears the high four bits itself.
  const u8 v = fBnx_Invalidate;
  fBnx_Invalidate = 0;
  if (gp_bnx_ClientProcessMessage != nullptr) gp_bnx_ClientProcessMessage(MU_Redraw, 0, nullptr);
  fBnx_Invalidate = v;
  DrawScrollbar(true);
}

// ---------------------------------------------------------------- the view frame

void Bnx_Draw_SmsView(u8 vp_Status, u8 vp_Location, u8 vp_Incomplete) {
  const u16 bg = LcdPattern != 0 ? 0xFFFF : 0x0000, fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  Paint(0, 0, 128, 39, SmsInboxTitleColor);
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  const bool arrows = *sms_Count(l) >= 2;
  Icon(arrows ? ICON_SET02_SMS_INBOX_LEFT_ARROW : ICON_SET02_SMS_INBOX_LEFT_NO_ARROW);
  Icon(arrows ? ICON_SET02_SMS_INBOX_RIGHT_ARROW : ICON_SET02_SMS_INBOX_RIGHT_NO_ARROW);
  // The list's status icon: read, unread, parts missing, or locked further left.
  if (gs_SmsDynMenu.v_SelectedIndex < *sms_Count(l)) {
    const u8 icon = sms3_87GetListIndex(l, gs_SmsDynMenu.v_SelectedIndex);
    const bool locked = icon == ICON_SMS_READ_LOCK || icon == ICON_SMS_UNOPENED_LOCK;
    IconAt(icon, locked ? 10 : 14, 1);
  }
  // The sender, cut to 86 pixels.
  char a[64];
  lk_PackedString(a, sizeof a, gp_SmsSender, 86, KRE_FONTSIZE_14, KRE_FONTSTYLE_NORMAL, "");
  Text(33, 2, 86, a, fg);
  // Where the message is kept: the SIM, phone memory, or both.
  const IconTable_t& sim = SmsIconTable[ICON_SMS_STORE_SIM];
  const IconTable_t& phone = SmsIconTable[ICON_SMS_STORE_PHONE];
  // Location 1 shows the phone icon, 2 the SIM icon with the phone icon beside it, and other
  // values the SIM icon. The second icon is why the text below starts at 49 instead of 32.
  const IconTable_t& first = vp_Location == 1 ? phone : sim;
  lk4_8GraphicWindow(0, 12, 20, first.width, first.height, first.size, first.bit_size, first.version, first.bitmap,
                     ROP_KEY, 0);
  if (vp_Location == 2)
    lk4_8GraphicWindow(0, 30, 20, phone.width, phone.height, phone.size, phone.bit_size, phone.version, phone.bitmap,
                       ROP_KEY, 0);
  const u8 st = vp_Status & 0x07;
  const char* when = st == 5 ? "Sent" : st == 7 ? "To send" : ga_SmsDateString;
  Text(vp_Location == 2 ? 49 : 32, 22, 128 - 32, when, fg);
  (void)vp_Incomplete;
  // An SmsInboxMainColor of 0 stands for no colour of its own and gives the normal background.
  Paint(0, 39, 128, 72, SmsInboxMainColor != 0 ? SmsInboxMainColor : bg);
  Paint(0, 38, 128, 1, fg);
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
  // Mode and screen change after this point, so a message without one convertible packet leaves
  // the current screen as it is.
  if (valid == 0) return false;
  // The device reads the client rectangle from the mode and the end text from gv_BnxTimeString, so
  // both are set before the event. The frame is drawn before it too, as it would otherwise cover
  // the text.
  gv_SmsEditMode = 1;
  std::snprintf(gv_BnxTimeString, sizeof gv_BnxTimeString, "%s", ga_SmsTimeString);
  u8 s, loc, inc;
  ViewedMessage(&s, &loc, &inc);
  Bnx_Draw_SmsView(s, loc, inc);
  fBnx_Display = 1;
  const bool ok = CLIENTPROCESSMESSAGE2(vp_Event, valid, list) == 0;
  gv_BnxCltActive = ok ? 1 : 0;
  // The viewer is stored and drawn again with the screen's context.
  if (ok && ViewerSlot() == nullptr)
    lk6_RegisterRestoreProc(RESTORE_BRENIX, nullptr, Bnx_FuncStoreContext, Bnx_FuncRestoreContext, nullptr);
  return ok;
}

// ---------------------------------------------------------------- building and modifying

bool Brenix_BuildMeMessageSave(u8 vp_Status) {
  gs_BnxBuilt = {};
  if (CLIENTPROCESSMESSAGE2(MU_BuildMessage, 0, &gs_BnxBuilt) != 0 || gs_BnxBuilt.p_Chain == nullptr) return false;
  gv_SmsMU_BuildMessageActive = true;
  u8* sca[SMS_MAX_PACKETS];
  u8* tpdu[SMS_MAX_PACKETS];
  for (u8 k = 0; k < SMS_MAX_PACKETS; ++k) {
    sca[k] = ga_SmsWriteBuf[k].a_Sca;
    tpdu[k] = ga_SmsWriteBuf[k].a_Tpdu;
  }
  // Bytes that the conversion does not write stay 0xFF.
  std::memset(ga_SmsWriteBuf, 0xFF, sizeof ga_SmsWriteBuf);
  const char* dest = nullptr;
  // A recipient goes in for SPM_SENT alone. TotalNumber serves as the index, so it is checked
  // against the size of the table first.
  if (vp_Status == SPM_SENT && gs_MultiDest.TotalNumber < SMS_MULTI_DEST)
    dest = gs_MultiDest.User[gs_MultiDest.TotalNumber];
  Bnx_ChainToRaw(gs_BnxBuilt.p_Chain, gs_BnxBuilt.v_Total, dest, sca, tpdu);
  return true;
}

void Brenix_DestroyMessage() {
  // With nothing built this returns at once, so a second call does not send MU_DestroyMessage
  // again.
  if (gs_BnxBuilt.p_Chain == nullptr) return;
  CLIENTPROCESSMESSAGE2(MU_DestroyMessage, 0, nullptr);
  gs_BnxBuilt = {};
  gv_SmsMU_BuildMessageActive = false;
}

// Must be called before Brenix_ModifyMessage, which takes this many packets from ga_SmsReadBuf.
void sms_SetNbModifyTpdu(u8 vp_Count) { gv_NbModifyTpdu = vp_Count; }

s8 Brenix_CreateMessage() {
  if (gp_bnx_ClientProcessMessage == nullptr) return -1;
  gv_SmsEditMode = 2;
  return CLIENTPROCESSMESSAGE2(MU_Create, 0, nullptr);
}

s8 Brenix_ModifyMessage() {
  gv_SmsEditMode = 2;
  const u8* sca[SMS_MAX_PACKETS];
  const u8* tpdu[SMS_MAX_PACKETS];
  const u8 n0 = gv_NbModifyTpdu > SMS_MAX_PACKETS ? u8{SMS_MAX_PACKETS} : gv_NbModifyTpdu;
  for (u8 k = 0; k < n0; ++k) {
    sca[k] = ga_SmsReadBuf[k].a_Sca;
    tpdu[k] = ga_SmsReadBuf[k].a_Tpdu;
  }
  // Zeroed because the count passed with it comes from Bnx_ModifyLimit, which works from the
  // unclamped packet count, the coding and the character support setting, and not from the number
  // of packets converted.
  void* list[SMS_MAX_PACKETS] = {};
  u8 dcs = 0;
  Bnx_ConvertEach(sca, tpdu, n0, list, &dcs);
  const u8 n = Bnx_ModifyLimit(gv_NbModifyTpdu, dcs, gv_SmsMmsCharacterSupportIndex);
  return CLIENTPROCESSMESSAGE2(MU_ModifyMsg, n, list);
}

// ---------------------------------------------------------------- editor and sending screens

void bnx_DisplayMsgSize(bool p_Refresh) {
  char left[8], parts[8], line[20];
  bnx_MsgSizeTexts(left, sizeof left, parts, sizeof parts);
  std::snprintf(line, sizeof line, "%s %s", left, parts);
  const u16 fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  Paint(0, 0, 128, 20, TitleColor);
  Icon(10);
  Icon(11);
  Icon(12);
  Text(20, 2, 100, line, fg);
  // A sample of the style the next characters take: normal for Chinese
  // input, right of the counter.
  const u16 style = gv_BnxInputModule >= 7 ? u16{0} : gv_BnxCurFont;
  kdxTextStyle_t st;
  Bnx_StyleOf(style, &st);
  // Capped at the height of the title so that y cannot go negative; a height of 16 gives y 2.
  const u16 h = std::min<u16>(kreGetFontHeight(st.fontsize), 20);
  const s16 y = static_cast<s16>((20 - h) / 2);
  kdxDisplayStr(kdxArea_t{BNX_STYLE_X, static_cast<u16>(y), 128 - BNX_STYLE_X, h}, &st, "A", 0, 1, fg, 0);
  // The text drawer has no reverse mode: the sample's box is inverted.
  if ((style & 0x100) != 0) FillBoxColorInverse(BNX_STYLE_X, y, 128 - BNX_STYLE_X, static_cast<s16>(h));
  if (p_Refresh) lk4_9LcdInvalidate(0, 0, 128, 20, 0, 0);
}

void Bnx_Draw_SmsWrite() {
  gp_lk_BnxMsgSize = bnx_DisplayMsgSize;
  bnx_DisplayMsgSize(false);
  DrawSoftkey(lk_get_sofk(SK_SMS_OPTIONS), 0, lk_get_sofk(SK_SMS_BACK), 0, nullptr, 0, 0);
  // The frame stands around the scroll bar's column, right of the 124-pixel client, and shrinks
  // from 91 rows to 45 while the strip shows.
  const s16 h = IsT9EditStateChinese(true) ? 91 - 46 : 91;
  Frame(124, 20, 4, h, ScrollBarBoxColor);
}

void sms_DrawClass0View(const char* pp_Date, const char* pp_Clock) {
  const u16 bg = LcdPattern != 0 ? 0xFFFF : 0x0000, fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  // The two rules below split the area into bands, with the date in rows 1 to 16 and the clock in
  // rows 20 to 35. Rows from 111 down are not touched.
  Paint(0, 0, 128, 111, bg);
  Paint(0, 19, 128, 1, fg);
  Paint(0, 38, 128, 1, fg);
  Text(2, 1, 124, pp_Date, fg);
  Text(2, 20, 124, pp_Clock, fg);
}

void sms_make_send_num(u8 vp_Part, u8 vp_Total, char* pp_Out, u16 vp_Size) {
  std::snprintf(pp_Out, vp_Size, "%d/%d", vp_Part, vp_Total);
}

// The recipient in the band the name scrolls in, "Sending n/m" below it.
void Bnx_DisplaySendingNum(u8 vp_Part, u8 vp_Total) {
  const u16 bg = LcdPattern != 0 ? 0xFFFF : 0x0000, fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  char n[12], line[24];
  sms_make_send_num(vp_Part, vp_Total, n, sizeof n);
  std::snprintf(line, sizeof line, "Sending %s", n);
  // Clears both lines together, rows 79 to 110, so a shorter name or number leaves nothing of the
  // old one.
  Paint(4, 79, 120, 32, bg);
  Text(4, 79, 120, txt_name_dsp, fg);
  Text(4, 95, 120, line, fg);
  lk4_9LcdInvalidate(4, 79, 120, 32, 0, 0);
}

void Brenix_Display_Softkey_in_SmsDestination() {
  // A null or empty edit buffer counts as no entry and selects 89 instead of 83.
  const char* t = lk3_3ReadEditBuffer();
  SoftkeyDisplay(8, t != nullptr && t[0] != 0 ? 83 : 89, 84);
}

// ---------------------------------------------------------------- the SMS module's engine table

namespace {

// Static because the caller follows the list after BuildForModule has returned.
SMS_PACKET_LIST ga_BuiltRaw[SMS_MAX_PACKETS];

bool BuildForModule(BUILDMSG* pp_Msg) {
  gs_BnxBuilt = {};
  if (CLIENTPROCESSMESSAGE2(MU_BuildMessage, 0, &gs_BnxBuilt) != 0 || gs_BnxBuilt.p_Chain == nullptr) return false;
  gv_SmsMU_BuildMessageActive = true;
  std::memset(ga_BuiltRaw, 0xFF, sizeof ga_BuiltRaw);
  u8* sca[SMS_MAX_PACKETS];
  u8* tpdu[SMS_MAX_PACKETS];
  for (u8 k = 0; k < SMS_MAX_PACKETS; ++k) {
    sca[k] = ga_BuiltRaw[k].s_Packet.a_Sca;
    tpdu[k] = ga_BuiltRaw[k].s_Packet.a_Tpdu;
  }
  // No recipient is filled in here. If no packet results, gs_BnxBuilt still holds the chain, and
  // Brenix_DestroyMessage releases it.
  const u8 n = Bnx_ChainToRaw(gs_BnxBuilt.p_Chain, gs_BnxBuilt.v_Total, nullptr, sca, tpdu);
  if (n == 0) return false;
  for (u8 k = 0; k < n; ++k) ga_BuiltRaw[k].p_Next = k + 1 < n ? &ga_BuiltRaw[k + 1] : nullptr;
  pp_Msg->pTpdu = &ga_BuiltRaw[0];
  pp_Msg->Total = n;
  return true;
}

// Event 34: the objects of the message viewed (Bnx_ExtractAll).
void ExtractForModule(t_sms_ExtractedMedia* pp_Media) {
  const u8* al_Entry[SMS_MEDIA_MAX];
  u32 al_Length[SMS_MEDIA_MAX];
  const u8 n = Bnx_ExtractAll(al_Entry, al_Length, SMS_MEDIA_MAX);
  // The module gets pointers into the device's own list, which hold until the next Bnx_ExtractAll.
  for (u8 i = 0; i < n; ++i) pp_Media->a_Object[i] = {al_Entry[i], al_Length[i]};
  pp_Media->v_Count = n;
}

}  // namespace

// Filled by position, so the order must follow the members of t_sms_Engine.
const t_sms_Engine g_bnx_SmsEngine = {BuildForModule, Brenix_DestroyMessage, Brenix_Client_Abort, Bnx_DisplaySendingNum,
                                      ExtractForModule};

// ---------------------------------------------------------------- the supervisor's records

bool sms_ConvClass0MsgToBnxSmsPacket(const t_spm_AppiReceiveMsgInd* pp_Ind) {
  SMS_PACKET& p = ga_SmsWriteBuf[0];
  // Cleared before the null test, so a failure does not leave an older packet in slot 0.
  std::memset(&p, 0, sizeof p);
  if (pp_Ind == nullptr) return false;
  // The encoded address may be longer than the packet's SMS_PACKET_SCA bytes, so it is built here
  // and copied once its length has been checked.
  u8 al_Sca[SPM_ADDRESS_MAX];
  const u8 vl_Sca = spm2_44EncodeScAddress(&pp_Ind->s_ServCentAdd, al_Sca);
  if (vl_Sca > SMS_PACKET_SCA ||
      Brenix_EncodeDeliverTPDU(&pp_Ind->u_MsgTPDU.s_Deliver, p.a_Tpdu, SMS_PACKET_TPDU) == 0) {
    std::memset(&p, 0, sizeof p);
    return false;
  }
  std::memset(p.a_Sca, 0xFF, SMS_PACKET_SCA);
  std::memcpy(p.a_Sca, al_Sca, vl_Sca);
  return true;
}

bool sms_IsDigit(const char* pp_Text) {
  // Empty text is not a number. The loop looks at no more than 22 characters, and a sign such as +
  // makes the answer false.
  if (pp_Text == nullptr || pp_Text[0] == 0) return false;
  for (size_t i = 0; i < 22 && pp_Text[i] != 0; ++i)
    if (pp_Text[i] < '0' || pp_Text[i] > '9') return false;
  return true;
}

u8 sms_ExtractOaFromBnxTPDU(char* pp_Number) {
  // pp_Number needs room for the whole of a_PhoneNumber. It is emptied first, so a result of 0
  // comes with an empty string.
  pp_Number[0] = 0;
  const u8* t = ga_SmsReadBuf[0].a_Tpdu;
  if ((t[0] & 0x03) != 0) return 0;  // only a DELIVER has an originator
  t_upv_ShortPhoneNumber n{};
  if (spm2_10DecodeTPDUAddress(t + 1, SMS_PACKET_TPDU - 1, &n) == 0) return 0;
  const size_t len = strnlen(n.a_PhoneNumber, sizeof n.a_PhoneNumber);
  // A length equal to the array's size means there is no terminator. Such a number is refused,
  // because the copy of len + 1 bytes relies on one.
  if (len == 0 || len >= sizeof n.a_PhoneNumber) return 0;
  // Type bits 0x50 mark an alphanumeric sender, as in 0xD0 & 0x70. It is kept just when it
  // consists of digits: 12345 passes, INFO returns 0.
  const bool alpha = (n.v_TonNpi & 0x70) == 0x50;
  if (alpha && !sms_IsDigit(n.a_PhoneNumber)) return 0;
  std::memcpy(pp_Number, n.a_PhoneNumber, len + 1);
  return 42;
}
