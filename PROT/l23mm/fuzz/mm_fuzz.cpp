// MM's readers of air and SIM bytes: the first octet chooses the message
// (a layer-3 message in RR_DATA_IND, a SIM file's read answer, the GSM
// algorithm's answer, RR's PLMN lists), the rest is its body as it
// arrives. MM holds an IMSI and a TMSI and has read its SIM; the firmware's
// RAM and the kernel start afresh for every input.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "mma0int.h"
#include "rtkmsgtest.h"

namespace {

const u8 kFiles[] = {27, 51, 52, 54, 55, 56, 57, 69};

t_RtkObject Object(T_FsmMsg* pp_Msg) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  return o;
}

void Context() {
  mma3_04InternalInit();
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(a_mma_Imsi, imsi, 8);
  v_mma_ImsiLen = 8;
  std::memset(a_mma_Tmsi, 0x42, 4);
  s_mma_HomePlmn = {{0x00, 0xF1}, 0x10};
  v_mma_CurrentService = MMA_SRV_GSM;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 600) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  Context();
  const u8 vl_Pick = data[0] % 5;
  // From the pools, as the kernel delivers it: MM may pass it on.
  const size_t vl_Bytes = sizeof(t_MsgHeader) + size - 1 + 4;
  auto* raw = static_cast<u8*>(RtkGetMemory(static_cast<u16>(vl_Bytes)));
  if (raw == nullptr) std::abort();
  std::memset(raw, 0, vl_Bytes);
  std::memcpy(raw + sizeof(t_MsgHeader), data + 1, size - 1);
  auto* m = reinterpret_cast<T_FsmMsg*>(raw);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + size - 1);
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SAP);
  p_mma_InFsmMsgPtr = m;
  t_RtkObject o = Object(m);
  switch (vl_Pick) {
    case 0: {  // a layer-3 message from the network
      m->v_OperationType = RR_DATA_IND;
      const u8 vl_Before = mma_L3Length();
      if (mma_CheckReceivedMessage() == MMA_CHECK_ACCEPT) {
        mma0_07MobileIdent();
        mma0_10StLuRejCause();
        mma3_12StCiphKeySeq();
        mma6_07CreateRunGsmAlgReq();
        mma4_05CreateRrDataMsg(7);
        RtkReleaseMemory(p_mma_OutFsmMsgPtr);
      }
      FUZZ_CHECK(mma_L3Length() <= vl_Before, "the checked message grew");
      break;
    }
    case 1: {  // the answer to a SIM file's read, its IndexId in its first octet
      const u8 vl_File = kFiles[size > 1 ? data[1] % std::size(kFiles) : 0];
      mma6_08CreateBinaryReadReq(vl_File);
      m->v_OperationType = MOBI_SAP_BINARY_READ_CNF;
      if (size > 1) raw[sizeof(t_MsgHeader)] = vl_File;
      mma31_05MobiSapBinaryReadCnf(&o);
      FUZZ_CHECK(v_mma_ForbPlmnNb <= MMA_FORB_PLMN_MAX && v_mma_NbOfElementsInPlmnList <= MMA_PLMN_LIST_MAX,
                 "a list beyond its size");
      FUZZ_CHECK(v_mma_NbOfPreferedPlmn <= MMA_PREFERRED_MAX + 1 && v_mma_TimerHplmn <= 80,
                 "preferred PLMNs or search period beyond their bounds");
      mma10_05UpdSimIfPresent();
      break;
    }
    case 2:
      m->v_OperationType = MOBI_SAP_RUN_GSM_ALGO_CNF;
      mma10_14MobiSapRunGsmAlgoCnf(&o);
      break;
    case 3:  // RR's PLMN lists
      m->v_OperationType = RR_GET_PLMN_CNF;
      mma3_35UpdatePlmnListByPossible(true);
      m->v_OperationType = RR_ACT_REJ;
      mma3_35UpdatePlmnListByPossible(false);
      FUZZ_CHECK(v_mma_NbOfElementsInPlmnList <= MMA_PLMN_LIST_MAX, "PLMN list beyond its size");
      mma6_02CreateCapiAvailPlmnCnf(0);
      RtkReleaseMemory(p_mma_OutFsmMsgPtr);
      break;
    default:  // the supervisor's preferred list
      m->v_OperationType = CAPI_REG_UPD_SEL_PLMN_REQ;
      mma10_16CapiRegUpdSelPlmnReq(&o);
      FUZZ_CHECK(v_mma_UpdSelPlmnNb <= MMA_PREFERRED_MAX, "more preferred PLMNs kept than 85");
      break;
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
