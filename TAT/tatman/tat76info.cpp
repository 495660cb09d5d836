// Engineering information pages: identity, radio, mobility and layer-1
// values formatted into 7 lines of at most 14 characters.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dsp.h"
#include "ed.h"
#include "gmm.h"
#include "hau.h"
#include "hau0data.h"
#include "hau.h"
#include "hen.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "l1a.h"
#include "l1s.h"
#include "mm.h"
#include "rrm.h"
#include "rrm99.h"
#include "rtke.h"
#include "spn.h"
#include "tatmain.h"
#include "tatman.h"
#include "upvi.h"

namespace {

// Selectors for the rrm99 getters. C1 and C2 can be negative and must be read with
// rrm99_01ReturnSignedValue; the others are read through Rr().
enum : u8 {
  RR_RELEASE_TYPE = 3, RR_RELEASE_CAUSE = 4, RR_C1 = 5, RR_C2 = 6, RR_CHANNEL = 10, RR_LEVEL = 11,
  RR_QUALITY = 26, RR_DEDICATED_LEVEL = 27, RR_LAC = 50, RR_MNC = 51, RR_MCC = 52, RR_SELECTED_MCC = 53,
  RR_SELECTED_MNC = 54, RR_RAC = 65, RR_NMO = 66,
};
// NO_CHANNEL also has the BAND_1900 bit set, so it must be tested before that bit is tested or
// masked off; otherwise 0xFFFF would pass as channel 32767 in the 1900 band.
enum : u16 { NO_CHANNEL = 0xFFFF, BAND_1900 = 0x8000, BLOCK_IMSI = 0x0F4B, BLOCK_DEFENSES = 0x0E00, NB_NEIGHBOURS = 6 };
enum : u32 { COUNTER_MAX = 999999 };

// A page of fixed lines (14 characters and a NUL each).
class Page {
 public:
  // A NUL marks a column not yet written. At() and Send() turn such columns into blanks, so the
  // zero fill must come before either is used.
  Page() { std::memset(a_Text, 0, sizeof a_Text); }
  // A line from a format: "#" when the text would not fit its line.
  void Line(u8 vp_Line, const char* pp_Format, ...) __attribute__((format(printf, 3, 4))) {
    if (vp_Line >= MAT_PAGE_LINES) return;
    // Larger than a line on purpose: vsnprintf returns the full length of the text, so 15
    // characters are recognised as too long and become "#", never a cut number that looks valid.
    char al_Text[64];
    va_list vl_Args;
    va_start(vl_Args, pp_Format);
    const int n = std::vsnprintf(al_Text, sizeof al_Text, pp_Format, vl_Args);
    va_end(vl_Args);
    char* pl_Line = a_Text + vp_Line * MAT_LINE_BYTES;
    // Clears what the line held before, so Line() must come before any At() on the same line.
    std::memset(pl_Line, 0, MAT_LINE_BYTES);
    if (n < 0 || n > MAT_LINE_CHARS) {
      pl_Line[0] = '#';
      return;
    }
    std::memcpy(pl_Line, al_Text, static_cast<size_t>(n));
  }
  // Text at a column of a line, the rest of the line kept.
  void At(u8 vp_Line, u8 vp_Column, const char* pp_Text) {
    if (vp_Line >= MAT_PAGE_LINES || vp_Column >= MAT_LINE_CHARS) return;
    char* pl_Line = a_Text + vp_Line * MAT_LINE_BYTES;
    // Blanks replace NULs before the column, because a NUL there would end the line before the new
    // text.
    for (u8 c = 0; c < vp_Column; ++c)
      if (pl_Line[c] == 0) pl_Line[c] = ' ';
    const size_t n = std::strlen(pp_Text);
    const size_t vl_Room = MAT_LINE_CHARS - vp_Column;
    // Unlike Line(), this cuts text that is too long. At column 12 there is room for 2 characters,
    // just enough for a hexadecimal pair.
    std::memcpy(pl_Line + vp_Column, pp_Text, n < vl_Room ? n : vl_Room);
  }
  // Sent as 7 lines of 14 characters, padded with blanks, and a NUL each:
  // the MMI reads the page as NUL-separated lines.
  void Send() {
    for (u8 l = 0; l < MAT_PAGE_LINES; ++l) {
      char* pl_Line = a_Text + l * MAT_LINE_BYTES;
      for (u8 c = 0; c < MAT_LINE_CHARS; ++c)
        if (pl_Line[c] == 0) pl_Line[c] = ' ';
      pl_Line[MAT_LINE_CHARS] = 0;
    }
    tat71_86DisplayString(a_Text, MAT_PAGE_BYTES);
  }
  // The text is not padded unless Send() ran, and it belongs to the page, so it must be copied
  // before the page is destroyed.
  const char* Text() const { return a_Text; }

