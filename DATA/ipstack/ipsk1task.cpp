// The stack task (process 37): its loop, the running of the IP module and
// the drivers, driver state changes, and the least of the socket layer's
// set-up that the task needs.
#include <cstring>

#include "din5reg.h"
#include "dmm.h"
#include "ipstack.h"
#include "sndcp.h"

// Messages, timers and user events reach one task, which turns them into runs of the IP module, of
// a driver or of Link_RunProc. The delay a module run hands back decides whether another is posted
// at once, timed, or left until something asks for it. A driver keeps one index across the
// parallel arrays below. When its module reports AUTO_DOWN, PPP_RunProc frees it, empties the slot
// and posts a cleanup, which closes the IP module once no driver or interface address is left.
// init_ipstack must come before run_ipstack, as it creates the mutex the cleanup takes.
u8 TASK_PPP = IPSTACK_TASK;
TModule* gPPP[IPSTACK_NB_DRIVERS];
TOSHelpConfig gPPPLinkConfig[IPSTACK_NB_DRIVERS];
TIPDriverInfo gIPDriverInfo[IPSTACK_NB_DRIVERS];
u32 gPPPLocalIP[IPSTACK_NB_DRIVERS];
u32 gPPPRemoteIP[IPSTACK_NB_DRIVERS];
bool gfPPPLinkOpened[IPSTACK_NB_DRIVERS];
u16 gPPPFailureCause[IPSTACK_NB_DRIVERS];
TMutex gStackMutex;

namespace {

bool v_Leave;

// Does not free the module: PPP_RunProc does that first. The null in gPPP is what marks the slot
// as empty for the rest of the code.
void ClearDriver(u8 d) {
  gPPP[d] = nullptr;
  gPPPLinkConfig[d] = TOSHelpConfig{};
  gIPDriverInfo[d] = TIPDriverInfo{};
  gPPPLocalIP[d] = gPPPRemoteIP[d] = 0;
  gfPPPLinkOpened[d] = false;
  gPPPFailureCause[d] = 0;
  gPPPUsers[d] = 0;
}

// A process id of 0xFF marks the entry as free. ipa_bsd_errno is left alone, so the last socket
// error can still be read, and a failure cause other than 1 survives for _bsd_stack_down.
void FreeEntry(_IPApplTaskDB& e) {
  e.ipa_ntype = 0;
  e.ipa_nsapi = 0;
  e.ipa_pid = e.ipa_dcm_pid = 0xFF;
  e.ipa_app_iid = e.ipa_dcm_iid = 0;
  e.ipa_if_id = e.ipa_drv_id = 0;
  if (e.ipa_fcause == 1) e.ipa_fcause = 0;
}

// 0xFFFFFFFF means nothing is due. Zero is posted rather than timed, because enip_SetTimer would
// still wait one tick.
void RunAgain(TModule* m, u32 vp_Delay, u16 vp_Timer) {
  if (vp_Delay == 0xFFFFFFFFu) return;
  if (vp_Delay == 0)
    enip_module_post_run(m);
  else
    enip_SetTimer(vp_Timer, vp_Delay);
}

void HandleMessage(t_MsgHeader* pp_Msg) {
  // The length is checked before the cast, so a short message is ignored instead of being read
  // past its end.
  if (pp_Msg->v_OperationType == IPSTACK_INTERNAL_IND && pp_Msg->v_Length >= sizeof(t_tcpip_event)) {
    const t_tcpip_event* e = reinterpret_cast<const t_tcpip_event*>(pp_Msg);
    switch (e->v_Event) {
      case IPSTACK_EV_LEAVE: v_Leave = true; break;
      case IPSTACK_EV_RUN_DRIVER: PPP_RunProc(e->v_EnipId); break;
      case IPSTACK_EV_RUN_IP: IP_RunProc(); break;
      case IPSTACK_EV_CLEANUP:
        // _bsd_stack_up holds this mutex in a caller's task, so the pools cannot be closed halfway
        // through bringing a connection up.
        os_get_mutex(gStackMutex);
        enip_stack_cleanup();
        os_release_mutex(gStackMutex);
        break;
      default: break;
    }
  } else if (pp_Msg->v_OperationType == SN_NPDU_IND && pp_Msg->v_Length >= sizeof(t_sn_NpduInd)) {
    SNDCP_RunProc(reinterpret_cast<const t_sn_NpduInd*>(pp_Msg));
  }
  // Ignored messages are released here too. The handlers above must not keep the pointer.
  RtkReleaseMemory(pp_Msg);
}

}  // namespace

// ---- Socket layer set-up --------------------------------------------------

