// RR's packet system information: records of a kind byte, the rate group
// and position bytes, then up to 23 octets (kind modulo 8):
//   0, 1 recorded as a PSI; 2 collected for a partial acquisition;
//   3 taken as PSI13;
//   4 a PH_PACK_PBCCH_IND of the camped cell to the RR process (bad when
//     the kind's top bit is set); 5 the first 22 octets as a PSI forwarded
//     by RLC; 6 RR put in Psa, I52, Gap, I51 or Ptr (group modulo 5);
//   7 a BCCH block of the camped cell (position even) or of the
//     reselection target (odd) handed to the state's reader, group the SI
//     cycle position. In Ptr the PBCCH and forwarded blocks go to its
//     readers directly.
// Then everything stored from the raw copies, the BA list and neighbour
// parameters, the suitability test and the packet idle and interference
// requests built from what was stored. RAM and the kernel start afresh for
// every input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

void Cells() {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
  const T_radio_freq_no ka_Arfcn[] = {871, 20, 30, 600, 700};
  for (u8 i = 0; i < 5; ++i) {
    a_rrm_CellList[i].bcch_arfcn = ka_Arfcn[i];
    a_rrm_CellList[i].rx_level = static_cast<u8>(30 + i);
  }
  p_rrm_CampedCellPtr = &a_rrm_CellList[0];
  p_rrm_CampedCellPtr->PbcchPresentFlag = 1;
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
  v_rrm_MsIdentity.imsi_length = 8;
  std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
  v_rrm_MsMode = 3;
  v_rrm_CellReselectReason = RRM_CR_NONE;
}

bool HostRr() {
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN, PROCESS_MAC, PROCESS_RLU, PROCESS_RLD}) {
    rtktest_HostFunction(p, Sink);
  }
  if (Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) != RTK_OK) return false;
  rtktest_HostProcess(PROCESS_RR, s_rrm_Psa);
  u8 vl_Instance = 0;
  if (Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) != RTK_OK) return false;
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  return true;
}

void ToRr(u8 vp_From, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_RR), vp_Op, m);
  rtktest_RunUntilIdle();
}

void SetRrState(const t_OperationDescriptor* pp_State) {
  t_FsmCtx& rl_Rr = ga_rtktest_Contexts[PROCESS_RR];
  rl_Rr.p_InstanceCtxTop->p_ActiveState = pp_State;
  rl_Rr.p_ActiveState = pp_State;
}

// Fields appended most significant bit first.
struct Bits {
  Bytes b;
  u32 n = 0;
  Bits& Put(u32 vp_Value, u32 vp_Width) {
    for (u32 i = vp_Width; i-- > 0; ++n) {
      if (n % 8 == 0) b.push_back(0);
      if ((vp_Value >> i) & 1u) b.back() = static_cast<u8>(b.back() | 0x80u >> (n % 8));
    }
    return *this;
  }
};

Bytes Psi1(u8 vp_Mark, u8 vp_ChangeField) {
  Bits b;
  b.Put(0x31, 6).Put(0, 2).Put(vp_Mark, 3).Put(vp_ChangeField, 4).Put(5, 4).Put(6, 6).Put(0, 2);
  b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 2);
  b.Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(0, 1);
  b.Put(0, 1).Put(1, 2).Put(2, 4).Put(3, 4);
  b.Put(5, 4).Put(16, 5).Put(16, 5).Put(3, 4).Put(0, 2).Put(8, 4).Put(1, 1).Put(0, 1);
  return b.b;
}
Bytes Psi2(u8 vp_Mark) {
  Bits b;
  b.Put(0x32, 6).Put(0, 2).Put(vp_Mark, 2).Put(0, 6).Put(1, 1);
  for (u8 o : {u8{0x00}, u8{0xF1}, u8{0x10}, u8{0x00}, u8{0x01}}) b.Put(o, 8);
  b.Put(0, 8).Put(0x1B39, 16).Put(0, 5);
  return b.b;
}

// A BCCH block as RR's received message, read by the state's reader; the
// target's during a reselection towards ARFCN 20.
void BcchBlock(const Bytes& vp_Block, u8 vp_Scn, bool vp_Target) {
  struct {
    t_MsgHeader h;
    Ph_CcchInd_t b;
  } vl_Msg{};
  vl_Msg.h.v_OperationType = PH_CCCH_IND;
  vl_Msg.h.v_Length = sizeof vl_Msg;
  std::memset(vl_Msg.b.Data, 0x2B, sizeof vl_Msg.b.Data);
  std::memcpy(vl_Msg.b.Data, vp_Block.data(), vp_Block.size() < sizeof vl_Msg.b.Data ? vp_Block.size() : sizeof vl_Msg.b.Data);
  vl_Msg.b.Scn = vp_Scn;
  T_cell_info* pl_Target = rrm_FindCell(20);
  if (vp_Target && pl_Target != nullptr) {
    p_rrm_TargetCellPtr = pl_Target;
    v_rrm_CellReselectReason = RRM_CR_BETTER_CELL;
  }
  vl_Msg.b.Arfcn = vp_Target ? 20 : 871;
  p_rrm_InFsmMsgPtr = &vl_Msg.h;
  const t_OperationDescriptor* st = rrm_ActiveState();
  if (st == s_rrm_Ptr) {
    rrm40_08PtrHandleSI();
  } else if (st == s_rrm_I52) {
    rrm40_02I52HandleNearSI();
  } else {
    rrm40_01I51HandleSI();
  }
  p_rrm_InFsmMsgPtr = nullptr;
  rtktest_RunUntilIdle();
}