 private:
  char a_Text[MAT_PAGE_BYTES];
};

// The pages clamp C1 and C2 to -99 to 999 so that they never need more than three characters; -120
// is shown as -99.
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
u32 Rr(u8 vp_Info) { return rrm99_00ReturnUnsignedValue(vp_Info, 0); }
// Six digits at most, so that a value still fits behind an 8-character label such as "FCH:    ".
u32 Counter(u32 v) { return v > COUNTER_MAX ? u32{COUNTER_MAX} : v; }
// Values from the limit upwards become 99. With the default limit 255 becomes 99, while 254 is
// returned unchanged.
u32 Shown99(u32 v, u32 vp_Limit = 255) { return v >= vp_Limit ? 99u : v; }

// The RX-level page; vp_Raw: the MMI's variant (raw levels, bit 15 kept).
void RxLevelPage(Page& rp_Page, bool vp_Raw) {
  const u32 vl_Channel = Rr(RR_CHANNEL);
  if (vl_Channel == NO_CHANNEL) {
    rp_Page.Line(0, "waiting");
    return;
  }
  const u32 vl_Shown = vp_Raw ? vl_Channel : vl_Channel & ~u32{BAND_1900};
  // The result is the amount below zero: level 30 gives 80, and the format supplies the minus sign
  // for "-80". The raw variant prints 30.
  const u32 vl_Level = vp_Raw ? Rr(RR_LEVEL) : 110 - Rr(RR_LEVEL);
  const s32 c1 = Clamp(rrm99_01ReturnSignedValue(RR_C1), -99, 999);
  const s32 c2 = Clamp(rrm99_01ReturnSignedValue(RR_C2), -99, 999);
  const u32 vl_Quality = Rr(RR_QUALITY);
  // GSM receive quality runs from 0 to 7, so a larger value means there is none to show; the line
  // then carries C1 in place of quality and dedicated level.
  if (vl_Quality < 8) {
    const u32 vl_Dedicated = vp_Raw ? Rr(RR_DEDICATED_LEVEL) : 110 - Rr(RR_DEDICATED_LEVEL);
    // The formats add up to exactly 14 characters, here 4 + 1 + 1 + 2 + 1 + 2 + 3. The % 100 keeps
    // the levels within two digits; one character more would turn the whole line into "#".
    rp_Page.Line(0, vp_Raw ? "%04u%01u%02u%3u %03d" : "%04u%01u-%02u-%2u%03d", vl_Shown, vl_Quality, vl_Level % 100,
                 vl_Dedicated % 100, c2);
  } else {
    rp_Page.Line(0, vp_Raw ? "%04u %02u%3d %03d" : "%04u -%02u%3d%03d", vl_Shown, vl_Level % 100, c1, c2);
  }
  rrm_FtmCellInfo_t al_Cells[NB_NEIGHBOURS] = {};
  const u8 n = rrm99_02FtmCellInfo(al_Cells, NB_NEIGHBOURS);
  for (u8 i = 0; i < n && i < NB_NEIGHBOURS; ++i) {
    const rrm_FtmCellInfo_t& c = al_Cells[i];
    const u32 vl_Freq = vp_Raw ? c.BcchFreq : c.BcchFreq & ~u32{BAND_1900};
    rp_Page.Line(static_cast<u8>(i + 1), "%04u%c%02u%3d %03d", vl_Freq, c.Sync != 0 ? 's' : ' ', c.RxLev % 100u,
                 Clamp(c.C1, -99, 999), Clamp(c.C2, -99, 999));
  }
}

void MmPage(Page& p) {
  p.Line(0, "%04u %s %s", Rr(RR_CHANNEL), rrm99_03FtmStateString(), mma99_02GetMMState());
  // The masks and remainders on this page hold each number to its printed width, since these lines
  // use all 14 characters.
  p.Line(1, "%03x%03x %04x %02x", Rr(RR_MCC) & 0xFFF, Rr(RR_MNC) & 0xFFF, Rr(RR_LAC) & 0xFFFF, Rr(RR_RAC) & 0xFF);
  p.Line(2, "%03x%03x C%02x P%02x", Rr(RR_SELECTED_MCC) & 0xFFF, Rr(RR_SELECTED_MNC) & 0xFFF,
         mma99_01GetMMInfo(4) & 0xFF, gmm99_01GetGMMInfo(2) & 0xFF);
  const u32 vl_Cause = Rr(RR_RELEASE_CAUSE);
  // Cause 255 is shown as 99, as 255 % 100 would print 55 and look like a real cause.
  p.Line(3, "%02u%02uF%1uJ%02xT%04u", Rr(RR_RELEASE_TYPE) % 100, vl_Cause == 255 ? 99u : vl_Cause % 100,
         mma99_01GetMMInfo(2) % 10, mma99_01GetMMInfo(3) & 0xFF, mma99_01GetMMInfo(6) % 10000);
  // The fixed parts take 7 characters, which leaves 7 for the two state texts together.
  p.Line(4, "G%s %s %uJ%02x", gmm99_02GetGMMState(), gmm99_03GetGMMFunctionalState(), gmm99_01GetGMMInfo(14) % 10,
         gmm99_01GetGMMInfo(3) & 0xFF);
  p.Line(5, "A%u%u%uR%u%u%uD%c%u%uU%1u", gmm99_01GetGMMInfo(4) % 10, gmm99_01GetGMMInfo(5) % 10,
         gmm99_01GetGMMInfo(6) % 10, gmm99_01GetGMMInfo(7) % 10, gmm99_01GetGMMInfo(8) % 10,
         gmm99_01GetGMMInfo(9) % 10, gmm99_04GetGMMDetachInitiator(), gmm99_01GetGMMInfo(10) % 10,
         gmm99_01GetGMMInfo(11) % 10, mma99_01GetMMInfo(12) % 10);
  p.Line(6, "T%03u %03u%01u%01uN%01u%01u%01u", gmm99_01GetGMMInfo(12) % 1000, gmm99_01GetGMMInfo(13) % 1000,
         mma99_01GetMMInfo(10) % 10, mma99_01GetMMInfo(11) % 10, Rr(RR_NMO) % 10, mma99_01GetMMInfo(13) % 10,
         mma99_01GetMMInfo(14) % 10);
}

void L1Page(Page& p) {
  const u16 vl_Channel = l1a14_3ServArfcn();
  // NO_CHANNEL is excluded first because its bit 15 is set; it falls through to 'G' and is shown
  // as 9999. The value 0x8200 gives 'P' with channel 512, while plain 512 gives 'D'.
  const char vl_Band = vl_Channel != NO_CHANNEL && (vl_Channel & BAND_1900) ? 'P'
                       : vl_Channel >= 512 && vl_Channel <= 885               ? 'D'
                                                                              : 'G';
  const u32 vl_Shown = vl_Channel == NO_CHANNEL ? 9999u : vl_Channel & 0x7FFFu;
  p.Line(0, "%s %c%04u-%02u %02u", l1a14_9State01(), vl_Band, vl_Shown, (110u - l1a14_4ServRxlev()) % 100,
         Shown99(l1a14_5ServRxqual()));
  p.Line(1, "%s %01x %s %01u %02u", l1a14_12LastEvent(), l1a14_2EventCounter() & 0xFu, l1a14_10spchmode(),
         l1a14_11SdcchComb() % 10u, Shown99(l1s20_1RLTC()));
  const u8 vl_Hop = l1a14_7HoppingFlag(), vl_Cipher = l1a14_6CipheringFlag();
  // Each flag has one hexadecimal digit, so 255 is shown as f and other values by their low four
  // bits.
  p.Line(2, "P%02u T%02u C%01xH%01xNN", Shown99(l1s20_0TxPower()), Shown99(l1s20_2OrderedTa()),
         vl_Hop == 255 ? 15u : vl_Hop & 0xFu, vl_Cipher == 255 ? 15u : vl_Cipher & 0xFu);
  p.Line(3, "TCH%04u       ", l1s20_3TCHFreq() % 10000u);
}

// Static because tat71_71DisplayRxLev1 returns its address. Each call overwrites the text of the
// previous one.
char a_tat_RxLev1[MAT_PAGE_BYTES];

}  // namespace

