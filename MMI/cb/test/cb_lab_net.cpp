// Cell broadcast from the test network's cell (netlab_cs_cbch: a CBCH on
// TS0's SDCCH/4) to the MMI in real time: reception on and every channel
// in the stored settings, listening to every channel asked in the MMI's
// place (the keys of the Broadcast menu are the virtual cell's test's);
// the BSC broadcasts a page for identifier 50, scope 0, "Hello area", and
// the idle screen shows it and the viewer, opened by keys from the
// received list, ends its text with "***End***".
// tshark reads the pages from the handset's capture. (Two-page messages
// are the virtual cell's test's.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "cbint.h"
#include "handsetlab.h"
#include "harness.h"
#include "lk5menu.h"
#include "look.h"
#include "rrmlab.h"
#include "spb0int.h"
#include "spvcbi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;

Bytes Pack(std::string text) {
  text.resize(93, '\r');
  Bytes o(82, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const u32 c = static_cast<u8>(text[i]) & 0x7F, bit = static_cast<u32>(i * 7);
    o[bit / 8] |= static_cast<u8>(c << (bit % 8));
    if (bit % 8 > 1 && bit / 8 + 1 < o.size()) o[bit / 8 + 1] |= static_cast<u8>(c >> (8 - bit % 8));
  }
  return o;
}

Bytes Page(u16 serial, u16 id, u8 page, u8 pages, const std::string& text) {
  Bytes p = {static_cast<u8>(serial >> 8), static_cast<u8>(serial), static_cast<u8>(id >> 8), static_cast<u8>(id),
             0x0F, static_cast<u8>(page << 4 | pages)};
  const Bytes t = Pack(text);
  p.insert(p.end(), t.begin(), t.end());
  return p;
}

// CBCH blocks on the network's downlink within that long.
size_t CbchBlocks(const netlab::Network& net, int seconds) {
  netlab::Downlink dl(net);
  size_t n = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  netlab::Block b;
  while (std::chrono::steady_clock::now() < end && dl.Open() && n < 8)
    if (dl.Receive(b, 500) && b.sub_type == 15 && b.payload.size() == 23) ++n;
  return n;
}

// The pages tshark reads in the capture (its fields, one line a page). The
// handset reads only the first block of a page it holds already and skips
// the other three; tshark joins every CBCH page's blocks under one key, so
// such a lone first block and the next page's blocks make one page with the
// lone block's header, and that next page goes missing. Only the blocks of
// whole pages (sequence numbers 0 to 3 in a row) are given to tshark.
std::vector<std::string> CapturedPages(const std::string& pcap, const std::string& filter,
                                       const std::vector<std::string>& fields) {
  const auto blocks = handsetlab::Fields(pcap, "gsm_cbch", {"frame.number", "gsm_cbch.block_type.seq_num"});
  std::vector<std::string> run, whole;
  for (const std::string& b : blocks) {
    const std::string frame = b.substr(0, b.find('\t'));
    const std::string seq = b.substr(b.find('\t') + 1);
    if (seq != std::to_string(run.size())) run.clear();
    if (seq == std::to_string(run.size())) run.push_back(frame);
    if (run.size() == 4) {
      whole.insert(whole.end(), run.begin(), run.end());
      run.clear();
    }
  }
  if (whole.empty()) return {};
  std::string keep;
  for (const std::string& f : whole) keep += (keep.empty() ? "" : ",") + f;
  const std::string out = pcap + ".pages.pcap";
  rrmlab::Run("tshark -n -r " + pcap + " -Y 'frame.number in {" + keep + "}' -w " + out + " 2>/dev/null");
  return handsetlab::Fields(out, filter, fields);
}

class CbLab : public handsetlab::LabHandset {
 protected:
  // The handset on the cell, reception on and listening to every channel.
  void Listening(const std::string& pcap) {
    Start(pcap, {PROCESS_SPB});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
    ASSERT_TRUE(hs().RunUntil([] { return s_spb_InitStatus.v_InitCbmi == SPB_INIT_DONE; }, 60 * kSecond)) << Trail();
    hs().Inject([] {
      const u8 on = 1;
      cb1_3write_eeprom(CB_ITEM_ONOFF, &on);
      cb1_3write_eeprom(CB_ITEM_ALLCH, &on);
    });
    t_spb_AppiOneByte choice{};
    choice.v_Value = SPB_CHOICE_ALL;
    const u8* c = reinterpret_cast<const u8*>(&choice);
    FromMmi(PROCESS_SPB, APPI_CB_ACTIVE_FILTER_REQ, Bytes(c + sizeof(t_MsgHeader), c + sizeof choice));
  }
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      harness::Key key;
      ASSERT_TRUE(harness::KeyByName(k, &key)) << k;
      ASSERT_TRUE(hs().PressAsPerson(key));
      hs().RunFor(7 * kSecond / 10);
    }
  }
  // The main grid, Messages, Broadcast, Read, Temporary: the received
  // list; its first message opened in the viewer.
  void ReadByKeys() {
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_ZERO_S; }, 10 * kSecond)) << Trail();
    Keys({"LSK", "5", "4"});
    Keys({"SEND", "DOWN", "SEND"});
    ASSERT_GE(MaxItemMenu, 1) << "the received list" << Trail();
    Keys({"SEND"});
    ASSERT_TRUE(hs().RunUntil([] { return gs_look.s_me.v_State == MCC_GETKEY_S; }, 5 * kSecond)) << "the viewer";
  }
  bool AwaitIdleText(const std::string& text, u64 max_ns) {
    return hs().RunUntil(
        [text] {
          u32 f = 0;
          return (gs_look.v_flag & 0x200000) != 0 && cb1_GetReceivedCbMsg(&f) == text;
        },
        max_ns);
  }
};

