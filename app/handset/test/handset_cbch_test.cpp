// Cell broadcast through the whole handset: the default cell with a CBCH
// (SI4 describes it on SDCCH/4 sub-channel 2) broadcasts one page; the
// card is updated in the cell's location area and the cell asks no IMSI
// attach, so the handset stays idle. The MMI's place chooses every
// identifier; RR reads the CBCH, the cell-broadcast supervisor decodes the
// page and hands it to the MMI's place. tshark reads the same blocks from
// the GSMTAP capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hostsim.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"
#include "spb0int.h"
#include "spvcbi.h"

namespace {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
};
std::vector<Seen>* g_Seen;
void (*g_Previous)(t_MsgHeader*);

void Capture(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (t == PROCESS_MMI || f == PROCESS_SPB || t == PROCESS_SPB || t == PROCESS_L1A ||
                           m->v_OperationType == PH_SMSCB_DATA_IND)) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n)});
  }
  if (g_Previous) g_Previous(m);
}

// GSM 7-bit packing, padded with CR to the 93 characters of a page.
Bytes Pack(std::string vp_Text) {
  vp_Text.resize(93, '\r');
  Bytes o(82, 0);
  for (size_t i = 0; i < vp_Text.size(); ++i) {
    const u32 c = static_cast<u8>(vp_Text[i]) & 0x7F, bit = static_cast<u32>(i * 7);
    o[bit / 8] |= static_cast<u8>(c << (bit % 8));
    if (bit % 8 > 1 && bit / 8 + 1 < o.size()) o[bit / 8 + 1] |= static_cast<u8>(c >> (8 - bit % 8));
  }
  return o;
}

const char kText[] = "Broadcast on cell 6969";
constexpr u16 kSerial = 0x4321;  // scope 1 (PLMN), code 0x032, update 1
constexpr u16 kId = 50;

// The page: serial, identifier, DCS 0x0F (GSM 7-bit), page 1 of 1, text.
Bytes Page() {
  Bytes p = {kSerial >> 8, kSerial & 0xFF, kId >> 8, kId & 0xFF, 0x0F, 0x11};
  const Bytes t = Pack(kText);
  p.insert(p.end(), t.begin(), t.end());
  return p;
}

// tshark's fields of each reassembled page: identifier, serial, DCS group,
// current page, total pages, text, malformed mark.
std::vector<std::string> Tshark(const std::string& pp_Pcap, bool* pp_Ran) {
  *pp_Ran = std::system("command -v tshark >/dev/null 2>&1") == 0;
  std::vector<std::string> out;
  if (!*pp_Ran) return out;
  const std::string cmd = "tshark -r " + pp_Pcap +
                          " -Y gsm_cbs.message-identifier -T fields -E separator=, -E occurrence=f"
                          " -e gsm_cbs.message-identifier -e gsm_cbs.serial_number -e gsm_map.cbs.coding_grp"
                          " -e gsm_cbs.current_page -e gsm_cbs.total_pages -e gsm_cbs.message_content"
                          " -e _ws.malformed 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    out.push_back(s);
  }
  pclose(p);
  return out;
}

class HandsetCbch : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/handset-cbch-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    pcap = name;
    // Updated in 001-01-1 with a TMSI: no location update is due.
    hostsim::ProfileError err;
    hostsim::SimProfile profile;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data FFFFFFFF 00F110FFFE 00 01", "data 8A5B0001 00F1100001 05 00"}},
                                            profile, err))
        << err.text;
    card = std::make_unique<hostsim::SimCard>(profile);
    t_air_Cell c = hostair_DefaultCell();
    c.v_Cbch = true;
    c.a_CbchMessages = {Page()};
    Bytes si3 = c.a_Bcch[2];
    si3[10] &= 0xBF;  // no IMSI attach
    // SI4 with the CBCH description: SDCCH/4 sub-channel 2, TN 0, TSC 7, 871.
    Bytes si4 = {0x41, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x40, 0xE5, 0x04, 0x00,
                 0x64, 0x30, 0xE3, 0x67};
    si4.resize(23, 0x2B);
    c.a_Bcch[2] = c.a_Bcch[6] = si3;
    c.a_Bcch[3] = c.a_Bcch[7] = si4;
    harness::Options o;
    o.sim_card = card.get();
    o.gsmtap_pcap = pcap;
    o.cells = {c};
    handset = std::make_unique<harness::Handset>(o);
    g_Seen = &seen;
    ASSERT_TRUE(handset->PowerOn());
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
  }
  void TearDown() override {
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    g_Seen = nullptr;
    hostsim_InsertCard(nullptr);
    std::remove(pcap.c_str());
  }
  // The last such message.
  const Seen* Find(u8 from, u8 to, t_OperationType op) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->from == from && it->to == to && it->op == op) return &*it;
    return nullptr;
  }
  std::string Dump() const {
    std::string out;
    char b[64];
    for (const Seen& s : seen) {
      if (s.to == PROCESS_L1A && s.op != PH_SMSCB_READ_REQ && s.op != PH_SMSCB_STOP_REQ && s.op != 0x32) continue;
      std::snprintf(b, sizeof b, " %u>%u:%04X", s.from, s.to, s.op);
      out += b;
      if (s.op == PH_SMSCB_DATA_IND)
        for (u8 x : s.body) {
          std::snprintf(b, sizeof b, ".%02X", x);
          out += b;
        }
    }
    std::snprintf(b, sizeof b, " RR state %p MM idle %d", static_cast<const void*>(State(PROCESS_RR)),
                  State(PROCESS_MM) == s_mm_IdleUpdated);
    return out + b;
  }
  static const t_OperationDescriptor* State(u8 process) {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(process, 0, &s);
    return s;
  }

  std::string pcap;
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
};

