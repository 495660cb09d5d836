// Frames the LLC entities build, read by tshark's LLC dissector: SABM with
// an XID field (layer-3 block and own limits), UA, DM, FRMR, XID response,
// I+RR, I+SACK with its bitmap, RR, ACK, RNR and SACK. Skipped when tshark
// is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lletest.h"
#include "l3dissect.h"

namespace {

using namespace lletest;

class LleTshark : public LleTest {};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(LleTshark, EveryFrameKindDecodesWithACorrectFcs) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  Assign();
  std::vector<Bytes> frames;
  auto take = [&] {
    for (const Sent& s : got)
      if (s.op == GRR_DATA_REQ) frames.push_back(s.frame);
    got.clear();
  };
  XidReq(3, LL_ESTABLISH_REQ, {0x00, 0x01, 0x00});  // SABM with an SNDCP version parameter
  take();
  Deliver(U(3, false, 0xF6, {0x2C}));
  got.clear();
  Deliver(U(5, true, 0xF7, {0x0E, 0x00, 0x64}));  // network SABM
  XidReq(5, LL_ESTABLISH_RSP, {}, true);            // UA
  Deliver(U(9, true, 0xF4));                         // DISC in ADM: DM
  Deliver(U(9, true, 0xE3));                         // undefined: FRMR
  Deliver(U(9, true, 0xFB, {0x16, 0x01, 0x2C}));     // XID, answered when SNDCP has
  XidReq(9, LL_XID_RSP, {}, true);
  take();
  DataReq(3, 20, 1, 0x33);  // I+RR
  take();
  Deliver(I(3, 2, 0, 0, RR, {0xA2}));  // held: SACK with bitmap
  Deliver(I(3, 0, 0, 0, RR, {0xA0}));  // V(R) 1, frame 2 held: ACK
  take();
  Deliver(S(3, 0, 1, RR));  // poll: answered with ACK
  ToLle(3, LLE_SEND_RNR_REQ, {}, PROCESS_LLM);
  ToLle(3, LLE_SEND_RR_REQ, {}, PROCESS_LLM);
  take();
  // I+SACK: the frame kept in slot 0 sent again with the bitmap.
  ll04_03TransmitXX_XXI(Ctx(3), 0, 1, SACK);
  Run();
  take();
  Deliver(I(3, 1, 0, 0, RR, {0xA1}));  // in sequence again: RR
  take();
  ASSERT_EQ(frames.size(), 11u);
  const std::string out = fixture_DissectUserFrames("llcgprs", frames);
  EXPECT_EQ(Count(out, "(correct)"), frames.size()) << out;
  EXPECT_EQ(Count(out, "Malformed"), 0u) << out;
  for (const char* want :
       {"Unnumbered frame: SABM", "N201-U (max info field length for U and UI frames) - Value: 760",
        "kU (window size in the UL direction) - Value: 4", "Unnumbered frame: UA-response",
        "T200 (retransmission timeout) - Value: 100", "Unnumbered frame: DM-response", "Unnumbered frame: FRMR",
        "Unnumbered frame: XID", "Information format: RR: N(S) = 0,  N(R) = 0", "R Bitmap Bits: 0x40",
        "Receive sequence number: 1, Supervisory function bits: ACK", "Supervisory function bits: RNR",
        "Receive sequence number: 1, Supervisory function bits: RR", "Information format: SACK: N(S) = 0,  N(R) = 1",
        "R Bitmap Bits: 0x80"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

}  // namespace