TEST_F(CbLab, APageFromTheCellReachesTheIdleScreenAndTheViewerText) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  std::string sent = Vty("bsc", "bts 0 smscb-command default 4 " + handsetlab::Hex(Page(0x0011, 50, 1, 1, "Hello area")));
  ASSERT_EQ(sent.find('%'), std::string::npos) << sent;
  if (CbchBlocks(net, 20) == 0) GTEST_SKIP() << "the network sends no CBCH on virtual Um";

  Listening("cb_lab.pcap");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AwaitIdleText("Hello area", 90 * kSecond)) << Trail();
  hs().RunFor(2 * kSecond);
  EXPECT_EQ(hs().ExpectScreen(std::string(CB_GOLDEN_DIR) + "/cb-lab-idle-hello.png"), "");
  ReadByKeys();
  if (HasFatalFailure()) return;
  EXPECT_STREQ(ga_CBMessageForDisplaying, "Hello area\n***End***");


  // tshark's pages match what the received list holds.
  const std::string file = CaptureFile();
  std::vector<std::string> kept;
  for (u8 i = 0; i < CB_RECV; ++i)
    if (gs_RecvCbMsg[i].v_Id != CB_EMPTY_ID)
      kept.push_back(std::to_string(gs_RecvCbMsg[i].v_Id) + "\t" + std::to_string(gs_RecvCbMsg[i].v_PageNumber >> 4) +
                     "\t" + std::to_string(gs_RecvCbMsg[i].v_PageNumber & 0x0F));
  handset.reset();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const auto pages = CapturedPages(file, "gsm_cbs.message-identifier",
                                   {"gsm_cbs.message-identifier", "gsm_cbs.current_page", "gsm_cbs.total_pages"});
  std::string all;
  for (const std::string& p : pages) all += p + "; ";
  for (const std::string& k : kept)
    EXPECT_NE(std::find(pages.begin(), pages.end(), k), pages.end()) << k << " not in the capture: " << all;
}

// A two-page message for identifier 51: "New CB(51)" on the idle screen,
// the viewer shows both pages joined.
TEST_F(CbLab, TwoPagesFromTheCellAreJoined) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  Listening("cb_lab_two.pcap");
  if (HasFatalFailure()) return;
  hs().RunFor(2 * kSecond);
  for (u8 page = 1; page <= 2; ++page) {
    const std::string text = page == 1 ? "First of two pages" : "Second of two pages";
    const std::string sent =
        Vty("bsc", "bts 0 smscb-command normal 4 " + handsetlab::Hex(Page(0x0021, 51, page, 2, text)));
    ASSERT_EQ(sent.find('%'), std::string::npos) << sent;
  }
  if (CbchBlocks(net, 20) == 0) GTEST_SKIP() << "the network sends no CBCH on virtual Um";
  ASSERT_TRUE(AwaitIdleText("New CB(51)", 120 * kSecond)) << Trail();
  // Both pages kept (the cell repeats them), then read by keys.
  ASSERT_TRUE(hs().RunUntil(
      [] {
        u8 n = 0;
        for (u8 i = 0; i < CB_RECV; ++i) n += gs_RecvCbMsg[i].v_Id == 51;
        return n >= 2;
      },
      120 * kSecond))
      << Trail();
  ReadByKeys();
  if (HasFatalFailure()) return;
  EXPECT_STREQ(ga_CBMessageForDisplaying, "First of two pagesSecond of two pages\n***End***");
  const bool both = gs_RecvCbMsg[0].v_Id == 51 && gs_RecvCbMsg[1].v_Id == 51;
  EXPECT_TRUE(both);
  const std::string file = CaptureFile();
  handset.reset();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const auto pages = CapturedPages(file, "gsm_cbs.message-identifier == 51",
                                   {"gsm_cbs.message-identifier", "gsm_cbs.current_page", "gsm_cbs.total_pages"});
  std::string all;
  for (const std::string& p : pages) all += p + "; ";
  for (const char* k : {"51\t1\t2", "51\t2\t2"})
    EXPECT_NE(std::find(pages.begin(), pages.end(), k), pages.end()) << k << " not in the capture: " << all;
}

}  // namespace
