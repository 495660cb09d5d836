// The data manager's process: service from the bearer capability, open and
// close, the serial side's registration, +CRLP values and the direct calls
// of RR and call control.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "dsm0int.h"
#include "rapi.h"

t_dsm* p_dsm;
// Null until the first accepted +CRLP request. The values belong to no call, so they outlast a
// context and apply to the next one allocated.
u8* p_dsm_Xid;
u8 v_dsm_TestSimCard;
bool v_dsm_Initialised;
bool v_dsm_RlpInReset;
u16 v_dsm_DataConfig;

namespace {

// Taken from the latest open or close request, because the answer may be sent while another
// message is being handled, one that does not carry it.
u8 v_dsm_TransactionId;

// The context and its records, in one kernel block.
struct t_dsm_Block {
  // Must stay the first member: dsm1_15Release frees the whole block through the context's
  // address, and dsm4_04RegisterReq casts that address back to the block.
  t_dsm s_Dsm;
  t_dsm_Service s_Service;
  t_dsm_XidParameters s_Xid;
  t_dsm_Buffer s_Up, s_Dn;
  t_dsm_Timer s_XidTimer, s_ConnectTimer;
  t_dsm_StatusParam s_DnIn, s_UpIn, s_DnOut, s_UpOut;
  t_dsm_Filter s_SB, s_X;
  t_dsm_Register s_Register;
  u8 a_Xid[DSM_XID_BYTES];
};

// A line is off at 1, so this is SA and SB off, X telling the other side to stop, and no break.
const t_dsm_StatusParam ks_Off = {1, 1, 1, 0};
const u8 ka_NullFrame[4] = {0x1C, 0x01, 0xF8, 0x3D};

// The pointer is to a t_MsgHeader, so adding 1 skips the whole header and not one octet.
const u8* Body(const t_RtkObject* pp_Object) {
  return reinterpret_cast<const u8*>(pp_Object->u_ReceivedObj.p_MessageAddress + 1);
}
// v_Length counts the header too. A length at or below the header's size gives 0 instead of
// wrapping round to a large number.
u16 BodyLength(const t_RtkObject* pp_Object) {
  const u16 n = pp_Object->u_ReceivedObj.p_MessageAddress->v_Length;
  return n > sizeof(t_MsgHeader) ? static_cast<u16>(n - sizeof(t_MsgHeader)) : u16{0};
}

void Answer(t_OperationType vp_Op, u8 vp_Result) {
  const u8 b[2] = {v_dsm_TransactionId, vp_Result};
  dsm_Send(PROCESS_CMR, vp_Op, b, 2);
}

// Cluster counts of the two buffers for a service.
void Clusters(const t_dsm& d, u8* pp_Up, u8* pp_Dn) {
  // A fax needs room in one direction: an outgoing call gets 25 clusters (12800 octets) up and one
  // down, an incoming call the reverse. Each choice adds up to 26 clusters, so all services take
  // the same amount of cluster memory.
  if (d.v_ServiceType == DSM_SERVICE_FAX) {
    const bool vl_Moc = d.p_Service->v_Origination == DSM_MOC;
    *pp_Up = vl_Moc ? 25 : 1;
    *pp_Dn = vl_Moc ? 1 : 25;
  } else {
    *pp_Up = 20;
    *pp_Dn = 6;
  }
}

}  // namespace