// ---- Identity ------------------------------------------------------------------------

void tat71_32DisplayIMEI(s32) {
  t_hee_Imei sl_Imei{};
  hee2_01ImeiReturn(&sl_Imei);
  char al_Digits[2 * 16];
  // Collects the TAC, FAC and SNR bytes so that the first line prints b[0] to b[3] and the second
  // b[4] to b[6].
  const u8 b[7] = {sl_Imei.v_hee_Tac[0], sl_Imei.v_hee_Tac[1], sl_Imei.v_hee_Tac[2], sl_Imei.v_hee_Fac,
                   sl_Imei.v_hee_Snr[0], sl_Imei.v_hee_Snr[1], sl_Imei.v_hee_Snr[2]};
  // Two lines appended to "IMEI:": TAC and FAC, then SNR and the software version.
  std::snprintf(al_Digits, sizeof al_Digits, "%02X%02X%02X %02X", b[0], b[1], b[2], b[3]);
  char al_Page[MAT_PAGE_BYTES] = {};
  u16 n = 0;
  for (const char* t : {"IMEI:", static_cast<const char*>(al_Digits)}) {
    // The NUL is copied too, as it separates the lines of this page, which is packed without
    // padding.
    const size_t k = std::strlen(t) + 1;
    std::memcpy(al_Page + n, t, k);
    n = static_cast<u16>(n + k);
  }
  // Reuses the digit buffer, so the first line must already be in the page. The version byte
  // follows the three SNR bytes.
  std::snprintf(al_Digits, sizeof al_Digits, "%02X%02X%02X %02X", b[4], b[5], b[6],
                static_cast<unsigned>(v_hm_FtaSoftwareVersion & 0xFF));
  const size_t k = std::strlen(al_Digits) + 1;
  std::memcpy(al_Page + n, al_Digits, k);
  n = static_cast<u16>(n + k);
  // The 3 is the number of lines already written; n grows to the length that is then displayed.
  n = tat71_84FillUpWithEmptyLines(al_Page, n, 3);
  tat71_86DisplayString(al_Page, n);
}

// Only asks for the block. The page is built in tat71_127PrmReadBlockCnf when the answer arrives,
// and the block name in it tells the requests apart.
void tat71_176DisplayIMSInew(s32) {
  t_fmm_ReadBlockNameReq sl_Req{};
  sl_Req.v_BlockName = BLOCK_IMSI;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MAT), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, sl_Req);
}

// The parameter store's block answer: the IMSI page or the defence list.
const t_OperationDescriptor* tat71_127PrmReadBlockCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  enum : u16 { IMSI_BYTES = 8, DATA = 12 };
  // Requires 12 + 8 = 20 bytes, so the eight IMSI bytes read below are present. Shorter messages
  // and other objects are ignored.
  if (m == nullptr || m->v_Length < DATA + IMSI_BYTES) return s_mat_INIT;
  const auto* c = reinterpret_cast<const t_fmm_ReadBlockNameCnf*>(m);
  if (c->v_BlockName == BLOCK_DEFENSES) {
    const u16 vl_Bytes = static_cast<u16>(m->v_Length - DATA);
    // The count passed on is the smaller of the bytes received and the size of the data array.
    tat71_127ShowDefenses(c->a_Data, vl_Bytes < sizeof c->a_Data ? vl_Bytes : u16{sizeof c->a_Data});
    return s_mat_INIT;
  }
  if (c->v_BlockName != BLOCK_IMSI) return s_mat_INIT;
  const u8* b = c->a_Data;
  Page p;
  p.Line(0, "IMSI:        ");
  // Digits are packed with the low half first, and the low half of b[0] is not an IMSI digit.
  // Bytes 29 26 10 in hexadecimal therefore give MCC 2 6 2 and MNC 0 1.
  p.Line(2, "MCC: %X %X %X ", b[0] >> 4, b[1] & 0xF, b[1] >> 4);
  p.Line(3, "MNC: %X %X ", b[2] & 0xF, b[2] >> 4);
  // The remaining bytes b[3] to b[7] appear as stored, without swapping the halves, at columns 0,
  // 3, 6, 9 and 12.
  for (u8 i = 0; i < 5; ++i) {
    char al_Hex[4];
    std::snprintf(al_Hex, sizeof al_Hex, "%.02X", b[3 + i]);
    p.At(4, static_cast<u8>(3 * i), al_Hex);
  }
  p.Send();
  return s_mat_INIT;
}

