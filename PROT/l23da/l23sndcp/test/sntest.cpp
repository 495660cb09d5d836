/*
 * Drives SNDCP through real kernel messages and records what it sends. A helper fills a message
 * body and hands it to ToSn, which sends it and runs the kernel, so a test can look at the result
 * as soon as the call returns. Messages from SNDCP reach the Neighbours function in a second task,
 * which copies them into the fixture's list and frees the memory they carry. SetUp notes the pool
 * levels once the tasks have settled, and TearDown compares them after a final release.
 */
#include "sntest.h"

#include <cstring>

#include "dmm.h"
#include "hfdfmm.h"
#include "lint.h"
#include "llcframe.h"
#include "rld.h"
#include "rtktestcore.h"

namespace sntest {

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 210, SN_PRIO = 150 };

// The kernel calls Neighbours as a plain function, so this pointer is its only way to the running
// test's list.
SnTest* g_Test;

// Sums a count over the static pools; only its equality before and after a test matters.
u32 StaticInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // Guards the unsigned subtraction: a length shorter than the header would otherwise wrap to a
  // huge body.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  Sent r{m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver),
         Bytes(b, b + n), {}};
  switch (m->v_OperationType) {
    case LL_DATA_REQ:
    case LL_UNITDATA_REQ: {
      const auto* q = reinterpret_cast<const t_ll_UnitDataReq*>(b);
      u8* f = q->p_FramePtr;
      // The frame itself stores the offset at which its SN-PDU starts. The copy and the check of
      // the first four octets must come before the frame is released.
      r.pdu.assign(f + f[LLC_HEAD_OFFSET], f + f[LLC_HEAD_OFFSET] + q->v_L3PDULgth);
      r.ref = q->v_L3PDURef;
      r.attached = (f[0] | f[1] | f[2] | f[3]) != 0;
      llc01_06ReleaseFrame(f);
      break;
    }
    case SN_NPDU_IND: {
      // This type includes the message header, so it is laid over m and not over b as the LLC
      // requests above are.
      const auto* q = reinterpret_cast<const t_sn_NpduInd*>(m);
      r.pdu.assign(q->p_NpduPtr + q->v_NpduOffset, q->p_NpduPtr + q->v_NpduOffset + q->v_NpduLength);
      dmm0_5ReleaseMemory(q->p_NpduPtr);
      break;
    }
    case MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ:
      RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
      break;
    default: break;
  }
  g_Test->got.push_back(r);
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_LL},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

void SnTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  dmm0_0Init();
  dmm0_1AssociatePool(24, 55, 80);
  dmm0_1AssociatePool(25, 55, 80);
  lint04_01SetSimMode(LINT_SIM_NORMAL);
  g_Test = this;
  // These process numbers share one descriptor, so a single task receives for LLC, SM's relay, the
  // user and the flash manager.
  for (u8 p : {u8{PROCESS_LL}, u8{PROCESS_SMR}, kUser, u8{PROCESS_FMM}}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_SN, s_sn_Idle);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  sn0_01Init();
  StartTask(10, SN_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(10)); });
  Run();
  // Taken after the first run, so that messages and memory from the start-up do not count against
  // the test.
  got.clear();
  pool24 = Rtk50_13AvailableDynPoolSize(24);
  pool25 = Rtk50_13AvailableDynPoolSize(25);
  blocks = StaticInUse();
}

void SnTest::TearDown() {
  ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(24), pool24) << "a frame or N-PDU buffer kept";
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(25), pool25) << "a received buffer kept";
  EXPECT_EQ(StaticInUse(), blocks) << "a queue element, segment record or message kept";
  // Cleared last: with a null pointer Neighbours returns before freeing anything, so frames sent
  // during the final release would be counted as kept.
  g_Test = nullptr;
}

void SnTest::ToSn(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_SN));
  Run();
}

void SnTest::Register(u8 nsapi, bool rfc1144) {
  t_sn_RegisterReq r{};
  r.s_NsapiCompDesc.v_Process = kUser;
  r.s_NsapiCompDesc.v_Instance = 0;
  r.s_NsapiCompDesc.v_UseRfc1144Comp = rfc1144;
  r.s_NsapiCompDesc.v_UseDefaultParameter = 1;
  r.v_Nsapi = nsapi;
  // The message is built with its own header, so only the part of the structure behind t_MsgHeader
  // is passed as body.
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  ToSn(SN_REGISTER_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_SPG);
}

void SnTest::Act(u8 nsapi, u8 sapi, u8 rel, t_OperationType op) {
  t_snsm_ActInd a{{1, rel, 4, 2, 31}, nsapi, sapi, 2};
  const u8* p = reinterpret_cast<const u8*>(&a);
  ToSn(op, Bytes(p, p + sizeof a), PROCESS_SM);
}

