#include "atprig.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "atp9int.h"
#include "hfdtest.h"
#include "hkbd.h"
#include "l1a.h"
#include "orgpc.h"
#include "rtkpool.h"
#include "dirint.h"
#include "phonebook.h"
#include "smpb.h"
#include "trace.h"
#include "ppps.h"
#include "sms.h"
#include "spn.h"
#include "rtktest.h"
#include "rtktestcore.h"

namespace atprig {

namespace {

// Counts data requests even after g_Output has reached its cap, so the two can drift apart on very
// long output.
u32 g_DataRequests;
std::string g_Output;
u8 g_Inhibit;

// Text reaches g_Output only through MOBI_MIS_DATA_REQ. Bytes pulled through the transmit buffer's
// read function are thrown away, so they show up neither in the output nor in the request count.
const t_OperationDescriptor* MisPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_MIS_DATA_REQ && m->v_Length >= sizeof(t_mis_DataReq)) {
    ++g_DataRequests;
    const auto* r = reinterpret_cast<const t_mis_DataReq*>(m);
    const u16 n = static_cast<u16>(m->v_Length - sizeof(t_mis_DataReq));
    // The cap is tested before appending, so the string may pass 100,000 by one message. The
    // smaller of the declared and the carried length is taken: a request declaring 10 octets but
    // carrying 6 adds 6.
    if (g_Output.size() < 100'000) g_Output.append(reinterpret_cast<const char*>(r + 1), r->v_Length < n ? r->v_Length : n);
  }
  if (m->v_OperationType == MOBI_MIS_DATA_TO_SEND_REQ) {
    // Drains the transmit buffer as MIS would, then confirms.
    const auto* r = reinterpret_cast<const t_mis_DataToSendReq*>(m);
    u8 al_Data[256];
    u8 vl_Control = 0;
    // The read function hands out at most 256 octets a call, and a return of 0 ends the loop. The
    // confirmation must follow the drain, since it reports the buffer as emptied.
    while (r->p_ReadFunctionToCall != nullptr && r->p_ReadFunctionToCall(sizeof al_Data, &vl_Control, al_Data) != 0) {
    }
    t_mis_Port sl_Cnf{};
    sl_Cnf.v_ManTransactionId = 1;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_ATPCTM), MOBI_MIS_DATA_TO_SEND_CNF,
                sl_Cnf);
  }
  return nullptr;
}

// Declared ahead because FromMmi and the players use it before its definition.
void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Length);

// r is a whole message struct with the header in its first 8 octets. Those are skipped because
// Send puts a fresh header in front of the body.
template <class T>
void FromMmi(u16 vp_Op, const T& r) {
  Send(PROCESS_MMI, PROCESS_ATPCTM, static_cast<t_OperationType>(vp_Op), reinterpret_cast<const u8*>(&r) + 8,
       sizeof r - 8);
}

