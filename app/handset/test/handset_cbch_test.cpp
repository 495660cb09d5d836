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

#include "cb.h"
#include "cbpage.h"
#include "handsetcell.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"
#include "spb0int.h"
#include "spvcbi.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using handsetcell::Seen;

// What reaches the MMI's place, the broadcast supervisor's messages, layer
// 1's requests and the blocks it reads.
bool Broadcast(u8 from, u8 to, t_OperationType op) {
  return to == PROCESS_MMI || from == PROCESS_SPB || to == PROCESS_SPB || to == PROCESS_L1A || op == PH_SMSCB_DATA_IND;
}

const char kText[] = "Broadcast on cell 6969";
constexpr u16 kSerial = 0x4321;  // scope 1 (PLMN), code 0x032, update 1
constexpr u16 kId = 50;

Bytes Page() { return cbpage::Page(kSerial, kId, kText); }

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

class HandsetCbch : public handsetcell::OnCell {
 protected:
  void SetUp() override {
    // Updated in 001-01-1 with a TMSI: no location update is due.
    hostsim::ProfileError err;
    hostsim::SimProfile profile;
    ASSERT_TRUE(hostsim::DefaultProfileWith({{"data FFFFFFFF 00F110FFFE 00 01", "data 8A5B0001 00F1100001 05 00"}},
                                            profile, err))
        << err.text;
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
    Start(profile, Broadcast, {c}, true);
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
};

TEST_F(HandsetCbch, EveryIdentifierChosenBringsThePageToTheMmi) {
  ASSERT_TRUE(handset->RunUntil(
      [] { return State(PROCESS_RR) == s_rrm_Idl && s_spb_InitStatus.v_InitCbmi == SPB_INIT_DONE; }, 60 * kSecond));
  handset->Inject([] {
    // Reception on in the MMI's settings: the page does not make it stop.
    const u8 on = 1;
    cb1_3write_eeprom(CB_ITEM_ONOFF, &on);
    t_spb_AppiOneByte r{};
    r.v_Value = SPB_CHOICE_ALL;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPB), APPI_CB_ACTIVE_FILTER_REQ, r);
  });
  ASSERT_TRUE(handset->RunUntil([this] { return Sent(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND) != nullptr; },
                                30 * kSecond))
      << Dump();
  // RR was asked for every identifier, read every slot, and delivered the
  // page's four blocks.
  const Seen* listen = Sent(PROCESS_SPB, PROCESS_RR, CAPI_RMI_SMSCB_LISTEN_REQ);
  ASSERT_NE(listen, nullptr);
  EXPECT_EQ(listen->body[0], 0xFF);
  const Seen* read = Sent(PROCESS_RR, PROCESS_L1A, PH_SMSCB_READ_REQ);
  ASSERT_NE(read, nullptr);
  Ph_SmscbReadReq_t r{};
  std::memcpy(&r, read->body.data(), std::min(sizeof r, read->body.size()));
  EXPECT_EQ(r.NbSmscbSlot, 255);
  EXPECT_EQ(r.Scn, 2);
  EXPECT_EQ(r.Tsc, 7);
  EXPECT_EQ(r.Ma[0], 871);
  const Seen* data = Sent(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND);
  ASSERT_NE(data, nullptr);
  const Bytes page = Page();
  Bytes lv = {88};
  lv.insert(lv.end(), page.begin(), page.end());
  EXPECT_NE(std::search(data->body.begin(), data->body.end(), lv.begin(), lv.end()), data->body.end());

  const Seen* ind = Sent(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND);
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
