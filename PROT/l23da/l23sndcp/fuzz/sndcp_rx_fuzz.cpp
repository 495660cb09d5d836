// SNDCP under sequences of received SN-PDUs (I and UI frames) and of the
// network's layer-3 XID blocks in XID commands and SABMs, with an
// acknowledged NSAPI (5 on SAPI 3) and unacknowledged ones (6 on SAPI 3,
// 7 on SAPI 9), N-PDUs of the user sent between them. At the end, once SM
// has released everything, every buffer, queue element and message must
// be back in its pool, and no blocking error may have been reported.
//
// Input: a set-up byte (bit 0: NSAPI 5 in recovery; bits 1-2: N201 of 140,
// 500, 1503 or 1520), then steps: a kind byte (bits 0-2: 0 an I frame, 1 a
// UI frame, 2 an XID command, 3 a SABM, 4 an N-PDU of the user, 5 LLC
// confirms a pending establishment, else the link is released; bits 3-4:
// SAPI 3, 9, 5 or 11; bit 5: no layer-3 block), then its bytes (a frame or
// block: a length byte and its octets; an N-PDU: its length / 4 and its
// NSAPI).
#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "hfdfmm.h"
#include "l3proctest.h"
#include "lint.h"
#include "llcframe.h"
#include "rld.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"
#include "sn0int.h"

namespace {

enum : u8 { USER = PROCESS_DCM };

void Run() { rtktest_RunFor(1'000'000); }

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case LL_DATA_REQ:
    case LL_UNITDATA_REQ: llc01_06ReleaseFrame(reinterpret_cast<const t_ll_UnitDataReq*>(m + 1)->p_FramePtr); break;
    case SN_NPDU_IND: dmm0_5ReleaseMemory(reinterpret_cast<const t_sn_NpduInd*>(m)->p_NpduPtr); break;
    case MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ:
      RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
      break;
    default: break;
  }
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_LL},
};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Send(t_OperationType op, const void* body, size_t n, u8 from) {
  const u8* p = static_cast<const u8*>(body);
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, std::vector<u8>(p, p + n), from, PROCESS_SN));
  Run();
}

void Register(u8 nsapi) {
  t_sn_RegisterReq r{};
  r.s_NsapiCompDesc.v_Process = USER;
  r.v_Nsapi = nsapi;
  Send(SN_REGISTER_REQ, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), sizeof r - sizeof(t_MsgHeader),
       PROCESS_SPG);
}

void Xid(t_OperationType op, u8 sapi, const std::vector<u8>& l3, bool none, u16 n201) {
  t_ll_XidCnf b{};
  b.v_N201U = b.v_N201I = n201;
  b.v_SAPI = sapi;
  const size_t n = std::min<size_t>(l3.size(), LL_L3XID_MAX);
  b.v_L3XIDLgth = none ? u8{LL_NO_L3XID} : static_cast<u8>(n);
  if (n != 0) std::memcpy(b.v_L3XID, l3.data(), n);
  Send(op, &b, offsetof(t_ll_XidCnf, v_L3XID) + n, PROCESS_LL);
}

void Activate(u8 nsapi, u8 sapi, u8 rel, u16 n201) {
  Register(nsapi);
  t_snsm_ActInd a{{1, rel, 4, 2, 31}, nsapi, sapi, 2};
  Send(SNSM_ACT_IND, &a, sizeof a, PROCESS_SM);
  Xid(rel <= 2 ? LL_ESTABLISH_CNF : LL_XID_CNF, sapi, {}, true, n201);
}

