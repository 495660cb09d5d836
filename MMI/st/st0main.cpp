// Toolkit screens: the saved commands, the entries the framework calls
// (requests, replies, indications, conditions, actions) and the lists.
#include <algorithm>
#include <cstring>

#include "call.h"
#include "cyc.h"
#include "din0state.h"
#include "dscr.h"
#include "hen0data.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "look.h"
#include "melody.h"
#include "rapi.h"
#include "rtke.h"
#include "settings.h"
#include "stint.h"
#include "unicode.h"

// ---------------------------------------------------------------- state

t_stk_AppiDisplayTextInd gs_st_AppiDisplayTextInd;
// Each record holds the last indication of its kind that Save accepted. Conditions, actions and
// answers read these copies later, after the message itself may have been released.
t_stk_AppiCommandInd gs_st_AppiProcessingInd, gs_st_AppiRemoveMenuInd, gs_st_AppiEndCallInd;
t_stk_AppiGetInkeyInd gs_st_AppiGetInkeyInd;
t_stk_AppiGetInputInd gs_st_AppiGetInputInd;
t_stk_AppiPlayToneInd gs_st_AppiPlayToneInd;
t_stk_AppiSelectItemInd gs_st_AppiSelectItemInd, gs_st_AppiSetupMenuInd;
t_stk_AppiRefreshInd gs_st_AppiRefreshInd;
t_stk_AppiNotificationInd gs_st_AppiNotificationInd;
t_stk_AppiSetupCallInd gs_st_AppiSetupCallInd;
t_stk_AppiControlBySimInd gs_st_AppiControlBySimInd;
t_stk_AppiIdleTextInd gs_st_SetUpIdleModeTextInd;
t_stk_AppiReportInd gs_st_AppiReportInd;
t_stk_AppiLaunchBrowserInd gs_st_AppiLaunchBrowserInd;

u8 gv_TypeofCommand;
u16 gv_StFlag;
u8 gv_HelpInfoForSetUpMenu;
u8 gv_InDTMF;
char ga_StPromptLabel[ST_LABEL_SIZE];
char ga_StSubPromptLabel[ST_LABEL_SIZE];
char ga_StPromptText[ST_TEXT_SIZE];
char ga_StpopupText[ST_TEXT_SIZE];
char ga_StIdleText[ST_IDLE_TEXT_SIZE];

// Both arrays are pool blocks owned here, and each entry's a_AlphaId is a further block of its
// own. FreeList gives them back, so pointer and count must change together.
t_SelectItemList* gs_SelectItemList;
t_SelectItemList* gs_SetupMenuList;
u8 gv_SelectItemListCount, gv_SetupMenuListCount;
u8 gv_CommandNumber, gv_ItemIdentifier, gv_IconId, gv_ProactiveNext, gv_RefreshType, gv_ResponseFormat;
u8 gv_Alphabet, gv_DefaultAlphabet, gv_ResponseAlphabet, gv_HelpInfo, gv_SetupCallType, gv_TypeofReport;
u8 gv_StTermByEnd, gv_DisplayTextPass_count, gv_st_LaunchCondition, ga_AlphaId_no_present;
u8 gv_SetupMenuItemCount, gv_SelectItemCount;
bool gv_Refresh_Done, gv_StReturnMainMenu, gv_sat_presence, gv_StRepeatTone, gv_StRemoveIdleText;
// Verdict on the newest indication: st0_3ip clears it first, then a branch that cannot take the
// command sets it. Scripts ask for it with IF_ST_COMMAND_REFUSED.
u8 gv_StRefused;
u16 gv_GetInputMaxLength;
char ga_AlphaId2[485];
u8 ga_st_browser_bearer[4];
u8 ga_st_gateway_identity[STK_URL_SIZE], ga_st_browser_url[STK_URL_SIZE];
t_upv_BcList gs_BcList;

// Replies a script may wait for, by request code.
t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {ST_MENU_SELECTION_CNF, ST_MENU_SELECTION_ERR},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {ST_SEND_SM_CNF, ST_SEND_SM_ERR},
    {ST_SEND_SS_CNF, ST_SEND_SS_ERR},
    {0, 0},
    {ST_REFRESH_CNF, 0},
    {0, 0},
};