// The media-folder executors: a list of six files in two batches, a file
// of 1100 octets to read, room for every write, 600 for the rest.
void AnswerFiles(const t_MsgHeader* m) {
  const u16 vl_Op = m->v_OperationType;
  // The caller lets through only codes whose low three bits are clear, so setting bit 0 turns a
  // request code into its confirmation.
  const u16 vl_Cnf = static_cast<u16>(vl_Op | 1);
  if (vl_Op == APPI_IMGMEL_EXEC_FSDL_REQ) {
    t_spm_AppiImgMelPath q{};
    // Copying the smaller of the two sizes into a zeroed struct lets a short request read as zeros
    // past its end.
    std::memcpy(&q, m, std::min<size_t>(m->v_Length, sizeof q));
    t_spm_AppiImgMelExecFsdlCnf c{};
    // The first request gets 5 entries with Is_Last 0, the next gets 1 with Is_Last 1, making the
    // six. The six octets copied as the name include its closing NUL.
    c.NumofFile = q.Is_First != 0 ? 5 : 1;
    c.Is_Last = q.Is_First != 0 ? 0 : 1;
    for (u8 i = 0; i < c.NumofFile; ++i) {
      std::memcpy(c.p_fsdl[i].FileName, "a.png", 6);
      c.p_fsdl[i].FileSize = 100u * i;
    }
    c.err = SMS_FS_OK;
    return FromMmi(vl_Cnf, c);
  }
  if (vl_Op == APPI_IMGMEL_EXEC_FSFR_REQ) {
    t_spm_AppiImgMelExecFsfrCnf c{};
    c.FileSize = 1100;
    // The confirmation carries only this pointer, so the block has to outlive the function.
    // Allocation can fail without a trap, and the null pointer then goes out with SMS_FS_FAIL.
    c.data = static_cast<u8*>(Rtk50_11GetDynMemory(27 | RTK_DYN_NO_TRAP, c.FileSize));
    if (c.data != nullptr) std::memset(c.data, 0x5A, c.FileSize);
    c.err = c.data != nullptr ? u16{SMS_FS_OK} : u16{SMS_FS_FAIL};
    return FromMmi(vl_Cnf, c);
  }
  if (vl_Op == APPI_IMGMEL_EXEC_FSFW_REQ) {
    t_spm_AppiImgMelExecFsfwReq q{};
    std::memcpy(static_cast<void*>(&q), m, std::min<size_t>(m->v_Length, sizeof q));
    t_spm_AppiImgMelErr c{};
    // A write request with FileSize 0 is answered SMS_FS_READY, any other SMS_FS_OK. The data
    // itself is not looked at.
    c.err = q.FileSize == 0 ? u16{SMS_FS_READY} : u16{SMS_FS_OK};
    return FromMmi(vl_Cnf, c);
  }
  t_spm_AppiImgMelExecFsdiCnf c{};  // the largest answer; err where each has it
  c.NumOfDir = 1;
  const u16 vl_Ok = SMS_FS_OK;
  u8* b = reinterpret_cast<u8*>(&c);
  // Each answer type keeps err at its own offset, so it is copied in by offsetof. It is written
  // after NumOfDir, so err wins where the two share octets.
  switch (vl_Op) {
    case APPI_IMGMEL_READ_FSIF_REQ: std::memcpy(b + offsetof(t_spm_AppiImgMelReadFsifCnf, err), &vl_Ok, 2); break;
    case APPI_IMGMEL_READ_FSCD_REQ: std::memcpy(b + offsetof(t_spm_AppiImgMelPath, err), &vl_Ok, 2); break;
    case APPI_IMGMEL_EXEC_FSDI_REQ: c.err = vl_Ok; break;
    case APPI_IMGMEL_EXEC_FSCI_REQ: std::memcpy(b + offsetof(t_spm_AppiImgMelExecFsciCnf, err), &vl_Ok, 2); break;
    default: std::memcpy(b + offsetof(t_spm_AppiImgMelErr, err), &vl_Ok, 2); break;
  }
  FromMmi(vl_Cnf, c);
}

// Replies go to the message's transmitter. The permission answer reads g_Inhibit at that moment,
// so a changed mask counts from the next request on.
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
  // The phone memory's store: an empty place for every read, the list id
  // and mask echoed with a count of 0, place 1 for a save.
  const u16 vl_Op = m->v_OperationType;
  // The range test relies on the numeric order of the operation codes. The low-bits test keeps
  // confirmations in the same range from being answered.
  if (vl_Op >= APPI_SMS_MESTATUS_MSG_LIST_REQ && vl_Op <= APPI_SMS_MEDELETE_MSG_REQ && (vl_Op & 7) == 0) {
    u8 al_Body[280] = {};
    // Octets 12 and 13 of the message are body octets 4 and 5 behind the 8-octet header, hence the
    // indices. The length of 14 makes sure both exist.
    if (vl_Op == APPI_SMS_MESTATUS_MSG_LIST_REQ && m->v_Length >= 14) {
      al_Body[4] = reinterpret_cast<const u8*>(m)[12];
      al_Body[5] = reinterpret_cast<const u8*>(m)[13];
    }
    if (vl_Op == APPI_SMS_MESAVE_MSG_REQ) al_Body[4] = 1;
    Send(PROCESS_MMI, PROCESS_ATPCTM, static_cast<t_OperationType>(vl_Op | 1), al_Body, sizeof al_Body);
  }
  if (vl_Op >= APPI_IMGMEL_READ_FSIF_REQ && vl_Op <= APPI_IMGMEL_EXEC_FSSL_REQ && (vl_Op & 7) == 0) AnswerFiles(m);
  // The organiser and the call log: done, index 1 and zeros.
  if (((vl_Op >= APPI_SCH_READ_SCXR_REQ && vl_Op <= APPI_SCH_EXEC_RCXD_REQ) ||
       (vl_Op >= APPI_PB_READ_LOXR_REQ && vl_Op <= APPI_PB_EXEC_LOXC_REQ)) &&
      (vl_Op & 7) == 0) {
    t_org_AppiSchExecRcxrCnf c{};
    c.index = 1;
    u16 al_Err[2] = {1, ORG_PC_OK};  // the write's {index, Err}
    // One body serves two layouts: index and the two octets after it suit the write's answer,
    // while c.Err fills the field where the other answers keep theirs.
    std::memcpy(&c.index, al_Err, sizeof al_Err);
    c.Err = ORG_PC_OK;
    Send(PROCESS_MMI, PROCESS_ATPCTM, static_cast<t_OperationType>(vl_Op | 1), reinterpret_cast<const u8*>(&c) + 8,
         sizeof c - 8);
  }
  return nullptr;
}

