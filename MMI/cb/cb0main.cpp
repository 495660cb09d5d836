// Cell-broadcast pages: the received list, the newest message, the saved
// list, the idle-screen text, the area information and the message texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cbint.h"
#include "dscr.h"
#include "hfda.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "look.h"
#include "net.h"
#include "rapi.h"
#include "rtke.h"
#include "spn.h"
#include "spvcbi.h"

// The framework: the MMI is inside the cell-broadcast menus.
bool CheckCbHandlingMenu();

// Stores broadcast pages and turns them into the texts the MMI shows. cb1_ReceivePage decodes a
// page into the gv_ values and CbTempBuff, files it in gs_RecvCbMsg and lets Join rebuild
// gs_LatestCbMsg; helpers such as SameSerial and PutCurrent read those shared values, so they must
// be set first. The saved list is a working copy of its parameter block, loaded by cb1_LoadSaved
// and written back after a change. In all three lists an element is free when its identifier is
// 0xFFFF. The viewer's texts are built in ga_CBMessageForDisplaying and copied to the edit buffer.
t_hee_smscb_recv_msgs_element gs_RecvCbMsg[CB_RECV];
// Serial number of the element with the same index in gs_RecvCbMsg. Both arrays must move
// together, as in ShiftDown and RemoveElements, or pages would be matched to the wrong message.
t_hee_smscb_serial_number gs_RecvCbSerNum[CB_RECV];
t_hee_smscb_recv_msgs_element gs_LatestCbMsg[CB_LATEST];
t_hee_smscb_recv_msgs gs_SavedCbMsg;
char CbTempBuff[CB_TEMP];
char ga_CBMessageForDisplaying[CB_DISPLAY];
// Fields of the page last taken from an indication. Class, language and identifier are set even
// for a page that is then refused, because the module's conditions test class and language.
u8 gv_GS, gv_UpdateNumber, gv_PageNumber, gv_MaxPage, gv_Class, gv_Language, gv_AlphaID;
u16 gv_MessageCode, gv_MsgId;
t_HZ_tag gs_HZInformation = {255, 0, {}, {}, {}, 255, 0, {}, {}};
u8 gv_flag_CbViewing, gv_flag_HZ_tag, gv_flag_HZ_msg, gv_flag_HZCB_Received, gv_SmsCB_Result;
// Upper limit of the channel slots in use; it starts at the array size, and later values from the
// supervisor are cut to that size.
u8 gv_NbMaxMsgIdinSIM = CB_NB_CHANNELS, gv_IndexMsg, gv_NbMsgId;
u16 gv_LocalCode;
u8 gv_CbPageDropped;

