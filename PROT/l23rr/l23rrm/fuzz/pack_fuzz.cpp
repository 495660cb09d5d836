// RR's readers of packet access, measurement and cell change orders: a
// header byte chooses the reader; the rest are the bytes it reads, each in a
// buffer of exactly its length (IMMEDIATE ASSIGNMENT and paging blocks of 23
// octets, PMO instances and a PCCO of up to 44, layer 1's NC and extended
// results at their size). Lists must stay within their records.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm30ptr.h"

namespace {

void Cells() {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  for (u8 i = 0; i < 6; ++i) {
    a_rrm_CellList[i].bcch_arfcn = static_cast<u16>(10 * (i + 1));
    a_rrm_CellList[i].bsic = static_cast<u8>(i);
    rrm_SetCtxStatus(&a_rrm_CellList[i], i == 0 ? RRM_CTX_SERVING : RRM_CTX_NEAR);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
  v_rrm_MacIsReady = 0;
  for (u8 i = 0; i < RRM_BA_SIZE; ++i) {
    const T_radio_freq_no a = i < 5 ? static_cast<T_radio_freq_no>(20 + 10 * i) : RRM_ARFCN_NONE;
    s_rrm_IdleBaCells.rf_nei_cell_channels[i] = s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels[i] = a;
  }
}

// A message in hand with exactly these body bytes.
std::vector<u8> g_Raw;
void InHand(t_OperationType vp_Op, const std::vector<u8>& vp_Body, size_t vp_Size) {
  g_Raw.assign(sizeof(t_MsgHeader) + vp_Size, 0);
  const size_t n = vp_Body.size() < vp_Size ? vp_Body.size() : vp_Size;
  if (n != 0) std::memcpy(g_Raw.data() + sizeof(t_MsgHeader), vp_Body.data(), n);
  auto* m = reinterpret_cast<T_FsmMsg*>(g_Raw.data());
  m->v_Length = static_cast<u16>(g_Raw.size());
  m->v_OperationType = vp_Op;
  p_rrm_InFsmMsgPtr = m;
}

void CheckList(const t_rrm_NcFreqList& l) {
  FUZZ_CHECK(l.NoOfFreq <= RRM_NC_LIST && l.NoOfRemovedFreq <= RRM_NC_LIST, "order list past 32");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  Cells();
  const u8 h = in.Byte();
  switch (h % 6) {
    case 0: {
      std::vector<u8> b = in.Bytes(23);
      b.resize(23, 0x2B);
      t_tbf_data_from_ia t;
      rrm42_08DecodeTbfRelatedDataFromIa(b.data(), &t);
      FUZZ_CHECK(!(t.messageIsFirstPart && t.messageIsSecondPart), "both parts");
      break;
    }
    case 1:
    case 2: {
      std::vector<u8> b = in.Bytes(23);
      b.resize(23, 0x2B);
      u8 i1 = 0, i2 = 0;
      if (h % 6 == 1) {
        rrm42_10Csn1DecodePagingReq1(b.data(), &i1, &i2);
      } else {
        rrm42_11Csn1DecodePagingReq2(b.data(), &i1);
      }
      FUZZ_CHECK(i1 <= 1 && i2 <= 1, "indication");
      break;
    }
    case 3:
      // Instances of one order, then its lists applied.
      while (!in.Empty()) {
        const std::vector<u8> pmo = in.Chunk();
        if (!pmo.empty() && rrm83_06DecodeStorePackMeasOrder(pmo.data(), static_cast<u16>(pmo.size()))) {
          CheckList(s_rrm_PmoNc.s_rrm_NcFreqList);
          FUZZ_CHECK(s_rrm_PackMeasOrder.NumExtFreq <= RRM_EXT_FREQS, "extended list past 32");
          v_rrm_PmoRecd = 1;
          rrm83_07SetBaList(3);
          rrm83_07SetBaList(1);
          rrm83_24InitGprsParamRecdinPmo();
        }
      }
      break;
    case 4:
      for (int k = 0; k < 3 && !in.Empty(); ++k) {
        InHand(0x071B, in.Chunk(), 44);
        rrm84_10DecodeStorePcco();
        CheckList(s_rrm_PackCellChOrder.s_rrm_NcFreqList);
        v_rrm_PccoRecd = 1;
        rrm84_14ModifyBaListDueToPcco();
        rrm84_15InitGprsParamRecdinPcco();
        rrm84_06FreqNotHandled(s_rrm_PackCellChOrder.ArfcnTargetCell);
      }
      break;
    case 5: {
      rrm83_07SetBaList(3);
      s_rrm_NcParamStruct.NcOrder = static_cast<u8>(1 + (h >> 7));
      InHand(PH_PACK_NC12_MEAS_IND, in.Bytes(sizeof(t_l1a_Ph_PackNc12MeasInd)), sizeof(t_l1a_Ph_PackNc12MeasInd));
      rrm83_05CrePackNCMeasReport();
      FUZZ_CHECK(s_rrm_PackNcMeasReport.NoOfNcMeas <= RRM_NC_MEAS, "NC entries");
      InHand(PH_PACK_EXT_MEAS_CNF, in.Bytes(sizeof(t_l1a_Ph_PackExtMeasCnf)), sizeof(t_l1a_Ph_PackExtMeasCnf));
      v_rrm_PmoValidForExtMeas = 1;
      s_rrm_PackMeasOrder.ExtRepType = static_cast<u8>(h >> 5 & 3);
      rrm83_16FindSixStrongestCells();
      FUZZ_CHECK(v_rrm_ExtMeasFreqRequested <= 6, "six strongest");
      rrm83_13FormulateExtReport();
      FUZZ_CHECK(s_rrm_PackExtMeasReport.NoOfMeas <= RRM_EXT_MEAS, "extended entries");
      break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