// The context for a parsed service; none when one exists or memory lacks.
t_dsm* dsm1_14Allocate(const t_dsm_Service& rp_Service) {
  // A second context would overwrite p_dsm and lose the block and clusters of the first.
  if (p_dsm != nullptr) {
    dsm_Report(DSM_GD_ALREADY_OPEN);
    return nullptr;
  }
  auto* b = static_cast<t_dsm_Block*>(RtkGetMemory(sizeof(t_dsm_Block)));
  if (b == nullptr) return nullptr;
  // The zeroes matter: p_RA0 and p_Register read as absent, the ticks start at 0, and a buffer not
  // yet allocated can be handed to dsm3_11Release.
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  t_dsm& d = b->s_Dsm;
  d.p_Service = &b->s_Service;
  d.p_Xid = &b->s_Xid;
  d.p_BufferUp = &b->s_Up;
  d.p_BufferDn = &b->s_Dn;
  d.p_XidTimer = &b->s_XidTimer;
  d.p_ConnectTimer = &b->s_ConnectTimer;
  d.p_DnStatusIn = &b->s_DnIn;
  d.p_UpStatusIn = &b->s_UpIn;
  d.p_DnStatusOut = &b->s_DnOut;
  d.p_UpStatusOut = &b->s_UpOut;
  d.p_SBFilter = &b->s_SB;
  d.p_XFilter = &b->s_X;
  *d.p_Service = rp_Service;
  // Initialisation.
  d.v_Connect = DSM_NO_CARRIER;
  // Fax is tested first, so a fax capability stays a fax whatever its connection element. Of the
  // rest, exactly DSM_CE_NON_TRANSPARENT selects RLP; the other values fall to the rate adaption.
  d.v_ServiceType = rp_Service.v_ITC == DSM_ITC_FAX                    ? DSM_SERVICE_FAX
                    : rp_Service.v_CE == DSM_CE_NON_TRANSPARENT        ? DSM_SERVICE_RLP
                                                                       : DSM_SERVICE_DATA;
  dsm1_23XidDefaults(d.p_Xid, rp_Service.v_RCR);
  // The stored +CRLP values replace the defaults one at a time, and 255 leaves a default standing.
  // T2 has no stored value and keeps its default.
  if (p_dsm_Xid != nullptr) {
    const u8* x = p_dsm_Xid;
    if (x[DSM_XID_VERSION] != DSM_XID_NOT_SET) d.p_Xid->v_Version = x[DSM_XID_VERSION];
    if (x[DSM_XID_IWS] != DSM_XID_NOT_SET) d.p_Xid->v_IWFToMS = x[DSM_XID_IWS];
    if (x[DSM_XID_MWS] != DSM_XID_NOT_SET) d.p_Xid->v_MSToIWF = x[DSM_XID_MWS];
    if (x[DSM_XID_N2] != DSM_XID_NOT_SET) d.p_Xid->v_N2 = x[DSM_XID_N2];
    if (x[DSM_XID_T1] != DSM_XID_NOT_SET) d.p_Xid->v_T1 = x[DSM_XID_T1];
  }
  d.v_TickPeriod = rp_Service.v_RCR == DSM_RCR_HR ? 40 : 20;
  *d.p_XidTimer = {DSM_XID_TIMER, false, 0};
  *d.p_ConnectTimer = {DSM_CONNECT_TIMER, false, 0};
  d.v_EventPeriod = 100;
  u8 vl_Up, vl_Dn;
  Clusters(d, &vl_Up, &vl_Dn);
  // If the first allocation fails the second is not tried, yet both buffers are released. This
  // must come before the block is freed, because the buffer records lie in it.
  if (!dsm3_10Allocate(d.p_BufferUp, vl_Up) || !dsm3_10Allocate(d.p_BufferDn, vl_Dn)) {
    dsm3_11Release(d.p_BufferUp);
    dsm3_11Release(d.p_BufferDn);
    RtkReleaseMemory(b);
    return nullptr;
  }
  *d.p_DnStatusIn = ks_Off;
  *d.p_UpStatusIn = ks_Off;
  *d.p_DnStatusOut = {255, 255, 255, 255};
  *d.p_UpStatusOut = ks_Off;
  dsm5_06InitFilters(&d);
  // Published last, so that code testing p_dsm finds either no context or a complete one. The
  // failure returns above leave it null.
  p_dsm = &d;
  return &d;
}

void dsm_Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

void dsm_Send(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Body, u16 vp_Len) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Len)));
  if (m == nullptr) return;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Len);
  if (vp_Len) std::memcpy(m + 1, pp_Body, vp_Len);
  // The message belongs to the kernel once the send succeeds; after a refusal it is still ours and
  // must be freed here.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_DSM), rtk_MakeIdentity(0, vp_Process), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

void dsm_SendAppi(t_OperationType vp_Op, const u8* pp_Body, u16 vp_Len) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Len)));
  if (m == nullptr) return;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Len);
  if (vp_Len) std::memcpy(m + 1, pp_Body, vp_Len);
  rap1_01SendAppiMessage(PROCESS_DSM, 0, PROCESS_ATPCTM, 0, vp_Op, m);
}

void dsm_SendRlp(t_OperationType vp_Op) { dsm_Send(PROCESS_RLP, vp_Op); }
void dsm_SendRlpResult(t_OperationType vp_Op, u8 vp_Result) { dsm_Send(PROCESS_RLP, vp_Op, &vp_Result, 1); }
// The record is seven single octets without padding, so its raw bytes match the s_Xid that
// t_rlp_XidMsg has behind the header.
void dsm_SendRlpXid(const t_dsm_XidParameters& rp_Xid) {
  dsm_Send(PROCESS_RLP, RLP_XID_REQ, reinterpret_cast<const u8*>(&rp_Xid), sizeof rp_Xid);
}

