// The channel list, the reception and language settings, the requests to
// the broadcast supervisor and their replies, the module's conditions and
// actions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cbint.h"
#include "hfda.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk8nav.h"
#include "look.h"
#include "rapi.h"
#include "smsscan.h"
#include "spvcbi.h"

// Carries out the script steps behind the cell-broadcast menus and talks to the broadcast
// supervisor. In each entry v_attrib2 picks the case and v_attrib3 and v_attrib4 refine it. Steps
// pass results on through the static values below, such as the chosen line, the slot being added
// and the message shown, so the step that reads a menu line must run before those using it.
// Changes to gs_CbMsgId are made in memory first; separate steps write them to the parameter block
// or send the active identifiers to the supervisor.
t_hee_settings_smscb_msgid_element gs_CbMsgId[CB_NB_CHANNELS];
// The mask as action 12 found it; cb1_ToggleLanguage writes it back for entry 100.
u16 gv_CbLangBackup;

namespace {

enum : u8 { RP_CNF = 1, RP_ERR = 2 };
enum : u8 { OP_ADD = 0, OP_DELETE = 1, OP_ENABLE = 2, OP_DISABLE = 3, OP_EDIT = 4 };
enum : u16 { TX_NEW_CB = 253, TX_ALL = 240, TX_ENABLE = 3478, TX_DISABLE = 3477, TX_DELETE_CHANNEL = 246, TX_EDIT = 2728,
             TX_ADD_CHANNEL = 247 };
enum : u8 { LINE = 19, LINES = CB_NB_CHANNELS + 1, ICON_CHECKED = 27, ICON_CLEAR = 28 };
enum : u8 { CUT_MAX = 60 };
enum : u16 { SK_OPTIONS = 5, SK_BACK = 14 };
// The supervisor's request sizes.
enum : u16 { FILTER_SIZE = 16, SAVE_FILTER_SIZE = 60 };

// Language of the data coding scheme to its mask bit (0: the "All" bit).
constexpr u8 k_LangBit[9] = {6, 1, 4, 5, 7, 2, 0, 0, 3};

u8 s_CbIndexAdded = CB_NONE;          // the slot of the channel being added
u8 gv_CbSelectedChannel;              // line of the channel menu (0 "All")
u8 s_AllSelected;                     // the line "All" was chosen
u8 s_Operation;                       // the chosen line of the option menu
// The option menu's lines differ from channel to channel, so the operation is looked up here and
// not taken from the line number.
u8 s_OptionOps[4];                    // the option menu's operations by line
u8 s_NbOptions;
u8 s_SelectedMsg = CB_NONE;           // element of the message shown
u8 s_ShownList;                       // 2 saved, 3 received
t_hee_settings_smscb_msgid_element gs_TempChannel, gs_TempChannelEdit_Backup;
u8 s_EditIndex = CB_NONE;

char s_Lines[LINES][LINE];
// Shared by all lists of this module: publishing one replaces the lines of the one before.
t_LookListItem s_Items[CB_SAVED];
t_LookList s_List;
char s_MsgLines[CB_SAVED][LINE + 8];
char s_CutList[SMS_CUT_LIST_SIZE];
const char* s_Cut[CUT_MAX];
u8 s_NbCut;
char s_Title[40];

// Slots from this index on stay in the array but are left out of the searches, counts and menus.
u8 Max() { return std::min<u8>(gv_NbMaxMsgIdinSIM, CB_NB_CHANNELS); }
bool Used(u8 i) { return gs_CbMsgId[i].v_Id != CB_EMPTY_ID; }

u8* Block(u16 vp_Block) { return hfd2_30ReadBlockNameInRamImage(vp_Block); }

const char* Buffer() {
  // Reads the first entry and turns a missing one into an empty text, so callers need no null
  // check.
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "";
}

void ToEditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

// The highlighted line of the current menu.
u8 MenuSlot() {
  const u8 s = lk_MenuSet();
  const u8 l = CurrentMenu < LK_MENU_LEVELS ? CurrentMenu : 0;
  return static_cast<u8>(ScrollDspIndex[s][l] + MenuId[s][l]);
}

// A typed identifier: decimal digits only, below 65535.
bool TypedId(const char* pp_Text, u16* pp_Id) {
  // Five digits at most keep v far from overflow. 65535 is refused further down because it marks a
  // free slot. On failure *pp_Id is not written.
  if (pp_Text[0] == 0 || std::strlen(pp_Text) > 5) return false;
  u32 v = 0;
  for (const char* p = pp_Text; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<u32>(*p - '0');
  }
  if (v >= CB_EMPTY_ID) return false;
  *pp_Id = static_cast<u16>(v);
  return true;
}

void TitleFromBuffer(u8* pp_Title) {
  std::memset(pp_Title, 0, CB_TITLE);
  const char* t = Buffer();
  size_t n = std::strlen(t);
  // Whole UTF-8 characters, one zero kept.
  if (n > CB_TITLE - 1) {
    // With 15 bytes kept and a two-byte character starting at byte 14, the cut falls inside it, so
    // only 14 bytes are copied.
    n = CB_TITLE - 1;
    while (n > 0 && (static_cast<u8>(t[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(pp_Title, t, n);
}

void Publish(u16 n) {
  // The framework gets a pointer to the list, so the list and its texts have to outlive this call
  // and are static.
  s_List = {n, 0, s_Items};
  lk3_9WritePointer(&s_List);
}

void ChannelLines() {
  const t_hee_settings_smscb_flags f = cb1_Flags();
  std::snprintf(s_Lines[0], LINE, "%c %s", f.v_sms_cb_flag_allch != 0 ? '*' : ' ', lk_get_text(TX_ALL));
  for (u8 i = 0; i < CB_NB_CHANNELS; ++i) {
    // The text goes to the line of the slot, not of the menu; ChannelList only points to these
    // lines, so action 0 must run before the list is published.
    char* l = s_Lines[i + 1];
    l[0] = 0;
    if (i >= Max() || !Used(i)) continue;
    const t_hee_settings_smscb_msgid_element& c = gs_CbMsgId[i];
    const char m = c.v_ActiveFlag == 1 ? '*' : ' ';
    // Mark, blank, 16 title bytes and the zero fill the 19 bytes of a line exactly.
    if (c.v_Title[0] != 0) std::snprintf(l, LINE, "%c %.16s", m, reinterpret_cast<const char*>(c.v_Title));
    else std::snprintf(l, LINE, "%c %u", m, static_cast<unsigned>(c.v_Id));
  }
}

void ChannelList() {
  u16 n = 1;
  s_Items[0] = {0, s_Lines[0]};
  for (u8 i = 0; i < Max(); ++i)
    if (Used(i)) s_Items[n] = {0, s_Lines[i + 1]}, ++n;
  Publish(n);
}

// The channel slot of a channel-menu line (the used slots in order).
u8 SlotOfLine(u8 vp_Line) {
  if (vp_Line == 0) return CB_NONE;
  u8 seen = 0;
  for (u8 i = 0; i < Max(); ++i)
    if (Used(i) && ++seen == vp_Line) return i;
  return CB_NONE;
}

void OptionMenu() {
  const u8 slot = SlotOfLine(gv_CbSelectedChannel);
  const bool active = gv_CbSelectedChannel == 0 ? cb1_Flags().v_sms_cb_flag_allch != 0
                                                 : slot != CB_NONE && gs_CbMsgId[slot].v_ActiveFlag == 1;
  s_NbOptions = 0;
  auto add = [](u8 op, u16 text) {
    s_Items[s_NbOptions] = {0, lk_get_text(text)};
    s_OptionOps[s_NbOptions++] = op;
  };
  add(active ? OP_DISABLE : OP_ENABLE, active ? TX_DISABLE : TX_ENABLE);
  if (slot != CB_NONE) {
    add(OP_DELETE, TX_DELETE_CHANNEL);
    add(OP_EDIT, TX_EDIT);
  }
  if (cb2_4CbmiList_get_nb_total() < Max()) add(OP_ADD, TX_ADD_CHANNEL);
  Publish(s_NbOptions);
}

const t_hee_smscb_recv_msgs_element* ListOf(u8 vp_Which, u8* pp_N) {
  *pp_N = vp_Which == 2 ? u8{CB_SAVED} : u8{CB_RECV};
  return vp_Which == 2 ? gs_SavedCbMsg.a_Msg : gs_RecvCbMsg;
}

void ChannelName(char* pp_Out, size_t vp_Size, u16 vp_Id, const char* pp_Format) {
  const u8 i = cb2_2CbmiList_get_index(vp_Id);
  // pp_Format must take the identifier first and then the title, as in "[%u] %.16s"; a channel
  // that is unknown or has no title shows the bare number.
  if (i != CB_NONE && gs_CbMsgId[i].v_Title[0] != 0)
    std::snprintf(pp_Out, vp_Size, pp_Format, static_cast<unsigned>(vp_Id),
                  reinterpret_cast<const char*>(gs_CbMsgId[i].v_Title));
  else
    std::snprintf(pp_Out, vp_Size, "%u", static_cast<unsigned>(vp_Id));
}

void MessageList(u8 vp_Which) {
  u8 n;
  const t_hee_smscb_recv_msgs_element* l = ListOf(vp_Which, &n);
  s_ShownList = vp_Which;
  const u16 total = cb2_104CbMsgList_get_nb_total(l, n);
  for (u16 k = 0; k < total && k < CB_SAVED; ++k) {
    // Line k stands for complete message k, and SelectedElement uses the same lookup to get from
    // the line back to the element.
    const u8 e = cb2_107CbMsgList_get_index(l, n, k);
    ChannelName(s_MsgLines[k], sizeof s_MsgLines[k], e < n ? l[e].v_Id : 0, "[%u] %.16s");
    s_Items[k] = {0, s_MsgLines[k]};
  }
  Publish(std::min<u16>(total, CB_SAVED));
}

u8 SelectedElement(u8 vp_Which) {
  u8 n;
  const t_hee_smscb_recv_msgs_element* l = ListOf(vp_Which, &n);
  return cb2_107CbMsgList_get_index(l, n, MenuSlot());
}

// Numbers (three digits or more, a "+" in front kept), e-mail addresses,
// URLs of the message shown, without its end mark.
void CutAddresses() {
  s_NbCut = 0;
  char t[SMS_CUT_TEXT_MAX + 1];
  std::snprintf(t, sizeof t, "%s", Buffer());
  const size_t len = std::strlen(t);
  // The last nine bytes are left out of the search; a text of nine bytes or fewer leaves nothing
  // to find.
  t[len > 9 ? len - 9 : 0] = 0;
  // Static, as are the two lists further down, because s_Cut keeps pointers into them after the
  // return.
  static char numbers[SMS_CUT_NUM_MAX][SMS_CUT_NUM_LEN + 1];
  u8 nn = 0;
  for (size_t i = 0; t[i] != 0 && nn < SMS_CUT_NUM_MAX;) {
    const bool plus = t[i] == '+' && t[i + 1] >= '0' && t[i + 1] <= '9';
    size_t j = plus ? i + 1 : i;
    const size_t from = j;
    while (t[j] >= '0' && t[j] <= '9') ++j;
    // The plus is not counted as a digit: in "+49123 or 12" the first is kept with its plus and
    // "12" is passed over.
    if (j - from >= 3) {
      const size_t n = std::min<size_t>(j - i, SMS_CUT_NUM_LEN);
      std::memcpy(numbers[nn], t + i, n);
      numbers[nn][n] = 0;
      s_Cut[s_NbCut++] = numbers[nn++];
    }
    // Goes on behind the digits just read, or one character further, so the loop always advances.
    i = j > i ? j : i + 1;
  }
  static char emails[SMS_CUT_LIST_SIZE];
  const u8 ne = sms5_07ExtractEmail(t, emails);
  for (u8 k = 0; k < ne && s_NbCut < CUT_MAX; ++k)
    if (const char* s = sms5_08GetCutURL(k, emails)) s_Cut[s_NbCut++] = s;
  const u8 nu = sms5_07ExtractUrl(t, s_CutList);
  for (u8 k = 0; k < nu && s_NbCut < CUT_MAX; ++k)
    if (const char* s = sms5_08GetCutURL(k, s_CutList)) s_Cut[s_NbCut++] = s;
  for (u8 k = 0; k < s_NbCut; ++k) s_Items[k] = {0, s_Cut[k]};
  Publish(s_NbCut);
}

void SendSpb(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  if (pp_Msg != nullptr) rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPB, 0, vp_Op, pp_Msg);
}

void SaveFilter(u8 vp_List) {
  auto* m = rtk_NewMsg<t_spb_AppiSaveFilterReq>(SAVE_FILTER_SIZE);
  if (m == nullptr) return;
  m->v_FilterList = vp_List;
  // Stands for no local code and stays so if the edit buffer holds no valid identifier.
  m->s_LocalCode.v_MsgId = CB_EMPTY_ID;
  if (vp_List == SPB_LIST_LOCAL) {
    u16 id;
    if (TypedId(Buffer(), &id)) m->s_LocalCode.v_MsgId = id;
  } else {
    u8 n = 0;
    for (u8 i = 0; i < Max(); ++i)
      if (Used(i) && gs_CbMsgId[i].v_ActiveFlag == 1) m->s_MsgIdList.a_MsgId[n++] = gs_CbMsgId[i].v_Id;
    m->s_MsgIdList.v_NbMsgId = n;
  }
  SendSpb(APPI_CB_SAVE_FILTER_REQ, &m->s_Header.s_FsmHeader);
}

}  // namespace

// ---------------------------------------------------------------- settings

const u8* cb1_2read_eeprom(u8 vp_Item) {
  switch (vp_Item) {
    case CB_ITEM_CHANNELS: return Block(CB_BLOCK_CHANNELS);
    case CB_ITEM_SAVED: return Block(CB_BLOCK_SAVED);
    // The flags block starts with the two-byte language mask, followed by the reception switch at
    // 2 and the "All" flag at 3.
    case CB_ITEM_ALLCH: { const u8* p = Block(CB_BLOCK_FLAGS); return p != nullptr ? p + 3 : nullptr; }
    case CB_ITEM_ONOFF: { const u8* p = Block(CB_BLOCK_FLAGS); return p != nullptr ? p + 2 : nullptr; }
    default: return Block(CB_BLOCK_FLAGS);
  }
}

t_hee_settings_smscb_flags cb1_Flags() {
  // Without the block all flags read as zero, and a zero language mask accepts every language.
  t_hee_settings_smscb_flags f{};
  if (const u8* p = Block(CB_BLOCK_FLAGS)) std::memcpy(&f, p, sizeof f);
  return f;
}

void cb1_3write_eeprom(u8 vp_Item, const void* pp_Data) {
  if (pp_Data == nullptr) return;
  const u16 block = vp_Item == CB_ITEM_CHANNELS ? u16{CB_BLOCK_CHANNELS}
                    : vp_Item == CB_ITEM_SAVED  ? u16{CB_BLOCK_SAVED}
                                                : u16{CB_BLOCK_FLAGS};
  u8* p = Block(block);
  if (p == nullptr) return;
  // Changes the RAM image in place, each item at its own offset, so writing one flag leaves the
  // others in the block alone. pp_Data must hold as many bytes as the item has.
  switch (vp_Item) {
    case CB_ITEM_LANG: std::memcpy(p, pp_Data, 2); break;
    case CB_ITEM_ALLCH: p[3] = *static_cast<const u8*>(pp_Data); break;
    case CB_ITEM_ONOFF: p[2] = *static_cast<const u8*>(pp_Data); break;
    case CB_ITEM_FLAGS: std::memcpy(p, pp_Data, sizeof(t_hee_settings_smscb_flags)); break;
    case CB_ITEM_CHANNELS: std::memcpy(p, pp_Data, sizeof gs_CbMsgId); break;
    case CB_ITEM_SAVED: std::memcpy(p, pp_Data, sizeof(t_hee_smscb_recv_msgs)); break;
    default: return;
  }
  hfd2_31SaveBlockNameInRamImage(block, p);
}

bool cb1_CheckLanguage(u8 vp_Language) {
  if (vp_Language == UPV_NO_LANGUAGE) return true;
  const u16 m = cb1_Flags().v_sms_cb_flag_lang;
  // Both an empty and a full mask mean no restriction.
  if (m == 0 || m == 0xFFFF) return true;
  // Languages without a table entry pass only a mask that accepts all.
  if (vp_Language >= sizeof k_LangBit) return false;
  // The bits follow the menu's order, not the coding's. Mask 0x02 accepts language 1 (bit 1) but
  // refuses language 0 (bit 6).
  return (m >> k_LangBit[vp_Language] & 1) != 0;
}

void cb1_ToggleLanguage(u8 vp_Entry) {
  u16 m = cb1_Flags().v_sms_cb_flag_lang;
  if (vp_Entry == 100) {
    m = gv_CbLangBackup;
  } else if (vp_Entry < 8) {
    const u16 bit = static_cast<u16>(1u << vp_Entry);
    if ((m & bit) != 0) {
      // Switching one language off also clears "All" in bit 0: 0xFFFF without entry 3 becomes
      // 0xFFF6. Switching "All" off clears the whole mask.
      m = vp_Entry == 0 ? u16{0} : static_cast<u16>(m & ~bit & ~1u);
    } else {
      m = vp_Entry == 0 ? u16{0xFFFF} : static_cast<u16>(m | bit);
      // When the last single language is added, "All" follows: 0x7E with entry 7 gives 0xFE and
      // becomes 0xFFFF.
      if ((m & 0xFF) == 0xFE) m = 0xFFFF;
    }
  }
  cb1_3write_eeprom(CB_ITEM_LANG, &m);
}

// ---------------------------------------------------------------- channel list

void cb2_6CbmiList_init() {
  for (t_hee_settings_smscb_msgid_element& c : gs_CbMsgId) {
    std::memset(&c, 0, sizeof c);
    c.v_Id = CB_EMPTY_ID;
  }
}

u8 cb2_0CbmiList_get_empty() {
  for (u8 i = 0; i < Max(); ++i)
    if (!Used(i)) return i;
  return CB_NONE;
}

u8 cb2_1CbmiList_get_disabled() {
  for (u8 i = 0; i < Max(); ++i)
    if (Used(i) && gs_CbMsgId[i].v_ActiveFlag == 0) return i;
  return CB_NONE;
}

u8 cb2_2CbmiList_get_index(u16 vp_Id) {
  for (u8 i = 0; i < Max(); ++i)
    if (Used(i) && gs_CbMsgId[i].v_Id == vp_Id) return i;
  return CB_NONE;
}

u8 cb2_3CbmiList_get_nb_enabled() {
  u8 n = 0;
  for (u8 i = 0; i < Max(); ++i) n = static_cast<u8>(n + (Used(i) && gs_CbMsgId[i].v_ActiveFlag == 1));
  return n;
}

u8 cb2_4CbmiList_get_nb_total() {
  u8 n = 0;
  for (u8 i = 0; i < Max(); ++i) n = static_cast<u8>(n + Used(i));
  return n;
}

u8 cb2_5CbmiList_add_from_sim(u16 vp_Id) {
  u8 i = cb2_2CbmiList_get_index(vp_Id);
  if (i != CB_NONE) {
    // A known channel is only switched on and keeps its title.
    gs_CbMsgId[i].v_ActiveFlag = 1;
    return i;
  }
  i = cb2_0CbmiList_get_empty();
  // With no free slot an inactive channel gives way and its title is lost; if all are active,
  // CB_NONE is returned and the identifier is not taken.
  if (i == CB_NONE) i = cb2_1CbmiList_get_disabled();
  if (i != CB_NONE) cb2_8CbmiList_IndexingSetAll(i, vp_Id, 1, nullptr);
  return i;
}

// An unknown identifier gives CB_NONE, which the range check in the deletion turns into no action.
void cb2_7CbmiList_del(u16 vp_Id) { cb2_9CbmiList_IndexingDel(cb2_2CbmiList_get_index(vp_Id)); }

void cb2_8CbmiList_IndexingSetAll(u8 vp_Index, u16 vp_Id, u16 vp_Flag, const u8* pp_Title) {
  if (vp_Index >= CB_NB_CHANNELS) return;
  gs_CbMsgId[vp_Index].v_Id = vp_Id;
  gs_CbMsgId[vp_Index].v_ActiveFlag = vp_Flag;
  cb2_12CbmiList_IndexingSet_title(vp_Index, pp_Title);
}

void cb2_9CbmiList_IndexingDel(u8 vp_Index) {
  if (vp_Index >= CB_NB_CHANNELS) return;
  std::memset(&gs_CbMsgId[vp_Index], 0, sizeof gs_CbMsgId[vp_Index]);
  gs_CbMsgId[vp_Index].v_Id = CB_EMPTY_ID;
}

void cb2_12CbmiList_IndexingSet_title(u8 vp_Index, const u8* pp_Title) {
  if (vp_Index >= CB_NB_CHANNELS) return;
  // Copies a fixed 16 bytes, so the source must be a full title field and not just a short string.
  if (pp_Title != nullptr) std::memcpy(gs_CbMsgId[vp_Index].v_Title, pp_Title, CB_TITLE);
  else std::memset(gs_CbMsgId[vp_Index].v_Title, 0, CB_TITLE);
}

void cb2_13CbmiList_compress() {
  u8 to = 0;
  for (u8 i = 0; i < CB_NB_CHANNELS; ++i)
    if (Used(i)) {
      // Keeps the order while closing gaps: slots 0, 2 and 5 become 0, 1 and 2. A slot index
      // remembered from before may then name another channel.
      if (i != to) gs_CbMsgId[to] = gs_CbMsgId[i];
      ++to;
    }
  for (u8 i = to; i < CB_NB_CHANNELS; ++i) cb2_9CbmiList_IndexingDel(i);
}

u16 cb2_16CbmiList_get_msgid(u8 vp_Index) { return vp_Index < CB_NB_CHANNELS ? gs_CbMsgId[vp_Index].v_Id : u16{CB_EMPTY_ID}; }

void cb2_18CbmiList_SetAll_ActiveFlag(u16 vp_Flag) {
  for (u8 i = 0; i < Max(); ++i)
    if (Used(i)) gs_CbMsgId[i].v_ActiveFlag = vp_Flag;
}

void cb2_17CbmiList_Init_ReadFlash() {
  const u8* p = cb1_2read_eeprom(CB_ITEM_CHANNELS);
  if (p == nullptr) {
    cb2_6CbmiList_init();
    return;
  }
  std::memcpy(gs_CbMsgId, p, sizeof gs_CbMsgId);
  for (u8 i = 0; i < CB_NB_CHANNELS; ++i) {
    const t_hee_settings_smscb_msgid_element& c = gs_CbMsgId[i];
    const bool ended = std::memchr(c.v_Title, 0, CB_TITLE) != nullptr;
    // An entry needs an identifier below 1000, a flag of 0 or 1 and a title with its zero;
    // otherwise its slot is emptied. Gaps left this way are not closed here.
    if (c.v_Id != CB_EMPTY_ID && (c.v_Id >= 1000 || c.v_ActiveFlag > 1 || !ended)) cb2_9CbmiList_IndexingDel(i);
  }
}

// ---------------------------------------------------------------- requests and replies

t_ce ga_cb_cnf_err_tab[CB_NB_CNF_ERR] = {
    {APPI_CB_ACTIVE_FILTER_CNF, APPI_CB_ACTIVE_FILTER_ERR},
    {APPI_CB_READ_FILTER_CNF, APPI_CB_READ_FILTER_ERR},
    {APPI_CB_SAVE_FILTER_CNF, APPI_CB_SAVE_FILTER_ERR},
};

void cb0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u8 v = static_cast<u8>(pp_Mcc->v_attrib3);
  switch (pp_Mcc->v_attrib2) {
    case 0:
    case 1: {
      auto* m = rtk_NewMsg<t_spb_AppiOneByte>(FILTER_SIZE);
      if (m == nullptr) return;
      // Requests 0 and 1 carry this one byte, taken from the low part of v_attrib3.
      m->v_Value = v;
      SendSpb(pp_Mcc->v_attrib2 == 0 ? APPI_CB_ACTIVE_FILTER_REQ : APPI_CB_READ_FILTER_REQ, &m->s_Header.s_FsmHeader);
      break;
    }
    case 2: SaveFilter(v); break;
    default: break;
  }
}

void cb0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (m == nullptr || pp_Mcc == nullptr || m->v_Length < sizeof(t_MsgHeader)) return;
  const u16 code = pp_Mcc->v_attrib2;
  // The code also picks the row of the table, so one outside it must stop here.
  if (code >= CB_NB_CNF_ERR) return;
  if (v_msgtyp == RP_ERR) {
    const auto e = upv_Body<t_spb_AppiFilterErr>(m);
    // The error text is left in the edit buffer for the script's next screen.
    ToEditBuffer(lk2_13ErrorText(ga_cb_cnf_err_tab[code].v_err, e.v_CauseSelect, e.v_Cause, SG_CB));
    return;
  }
  // Only the answer to the read request carries data to take over.
  if (v_msgtyp != RP_CNF || code != 1) return;
  const auto c = upv_Body<t_spb_AppiReadFilterCnf>(m);
  if (pp_Mcc->v_attrib3 == SPB_LIST_CBMI) {
    // Has to come before the channels are added, because Max() limits their searches.
    gv_NbMaxMsgIdinSIM = std::min<u8>(c.v_NbMaxMsgId, CB_NB_CHANNELS);
    // Switches everything off first, so that only the identifiers in the answer end up active. The
    // other channels stay listed, with their titles, as long as their slots are not needed.
    for (t_hee_settings_smscb_msgid_element& e : gs_CbMsgId) e.v_ActiveFlag = 0;
    const u8 n = std::min<u8>(c.s_MsgIdList.v_NbMsgId, SPB_NB_MSG_ID);
    for (u8 i = 0; i < n; ++i) cb2_5CbmiList_add_from_sim(c.s_MsgIdList.a_MsgId[i]);
    cb2_13CbmiList_compress();
    return;
  }
  gv_LocalCode = c.s_LocalCode.v_MsgId;
  // Without a local code the edit buffer keeps its content.
  if (gv_LocalCode != CB_EMPTY_ID) {
    char b[8];
    std::snprintf(b, sizeof b, "%u", static_cast<unsigned>(gv_LocalCode));
    ToEditBuffer(b);
  }
}

// ---------------------------------------------------------------- conditions

bool cb0_4if(u32, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return false;
  const u16 v = pp_Mcc->v_attrib3;
  const t_hee_settings_smscb_flags f = cb1_Flags();
  // Most conditions compare with v_attrib3, so a script can ask for either outcome: condition 10
  // with 1 is true when no complete message was received, with 0 when there is one. Conditions 5,
  // 7 and 21 ignore the parameter.
  auto is = [v](u32 x) { return x == v; };
  switch (pp_Mcc->v_attrib2) {
    case 0:
    case 1: return is(cb2_4CbmiList_get_nb_total() >= Max());
    case 2: return is(gv_Class);
    case 3: return is(CbTempBuff[0] != 0);
    case 4: return is(f.v_sms_cb_flag_onoff);
    case 5: return cb2_4CbmiList_get_nb_total() >= CB_NB_CHANNELS;
    case 6: return is(s_Operation);
    case 7: return s_CbIndexAdded != CB_NONE;
    case 8: return is(s_AllSelected);
    case 9: return is(gs_RecvCbMsg[0].v_RecvMsg[0] != 0);
    case 10: return is(cb2_104CbMsgList_get_nb_total(gs_RecvCbMsg, CB_RECV) == 0);
    case 11: return is(cb2_104CbMsgList_get_nb_total(gs_SavedCbMsg.a_Msg, CB_SAVED) == 0);
    case 12: return is(s_NbCut == 0);
    case 13: return is(f.v_sms_cb_flag_allch);
    case 14: return is(gs_look.v_State);
    case 15: return is(cb1_CheckLanguage(gv_Language));
    // No customer service profile is read in this system: allowed.
    case 16: return is(1);
    case 17: return is(gv_flag_HZ_msg);
    case 18: return is(gv_flag_HZ_tag);
    case 19: return is(cb1_CheckHZAvaliable());
    case 20: return is(gv_SmsCB_Result);
    case 21: return cb1_LatestComplete();
    default: return false;
  }
}

// ---------------------------------------------------------------- actions

void cb0_5task(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3, a4 = pp_Mcc->v_attrib4;
  switch (pp_Mcc->v_attrib2) {
    case 0: ChannelLines(); break;
    case 1: {
      // Taken before the switch, as case 6 sets s_CbIndexAdded anew.
      const u8 i = s_CbIndexAdded;
      switch (a3) {
        case 4:
          if (i != CB_NONE) cb2_8CbmiList_IndexingSetAll(i, gs_TempChannel.v_Id, gs_TempChannel.v_ActiveFlag, nullptr);
          break;
        case 5:
          if (i != CB_NONE) {
            TitleFromBuffer(gs_TempChannel.v_Title);
            cb2_12CbmiList_IndexingSet_title(i, gs_TempChannel.v_Title);
          }
          break;
        case 6: {
          u16 id;
          // Reset first, so that a bad or already listed identifier or a full list leaves CB_NONE,
          // which condition 7 reports to the script.
          s_CbIndexAdded = CB_NONE;
          if (!TypedId(Buffer(), &id) || cb2_2CbmiList_get_index(id) != CB_NONE) break;
          s_CbIndexAdded = cb2_0CbmiList_get_empty();
          gs_TempChannel = {id, 1, {}};
          break;
        }
        case 7:
          if (i != CB_NONE) {
            TitleFromBuffer(gs_TempChannel.v_Title);
            // The new channel enters the list here with its title and switched on; until then it
            // exists only in gs_TempChannel.
            cb2_8CbmiList_IndexingSetAll(i, gs_TempChannel.v_Id, 1, gs_TempChannel.v_Title);
          }
          break;
        case 8:
          cb2_9CbmiList_IndexingDel(i);
          s_CbIndexAdded = CB_NONE;
          break;
        default: break;
      }
      break;
    }
    case 2: {
      const u8 i = SlotOfLine(gv_CbSelectedChannel);
      if (a3 == 4) {
        u16 id;
        s_CbIndexAdded = CB_NONE;
        if (i == CB_NONE || !TypedId(Buffer(), &id)) break;
        const u8 other = cb2_2CbmiList_get_index(id);
        // The channel's own identifier may be typed again; one that belongs to another slot is
        // refused.
        if (other != CB_NONE && other != i) break;
        s_CbIndexAdded = i;
        // Starts from the whole entry, so its active flag survives the edit.
        gs_TempChannel = gs_CbMsgId[i];
        gs_TempChannel.v_Id = id;
      } else if (a3 == 5 && i != CB_NONE && s_CbIndexAdded == i) {
        TitleFromBuffer(gs_TempChannel.v_Title);
        gs_CbMsgId[i] = gs_TempChannel;
      }
      break;
    }
    case 3: {
      if (a3 == 0) {
        // The slot is remembered because, once emptied, it no longer counts as a menu line and
        // SlotOfLine would find another channel.
        s_EditIndex = SlotOfLine(gv_CbSelectedChannel);
        if (s_EditIndex == CB_NONE) break;
        gs_TempChannelEdit_Backup = gs_CbMsgId[s_EditIndex];
        cb2_9CbmiList_IndexingDel(s_EditIndex);
      } else if (s_EditIndex != CB_NONE) {
        // Any other parameter puts the copy back, overwriting what the slot holds by then.
        gs_CbMsgId[s_EditIndex] = gs_TempChannelEdit_Backup;
      }
      break;
    }
    case 4: {
      // The array starts as zeros and is longer than the text, so a page that fills CB_TEXT still
      // ends properly.
      char t[CB_TEMP + 1] = {};
      std::memcpy(t, CbTempBuff, CB_TEXT);
      ToEditBuffer(t);
      break;
    }
    case 5: ToEditBuffer(""); break;
    case 6:
      if (a3 == 0) ChannelList();
      else if (a3 == 1) OptionMenu();
      else if (a3 == 2 || a3 == 3) MessageList(static_cast<u8>(a3));
      break;
    case 7:  // 1: the message shown again
      // The element is kept for the later steps that redraw, save or delete it, when the menu's
      // highlight belongs to another list.
      if (a3 == 0) s_SelectedMsg = SelectedElement(2);
      cb1_ShowSaved(s_SelectedMsg);
      break;
    case 8:
      if (a3 == 0) s_SelectedMsg = SelectedElement(3);
      cb1_ShowReceived(s_SelectedMsg);
      break;
    case 9:
      switch (a3) {
        case 0: case 5: CutAddresses(); break;
        // s_SelectedMsg is a bare index: 1 and 2 apply it to the received list and 6 to the saved
        // one, so the matching list must have been shown last.
        case 1: cb1_SaveReceived(s_SelectedMsg); break;
        case 2: cb1_DeleteReceived(s_SelectedMsg); break;
        case 3: cb1_DeleteAllReceived(); break;
        case 6: cb1_DeleteSaved(s_SelectedMsg); break;
        case 7: cb1_DeleteAllSaved(); break;
        default: break;
      }
      break;
    case 10: {
      const u8 k = MenuSlot();
      ToEditBuffer(k < s_NbCut ? s_Cut[k] : "");
      break;
    }
    case 12:
      // Must run before the language menu changes anything, or undoing would restore the changed
      // mask.
      if (a3 == 0) gv_CbLangBackup = cb1_Flags().v_sms_cb_flag_lang;
      else if (a3 == 4) cb2_17CbmiList_Init_ReadFlash();
      else if (a3 == 5) cb1_LoadSaved();
      break;
    case 13:
      if (a3 == 0) {
        cb1_ToggleLanguage(static_cast<u8>(a4));
      } else if (a3 == 1 || a3 == 2) {
        const u8 b = static_cast<u8>(a4);
        cb1_3write_eeprom(a3 == 1 ? CB_ITEM_ALLCH : CB_ITEM_ONOFF, &b);
      } else if (a3 == 4) {
        cb1_3write_eeprom(CB_ITEM_CHANNELS, gs_CbMsgId);
      } else if (a3 == 5) {
        cb1_StoreSaved();
      }
      break;
    case 14:
      if (a3 == 0) gv_CbSelectedChannel = MenuSlot();
      break;
    case 15: {
      const u8 k = MenuSlot();
      // A line without an operation counts as "add".
      s_Operation = k < s_NbOptions ? s_OptionOps[k] : u8{OP_ADD};
      break;
    }
    case 16:
      // Cleared on each run, so condition 8 sees 1 only right after "All" was the chosen line. The
      // flag of "All" itself is written through action 13.
      s_AllSelected = 0;
      if (a3 == 0) {
        if (gv_CbSelectedChannel == 0) s_AllSelected = 1;
        else if (const u8 i = SlotOfLine(gv_CbSelectedChannel); i != CB_NONE) gs_CbMsgId[i].v_ActiveFlag = a4 != 0;
      } else if (a3 == 1 || a3 == 2) {
        cb2_18CbmiList_SetAll_ActiveFlag(a3 == 1 ? 1 : 0);
      } else if (a3 == 3 && s_CbIndexAdded != CB_NONE) {
        gs_CbMsgId[s_CbIndexAdded].v_ActiveFlag = 1;
      }
      break;
    case 17: {
      const u8 i = SlotOfLine(gv_CbSelectedChannel);
      if (i == CB_NONE) break;
      if (a3 == 4) {
        char b[8];
        std::snprintf(b, sizeof b, "%u", static_cast<unsigned>(gs_CbMsgId[i].v_Id));
        ToEditBuffer(b);
      } else {
        // One byte longer than a title, so that even a full field of 16 bytes is followed by a
        // zero.
        char b[CB_TITLE + 1] = {};
        std::memcpy(b, gs_CbMsgId[i].v_Title, CB_TITLE);
        ToEditBuffer(b);
      }
      break;
    }
    case 18: {
      const u16 m = cb1_Flags().v_sms_cb_flag_lang;
      for (u8 i = 0; i < 8 && i < LK_MENU_STRINGS; ++i) ga_MenuIndexImage[i] = (m >> i & 1) != 0 ? ICON_CHECKED : ICON_CLEAR;
      break;
    }
    case 19: {
      u16 id = CB_EMPTY_ID;
      // The identifier comes from the list named by s_ShownList, which MessageList sets, and the
      // text drawn is the one left by action 7 or 8, so both must have run before.
      if (s_ShownList == 2 && s_SelectedMsg < CB_SAVED) id = gs_SavedCbMsg.a_Msg[s_SelectedMsg].v_Id;
      if (s_ShownList == 3 && s_SelectedMsg < CB_RECV) id = gs_RecvCbMsg[s_SelectedMsg].v_Id;
      ChannelName(s_Title, sizeof s_Title, id, "[%u] %.16s");
      Reg_Draw_Confirm(4, s_Title, lk_get_sofk(SK_OPTIONS), 0, lk_get_sofk(SK_BACK), 0, ga_CBMessageForDisplaying, 1);
      break;
    }
    case 21:
      // Fills ga_CBMessageForDisplaying, which the drawing call below takes as its text.
      cb1_ShowLatest();
      std::snprintf(s_Title, sizeof s_Title, "%s", lk_get_text(TX_NEW_CB));
      Reg_Draw_Confirm(4, s_Title, lk_get_sofk(SK_OPTIONS), 0, lk_get_sofk(SK_BACK), 0, ga_CBMessageForDisplaying, 1);
      break;
    case 22: gv_flag_CbViewing = static_cast<u8>(a3); break;
    case 23: cb1_HZProcessing(); break;
    case 24: lk_ScrollConfirmText(static_cast<u8>(a3)); break;  // the viewer's text, a line up (4) or down (5)
    default: break;
  }
}