void _bsd_stack_init() {
  // The table starts at the first dynamic pool, so the pool number is made relative to
  // v_FirstDynPoolNb before indexing.
  if (s_PoolTablePointer.p_PoolControlBlock &&
      s_PoolTablePointer.p_PoolControlBlock[ENIP_POOL_UPLINK - s_PoolTablePointer.v_FirstDynPoolNb])
    dmm0_3Register(ENIP_POOL_UPLINK, ipstack_dmm_gprs_fc);
  for (_IPApplTaskDB& e : gStackTaskId) {
    e = _IPApplTaskDB{};
    FreeEntry(e);
    e.ipa_bsd_errno = 219;
    e.ipa_fcause = 0;
  }
  for (u8 d = 0; d < IPSTACK_NB_DRIVERS; ++d) ClearDriver(d);
  ipsk_csd_install();
  ipsk_sndcp_install();
  gStackMutex = os_create_mutex();
}

bool _bsd_ip_register_driver(u8 driver) {
  return driver < IPSTACK_NB_DRIVERS && enip_ip_register_driver(&gIPDriverInfo[driver]);
}

void enip_set_bsderrno(u32 entry) {
  if (entry >= IPSTACK_NB_APPL) return;
  _IPApplTaskDB& e = gStackTaskId[entry];
  // Only the low byte of the cause counts: 0x0105 is treated as 5 and gives 216.
  switch (e.ipa_fcause & 0xFF) {
    case 2: e.ipa_bsd_errno = 211; break;
    case 3:
    case 4:
    case 8: e.ipa_bsd_errno = 217; break;
    case 5: e.ipa_bsd_errno = 216; break;
    case 6: e.ipa_bsd_errno = 219; break;
    default: e.ipa_bsd_errno = 212; break;
  }
}

// ---- Task -----------------------------------------------------------------

void init_ipstack() {
  TASK_PPP = IPSTACK_TASK;
  os_init();
  _bsd_stack_init();
}

void ipstack_handle_object(t_RtkObject* o) {
  switch (o->v_TypeOfObj) {
    case RTK_OBJ_MESSAGE: HandleMessage(o->u_ReceivedObj.p_MessageAddress); break;
    case RTK_OBJ_TIMER: {
      const t_TimerID vl_Id = o->u_ReceivedObj.v_TimerID;
      // Cleared before the run, because the run may arm the same timer id again.
      Rtk8_ClearTimer(vl_Id);
      // The high byte of the id chooses what runs and the low byte is the driver: 0x0101 runs
      // driver 1, 0x0700 the IP module.
      const u16 x = static_cast<u16>(vl_Id & 0xFFFF);
      if ((x >> 8) == 1)
        PPP_RunProc(static_cast<u8>(x & 0xFF));
      else if ((x >> 8) == 7)
        IP_RunProc();
      break;
    }
    case RTK_OBJ_USER_EVENT:
      RtkClearEvents(o->u_ReceivedObj.v_UserEvent);
      if (o->u_ReceivedObj.v_UserEvent & (1u << IPSTACK_EVENT_CSD_LINK)) Link_RunProc();
      break;
    default: break;
  }
}

void run_ipstack() {
  for (u8 d = 0; d < IPSTACK_NB_DRIVERS; ++d) gPPP[d] = nullptr;
  enip_ip_init(IP_PostRunProc);
  v_Leave = false;
  while (!v_Leave) {
    t_RtkObject sl_Object{};
    sl_Object.v_UserEventMask = RTK_EVENT_USER_MASK;
    RtkWaitEvSysMsg(TASK_PPP, &sl_Object);
    din5_Wr16(DIN_REG_WATCHDOG, 0x3FFF);
    ipstack_handle_object(&sl_Object);
  }
  enip_ip_term();
  os_close();
}

void PostMessage(u8 receiver, u8 event, u8 argument) {
  t_tcpip_event sl_Event{};
  sl_Event.v_Event = event;
  sl_Event.v_EnipId = argument;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_PPP), rtk_MakeIdentity(0, receiver), IPSTACK_INTERNAL_IND, sl_Event);
}

void enip_SetTimer(u16 id, u32 milliseconds) {
  const t_TimerID vl_Id = rtk_TimerIdentity(0, PROCESS_PPP, id);
  // 1000 ms gives 1000000 / 4615 = 216, halved to 108, plus 1 = 109 ticks. The added tick keeps
  // short delays from becoming zero, and the 64-bit product keeps delays above 4294967 ms from
  // wrapping.
  const u32 vl_Ticks = static_cast<u32>(u64{milliseconds} * 1000u / 4615u / 2u + 1u);
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, TASK_PPP, vl_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

void IP_RunProc() {
  u32 vl_Delay = 0xFFFFFFFFu;
  enip_module_run(&gIP.itsModule, &vl_Delay);
  RunAgain(&gIP.itsModule, vl_Delay, IPSTACK_TIMER_IP);
}

void PPP_RunProc(u8 driver) {
  // A message or timer may arrive after its driver has gone; the empty slot makes it harmless.
  if (driver >= IPSTACK_NB_DRIVERS || !gPPP[driver]) return;
  TModule* m = gPPP[driver];
  u32 vl_Delay = 0xFFFFFFFFu;
  if (enip_module_run(m, &vl_Delay) != AUTO_DOWN) {
    RunAgain(m, vl_Delay, static_cast<u16>(IPSTACK_TIMER_DRIVER | driver));
    return;
  }
  // The registration id is read before ClearDriver wipes it, and the timer is stopped so that it
  // does not fire for a freed module.
  enip_ip_unregister_driver(gIPDriverInfo[driver].itsRegistrationID);
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_PPP, static_cast<u16>(IPSTACK_TIMER_DRIVER | driver)));
  os_free(m);
  ClearDriver(driver);
  PostMessage(PROCESS_PPP, IPSTACK_EV_CLEANUP, 0);
}