namespace {

// The framework's dynamic menus of the main menu and of the current list.
t_LookListItem s_SetupMenuItems[ST_MAX_ITEMS];
// Handed to the framework by address, so it has static storage. Its items borrow the text blocks
// of gs_SetupMenuList, which is why freeing that list also empties this menu.
t_LookList gs_SetupMenu;
t_LookListItem s_SelectItems[ST_MAX_ITEMS];
t_LookList gs_SelectMenu;
// Copies of the entries chosen in SetIndex. Their a_AlphaId still points into the list's blocks,
// so the text may not be used once the list is freed.
t_SelectItemList gs_st_SelectItem, gs_st_SetupItem;

// The operator's DISPLAY TEXT passed over when seen twice (UCS2 "Hello!")
// and the SIM application whose second item is refused during a call.
constexpr u8 k_OperatorText[] = {0x80, 0x06, 0x00, 'H', 0x00, 'e', 0x00, 'l', 0x00, 'l', 0x00, 'o', 0x00, '!'};
constexpr char k_InCallTitle[] = "SIM Banking";

enum : u8 { ICON_SHOWN = 2, KEY_HELP = 18 };

// Uses the icon of the last command that set gv_IconId, at the moment of the answer: icon 0 is
// answered as 0, any other icon as 2.
u8 Icon() { return gv_IconId != 0 ? ICON_SHOWN : 0; }
// Help is reported when two things hold: the command offered it (flag exactly 1) and the last key
// was the help key.
u8 Help(u8 vp_Flag) { return vp_Flag == 1 && gv_KeyInfo == KEY_HELP ? 1 : 0; }
bool InCall() { return (gs_look.v_flag & FL_INCALL) != 0; }

// Copies a framework text and cuts it to the buffer, counting bytes: with a size of 65, a text of
// 70 bytes keeps 64 and the zero. vp_Size must be at least 1, since the cut subtracts one from it.
void Text(u16 vp_Id, char* pp_Out, u16 vp_Size) {
  const char* t = lk_get_text(vp_Id);
  size_t n = std::strlen(t);
  if (n >= vp_Size) n = vp_Size - 1u;
  std::memcpy(pp_Out, t, n);
  pp_Out[n] = 0;
}

// A text counts when it is marked present and its first byte is neither zero nor 0xFF. The cast
// matters where char is signed: there 0xFF would compare as -1 and pass as text.
bool AlphaValid(const t_upv_AlphaId& a) {
  return a.v_Presence != 0 && a.a_AlphaId[0] != 0 && static_cast<u8>(a.a_AlphaId[0]) != 0xFF;
}

// The saved copy of a message: zero-filled, then what the message carries.
// A message shorter than the record is refused (nothing else is changed).
template <typename T>
bool Save(T& rp_Copy, const t_MsgHeader* m) {
  // The length must be checked before the copy, which reads sizeof(T) bytes from the message. A
  // longer message is accepted and its tail ignored.
  if (m == nullptr || m->v_Length < sizeof(T)) {
    // The number is still taken from a short message when it reaches that far, because Rjt answers
    // with gv_CommandNumber and the refusal must name this command.
    gv_StRefused = 1;
    // The command number sits at the same place in every command.
    if (m != nullptr && m->v_Length > sizeof(t_upv_AppiMsgHeader))
      gv_CommandNumber = reinterpret_cast<const u8*>(m)[sizeof(t_upv_AppiMsgHeader)];
    return false;
  }
  // The copy starts at the message header, so T has to begin with the same header for its fields
  // to line up.
  std::memcpy(static_cast<void*>(&rp_Copy), m, sizeof(T));
  return true;
}

bool DecodeAlpha(const t_upv_AlphaId& a, char* pp_Out, u16 vp_Size) {
  return st1_DecodeText(reinterpret_cast<const u8*>(a.a_AlphaId), sizeof a.a_AlphaId, a.v_Alphabet, pp_Out, vp_Size);
}

// ---------------------------------------------------------------- item lists

void FreeList(t_SelectItemList*& rp_List, u8& rp_Count) {
  // The texts go before the array because their addresses are stored in it. Null entries are
  // skipped, which lets a list that was only partly built be released the same way.
  if (rp_List != nullptr) {
    for (u8 i = 0; i < rp_Count; ++i)
      if (rp_List[i].a_AlphaId != nullptr) RtkReleaseMemory(rp_List[i].a_AlphaId);
    RtkReleaseMemory(rp_List);
  }
  // Both arguments are references, so the caller's pointer and count are reset here and a second
  // call does nothing.
  rp_List = nullptr;
  rp_Count = 0;
}

// The list of the toolkit's item chain: vp_Count items, each text decoded
// into its own block. False (nothing kept) when the chain is shorter than
// the count, the count passes the list, or a text passes its field.
bool BuildList(u8 vp_Count, t_SelectItemList*& rp_List, u8& rp_Count) {
  // The work is done in two passes: the first checks the chain without allocating, the second
  // allocates and decodes. Callers must have freed the old list, since rp_List is overwritten.
  if (vp_Count > ST_MAX_ITEMS) return false;
  const t_stk_ItemObject* o = p_stk_ItemObjects;
  // The step to p_Next comes before the null test of the next round, so a chain that ends exactly
  // at the count passes. With a count of 3 and two items, the third round finds null and refuses.
  // Items beyond the count are ignored.
  for (u8 i = 0; i < vp_Count; ++i, o = o->p_Next) {
    if (o == nullptr) return false;
    // v_Info packs identifier, alphabet and length: 0x05020004 is item 5, alphabet 2, 4 text
    // bytes.
    const u16 vl_Length = static_cast<u16>(o->v_Info & 0xFFFF);
    if (vl_Length > ST_ITEM_TEXT_MAX || (vl_Length != 0 && o->p_Text == nullptr)) return false;
  }
  // A command with no items is valid: nothing is allocated and the list stays null with a count of
  // 0.
  if (vp_Count == 0) return true;
  auto* l = static_cast<t_SelectItemList*>(RtkGetMemory(static_cast<u16>(vp_Count * sizeof(t_SelectItemList))));
  if (l == nullptr) return false;
  // Zeroing leaves the texts not yet allocated as null, which FreeList relies on when a later step
  // fails.
  std::memset(static_cast<void*>(l), 0, vp_Count * sizeof(t_SelectItemList));
  // The list is handed over before its texts exist. If an allocation or a decode fails below,
  // false is returned with the partial list in place, and the caller has to free it, as SelectItem
  // and SetupMenu do.
  rp_List = l;
  rp_Count = vp_Count;
  o = p_stk_ItemObjects;
  for (u8 i = 0; i < vp_Count; ++i, o = o->p_Next) {
    p_stk_TempItem = const_cast<t_stk_ItemObject*>(o);
    // The narrowing cast drops the identifier byte: 0x05020004 shifted by 16 is 0x0502, which
    // becomes 0x02.
    const u8 vl_Alphabet = static_cast<u8>(o->v_Info >> 16);
    const u16 vl_Length = static_cast<u16>(o->v_Info & 0xFFFF);
    // 3 bytes a UCS2 character, 2 a GSM one (the escapes), and the zero.
    const u16 vl_Size = static_cast<u16>(vl_Alphabet == UPV_ALPHABET_UCS2 ? 3 * (vl_Length / 2) + 3 : 2 * vl_Length + 1);
    // Four GSM bytes get 2 * 4 + 1 = 9 bytes, and five UCS2 bytes get 3 * (5 / 2) + 3 = 9 as well,
    // the odd byte not counting as a character.
    char* t = static_cast<char*>(RtkGetMemory(vl_Size));
    if (t == nullptr) return false;
    // Stored before decoding, so that a text that fails to decode is still released with the list.
    l[i].a_AlphaId = t;
    l[i].v_ItemIdentifier = static_cast<u8>(o->v_Info >> 24);
    l[i].v_IconId = static_cast<u8>(o->v_Icon >> 24);
    if (!st1_DecodeText(o->p_Text, vl_Length, vl_Alphabet, t, vl_Size)) return false;
  }
  return true;
}

// A list title: the decoded text, or "SIM Services" when empty or (for a
// list) starting with a space.
bool Title(const t_upv_AlphaId& a, char* pp_Out, bool vp_SpaceIsEmpty) {
  // A missing title is no error and gets the default. A present title that cannot be decoded
  // returns false, and the caller then drops the whole list.
  const bool ok = a.v_Presence == 0 || DecodeAlpha(a, pp_Out, ST_LABEL_SIZE);
  if (a.v_Presence == 0 || pp_Out[0] == 0 || (vp_SpaceIsEmpty && pp_Out[0] == ' '))
    Text(TXT_ST_SIM_SERVICES, pp_Out, ST_LABEL_SIZE);
  return ok;
}

// Turns a list into a framework menu without copying the texts. The item array must hold vp_Count
// entries, which BuildList ensures by refusing counts above ST_MAX_ITEMS. A remembered row outside
// the list falls back to the first: row 3 of 3 items becomes 0.
void Publish(t_LookList& rp_Menu, t_LookListItem* pp_Items, const t_SelectItemList* pp_List, u8 vp_Count,
             u16 vp_Selected) {
  for (u8 i = 0; i < vp_Count; ++i) pp_Items[i] = {0, pp_List[i].a_AlphaId};
  rp_Menu = {vp_Count, vp_Selected < vp_Count ? vp_Selected : u16{0}, pp_Items};
  // The framework receives the address of the menu, so rp_Menu must outlive this call. Both
  // callers pass static menus.
  lk3_9WritePointer(&rp_Menu);
}

// ---------------------------------------------------------------- indications

void SelectItem(const t_MsgHeader* m) {
  // Help and the old list go before the message is looked at, so a refused command cannot leave
  // the items of an earlier one selectable.
  gv_HelpInfo = 0;
  st1_FreeSelectItemList();
  if (!Save(gs_st_AppiSelectItemInd, m)) return;
  const t_stk_AppiSelectItemInd& s = gs_st_AppiSelectItemInd;
  gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x24;
  // The title is decoded after the list has been built. If either fails, the list is freed again,
  // so that list and title are accepted together or not at all.
  if (!BuildList(s.v_NumberOfItem, gs_SelectItemList, gv_SelectItemListCount) ||
      !Title(s.s_AlphaId, ga_StSubPromptLabel, true)) {
    st1_FreeSelectItemList();
    gv_StRefused = 1;
    return;
  }
  // Set last, so that help stays off for a refused list.
  gv_HelpInfo = s.v_HelpInfo;
}

// Same order as SelectItem, for the main menu. This list has its own storage and therefore
// survives SELECT ITEM commands and the end of a session.
void SetupMenu(const t_MsgHeader* m) {
  gv_HelpInfoForSetUpMenu = 0;
  gv_StDefaultMainMenu_base = gv_StDefaultMainMenu_offset = 0;
  gv_sat_presence = true;
  st1_FreeSetupMenuList();
  if (!Save(gs_st_AppiSetupMenuInd, m)) return;
  const t_stk_AppiSelectItemInd& s = gs_st_AppiSetupMenuInd;
  gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x25;
  // False keeps a title that starts with a space. A SELECT ITEM title of that kind is replaced by
  // the default text instead.
  if (!BuildList(s.v_NumberOfItem, gs_SetupMenuList, gv_SetupMenuListCount) ||
      !Title(s.s_AlphaId, ga_StPromptLabel, false)) {
    st1_FreeSetupMenuList();
    // Record and title are wiped together, because an empty title is what IF_ST_REFRESH_EMPTY_MENU
    // takes as no menu. gv_CommandNumber is kept for the rejection.
    std::memset(&gs_st_AppiSetupMenuInd, 0, sizeof gs_st_AppiSetupMenuInd);
    ga_StPromptLabel[0] = 0;
    gv_StRefused = 1;
    return;
  }
  gv_HelpInfoForSetUpMenu = s.v_HelpInfo;
}

void SetupCall(const t_MsgHeader* m) {
  if (!Save(gs_st_AppiSetupCallInd, m)) return;
  const t_stk_AppiSetupCallInd& s = gs_st_AppiSetupCallInd;
  // The icon is fixed at 1 here and not read from the record, so Icon() reports it as shown in the
  // SET UP CALL answer.
  gv_CommandNumber = s.v_CommandNumber, gv_IconId = 1, gv_TypeofCommand = s.v_TypeOfCommand;
  gv_SetupCallType = s.v_SetupCallType;
  gs_BcList = s.s_BcList;
  bool ok = true;
  // Cleared first so that the test below sees an empty text, not the previous command's, when the
  // first text is absent.
  ga_StPromptText[0] = 0;
  if (AlphaValid(s.s_AlphaId1)) ok = DecodeAlpha(s.s_AlphaId1, ga_StPromptText, ST_TEXT_SIZE);
  // A usable first text serves twice: as the question on the screen and, until a valid second text
  // replaces it, as the call text. A text starting with a space counts as none and brings the
  // standard question.
  if (ga_StPromptText[0] != 0 && ga_StPromptText[0] != ' ') {
    // The prompt buffer is larger than the call text, so the copy is cut at 484 bytes to leave
    // room for the zero.
    const size_t n = std::min(std::strlen(ga_StPromptText), sizeof ga_AlphaId2 - 1);
    std::memcpy(ga_AlphaId2, ga_StPromptText, n);
    ga_AlphaId2[n] = 0;
  } else {
    Text(TXT_ST_CONFIRM_CALL, ga_StPromptText, ST_TEXT_SIZE);
    ga_AlphaId2[0] = 0;
  }
  if (AlphaValid(s.s_AlphaId2)) {
    // The decode stands before "&& ok" so that it runs even after the first text failed, while the
    // earlier failure still counts.
    ok = DecodeAlpha(s.s_AlphaId2, ga_AlphaId2, sizeof ga_AlphaId2) && ok;
    ga_AlphaId_no_present = 0;
  } else {
    ga_AlphaId_no_present = 1;
  }
  // The refusal is recorded at the end, when all call fields are already filled in.
  if (!ok) gv_StRefused = 1;
}

void PlayTone(const t_MsgHeader* m) {
  if (!Save(gs_st_AppiPlayToneInd, m)) return;
  const t_stk_AppiPlayToneInd& s = gs_st_AppiPlayToneInd;
  gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x20;
  // Only the tone's own alphabet is kept. The other two are reset so that IF_ST_ALPHABET does not
  // match values left by an earlier GET INPUT.
  gv_Alphabet = s.s_AlphaId.v_Alphabet, gv_DefaultAlphabet = gv_ResponseAlphabet = STK_ALPHABET_NONE;
  // Stays empty when the command has no valid text; IF_ST_PLAY_TONE_ALPHAID_PRESENT reads exactly
  // this.
  ga_StPromptText[0] = 0;
  if (AlphaValid(s.s_AlphaId)) {
    if (!DecodeAlpha(s.s_AlphaId, ga_StPromptText, ST_TEXT_SIZE)) gv_StRefused = 1;
    const size_t n = std::strlen(ga_StPromptText);
    // A closing '@' is blanked, so "Beep@" is shown as "Beep ". The length test keeps an empty
    // text from being indexed at -1.
    if (n > 0 && ga_StPromptText[n - 1] == '@') ga_StPromptText[n - 1] = ' ';
  }
  // The framework variable takes the duration times 100: 25 becomes 2500. IF_ST_DURATION compares
  // the unscaled value.
  lk3_7WriteVariable(static_cast<u32>(s.v_Duration) * 100u);
}

// Empties the command text as well as setting the flag, so a text that was decoded only in part is
// not left for the screens. The command number stays for the rejection.
void Refused() {
  ga_StPromptText[0] = 0;
  gv_StRefused = 1;
}

// The number of the command on the screen while another is refused busy.
u8 s_ShownCommandNumber;
// True from the first busy command until its rejection or st0_0init. While it is set, the saved
// number is not overwritten by further busy commands.
bool s_Held;

// The number of a command that comes while another is served: taken alone,
// the served command's copy and number kept for its own answer.
bool BusyNumber(const t_MsgHeader* m) {
  // With no command in progress the caller goes on and saves the record in the normal way.
  if ((gv_StFlag & ST_FLAG_COMMAND) == 0) return false;
  // With command 5 on the screen and 6 and then 7 arriving, 5 is saved once and gv_CommandNumber
  // ends as 7. The rejection is sent for 7 and then 5 is put back.
  if (!s_Held) s_ShownCommandNumber = gv_CommandNumber, s_Held = true;
  if (m != nullptr && m->v_Length > sizeof(t_upv_AppiMsgHeader))
    gv_CommandNumber = reinterpret_cast<const u8*>(m)[sizeof(t_upv_AppiMsgHeader)];
  // Also true for a message too short to hold a number, so the served command's record is
  // protected in that case too.
  return true;
}

}  // namespace