// Only queues the message; the receiver acts once the kernel runs. v_Length counts the header as
// well as the body. The block passes on with a successful send and is released here if the send
// fails. With no memory left the message is silently dropped.
void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Length) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length)));
  if (m == nullptr) return;
  if (vp_Length != 0) std::memcpy(m + 1, pp_Body, vp_Length);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Length);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

// Puts an 8-octet prefix before the bytes: transaction id 1, the control octet, the length in
// octets 2 and 3, then zeros. "AT\r" therefore makes an 11-octet body with length 3.
void Data(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const u8* pp_Bytes, u16 vp_Length, u8 vp_Control) {
  std::vector<u8> b(8 + vp_Length);
  b[0] = 1;
  b[1] = vp_Control;
  std::memcpy(b.data() + 2, &vp_Length, 2);
  if (vp_Length != 0) std::memcpy(b.data() + 8, pp_Bytes, vp_Length);
  Send(vp_From, vp_To, vp_Op, b.data(), static_cast<u16>(b.size()));
}

// The supervisors and the clock answer every request at once: a refusal
// where the interpreter takes one, else a confirmation of zeros.
const t_OperationDescriptor* SupervisorPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const t_OperationType vl_Op = m->v_OperationType;
  // Codes with any low bit set are not requests; answering them could set two processes replying
  // to each other.
  if ((vl_Op & 7) != 0) return nullptr;
  static constexpr t_OperationType ka_Refused[] = {0x2610, 0x2618, 0x2C08, 0x2C38, 0x2100,
                                                   0x2A10, 0x2A20, 0x2A28, 0x2A40, 0x2748, 0x2760};
  bool vl_Refuse = false;
  for (t_OperationType r : ka_Refused) vl_Refuse = vl_Refuse || r == vl_Op;
  // Octets 4 and 5 start as 16 and 79 in confirmations as well as refusals, unless a branch below
  // overwrites them.
  u8 al_Body[300] = {0, 0, 0, 0, 16, 79};
  const u8 vl_To = rtk_IdentityProcess(m->s_Receiver);
  const u8* pl_Req = reinterpret_cast<const u8*>(m);
  // Relies on the message holding at least its 8-octet header, as the subtraction would wrap
  // otherwise.
  if (vl_To == PROCESS_DCM || vl_Op == PPP_CLOSE_REQ) {
    // The application id or cid comes back.
    std::memcpy(al_Body, pl_Req + 8, std::min<size_t>(m->v_Length - 8, sizeof al_Body));
  } else if (vl_Op == PPP_OPEN_REQ && m->v_Length > offsetof(t_ppp_OpenReq, v_Cid)) {
    al_Body[0] = pl_Req[offsetof(t_ppp_OpenReq, v_Cid)];
  } else if (vl_Op == MAPI_SMPB_LIST_STATUS_REQ) {
    al_Body[4] = 3;  // three cards in the phone-memory phonebook
    al_Body[5] = 0;
  } else if (vl_Op == APPI_NET_GPRS_SWITCH_CLASS_REQ) {
    al_Body[4] = 2;  // attached
  }
  // One function plays many processes, so the sender of the reply is taken from the request's
  // receiver. Request 0x2610 is refused as 0x2612, while an accepted one gets bit 0 instead.
  Send(vl_To, rtk_IdentityProcess(m->s_Transmitter), static_cast<t_OperationType>(vl_Op | (vl_Refuse ? 2 : 1)),
       al_Body, sizeof al_Body);
  return nullptr;
}