// ---- Radio, mobility, layer 1 -----------------------------------------------------------

void tat71_71DisplayRxLev(s32) {
  Page p;
  RxLevelPage(p, false);
  p.Send();
}

// Hands the page to the caller instead of displaying it. Unused columns stay NUL, because Send()
// and its padding are not involved.
const char* tat71_71DisplayRxLev1() {
  Page p;
  RxLevelPage(p, true);
  std::memcpy(a_tat_RxLev1, p.Text(), MAT_PAGE_BYTES);
  return a_tat_RxLev1;
}

void tat71_72DisplayMMInfo(s32) {
  Page p;
  MmPage(p);
  p.Send();
}

void tat71_74DisplayL1Info(s32) {
  Page p;
  L1Page(p);
  p.Send();
}

// Rows 25 and 26: the page the MMI's page selector names (row 26 has no
// layer-1 page).
void tat71_25SelectedPage(s32) {
  // Flag 0 selects the receive levels. Flag 2 gives the layer-1 page only in MAT_RXLEV_ROW; in
  // another row it falls to the mobility page like the remaining values.
  const u8 vl_Flag = v_ChangeFlag;
  Page p;
  if (vl_Flag == 0) {
    RxLevelPage(p, false);
  } else if (vl_Flag == 2 && v_MAT_LastCMD == MAT_RXLEV_ROW) {
    L1Page(p);
  } else {
    MmPage(p);
  }
  p.Send();
}

void tat71_115DisplayCellAct(s32 vp_Page) {
  Page p;
  p.Line(0, "L1 Dbg data");
  p.Line(1, "Freq  Lev  C1");
  rrm_FtmCellInfo_t al_Cells[NB_NEIGHBOURS] = {};
  const u8 n = rrm99_02FtmCellInfo(al_Cells, NB_NEIGHBOURS);
  auto Put = [&p](u8 vp_Line, u32 vp_Freq, u32 vp_Level, s32 vp_C1) {
    char t[12];
    std::snprintf(t, sizeof t, "%u", vp_Freq);
    p.At(vp_Line, 0, t);
    std::snprintf(t, sizeof t, "%u", vp_Level);
    p.At(vp_Line, 6, t);
    std::snprintf(t, sizeof t, "%d", static_cast<int>(vp_C1));
    p.At(vp_Line, 11, t);
  };
  if (vp_Page == 1) {
    const u32 vl_Channel = Rr(RR_CHANNEL);
    if (vl_Channel != NO_CHANNEL) Put(2, vl_Channel & 0x7FFF, 110 - Rr(RR_LEVEL), rrm99_01ReturnSignedValue(RR_C1));
    for (u8 i = 0; i < 2 && i < n; ++i) Put(static_cast<u8>(4 + i), al_Cells[i].BcchFreq & 0x7FFF, al_Cells[i].RxLev, al_Cells[i].C1);
  } else {
    for (u8 i = 2; i < NB_NEIGHBOURS && i < n; ++i)
      Put(static_cast<u8>(i), al_Cells[i].BcchFreq & 0x7FFF, al_Cells[i].RxLev, al_Cells[i].C1);
  }
  p.Send();
}

// Rows 73 and 74: the layer-1 synchronisation counters, failures or successes.
namespace {
void SyncPage(bool vp_Ok, s32 vp_Page) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  // Picks one counter of each pair and caps it, so a single layout serves both the OK and the KO
  // page.
  auto C = [vp_Ok](u32 ok, u32 ko) { return static_cast<unsigned long>(Counter(vp_Ok ? ok : ko)); };
  Page p;
  p.Line(0, vp_Ok ? "L1 debug OK:" : "L1 debug KO:");
  if (vp_Page == 1) {
    p.Line(1, "BCCH S: %lu", C(d.BcchS_OK, d.BcchS_KO));
    p.Line(2, "BCCH N: %lu", C(d.BcchN_OK, d.BcchN_KO));
    p.Line(3, "FCH:    %lu", C(d.Fch_OK, d.Fch_KO));
    p.Line(4, "SCH:    %lu", C(d.Sch_OK, d.Sch_KO));
    p.Line(5, "CCCH:   %lu", C(d.Ccch_OK, d.Ccch_KO));
  } else if (vp_Page == 2) {
    p.Line(1, "PCCCH: %lu", C(d.Pccch_OK, d.Pccch_KO));
    p.Line(2, "PBCCH: %lu", C(d.PbcchS_OK, d.PbcchS_KO));
    p.Line(3, "F PCCCH:    %lu", C(d.FullPccch_OK, d.FullPccch_KO));
  } else {
    p.Line(1, "F PBCCH: %lu", C(d.FullPbcchS_OK, d.FullPbcchS_KO));
    p.Line(2, "PDTCH: %lu", C(d.Pdtch_OK, d.Pdtch_KO));
    p.Line(3, "PTCCH: %lu", C(d.Ptcch_OK, d.Ptcch_KO));
    // Shown only on the OK page, since this counter has no failure counterpart.
    if (vp_Ok) p.Line(4, "PDTCHTX: %lu", static_cast<unsigned long>(Counter(d.Pdtch_Tx)));
  }
  p.Send();
}
}  // namespace

void tat71_133DisplaySchFchBcchKO(s32 vp_Page) { SyncPage(false, vp_Page); }
void tat71_134DisplaySchFchBcchOK(s32 vp_Page) { SyncPage(true, vp_Page); }

void tat71_159DisplayPhaseNoOfSIM(s32) {
  Page p;
  p.Line(0, "SIM phase  ");
  p.Line(2, "%d", v_upv_SimPhase);
  p.Send();
}

// ---- Further radio, layer-1 and audio pages ---------------------------------------------