// ---------------------------------------------------------------- lists

void st1_FreeSelectItemList() {
  FreeList(gs_SelectItemList, gv_SelectItemListCount);
  // The published menu still has this address, so it is emptied to stop it offering rows whose
  // texts were just released.
  gs_SelectMenu = {};
}

void st1_FreeSetupMenuList() {
  FreeList(gs_SetupMenuList, gv_SetupMenuListCount);
  gs_SetupMenu = {};
}

// ---------------------------------------------------------------- entries

// The pop-up of a toolkit editor left with too short an answer.
extern const t_mcc mcc_st_editor_short_popup[];

// Resets the state for a power-on or a fresh start. It can be called again, since the lists are
// freed and not just forgotten; the saved command records are left as they are.
void st0_0init() {
  gp_EditScripts.p_StkInputPopup = mcc_st_editor_short_popup;
  ga_StPromptLabel[0] = 0;
  gv_StFlag = 0;
  gv_SetupMenuItemCount = gv_SelectItemCount = 0;
  st1_FreeSelectItemList();
  st1_FreeSetupMenuList();
  ga_AlphaId2[0] = 0;
  gv_TypeofReport = gv_StTermByEnd = gv_TypeofCommand = gv_SetupCallType = 0;
  gv_StDefaultMainMenu_base = gv_StDefaultMainMenu_offset = 0;
  gv_HelpInfo = gv_HelpInfoForSetUpMenu = gv_DisplayTextPass_count = 0;
  std::memset(ga_st_browser_bearer, 0, sizeof ga_st_browser_bearer);
  gv_DefaultAlphabet = gv_ResponseAlphabet = gv_Alphabet = STK_ALPHABET_NONE;
  gv_StRefused = 0;
  // Drops a pending busy number, which would otherwise be restored by the first rejection after
  // the restart.
  s_Held = false;
}

// The toolkit gets the item's own identifier, not its row in the menu.
void st1_5SendMenuSelectionReq(u8 vp_ItemIdentifier, u8, u8 vp_HelpRequest) {
  t_stk_AppiMenuSelectionReq r{};
  r.v_ItemIdentifier = vp_ItemIdentifier;
  r.v_HelpRequest = vp_HelpRequest;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), ST_MENU_SELECTION_REQ, r, 16);
}

namespace {
// Common form of the plain answers. Fields a command has no use for stay zero through the
// defaults.
void Rsp(t_OperationType vp_Op, u8 vp_CommandNumber, u8 vp_Icon = 0, u8 vp_Help = 0, u8 vp_Item = 0) {
  t_stk_AppiRsp r{};
  r.v_CommandNumber = vp_CommandNumber, r.v_IconDisplay = vp_Icon, r.v_HelpRequest = vp_Help;
  r.v_ItemIdentifier = vp_Item;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), vp_Op, r);
}
// Answers under gv_CommandNumber, so that number must still belong to the refused command when a
// script asks for the rejection.
void Rjt(u8 vp_Select, u8 vp_Cause) {
  t_stk_AppiCommandRjt r{};
  r.v_CommandNumber = gv_CommandNumber, r.v_CauseSelect = vp_Select, r.v_Cause = vp_Cause;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), ST_COMMAND_RJT, r);
}
void Header(t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), vp_Op, t_upv_AppiMsgHeader{});
}
}  // namespace