namespace {

enum : u32 { FLAG_CB_VIEW = 0x20, FLAG_CB_IDLE = 0x200000 };
enum : u16 { TX_NEW_CB = 253, TX_END = 1582 };
enum : u16 { APPI_SMS_CB_HZ_UPDATE_IND = 0x3323 };
enum : u8 { IND_HZ = 12 };

// Backs the pointer cb1_GetReceivedCbMsg returns, so the next call overwrites the text a caller
// still holds.
char s_IdleText[CB_DISPLAY];

// cb0_0init gives the current page these same values, so a serial match alone does not prove that
// an element is used; the searches compare the identifier as well.
constexpr t_hee_smscb_serial_number k_NoSerial = {0, 0xFFFF, 0xFF};

bool Empty(const t_hee_smscb_recv_msgs_element& e) { return e.v_Id == CB_EMPTY_ID; }
// The page byte holds the page number in its high half and the page count in its low half: 0x23 is
// page 2 of 3.
u8 PageOf(const t_hee_smscb_recv_msgs_element& e) { return static_cast<u8>(e.v_PageNumber >> 4); }
u8 CountOf(const t_hee_smscb_recv_msgs_element& e) { return static_cast<u8>(e.v_PageNumber & 0x0F); }

// Compares with the current page. A changed update number makes a different message, which gets
// elements of its own instead of overwriting the earlier text.
bool SameSerial(const t_hee_smscb_serial_number& s) {
  return s.v_GS == gv_GS && s.v_MessageCode == gv_MessageCode && s.v_UpdateNumber == gv_UpdateNumber;
}

void EmptyRecv(u8 i) {
  cb2_101CbMsgList_Delete(&gs_RecvCbMsg[i]);
  gs_RecvCbSerNum[i] = k_NoSerial;
}

// The current page as an element.
void PutCurrent(t_hee_smscb_recv_msgs_element* pp_To) {
  pp_To->v_Id = gv_MsgId;
  pp_To->v_PageNumber = static_cast<u8>(gv_PageNumber << 4 | (gv_MaxPage & 0x0F));
  pp_To->v_RefNumber = 0;
  // The first byte keeps the alphabet and the text follows from byte 1; cb1_AppendPage relies on
  // this layout.
  pp_To->v_RecvMsg[0] = gv_AlphaID;
  std::memcpy(pp_To->v_RecvMsg + 1, CbTempBuff, CB_TEXT);
}

void StoreRecv(u8 i) {
  PutCurrent(&gs_RecvCbMsg[i]);
  gs_RecvCbSerNum[i] = {gv_GS, gv_MessageCode, gv_UpdateNumber};
}

// Elements [from, CB_RECV) move vp_By places down; the last ones are lost.
void ShiftDown(u8 vp_By) {
  // vp_By must not be above CB_RECV, or n would wrap. The elements freed at the front keep their
  // old content until the caller fills or empties them.
  const u8 n = static_cast<u8>(CB_RECV - vp_By);
  std::memmove(&gs_RecvCbMsg[vp_By], &gs_RecvCbMsg[0], n * sizeof gs_RecvCbMsg[0]);
  std::memmove(&gs_RecvCbSerNum[vp_By], &gs_RecvCbSerNum[0], n * sizeof gs_RecvCbSerNum[0]);
}

// A message whose later pages fell off the end is not kept.
void DropOrphanedTail() {
  int last = CB_RECV - 1;
  while (last >= 0 && Empty(gs_RecvCbMsg[last])) --last;
  if (last < 0) return;
  const u8 p = PageOf(gs_RecvCbMsg[last]), c = CountOf(gs_RecvCbMsg[last]);
  if (c < 2 || p == 0 || p > c) return;
  // Pages still to come have their places behind the last one, so a message that is merely
  // incomplete stays. Page 2 of 3 in the final element has one page to come and no place for it (1
  // > 0), so it goes.
  if (c - p <= CB_RECV - 1 - last) return;
  // Page p lies p - 1 elements behind page 1, so this starts at the message's first element; page
  // 2 in the final element empties the last two.
  for (int i = std::max(0, last - p + 1); i < CB_RECV; ++i) EmptyRecv(static_cast<u8>(i));
}

// The text of the page indication into CbTempBuff, by alphabet; lengths
// from the page are cut to its data and the buffer.
void TakeText(const t_spb_DecodedSmsCb& rp_Page) {
  // PutCurrent copies a fixed CB_TEXT bytes, so without this a short page would carry the tail of
  // the one before.
  std::memset(CbTempBuff, 0, sizeof CbTempBuff);
  const auto* d = reinterpret_cast<const u8*>(rp_Page.a_Data);
  size_t n;
  switch (gv_AlphaID) {
    case UPV_ALPHABET_8BIT:
      // The length is in the second byte and the text starts at the third.
      n = std::min<size_t>({d[1], SPB_TEXT - 2, CB_TEXT});
      std::memcpy(CbTempBuff, d + 2, n);
      break;
    case UPV_ALPHABET_UCS2:
      // The two leading bytes stay in front of the text because cb1_AppendPage needs them: 5
      // characters take 2 * 5 + 2 = 12 bytes.
      n = std::min<size_t>({2u * d[1] + 2u, SPB_TEXT, CB_TEXT});
      std::memcpy(CbTempBuff, d, n);
      break;
    default:
      n = 0;
      while (n < SPB_TEXT && n < CB_TEXT && d[n] != 0) ++n;
      std::memcpy(CbTempBuff, d, n);
      break;
  }
}

void EmptyLatest() { cb2_100CbMsgList_Init(gs_LatestCbMsg, CB_LATEST); }

void Join() {
  const t_hee_smscb_recv_msgs_element& h = gs_RecvCbMsg[0];
  const u8 c = CountOf(h);
  if (Empty(h) || c < 2) {
    EmptyLatest();
    PutCurrent(&gs_LatestCbMsg[0]);
    return;
  }
  // Until each of the first c elements carries the identifier, the previous newest message stays
  // in place.
  for (u8 i = 0; i < c; ++i)
    if (gs_RecvCbMsg[i].v_Id != h.v_Id) return;
  EmptyLatest();
  for (u8 i = 0; i < CB_RECV; ++i) {
    const t_hee_smscb_recv_msgs_element& e = gs_RecvCbMsg[i];
    const u8 p = PageOf(e);
    // Pages are picked by identifier, serial number and count and placed by page number, so page 3
    // lands in element 2 whatever the order of arrival.
    if (e.v_Id == gv_MsgId && SameSerial(gs_RecvCbSerNum[i]) && CountOf(e) == gv_MaxPage && p >= 1 &&
        p <= CB_LATEST)
      gs_LatestCbMsg[p - 1] = e;
  }
}

// Appends one character as UTF-8, whole or not at all. 0x20AC becomes the three bytes E2 82 AC.
void Put(char* pp_Out, size_t vp_Size, size_t* pp_At, u32 c) {
  char b[4];
  size_t n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c), n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | c >> 6), b[1] = static_cast<char>(0x80 | (c & 0x3F)), n = 2;
  } else {
    b[0] = static_cast<char>(0xE0 | c >> 12), b[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F)), n = 3;
  }
  // Equality is refused too, since one byte must remain for the closing zero.
  if (*pp_At + n >= vp_Size) return;
  std::memcpy(pp_Out + *pp_At, b, n);
  *pp_At += n;
  pp_Out[*pp_At] = 0;
}

