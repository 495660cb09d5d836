// The MMS completions: a send's completion event to the MMI module's last
// processed reply (the send confirmation, the synthesised send result and
// the "sent" information, each through the MMI task's mailbox), and the
// start-up index check with the index of 30 stored messages on the NOR
// stand-in: a good index copied to its backup, and a truncated one
// restored from it (with the NOR stand-in's virtual time of each check).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ffsrig.h"
#include "gfl.h"
#include "hostcpu.h"
#include "mmsbox.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsreply.h"
#include "mmsglobals.h"
#include "mmstore.h"
#include "rtkmsg.h"
#include "rtktestcore.h"
#include "rtktimer.h"
#include "tfsapp.h"

namespace {

HOSTCPU_STACK(ga_StackMms, 64 * 1024);
HOSTCPU_STACK(ga_StackMmi, 64 * 1024);
HOSTCPU_STACK(ga_StackSm, 64 * 1024);
u32 gv_Processed, gv_Created;

// The MMI task's framework reduced to the module's processing.
const t_OperationDescriptor* Mmi(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == mmsctr_Cnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ)) ++gv_Created;
  mms3_51ProcessOperation(m);
  ++gv_Processed;
  return nullptr;
}
const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

bool Boot() {
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMS};
  TFFS_100TFFSInitBaseDir();
  Rtk8_InitTimers(a_TimDescTable);
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
  rtktest_RouteProcesses();
  RtkInitSem(MMS_SEM_DEVICE, 1, 1);
  RtkInitSem(MMS_SEM_LIST, 1, 1);
  RtkInitSem(MMS_SEM_WAP, 0, 1);
  RtkInitSem(MMS_SEM_MMI, 0, 1);
  return true;
}

// The MMI module in task 15, the scheduler's place in task 29, and with
// vp_Controller the controller with the engine in task 27.
bool Start(bool vp_Controller) {
  if (!Boot()) return false;
  mms0_0init();
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  rtktest_HostFunction(PROCESS_MMSSM, Drop);
  rtktest_InitTask(15, 115, ga_StackMmi + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024),
                   [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(15)); });
  rtktest_InitTask(29, 129, ga_StackSm + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024),
                   [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(29)); });
  RtkStartTask(15);
  RtkStartTask(29);
  if (!vp_Controller) {
    rtktest_HostFunction(PROCESS_MMS, Drop);
    return true;
  }
  rtktest_HostProcess(PROCESS_MMS, a_mmsctr_Init);
  rtktest_InitTask(27, 105, ga_StackMms + HOSTCPU_PAGE, hostcpu_HostStackBytes(64 * 1024), [] {
    mmsctr0_0Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(27));
  });
  RtkStartTask(27);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
              t_mmsctr_DummyReq{});
  return true;
}

void BM_CompletionToProcessedReply(benchmark::State& state) {
  if (!Start(false)) return state.SkipWithError("boot");
  t_MMIEventStruct& r = ga_MmsSendingRetrievingMMIEventHandle[0];
  gv_Processed = 0;
  for (auto _ : state) {
    r.v_MessageId = 0x1234;
    r.v_MMIEventType = MMI_TM_SEND_MSG;
    gv_SendingRetrievingCount = 1;
    mmsctr8_63TM_EventHandler(V3_EBNX_NetworkOpDone, 1, 0, &r.s_EventHandle);
  }
  // The confirmation, the send result and the "sent" information.
  if (gv_Processed != 3 * state.iterations()) state.SkipWithError("a reply was not processed");
  ffsr_Shutdown();
}
BENCHMARK(BM_CompletionToProcessedReply);

// 30 messages stored through the controller; the index's bytes.
std::string Store30() {
  const std::string vl_Index = std::string(TFS3FsDirs[DIR_MMS_INBOX]) + "/1";
  static t_MMIEventStruct a_Events[30];
  gv_Created = 0;
  for (u32 i = 0; i < 30; ++i) {
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    if (h == nullptr) return {};
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = EMtMms;
    h->location = EMlInbox;
    h->timestamp = {ETimestampAbsolute, static_cast<u16>(2020 + i % 5), 1, static_cast<u8>(1 + i % 28), 12, 0, 0};
    MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    m.pFrom = GetUcs2String("+441234567890/TYPE=PLMN");
    m.pToList = GetUcs2String("+449876543210/TYPE=PLMN");
    m.pSubject = GetUcs2String("Holiday pictures from the coast");
    m.pServerMessageId = GetUcs2String("<20240501123456-0001@mmsc.example>");
    a_Events[i] = {};
    a_Events[i].v_MMIEventType = MMI_MM_CREATE_MSG;
    t_mmsctr_HeaderHandleReq sl_Req{};
    sl_Req.p_MMIEventHandle = &a_Events[i];
    sl_Req.p_MessageHeader = h;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS),
                MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, sl_Req);
  }
  if (gv_Created != 30) return {};
  t_gfl_FILE* f = gfl02_02Fopen(vl_Index.c_str(), "r");
  if (f == nullptr) return {};
  std::string s;
  char a_Buf[512];
  for (s32 n; (n = gfl02_03Fread(a_Buf, 1, sizeof a_Buf, f)) > 0;) s.append(a_Buf, static_cast<size_t>(n));
  gfl02_01Fclose(f);
  return s;
}

void Put(u8 vp_Dir, const char* pp_Name, const std::string& rp_Data) {
  const std::string path = std::string(TFS3FsDirs[vp_Dir]) + "/" + pp_Name;
  gfl05_04Remove(path.c_str());
  t_gfl_FILE* f = gfl02_02Fopen(path.c_str(), "w");
  if (f == nullptr) return;
  gfl02_04Fwrite(rp_Data.data(), 1, static_cast<s32>(rp_Data.size()), f);
  gfl02_01Fclose(f);
}

// Arg 0: the good index is copied to the backup; 1: a truncated index is
// restored from the backup.
void BM_StartupIndexCheck(benchmark::State& state) {
  if (!Start(true)) return state.SkipWithError("boot");
  const std::string vl_Index = Store30();
  if (vl_Index.size() < 5) return state.SkipWithError("no index of 30 messages");
  Put(DIR_MMS, "1.bak", vl_Index);
  u64 vl_Virtual = 0;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      state.PauseTiming();
      Put(DIR_MMS_INBOX, "1", vl_Index.substr(0, 4));
      state.ResumeTiming();
    }
    const u64 vl_At = hostcpu_Now();
    mms3_210RecoverMmIdx();
    vl_Virtual += hostcpu_Now() - vl_At;
  }
  // The flash's own time (programs and erases of the NOR stand-in).
  state.counters["virtual_ms"] = state.iterations() != 0 ? vl_Virtual / 1e6 / state.iterations() : 0;
  s32 vl_Size = 0;
  const u16 ka_Name[] = {'1', 0};
  if (mmscommon0_7TFSGetFileSize(DIR_MMS_INBOX, ka_Name, &vl_Size) != TFS_SUCCESS ||
      vl_Size != static_cast<s32>(vl_Index.size()))
    state.SkipWithError("index not whole");
  state.counters["index_bytes"] = static_cast<double>(vl_Index.size());
  ffsr_Shutdown();
}
BENCHMARK(BM_StartupIndexCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
