// RR's CSN.1 decoders and encoders: a header byte chooses the message code
// (the eleven codes and one unknown), the rest up to 44 octets is the text
// from its message-type octet (SI13: from its first rest octet), in a
// buffer of exactly its length. The decoded counts must match the arrays;
// then a measurement report built from the same bytes is encoded as a first
// block and its continuations, which must stay in the block and finish.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm85csn1.h"

namespace {

// One header byte drives a decode and then an encode, both working on RR's global records rather
// than on returned values. The decoder's result is read back from s_rrm_PakDLinkMsg by CheckCounts
// under the same message code, and Encode then fills the two report records and calls the encoder
// until it signals the end. The table has twelve entries so that the header modulo 12 reaches each
// one; the closing value 12 is the code the dispatcher must refuse.
const u16 ka_Codes[] = {RRM_CSN_PSI1, RRM_CSN_PSI2, RRM_CSN_PSI3, RRM_CSN_PSI4, RRM_CSN_PSI5, RRM_CSN_PSI3BIS,
                        RRM_CSN_PMO,  RRM_CSN_PCCO, RRM_CSN_SI13, RRM_CSN_PRACH, RRM_CSN_PSI13, 12};

void CheckCounts(u16 vp_Code) {
  const t_PakDLinkMessageType& m = s_rrm_PakDLinkMsg;
  switch (vp_Code) {
    case RRM_CSN_PSI2:
      FUZZ_CHECK(m.s_Psi2Msg.RefFreqLen <= RRM_RFL_LISTS && m.s_Psi2Msg.CellAllocLen <= RRM_CA_RFLS &&
                     m.s_Psi2Msg.GprsMALen <= RRM_PSI2_MAS && m.s_Psi2Msg.PccchDescLen <= RRM_PCCCH_DESCS,
                 "PSI2 list count");
      // The list count is checked before this loop because it is the loop's bound into the array;
      // the same order holds in the other cases.
      for (u8 i = 0; i < m.s_Psi2Msg.GprsMALen; ++i) {
        const t_GprsMobileAllocationType& a = m.s_Psi2Msg.s_GprsMobileAllocationList[i].s_GprsMobileAllocation;
        FUZZ_CHECK(a.RflNumberLen <= RRM_MA_RFLS, "RFL numbers of an allocation");
        // The index length is looked at only when its flag is set; otherwise nothing is required
        // of it.
        FUZZ_CHECK(!a.ArfcnIndexPresentFlag || a.u_ArfcnIndex.s_ArfcnIndexListType.ArfcnIndexLen <= RRM_ARFCN_INDEXES,
                   "ARFCN indexes");
      }
      for (u8 i = 0; i < m.s_Psi2Msg.PccchDescLen; ++i) {
        const t_PccchDescriptionListType& d = m.s_Psi2Msg.s_PccchDescriptionList[i];
        // The limit follows the carrier flag, as the two forms of description have different
        // capacities.
        FUZZ_CHECK(d.HCarrierLen <= (d.NonHoppingCarriersFlag ? RRM_PCCCH_FIXED : RRM_PCCCH_HOPPING), "PCCCH carriers");
      }
      break;
    case RRM_CSN_PSI3: FUZZ_CHECK(m.s_Psi3Msg.NeiCellParamsLen <= RRM_PSI3_CELLS, "PSI3 cells"); break;
    case RRM_CSN_PSI3BIS:
      FUZZ_CHECK(m.s_Psi3bisMsg.NeiCellLen <= RRM_PSI3BIS_CELLS && m.s_Psi3bisMsg.NeiCell2Len <= RRM_NEI2_ENTRIES,
                 "PSI3bis cells");
      for (u8 i = 0; i < m.s_Psi3bisMsg.NeiCell2Len; ++i) {
        FUZZ_CHECK(m.s_Psi3bisMsg.s_NeiCellParams2[i].NumFreq <= RRM_NEI2_CELLS, "PSI3bis cells of an entry");
      }
      break;
    case RRM_CSN_PSI4: FUZZ_CHECK(m.s_Psi4Msg.ChannelListLen <= RRM_PSI4_CHANNELS, "PSI4 channels"); break;
    case RRM_CSN_PSI5:
      FUZZ_CHECK(m.s_Psi5Msg.s_ExtMeasParams.s_Em1Info.ExtFreqListLen <= RRM_EXT_GROUPS, "PSI5 groups");
      break;
    case RRM_CSN_PMO:
      FUZZ_CHECK(m.s_PakMeasOrd.s_NcMeasParams.s_NcFreqList.AddFreqListLen <= RRM_ADD_FREQ &&
                     m.s_PakMeasOrd.s_NcMeasParams.s_NcFreqList.NrOfRemFreq <= RRM_REM_FREQ &&
                     m.s_PakMeasOrd.s_ExtMeasParamsStruct.s_Em1Info.ExtFreqListLen <= RRM_EXT_GROUPS,
                 "PMO lists");
      break;
    case RRM_CSN_PCCO:
      FUZZ_CHECK(m.s_PakCellChgOrd.s_NcMeasParamsStruct.s_NcFreqList.AddFreqListLen <= RRM_ADD_FREQ, "PCCO list");
      break;
    default: break;
  }
}

// A report of the input's entries, encoded block by block to its end.
void Encode(const std::vector<u8>& vp_Bytes, u8 vp_Kind) {
  // The first byte sets both counts and the flags and is also entry 0. For 0x85 (133) that gives 7
  // NC entries, 31 extended ones and both flags 1.
  const u8 n = vp_Bytes.empty() ? 0 : vp_Bytes[0];
  s_rrm_PackNcMeasReport.NoOfNcMeas = static_cast<u8>(n % 9);
  s_rrm_PackNcMeasReport.InterferenceFlag = n >> 7;
  s_rrm_PackExtMeasReport.NoOfMeas = static_cast<u8>(n % 34);
  s_rrm_PackExtMeasReport.TnFlag = n >> 7;
  // Only seven bits are left beside the flag in bit 7, so element 7 repeats bit 0.
  for (u8 i = 0; i < 8; ++i) s_rrm_PackExtMeasReport.TnFlagArray[i] = static_cast<u8>(n >> (i % 7) & 1);
  for (u8 i = 0; i < RRM_EXT_MEAS; ++i) {
    // Entries beyond the text are zero, so a count larger than the input still meets defined
    // entries.
    const u8 b = i < vp_Bytes.size() ? vp_Bytes[i] : 0;
    const t_NcMeasListType e = {static_cast<u8>(b & 0x3F), static_cast<u8>(b >> 7), 5, 40};
    s_rrm_PackExtMeasReport.s_NcMeasList[i] = e;
    if (i < RRM_NC_MEAS) s_rrm_PackNcMeasReport.s_NcMeasList[i] = e;
  }
  // 1 starts a new report; it is cleared after the first block so that later calls continue it.
  v_rrm_Csn1EncodInitFlag = 1;
  // At most 33 entries are asked for, so 40 blocks suffice even at one entry each.
  for (int block = 0; block < 40; ++block) {
    const s32 bits = rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, vp_Kind);
    // 184 bits are 23 octets; zero or a negative result fails too.
    FUZZ_CHECK(bits > 0 && bits <= 184, "report block does not fit");
    FUZZ_CHECK(s_rrm_NcExtMeasTrack.NoOfNcExtMeasSent <= s_rrm_NcExtMeasTrack.TotNoOfNcExtMeas, "entries sent");
    // The two kinds signal their end in opposite ways: the NC flag rises to 1, the extended one
    // falls to 0.
    const bool done = vp_Kind == RRM_REPORT_NC ? v_rrm_EntireNcReportSent == 1 : v_rrm_ExtReportPending == 0;
    if (done) return;
    // Tested after the return above, so a final block may carry no entries.
    FUZZ_CHECK(s_rrm_NcExtMeasTrack.NoOfNcExtMeasToBeSent > 0, "a block without progress");
    v_rrm_Csn1EncodInitFlag = 0;
  }
  FUZZ_CHECK(false, "report never finished");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  const u8 h = in.Byte();
  const u16 vl_Code = ka_Codes[h % 12];
  std::vector<u8> text = in.Bytes(44);
  const s16 r = rrm85_01Csn1InitMsgDecode(vl_Code, text.empty() ? nullptr : text.data(), static_cast<u16>(text.size()));
  // Each known code must give 0 whatever the text, even an empty one; only 12 may give anything
  // else.
  FUZZ_CHECK((r == 0) == (vl_Code != 12), "dispatcher result");
  // The offset counts bits, so 44 octets allow at most 352.
  FUZZ_CHECK(v_rrm_Offset <= 8u * text.size(), "read past the text");
  CheckCounts(vl_Code);
  // Bit 4 picks the report kind: header 0x15 (21) takes table index 9 and kind 1.
  Encode(text, static_cast<u8>(h >> 4 & 1));
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
