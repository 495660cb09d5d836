// RR's readers of what reaches it from below and from MM: the first octet
// chooses the primitive, the rest is its body, cut or padded with zeros to
// the size the sender always gives. A few known cells and a stored
// identity are in place; the firmware's RAM is at power-on for every input.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "rrm0int.h"
#include "rrm05ded.h"
#include "rrm40gprs.h"

namespace {

struct t_Entry {
  t_OperationType v_Op;
  u16 v_Size;
};
const t_Entry ka_Entries[] = {
    {PH_CCCH_IND, sizeof(Ph_CcchInd_t)},         {PH_IDLE_MEASURE_IND, sizeof(Ph_IdleMeasInd_t)},
    {PH_DEDI_MEASURE_IND, sizeof(Ph_DediMeasInd_t)}, {PH_BSIC_IND, sizeof(Ph_BsicInd_t)},
    {RR_ACT_REQ, sizeof(T_rr_act_req)},           {PH_DEDICATED_CNF, sizeof(Ph_DedicatedCnf_t)},
    {PH_ALOHA_IND, sizeof(Ph_AlohaInd_t)},        {PH_PACK_MEAS_IND, sizeof(t_l1a_Ph_PackMeasInd)},
    {DL_DATA_IND, 0},
};
// A body of size 0 above is taken as long as the input gives, up to this.
constexpr size_t kMaxBody = 64;

void Cells() {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  for (u8 i = 0; i < 5; ++i) {
    a_rrm_CellList[i].bcch_arfcn = static_cast<u16>(10 * (i + 1));
    a_rrm_CellList[i].rx_level = static_cast<u8>(20 + i);
    rrm_SetCtxStatus(&a_rrm_CellList[i], i == 0 ? RRM_CTX_SERVING : i < 3 ? RRM_CTX_NEAR : RRM_CTX_FAR);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
  T_ms_identity& ms = v_rrm_MsIdentity;
  ms.imsi_length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(ms.imsi, imsi, 8);
  ms.tmsi_valid = ms.ptmsi_flag = ms.old_ptmsi_flag = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fixture_PowerOn();
  Cells();
  const t_Entry& e = ka_Entries[data[0] % std::size(ka_Entries)];
  const size_t vl_Body = e.v_Size != 0 ? e.v_Size : std::min(size - 1, kMaxBody);
  std::vector<u8> raw(sizeof(t_MsgHeader) + vl_Body, 0);
  std::memcpy(raw.data() + sizeof(t_MsgHeader), data + 1, std::min(size - 1, vl_Body));
  auto* m = reinterpret_cast<T_FsmMsg*>(raw.data());
  m->v_Length = static_cast<u16>(raw.size());
  m->v_OperationType = e.v_Op;
  p_rrm_InFsmMsgPtr = m;
  switch (e.v_Op) {
    case PH_CCCH_IND:
      if (!rrm52_03BadFrameCcchInd() && rrm52_05CcchMsgCorrect()) {
        const u8* d = rrm_BodyAs<Ph_CcchInd_t>(m)->Data;
        u8 vl_Ptmsi = 0;
        if (d[2] == 0x21) rrm60_01CompareImsi(d + 4, &vl_Ptmsi);
      }
      rrm60_14C1Positive();
      break;
    case PH_IDLE_MEASURE_IND: rrm52_28StoreIdleMeasure(); break;
    case PH_DEDI_MEASURE_IND: rrm60_41UpdateCellMeasures(); break;
    case PH_BSIC_IND:
      rrm52_02BadFrameBsic();
      rrm52_30BsicUnchanged();
      rrm52_27StoreBsicData();
      rrm80_17BsicSameAsFromNw();
      break;
    case DL_DATA_IND: rrm80_21GetGprsResumptionStatus(); break;
    case RR_ACT_REQ: rrm54_18NewPlmn(); break;
    case PH_DEDICATED_CNF: rrm52_22DedicatedOk(); break;
    case PH_PACK_MEAS_IND:
      // Packet idle on CCCH or on PCCCH by the input's length.
      v_rrm_CampedStatus = size % 2 ? RRM_PACKET_IDLE_CCCH : RRM_PACKET_IDLE_PCCCH;
      rrm81_02StoreI51Measure();
      rrm81_01CellChangeNeededGprsPbcch();
      rrm81_07CellChangeNeededGprs();
      rrm81_09SortCellListByPriorityClassC32andC31BetterThan0();
      break;
    default: rrm52_29StoreRandomAccessData(); break;
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
