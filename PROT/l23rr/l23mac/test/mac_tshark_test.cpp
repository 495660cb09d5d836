// MAC's coding against tshark, where it is installed: the IMMEDIATE
// ASSIGNMENT and SI13 of the GPRS test network's capture decode with the
// fields tshark shows; the uplink blocks MAC writes read back without a
// malformed mark and with the fields as written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include "hfda.h"
#include "lint.h"
#include "macbits.h"
#include "mactest.h"
#include "l3dissect.h"

namespace {

using mactest::MacTest;
using Bytes = std::vector<u8>;
using Packet = std::vector<std::pair<std::string, std::string>>;

// Every field of each packet (PDML name and shown value), in order.
std::vector<Packet> Dissect(const std::vector<Bytes>& frames, const std::string& link, const std::string& opts) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files. Calls within one process reuse the same name, which works because the directory is
  // removed before the function returns.
  const auto dir = std::filesystem::temp_directory_path() / ("mac_tshark_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string txt = (dir / "f.txt").string(), pcap = (dir / "f.pcap").string();
  {
    // The enclosing block closes the stream, and so flushes it, before text2pcap opens the file.
    std::ofstream f(txt);
    for (const Bytes& b : frames) {
      // text2pcap starts a new packet at offset zero. A whole frame goes on one line, so the
      // single offset 0000 is enough.
      f << "0000";
      // Room for a space, two hex digits and the terminating NUL.
      char hex[4];
      for (u8 o : b) {
        std::snprintf(hex, sizeof hex, " %02x", o);
        f << hex;
      }
      f << "\n\n";
    }
  }
  std::string out;
  // The command goes through a shell, so quotes inside opts are the shell's to strip. tshark runs
  // only if text2pcap succeeded. Error output is discarded, so a failure shows up as missing
  // packets, which the callers catch by asserting the packet count.
  const std::string cmd = "text2pcap -q " + link + " " + txt + " " + pcap + " >/dev/null 2>&1 && tshark -r " + pcap +
                          " " + opts + " -T pdml 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    // A line longer than the buffer arrives in pieces, and appending them joins it again.
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  std::filesystem::remove_all(dir);
  return fixture_PdmlFields(out);
}

// The wanted fields appear in this order with these values; nothing is
// marked malformed.
void Expect(const Packet& got, const std::vector<std::pair<std::string, u32>>& want, const std::string& what) {
  // The cursor only moves forward. Fields tshark shows in between are skipped, the wanted list
  // must follow tshark's order, and a name wanted twice matches two successive occurrences, as
  // with the USF of two timeslots.
  size_t at = 0;
  for (const auto& [name, value] : want) {
    while (at < got.size() && got[at].first != name) ++at;
    // A missing field ends this function but not the calling test, and it skips the malformed
    // check below. A wrong value is reported and the comparison goes on.
    ASSERT_LT(at, got.size()) << what << ": tshark shows no " << name;
    // Base 0 lets strtoul take both the 0x form and plain decimal, since tshark shows some fields
    // one way and some the other.
    EXPECT_EQ(std::strtoul(got[at].second.c_str(), nullptr, 0), value) << what << ": " << name;
    ++at;
  }
  for (const auto& f : got) EXPECT_EQ(f.first.find("malformed"), std::string::npos) << what << ": " << f.first;
}

// A CCCH or BCCH block in GSMTAP (ARFCN 871, the channel type given).
Bytes Gsmtap(const Bytes& block, u8 chanType) {
  // Sixteen header octets go before the block. The ARFCN is big-endian: 0x03, 0x67 is 3 * 256 +
  // 103 = 871.
  Bytes b = {2, 4, 1, 0, 0x03, 0x67, 63, 63, 0, 0, 0x2F, 0xDC, chanType, 0, 0, 0};
  b.insert(b.end(), block.begin(), block.end());
  return b;
}

// The first value of a field, or -1.
long Field(const Packet& p, const std::string& name) {
  // An absent field gives -1, which differs from a field shown as 0, so a check for 0 also proves
  // that the field is there.
  for (const auto& f : p) {
    if (f.first == name) return static_cast<long>(std::strtoul(f.second.c_str(), nullptr, 0));
  }
  return -1;
}

// Binds link type 147 to tshark's downlink RLC/MAC dissector, so it has to go with "-l 147" in the
// text2pcap options. The single quotes carry the inner double quotes and parentheses through the
// shell unchanged.
const char* const kDownlinkDlt = "-o 'uat:user_dlts:\"User 0 (DLT=147)\",\"gsm_rlcmac_dl\",\"0\",\"\",\"0\",\"\"'";
// The same binding for uplink blocks, to be paired with "-l 148".
const char* const kUplinkDlt = "-o 'uat:user_dlts:\"User 1 (DLT=148)\",\"gsm_rlcmac_ul\",\"0\",\"\",\"0\",\"\"'";

// From the GPRS test network's capture: the IMMEDIATE ASSIGNMENT of a
// packet access (uplink, dynamic, timeslot 7, ARFCN 871) and an SI13.
const Bytes kCaptureIa = {0x2D, 0x06, 0x3F, 0x10, 0x0F, 0xE3, 0x67, 0x78, 0x48, 0x62, 0x00, 0x00,
                          0xC8, 0x00, 0x30, 0x0B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
const Bytes kCaptureSi13 = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5A, 0x6F, 0xC9, 0xF1, 0x40, 0x08,
                            0x41, 0x1B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};

// Fixture for the comparisons with tshark. Without both tools the tests are skipped, not failed.
class MacTshark : public MacTest {
 protected:
  void SetUp() override {
    // The shell returns nonzero if either tool is missing. GTEST_SKIP returns from SetUp at once,
    // so the base set-up does not run, and neither does the test body.
    if (std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "tshark or text2pcap not installed";
    }
    // The base set-up goes first, so that the multislot class assigned after it stands whatever
    // the base leaves there.
    MacTest::SetUp();
    v_lint_MultiSlotClass = 8;
  }
};

TEST_F(MacTshark, CaptureImmediateAssignmentAndSi13) {
  // text2pcap wraps the blocks in UDP to port 4729, the GSMTAP port, from which tshark picks the
  // dissector; no further options are needed. The IMMEDIATE ASSIGNMENT goes as channel type 5 and
  // the SI13 as type 1.
  const std::vector<Packet> p = Dissect({Gsmtap(kCaptureIa, 5), Gsmtap(kCaptureSi13, 1)}, "-u 1000,4729", "");
  ASSERT_EQ(p.size(), 2u);
  t_mac_ImmediateAssignment ia;
  // Gives the structure a known content before decoding. A field the decoder leaves alone reads as
  // all ones, which is what the starting time and alpha checks below want.
  std::memset(&ia, 0xFF, sizeof ia);
  // Set beforehand because the flag is compared with tshark's polling bit after the decode: if the
  // block carries 0, the decoder has to clear it.
  mac_SetFlag(macflag::PollingCcch, 1);
  ASSERT_EQ(mac08_14DecodeCcchImmediateAssignment(kCaptureIa.data(), static_cast<u32>(kCaptureIa.size()), &ia), 0);
  // The reference into the union is bound early, but its fields are read only after v_UpOrDw has
  // shown an uplink assignment. The allocation type is checked in the same way before s_DynAlloc
  // is read.
  const t_mac_PacketUplinkAssignment& a = ia.u_IA.s_UpIA;
  ASSERT_EQ(ia.v_UpOrDw, 0);
  ASSERT_EQ(a.v_AllocType, MAC_ALLOC_DYNAMIC);
  // The decoder reports the timeslot as a number in a global and as a bitmap in the assignment;
  // the table ties the two together. The number itself is compared with tshark below, and it also
  // indexes the USF and gamma arrays.
  EXPECT_EQ(a.u_UpAlloc.s_DynAlloc.v_TimeslotAllocation, ar_mac_TimeslotAlloc[vl_mac_TimeslotNumber]);
  EXPECT_EQ(a.v_StartingTime, 0xFFFF);
  EXPECT_EQ(a.v_Alpha, 0xFF);
  Expect(p[0],
         {{"gsm_a.rr.timeslot", vl_mac_TimeslotNumber},
          {"gsm_a.rr.training_sequence", a.v_Tsc},
          {"gsm_a.rr.single_channel_arfcn", a.s_MobileAllocationAT.a_Freq[0]},
          {"gsm_a.rr.timing_adv", a.s_PacketTimingAdvance.v_Value},
          {"gsm_a.rr.tfi_assignment", a.u_UpAlloc.s_DynAlloc.v_Tfi},
          {"gsm_a.rr.polling", mac_Flag(macflag::PollingCcch)},
          {"gsm_a.rr.usf", a.u_UpAlloc.s_DynAlloc.a_Usf[vl_mac_TimeslotNumber]},
          {"gsm_a.rr.usf_granularity", a.u_UpAlloc.s_DynAlloc.v_UsfGranularity},
          {"gsm_a.rr.gprs_cs", a.v_DataCs},
          {"gsm_a.rr.tlli_block_cs", a.v_TlliCs},
          {"gsm_a.rr.gamma", a.a_Gamma[vl_mac_TimeslotNumber]}},
         "IMMEDIATE ASSIGNMENT");
  EXPECT_EQ(a.s_MobileAllocationAT.v_FreqBand, MAC_BAND_DCS1800);

  t_mac_DecodedSi13 s;
  ASSERT_EQ(mac08_13DecodeBcchSystemInformation13(kCaptureSi13.data(), static_cast<u32>(kCaptureSi13.size()), &s), 0);
  // Unlike ia above, s is not filled beforehand, so the 0xFF has to come from the decoder.
  EXPECT_EQ(s.v_ChangeMark, 0xFF);
  const t_mac_GlobalPowCtrlParam& pc = s.s_GlobalPowCtrlParam;
  // MAC holds T3168 one above its coded value, so a coded 3 is held as 4 and the 1 is taken off
  // before comparing. The other fields are compared as held.
  Expect(p[1],
         {{"gsm_a.rr.t3168", s.v_T3168Value - 1u},
          {"gsm_a.rr.t3192", s.v_T3192Value},
          {"gsm_a.rr.access_burst_type", s.v_AccBurstType},
          {"gsm_a.rr.control_ack_type", s.v_CtrlAckType},
          {"gsm_a.rr.bs_cv_max", s.s_RlcUpParam.v_BsCvMax},
          {"gsm_a.rr.pan_dec", s.s_RlcUpParam.v_PanDec},
          {"gsm_a.rr.pan_inc", s.s_RlcUpParam.v_PanInc},
          {"gsm_a.rr.pan_max", s.s_RlcUpParam.v_PanMax},
          {"gsm_a.rr.alpha", pc.v_Alpha},
          {"gsm_a.rr.t_avg_w", pc.v_TAvgW},
          {"gsm_a.rr.t_avg_t", pc.v_TAvgT},
          {"gsm_a.rr.pc_meas_chan", pc.v_PcMeas},
          {"gsm_a.rr.n_avg_i", pc.v_NAvgI}},
         "SI13");
}

TEST_F(MacTshark, UplinkBlocksReadBack) {
  v_mac_Tlli = 0xC0000001;
  s_mac_UplinkTbf.v_UpTfi = 5;
  // The first five values come back in the same order in the request list below: throughput class
  // 9, radio priority 1, RLC mode 1, LLC PDU type 0 and octet count 0x1234.
  s_mac_UplinkTbf.s_ChannelReqDesc = {9, 1, 1, 0, 0x1234, 0};
  s_mac_CellInfo.v_ChangeMark = 2;
  s_mac_CellInfo.v_CtrlAckType = 1;
  mac_SetFlag(macflag::RetryBit, 1);
  // A dual-band handset (E-GSM and DCS in the setup's feature word).
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0701), 1u << 14 | 1u << 15);
  // Only the in-TBF block starts out as padding, because nothing is added after its encoder
  // returns. The two-phase block gets its padding explicitly further down.
  Bytes inTbf(MAC_CTRL_BLOCK_SIZE, LINT_PADDING), full(MAC_CTRL_BLOCK_SIZE), ack(MAC_CTRL_BLOCK_SIZE);
  const t_mac_PacketResourceRequest in{MAC_PRR_IN_TBF}, twoPhase{0};
  ASSERT_EQ(mac09_00EncodePacketResourceRequest(&in, inTbf.data(), 0), 50);
  // The result is a bit position, the first one after what was written. The mask below keeps the
  // written bits of that octet and clears the rest: with end % 8 = 3, 0xFF00 >> 3 cut to one octet
  // is 0xE0, the top three bits.
  const s32 end = mac09_00EncodePacketResourceRequest(&twoPhase, full.data(), 1);
  ASSERT_GT(end, 0);
  // What layer 1 writes there: C_VALUE, no SIGN_VAR, no interference
  // levels, no later additions; then the padding.
  full[end / 8] &= static_cast<u8>(0xFF00 >> end % 8);
  // Each call returns the position for the next one, so these steps have to stay in this order.
  s32 at = lint03_04Put1to32Bits(full.data(), end, 0x20, 6, MAC_CTRL_BLOCK_SIZE);
  // Ten zero bits: one for the absent SIGN_VAR, eight for the absent interference levels of the
  // timeslots and one for the absent additions.
  at = lint03_04Put1to32Bits(full.data(), at, 0, 10, MAC_CTRL_BLOCK_SIZE);
  // Here the position comes before the buffer, the reverse of the calls above.
  lint03_05PadRemainingBits(at, full.data(), MAC_CTRL_BLOCK_SIZE);
  // The encoder is given nothing but the buffer. The TLLI and the retry bit expected from it below
  // are those set as MAC state at the start of the test.
  mac09_01EncodePacketControlAck(ack.data());
  const std::vector<Packet> p = Dissect({inTbf, full, ack}, "-l 148", kUplinkDlt);
  ASSERT_EQ(p.size(), 3u);
  // Shared by both forms of the request, which differ in what comes before these fields (TFI or
  // TLLI) and in the C_VALUE after them.
  const std::vector<std::pair<std::string, u32>> request = {
      {"gsm_rlcmac.ul.channel_request_description_peak_throughput_class", 9},
      {"gsm_rlcmac.ul.channel_request_description_radio_priority", 1},
      {"gsm_rlcmac.dl.rlc_mode", 1},
      {"gsm_rlcmac.ul.channel_request_description_llc_pdu_type", 0},
      {"gsm_rlcmac.ul.channel_request_description_rlc_octet_count", 0x1234},
      {"gsm_rlcmac.ul.prr_change_mark", 2}};
  const std::pair<std::string, u32> cValue = {"gsm_rlcmac.ul.prr_c_value", 0x20};
  // Inside a TBF the handset is identified by its uplink TFI, 5 here, while the two-phase request
  // below carries the TLLI.
  std::vector<std::pair<std::string, u32>> want = {
      {"gsm_rlcmac.ul.retry", 1}, {"gsm_rlcmac.ul.message_type", 5}, {"gsm_rlcmac.ul.tfi", 5}};
  want.insert(want.end(), request.begin(), request.end());
  Expect(p[0], want, "in-TBF request");
  want = {{"gsm_rlcmac.ul.message_type", 5}, {"gsm_rlcmac.tlli", 0xC0000001}};
  want.insert(want.end(), request.begin(), request.end());
  want.push_back(cValue);
  Expect(p[1], want, "two-phase request");
  Expect(p[2],
         {{"gsm_rlcmac.ul.retry", 1}, {"gsm_rlcmac.ul.message_type", 1}, {"gsm_rlcmac.tlli", 0xC0000001},
          {"gsm_rlcmac.ul.packet_control_ack_ctrl_ack", 3}},
         "control acknowledgement");
}