void Frame(bool ack, u8 sapi, const std::vector<u8>& pdu) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  FUZZ_CHECK(b != nullptr, "pool 25 exhausted by the target");
  if (!pdu.empty()) std::memcpy(b + LLM_PDU_OFFSET, pdu.data(), pdu.size());
  if (ack) {
    t_rld_GrrDataInd d{};
    d.p_LlcFramePtr = rtk_PtrToU32(b);
    d.v_PduLength = static_cast<u16>(pdu.size());
    d.v_PduOffset = LLM_PDU_OFFSET;
    d.a_NonRlcParameter[LL_DATA_IND_SAPI] = sapi;
    Send(LL_DATA_IND, reinterpret_cast<const u8*>(&d) + sizeof(t_MsgHeader), sizeof d - sizeof(t_MsgHeader),
         PROCESS_LL);
  } else {
    t_ll_UnitDataInd d{0xC0000001, b, static_cast<u16>(pdu.size()), LLM_PDU_OFFSET, sapi};
    Send(LL_UNITDATA_IND, &d, sizeof d, PROCESS_LL);
  }
}

void Npdu(u16 n, u8 nsapi) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, n + 8u));
  FUZZ_CHECK(b != nullptr, "pool 24 exhausted by the target");
  std::memset(b, 0x5A, n + 8u);
  t_sn_NpduReq r{};
  r.p_NpduPtr = b;
  r.v_NpduLength = n;
  r.v_NpduOffset = 8;
  r.v_Nsapi = nsapi;
  Send(SN_NPDU_REQ, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), sizeof r - sizeof(t_MsgHeader), USER);
}

u32 StaticInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4000) return 0;
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  lint04_01SetSimMode(LINT_SIM_NORMAL);
  for (u8 p : {u8{PROCESS_LL}, u8{PROCESS_SMR}, u8{USER}, u8{PROCESS_FMM}}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_SN, s_sn_Idle);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  sn0_01Init();
  rtktest_SpawnTask(10, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(10)); });
  Run();
  const u32 before24 = Rtk50_13AvailableDynPoolSize(24), before25 = Rtk50_13AvailableDynPoolSize(25);
  const u32 beforeStatic = StaticInUse();
  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  static const u16 ka_N201[] = {140, 500, 1503, 1520};
  const u16 vl_N201 = ka_N201[setup >> 1 & 3];
  Activate(5, 3, 1, vl_N201);
  Activate(6, 3, 3, vl_N201);
  Activate(7, 9, 4, vl_N201);
  if ((setup & 1) == 0) sn_Nsapi(5).v_Recovery = NO_RECOVERY;
  static const u8 ka_Sapi[] = {3, 9, 5, 11};
  for (int k = 0; k < 64 && !in.Empty(); ++k) {
    const u8 kind = in.Byte();
    const u8 sapi = ka_Sapi[kind >> 3 & 3];
    const bool none = (kind & 0x20) != 0;
    switch (kind & 7) {
      case 0: Frame(true, sapi, in.Chunk()); break;
      case 1: Frame(false, sapi, in.Chunk()); break;
      case 2: Xid(LL_XID_IND, sapi, in.Chunk(), none, vl_N201); break;
      case 3: Xid(LL_ESTABLISH_IND, sapi, in.Chunk(), none, vl_N201); break;
      case 4: {
        const u16 n = static_cast<u16>(in.Byte() * 4);
        Npdu(n, static_cast<u8>(5 + in.Byte() % 3));
        break;
      }
      case 5: {
        const std::vector<u8> l3 = in.Chunk();
        if (a_sn_Sapi[sn_SapiIndex(sapi)].v_State == SN_PENDING &&
            a_sn_Sapi[sn_SapiIndex(sapi)].v_XidReqType == SN_LL_ESTABLISH_REQ)
          Xid(LL_ESTABLISH_CNF, sapi, l3, none, vl_N201);
        break;
      }
      default: {
        const u8 cause[2] = {sapi, static_cast<u8>(in.Byte() % 4)};
        Send(LL_RELEASE_IND, cause, sizeof cause, PROCESS_LL);
        break;
      }
    }
  }
  Send(SNSM_REL_IND, nullptr, 0, PROCESS_SMR);
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(24) == before24, "a frame or N-PDU buffer not released");
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(25) == before25, "a received buffer not released");
  FUZZ_CHECK(StaticInUse() == beforeStatic, "a queue element, segment record or message not released");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
