// IPC messages from the master through the decoder chain, the supervisors
// and the MMI replaced by recorders. Input: messages, each a selector (0
// call codes, 1 phonebook codes, 2 SMS, 3 network, 4 services, 5 system,
// 6 MMS codes, 7 the Bluetooth code, 0xFD the key test's routine, 0xFE a
// supervisor message of list B offered to the MMI's forwarding filter,
// else the raw word), a code word, a
// length word (modulo 512) and that many bytes after the code (for 0xFE:
// after the kernel header). Every delivered message has its family's local
// size, list frames their link length, a multislot class set is one that
// exists, every blocked number is ended within its field, the filter's
// calls have owners it knows, and nothing but the master's RAM-dump request
// is reported blocking.
#include <cstring>
#include <utility>
#include <vector>

#include "fuzzgd.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "hau.h"
#include "henmsg.h"
#include "sms.h"
#include "tatman.h"
#include "tipc2fam.h"
#include "tipc.h"
#include "tipc2filter.h"

namespace {

constexpr u8 ka_Recorded[] = {PROCESS_SPC, PROCESS_SPD, PROCESS_MMI, PROCESS_ATPCTM, PROCESS_STK,
                              PROCESS_MAT, PROCESS_TIPC, PROCESS_DCM, PROCESS_SPE,    PROCESS_SPN,
                              PROCESS_SPS, PROCESS_SPP,  PROCESS_SPM,  PROCESS_ENV,    PROCESS_HAU};
constexpr u8 k_Nb = sizeof ka_Recorded;
t_ProcessDescriptor ga_Processes[k_Nb];
const t_TaskDescriptor k_Task = {ga_Processes, 30, 30, k_Nb};

bool SizeOfARow(u16 vp_Op, u16 vp_Length) {
  // What the system family sends the environment, the engineering mode and
  // the audio driver; the engineering page that the GPRS setting shows.
  const std::pair<u16, u16> others[] = {{PART_TEST_IN_LINE_IND, sizeof(t_tipc_PartTestInd)},
                                        {MATMAN_DO_ACTION_REQ, sizeof(t_tatman_DoActionReq)},
                                        {MATMAN_ACTION_OVR_RSP, sizeof(t_tatman_ActionOvr_Cnf)},
                                        {MATMAN_ACTION_REFRESH_IND, sizeof(t_tatman_ActionOvr_Cnf)},
                                        {MOBI_HAU_SET_DEFAULT_ORGAN_REQ, sizeof(t_tipc_OrganReq)},
                                        {0x375B, 14}};  // the key test's key press
  for (const auto& [op, length] : others)
    if (op == vp_Op && length == vp_Length) return true;
  const std::pair<const t_tipc_FamilyRow*, u16> families[] = {
      {a_tipc_CallRows, v_tipc_NbCallRows}, {a_tipc_DirRows, v_tipc_NbDirRows}, {a_tipc_SmsRows, v_tipc_NbSmsRows},
      {a_tipc_NetRows, v_tipc_NbNetRows},   {a_tipc_SsRows, v_tipc_NbSsRows},   {a_tipc_SysRows, v_tipc_NbSysRows},
      {a_tipc_BulkRows, v_tipc_NbBulkRows}};
  for (const auto& [rows, n] : families)
    for (u16 i = 0; i < n; ++i)
      if (rows[i].v_LocalOp == vp_Op && rows[i].v_LocalSize == vp_Length) return true;
  return false;
}

const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The forwarding filter's copies to the link are the supervisor's messages.
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_MMI && rtk_IdentityProcess(m->s_Receiver) == PROCESS_TIPC)
    return nullptr;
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
// The environment, the engineering mode, the audio parameters and the MMS
// module, as spies; the parameter blocks in a buffer of the largest's size.
void hen3_10SendSPPSwitchOffInd(u8) {}
void hen3_30ShutDownPMU() {}
void hen3_17SwitchOffTooManyBlockingDefenses() {}
void hacd1_37SentPlugInToENV(u32) {}
void hacd1_38SentPlugOutToENV(u32) {}
void tat71_201FullResetE2PSection() {}
void tat71_202CustResEEPsection() {}
void tat71_203WapResEEPsection() {}
u8 tat71_220BandSelection(u8) { return 0; }
void tat71_76DebugScreenInfo() {}
void hau2_25AudioE2PRead() {}
u8 ga_Block[8 + 610];
u8* hfd2_30ReadBlockNameInRamImage(u16) { return ga_Block; }
u8* hfd2_31SaveBlockNameInRamImage(u16, const u8*) { return ga_Block; }
u8 mms18_73IpcMsgToModule(u16, u16, u16, u16, u32 vp_Size, const u8* pp_Data) {
  FUZZ_CHECK(vp_Size <= TIPC_MMS_FRAME && (vp_Size == 0 || pp_Data != nullptr), "MMS data past a frame");
  return 0;
}
void lint02_02SetMultislotClass(u8 vp_Class) {
  FUZZ_CHECK(vp_Class >= TIPC_MULTISLOT_MIN && vp_Class <= TIPC_MULTISLOT_MAX, "a multislot class out of range");
}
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
  v_din_RamDumpOn = 0;
  s_StoredTransmitter = rtk_MakeIdentity(0, PROCESS_MMI);
  std::memset(ga_SmsFilteringNumber, 0, sizeof ga_SmsFilteringNumber);
  din3_GdClearReports();
  Tipc2_07ResetFilter();
  for (int n = 0; !in.Empty() && n < 32; ++n) {
    const u8 vl_Sel = in.Byte();
    const u16 vl_Word = in.Word();
    if (vl_Sel == 0xFE) {
      const u16 vl_Len = static_cast<u16>(sizeof(t_MsgHeader) + in.Word() % 512);
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Len));
      FUZZ_CHECK(m != nullptr, "no memory for a supervisor message");
      std::memset(m, 0, vl_Len);
      const std::vector<u8> body = in.Bytes(vl_Len - sizeof(t_MsgHeader));
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      m->v_Length = vl_Len;
      m->v_OperationType = a_tipc_ForwardSkip[vl_Word % TIPC_FORWARD_SKIP];
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
      t_RtkObject o{};
      o.v_TypeOfObj = RTK_OBJ_MESSAGE;
      o.u_ReceivedObj.p_MessageAddress = m;
      Tipc2_03TransferMsg2Ipc(&o);
      RtkReleaseMemory(m);
      continue;
    }
    static constexpr u16 k_Ranges[][2] = {{1001, 88}, {2004, 43}, {3001, 81}, {4001, 41},
                                          {6001, 54}, {5001, 10}, {9000, 300}, {8000, 1}};
    const u16 vl_Code = vl_Sel < 8 ? static_cast<u16>(k_Ranges[vl_Sel][0] + vl_Word % k_Ranges[vl_Sel][1]) : vl_Word;
    const u16 vl_Len = in.Word() % 512;
    std::vector<u8> b(8 + vl_Len, 0);
    b[6] = static_cast<u8>(vl_Code >> 8);
    b[7] = static_cast<u8>(vl_Code);
    const std::vector<u8> body = in.Bytes(vl_Len);
    if (!body.empty()) std::memcpy(&b[8], body.data(), body.size());
    // The watchdog reset halts the processor: not replayed.
    if (vl_Code == 5001 && b.size() > 13 && b[12] == 3 && b[13] == 3) b[13] = 0;
    if (vl_Sel == 0xFD) {
      // The key test's routine sits outside the chain.
      b[6] = static_cast<u8>(60002 >> 8);
      b[7] = static_cast<u8>(60002 & 0xFF);
      Tipc9_02KeyTestSendToModule(b.data(), static_cast<u16>(b.size()));
    } else {
      Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size()));
    }
  }
  for (const t_SmsPhoneNumber& e : ga_SmsFilteringNumber) {
    FUZZ_CHECK(strnlen(e.a_SmsPhonebookName, SMS_FILTER_NAME) < SMS_FILTER_NAME, "a name not ended in its field");
    FUZZ_CHECK(strnlen(e.a_SmsPhonebookPhoneNum, SMS_FILTER_NUMBER) < SMS_FILTER_NUMBER, "a number not ended");
  }
  for (u8 id = 0; id <= 8; ++id) {
    const u8 vl_Owner = Tipc2_06CallOwner(id);
    FUZZ_CHECK(vl_Owner <= TIPC_CALL_MMI, "a call owner the filter does not know");
    FUZZ_CHECK(vl_Owner == TIPC_CALL_NOBODY || (id >= 1 && id <= 7), "an owner for no call identity");
  }
  // The master's own request for a RAM dump is the one blocking report.
  fuzzkit_CheckNoBlockingReport([](u32 vp_Code) { return vp_Code == DIN_GD_RAMDUMP_CODE; });
  return 0;
}
