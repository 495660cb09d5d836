// The per-frame hooks of the DSP result interrupt: the frame to send, the
// frame received, the serial side's notification and the connect
// indication.
#include <cstring>

#include "dsm0int.h"

// Two per-frame hooks choose a handler by service type, and the handlers exchange frames through
// these two buffers. The uplink hook then tells the registered client when there is data or a
// status change to fetch. The downlink hook paces the task's process event, filters the received
// status bits and reports the connection once both are on. Both do nothing until v_dsm_Initialised
// is set and a call exists, and both measure time by adding v_TickPeriod on each call.
u8 DSM_DATA_TX_BUFFER[DSM_DATA_BUFFER_BYTES];
u8 DSM_DATA_RX_BUFFER[DSM_DATA_BUFFER_BYTES];

void dsm_IdleFrame() {
  DSM_DATA_TX_BUFFER[0] = 0x80;
  DSM_DATA_TX_BUFFER[1] = 0x00;
}

// Needs p_dsm to be set; the callers have checked it. The first frame with the top bit set starts
// the count, and later frames add to it whatever they hold. With a period of 20, the limit of 1200
// is reached on the 60th call, counting the starting one.
void dsm4_06DoTransparentSync() {
  t_dsm& d = *p_dsm;
  if (d.v_TransparentSyncFound) return;
  if (!d.v_TransparentSyncFlag) {
    if (!(DSM_DATA_RX_BUFFER[0] & 0x80)) return;
    d.v_TransparentSyncFlag = true;
  }
  d.v_TransparentSyncCount = static_cast<u16>(d.v_TransparentSyncCount + d.v_TickPeriod);
  if (d.v_TransparentSyncCount < 1200) return;
  // Set before sending, so the request goes out once. It goes to the data manager's own process,
  // whose open state then handles it.
  d.v_TransparentSyncFound = true;
  t_dsm_TransparentOpenReq sl_Req{};
  sl_Req.v_Result = 1;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_DSM), rtk_MakeIdentity(0, PROCESS_DSM), MOBI_DSM_TRANSPARENT_OPEN_REQ,
              sl_Req);
}

namespace {
void Notify(const t_dsm_Register& r) {
  switch (r.v_RegisterType) {
    case DSM_REGISTER_EVENT:
      if (r.v_TaskId < RTK_NB_PROCESS_IN_SYS) RtkSetEvent(Rtk06_3DetermineTaskNumber(r.v_TaskId), r.v_EventNumber);
      break;
    case DSM_REGISTER_FUNCTION:
      if (r.p_Function) r.p_Function();
      break;
    default:
      break;
  }
}
}  // namespace

void dsm4_01UplinkData() {
  t_dsm* d = p_dsm;
  if (!v_dsm_Initialised || d == nullptr) return;
  switch (d->v_ServiceType) {
    case DSM_SERVICE_RLP: rlp11_01ReadyInd(); break;
    case DSM_SERVICE_DATA:
      if (d->v_Connect != DSM_NO_CARRIER)
        dsm6_06RA0UplinkData();
      else
        dsm_IdleFrame();
      break;
    case DSM_SERVICE_FAX: fax9_01Up(); break;
    default: dsm_IdleFrame(); break;
  }
  if (d->p_Register == nullptr) return;
  if (d->v_RegisterTick < d->p_Register->v_TimeOut) {
    d->v_RegisterTick = static_cast<u16>(d->v_RegisterTick + d->v_TickPeriod);
    return;
  }
  // With nothing to fetch, the tick stays at its limit, so the test is repeated on every frame
  // until there is news.
  if (dsm3_08ReadDataSize(DSM_BUFFER_TYPE_DN) == 0 && !dsm5_08ReadFlowPending()) return;
  Notify(*d->p_Register);
  // Restarts at one period, not 0, to keep the interval exact. With a timeout of 60 and a period
  // of 20, ticks run 20, 40, 60, and the third call after a notice may give the next.
  d->v_RegisterTick = d->v_TickPeriod;
}

void dsm4_02DownlinkData() {
  t_dsm* d = p_dsm;
  if (!v_dsm_Initialised || d == nullptr) return;
  switch (d->v_ServiceType) {
    case DSM_SERVICE_RLP: rlp13_20DownlinkData(); break;
    case DSM_SERVICE_DATA:
      if (d->v_Connect != DSM_NO_CARRIER)
        dsm6_07RA0DownlinkData();
      else
        dsm4_06DoTransparentSync();
      break;
    case DSM_SERVICE_FAX:
      if (d->v_Connect == DSM_NO_CARRIER) dsm4_06DoTransparentSync();
      fax10_01Dn();
      break;
    default:
      if (d->v_Connect == DSM_NO_CARRIER) dsm4_06DoTransparentSync();
      break;
  }
  d->v_EventTick = static_cast<u16>(d->v_EventTick + d->v_TickPeriod);
  if (d->v_EventTick >= d->v_EventPeriod) {
    d->v_EventTick = 0;
    // A transparent data call gets no process event, since its frames are handled wholly in these
    // hooks.
    if (d->v_ServiceType != DSM_SERVICE_DATA) RtkSetEvent(Rtk06_3DetermineTaskNumber(PROCESS_DSM), DSM_TASK_EVENT_PROCESS);
  }
  // Both filters must run on every frame, because they count frames. They come after the service
  // handler, so they see a status it has just stored.
  const u8 vl_SB = dsm5_05Filter(d->p_DnStatusIn->v_SB, d->p_SBFilter);
  const u8 vl_X = dsm5_05Filter(d->p_DnStatusIn->v_X, d->p_XFilter);
  if (d->v_Connect == DSM_CARRIER && vl_SB == 0 && vl_X == 0) {
    // Leaving DSM_CARRIER makes this a single report, even though the bits stay on.
    d->v_Connect = DSM_CONNECT;
    dsm_SendAppi(MOBI_DSM_CONNECT_IND, nullptr, 0);
  }
}