// PACCH blocks of the GPRS test network's packet control unit, from the
// handset's captures: the Packet Uplink Assignments that end two-phase
// accesses (TLLI 0, the lab test's) with the unit set to CS-1, CS-2 and
// (its own choice) CS-3, one during a downlink TBF with CS-4, and a Packet
// Downlink Assignment during an uplink TBF; all polled (S/P 1).
struct CapturedPua {
  Bytes block;
  // Compared with what tshark shows, not with the decoder's result.
  u32 tlli;
  // The coding command as sent, one below the scheme's number: 0 is CS-1, 3 is CS-4.
  u8 cs;
};
const CapturedPua kCapturePuas[] = {
    {{0x4F, 0x28, 0x40, 0x00, 0x00, 0x00, 0x03, 0x01, 0xE6, 0xCE, 0x88, 0x00,
      0x08, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}, 0, 0},
    {{0x4F, 0x28, 0x40, 0x00, 0x00, 0x00, 0x07, 0x01, 0xE6, 0xCE, 0x88, 0x00,
      0x08, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}, 0, 1},
    {{0x4F, 0x28, 0x40, 0x00, 0x00, 0x00, 0x0B, 0x01, 0xE6, 0xCE, 0x88, 0x00,
      0x08, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}, 0, 2},
    {{0x4F, 0x28, 0x4F, 0x55, 0x84, 0x55, 0x8F, 0x01, 0xE6, 0xCE, 0x88, 0x00,
      0x08, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}, 0x7AAC22AC, 3},
};
const Bytes kCapturePda = {0x4F, 0x08, 0x00, 0x00, 0x0C, 0x03, 0xCD, 0x9E, 0x08, 0x00, 0x80, 0x2B,
                           0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};