void st0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  // Only the low byte of the attribute is used as cause, result or key value.
  const u8 a3 = static_cast<u8>(pp_Mcc->v_attrib3);
  switch (pp_Mcc->v_attrib2) {
    // The number comes from the menu's own record, so a command that has changed gv_CommandNumber
    // since does not disturb this answer.
    case BSRP_ST_SETUP_MENU_RSP: Rsp(ST_SETUP_MENU_RSP, gs_st_AppiSetupMenuInd.v_CommandNumber, Icon()); break;
    case BSRP_ST_REMOVE_MENU_RSP: Rsp(ST_REMOVE_MENU_RSP, gs_st_AppiRemoveMenuInd.v_CommandNumber); break;
    case BSRP_ST_DISPLAY_TEXT_RSP: Rsp(ST_DISPLAY_TEXT_RSP, gs_st_AppiDisplayTextInd.v_CommandNumber, Icon()); break;
    case BSRP_ST_COMMAND_RJT:
      Rjt(18, a3);
      // Must follow Rjt, which reads gv_CommandNumber: restoring first would reject the command
      // still on the screen.
      if (s_Held) gv_CommandNumber = s_ShownCommandNumber, s_Held = false;
      break;
    case BSRP_ST_SELECT_ITEM_RSP:
      // gv_ItemIdentifier comes from SetIndex, so the script has to run TASK_ST_SET_INDEX for the
      // list before this answer.
      Rsp(ST_SELECT_ITEM_RSP, gv_CommandNumber, Icon(), Help(gv_HelpInfo), gv_ItemIdentifier);
      break;
    case BSRP_ST_MENU_SELECTION_REQ:
      // Uses the main menu's help flag, which is kept apart from gv_HelpInfo because the menu
      // outlives the commands that change the latter.
      st1_5SendMenuSelectionReq(gv_ItemIdentifier, gv_CommandNumber, Help(gv_HelpInfoForSetUpMenu));
      break;
    case BSRP_ST_GET_INKEY_RSP:
      st1_7SendGetInkeyRsp(a3, gs_st_AppiGetInkeyInd.v_ResponseAlphabet, gv_CommandNumber, gv_IconId,
                           Help(gv_HelpInfo));
      break;
    case BSRP_ST_GET_INPUT_RSP:
      st1_8SendGetInputRsp(gv_GetInputMaxLength, gv_ResponseAlphabet, gv_CommandNumber, gv_IconId, Help(gv_HelpInfo));
      break;
    case BSRP_ST_ALL_DISCONNECTED_REQ: Header(ST_ALL_DISCONNECTED_REQ); break;
    case BSRP_ST_PLAY_TONE_RSP: Rsp(ST_PLAY_TONE_RSP, gv_CommandNumber, Icon()); break;
    case BSRP_ST_NOTIFICATION_RSP: Rsp(ST_NOTIFICATION_RSP, gv_CommandNumber, Icon()); break;
    case BSRP_ST_SETUP_CALL_TERM_REQ: Header(ST_SETUP_CALL_TERMINATED_REQ); break;
    case BSRP_ST_SETUP_RSP: Rsp(ST_SETUP_CALL_RSP, gv_CommandNumber, Icon()); break;
    case BSRP_ST_REPORT_RSP: {
      t_stk_AppiReportRsp r{};
      r.v_Result = a3;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), ST_REPORT_RSP, r);
      break;
    }
    case BSRP_ST_MORE_TIME_RSP: Rsp(ST_PROCESSING_RSP, gs_st_AppiProcessingInd.v_CommandNumber); break;
    case BSRP_ST_NW_COMMAND_RJT: Rjt(0x43, a3); break;
    case BSRP_ST_LAUNCH_BROWSER_RSP: Rsp(ST_LAUNCH_BROWSER_RSP, gv_CommandNumber, Icon()); break;
    case BSRP_ST_BROWSER_DEACTIVATED: {
      auto* m = rtk_NewMsg<t_stk_AppiBrowserDeactivatedInd>();
      // With no memory for the message nothing is sent.
      if (m == nullptr) break;
      m->v_DeactivationCause = a3;
      rap1_01SendAppiMessage(PROCESS_STK, 0, PROCESS_MMI, 0, ST_WAP_BROWSER_DEACTIVATED_IND, &m->s_Header.s_FsmHeader);
      break;
    }
    case BSRP_ST_BROWSER_COMMAND_RJT: Rjt(0xB2, a3); break;
    default: break;  // 13, 15 and 21 on send nothing
  }
}

void st0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  // Of all replies only the one to a menu selection carries something to keep, and a reply of type
  // 2 is dropped.
  if (pp_Mcc == nullptr || pp_Mcc->v_attrib2 != BSRP_ST_MENU_SELECTION_REQ || v_msgtyp == 2) return;
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // The length is checked before the field is read, so a short reply leaves gv_ProactiveNext at
  // its old value.
  if (m == nullptr || m->v_Length < sizeof(t_stk_AppiMenuSelectionCnf)) return;
  gv_ProactiveNext = reinterpret_cast<const t_stk_AppiMenuSelectionCnf*>(m)->v_ProactiveNext;
}