// The message of a saved-list element: its first element and the next
// ones of the same identifier, higher page numbers and the same count.
u8 SavedPages(u8 vp_Element) {
  // 0 means there is no such message; the callers then show an empty text or delete nothing.
  if (vp_Element >= CB_SAVED || Empty(gs_SavedCbMsg.a_Msg[vp_Element])) return 0;
  return cb2_108CbMsgList_get_nb_mpcb(&gs_SavedCbMsg.a_Msg[vp_Element], static_cast<u8>(CB_SAVED - vp_Element));
}

void ToEditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

void EndText(bool vp_Exists) {
  // The mark goes on before trimming, so blanks at the end of the message itself stay in front of
  // it. A message that does not exist gets no mark.
  if (vp_Exists) std::strncat(ga_CBMessageForDisplaying, lk_get_text(TX_END),
                              sizeof ga_CBMessageForDisplaying - std::strlen(ga_CBMessageForDisplaying) - 1);
  cb1_TrimEnd(ga_CBMessageForDisplaying);
  ToEditBuffer(ga_CBMessageForDisplaying);
}

// After a deletion the highlight of menu level 4 stays on a line.
void CorrectMenu() {
  const u8 s = lk_MenuSet();
  if (MaxItem[s][4] <= 5 || MenuId[s][4] == 0) return;
  if (ScrollDspIndex[s][4] + MenuId[s][4] + 1 == MaxItem[s][4] || MenuId[s][4] + 5 == MaxItem[s][4]) --MenuId[s][4];
}

void RemoveElements(t_hee_smscb_recv_msgs_element* pp_List, t_hee_smscb_serial_number* pp_Serial, u8 n,
                    u8 vp_At, u8 vp_Count) {
  if (vp_At >= n || vp_Count == 0) return;
  // Cutting the count keeps rest from wrapping. With n 10, vp_At 4 and vp_Count 3, elements 7 to 9
  // move to 4 to 6 and the last three are emptied.
  vp_Count = std::min<u8>(vp_Count, static_cast<u8>(n - vp_At));
  const u8 rest = static_cast<u8>(n - vp_At - vp_Count);
  std::memmove(&pp_List[vp_At], &pp_List[vp_At + vp_Count], rest * sizeof pp_List[0]);
  if (pp_Serial != nullptr) std::memmove(&pp_Serial[vp_At], &pp_Serial[vp_At + vp_Count], rest * sizeof pp_Serial[0]);
  for (u8 i = static_cast<u8>(n - vp_Count); i < n; ++i) {
    cb2_101CbMsgList_Delete(&pp_List[i]);
    if (pp_Serial != nullptr) pp_Serial[i] = k_NoSerial;
  }
}

// A saved list from the store: elements whose page byte no message can
// have are emptied.
void CheckSaved() {
  for (t_hee_smscb_recv_msgs_element& e : gs_SavedCbMsg.a_Msg) {
    if (Empty(e)) continue;
    const u8 p = PageOf(e), c = CountOf(e);
    // These are limits cb1_ReceivePage also puts on new pages: a page byte of 0x32, page 3 of 2,
    // is emptied here.
    if (p == 0 || c == 0 || p > c || e.v_Id >= CB_ROUTED_BELOW) cb2_101CbMsgList_Delete(&e);
  }
}

void MarkIdle() {
  gv_idle_cb_update = 1;
  gv_idle_inout = 1;
}

}  // namespace

// ---------------------------------------------------------------- lists

void cb2_100CbMsgList_Init(t_hee_smscb_recv_msgs_element* pp_List, u8 n) {
  for (u8 i = 0; i < n; ++i) cb2_101CbMsgList_Delete(&pp_List[i]);
}