TEST_F(MacTshark, CapturePacchAssignments) {
  std::vector<Bytes> blocks;
  for (const CapturedPua& c : kCapturePuas) blocks.push_back(c.block);
  // The downlink assignment goes last, so index i means the same capture in kCapturePuas and in p,
  // the loop stops one short of the end, and p.back() is the downlink packet.
  blocks.push_back(kCapturePda);
  const std::vector<Packet> p = Dissect(blocks, "-l 147", kDownlinkDlt);
  ASSERT_EQ(p.size(), blocks.size());
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    const CapturedPua& c = kCapturePuas[i];
    SCOPED_TRACE(i);
    t_mac_PacketUplinkAssignment a;
    // The decoder takes the message without the MAC header octet, so it gets 22 of the block's 23
    // octets. tshark was given the whole block.
    ASSERT_EQ(mac08_12DecodePacketUplinkAssignment(c.block.data() + 1, static_cast<u32>(c.block.size() - 1), &a, 22),
              0);
    ASSERT_EQ(a.v_AllocType, MAC_ALLOC_DYNAMIC);
    EXPECT_EQ(a.v_DataCs, c.cs);
    const t_mac_DynAllocUp& d = a.u_UpAlloc.s_DynAlloc;
    EXPECT_EQ(d.v_TimeslotAllocation, 0x01);  // timeslot 7
    EXPECT_EQ(a.v_StartingTime, MAC_NO_TIME);
    Expect(p[i],
           {{"gsm_rlcmac.s_p", 1},
            {"gsm_rlcmac.tlli", c.tlli},
            {"gsm_rlcmac.dl.gprs_channel_coding_command", a.v_DataCs},
            {"gsm_rlcmac.dl.tlli_block_channel_coding", a.v_TlliCs},
            {"gsm_rlcmac.dl.timing_advance_value", a.s_PacketTimingAdvance.v_Value},
            {"gsm_rlcmac.dl.tsc", a.v_Tsc},
            {"gsm_rlcmac.dl.arfcn", a.s_MobileAllocationAT.a_Freq[0]},
            {"gsm_rlcmac.dl.extended_dynamic_allocation", a.v_AllocType == MAC_ALLOC_EXT_DYNAMIC},
            {"gsm_rlcmac.dl.usf_granularity", d.v_UsfGranularity},
            {"gsm_rlcmac.ul.tfi", d.v_Tfi},
            {"gsm_rlcmac.usf", d.a_Usf[7]}},
           "Packet Uplink Assignment");
    // Confirms MAC_NO_TIME from tshark's side. If the field were not shown, Field would give -1
    // and the check would fail.
    EXPECT_EQ(Field(p[i], "gsm_rlcmac.dynamic_allocation.tbf_starting_time_exist"), 0);
  }
  t_mac_PacketDownlinkAssignment da;
  ASSERT_EQ(mac08_01DecodePacketDownlinkAssignment(kCapturePda.data() + 1, static_cast<u32>(kCapturePda.size() - 1),
                                                   &da),
            0);
  // MAC stores the table's entry for the mode, tshark shows the coded mode, so the table is
  // searched for the index. Without a match the result is 4, which a two-bit field cannot show,
  // and the comparison below fails.
  u32 vl_Mode = 0;
  while (vl_Mode < 4 && ar_mac_MacMode[vl_Mode] != da.v_MacMode) ++vl_Mode;
  EXPECT_EQ(da.v_StartingTime, MAC_NO_TIME);
  Expect(p.back(),
         {{"gsm_rlcmac.s_p", 1},
          {"gsm_rlcmac.dl.mac_mode", vl_Mode},
          {"gsm_rlcmac.dl.rlc_mode", da.v_RlcMode},
          {"gsm_rlcmac.dl.control_ack", da.v_ControlAck},
          {"gsm_rlcmac.dl.timeslot_allocation", da.v_TimeslotAllocation},
          {"gsm_rlcmac.dl.timing_advance_value", da.s_PacketTimingAdvance.v_Value},
          {"gsm_rlcmac.dl.tfi", da.v_DwTfi}},
         "Packet Downlink Assignment");
}