// Copies what it needs into the records and buffers and keeps no pointer into the message, which
// is not released here and stays with the caller.
void st0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // Cleared for each indication, so a script must ask IF_ST_COMMAND_REFUSED before the next one
  // arrives.
  gv_StRefused = 0;
  switch (pp_Mcc->v_attrib2) {
    case IP_ST_DISPLAY_TEXT: {
      // Save has already taken the command number where it could; Refused adds the emptying of the
      // text.
      if (!Save(gs_st_AppiDisplayTextInd, m)) return Refused();
      const t_stk_AppiDisplayTextInd& s = gs_st_AppiDisplayTextInd;
      gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x21;
      if (!st1_DecodeText(reinterpret_cast<const u8*>(s.s_Text.a_Text), STK_TEXT_LONG, s.s_Text.v_Alphabet,
                          ga_StPromptText, ST_TEXT_SIZE))
        Refused();
      break;
    }
    case IP_ST_DISPLAY_TEXT_COMMAND_NUMBER:
      // While a command is in progress just the number is taken, since its answer and conditions
      // still need the saved record. Otherwise the record is replaced, but its texts are not
      // decoded. The other command-number cases work alike.
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiDisplayTextInd, m)) gv_CommandNumber = gs_st_AppiDisplayTextInd.v_CommandNumber;
      break;
    case IP_ST_GET_INKEY: {
      if (!Save(gs_st_AppiGetInkeyInd, m)) return Refused();
      const t_stk_AppiGetInkeyInd& s = gs_st_AppiGetInkeyInd;
      gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x22;
      gv_Alphabet = s.s_Text.v_Alphabet, gv_DefaultAlphabet = STK_ALPHABET_NONE;
      gv_ResponseAlphabet = s.v_ResponseAlphabet, gv_ResponseFormat = s.v_ResponseFormat, gv_HelpInfo = s.v_HelpInfo;
      if (!st1_DecodeText(s.s_Text.a_Text, STK_TEXT_SHORT, s.s_Text.v_Alphabet, ga_StPromptText, ST_TEXT_SIZE))
        Refused();
      break;
    }
    case IP_ST_GET_INKEY_COMMAND_NUMBER:
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiGetInkeyInd, m)) gv_CommandNumber = gs_st_AppiGetInkeyInd.v_CommandNumber;
      break;
    // Nothing is shown for this command. Its answer reads the number from the record, so
    // gv_CommandNumber is not touched on success.
    case IP_ST_PROCESSING: Save(gs_st_AppiProcessingInd, m); break;
    case IP_ST_GET_INPUT: {
      if (!Save(gs_st_AppiGetInputInd, m)) return Refused();
      const t_stk_AppiGetInputInd& s = gs_st_AppiGetInputInd;
      gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x23;
      gv_Alphabet = s.s_Text.v_Alphabet, gv_DefaultAlphabet = s.s_DefaultText.v_Alphabet;
      gv_ResponseAlphabet = s.v_ResponseAlphabet, gv_ResponseFormat = s.v_ResponseFormat, gv_HelpInfo = s.v_HelpInfo;
      gv_GetInputMaxLength = s.v_MaxLength;
      // Scratch space: the default text is decoded here just to learn whether it is readable.
      // WriteEditBuffer decodes it again from the record when the editor opens.
      char d[3 * STK_TEXT_SHORT + 1];
      // All conditions are tested before any editor opens: both texts must decode, and a minimum
      // of 5 with a maximum of 3 is refused because no answer could satisfy it.
      if (!st1_DecodeText(s.s_Text.a_Text, STK_TEXT_SHORT, s.s_Text.v_Alphabet, ga_StPromptText, ST_TEXT_SIZE) ||
          !st1_DecodeText(s.s_DefaultText.a_Text, STK_TEXT_SHORT, s.s_DefaultText.v_Alphabet, d, sizeof d) ||
          s.v_MinLength > s.v_MaxLength)
        Refused();
      break;
    }
    case IP_ST_GET_INPUT_COMMAND_NUMBER:
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiGetInputInd, m)) gv_CommandNumber = gs_st_AppiGetInputInd.v_CommandNumber;
      break;
    case IP_ST_PLAY_TONE: PlayTone(m); break;
    case IP_ST_PLAY_TONE_COMMAND_NUMBER:
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiPlayToneInd, m)) gv_CommandNumber = gs_st_AppiPlayToneInd.v_CommandNumber;
      break;
    case IP_ST_SELECT_ITEM: SelectItem(m); break;
    case IP_ST_SELECT_ITEM_COMMAND_NUMBER:
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiSelectItemInd, m)) gv_CommandNumber = gs_st_AppiSelectItemInd.v_CommandNumber;
      break;
    case IP_ST_SETUP_MENU: SetupMenu(m); break;
    case IP_ST_REMOVE_MENU:
      gv_StDefaultMainMenu_base = gv_StDefaultMainMenu_offset = 0;
      gv_sat_presence = true;
      if (Save(gs_st_AppiRemoveMenuInd, m)) gv_CommandNumber = gs_st_AppiRemoveMenuInd.v_CommandNumber;
      // Record and title are cleared even if the message was too short. The item list itself
      // remains until TASK_ST_FREE_SETUP_MENU_LIST or the next menu.
      std::memset(&gs_st_AppiSetupMenuInd, 0, sizeof gs_st_AppiSetupMenuInd);
      ga_StPromptLabel[0] = 0;
      break;
    case IP_ST_END_CALL:
      if (Save(gs_st_AppiEndCallInd, m)) gv_CommandNumber = gs_st_AppiEndCallInd.v_CommandNumber;
      break;
    case IP_ST_REFRESH:
      // A plain return is enough: Save has set the refusal flag, and the text of a command on the
      // screen is left alone.
      if (!Save(gs_st_AppiRefreshInd, m)) return;
      gv_CommandNumber = gs_st_AppiRefreshInd.v_CommandNumber;
      gv_RefreshType = gs_st_AppiRefreshInd.v_RefreshType;
      gv_TypeofCommand = 1;
      if (gv_RefreshType == 4) GreetingStartId = 0;
      break;
    case IP_ST_END_SESSION:
      // The selection list ends with the session, whereas the main menu and the saved records
      // remain.
      st1_FreeSelectItemList();
      gv_TypeofCommand = 0;
      gv_InDTMF = gv_HelpInfo = gv_DisplayTextPass_count = 0;
      break;
    case IP_ST_NOTIFICATION: {
      if (!Save(gs_st_AppiNotificationInd, m)) return Refused();
      const t_stk_AppiNotificationInd& s = gs_st_AppiNotificationInd;
      // The type is read from the record and not fixed as in other cases, so IF_ST_TYPE_OF_COMMAND
      // can tell apart the commands that arrive as notifications.
      gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = s.v_TypeOfCommand;
      ga_StPromptText[0] = 0;
      // Leaves before the default text is written, so an unreadable text ends as refused and
      // empty, not as the sending text.
      if (AlphaValid(s.s_AlphaId) && !DecodeAlpha(s.s_AlphaId, ga_StPromptText, ST_TEXT_SIZE)) return Refused();
      if (ga_StPromptText[0] == 0) Text(TXT_ST_SENDING, ga_StPromptText, ST_TEXT_SIZE);
      break;
    }
    case IP_ST_SETUP_CALL: SetupCall(m); break;
    case IP_ST_CONTROL_BY_SIM:
      if (!Save(gs_st_AppiControlBySimInd, m)) return;
      // Without a valid text the pop-up buffer keeps its old content; IF_ST_DISPLAY_ALPHA_TEXT
      // with attribute 0 tells a script whether this command brought one.
      if (AlphaValid(gs_st_AppiControlBySimInd.s_AlphaId))
        DecodeAlpha(gs_st_AppiControlBySimInd.s_AlphaId, ga_StpopupText, ST_TEXT_SIZE);
      break;
    case IP_ST_SET_UP_IDLE_MODE_TEXT: {
      if (!Save(gs_st_SetUpIdleModeTextInd, m)) return;
      const t_stk_AppiIdleTextInd& s = gs_st_SetUpIdleModeTextInd;
      // An empty text without an alphabet asks for removal. Here that is just noted; the text
      // disappears when a script runs TASK_ST_REMOVE_IDLE_TEXT.
      if (s.s_Text.v_Alphabet == STK_ALPHABET_NONE && s.s_Text.a_Text[0] == 0) {
        gv_StRemoveIdleText = true;
        break;
      }
      gv_CommandNumber = s.v_CommandNumber, gv_IconId = s.v_IconId, gv_TypeofCommand = 0x28;
      // A text that cannot be read leaves the old one.
      char t[ST_IDLE_TEXT_SIZE];
      if (!st1_DecodeText(reinterpret_cast<const u8*>(s.s_Text.a_Text), STK_TEXT_LONG, s.s_Text.v_Alphabet, t,
                          sizeof t)) {
        gv_StRefused = 1;
        break;
      }
      // A new text cancels a removal that was asked for but not yet carried out.
      gv_StRemoveIdleText = false;
      std::memcpy(ga_StIdleText, t, sizeof t);
      break;
    }
    case IP_ST_REPORT:
      if (Save(gs_st_AppiReportInd, m)) gv_TypeofReport = gs_st_AppiReportInd.v_Result;
      break;
    case IP_ST_LAUNCH_BROWSER: {
      if (!Save(gs_st_AppiLaunchBrowserInd, m)) return;
      const t_stk_AppiLaunchBrowserInd& s = gs_st_AppiLaunchBrowserInd;
      gv_Alphabet = s.s_AlphaId.v_Alphabet, gv_IconId = s.v_IconId, gv_CommandNumber = s.v_CommandNumber;
      // Bearer, gateway and address are copied as raw bytes at full array size; nothing is decoded
      // or terminated here.
      std::memcpy(ga_st_browser_bearer, s.a_Bearer, sizeof ga_st_browser_bearer);
      gv_st_LaunchCondition = s.v_LaunchCondition;
      std::memcpy(ga_st_gateway_identity, s.a_GatewayIdentity, sizeof ga_st_gateway_identity);
      std::memcpy(ga_st_browser_url, s.a_Url, sizeof ga_st_browser_url);
      break;
    }
    case IP_ST_LAUNCH_BROWSER_COMMAND_NUMBER:
      if (BusyNumber(m)) break;
      if (Save(gs_st_AppiLaunchBrowserInd, m)) gv_CommandNumber = gs_st_AppiLaunchBrowserInd.v_CommandNumber;
      break;
    default: break;  // disconnect, abort, language: nothing
  }
}