// Walks the capability by octet number and extension. Contents A2 B8 81 21 15 63 A0 give transfer
// capability 2 from octet 3. Octets 4 and 5 and the first octet 6 are passed over. Then 15 gives
// one stop bit, eight data bits and rate 5 (9600), 63 gives no parity, and A0 gives connection
// element 1, non-transparent.
bool dsm1_20SetService(const u8* pp_Bc, u8 vp_Ti, t_dsm_Service* pp_Service) {
  t_dsm_Service s{};
  s.v_Parity = DSM_NO_PARITY;
  // Bit 4 of the transaction octet tells the side that began the call; set means a call from the
  // network. It later decides which fax buffer is the large one.
  s.v_Origination = (vp_Ti & 0x08) ? DSM_MTC : DSM_MOC;
  const u8 vl_Len = pp_Bc[0];
  u8 vl_Octet = 3, vl_Ext = 0;
  for (u8 i = 0; i < vl_Len; ++i) {
    const u8 o = pp_Bc[1 + i];
    if (vl_Octet == 3 && vl_Ext == 0) {
      s.v_ITC = o & 0x07;
      s.v_RCR = DSM_RCR_FR;
    } else if (vl_Octet == 6 && vl_Ext == 1) {
      s.v_NSB = (o >> 6) & 1;
      s.v_NDB = (o >> 4) & 1;
      s.v_UserRate = o & 0x0F;
    } else if (vl_Octet == 6 && vl_Ext == 2) {
      s.v_Parity = o & 0x07;
    } else if (vl_Octet == 6 && vl_Ext == 3) {
      // The last field needed, so the result is handed over here and anything after it is ignored.
      s.v_CE = (o >> 5) & 0x03;
      *pp_Service = s;
      return true;
    }
    // The top bit closes an octet group: set, the next octet has the next number; clear, it is a
    // further extension of the same number.
    if (o & 0x80) {
      ++vl_Octet;
      vl_Ext = 0;
    } else {
      ++vl_Ext;
    }
  }
  // The contents ended before the third extension of octet 6, so the connection element is unknown
  // and the service cannot be chosen.
  return false;
}

// Bit 0 is eight data bits, bit 1 two stop bits, bits 2 to 4 the parity code, bit 5
// non-transparent, bit 6 fax, and bits 8 to 10 the user rate. Eight data bits, one stop bit, no
// parity, non-transparent at 9600 gives 1 + 4 + 0x20 + 0x500 = 0x525.
u16 dsm1_19SetDspConfig(const t_dsm_Service& s) {
  u16 w = 0;
  if (s.v_NDB == DSM_EIGHT_DATA_BITS) w |= 1;
  if (s.v_NSB == DSM_TWO_STOP_BITS) w |= 2;
  // The word has its own parity numbering, 1 for none up to 5 for 0 parity, so v_Parity cannot be
  // shifted in directly.
  u8 p = 1;
  switch (s.v_Parity) {
    case DSM_ODD_PARITY: p = 2; break;
    case DSM_EVEN_PARITY: p = 3; break;
    case DSM_1_PARITY: p = 4; break;
    case DSM_0_PARITY: p = 5; break;
    default: p = 1; break;
  }
  w = static_cast<u16>(w | p << 2);
  if (s.v_ITC == DSM_ITC_FAX)
    w |= 0x40;
  else if (s.v_CE == DSM_CE_NON_TRANSPARENT)
    w |= 0x20;
  w = static_cast<u16>(w | (s.v_UserRate & 7) << 8);
  v_dsm_DataConfig = w;
  return w;
}

// Both windows are 61, one below the sequence modulus of 62. T1 is 480 ms at full rate and 780 ms
// at half rate, T2 is 80 ms, and N2 allows 6 attempts.
void dsm1_23XidDefaults(t_dsm_XidParameters* pp_Xid, u8 vp_Rcr) {
  *pp_Xid = {DSM_XID_CMD, 0, 61, 61, static_cast<u8>(vp_Rcr == DSM_RCR_HR ? 78 : 48), 6, 8};
}