TEST_F(HandsetCbch, EveryIdentifierChosenBringsThePageToTheMmi) {
  ASSERT_TRUE(handset->RunUntil(
      [] { return State(PROCESS_RR) == s_rrm_Idl && s_spb_InitStatus.v_InitCbmi == SPB_INIT_DONE; }, 60 * kSecond));
  handset->Inject([] {
    t_spb_AppiOneByte r{};
    r.v_Value = SPB_CHOICE_ALL;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPB), APPI_CB_ACTIVE_FILTER_REQ, r);
  });
  ASSERT_TRUE(handset->RunUntil([this] { return Find(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND) != nullptr; },
                                30 * kSecond))
      << Dump();
  // RR was asked for every identifier, read every slot, and delivered the
  // page's four blocks.
  const Seen* listen = Find(PROCESS_SPB, PROCESS_RR, CAPI_RMI_SMSCB_LISTEN_REQ);
  ASSERT_NE(listen, nullptr);
  EXPECT_EQ(listen->body[0], 0xFF);
  const Seen* read = Find(PROCESS_RR, PROCESS_L1A, PH_SMSCB_READ_REQ);
  ASSERT_NE(read, nullptr);
  Ph_SmscbReadReq_t r{};
  std::memcpy(&r, read->body.data(), std::min(sizeof r, read->body.size()));
  EXPECT_EQ(r.NbSmscbSlot, 255);
  EXPECT_EQ(r.Scn, 2);
  EXPECT_EQ(r.Tsc, 7);
  EXPECT_EQ(r.Ma[0], 871);
  const Seen* data = Find(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND);
  ASSERT_NE(data, nullptr);
  const Bytes page = Page();
  Bytes lv = {88};
  lv.insert(lv.end(), page.begin(), page.end());
  EXPECT_NE(std::search(data->body.begin(), data->body.end(), lv.begin(), lv.end()), data->body.end());

  const Seen* ind = Find(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND);
  t_spb_DecodedSmsCb d{};
  const size_t at = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader);
  ASSERT_GE(ind->body.size(), at + sizeof d);
  std::memcpy(&d, ind->body.data() + at, sizeof d);
  EXPECT_EQ(d.v_MsgId, kId);
  EXPECT_EQ(d.s_SerialNumber.v_GeoScope, 1);
  EXPECT_EQ(d.s_SerialNumber.v_MsgCode, 0x032);
  EXPECT_EQ(d.s_SerialNumber.v_UpdateNumber, 1);
  EXPECT_EQ(d.s_Page.v_PageNumber, 1);
  EXPECT_EQ(d.s_Page.v_MaxPages, 1);
  EXPECT_STREQ(d.a_Data, kText);
  EXPECT_EQ(State(PROCESS_MM), s_mm_IdleUpdated);

  // The capture as tshark reads it: the page reassembled from its blocks.
  handset.reset();
  bool ran = false;
  const std::vector<std::string> pages = Tshark(pcap, &ran);
  if (!ran) GTEST_SKIP() << "tshark is not installed";
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0], "50,0x4321,0,1,1," + std::string(kText) + ",");
}

}  // namespace