namespace {

// "%s %d" lines of named counters from line vp_First.
struct Named {
  // Only the pointer is kept; the callers pass string literals, which outlive the page.
  const char* p_Name;
  u32 v_Value;
};
// Name, blank and value share 14 characters. A 9-character name such as "BsPaMfrms" leaves four
// digits, and a longer value turns the line into "#".
void NamedLines(Page& p, u8 vp_First, const Named* pp_Items, u8 n, bool vp_Hex = false) {
  for (u8 i = 0; i < n; ++i)
    p.Line(static_cast<u8>(vp_First + i), vp_Hex ? "%s %X" : "%s %u", pp_Items[i].p_Name,
           static_cast<unsigned>(pp_Items[i].v_Value));
}

// Bytes as "%.02X", 5 a line at 3-character columns, from line vp_First.
void HexLines(Page& p, u8 vp_First, const u8* pp_Bytes, u8 n) {
  for (u8 i = 0; i < n; ++i) {
    char al_Hex[4];
    std::snprintf(al_Hex, sizeof al_Hex, "%.02X", pp_Bytes[i]);
    // Byte 7, for example, goes to line vp_First + 1 at column 6. The fifth pair of a line starts
    // at column 12 and ends exactly at the line's last character.
    p.At(static_cast<u8>(vp_First + i / 5), static_cast<u8>(3 * (i % 5)), al_Hex);
  }
}

// Bytes as hexadecimal pairs on one line (at most 7 bytes fit).
void HexRun(Page& p, u8 vp_Line, const u8* pp_Bytes, u8 n) {
  char al_Text[2 * 8 + 1] = {};
  // Each call writes two digits and a NUL, and the next pair overwrites that NUL.
  for (u8 i = 0; i < n && i < 7; ++i) std::snprintf(al_Text + 2 * i, 3, "%.02X", pp_Bytes[i]);
  p.At(vp_Line, 0, al_Text);
}

void Sres(Page& p, u8 vp_Line, const u8* s) {
  char al_Text[24];
  std::snprintf(al_Text, sizeof al_Text, "Sres: %.02X%.02X%.02X%.02X", s[0], s[1], s[2], s[3]);
  p.At(vp_Line, 0, al_Text);
}

// The title's lines lie one after another, each ended by a NUL. Callers write their values
// afterwards, and Line() replaces a title line that has the same number.
void ResultTitle(Page& p, u16 vp_Index) {
  const char* t = a_MAT_ResultStrings[vp_Index].a_Text;
  for (u16 i = 0; i < a_MAT_ResultStrings[vp_Index].v_NumberLines && i < MAT_PAGE_LINES; ++i) {
    p.At(static_cast<u8>(i), 0, t);
    t += std::strlen(t) + 1;
  }
}

enum : u16 { BLOCK_GPRS_KC = 0x1604, BLOCK_GPRS_LOCI = 0x1605, GPRS_KC_BYTES = 9, GPRS_LOCI_BYTES = 14 };
enum : u16 { TEXT_L1_AFC = 37, TEXT_L1_DBG = 39, TEXT_L1_HO = 40, TEXT_ATTACHED = 41, TEXT_DETACHED = 42,
             TEXT_SERVING_CELL = 43 };
enum : u32 { ACC_CHARGER = 1u << 0, ACC_HEADSET = 1u << 1, ACC_VIBRATOR = 1u << 19 };
enum : u8 { AUTH_CS = 1, AUTH_GPRS = 2, GPRS_ATTACHED_ABOVE = 5 };

}  // namespace

void tat71_73DisplayStateTask(s32) {
  Page p;
  // Three columns of 4 characters with blanks between them make 14, so a state text longer than 4
  // would turn its line into "#".
  p.Line(0, "%s %s %s", "C???", "    ", "    ");
  p.Line(1, "%s %s %s", mma99_02GetMMState(), "    ", "    ");
  p.Line(2, "%s %s %s", rrm99_03FtmStateString(), "    ", "    ");
  p.Send();
}

void tat71_DisplayAuthInfo(s32) {
  Page p;
  // This value selects the page: 1 shows the data held by MM, 2 the data held by GMM, and anything
  // else only a text.
  const u8 vl_Last = gmm99_GetGMMAuthInfo(25);
  if (vl_Last == AUTH_CS) {
    const u8* r = mma99_03GetMMRAND();
    p.At(0, 0, mma99_05DisplayString(1));
    // The 16 bytes of the random number are spread over three lines: 2 behind the label, then 7
    // and 7.
    p.Line(1, "CRand:    %.02X%.02X", r[0], r[1]);
    HexRun(p, 2, r + 2, 7);
    HexRun(p, 3, r + 9, 7);
    Sres(p, 4, mma99_04GetMMSRES());
  } else if (vl_Last == AUTH_GPRS) {
    p.At(0, 0, mma99_05DisplayString(2));
    p.Line(1, "AL%u SV%u AC%x R%u", gmm99_GetGMMAuthInfo(20) % 10u, gmm99_GetGMMAuthInfo(21) % 10u,
           gmm99_GetGMMAuthInfo(22) & 0xFu, gmm99_GetGMMAuthInfo(23) % 10u);
    if (gmm99_GetGMMAuthInfo(23) == 1) {
      const u8* r = gmm99_GetGMMRAND();
      p.Line(2, "GRand:    %.02X%.02X", r[0], r[1]);
      HexRun(p, 3, r + 2, 7);
      HexRun(p, 4, r + 9, 7);
      Sres(p, 5, gmm99_GetGMMSRES());
      p.Line(6, "A&C: %x        ", gmm99_GetGMMAuthInfo(24) & 0xFu);
    } else {
      p.Line(2, "A&C: %x        ", gmm99_GetGMMAuthInfo(24) & 0xFu);
    }
  } else {
    p.At(0, 0, mma99_05DisplayString(3));
  }
  p.Send();
}