void SnTest::Xid(t_OperationType op, u8 sapi, const Bytes& l3, bool none, u16 n201u, u16 n201i) {
  t_ll_XidCnf b{};
  b.v_N201U = n201u;
  b.v_N201I = n201i;
  b.v_SAPI = sapi;
  // No block and an empty block differ: the first carries LL_NO_L3XID as its length, the second 0.
  // The body is cut right behind the block's last octet.
  b.v_L3XIDLgth = none ? u8{LL_NO_L3XID} : static_cast<u8>(l3.size());
  if (!l3.empty()) std::memcpy(b.v_L3XID, l3.data(), l3.size());
  const u8* p = reinterpret_cast<const u8*>(&b);
  ToSn(op, Bytes(p, p + offsetof(t_ll_XidCnf, v_L3XID) + l3.size()), PROCESS_LL);
}

void SnTest::Up(u8 nsapi, u8 sapi, u8 rel, u16 n201) {
  Register(nsapi);
  Act(nsapi, sapi, rel);
  // Classes 1 and 2 are acknowledged. For these a confirmation is sent only while the SAPI is
  // pending: on a link already in ABM the NSAPI is active at once, and a stray confirmation would
  // raise a blocking report.
  const bool ack = rel <= 2;
  if (!ack)
    Xid(LL_XID_CNF, sapi, {}, true, n201, n201);
  else if (a_sn_Sapi[sn_SapiIndex(sapi)].v_State == SN_PENDING)
    Xid(LL_ESTABLISH_CNF, sapi, {}, true, n201, n201);
  ASSERT_EQ(sn_Nsapi(nsapi).v_Status, ACTIVATED);
  got.clear();
}

void SnTest::NpduReq(u8 nsapi, const Bytes& data) {
  // Leaves 10 octets free ahead of the data and passes that as the offset. The buffer goes to
  // SNDCP with the request and is not freed here; TearDown's check of pool 24 shows whether it
  // came back.
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, data.size() + 10));
  ASSERT_NE(b, nullptr);
  if (!data.empty()) std::memcpy(b + 10, data.data(), data.size());
  t_sn_NpduReq r{};
  r.p_NpduPtr = b;
  r.v_NpduLength = static_cast<u16>(data.size());
  r.v_NpduOffset = 10;
  r.v_Nsapi = nsapi;
  r.v_HeaderCompType = r.v_DataCompType = SN_NOT_COMPRESSED;
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  ToSn(SN_NPDU_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), kUser);
}

void SnTest::UnitDataInd(u8 sapi, const Bytes& pdu) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  ASSERT_NE(b, nullptr);
  if (!pdu.empty()) std::memcpy(b + 56, pdu.data(), pdu.size());
  t_ll_UnitDataInd d{0xC0000001, b, static_cast<u16>(pdu.size()), 56, sapi};
  const u8* p = reinterpret_cast<const u8*>(&d);
  ToSn(LL_UNITDATA_IND, Bytes(p, p + sizeof d), PROCESS_LL);
}

void SnTest::DataInd(u8 sapi, const Bytes& pdu) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  ASSERT_NE(b, nullptr);
  if (!pdu.empty()) std::memcpy(b + 60, pdu.data(), pdu.size());
  // Acknowledged data arrives in the RLC indication's layout, with the SAPI in a parameter slot
  // and the buffer's address as a u32, unlike the LLC structure used for unacknowledged data.
  t_rld_GrrDataInd d{};
  d.p_LlcFramePtr = rtk_PtrToU32(b);
  d.v_PduLength = static_cast<u16>(pdu.size());
  d.v_PduOffset = 60;
  d.a_NonRlcParameter[LL_DATA_IND_SAPI] = sapi;
  const u8* p = reinterpret_cast<const u8*>(&d) + sizeof(t_MsgHeader);
  ToSn(LL_DATA_IND, Bytes(p, p + sizeof d - sizeof(t_MsgHeader)), PROCESS_LL);
}

void SnTest::DataCnf(u8 sapi, const std::vector<u16>& refs) {
  t_ll_DataCnf c{};
  c.v_SAPI = sapi;
  c.v_L3PDURefNumber = static_cast<u8>(refs.size());
  for (size_t i = 0; i < refs.size(); ++i) c.v_L3PDURef[i] = refs[i];
  const u8* p = reinterpret_cast<const u8*>(&c);
  ToSn(LL_DATA_CNF, Bytes(p, p + sizeof c), PROCESS_LL);
}

std::vector<Bytes> SnTest::Indications() const {
  std::vector<Bytes> v;
  for (const Sent& s : Of(SN_NPDU_IND)) v.push_back(s.pdu);
  return v;
}

bool SnTest::AnyBlocking() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  return false;
}

Bytes SnTest::Pattern(size_t n, u8 seed) {
  Bytes b(n);
  // The i / 251 term keeps the pattern from repeating each 256 octets: with seed 1, octet 0 is 1
  // but octet 256 is 2. A lost or swapped segment therefore shows up in a comparison.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + seed + i / 251);
  return b;
}

}  // namespace sntest