void cb2_101CbMsgList_Delete(t_hee_smscb_recv_msgs_element* pp_Element) {
  std::memset(pp_Element, 0, sizeof *pp_Element);
  // Zeroing is not enough, because 0 is an identifier a channel can have.
  pp_Element->v_Id = CB_EMPTY_ID;
}

u8 cb2_108CbMsgList_get_nb_mpcb(const t_hee_smscb_recv_msgs_element* pp_List, u8 n) {
  if (n == 0 || Empty(pp_List[0])) return 0;
  u8 k = 1;
  while (k < n && pp_List[k].v_Id == pp_List[0].v_Id && PageOf(pp_List[k]) > PageOf(pp_List[k - 1])) ++k;
  return k;
}

namespace {
// Walks the complete messages: the element where each starts.
template <typename F>
void EachMessage(const t_hee_smscb_recv_msgs_element* pp_List, u8 n, F f) {
  // f gets the first element of each message and returns false to stop. An incomplete message is
  // stepped over one element at a time, so none of its pages is reported.
  u8 i = 0;
  while (i < n) {
    const t_hee_smscb_recv_msgs_element& e = pp_List[i];
    const u8 c = CountOf(e);
    if (Empty(e)) {
      ++i;
      continue;
    }
    if (c < 2) {
      if (!f(i)) return;
      ++i;
      continue;
    }
    // The bound is tested first, so the loop never reads past the list. The pages must stand side
    // by side as 1, 2, up to the count.
    bool whole = i + c <= n;
    for (u8 k = 0; whole && k < c; ++k)
      whole = pp_List[i + k].v_Id == e.v_Id && PageOf(pp_List[i + k]) == k + 1;
    if (!whole) {
      ++i;
      continue;
    }
    if (!f(i)) return;
    i = static_cast<u8>(i + c);
  }
}
}  // namespace

u16 cb2_104CbMsgList_get_nb_total(const t_hee_smscb_recv_msgs_element* pp_List, u8 n) {
  u16 total = 0;
  EachMessage(pp_List, n, [&](u8) {
    ++total;
    return true;
  });
  return total;
}

