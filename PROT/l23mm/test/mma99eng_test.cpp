// MM's engineering side: the values by selector, state and display texts,
// the message rings shared with GMM, and the trace record's layout.
#include <gtest/gtest.h>

#include <cstring>

#include "mmtest.h"

namespace {

using namespace mmtest;

class MmEngineering : public MmTest {};

// Selectors 8 and 9 give the digits unswapped, one per nibble: 32 F4 51 becomes 0x234 and 0x15F,
// the F being the filler of a two-digit MNC. Selector 4 is a bit mask of running timers, here 64 +
// 4 = 68 for the two flags set. Selector 6 reads a live timer and has its own test.
TEST_F(MmEngineering, ValuesBySelector) {
  const u8 lai[5] = {0x32, 0xF4, 0x51, 0x12, 0x34};  // 234/15, LAC 0x1234
  std::memcpy(a_mma_Lai, lai, 5);
  v_mma_UpdateStatus = MMA_LA_NOT_ALLOWED;
  v_mma_AttemptCounter = 3;
  v_mma_LuRejCause = 12;
  v_mma_LocUpdType = 2;
  v_mma_RegMode = 1;
  v_mma_RegistrationType = 2;
  v_mma_GprsRejCause = 7;
  v_mma_RegAllowedState = 4;
  v_mma_ChkT3212Running = v_mma_ChkT3240Running = 1;
  struct Case {
    u8 selector;
    u32 value;
  } cases[] = {
      {1, 3}, {2, 3}, {3, 12}, {4, 68}, {5, 2}, {7, 0x1234}, {8, 0x234}, {9, 0x15F}, {10, 1}, {11, 2}, {12, 3},
      {13, 7}, {14, 4}, {0, 255}, {15, 255}, {200, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(mma99_01GetMMInfo(c.selector), c.value) << int(c.selector);
  // Values outside their range.
  v_mma_UpdateStatus = MMA_NO_REGISTRATION;
  v_mma_LocUpdType = 255;
  v_mma_RegMode = 255;
  v_mma_RegistrationType = 3;
  // Selectors 1 and 12 both read the update status but treat a missing registration differently:
  // 255 against 5. The fallback also varies elsewhere, 255 for selector 5 and 9 for 10 and 11.
  EXPECT_EQ(mma99_01GetMMInfo(1), 255u);
  EXPECT_EQ(mma99_01GetMMInfo(12), 5u);
  EXPECT_EQ(mma99_01GetMMInfo(5), 255u);
  EXPECT_EQ(mma99_01GetMMInfo(10), 9u);
  EXPECT_EQ(mma99_01GetMMInfo(11), 9u);
}

TEST_F(MmEngineering, T3212MinutesLeftFromTheKernel) {
  EXPECT_EQ(mma99_01GetMMInfo(6), 1u);  // not running
  // 900000 / 60000 is 15, and the added 1 makes 16. The 6500 ticks below give 58500 / 60000 = 0,
  // so a last started minute reads 1, the same as a stopped timer.
  mma_StartTimerTicks(T3212, 100000);   // 100000 x 9 / 60000 + 1
  EXPECT_EQ(mma99_01GetMMInfo(6), 16u);
  mma_StartTimerTicks(T3212, 6500);
  EXPECT_EQ(mma99_01GetMMInfo(6), 1u);
  // Every running flag in its bit.
  v_mma_ChkT3210Running = v_mma_ChkT3211_running = v_mma_ChkT3213Running = 1;
  // Six flags are set by hand; the seventh bit of 0x7F belongs to T3212, whose timer was started
  // above.
  v_mma_ChkT3220Running = v_mma_ChkT3230Running = v_mma_ChkT3240Running = 1;
  EXPECT_EQ(mma99_01GetMMInfo(4), 0x7Fu);
}

TEST_F(MmEngineering, StateAndDisplayTexts) {
  SetState(s_mm_IdleUpdated);
  EXPECT_STREQ(mma99_02GetMMState(), "MIdl");
  EXPECT_EQ(mma99_06GetMMStateIndex(), 18);
  // A state without a text of its own gets the placeholder, just as display index 3 ends in
  // dashes.
  SetState(s_mm_WaitSimPartialRead);
  EXPECT_STREQ(mma99_02GetMMState(), "M---");
  EXPECT_STREQ(mma99_05DisplayString(0), "              ");
  EXPECT_STREQ(mma99_05DisplayString(2), "AUTH FAIL: GMM");
  EXPECT_STREQ(mma99_05DisplayString(3), "AUTH FAIL: ---");
  EXPECT_STREQ(mma99_05DisplayString(7), "              ");
  // These compare addresses, so the two functions must hand out MM's own buffers and not copies.
  EXPECT_EQ(mma99_03GetMMRAND(), s_mma_tat_mm_Rand);
  EXPECT_EQ(mma99_04GetMMSRES(), a_mma_Sres);
}

// The 21st message overwrites record 0; the sequence number, shared with
// GMM's ring, runs 0 to 254; a long message keeps its first 99 octets.
TEST_F(MmEngineering, RingsShareOneSequence) {
  for (u8 i = 0; i < 20; ++i) {
    const u8 msg[3] = {0x05, 0x31, i};
    mma3_48MmMessageDump(3, msg);
  }
  EXPECT_EQ(a_mma_cmm_msg_octet[19][0], 19);
  EXPECT_EQ(Bytes(a_mma_cmm_msg_octet[19] + 1, a_mma_cmm_msg_octet[19] + 5), (Bytes{0x05, 0x31, 19, 0}));
  Bytes longer(120);
  // Every octet differs from its neighbours, so a message stored one place off or cut at the wrong
  // length is noticed.
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<u8>(i + 1);
  mma3_48MmMessageDump(120, longer.data());
  EXPECT_EQ(a_mma_cmm_msg_octet[0][0], 20);
  EXPECT_EQ(Bytes(a_mma_cmm_msg_octet[0] + 1, a_mma_cmm_msg_octet[0] + 100), Bytes(longer.begin(), longer.begin() + 99));
  EXPECT_EQ(a_mma_cmm_msg_octet[1][0], 1);  // untouched
  // GMM's ring takes the next number.
  const u8 gmm[2] = {0x08, 0x02};
  // Each ring has its own index, but the number 21 follows the 20 just used in MM's ring, which
  // gives the order of messages across both.
  mma_RingStore(a_mma_gmm_msg_octet, &v_mma_gmm_msg_index, 2, gmm);
  EXPECT_EQ(a_mma_gmm_msg_octet[0][0], 21);
  EXPECT_EQ(v_mma_gmm_msg_index, 1);
  // A short message clears what the record held.
  v_mma_cmm_msg_index = 0;
  // With the counter at 254 the two dumps get 254 and then 0, so 255 is not used. Octet 4 of
  // record 0 held 4 from the long message and must now be 0.
  v_cmm_gmm_msg_history_index = 254;
  const u8 status[3] = {0x05, 0x31, 0x61};
  mma3_48MmMessageDump(3, status);
  mma3_48MmMessageDump(3, status);
  EXPECT_EQ(a_mma_cmm_msg_octet[0][0], 254);
  EXPECT_EQ(a_mma_cmm_msg_octet[0][4], 0);
  EXPECT_EQ(a_mma_cmm_msg_octet[1][0], 0);
}

// The record's fields at their offsets; the ciphering keys never in it.
TEST_F(MmEngineering, TraceRecordLayout) {
  SetState(s_mm_MmConActive);
  v_mma_AttemptCounter = 2;
  // The record holds 16-bit values high octet first, so 0x1234 has to appear as 12 34 whatever the
  // machine's byte order.
  v_mma_cell_identity[0] = 0x1234;
  v_mma_cell_identity[1] = 0xABCD;
  v_mma_ChkAtt = 1;
  v_mma_ChkT3210Running = 1;
  v_mma_ChkTmmaHplmnRunning = 1;
  v_mma_ChkVlrError = 1;
  v_mma_FirstCellIdentity_4LAURej = 0x0102;
  v_mma_ImsiLen = 8;
  v_mma_WaitActInd = 1;
  a_mma_AccessCtrl[0] = 0x02;
  // The keys are given non-zero values so that the 16 zero octets expected at offset 133 prove
  // they were left out.
  std::memset(a_mma_CiphKey, 0x5A, 8);
  std::memset(a_mma_CiphKeyOnSim, 0x5B, 8);
  a_mma_ForbPlmn[1] = {{0x32, 0xF4}, 0x51};
  std::memset(a_mma_Imsi, 0x09, 8);
  a_mma_LaiNotAllowed[0][4] = 0x77;
  a_mma_PlmnList[103] = {{0x13, 0x00}, 0x54, MMA_PREF};
  std::memcpy(a_mma_Sres, "\x01\x02\x03\x04", 4);
  // Entries near the end of an array check the entry size as well as the start. PLMN entries take
  // four octets, the fourth being 0 or the list's kind, so entry 4 at offset 705 puts the start at
  // 705 - 16 = 689, right after the four octets of SRES at 685.
  a_mma_TmpForbPlmn[4] = {{0x21, 0xF3}, 0x40};
  std::memcpy(a_mma_Tmsi, "\x11\x22\x33\x44", 4);
  std::memcpy(a_mma_TmsiOnSim, "\x55\x66\x77\x88", 4);
  mma3_49Get_CMM_APPLI_DATA();
  const u8* r = v_mma_t_tra_cmm_appli.a_Octets;
  auto at = [r](size_t vp_Offset, size_t vp_Length) { return Bytes(r + vp_Offset, r + vp_Offset + vp_Length); };
  EXPECT_EQ(at(0, 7), (Bytes{4, 2, 0x12, 0x34, 0xAB, 0xCD, 0}));
  EXPECT_EQ(r[7], 1);
  EXPECT_EQ(at(29, 9), (Bytes{1, 0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(at(44, 2), (Bytes{0x01, 0x02}));
  EXPECT_EQ(r[53], 8);
  EXPECT_EQ(r[98], 1);
  EXPECT_EQ(r[99], 0x02);
  EXPECT_EQ(at(133, 16), Bytes(16, 0));
  EXPECT_EQ(at(158, 4), (Bytes{0x32, 0xF4, 0x51, 0}));
  EXPECT_EQ(at(186, 8), Bytes(8, 0x09));
  EXPECT_EQ(r[218], 0x77);
  EXPECT_EQ(at(681, 4), (Bytes{0x13, 0x00, 0x54, MMA_PREF}));
  EXPECT_EQ(at(685, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(at(705, 4), (Bytes{0x21, 0xF3, 0x40, 0}));
  EXPECT_EQ(at(709, 9), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0}));
}

// Every handler refreshes the record on entry, with the state it entered in.
TEST_F(MmEngineering, HandlersRefreshTheRecordOnEntry) {
  // The test does not fill the record itself; 18 is the index of IdleUpdated, and only the handler
  // run by Inject() can have put it there with the counter's 9.
  SetState(s_mm_IdleUpdated);
  v_mma_AttemptCounter = 9;
  Inject(RR_GET_PLMN_REJ, {}, PROCESS_RR);
  EXPECT_EQ(v_mma_t_tra_cmm_appli.a_Octets[0], 18);
  EXPECT_EQ(v_mma_t_tra_cmm_appli.a_Octets[1], 9);
}

}  // namespace