// A record of kind 4: a PBCCH block of the camped cell.
void PutBlock(Bytes& s, const Bytes& vp_Text, u8 vp_Position) {
  s.insert(s.end(), {4, 1, vp_Position, 0x40});
  s.insert(s.end(), vp_Text.begin(), vp_Text.end());
  s.resize(s.size() + 22 - vp_Text.size(), 0x2B);
}

// Seeds: a Psa acquisition of PSI1, PSI2, PSI3 and PSI3bis, then in I52
// PSI1 one change mark on with PSI2 to read again.
void WriteSeeds() {
  Bits psi3, psi3bis;
  psi3.Put(0x33, 6).Put(0, 8).Put(0, 2).Put(10, 6).Put(19, 5).Put(0, 3).Put(0, 9);
  psi3bis.Put(0x34, 6).Put(0, 14);
  Bytes s;
  PutBlock(s, Psi1(0, 0), 0);
  PutBlock(s, Psi2(0), 1);
  PutBlock(s, psi3.b, 2);
  PutBlock(s, psi3bis.b, 3);
  fuzzkit::WriteSeed("psa_acquisition", s);
  s.insert(s.end(), {6, 1, 0});
  s.resize(s.size() + 23, 0x2B);
  PutBlock(s, Psi1(1, 2), 0);
  PutBlock(s, Psi2(1), 1);
  fuzzkit::WriteSeed("i52_partial_psi2", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  FUZZ_CHECK(HostRr(), "RR hosted");
  din3_GdClearReports();
  Cells();
  const t_OperationDescriptor* const ka_States[] = {s_rrm_Psa, s_rrm_I52, s_rrm_Gap, s_rrm_I51, s_rrm_Ptr};
  for (int k = 0; k < 24 && !in.Empty(); ++k) {
    const u8 vl_Kind = in.Byte();
    const u8 vl_Group = in.Byte(), vl_Position = in.Byte();
    const std::vector<u8> b = in.Bytes(RRM_PSI_SIZE);
    const u8 n = static_cast<u8>(b.size());
    if (n == 0) break;
    const bool vl_Ptr = rrm_ActiveState() == s_rrm_Ptr;
    switch (vl_Kind % 8) {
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
      case 3:
        if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, b.data(), n) == 0) rrm40_65SavePsi13();
        break;
      case 4: {
        t_l1a_Ph_PackPbcchInd vl_Ind{};
        std::memset(vl_Ind.Data, 0x2B, sizeof vl_Ind.Data);
        std::memcpy(vl_Ind.Data, b.data(), n);
        vl_Ind.Bfi = vl_Kind >> 7;
        vl_Ind.RateGroup = vl_Group;
        vl_Ind.RateGroupIndex = vl_Position;
        vl_Ind.Arfcn = 871;
        if (vl_Ptr) {
          if (!vl_Ind.Bfi) rrm40_07PtrHandlePSI(vl_Ind.Data, vl_Group, vl_Position);
          break;
        }
        const u8* p = reinterpret_cast<const u8*>(&vl_Ind);
        ToRr(PROCESS_L1A, PH_PACK_PBCCH_IND, Bytes(p, p + sizeof vl_Ind));
        break;
      }
      case 5: {
        Bytes vl_Psi(sizeof(t_rld_ForwardPsiInd), 0x2B);
        std::memcpy(vl_Psi.data(), b.data(), n < vl_Psi.size() ? n : vl_Psi.size());
        if (vl_Ptr) {
          rrm40_87PtrHandleForwardedPsi(vl_Psi.data());
          break;
        }
        ToRr(PROCESS_RLD, RLM_DW_FORWARD_PSI_IND, vl_Psi);
        break;
      }
      case 6:
        SetRrState(ka_States[vl_Group % 5]);
        if (p_rrm_CampedCellPtr == nullptr) Cells();
        break;
      default:
        BcchBlock(b, vl_Group, vl_Position & 1);
        if (p_rrm_CampedCellPtr == nullptr) Cells();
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
  if (p_rrm_CampedCellPtr != nullptr) rrm40_26CellSuitable(871);
  FUZZ_CHECK(s_rrm_GprsMATable.NumEntries <= RRM_MA_MAX, "mobile allocations");
  for (u8 i = 0; i < s_rrm_GprsMATable.NumEntries; ++i) FUZZ_CHECK(s_rrm_GprsMATable.s_Ma[i].NbFreq <= RRM_MA_FREQS, "allocation size");
  FUZZ_CHECK(s_rrm_PccchDesc.NumEntries <= RRM_PCCCH_MAX, "PCCCH carriers");
  FUZZ_CHECK(s_rrm_Psi4Msg.ChannelListLength <= RRM_PSI4_LIST, "PSI4 channels");
  FUZZ_CHECK(s_rrm_Psi5Msg.s_rrm_ExtParamStruct.NumExtFreq <= RRM_EXT_FREQS, "PSI5 frequencies");
  if (p_rrm_CampedCellPtr != nullptr) {
    rrm71_03CrePackIdle52Req(4, 0);
    rrm71_04CrePackIntMeasReq();
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