// Works on a local service and needs no context, as it runs before the open. The transaction
// identifier is passed as 0 because the configuration word does not use the call's origin.
void dsm1_21ConfigureDsp(const u8* pp_BearerCapability) {
  t_dsm_Service s{};
  const bool vl_Ok = pp_BearerCapability != nullptr && dsm1_20SetService(pp_BearerCapability, 0, &s);
  if (vl_Ok) dsm1_19SetDspConfig(s);
  std::memset(DSM_DATA_TX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
  std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
  // The transmit buffer must hold something valid to send before the first uplink block is built.
  // A missing or unreadable capability takes the idle frame, like fax and transparent data.
  if (vl_Ok && s.v_ITC != DSM_ITC_FAX && s.v_CE == DSM_CE_NON_TRANSPARENT)
    std::memcpy(DSM_DATA_TX_BUFFER, ka_NullFrame, sizeof ka_NullFrame);
  else
    dsm_IdleFrame();
}

void dsm1_08ServiceOpen(u8 vp_Result) {
  Answer(MOBI_DSM_OPEN_CNF, vp_Result);
  if (vp_Result == DSM_RESULT_OK && p_dsm) p_dsm->v_Connect = DSM_CARRIER;
}

void dsm1_15Release() {
  // Cleared before anything is freed, since the DSP result interrupt reads v_dsm_Initialised to
  // decide whether frames may be exchanged.
  v_dsm_Initialised = false;
  v_dsm_RlpInReset = false;
  t_dsm* d = p_dsm;
  if (d == nullptr) return;
  // Hidden from other users before its parts go. dsm2_35StopAll therefore runs with p_dsm already
  // null and cannot reach the timer records through it.
  p_dsm = nullptr;
  dsm2_35StopAll();
  if (d->p_RA0) RtkReleaseMemory(d->p_RA0);
  // The cluster lists are inside the block, so the clusters have to go before it does.
  dsm3_11Release(d->p_BufferUp);
  dsm3_11Release(d->p_BufferDn);
  RtkReleaseMemory(d);  // the block starts with the context
}

void dsm1_09ServiceClose(u8 vp_Result) {
  Answer(MOBI_DSM_CLOSE_CNF, vp_Result);
}

// ---------------------------------------------------------------- rows

const t_OperationDescriptor* dsm1_01OpenReq(t_RtkObject* pp_Object) {
  const u8* b = Body(pp_Object);
  const u16 n = BodyLength(pp_Object);
  v_dsm_TransactionId = n ? b[0] : u8{0};
  t_dsm_Service s{};
  // The first test makes sure the length octet exists and keeps the subtraction from going
  // negative. With a body of 11 octets, at most 11 - 3 - 1 = 7 octets of contents are accepted.
  // The parser relies on this, as it checks no bounds itself.
  if (n <= DSM_OPEN_REQ_BC_OFFSET || b[DSM_OPEN_REQ_BC_OFFSET] > n - DSM_OPEN_REQ_BC_OFFSET - 1 ||
      !dsm1_20SetService(b + DSM_OPEN_REQ_BC_OFFSET, b[0], &s)) {
    Answer(MOBI_DSM_OPEN_CNF, DSM_RESULT_ERROR);
    return nullptr;
  }
  t_dsm* d = dsm1_14Allocate(s);
  if (d == nullptr) {
    Answer(MOBI_DSM_OPEN_CNF, DSM_RESULT_ERROR);
    return nullptr;
  }
  dsm1_19SetDspConfig(s);
  switch (d->v_ServiceType) {
    case DSM_SERVICE_DATA:
      // No confirmation is sent yet; dsm1_10TransparentOpen sends it when the result arrives.
      // Frames may already be exchanged in the meantime.
      if (s.v_UserRate >= DSM_UR_300_BPS && s.v_UserRate <= DSM_UR_9600_BPS && dsm6_01RA0Open(&s)) {
        v_dsm_Initialised = true;
        return s_dsm_Open;
      }
      break;
    case DSM_SERVICE_RLP:
      // RLP is run at 9600 alone; another rate is refused below.
      if (s.v_UserRate == DSM_UR_9600_BPS) {
        dsm_SendRlp(RLP_OPEN_REQ);
        return s_dsm_Open;
      }
      break;
    default:
      // The fax case. Frame exchange stays off until the adaptor's FAX_OPEN_CNF reaches
      // dsm1_11FaxOpenCnf.
      if (s.v_CE == DSM_CE_TRANSPARENT && s.v_UserRate >= DSM_UR_2400_BPS && s.v_UserRate <= DSM_UR_9600_BPS) {
        dsm_Send(PROCESS_FAX, FAX_OPEN_REQ, reinterpret_cast<const u8*>(&s), sizeof s);
        return s_dsm_Open;
      }
      break;
  }
  // The context has been allocated by now, so a refusal here leaves it in place for a close to
  // free, unlike the two refusals above, which keep the first state.
  Answer(MOBI_DSM_OPEN_CNF, DSM_RESULT_ERROR);
  return s_dsm_ClosePending;
}

// An open while a context exists (every state but the first).
const t_OperationDescriptor* dsm1_07OpenAgain(t_RtkObject* pp_Object) {
  const u16 n = BodyLength(pp_Object);
  v_dsm_TransactionId = n ? Body(pp_Object)[0] : u8{0};
  if (p_dsm != nullptr) dsm_Report(DSM_GD_ALREADY_OPEN);
  Answer(MOBI_DSM_OPEN_CNF, DSM_RESULT_ERROR);
  return nullptr;
}

const t_OperationDescriptor* dsm1_10TransparentOpen(t_RtkObject* pp_Object) {
  // An empty message counts as a failed open.
  const u8 r = BodyLength(pp_Object) ? Body(pp_Object)[0] : u8{0};
  if (r == 1) {
    dsm1_08ServiceOpen(DSM_RESULT_OK);
    return s_dsm_Connect;
  }
  dsm1_08ServiceOpen(DSM_RESULT_ERROR);
  return s_dsm_ClosePending;
}

const t_OperationDescriptor* dsm1_11FaxOpenCnf(t_RtkObject*) {
  if (p_dsm) v_dsm_Initialised = true;
  return nullptr;
}

// The close answered: with close-all the context goes.
const t_OperationDescriptor* dsm1_12Closed(u8 vp_Result) {
  // Read before dsm1_15Release frees the context. Having no context counts as close-all, which
  // leads back to the first state.
  const u8 vl_Close = p_dsm ? p_dsm->v_CloseReq : u8{DSM_CLOSE_ALL};
  dsm1_09ServiceClose(vp_Result);
  if (vl_Close == DSM_CLOSE_ALL) {
    dsm1_15Release();
    return s_dsm_Close;
  }
  return s_dsm_ClosePending;  // the context stays for a later close
}

// With vp_InError true the disconnection is left out.
const t_OperationDescriptor* dsm2_13RlpClose(t_dsm& d, bool vp_InError);

const t_OperationDescriptor* dsm1_02CloseReq(t_RtkObject* pp_Object) {
  const u8* b = Body(pp_Object);
  const u16 n = BodyLength(pp_Object);
  v_dsm_TransactionId = n ? b[0] : u8{0};
  // A protocol-only close must be asked for explicitly; a missing second octet or another value
  // closes all.
  const u8 vl_Close = n > 1 && b[1] == DSM_CLOSE_PROTOCOL ? u8{DSM_CLOSE_PROTOCOL} : u8{DSM_CLOSE_ALL};
  t_dsm* d = p_dsm;
  if (d == nullptr) {
    // Closing when nothing is open succeeds, so a repeated close does no harm.
    Answer(MOBI_DSM_CLOSE_CNF, DSM_RESULT_OK);
    return s_dsm_Close;
  }
  // Stored before the branch, because the RLP close does not get the close type as an argument.
  d->v_CloseReq = vl_Close;
  switch (d->v_ServiceType) {
    case DSM_SERVICE_RLP: return dsm2_13RlpClose(*d, false);
    case DSM_SERVICE_FAX:
      // The adaptor is told for close-all alone; a protocol close is just answered and the context
      // kept.
      if (vl_Close == DSM_CLOSE_ALL) dsm_Send(PROCESS_FAX, FAX_CLOSE_REQ);
      return dsm1_12Closed(DSM_RESULT_OK);
    default:
      // Must precede dsm1_12Closed, which frees the context and clears p_dsm on a close-all.
      if (vl_Close == DSM_CLOSE_ALL) dsm6_02RA0Close();
      return dsm1_12Closed(DSM_RESULT_OK);
  }
}

// A close in the error state: RLP as usual but without a disconnection.
const t_OperationDescriptor* dsm1_16CloseInError(t_RtkObject* pp_Object) {
  t_dsm* d = p_dsm;
  if (d != nullptr && d->v_ServiceType == DSM_SERVICE_RLP) {
    const u8* b = Body(pp_Object);
    const u16 n = BodyLength(pp_Object);
    v_dsm_TransactionId = n ? b[0] : u8{0};
    d->v_CloseReq = n > 1 && b[1] == DSM_CLOSE_PROTOCOL ? u8{DSM_CLOSE_PROTOCOL} : u8{DSM_CLOSE_ALL};
    return dsm2_13RlpClose(*d, true);
  }
  dsm_Report(DSM_GD_ERROR_CLOSE);
  return dsm1_12Closed(DSM_RESULT_ERROR);
}

// Confirms the close without looking at its type or at the context, and keeps the state.
const t_OperationDescriptor* dsm1_17CloseInClose(t_RtkObject* pp_Object) {
  const u16 n = BodyLength(pp_Object);
  v_dsm_TransactionId = n ? Body(pp_Object)[0] : u8{0};
  Answer(MOBI_DSM_CLOSE_CNF, DSM_RESULT_OK);
  return nullptr;
}

const t_OperationDescriptor* dsm1_06StatusReq(t_RtkObject* pp_Object) {
  const auto* m = reinterpret_cast<const t_dsm_StatusReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // A length above the offset of v_StatusType proves that this last octet, and so the parameters
  // before it, are in the message.
  if (m->s_Header.v_Length <= offsetof(t_dsm_StatusReq, v_StatusType) || m->v_StatusType != DSM_STATUS_CRLP) return nullptr;
  if (p_dsm_Xid == nullptr) {
    // Set up on first use with 255 throughout, so that values not given in any request leave the
    // defaults alone.
    static u8 a_Xid[DSM_XID_BYTES];
    p_dsm_Xid = a_Xid;
    std::memset(p_dsm_Xid, DSM_XID_NOT_SET, DSM_XID_BYTES);
  }
  const t_dsm_XidParameters& x = m->s_Xid;
  // Each value is judged by itself, and one out of range leaves the earlier setting. Version must
  // be 0, windows 0 to 61, T1 39 to 254 (390 ms and up) and N2 2 to 254; a T1 of 38 is ignored
  // while a good N2 beside it is kept.
  if (x.v_Version == 0) p_dsm_Xid[DSM_XID_VERSION] = 0;
  if (x.v_IWFToMS < 62) p_dsm_Xid[DSM_XID_IWS] = x.v_IWFToMS;
  if (x.v_MSToIWF < 62) p_dsm_Xid[DSM_XID_MWS] = x.v_MSToIWF;
  if (x.v_T1 >= 39 && x.v_T1 != DSM_XID_NOT_SET) p_dsm_Xid[DSM_XID_T1] = x.v_T1;
  if (x.v_N2 >= 2 && x.v_N2 != DSM_XID_NOT_SET) p_dsm_Xid[DSM_XID_N2] = x.v_N2;
  return nullptr;
}

const t_OperationDescriptor* dsm4_04RegisterReq(t_RtkObject* pp_Object) {
  const auto* m = reinterpret_cast<const t_dsm_RegisterReq*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  t_dsm* d = p_dsm;
  if (d == nullptr || m->s_Header.v_Length <= offsetof(t_dsm_RegisterReq, v_EventNumber)) return nullptr;
  // Valid because s_Dsm is the first member of the block.
  t_dsm_Register& r = reinterpret_cast<t_dsm_Block*>(d)->s_Register;
  r = {m->p_Function, m->v_TimeOut, m->v_RegisterType, m->v_TaskId, m->v_EventNumber};
  d->v_RegisterTick = d->v_TickPeriod;
  // Set after the record is filled, so a non-null p_Register leads to a complete registration.
  // Registering again overwrites the same record.
  d->p_Register = &r;
  return nullptr;
}

const t_OperationDescriptor* dsm1_18ModifyMsg(t_RtkObject* pp_Object) {
  // The answer goes back to the sender, or to PROCESS_CMR when the sender's process number is out
  // of range. It has no body, and no setting is changed.
  const u8 vl_From = rtk_IdentityProcess(pp_Object->u_ReceivedObj.p_MessageAddress->s_Transmitter);
  dsm_Send(vl_From < RTK_NB_PROCESS_IN_SYS ? vl_From : u8{PROCESS_CMR}, MOBI_DSM_MODIFY_CNF);
  return nullptr;
}

const t_OperationDescriptor* dsm1_22PauseMsg(t_RtkObject*) {
  dsm1_03PauseReq();
  return nullptr;
}
const t_OperationDescriptor* dsm1_24ResumeMsg(t_RtkObject*) {
  dsm1_04ResumeReq();
  return nullptr;
}

const t_OperationDescriptor* dsm1_25ProcessEvent(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_USER_EVENT ||
      !(pp_Object->u_ReceivedObj.v_UserEvent & (1u << DSM_TASK_EVENT_PROCESS)))
    return nullptr;
  t_dsm* d = p_dsm;
  if (d == nullptr) return nullptr;
  // One event serves two services: a fax call passes it on as a message, while RLP builds its
  // uplink units directly. Transparent data needs nothing here.
  if (d->v_ServiceType == DSM_SERVICE_FAX)
    dsm_Send(PROCESS_FAX, FAX_PROCESS_REQ);
  else if (d->v_ServiceType == DSM_SERVICE_RLP && !v_dsm_RlpInReset)
    l2r0_01Up();
  return nullptr;
}