namespace {
// The current edit-buffer entry's UTF-8 characters.
u16 EntryChars() {
  // Counts characters, not bytes, because the command's minimum is compared with it: an "é" of two
  // bytes counts as 1. A missing entry counts as 0.
  const char* t = lk3_3ReadEditBuffer();
  return t == nullptr ? 0 : GetNbUTF8Char(reinterpret_cast<const utf8*>(t), static_cast<u16>(std::strlen(t)));
}

bool OperatorTextTwice() {
  const t_upv_LongTextString& t = gs_st_AppiDisplayTextInd.s_Text;
  if (t.v_Alphabet != UPV_ALPHABET_UCS2 || std::memcmp(t.a_Text, k_OperatorText, sizeof k_OperatorText) != 0)
    return false;
  // Asking has an effect: the first match returns false and leaves the count at 1, the second
  // returns true and resets it, the third starts over. Ask once per command. Another text in
  // between does not reset the count, but END SESSION does.
  if (++gv_DisplayTextPass_count < 2) return false;
  gv_DisplayTextPass_count = 0;
  return true;
}
}  // namespace

// Most conditions just compare, but IF_ST_SETUP_CONFIRMATION, IF_ST_TERM_BY_END,
// IF_ST_REFRESH_EMPTY_MENU and IF_ST_OPERATOR_TEXT_TWICE change state, so how often and in what
// order a script asks them matters.
bool st0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 a3 = pp_Mcc->v_attrib3;
  // Attribute 0 asks whether the bit is clear, any other value whether it is set. Both sides are
  // reduced to bool first, so the bit's position does not matter.
  auto Bit = [a3](u16 vp_Mask) { return ((gv_StFlag & vp_Mask) != 0) == (a3 != 0); };
  switch (pp_Mcc->v_attrib2) {
    case IF_ST_PRIO: return gs_st_AppiDisplayTextInd.v_Priority == a3;
    case IF_ST_CMD_IN_PROGRESS: return Bit(ST_FLAG_COMMAND);
    case IF_ST_PROACTIVE_NEXT: return gv_ProactiveNext == a3;
    case IF_ST_HIDE_ENTRY: return gs_st_AppiGetInputInd.v_HideEntry == a3;
    // True if any of the three alphabets in use matches, so two different attribute values can
    // both be true for one GET INPUT.
    case IF_ST_ALPHABET: return a3 == gv_Alphabet || a3 == gv_DefaultAlphabet || a3 == gv_ResponseAlphabet;
    case IF_ST_DEFAULT_ALPHABET: return gs_st_AppiGetInputInd.s_DefaultText.v_Alphabet == a3;
    case IF_ST_RESPONSE_FORMAT: return gv_ResponseFormat == a3;
    case IF_ST_CLEAR: return gs_st_AppiDisplayTextInd.v_Clear == a3;
    case IF_ST_MENU_STK_ACTIVATED: return Bit(ST_FLAG_MENU_BY_USER);
    case IF_ST_SESSION_ACTIVE: return Bit(ST_FLAG_SESSION);
    case IF_ST_TONE: return gs_st_AppiPlayToneInd.v_Tone == a3;
    case IF_ST_BUZZER_TONE: return Bit(ST_FLAG_BUZZER);
    case IF_ST_PLAY_TONE_IN_PROGRESS: return Bit(ST_FLAG_TONE);
    case IF_ST_DURATION: return gs_st_AppiPlayToneInd.v_Duration == a3;
    case IF_ST_DISPLAY_ALPHA_TEXT:
      // Attribute 0 asks about the text of the control by SIM, any other value about that of the
      // notification.
      if (a3 == 0) return AlphaValid(gs_st_AppiControlBySimInd.s_AlphaId);
      return AlphaValid(gs_st_AppiNotificationInd.s_AlphaId);
    case IF_ST_SETUP_TYPE_OF_COMMAND: return gs_st_AppiSetupCallInd.v_TypeOfCommand == a3;
    case IF_ST_SETUP_CONFIRMATION:
      // Noted whatever attribute is asked for, so the flag is set even when the condition itself
      // turns out false.
      if (gs_st_AppiSetupCallInd.v_Confirmation != 0) gv_InDTMF = 1;
      return gs_st_AppiSetupCallInd.v_Confirmation == a3;
    case IF_ST_ALPHAID1_VALID: return AlphaValid(gs_st_AppiSetupCallInd.s_AlphaId1) == (a3 != 0);
    case IF_ST_ALPHAID2_VALID: {
      const t_upv_AlphaId& a = gs_st_AppiSetupCallInd.s_AlphaId2;
      // A second text that is present is judged by its own content. When it is absent, ga_AlphaId2
      // decides, which SetupCall may have filled from the first text.
      const bool v = a.v_Presence != 0 ? AlphaValid(a) : ga_AlphaId2[0] != 0;
      return v == (a3 != 0);
    }
    case IF_ST_DISPLAY_TEXT_IMMED: return gs_st_AppiDisplayTextInd.v_ImmediateResponse == a3;
    case IF_ST_REFRESH_TYPE: return gv_RefreshType == a3;
    case IF_ST_FOLDER_CLOSED: return FolderCloseId == a3;
    case IF_ST_SETUP_MENU: return Bit(ST_FLAG_SETUP_MENU);
    case IF_ST_TYPE_OF_COMMAND: return gv_TypeofCommand == a3;
    case IF_ST_CALL_PRESENT: return InCall() == (a3 != 0);
    case IF_ST_ALPHAID_PRESENT: return gs_st_AppiNotificationInd.s_AlphaId.v_Presence != 0;
    case IF_ST_DISPLAY_REPORT: {
      const t_upv_AlphaId& a = gs_st_AppiControlBySimInd.s_AlphaId;
      // Only a text that is present but empty suppresses the report: an absent text and a usable
      // one both give true for a nonzero attribute.
      return !(a.v_Presence != 0 && !AlphaValid(a)) == (a3 != 0);
    }
    case IF_ST_MENU_STK_IN_CALL: return Bit(ST_FLAG_MENU_IN_CALL);
    case IF_ST_TYPE_OF_REPORT: return gv_TypeofReport == a3;
    case IF_ST_INKEY_SHORT: return (EntryChars() == 0) == (a3 != 0);
    case IF_ST_INPUT_SHORT: return (EntryChars() < gs_st_AppiGetInputInd.v_MinLength) == (a3 != 0);
    case IF_ST_TERM_BY_END: {
      const bool v = gv_StTermByEnd == 1;
      // Reading uses the flag up, so a second question gives the opposite answer until
      // TASK_ST_SET_TERM_BY_END runs again.
      if (v) gv_StTermByEnd = 0;
      return v == (a3 != 0);
    }
    case IF_ST_STK_ACTIVE: return (gv_StFlag & ST_FLAG_SESSION) != 0;
    case IF_ST_PLAY_TONE_ALPHAID_PRESENT: return (ga_StPromptText[0] != 0) == (a3 != 0);
    case IF_ST_START_NOCALL: return Bit(ST_FLAG_START_NO_CALL);
    case IF_ST_START_IN_IDLE: return Bit(ST_FLAG_START_IDLE);
    case IF_ST_STORED_CONTEXT: return lk6_3IsContextStored(1) == (a3 != 0);
    case IF_ST_START_INCALL: return Bit(ST_FLAG_START_IN_CALL);
    case IF_ST_RESPONSE_ALPHABET: return gv_ResponseAlphabet == a3;
    case IF_ST_TOOLKIT_USABLE: return ((gv_StFlag & ST_FLAG_SETUP_MENU) != 0 && gv_sat_presence) == (a3 != 0);
    case FL_ST_REMOVE_MENU: return Bit(ST_FLAG_MENU_REMOVED);
    case IF_ST_REMOVE_IDLE_TEXT: return gv_StRemoveIdleText == (a3 != 0);
    case IF_ST_QUIET_VIBRATE: return mmi_quiet_mode_onoff != 0 && mmi_quiet_mode_vibmute == 0;
    case IF_ST_QUIET_SILENT: return mmi_quiet_mode_onoff != 0 && mmi_quiet_mode_vibmute != 0;
    case IF_ST_NEW_SETUP_MENU: return Bit(ST_FLAG_NEW_SETUP_MENU);
    case IF_ST_INCALL_SECOND_ITEM:
      // Rows count from 0, so 1 is the second item. The title is compared in its decoded form and
      // must match exactly.
      return (InCall() && std::strcmp(ga_StSubPromptLabel, k_InCallTitle) == 0 && gs_SelectMenu.v_SelectedItem == 1) ==
             (a3 != 0);
    // Types are compared in pairs 0/1, 2/3 and 4/5: type 3 matches attribute 2 or 3, since both
    // halve to 1. A type above 5 matches nothing.
    case IF_ST_SETUP_CALL_TYPE: return gv_SetupCallType / 2 == a3 / 2 && gv_SetupCallType <= 5;
    case IF_ST_REFRESH_EMPTY_MENU: {
      const bool v = gv_Refresh_Done && ga_StPromptLabel[0] == 0;
      // When the condition does not hold, the mark of the finished refresh is dropped, so a menu
      // removed later is not mistaken for one emptied by the refresh. When it holds, the mark
      // stays.
      if (!v) gv_Refresh_Done = false;
      return v == (a3 != 0);
    }
    case IF_ST_OPERATOR_TEXT_TWICE: return OperatorTextTwice() == (a3 != 0);
    case IF_ST_COMMAND_REFUSED: return (gv_StRefused != 0) == (a3 != 0);
    case IF_ST_CALL_IN_STATE: return cal4_3IsCallInState(static_cast<u8>(a3));
    case IF_ST_NO_RESPONSE_TIMEOUT:
      // The timer number means something only if the current message is a timer's, hence the test
      // of v_IsTimer first.
      return (s_mes.v_IsTimer && s_mes.v_TimerID == lk_TimerId(TIMER_STK_NO_RESP)) == (a3 != 0);
    default: return false;
  }
}