void HostSupervisors() {
  static const u8 ka_Procs[] = {PROCESS_SPE, PROCESS_SPP, PROCESS_SPD, PROCESS_SPN, PROCESS_SPC,
                               PROCESS_CLK, PROCESS_DCM, PROCESS_PPPS, PROCESS_DSM, PROCESS_SPM, PROCESS_SMPB};
  // Processes that only take what the factory commands send.
  static const u8 ka_Sinks[] = {PROCESS_ENV, PROCESS_EDP, PROCESS_CYC};
  std::vector<u8> vl_Tasks;
  for (u8 p : ka_Sinks)
    rtktest_HostFunction(p, [](t_RtkObject*) -> const t_OperationDescriptor* { return nullptr; });
  for (u8 p : ka_Procs) rtktest_HostFunction(p, SupervisorPlayer);
  std::vector<u8> vl_All(std::begin(ka_Procs), std::end(ka_Procs));
  vl_All.insert(vl_All.end(), std::begin(ka_Sinks), std::end(ka_Sinks));
  for (u8 p : vl_All) {
    const u8 t = Rtk06_3DetermineTaskNumber(p);
    // Several processes can share a task, and each task must be spawned once. Tasks 8 and 15 count
    // as known because Start spawns them itself.
    bool vl_Known = t == 8 || t == 15;
    for (u8 k : vl_Tasks) vl_Known = vl_Known || k == t;
    if (!vl_Known) vl_Tasks.push_back(t);
  }
  for (size_t k = 0; k < vl_Tasks.size(); ++k) {
    const u8 t = vl_Tasks[k];
    // t is captured by value because the task body may run after this loop has ended.
    rtktest_SpawnTask(t, static_cast<u8>(160 + k), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
}

}  // namespace

void Start() {
  g_DataRequests = 0;
  g_Output.clear();
  g_Inhibit = 0;
  hfdtest_Boot(nullptr);
  hfdtest_Start();
  p_atp_ReadDspVersion = [] { return u16{0}; };  // no DSP here
  // What the factory commands switch stays with one input.
  kidTraceEnable = 0;
  gv_IsKeyTraceOK = gv_IsKeyTraceOnOff = 0;
  v_l1a_LockedCell = 0;
  SMPBTotalRecord = SMPBFixedTotalIndex = 0;
  rtktest_HostFunction(PROCESS_MIS, MisPlayer);
  rtktest_HostFunction(PROCESS_MMI, MmiPlayer);
  rtktest_HostProcess(PROCESS_ATP_PS, a_atp_Init);
  rtktest_HostProcess(PROCESS_ATPCTM, a_atpctm_Idle);
  rtktest_SpawnTask(8, 140, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(8)); });
  HostSupervisors();
  // Both instances are initialised inside task 15, before its process loop takes the first
  // message.
  rtktest_SpawnTask(15, 150, [] {
    atp1_100InitInstance();
    atpctm1_0InitInstance();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
  });
  // Lets the tasks start and initialise before the first messages are queued.
  rtktest_RunFor(1'000'000);
  const u8 al_SimIn[] = {0, 0, 0, 0, 128, 0, 0};
  Send(PROCESS_ACC, PROCESS_ATPCTM, 0x220B, al_SimIn, sizeof al_SimIn);
  t_mis_ConnectInd c{};
  // The same id 1 stands in Data, DtrDrop and the drain confirmation; change them together.
  c.v_ManTransactionId = 1;
  c.v_ObjectType = MIS_OBJ_BT_AT;
  c.v_PacketSize = 170;
  Send(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_CONNECT_IND, reinterpret_cast<const u8*>(&c) + 8,
       static_cast<u16>(sizeof c - 8));
  rtktest_RunFor(1'000'000);
}

void Stop() { hostnor_PowerOff(); }

// Takes the whole path through ATPCTM, with its echo and line collection. vp_Ns is how long the
// kernel runs afterwards, so too short a time leaves the answer incomplete.
void Pc(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns) {
  Data(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_DATA_IND, pp_Bytes, vp_Length, 0);
  rtktest_RunFor(vp_Ns);
}

// Goes straight to the interpreter under ATPCTM's identity, with control 0x80, so ATPCTM neither
// echoes nor collects these bytes.
void Line(const u8* pp_Bytes, u16 vp_Length, u64 vp_Ns) {
  Data(PROCESS_ATPCTM, PROCESS_ATP_PS, MAPI_ATPCTM_CMD_COMPLETE_REQ, pp_Bytes, vp_Length, 0x80);
  rtktest_RunFor(vp_Ns);
}

void Ticks(u32 vp_Count) { hfdtest_Tick(vp_Count); }

void DtrDrop() {
  const u8 al_Status[] = {1, MIS_SELECT_ESCAPE, MIS_ESCAPE_DTR, 0};
  Send(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_STATUS_IND, al_Status, sizeof al_Status);
  rtktest_RunFor(1'000'000);
}
// Call it after Start, which clears the mask.
void SetInhibit(u8 vp_Mask) { g_Inhibit = vp_Mask; }
u32 DataRequests() { return g_DataRequests; }
// Returns the live string: it grows across calls until the caller clears it or Start runs again.
std::string& Output() { return g_Output; }

// Adds up v_NeededClusters over the pool table, so the total does not tell which pool a change
// came from.
u32 HeldBlocks() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

}  // namespace atprig