const t_OperationDescriptor* dsm1_26Unexpected(t_RtkObject* pp_Object) {
  // Stray user events are dropped silently; other unexpected objects are reported.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_USER_EVENT) dsm_Report(DSM_GD_UNEXPECTED);
  return nullptr;
}

// ---------------------------------------------------------------- direct calls

void dsm1_03PauseReq() {
  t_dsm* d = p_dsm;
  // Before the connection there is no data flow to pause. A connected fax matches neither branch
  // and is left running.
  if (d == nullptr || d->v_Connect != DSM_CONNECT) return;
  if (d->v_ServiceType == DSM_SERVICE_RLP)
    rlp13_21PauseReq();
  else if (d->v_ServiceType == DSM_SERVICE_DATA)
    dsm6_03RA0Pause();
}

void dsm1_04ResumeReq() {
  t_dsm* d = p_dsm;
  if (d == nullptr || d->v_Connect != DSM_CONNECT) return;
  if (d->v_ServiceType == DSM_SERVICE_RLP)
    rlp13_22ResumeReq();
  else if (d->v_ServiceType == DSM_SERVICE_DATA)
    dsm6_04RA0Resume();
}

u8 dsm1_05ModifyReq(u8 vp_ChannelType, u8 vp_ChannelMode) {
  t_dsm* d = p_dsm;
  // Without a data call the data side has no objection, except that with a test SIM the 4800 and
  // 2400 modes are refused.
  if (d == nullptr)
    return v_dsm_TestSimCard == 1 && (vp_ChannelMode == DSM_CHANNEL_MODE_4800 || vp_ChannelMode == DSM_CHANNEL_MODE_2400)
               ? 0
               : 1;
  // Dividing by 8 keeps the top five bits, so channel types 8 to 15 pass: 0x0A gives 1, while 0x10
  // gives 2 and is refused.
  if (vp_ChannelType / 8 != 1) return 0;
  // With 255 for the mode, the channel type alone is judged.
  if (vp_ChannelMode == 255) return 1;
  // A mode that fits the present rate is accepted at once; the 2400 mode also carries 300 and
  // 1200. A known mode that does not fit leaves the switch for the fax test below.
  const u8 r = d->p_Service->v_UserRate;
  switch (vp_ChannelMode) {
    case DSM_CHANNEL_MODE_9600: if (r == DSM_UR_9600_BPS) return 1; break;
    case DSM_CHANNEL_MODE_4800: if (r == DSM_UR_4800_BPS) return 1; break;
    case DSM_CHANNEL_MODE_2400: if (r < DSM_UR_4800_BPS) return 1; break;
    default:
      dsm_Report(DSM_GD_BAD_MODE);
      return 0;
  }
  // Only a fax may change its rate, when its adaptor takes the change.
  if (d->v_ServiceType != DSM_SERVICE_FAX || !fax12_05Modify(vp_ChannelMode)) return 0;
  // Stored so that the next request is compared with the new rate: a fax at 9600 moved to the 4800
  // mode then has rate 4.
  d->p_Service->v_UserRate = vp_ChannelMode == DSM_CHANNEL_MODE_9600   ? DSM_UR_9600_BPS
                             : vp_ChannelMode == DSM_CHANNEL_MODE_4800 ? DSM_UR_4800_BPS
                                                                       : DSM_UR_2400_BPS;
  return 1;
}