namespace {
// a3 chooses the list (0 the main menu, else the selection list) and a4 the row: 1 takes the
// highlighted row, any other value the first.
void SetIndex(u16 a3, u16 a4) {
  if (a3 == 0) {
    u16 i = 0;
    if (a4 == 1) i = gs_SetupMenu.v_SelectedItem;
    // Covers the empty list too: row 0 is not below a count of 0, so the earlier choice and
    // identifier stay unchanged.
    if (i >= gv_SetupMenuListCount) return;
    // Remembered so that TASK_ST_CREATE_MENU_LIST can reopen the main menu on the same row.
    gv_SetupMenuItemCount = static_cast<u8>(i);
    gs_st_SetupItem = gs_SetupMenuList[i];
    gv_ItemIdentifier = gs_st_SetupItem.v_ItemIdentifier;
    return;
  }
  u16 i = 0;
  if (a4 == 1) i = gs_SelectMenu.v_SelectedItem;
  if (i >= gv_SelectItemListCount) return;
  gv_SelectItemCount = static_cast<u8>(i);
  gs_st_SelectItem = gs_SelectItemList[i];
  gv_ItemIdentifier = gs_st_SelectItem.v_ItemIdentifier;
}

void WriteEditBuffer(u16 a3, u16 a4) {
  // a3 = 0 prepares an answer editor, 5 refreshes the call text without touching the edit buffer,
  // and any other value loads the main menu's title.
  if (a3 == 0) {
    lk3_0InitEditBuffer();
    if (a4 == 0) {
      // The one-key editor: INTEGER1 is the greatest and INTEGER2 the least number of characters,
      // so exactly one is wanted.
      lk3_7WriteInteger(INTEGER1, 1);
      lk3_7WriteInteger(INTEGER2, 1);
      return;
    }
    const t_stk_AppiGetInputInd& s = gs_st_AppiGetInputInd;
    char d[3 * STK_TEXT_SHORT + 1];
    // The result can be ignored, as st0_3ip has decoded the same text with the same size and
    // refused the command if that failed.
    st1_DecodeText(s.s_DefaultText.a_Text, STK_TEXT_SHORT, s.s_DefaultText.v_Alphabet, d, sizeof d);
    lk3_2WriteEditBuffer(d);
    // The editor takes no more than the answer keeps.
    lk3_7WriteInteger(INTEGER1, st1_InputCap(s.v_MaxLength, s.v_ResponseAlphabet == UPV_ALPHABET_UCS2));
    lk3_7WriteInteger(INTEGER2, s.v_MinLength);
    return;
  }
  if (a3 == 5) {
    if (AlphaValid(gs_st_AppiSetupCallInd.s_AlphaId2))
      DecodeAlpha(gs_st_AppiSetupCallInd.s_AlphaId2, ga_AlphaId2, sizeof ga_AlphaId2);
    return;
  }
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(ga_StPromptLabel);
}

// Main light by the settings when the display is off or dimmed.
void Mainlight() {
  if (v_din_LcdState != 0 && din0_11LcdlightState() != 2) return;
  constexpr u32 ka_Active[] = {10000, 30000, 60000, 180000, 600000};
  constexpr u32 ka_Dim[] = {0, 5000, 30000, 60000, 180000};
  t_hen_MobiCycActiveMainlightReq r{};
  // A setting outside the table uses a middle entry: gv_backlight 1 gives 30000, while 7 gives
  // 60000 like setting 2.
  r.v_MainlightActiveTime = gv_backlight < 5 ? ka_Active[gv_backlight] : ka_Active[2];
  r.v_MainlightPassiveTime = 0;
  r.v_MainlightLoop = 1;
  // An open editor is tested before the battery, so it keeps the configured active time even when
  // the battery is low.
  if (gs_Editor.v_Started) {
    r.v_MainlightDimTime = 60000;
  } else if (hen7_73GetLowBattLevelState() && !env_DeviceFlag(ENV_DEVICE_CHARGER)) {
    r.v_MainlightDimTime = 60000;
    // On a low battery without a charger the configured active time is overridden with 0 and only
    // the dim time remains.
    r.v_MainlightActiveTime = 0;
  } else {
    r.v_MainlightDimTime = gv_dim < 5 ? ka_Dim[gv_dim] : ka_Dim[1];
  }
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CYC), MOBI_CYC_ACTIVE_MAINLIGHT_REQ, r);
}

// First word of a settings block (0 when the block is missing).
u32 BlockWord(u16 vp_Block) {
  // Reads four bytes, highest first, so the named block must be at least that long.
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p) : 0;
}
u8 BlockByte(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? p[0] : 0;
}

// The message alert melody at the ring volume, and the ring melody at the
// ring-volume setting.
void SmsTone() {
  // The volume is three bits from bit 17 up: a word of 0x000A0000 gives 5. Missing blocks read as
  // 0, which means melody 107 at volume 0.
  hmel1_20SendStartMessage(static_cast<u8>(BlockByte(0x0F5D) + 107), static_cast<u8>(BlockWord(0x0F01) >> 17 & 0x7),
                           5, 0, 0, 0);
}
void RingTone() {
  const u8* v = set1_0read_eeprom(SET_ITEM_RING_VOLUME);
  // The melody is the top six bits of the word: 0x14000000 gives 5. A missing volume setting plays
  // at 0.
  hmel1_20SendStartMessage(static_cast<u8>(BlockWord(0x0F01) >> 26 & 0x3F), v != nullptr ? v[0] : 0, 5, 0, 0, 0);
}

// The stored screen waiting in the given user wait goes.
void DiscardUserWait(u16 vp_Wait) {
  // The lookup returns 0 when no screen waits there. Otherwise its result names the one context to
  // clear.
  const u8 l = lk6_IsUserWaitStored(CT_BY_CALL, vp_Wait);
  if (l != 0) lk6_ClearOneContext(CT_BY_CALL, l);
}