void IP_PostRunProc(TModule*) { PostMessage(PROCESS_PPP, IPSTACK_EV_RUN_IP, 0); }

void PPP_PostRunProc(TModule* m) {
  // The message carries the slot number, not the pointer, so a module freed before the message is
  // handled is never touched.
  const u8 d = PPP_GetInstanceId(m);
  if (d != 0xFF) PostMessage(PROCESS_PPP, IPSTACK_EV_RUN_DRIVER, d);
}

u8 PPP_GetInstanceId(TModule* m) {
  for (u8 d = 0; d < IPSTACK_NB_DRIVERS; ++d)
    if (m && gPPP[d] == m) return d;
  return 0xFF;
}

void PPP_AutoNotifyProc(TModule* m, u8 state) {
  const u8 d = PPP_GetInstanceId(m);
  if (d == 0xFF) return;
  // A link that is up but cannot be registered with IP is reported to its applications as failed.
  if (state == 1 && !_bsd_ip_register_driver(d)) state = 2;
  for (u32 i = 0; i < IPSTACK_NB_APPL; ++i) {
    _IPApplTaskDB& e = gStackTaskId[i];
    if (e.ipa_pid == 0xFF || e.ipa_drv_id != d) continue;
    if (state == 1) {
      e.ipa_if_id = static_cast<u16>(gIPDriverInfo[d].itsIFIndex);
      PostMessageToApp(IPSTACK_EV_IF_UP, ENIP_SOCKET_NONE, i, false);
    } else if (state == 2) {
      // The cause is copied first, since enip_set_bsderrno derives the socket error from it.
      e.ipa_fcause = gPPPFailureCause[d];
      enip_set_bsderrno(i);
      PostMessageToApp(IPSTACK_EV_IF_FAILED, ENIP_SOCKET_NONE, i, false);
    } else if (state == 3) {
      // Posted before FreeEntry, while the entry still names its process.
      PostMessageToApp(IPSTACK_EV_IF_DOWN, ENIP_SOCKET_NONE, i, false);
      FreeEntry(e);
    }
  }
}

pmerror enip_stack_init() {
  if (!enip_packet_init()) return ENIP_ERR_NO_MEMORY;
  // A later connection finds the module already up and leaves it running.
  if ((gIP.itsModule.itsAuto.itsState & AUTO_CLASS_MASK) != AUTO_UP) {
    const pmerror vl_Result = enip_module_up(&gIP.itsModule);
    if (vl_Result != ENIP_OK) {
      enip_packet_term();
      return vl_Result;
    }
  }
  return ENIP_OK;
}

void enip_stack_cleanup() {
  // Any interface with an address, or any driver module still present, makes this a no-op, so it
  // may be called while other connections live.
  for (const TIPInterface& itf : gIP.itsInterfaces)
    if (itf.itsDriverInfo.itsLocalIP != ENIP_ADDR_NONE) return;
  for (TModule* m : gPPP)
    if (m) return;
  // Reassemblies and queued input go back before the pools do.
  enip_ip_drain();
  enip_module_change_state(&gIP.itsModule, AUTO_DOWN);
  enip_packet_term();
}

// ---- Configuration --------------------------------------------------------

void os_load_config(const char*, TOSHelpConfig* config) {
  if (!config) return;
  *config = TOSHelpConfig{};
  config->itsInitStrCount = 2;
  // Copying one byte less than the field keeps the terminator left by the reset above.
  std::strncpy(config->itsInitStr[0], "ATZ\r\n", sizeof config->itsInitStr[0] - 1);
  std::strncpy(config->itsInitStr[1], "ATE0M1L1&H0&K1&M0&R1\r\n", sizeof config->itsInitStr[1] - 1);
  std::strncpy(config->itsLinkName, "COM1:9600,n,8,1", sizeof config->itsLinkName - 1);
  config->itsLinkType = 2;
  config->itsPPPAuth = 7;
  config->itsPPPAuthReturn = 1;
}

int os_init() { return 1; }
void os_close() {}