// k counts from 0; CB_NONE comes back when there are not that many complete messages.
u8 cb2_107CbMsgList_get_index(const t_hee_smscb_recv_msgs_element* pp_List, u8 n, u16 k) {
  u8 found = CB_NONE;
  u16 seen = 0;
  EachMessage(pp_List, n, [&](u8 i) {
    if (seen++ == k) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

// ---------------------------------------------------------------- start

void cb0_0init() {
  gv_IndexMsg = gv_NbMsgId = 0;
  gv_LocalCode = 0;
  for (u8 i = 0; i < CB_RECV; ++i) EmptyRecv(i);
  EmptyLatest();
  gv_GS = 0;
  gv_MessageCode = 0xFFFF;
  gv_UpdateNumber = 255;
  gv_flag_CbViewing = gv_flag_HZ_tag = gv_flag_HZ_msg = gv_flag_HZCB_Received = gv_SmsCB_Result = 0;
}

// ---------------------------------------------------------------- reception

void cb1_ReceivePage(const t_MsgHeader* pp_Msg) {
  // Set before the first check, so that each early return reports the page as dropped.
  gv_CbPageDropped = 1;
  if (pp_Msg == nullptr) return;
  const t_spb_DecodedSmsCb p = upv_Body<t_spb_AppiReceiveMsgInd>(pp_Msg).s_Page;
  gv_Class = p.s_DataCodingScheme.v_Class;
  gv_Language = p.s_DataCodingScheme.v_Language;
  gv_MsgId = p.v_MsgId;
  // No page is stored while the user is in these menus: it would shift the elements, and the
  // chosen message is remembered by its index.
  if (CheckCbHandlingMenu() || !cb1_CheckLanguage(gv_Language)) return;
  gv_GS = p.s_SerialNumber.v_GeoScope;
  gv_UpdateNumber = p.s_SerialNumber.v_UpdateNumber;
  gv_MessageCode = p.s_SerialNumber.v_MsgCode;
  gv_MaxPage = p.s_Page.v_MaxPages;
  gv_PageNumber = p.s_Page.v_PageNumber;
  gv_AlphaID = p.s_DataCodingScheme.v_Alphabet;
  TakeText(p);
  // A page the lists cannot hold: no page number, one above its count, a
  // count the page byte cannot carry, or an identifier the router does not
  // pass (the empty mark among them).
  if (gv_PageNumber == 0 || gv_PageNumber > std::max<u8>(gv_MaxPage, 1) || gv_MaxPage > CB_MAX_PAGES ||
      gv_MsgId >= CB_ROUTED_BELOW)
    return;
  // Only after the check above, which lets page 1 of 0 through as a single page.
  if (gv_MaxPage == 0) gv_MaxPage = 1;

  int k = -1;
  for (u8 i = 0; i < CB_RECV; ++i)
    if (gs_RecvCbMsg[i].v_Id == gv_MsgId && SameSerial(gs_RecvCbSerNum[i])) {
      k = i;
      break;
    }
  if (k < 0) {
    if (gv_MaxPage < 2) {
      ShiftDown(1);
      StoreRecv(0);
    } else {
      // The whole message gets its places at once: page 2 of 3 goes to element 1, while 0 and 2
      // stay free for the others. The shift must come before the emptying, or older messages would
      // be lost.
      ShiftDown(gv_MaxPage);
      for (u8 i = 0; i < gv_MaxPage; ++i) EmptyRecv(i);
      StoreRecv(static_cast<u8>(gv_PageNumber - 1));
    }
    DropOrphanedTail();
  } else if (gv_MaxPage < 2) {
    // A repeated single page overwrites its element and keeps its place in the list.
    StoreRecv(static_cast<u8>(k));
  } else {
    const u8 pk = PageOf(gs_RecvCbMsg[k]);
    if (pk == 0 || pk > k + 1) return;
    // Page 1 lies at k - pk + 1. If element 4 holds page 2, page 1 belongs in element 3, and an
    // arriving page 3 goes to 4 - 2 + 1 + 3 - 1 = 5.
    const int at = k - pk + 1 + gv_PageNumber - 1;
    if (at >= CB_RECV) return;
    StoreRecv(static_cast<u8>(at));
  }
  gv_CbPageDropped = 0;
  // The flag comes from cb1_CheckHZPage, so that check has to run first for the same page; while
  // it is set the newest message is left as it is.
  if (gv_flag_HZ_msg == 0) Join();
}

void cb1_CheckHZPage(const t_MsgHeader* pp_Msg) {
  u16 id = CB_EMPTY_ID;
  if (pp_Msg != nullptr) id = upv_Body<t_spb_AppiReceiveMsgInd>(pp_Msg).s_Page.v_MsgId;
  // Worked out anew for each page, so a page with another identifier clears it; without a message
  // the identifier stays 0xFFFF.
  gv_flag_HZ_msg = cb1_CheckHZAvaliable() && gv_MccValue == CB_HZ_MCC && gv_MncValue == CB_HZ_MNC && id == CB_HZ_ID;
  if (gv_flag_HZ_msg != 0) gv_flag_HZCB_Received = 1;
}

bool cb1_LatestComplete() {
  const t_hee_smscb_recv_msgs_element& h = gs_RecvCbMsg[0];
  const u8 c = CountOf(h);
  if (Empty(h) || c < 2) return true;
  for (u8 i = 0; i < c; ++i)
    if (gs_RecvCbMsg[i].v_Id != h.v_Id) return false;
  return true;
}

// ---------------------------------------------------------------- texts

void cb1_AppendPage(char* pp_Out, size_t vp_Size, const t_hee_smscb_recv_msgs_element& rp_Page) {
  if (vp_Size == 0) return;
  // Adds to what is already there, so callers must end the buffer with a zero before the first
  // page.
  size_t at = std::strlen(pp_Out);
  const u8* t = rp_Page.v_RecvMsg + 1;
  if (rp_Page.v_RecvMsg[0] == UPV_ALPHABET_UCS2) {
    // Text in this alphabet needs 0x80 in front, then a character count, then pairs with the high
    // byte first: 04 16 is 0x0416. With another first byte the page adds nothing.
    if (t[0] != 0x80) return;
    const u8 n = std::min<u8>(t[1], (CB_TEXT - 2) / 2);
    for (u8 i = 0; i < n; ++i) {
      const u32 c = static_cast<u32>(t[2 + 2 * i] << 8 | t[3 + 2 * i]);
      if (c == 0) break;
      Put(pp_Out, vp_Size, &at, c);
    }
    return;
  }
  // Each byte is taken as a character code, so 0xE9 becomes C3 A9.
  for (u8 i = 0; i < CB_TEXT && t[i] != 0; ++i) Put(pp_Out, vp_Size, &at, t[i]);
}

namespace {
// The next character of UTF-8 text (two- and three-byte forms) and its end.
u16 NextChar(const u8* t, size_t* pp_At) {
  const u8 c = t[*pp_At];
  // The following bytes are tested for zero, so a broken sequence at the end never carries the
  // position past the terminator; its lead byte counts as one character.
  if (c >= 0xE0 && t[*pp_At + 1] != 0 && t[*pp_At + 2] != 0) {
    const u16 u = static_cast<u16>((c & 0x0F) << 12 | (t[*pp_At + 1] & 0x3F) << 6 | (t[*pp_At + 2] & 0x3F));
    *pp_At += 3;
    return u;
  }
  if (c >= 0xC0 && t[*pp_At + 1] != 0) {
    const u16 u = static_cast<u16>((c & 0x1F) << 6 | (t[*pp_At + 1] & 0x3F));
    *pp_At += 2;
    return u;
  }
  ++*pp_At;
  return c;
}
}  // namespace

void cb1_CutToWidth(char* pp_Text, size_t vp_Size, u16 vp_Width, u8 vp_Font) {
  const auto* t = reinterpret_cast<const u8*>(pp_Text);
  u32 vl_Chars = 0, vl_Total = 0;
  for (size_t i = 0; t[i] != 0; ++vl_Chars) vl_Total += GetImageLengthNew(NextChar(t, &i), vp_Font);
  // A text of fewer than 12 characters is left whole even if it is too wide.
  if (vl_Chars < 12 || vl_Total <= vp_Width) return;
  const u32 vl_Dots = 3u * GetImageLengthNew('.', vp_Font);
  u32 w = 0;
  size_t vl_Cut = 0;
  for (size_t i = 0; t[i] != 0;) {
    w += GetImageLengthNew(NextChar(t, &i), vp_Font);
    if (w + vl_Dots > vp_Width) break;
    vl_Cut = i;
  }
  // The dots and their zero need 4 bytes. Stepping back goes on to the start of a character, so no
  // UTF-8 sequence is split.
  while (vl_Cut > 0 && vl_Cut + 4 > vp_Size) {
    --vl_Cut;
    while (vl_Cut > 0 && (t[vl_Cut] & 0xC0) == 0x80) --vl_Cut;
  }
  if (vl_Cut + 4 <= vp_Size) std::memcpy(pp_Text + vl_Cut, "...", 4);
}

void cb1_TrimEnd(char* pp_Text) {
  size_t n = std::strlen(pp_Text);
  while (n > 0 && (pp_Text[n - 1] == ' ' || pp_Text[n - 1] == '\r' || pp_Text[n - 1] == '\n')) --n;
  pp_Text[n] = 0;
}

const char* cb1_GetReceivedCbMsg(u32* pp_Flags) {
  s_IdleText[0] = 0;
  const t_hee_smscb_recv_msgs_element* f = nullptr;
  for (const t_hee_smscb_recv_msgs_element& e : gs_LatestCbMsg)
    if (!Empty(e)) {
      f = &e;
      break;
    }
  if (f == nullptr) return s_IdleText;
  const u8 count = std::min<u8>(CountOf(*f), CB_LATEST);
  for (u8 i = 0; i < count; ++i)
    if (!Empty(gs_LatestCbMsg[i])) cb1_AppendPage(s_IdleText, sizeof s_IdleText, gs_LatestCbMsg[i]);
  cb1_TrimEnd(s_IdleText);
  // Only a short text is shown itself, and the length is in bytes: nine two-byte letters make 18
  // and already lead to the heading with the identifier in brackets.
  if (gv_GS == 0 && std::strlen(s_IdleText) < 17) {
    if (pp_Flags != nullptr) {
      if (count == 1) *pp_Flags &= ~FLAG_CB_VIEW;
      else *pp_Flags |= FLAG_CB_VIEW;
    }
    return s_IdleText;
  }
  char al_New[64];
  std::snprintf(al_New, sizeof al_New, "%s", lk_get_text(TX_NEW_CB));
  cb1_CutToWidth(al_New, sizeof al_New, 88, 7);
  std::snprintf(s_IdleText, sizeof s_IdleText, "%s(%u)", al_New, static_cast<unsigned>(f->v_Id));
  if (pp_Flags != nullptr) *pp_Flags |= FLAG_CB_VIEW;
  return s_IdleText;
}

void cb1_ShowSaved(u8 vp_Element) {
  ga_CBMessageForDisplaying[0] = 0;
  const u8 n = SavedPages(vp_Element);
  for (u8 i = 0; i < n; ++i)
    cb1_AppendPage(ga_CBMessageForDisplaying, sizeof ga_CBMessageForDisplaying, gs_SavedCbMsg.a_Msg[vp_Element + i]);
  EndText(n != 0);
}

void cb1_ShowReceived(u8 vp_Element) {
  ga_CBMessageForDisplaying[0] = 0;
  bool exists = false;
  if (vp_Element < CB_RECV && !Empty(gs_RecvCbMsg[vp_Element])) {
    exists = true;
    const t_hee_smscb_recv_msgs_element& s = gs_RecvCbMsg[vp_Element];
    // Counts from the chosen page to the last: starting at page 2 of 3 gives 2 elements. Those
    // without the identifier, such as pages not yet received, are skipped.
    const int n = std::max(1, CountOf(s) - PageOf(s) + 1);
    for (int i = 0; i < n && vp_Element + i < CB_RECV; ++i)
      if (gs_RecvCbMsg[vp_Element + i].v_Id == s.v_Id)
        cb1_AppendPage(ga_CBMessageForDisplaying, sizeof ga_CBMessageForDisplaying, gs_RecvCbMsg[vp_Element + i]);
  }
  EndText(exists);
}

void cb1_ShowLatest() {
  ga_CBMessageForDisplaying[0] = 0;
  u8 count = 0;
  for (const t_hee_smscb_recv_msgs_element& e : gs_LatestCbMsg)
    if (!Empty(e)) {
      count = std::min<u8>(CountOf(e), CB_LATEST);
      break;
    }
  for (u8 i = 0; i < count; ++i)
    if (!Empty(gs_LatestCbMsg[i]))
      cb1_AppendPage(ga_CBMessageForDisplaying, sizeof ga_CBMessageForDisplaying, gs_LatestCbMsg[i]);
  EndText(false);
}

// ---------------------------------------------------------------- saving and deleting

void cb1_LoadSaved() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(CB_BLOCK_SAVED);
  if (p != nullptr) std::memcpy(&gs_SavedCbMsg, p, sizeof gs_SavedCbMsg);
  else cb2_100CbMsgList_Init(gs_SavedCbMsg.a_Msg, CB_SAVED);
  CheckSaved();
}

void cb1_StoreSaved() { cb1_3write_eeprom(CB_ITEM_SAVED, &gs_SavedCbMsg); }

void cb1_SaveReceived(u8 vp_Element) {
  cb1_LoadSaved();
  gv_SmsCB_Result = 1;
  if (vp_Element >= CB_RECV) return;
  const u8 n = cb2_108CbMsgList_get_nb_mpcb(&gs_RecvCbMsg[vp_Element], static_cast<u8>(CB_RECV - vp_Element));
  if (n == 0) return;
  u8 free = 0;
  // Only free elements at the end count, since the shift below pushes the end out of the list.
  for (u8 i = CB_SAVED - 1; i >= 1 && Empty(gs_SavedCbMsg.a_Msg[i]); --i) ++free;
  if (free < n) return;
  std::memmove(&gs_SavedCbMsg.a_Msg[n], &gs_SavedCbMsg.a_Msg[0], (CB_SAVED - n) * sizeof gs_SavedCbMsg.a_Msg[0]);
  u8 j = vp_Element;
  for (u8 k = 0; k < n; ++k) {
    while (j < CB_RECV && Empty(gs_RecvCbMsg[j])) ++j;
    if (j >= CB_RECV) {
      cb2_101CbMsgList_Delete(&gs_SavedCbMsg.a_Msg[k]);
      continue;
    }
    gs_SavedCbMsg.a_Msg[k] = gs_RecvCbMsg[j++];
  }
  cb1_StoreSaved();
  gv_SmsCB_Result = 0;
}

void cb1_DeleteReceived(u8 vp_Element) {
  if (vp_Element >= CB_RECV || Empty(gs_RecvCbMsg[vp_Element])) return;
  // Removes as many elements as the message has pages, including places still waiting for one.
  RemoveElements(gs_RecvCbMsg, gs_RecvCbSerNum, CB_RECV, vp_Element,
                 std::max<u8>(1, CountOf(gs_RecvCbMsg[vp_Element])));
  CorrectMenu();
}

void cb1_DeleteSaved(u8 vp_Element) {
  const u8 n = SavedPages(vp_Element);
  if (n == 0) return;
  RemoveElements(gs_SavedCbMsg.a_Msg, nullptr, CB_SAVED, vp_Element, n);
  cb1_StoreSaved();
  CorrectMenu();
}

void cb1_DeleteAllReceived() {
  for (u8 i = 0; i < CB_RECV; ++i) EmptyRecv(i);
}

void cb1_DeleteAllSaved() {
  cb2_100CbMsgList_Init(gs_SavedCbMsg.a_Msg, CB_SAVED);
  cb1_StoreSaved();
}

// ---------------------------------------------------------------- area information and the idle text

bool cb1_CheckHZAvaliable() { return gs_HZInformation.v_Line1ZonalIndicator < 255; }

void cb1_ClearHZDisplay() {
  if (lk_GetIndicatorState(IND_HZ) != LK_IND_STATE_OFF) lk_SetIndicator(IND_HZ, 0, 0, 0);
  gv_flag_HZ_msg = 0;
  gv_flag_HZ_tag = 0;
}

void cb1_ClearCBDisplay() {
  cb1_ClearHZDisplay();
  gs_look.v_flag &= ~(FLAG_CB_VIEW | FLAG_CB_IDLE);
  MarkIdle();
}

void cb1_SaveHZInformation(const t_MsgHeader* pp_Msg, u8 vp_Registered) {
  if (pp_Msg == nullptr || vp_Registered == 0) {
    cb1_ClearCBDisplay();
    gs_HZInformation = {255, 0, {}, {}, {}, 255, 0, {}, {}};
    return;
  }
  const auto r = upv_Body<t_spn_AppiRegistrationInd>(pp_Msg);
  t_HZ_tag& z = gs_HZInformation;
  z.v_Line1ZonalIndicator = r.v_Line1ZonalIndicator;
  z.v_AlphabetLine1 = r.v_AlphabetLine1;
  std::memcpy(z.a_Line1ZonalLabel, r.a_Line1ZonalLabel, sizeof z.a_Line1ZonalLabel);
  z.v_Line2ZonalIndicator = r.v_Line2ZonalIndicator;
  z.v_AlphabetLine2 = r.v_AlphabetLine2;
  std::memcpy(z.a_Line2ZonalLabel, r.a_Line2ZonalLabel, sizeof z.a_Line2ZonalLabel);
  // A new registration starts without a received area message.
  gv_flag_HZCB_Received = 0;
  if (z.v_Line1ZonalIndicator == 255) {
    if (gv_flag_HZ_tag != 0) cb1_ClearCBDisplay();
    else cb1_ClearHZDisplay();
    return;
  }
  // The label is shown by the update's script, when the MMI takes it.
  if (auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>())
    rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_MMI, 0, APPI_SMS_CB_HZ_UPDATE_IND, &m->s_FsmHeader);
}

void cb1_HZProcessing() {
  const u8 n = gs_HZInformation.v_Line1ZonalIndicator & 0x0F;
  // Only the low half counts: 0x12 gives 2 and state 1, 0x23 gives 3 and state 2, 0x10 gives 0 and
  // turns the indicator off.
  const u8 state = n == 1 || n == 2 ? 1 : n == 3 ? 2 : 0;
  lk_SetIndicator(IND_HZ, state != 0 ? 1 : 0, state, 0);
  if (state == 0) {
    if (gv_flag_HZ_msg != 0) cb1_ClearCBDisplay();
    gv_flag_HZ_tag = 0;
    return;
  }
  gv_flag_HZ_tag = 1;
  // The label takes the place of the newest message as page 1 of 1, and scope 0 lets
  // cb1_GetReceivedCbMsg show a short label directly.
  EmptyLatest();
  t_hee_smscb_recv_msgs_element& e = gs_LatestCbMsg[0];
  e.v_Id = CB_HZ_ID;
  e.v_PageNumber = 0x11;
  e.v_RecvMsg[0] = gs_HZInformation.v_AlphabetLine1;
  std::memcpy(e.v_RecvMsg + 1, gs_HZInformation.a_Line1ZonalLabel, sizeof gs_HZInformation.a_Line1ZonalLabel);
  gv_GS = 0;
  MarkIdle();
}

// ---------------------------------------------------------------- indications

void cb0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // A message shorter than its header counts as none; cb1_ReceivePage then reports a dropped page.
  if (m != nullptr && m->v_Length < sizeof(t_MsgHeader)) m = nullptr;
  switch (pp_Mcc->v_attrib2) {
    case 0:
      cb1_ReceivePage(m);
      if (gv_CbPageDropped == 0) MarkIdle();
      break;
    case 1:
      if (m != nullptr) {
        const u8 n = upv_Body<t_spb_AppiStatusInfo>(m).v_NbMaxMsgId;
        gv_NbMaxMsgIdinSIM = std::min<u8>(n, CB_NB_CHANNELS);
      }
      break;
    case 4: cb1_CheckHZPage(m); break;
    default: break;
  }
}