// The sending band: the command text in font 3 on white at the foot of the
// screen, its start when wider than the band.
void SendingBand() {
  // The band covers rows 94 to 127 across the full 128 columns; the text is inset by 4 and 8
  // pixels, leaving it 120 by 18.
  enum : s16 { X = 0, Y = 94, W = 128, H = 34 };
  dsc0_FillBox(X, Y, W, H, 0xFFFF, 0, 0);
  t_dsc0_TextStyle s{};
  s.size = 3;
  s.wrap = 0;
  const u16 n = static_cast<u16>(std::strlen(ga_StPromptText));
  dsc0_DisplayString(X + 4, Y + 8, W - 8, H - 8, s, reinterpret_cast<const u8*>(ga_StPromptText), 0, n);
  // The whole band is marked for redraw, not just the text, because the white box has changed all
  // of it.
  lk4_9LcdInvalidate(X, Y, W, H, 0, 0);
}
}  // namespace

void st0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  switch (pp_Mcc->v_attrib2) {
    case TASK_ST_SET_FLAG:
      // a3 is a mask and may hold several bits; a4 = 1 sets them, any other value clears them.
      // Clearing 0x1000 in 0x1001 leaves 0x0001.
      gv_StFlag = static_cast<u16>(a4 == 1 ? gv_StFlag | a3 : gv_StFlag & ~a3);
      break;
    case TASK_ST_WRITE_EB: WriteEditBuffer(a3, a4); break;
    case TASK_ST_EDIT_WINDOW_HEIGHT: {
      // 20 pixels a line: four, or for the digit and hidden editors with
      // attribute 4 the lines of the GET INPUT maximum (14 a line).
      u16 lines = 4;
      // The division rounds up: a maximum of 30 gives (30 + 13) / 14 = 3 lines, or 60 pixels. The
      // clamp keeps one line for a maximum of 0 and stops at four.
      if (a4 != 0 && (a3 == ST_EDITOR_NUMBER || a3 == ST_EDITOR_PASSWORD))
        lines = static_cast<u16>(std::clamp((gs_st_AppiGetInputInd.v_MaxLength + 13) / 14, 1, 4));
      lk2_ChangeEditWindowHeight(static_cast<u8>(a3), static_cast<u16>(20 * lines));
      break;
    }
    case TASK_ST_SET_INDEX: SetIndex(a3, a4); break;
    case TASK_ST_SET_DEFAULT_PLAY_TIME:
      if (a3 == 0) lk3_7WriteVariable(a4);
      break;
    case TASK_ST_FREE_SELECTED_ITEM_LIST: st1_FreeSelectItemList(); break;
    case TASK_ST_FREE_SETUP_MENU_LIST: st1_FreeSetupMenuList(); break;
    case TASK_ST_CREATE_MENU_LIST:
      if (a3 == 0) {
        // The bit is set but not cleared here, so a list made during a call leaves an earlier mark
        // in place.
        if (!InCall()) gv_StFlag |= ST_FLAG_MENU_LIST;
        Publish(gs_SetupMenu, s_SetupMenuItems, gs_SetupMenuList, gv_SetupMenuListCount, gv_SetupMenuItemCount);
      } else {
        // Starts on the first row when no item has the default identifier. If several have it, the
        // last one wins, since the loop does not stop at a match.
        u16 vl_Current = 0;
        for (u8 i = 0; i < gv_SelectItemListCount; ++i)
          if (gs_SelectItemList[i].v_ItemIdentifier == gs_st_AppiSelectItemInd.v_DefaultItemId) vl_Current = i;
        Publish(gs_SelectMenu, s_SelectItems, gs_SelectItemList, gv_SelectItemListCount, vl_Current);
      }
      break;
    case TASK_ST_SET_STR_INPUT_SHORT: {
      // GET INKEY (0x22) has no minimum in its record and needs one character; for other commands
      // the GET INPUT minimum is shown.
      const u16 n = gv_TypeofCommand == 0x22 ? 1 : gs_st_AppiGetInputInd.v_MinLength;
      Text(TXT_ST_VALID_LENGTH, ga_StpopupText, ST_TEXT_SIZE);
      const size_t l = std::strlen(ga_StpopupText);
      char b[8];
      // The space, up to five digits of a 16-bit number and the zero take 7 bytes at most.
      const int k = std::snprintf(b, sizeof b, " %u", static_cast<unsigned>(n));
      // The number is added only if it fits with its zero, which the + 1 copies along. Otherwise
      // the pop-up text stays without it.
      if (k > 0 && l + static_cast<size_t>(k) < ST_TEXT_SIZE) std::memcpy(ga_StpopupText + l, b, static_cast<size_t>(k) + 1);
      break;
    }
    case TASK_ST_SET_TERM_BY_END: gv_StTermByEnd = 1; break;
    case TASK_ST_RESET_MAINMENU_INDEX: gv_StDefaultMainMenu_base = gv_StDefaultMainMenu_offset = 0; break;
    case TASK_ST_SET_RETURN_MAIN_MENU: gv_StReturnMainMenu = a3 != 0; break;
    case TASK_ST_CLEAR_SETUP_MENU:
      std::memset(&gs_st_AppiSetupMenuInd, 0, sizeof gs_st_AppiSetupMenuInd);
      ga_StPromptLabel[0] = 0;
      break;
    case TASK_ST_REMOVE_IDLE_TEXT:
      // Carries out the removal that an empty SET UP IDLE MODE TEXT asked for, and then withdraws
      // the request.
      ga_StIdleText[0] = 0;
      gv_StRemoveIdleText = false;
      break;
    case TASK_ST_REPEAT_TONE: gv_StRepeatTone = true; break;
    case TASK_ST_CHECK_CONTEXT:
      // In a call: the stored in-call screens of the toolkit go.
      for (u8 n = 0; InCall() && n < LK_NB_CONTEXT; ++n) {
        // Each round looks the newest toolkit screen up again, as the one before has been cleared;
        // 0 means none is left. The loop bound limits the rounds to the number of contexts.
        const u8 i = lk6_IsStateStored(CT_INCALL, LK_STATE_NEWEST_STK);
        if (i == 0) break;
        lk6_ClearOneContext(CT_INCALL, i);
      }
      break;
    case TASK_ST_VIBE_ON:
      mmi_vib_on_flag = 1;
      lk_SetVibrator(true);
      break;
    case TASK_ST_VIBE_OFF:
      mmi_vib_on_flag = 0;
      mmi_vib_counter = 0;
      lk_SetVibrator(false);
      break;
    case TASK_ST_SENDING_BAND: SendingBand(); break;
    case TASK_ST_BACKGROUND_COLOR: FillBoxColorInvalid(0, 0, 128, static_cast<s16>(a3), MainBackgroundColor); break;
    case TASK_ST_DISCARD_WAIT10: DiscardUserWait(10); break;
    case TASK_ST_DISCARD_WAIT6: DiscardUserWait(6); break;
    case TASK_ST_MAINLIGHT: Mainlight(); break;
    case TASK_ST_SMS_TONE_PLAY: SmsTone(); break;
    case TASK_ST_TONE_PLAY: RingTone(); break;
    case TASK_ST_KEYPAD_UNLOCK:
      for (u8 t : {0x0D, 0x0B, 0x14, 0x15}) RtkStopTimer(lk_TimerId(t));
      break;
    case TASK_ST_SET_IN_DTMF: gv_InDTMF = static_cast<u8>(a4); break;
    case TASK_ST_REFRESH_DONE: gv_Refresh_Done = true; break;
    default: break;
  }
}

// A toolkit session runs a PLAY TONE command: the checked melody start lets
// the indicative tones through then.
bool lk_StkPlayToneActive() { return (GetLookFlag() & LK_FLAG_STK_SESSION) != 0 && gv_TypeofCommand == 0x20; }
