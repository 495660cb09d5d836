// Every frame kind LLC management writes, read by tshark's LLC dissector:
// UI frames with PM 1 and 0, DM, FRMR, an XID response with every
// parameter it answers, and the null frame. Skipped when tshark is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "llmtest.h"
#include "l3dissect.h"

namespace {

using namespace llmtest;

class LlmTshark : public LlmTest {};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(LlmTshark, EveryFrameKindDecodesWithACorrectFcs) {
  if (!fixture_TsharkInstalled()) GTEST_SKIP() << "tshark is not installed";
  Assign(kTlli, kKc, LL_NO_ALGO);
  const Bytes gmmStatus = {0x08, 0x20, 0x6F};
  SendUI(PROCESS_GMM, gmmStatus, 1, LL_PROTECTED_UI);
  SendUI(PROCESS_GMM, gmmStatus, 1, 1);
  Deliver(Network({0x41, 0xF4}));  // DISC: DM
  Deliver(Network({0x41, 0xE3}));  // undefined: FRMR
  Deliver(Network({0x41, 0xFB, 0x01, 0x05, 0x0E, 0x00, 0x64, 0x11, 0x03, 0x16, 0x05, 0xF0}));
  Inject(LLM_TRIGGER_REQ, {0}, PROCESS_GMM);
  const auto frames = Of(GRR_DATA_REQ);
  ASSERT_EQ(frames.size(), 6u);
  std::vector<Bytes> llc;
  for (const Received& r : frames) llc.push_back(r.frame);
  const std::string out = fixture_DissectUserFrames("llcgprs", llc);
  EXPECT_EQ(Count(out, "(correct)"), 6u) << out;
  EXPECT_EQ(Count(out, "Malformed"), 0u) << out;
  EXPECT_EQ(Count(out, "N(U): 0,"), 1u) << out;
  EXPECT_EQ(Count(out, "N(U): 1,"), 1u) << out;
  EXPECT_NE(out.find("FCS covers only the frame header and first N202 octets"), std::string::npos) << out;
  EXPECT_NE(out.find("DM-response"), std::string::npos) << out;
  EXPECT_NE(out.find("FRMR"), std::string::npos) << out;
  EXPECT_NE(out.find("Version (LLC version number) - Value: 0"), std::string::npos) << out;
  EXPECT_NE(out.find("T200 (retransmission timeout) - Value: 100"), std::string::npos) << out;
  EXPECT_NE(out.find("N200"), std::string::npos) << out;
  EXPECT_NE(out.find("N201-U (max info field length for U and UI frames) - Value: 760"), std::string::npos) << out;
}

}  // namespace
