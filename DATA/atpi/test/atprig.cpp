#include "atprig.h"

#include <cstring>

#include "hfdtest.h"
#include "rtktest.h"
#include "rtktestcore.h"

namespace atprig {

namespace {

u32 g_DataRequests;
std::string g_Output;
u8 g_Inhibit;

const t_OperationDescriptor* MisPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_MIS_DATA_REQ && m->v_Length >= sizeof(t_mis_DataReq)) {
    ++g_DataRequests;
    const auto* r = reinterpret_cast<const t_mis_DataReq*>(m);
    const u16 n = static_cast<u16>(m->v_Length - sizeof(t_mis_DataReq));
    if (g_Output.size() < 100'000) g_Output.append(reinterpret_cast<const char*>(r + 1), r->v_Length < n ? r->v_Length : n);
  }
  if (m->v_OperationType == MOBI_MIS_DATA_TO_SEND_REQ) {
    // Drains the transmit buffer as MIS would, then confirms.
    const auto* r = reinterpret_cast<const t_mis_DataToSendReq*>(m);
    u8 al_Data[256];
    u8 vl_Control = 0;
    while (r->p_ReadFunctionToCall != nullptr && r->p_ReadFunctionToCall(sizeof al_Data, &vl_Control, al_Data) != 0) {
    }
    t_mis_Port sl_Cnf{};
    sl_Cnf.v_ManTransactionId = 1;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_ATPCTM), MOBI_MIS_DATA_TO_SEND_CNF,
                sl_Cnf);
  }
  return nullptr;
}

const t_OperationDescriptor* MmiPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_MMI);
  if (m->v_OperationType == MAPI_ATP_CONNECT_IND) rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_CONNECT_RSP);
  if (m->v_OperationType == MAPI_ATP_DISCONNECT_IND) rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_DISCONNECT_RSP);
  if (m->v_OperationType == MAPI_ATP_GET_PERMISSION_IND) {
    t_atp_GetPermissionRsp r{};
    r.v_InhibitActions = g_Inhibit;
    rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_GET_PERMISSION_RSP, r);
  }
  return nullptr;
}

void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Length) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length)));
  if (m == nullptr) return;
  if (vp_Length != 0) std::memcpy(m + 1, pp_Body, vp_Length);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Length);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

void Data(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const u8* pp_Bytes, u16 vp_Length, u8 vp_Control) {
  std::vector<u8> b(8 + vp_Length);
  b[0] = 1;
  b[1] = vp_Control;
  std::memcpy(b.data() + 2, &vp_Length, 2);
  if (vp_Length != 0) std::memcpy(b.data() + 8, pp_Bytes, vp_Length);
  Send(vp_From, vp_To, vp_Op, b.data(), static_cast<u16>(b.size()));
}

}  // namespace

void Start() {
  g_DataRequests = 0;
  g_Output.clear();
  g_Inhibit = 0;
  hfdtest_Boot(nullptr);
  hfdtest_Start();
  rtktest_HostFunction(PROCESS_MIS, MisPlayer);
  rtktest_HostFunction(PROCESS_MMI, MmiPlayer);
  rtktest_HostProcess(PROCESS_ATP_PS, a_atp_Init);
  rtktest_HostProcess(PROCESS_ATPCTM, a_atpctm_Idle);
  rtktest_SpawnTask(8, 140, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(8)); });
  rtktest_SpawnTask(15, 150, [] {
    atp1_100InitInstance();
    atpctm1_0InitInstance();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
  });
  rtktest_RunFor(1'000'000);
  const u8 al_SimIn[] = {0, 0, 0, 0, 128, 0, 0};
  Send(PROCESS_ACC, PROCESS_ATPCTM, 0x220B, al_SimIn, sizeof al_SimIn);
  t_mis_ConnectInd c{};
  c.v_ManTransactionId = 1;
  c.v_ObjectType = MIS_OBJ_BT_AT;
  c.v_PacketSize = 170;
  Send(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_CONNECT_IND, reinterpret_cast<const u8*>(&c) + 8,
       static_cast<u16>(sizeof c - 8));
  rtktest_RunFor(1'000'000);
}

void Stop() { hostnor_PowerOff(); }

void Pc(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns) {
  Data(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_DATA_IND, pp_Bytes, vp_Length, 0);
  rtktest_RunFor(vp_Ns);
}

void Line(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns) {
  Data(PROCESS_ATPCTM, PROCESS_ATP_PS, MAPI_ATPCTM_CMD_COMPLETE_REQ, pp_Bytes, vp_Length, 0x80);
  rtktest_RunFor(vp_Ns);
}

void Ticks(u32 vp_Count) { hfdtest_Tick(vp_Count); }
void SetInhibit(u8 vp_Mask) { g_Inhibit = vp_Mask; }
u32 DataRequests() { return g_DataRequests; }
std::string& Output() { return g_Output; }

u32 HeldBlocks() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

}  // namespace atprig