void tat71_75DisplayVocinfo(s32) {
  Page p;
  // The lines of this page are laid out for exactly 14 characters, which is why the flags are
  // reduced to one digit before printing.
  p.Line(0, "C%02x D%02x CS%02x  ", v_hau_CurrentOrgan, v_hau_DefaultOrgan, v_hau_CurrentSession);
  p.Line(2, "SR%01u C%01u M%01u Vi%02x", v_hau_SRActive % 10u, v_hau_CommActive % 10u, v_hau_MelActive % 10u,
         (v_hen_AccessoryPlugged & ACC_VIBRATOR) != 0 ? 1u : 0u);
  p.Line(3, "NO%02u YV%02x Ad%02x", v_hau_NextOrgan % 100u, v_hau_Yamaha_Current_Spk_Vol,
         v_dsp_AudioFeature_control & 0xFFu);
  p.Line(4, "mt%02x er%2x PO%02x", v_hau_AudioMute, v_hau_AudioSwitchPath, v_hau_PreviousOrgan);
  p.Line(5, "Ad%02x DAI%u Lv%02x", v_bai_AudioMode, v_dsp_DAI % 10u, v_bai_level);
  p.Send();
}

void tat71_119DisplayL1AFCinfo(s32) {
  const t_l1s_AfcDisplay& a = s_l1s_AfcDisplay;
  Page p;
  ResultTitle(p, TEXT_L1_AFC);
  p.Line(2, "DeltaF %d", a.DeltaF);
  p.Line(3, "NbAfcCorr %u", a.NbAfcCorr);
  p.Line(4, "AdjustFoi %d", a.AdjustFoi);
  p.Line(5, "CumFoi %d", a.CumFoi);
  p.Send();
}

void tat71_121DisplayL1DbgData(s32 vp_Page) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  ResultTitle(p, TEXT_L1_DBG);
  if (vp_Page == 1) {
    const Named k[] = {{"BsPaMfrms", d.BsPaMfrms}, {"IsBcchRe", d.NbIsBcchReq}, {"Reselec", d.NbReselection},
                       {"Dedicat", d.NbDedicated}};
    NamedLines(p, 1, k, 4);
  } else {
    const Named k[] = {{"DSF", d.NbDsc}, {"RLT", d.NbRlt}};
    NamedLines(p, 1, k, 2);
  }
  p.Send();
}

void tat71_122DisplayH0Data(s32) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  ResultTitle(p, TEXT_L1_HO);
  const Named k[] = {{"Async HO", d.AHO}, {"Sync HO", d.SHO}, {"HO Fail", d.HO_Fail}, {"SDCCH", d.NbSdcch},
                     {"TCH", d.NbTch}};
  NamedLines(p, 1, k, 5);
  p.Send();
}

void tat71_124DisplayDtchState(s32) {
  // States 6 and above count as attached, 5 and below as detached.
  tat71_88DisplayResultString(v_spn_CurrGprsState > GPRS_ATTACHED_ABOVE ? TEXT_ATTACHED : TEXT_DETACHED);
}

void tat71_125DisplayRacNmo(s32) {
  Page p;
  ResultTitle(p, TEXT_SERVING_CELL);
  p.Line(1, "RAC %u", v_rrm_Rac);
  // The stored value counts from 0 and is shown from 1, so 0 appears as 1. Values 254 and 255 are
  // printed unchanged.
  p.Line(2, "NMO %u", v_rrm_NMO >= 254 ? unsigned{v_rrm_NMO} : v_rrm_NMO + 1u);
  p.Send();
}

void tat71_132DisplayGenL1DbgVar(s32 vp_Page) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1 gen. debug:");
  const s32 v[6] = {d.Dbg1, d.Dbg2, d.Dbg3, d.Dbg4, d.Dbg5, d.Dbg6};
  const u8 vl_From = vp_Page == 1 ? 0 : 3, vl_Line = vp_Page == 1 ? 1 : 2;
  for (u8 i = 0; i < 3; ++i)
    p.Line(static_cast<u8>(vl_Line + i), "Dbg%u: %.08lX", vl_From + i + 1u,
           static_cast<unsigned long>(static_cast<u32>(v[vl_From + i])));
  p.Send();
}

namespace {
void BlockBytesPage(const char* pp_Title, u16 vp_Block, u8 vp_Bytes) {
  Page p;
  p.Line(0, "%s", pp_Title);
  if (const u8* b = hfd2_30ReadBlockNameInRamImage(vp_Block)) HexLines(p, 2, b, vp_Bytes);
  p.Send();
}
}  // namespace

void tat71_138DisplayKCGPRSeeprom(s32) { BlockBytesPage("KCGPRS:       ", BLOCK_GPRS_KC, GPRS_KC_BYTES); }
void tat71_139DisplayLOCIGPRSeeprom(s32) { BlockBytesPage("LOCI GPRS:    ", BLOCK_GPRS_LOCI, GPRS_LOCI_BYTES); }

void tat71_171DisplayAudioChannel(s32) {
  // Indexed by the current organ number, so the order of the texts must follow those numbers.
  // Values past the last entry show "Unknown".
  static constexpr const char* k_Paths[] = {"Bluetooth     ", "Compact Carkit", "Mobile Normal ", "Easy Carkit   ",
                                            "Fdck          ", "Headset       ", "Handsfree     ", "Mp3           ",
                                            "Current Organ ", "Default Organ ", "Carkit Privacy"};
  Page p;
  p.Line(0, "Audio Path    ");
  p.Line(2, "%s", v_hau_CurrentOrgan < sizeof k_Paths / sizeof k_Paths[0] ? k_Paths[v_hau_CurrentOrgan]
                                                                             : "Unknown       ");
  p.Send();
}

