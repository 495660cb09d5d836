// Every frame kind LLC management writes, read by tshark's LLC dissector:
// UI frames with PM 1 and 0, DM, FRMR, an XID response with every
// parameter it answers, and the null frame. Skipped when tshark is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "llmtest.h"
#include "shell.h"

namespace {

using fixture::Shell;

using namespace llmtest;

class LlmTshark : public LlmTest {};

void Le32(std::string& s, u32 v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(LlmTshark, EveryFrameKindDecodesWithACorrectFcs) {
  if (Shell("command -v tshark").empty()) GTEST_SKIP() << "tshark is not installed";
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
  std::string pcap;
  Le32(pcap, 0xA1B2C3D4);
  pcap += std::string("\x02\x00\x04\x00", 4);
  Le32(pcap, 0);
  Le32(pcap, 0);
  Le32(pcap, 65535);
  Le32(pcap, 147);  // a user link type, read as LLC below
  u32 t = 0;
  for (const Received& r : frames) {
    Le32(pcap, ++t);
    Le32(pcap, 0);
    Le32(pcap, static_cast<u32>(r.frame.size()));
    Le32(pcap, static_cast<u32>(r.frame.size()));
    pcap.append(r.frame.begin(), r.frame.end());
  }
  const std::string file = ::testing::TempDir() + "llm_frames_" + std::to_string(getpid()) + ".pcap";
  std::ofstream(file, std::ios::binary) << pcap;
  const std::string out =
      Shell("tshark -r " + file + " -o 'uat:user_dlts:\"User 0 (DLT=147)\",\"llcgprs\",\"0\",\"\",\"0\",\"\"' -V 2>&1");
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