// Downlink control messages written field by field: tshark and MAC's
// decoders read the same values.
TEST_F(MacTshark, DownlinkMessagesReadAsTsharkReadsThem) {
  using mactest::Bits;
  // Put takes a value and its width in bits; Seq takes single bits, mostly the marks that say
  // whether an optional field follows.
  Bits pua;
  pua.Put(0x0A, 6).Put(0, 2).Put(0, 1).Seq({1, 0}).Put(0xC0000001, 32).Seq({0}).Put(2, 2).Put(1, 1);
  pua.Seq({1}).Put(7, 6).Seq({0}).Seq({1}).Put(4, 3).Put(0, 2).Put(20, 10);
  pua.Put(1, 2).Put(0, 1).Seq({0}).Put(1, 1).Seq({1}).Put(9, 5).Seq({1}).Put(11, 8).Seq({0});
  // The zeros and ones between the values run through the timeslots: 0 and 1 are absent, 2 has USF
  // 5 and gamma 17, 3 has USF 6 and gamma 18, and the rest are absent.
  pua.Seq({1}).Put(6, 4).Seq({0, 0, 1}).Put(5, 3).Put(17, 5).Seq({1}).Put(6, 3).Put(18, 5).Seq({0, 0, 0, 0, 0});
  Bits pda;
  pda.Put(0x02, 6).Put(0, 2).Seq({0}).Seq({1, 0}).Put(0x12345678, 32).Seq({0});
  pda.Put(1, 2).Put(1, 1).Put(1, 1).Put(0x18, 8).Seq({1}).Put(33, 6).Seq({1}).Put(2, 4).Put(3, 3);
  pda.Seq({1}).Put(6, 4).Put(1, 1).Put(0, 1).Seq({1}).Put(5, 3).Put(0, 2).Put(700, 10);
  // Three absent timeslots come before the gamma of 22, which therefore belongs to timeslot 3.
  pda.Seq({1}).Put(12, 5).Seq({1}).Put(4, 4).Seq({0, 0, 0, 1}).Put(22, 5).Seq({0, 0, 0, 0});
  // The starting time goes in the order T1', T3, T2: 1 in five bits, 10 in six and 5 in five.
  pda.Seq({1, 0}).Put(1, 5).Put(10, 6).Put(5, 5).Seq({0, 0});
  Bits rel;
  // Addressed by TFI 5, releasing the uplink (1) and not the downlink (0), with cause 2.
  rel.Put(0x08, 6).Put(0, 2).Seq({0, 0}).Put(5, 5).Seq({1, 0}).Put(2, 4);
  Bits par;
  par.Put(0x21, 6).Put(0, 2).Seq({0}).Put(0xC0000001, 32).Seq({1}).Put(5, 8).Seq({0, 0});
  Bits ptr;
  ptr.Put(0x07, 6).Put(0, 2).Seq({0, 0}).Put(3, 5).Seq({0}).Put(1, 2).Seq({1}).Put(20, 6).Seq({0, 0});
  ptr.Put(1, 1).Put(1, 1).Seq({1}).Put(6, 5).Seq({1}).Put(7, 5).Put(0xC0, 8).Seq({0}).Seq({0});
  ptr.Put(0, 1).Seq({1}).Put(9, 4).Put(1, 1).Put(0, 1).Seq({0, 0});
  ptr.Seq({1}).Put(10, 4).Seq({1}).Put(4, 3).Put(3, 5).Seq({1}).Put(2, 3).Put(8, 5).Seq({0, 0, 0, 0, 0, 0, 0});
  // Puts a MAC header octet before the first 22 message octets to make a 23-octet block for
  // tshark. The message must hold at least 22 octets. The decoders below read the message itself,
  // without this header.
  auto Block = [](const Bits& m) {
    Bytes b = {0x40};
    b.insert(b.end(), m.b.begin(), m.b.begin() + 22);
    return b;
  };
  const std::vector<Packet> p = Dissect({Block(pua), Block(pda), Block(rel), Block(par), Block(ptr)}, "-l 147", kDownlinkDlt);
  ASSERT_EQ(p.size(), 5u);

  t_mac_PacketUplinkAssignment ua;
  ASSERT_EQ(mac08_12DecodePacketUplinkAssignment(pua.data(), pua.size(), &ua, 22), 0);
  const t_mac_DynAllocUp& d = ua.u_UpAlloc.s_DynAlloc;
  // USF and gamma are wanted twice, first for timeslot 2 and then for 3, in the order written. MAC
  // holds the number of granted blocks nine above the coded one: 11 is written, 20 is held, and 9
  // is taken off to compare.
  Expect(p[0],
         {{"gsm_rlcmac.dl.gprs_channel_coding_command", ua.v_DataCs},
          {"gsm_rlcmac.dl.tlli_block_channel_coding", ua.v_TlliCs},
          {"gsm_rlcmac.dl.timing_advance_value", ua.s_PacketTimingAdvance.v_Value},
          {"gsm_rlcmac.dl.tsc", ua.v_Tsc},
          {"gsm_rlcmac.dl.arfcn", ua.s_MobileAllocationAT.a_Freq[0]},
          {"gsm_rlcmac.dl.extended_dynamic_allocation", ua.v_AllocType == MAC_ALLOC_EXT_DYNAMIC},
          {"gsm_rlcmac.dl.usf_granularity", d.v_UsfGranularity},
          {"gsm_rlcmac.ul.tfi", d.v_Tfi},
          {"gsm_rlcmac.dl.rlc_data_blocks_granted", d.v_NbBlocksGranted - 9u},
          {"gsm_rlcmac.dl.alpha", ua.v_Alpha},
          {"gsm_rlcmac.usf", d.a_Usf[2]},
          {"gsm_rlcmac.dl.gamma", ua.a_Gamma[2]},
          {"gsm_rlcmac.usf", d.a_Usf[3]},
          {"gsm_rlcmac.dl.gamma", ua.a_Gamma[3]}},
         "Packet Uplink Assignment");
  // Timeslot 0 is the top bit, so timeslots 2 and 3 give 0x20 | 0x10 = 0x30.
  EXPECT_EQ(d.v_TimeslotAllocation, 0x30);

  t_mac_PacketDownlinkAssignment da;
  ASSERT_EQ(mac08_01DecodePacketDownlinkAssignment(pda.data(), pda.size(), &da), 0);
  u32 vl_Mode = 0;
  while (vl_Mode < 4 && ar_mac_MacMode[vl_Mode] != da.v_MacMode) ++vl_Mode;
  t_mac_MobileAllocation at;
  u32 i = 0;
  // The downlink assignment keeps its frequency parameters as raw octets, so they need a decode of
  // their own, from position 0, before the ARFCN can be compared.
  ASSERT_EQ(mac08_27DecodeFrequencyParametersIe(da.a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE, &at, &i), 0);
  Expect(p[1],
         {{"gsm_rlcmac.tlli", da.v_Tlli},
          {"gsm_rlcmac.dl.mac_mode", vl_Mode},
          {"gsm_rlcmac.dl.rlc_mode", da.v_RlcMode},
          {"gsm_rlcmac.dl.control_ack", da.v_ControlAck},
          {"gsm_rlcmac.dl.timeslot_allocation", da.v_TimeslotAllocation},
          {"gsm_rlcmac.dl.timing_advance_value", da.s_PacketTimingAdvance.v_Value},
          {"gsm_rlcmac.dl.timing_advance_index", da.s_PacketTimingAdvance.v_Index},
          {"gsm_rlcmac.dl.timing_advance_timeslot_number", da.s_PacketTimingAdvance.v_TimeslotNumber},
          {"gsm_rlcmac.dl.p0", da.s_BtsDownPowerControl.v_P0},
          {"gsm_rlcmac.dl.bts_pwr_ctrl_mode", da.s_BtsDownPowerControl.v_BtsPwrCtrlMode},
          {"gsm_rlcmac.dl.pr_mode", da.s_BtsDownPowerControl.v_PrMode},
          {"gsm_rlcmac.dl.tsc", da.v_Tsc},
          {"gsm_rlcmac.dl.arfcn", at.a_Freq[0]},
          {"gsm_rlcmac.dl.tfi", da.v_DwTfi},
          {"gsm_rlcmac.dl.alpha", da.v_Alpha},
          {"gsm_rlcmac.dl.gamma", da.a_Gamma[3]}},
         "Packet Downlink Assignment");
  const long t1 = Field(p[1], "gsm_rlcmac.dl.n32"), t3 = Field(p[1], "gsm_rlcmac.dl.n51"), t2 = Field(p[1], "gsm_rlcmac.dl.n26");
  // Rebuilds the frame number from T1', T2 and T3. Adding 26 keeps the difference from going
  // negative when T2 exceeds T3. Here (10 - 5 + 26) % 26 = 5, and 51 * 5 + 10 + 1326 * 1 = 1591.
  // The modulus is 32 * 1326, the range that a five-bit T1' covers.
  EXPECT_EQ(da.v_StartingTime, (51 * ((t3 - t2 + 26) % 26) + t3 + 1326 * t1) % 42432);

  t_mac_PacketTbfRelease tr;
  ASSERT_EQ(mac08_10DecodePacketTbfRelease(rel.data(), rel.size(), &tr), 0);
  Expect(p[2],
         {{"gsm_rlcmac.dl.packetbf_release_uplink_release", tr.v_UplinkRelease},
          {"gsm_rlcmac.dl.packetbf_release_downlink_release", tr.v_DownlinkRelease},
          {"gsm_rlcmac.dl.packetbf_release_tbf_release_cause", tr.v_RelCause}},
         "Packet TBF Release");

  t_mac_PacketAccessReject ar{};
  ASSERT_EQ(mac08_00DecodePacketAccessReject(par.data(), par.size(), &ar), 0);
  Expect(p[3], {{"gsm_rlcmac.tlli", 0xC0000001}}, "Packet Access Reject");
  // Size 0 means that the wait indication counts in seconds, which the factor of 1000 in the next
  // check relies on: 5 seconds written, 5000 milliseconds expected in v_T3172Value.
  EXPECT_EQ(Field(p[3], "gsm_rlcmac.dl.par_wait_indication_size"), 0);
  EXPECT_EQ(static_cast<long>(ar.v_T3172Value), Field(p[3], "gsm_rlcmac.dl.par_wait_indication") * 1000);

  t_mac_PacketTimeslotReconfigure rc;
  ASSERT_EQ(mac08_11DecodePacketTimeslotReconfigure(ptr.data(), ptr.size(), &rc, 22), 0);
  const t_mac_DynAllocUp& rd = rc.u_UpAlloc.s_DynAlloc;
  // MAC keeps the control acknowledge bit as the top bit of an octet, so the shift by 7 brings
  // 0x80 down to the 1 that tshark shows. The USF and gamma pairs are those of timeslots 0 and 1.
  Expect(p[4],
         {{"gsm_rlcmac.dl.gprs_channel_coding_command", rc.v_DataCs},
          {"gsm_rlcmac.dl.timing_advance_value", rc.s_TimingAdvance.v_TimingAdvValue},
          {"gsm_rlcmac.dl.rlc_mode", rc.v_RlcModeDw},
          {"gsm_rlcmac.dl.control_ack", rc.v_CtrlAck >> 7u},
          {"gsm_rlcmac.dl.tfi", rc.v_DwTfi},
          {"gsm_rlcmac.ul.tfi", rd.v_Tfi},
          {"gsm_rlcmac.dl.timeslot_allocation", rc.v_TimeslotAllocDw},
          {"gsm_rlcmac.dl.p0", rc.s_BtsDownPowerControl.v_P0},
          {"gsm_rlcmac.dl.pr_mode", rc.s_BtsDownPowerControl.v_PrMode},
          {"gsm_rlcmac.dl.usf_granularity", rd.v_UsfGranularity},
          {"gsm_rlcmac.dl.alpha", rc.v_Alpha},
          {"gsm_rlcmac.usf", rd.a_Usf[0]},
          {"gsm_rlcmac.dl.gamma", rc.a_Gamma[0]},
          {"gsm_rlcmac.usf", rd.a_Usf[1]},
          {"gsm_rlcmac.dl.gamma", rc.a_Gamma[1]}},
         "Packet Timeslot Reconfigure");
  // Timeslots 0 and 1 are the two top bits, 0x80 | 0x40.
  EXPECT_EQ(rd.v_TimeslotAllocation, 0xC0);
}

}  // namespace
