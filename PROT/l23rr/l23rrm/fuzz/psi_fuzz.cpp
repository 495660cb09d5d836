// RR's packet system information: a sequence of PBCCH blocks (each a kind
// byte, the rate group and position bytes, then up to 23 octets) recorded
// as PSIs, collected for a partial acquisition, or taken as PSI13 or SI13;
// then everything stored from the raw copies, the BA list and neighbour
// parameters, the suitability test and the packet idle and interference
// requests built from what was stored. RAM and the kernel start afresh for
// every input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm40gprs.h"
#include "rtkmsgtest.h"

namespace {

void Cells() {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  const T_radio_freq_no ka_Arfcn[] = {871, 20, 30, 600, 700};
  for (u8 i = 0; i < 5; ++i) {
    a_rrm_CellList[i].bcch_arfcn = ka_Arfcn[i];
    a_rrm_CellList[i].rx_level = static_cast<u8>(30 + i);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
  v_rrm_MsIdentity.imsi_length = 8;
  std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  Cells();
  for (int k = 0; k < 24 && !in.Empty(); ++k) {
    const u8 vl_Kind = in.Byte();
    const u8 vl_Group = in.Byte(), vl_Position = in.Byte();
    const std::vector<u8> b = in.Bytes(RRM_PSI_SIZE);
    const u8 n = static_cast<u8>(b.size());
    if (n == 0) break;
    switch (vl_Kind % 4) {
      case 0: case 1:
        s_rrm_PsiRcvFlags.Psi1 = 1;  // the first PSI1's idle request is the module tests'
        rrm40_15SavePsi(b.data(), n, vl_Group, vl_Position);
        break;
      case 2:
        if (v_rrm_AcqInProgress == RRM_ACQ_NONE) {
          v_rrm_PartialAcq = {0, 1, 1, 0, 1, 0, 1};
          rrm40_25SetAcqFlag(RRM_ACQ_PSI);
        }
        rrm40_60ProcessPartialAcq(b.data(), n, vl_Group, vl_Position);
        break;
      default:
        if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, b.data(), n) == 0) rrm40_65SavePsi13();
        break;
    }
    const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
    FUZZ_CHECK(s.Psi2NumRcv <= RRM_PSI2_INST && s.Psi3bisNumRcv <= RRM_PSI3BIS_INST && s.Psi4NumRcv <= RRM_PSI45_INST &&
                   s.Psi5NumRcv <= RRM_PSI45_INST,
               "more instances received than a set has");
  }
  rrm40_19UpdateGlobalData();
  rrm40_53UpdateBalist();
  rrm40_54UpdateCellInfo();
  rrm40_26CellSuitable(871);
  FUZZ_CHECK(s_rrm_GprsMATable.NumEntries <= RRM_MA_MAX, "mobile allocations");
  for (u8 i = 0; i < s_rrm_GprsMATable.NumEntries; ++i) FUZZ_CHECK(s_rrm_GprsMATable.s_Ma[i].NbFreq <= RRM_MA_FREQS, "allocation size");
  FUZZ_CHECK(s_rrm_PccchDesc.NumEntries <= RRM_PCCCH_MAX, "PCCCH carriers");
  FUZZ_CHECK(s_rrm_Psi4Msg.ChannelListLength <= RRM_PSI4_LIST, "PSI4 channels");
  FUZZ_CHECK(s_rrm_Psi5Msg.s_rrm_ExtParamStruct.NumExtFreq <= RRM_EXT_FREQS, "PSI5 frequencies");
  rrm71_03CrePackIdle52Req(4, 0);
  rrm71_04CrePackIntMeasReq();
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
