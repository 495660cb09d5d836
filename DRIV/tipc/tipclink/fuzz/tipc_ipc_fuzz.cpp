// IPC messages from the master through the decoder chain, the supervisors
// and the MMI replaced by recorders. Input: messages, each a selector (0
// call codes, 1 phonebook codes, else the raw word), a code word, a
// length word (modulo 512) and that many bytes after the code. Every
// delivered message has its family's local size, list frames their link
// length, and nothing is reported blocking.
#include <cstring>
#include <utility>
#include <vector>

#include "fuzzgd.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "tipc2fam.h"

namespace {

constexpr u8 ka_Recorded[] = {PROCESS_SPC, PROCESS_SPD, PROCESS_MMI, PROCESS_ATPCTM,
                              PROCESS_STK, PROCESS_MAT, PROCESS_TIPC, PROCESS_DCM};
constexpr u8 k_Nb = sizeof ka_Recorded;
t_ProcessDescriptor ga_Processes[k_Nb];
const t_TaskDescriptor k_Task = {ga_Processes, 30, 30, k_Nb};

bool SizeOfARow(u16 vp_Op, u16 vp_Length) {
  const std::pair<const t_tipc_FamilyRow*, u16> families[] = {{a_tipc_CallRows, v_tipc_NbCallRows},
                                                               {a_tipc_DirRows, v_tipc_NbDirRows}};
  for (const auto& [rows, n] : families)
    for (u16 i = 0; i < n; ++i)
      if (rows[i].v_LocalOp == vp_Op && rows[i].v_LocalSize == vp_Length) return true;
  return false;
}

const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  FUZZ_CHECK(SizeOfARow(m->v_OperationType, m->v_Length), "a local message of another size than its row's");
  return nullptr;
}

}  // namespace

// The link's direct send and the watchdog, as spies.
void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg) {
  FUZZ_CHECK(pp_Msg->s_Header.Len == TIPC_DIR_FRAME_LINK, "a list frame of another length");
  RtkReleaseMemory(pp_Msg);
}
void tipc_KickWatchdog() {}
void lk4_Whisper(u8) {}
void lk4_4Mute(u8) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel start");
  rap1_7Init();
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  for (u8 i = 0; i < k_Nb; ++i) {
    ga_Processes[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_Recorded[i]};
    s_ProcessImplementationTable[ka_Recorded[i]] = {&k_Task, i};
  }
  rtktest_SpawnTask(30, 90, [] { Rtk05_1RunProcess(&k_Task); });
  s_tipc_DirTransfer = {};
  din3_GdClearReports();
  for (int n = 0; !in.Empty() && n < 32; ++n) {
    const u8 vl_Sel = in.Byte();
    const u16 vl_Word = in.Word();
    const u16 vl_Code = vl_Sel == 0 ? static_cast<u16>(1001 + vl_Word % 88)
                        : vl_Sel == 1 ? static_cast<u16>(2004 + vl_Word % 43)
                                      : vl_Word;
    const u16 vl_Len = in.Word() % 512;
    std::vector<u8> b(8 + vl_Len, 0);
    b[6] = static_cast<u8>(vl_Code >> 8);
    b[7] = static_cast<u8>(vl_Code);
    const std::vector<u8> body = in.Bytes(vl_Len);
    if (!body.empty()) std::memcpy(&b[8], body.data(), body.size());
    Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size()));
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