void tat71_179DisplayL1DebugData1(s32) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P1         ");
  const Named k[] = {{"Pi51", d.NbPi51}, {"Pi52", d.NbPi52}, {"ReselPi51", d.NbReselecPi51},
                     {"ReselPi52", d.NbReselecPi52}, {"PiDsc", d.NbDsc}};
  NamedLines(p, 1, k, 5);
  p.Send();
}

void tat71_180DisplayL1DebugData2(s32) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P2         ");
  const Named k[] = {{"PiConfig", d.PiConfig}, {"PagingAction", d.PagingAction}, {"SplitPgCycle", d.SplitPgCycle},
                     {"NcMode", d.NcMode}};
  NamedLines(p, 1, k, 4);
  p.Send();
}

void tat71_181DisplayL1DebugData3(s32) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P3         ");
  const Named k[] = {{"Dl", d.NbDl}, {"UlDyn", d.NbUlDyn}, {"UlExtDyn", d.NbUlExtDyn}, {"UlFix", d.NbUlFix}};
  NamedLines(p, 1, k, 4);
  p.Send();
}

void tat71_182DisplayAccessoryRecognized(s32) {
  const u32 a = v_hen_AccessoryPlugged;
  Page p;
  p.Line(0, "Accessory:   ");
  // Tests just the three accessories this page can name, so "nothing" also appears when only other
  // bits are set.
  if ((a & (ACC_CHARGER | ACC_HEADSET | ACC_VIBRATOR)) == 0) {
    p.Line(2, "nothing      ");
  } else {
    // Each accessory has its own line, so several can be shown together and an absent one leaves
    // its line blank.
    if (a & ACC_CHARGER) p.Line(2, "Charger ");
    if (a & ACC_HEADSET) p.Line(3, "Headset ");
    if (a & ACC_VIBRATOR) p.Line(4, "Vibrator ");
  }
  p.Send();
}

void tat71_194DisplayL1DebugData4(s32 vp_Half) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P4         ");
  if (vp_Half == 1) {
    const Named k[] = {{"MacMode", d.MacMode}, {"DlAction", d.DlAction}, {"DlAllocTN", d.DlAllocatedTN}};
    NamedLines(p, 1, k, 3, true);
  } else {
    const Named k[] = {{"UlAction", d.UlAction}, {"UlAllocTN", d.UlAllocatedTN}};
    NamedLines(p, 2, k, 2, true);
    p.Line(4, "%s %u", "UlDlCtrTN", d.UlDlControlTN);
  }
  p.Send();
}

void tat71_195DisplayL1DebugData5(s32 vp_Half) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P5         ");
  if (vp_Half == 1) {
    const Named k[] = {{"ExtMeas", d.NbExtMeasReq}, {"IntMeas", d.NbIntMeasReq}, {"Nc12Meas", d.NbNc12MeasReq},
                       {"PsiDecode", d.NbPsiDecodeReq}, {"ReadNearB", d.NbReadNearBcchReq}};
    NamedLines(p, 1, k, 5);
  } else {
    const Named k[] = {{"PackReest", d.NbPackReestabReq}, {"SchReq", d.NbSchReq}, {"SiDecode", d.NbSiDecodeReq},
                       {"DlSingBloc", d.NbDlSingleBlockReq}};
    NamedLines(p, 2, k, 4);
  }
  p.Send();
}

// Parts 1 and 2 have four counters each; any other value selects the last three.
void tat71_196DisplayL1DebugData6(s32 vp_Part) {
  const t_l1s_Dbg& d = s_l1s_Dbg;
  Page p;
  p.Line(0, "L1P7         ");
  if (vp_Part == 1) {
    const Named k[] = {{"FullPccch", d.NbFullPccchReq}, {"RepAlloc", d.NbRepeatAllocReq},
                       {"UlSingBlk", d.NbUlSingleBlockReq}, {"UpdFPccch", d.NbUpdateFullPccchReq}};
    NamedLines(p, 2, k, 4);
  } else if (vp_Part == 2) {
    const Named k[] = {{"UpdTaTx", d.NbUpdateTaTxReq}, {"StopPrach", d.NbStopPrachReq},
                       {"PckStpRach", d.NbPackStopRachReq}, {"PckMultCtx", d.NbPackMultiCtxReq}};
    NamedLines(p, 2, k, 4);
  } else {
    const Named k[] = {{"UpdTrans", d.NbUpdateTransferReq}, {"PdchRel", d.NbPdchReleaseReq},
                       {"PckTstMod", d.NbPackTestModeReq}};
    NamedLines(p, 2, k, 3);
  }
  p.Send();
}

// ---- Debug screen for the master processor -------------------------------------------------

u8 s_SlaveDebugScreen[TAT_DBG_SCREEN_BYTES];

namespace {
// Limits a value instead of letting the cast drop its high bits: 300 becomes 99, not 44. By
// default 254 is the largest value kept.
u8 Byte99(u32 v, u32 vp_Over = 254, u8 vp_Shown = 99) { return v > vp_Over ? vp_Shown : static_cast<u8>(v); }
}  // namespace

// Fills a fixed binary layout and then notifies the TIPC process. Multi-byte fields are
// big-endian, and bytes 14, 15, 79, 82 and 83 are gaps this function does not write. The last byte
// written is 132, so the buffer needs at least 133 bytes. The buffer is shared, and each call
// overwrites the previous contents.
void tat71_76DebugScreenInfo() {
  u8* s = s_SlaveDebugScreen;
  // Keeps only the low byte; fields that need a limit pass through Byte99 first.
  auto U8 = [s](u16 vp_At, u32 v) { s[vp_At] = static_cast<u8>(v); };
  auto S32 = [s](u16 vp_At, s32 v) { rtk_PutBe32(s + vp_At, static_cast<u32>(Clamp(v, -99, 999))); };
  rtk_PutBe16(s + 0, static_cast<u16>(Rr(RR_CHANNEL) & 0x7FFF));
  U8(2, Rr(RR_QUALITY));
  U8(3, 110 - Rr(RR_LEVEL));
  S32(4, rrm99_01ReturnSignedValue(RR_C1));
  S32(8, rrm99_01ReturnSignedValue(RR_C2));
  U8(12, 110 - Rr(RR_DEDICATED_LEVEL));
  rrm_FtmCellInfo_t al_Cells[NB_NEIGHBOURS] = {};
  const u8 n = rrm99_02FtmCellInfo(al_Cells, NB_NEIGHBOURS);
  U8(13, n < NB_NEIGHBOURS ? n : u8{NB_NEIGHBOURS});
  // All six entries are written even when fewer cells were found. The array starts zeroed, so
  // unused entries do not keep cells from an earlier call; byte 13 holds the valid count.
  for (u8 i = 0; i < NB_NEIGHBOURS; ++i) {
    // Entries are 6 bytes long and start at 16, 22 and so on up to 46, ending just before the
    // state byte at 52.
    u8* c = s + 16 + 6 * i;
    rtk_PutBe16(c, al_Cells[i].BcchFreq);
    c[2] = al_Cells[i].RxLev;
    // C1 and C2 are single bytes in two's complement here, so -5 is stored as 0xFB, whereas the
    // serving cell uses clamped 32-bit fields.
    c[3] = static_cast<u8>(al_Cells[i].C1);
    c[4] = static_cast<u8>(al_Cells[i].C2);
    c[5] = al_Cells[i].Sync;
  }
  U8(52, rrm99_04FtmStateIndex());
  U8(53, mma99_06GetMMStateIndex());
  U8(54, Rr(RR_RAC));
  U8(55, mma99_01GetMMInfo(4));
  U8(56, gmm99_01GetGMMInfo(2));
  const u32 vl_Cause = Rr(RR_RELEASE_CAUSE);
  U8(57, vl_Cause == 255 ? 99u : vl_Cause);
  U8(58, mma99_01GetMMInfo(2));
  U8(59, mma99_01GetMMInfo(3));
  U8(60, gmm99_05GetGMMStateIndex());
  U8(61, gmm99_06GetGMMFunctionalStateIndex());
  U8(62, gmm99_01GetGMMInfo(14));
  U8(63, gmm99_01GetGMMInfo(3));
  // Copies GMM values 4 to 9 into bytes 64 to 69.
  for (u8 i = 0; i < 6; ++i) U8(static_cast<u16>(64 + i), gmm99_01GetGMMInfo(static_cast<u8>(4 + i)));
  U8(70, static_cast<u8>(gmm99_04GetGMMDetachInitiator()));
  U8(71, gmm99_01GetGMMInfo(10));
  U8(72, gmm99_01GetGMMInfo(11));
  U8(73, mma99_01GetMMInfo(12));
  U8(74, mma99_01GetMMInfo(10));
  U8(75, mma99_01GetMMInfo(11));
  U8(76, Rr(RR_NMO));
  U8(77, mma99_01GetMMInfo(13));
  U8(78, mma99_01GetMMInfo(14));
  rtk_PutBe16(s + 80, static_cast<u16>(Rr(RR_RELEASE_TYPE)));
  rtk_PutBe32(s + 84, Rr(RR_MCC));
  rtk_PutBe32(s + 88, Rr(RR_MNC));
  rtk_PutBe32(s + 92, Rr(RR_LAC));
  rtk_PutBe32(s + 96, Rr(RR_SELECTED_MCC));
  rtk_PutBe32(s + 100, Rr(RR_SELECTED_MNC));
  rtk_PutBe32(s + 104, mma99_01GetMMInfo(6));
  rtk_PutBe32(s + 108, gmm99_01GetGMMInfo(12));
  rtk_PutBe32(s + 112, gmm99_01GetGMMInfo(13));
  U8(116, l1a14_0State());
  const u16 vl_Channel = l1a14_3ServArfcn();
  // Uses the same order of tests as the layer-1 page, with 3 for bit 15, 2 for channels 512 to 885
  // and 0 for the rest, including no channel.
  U8(117, vl_Channel != NO_CHANNEL && (vl_Channel & BAND_1900) ? 3u
          : vl_Channel >= 512 && vl_Channel <= 885            ? 2u
                                                              : 0u);
  rtk_PutBe16(s + 118, vl_Channel == NO_CHANNEL ? u16{9999} : static_cast<u16>(vl_Channel & 0x7FFF));
  // The subtraction is unsigned, so a level above 110 wraps to a huge number and is stored as 99;
  // level 30 gives 80.
  U8(120, Byte99(110u - l1a14_4ServRxlev()));
  U8(121, Byte99(l1a14_5ServRxqual()));
  U8(122, l1a14_1LastEvent());
  U8(123, l1a14_2EventCounter());
  U8(124, s_l1s_Ftm.ChannelType_DBG);
  U8(125, s_l1s_Ftm.ChannelMode_DBG);
  U8(126, s_l1s_Ftm.SdcchCombined_DBG);
  U8(127, Byte99(l1s20_1RLTC()));
  U8(128, Byte99(l1s20_0TxPower()));
  U8(129, Byte99(l1s20_2OrderedTa()));
  // Both flags use 15 as the mark for 255, matching the single digit on the layer-1 page.
  U8(130, Byte99(l1a14_7HoppingFlag(), 254, 15));
  U8(131, Byte99(l1a14_6CipheringFlag(), 254, 15));
  U8(132, l1s20_3TCHFreq() & 0xFF);
  // Sent last, because the message carries no data and the screen buffer must be complete by then.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MAT), rtk_MakeIdentity(0, PROCESS_TIPC), MATMAN_TIPC_DBGSCREEN_CNF);
}
