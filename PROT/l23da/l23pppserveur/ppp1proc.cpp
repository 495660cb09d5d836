// PPP server process: opens of the three types, the PDP context through
// DCM, the data paths to SNDCP and the answers to the AT interpreter.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dmm.h"
#include "ppp0int.h"

// Runs the PPP server session as handlers, each returning the next state or null to stay. An IP
// open negotiates LCP, authenticates the PC, then carries its credentials and first IPCP request
// to DCM; the answer supplies the addresses for IPCP. A PPP open starts the context at once and
// passes frames through, and an FTA open needs no context. Downlink packets are queued as
// descriptors, and one at a time is current until MIS confirms its last chunk. v_FrameSent and
// v_CnfMis together tell whether the downlink is idle, and v_PdpContextActivated and v_PortComOpen
// decide who must be told at the end.
t_ppp_STACK v_Gppp;
// Holds one transcoded chunk. It must not be refilled until MIS confirms, because MIS fetches from
// it in pieces.
u8 v_ppp_OutPacketBuf[PPP_OUT_SIZE];
u32 v_ppp_MinLengthPacket;
u8 v_ppp_XoffSent;
// The control byte last handed to MIS together with octets; ppp4_33FlowAfterChunk compares it with
// the present flow state.
u8 v_ppp_ChunkControl = PPP_CTRL_NORMAL;
u8 v_ppp_TimerStart;
// Remembers a start-counter request that arrives before the context is confirmed;
// ppp14_2GprsStartCnf consumes it.
int v_ppp_StartCounterInd;
bool v_ppp_FlowRegistered;

namespace {

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_PPPS); }

void ToAtp(t_OperationType op) {
  t_ppp_CidMsg m{};
  m.v_Cid = v_Gppp.v_Cid;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_ATPCTM), op, m);
}

// Sends body behind an application header, so body must not include one. If memory is short the
// message is silently not sent.
void ToDcm(u8 vp_Instance, t_OperationType op, const void* body, u16 len) {
  const u16 n = static_cast<u16>(sizeof(t_upv_AppiMsgHeader) + len);
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>(n);
  if (m == nullptr) return;
  std::memcpy(m + 1, body, len);
  if (Rtk05_2SendMsgToProcess(Self(), rtk_MakeIdentity(vp_Instance, PROCESS_DCM), op, &m->s_FsmHeader) != RTK_OK)
    RtkReleaseMemory(m);
}

void StartTransaction() {
  t_dcm_MapiStartTransactionReq r{};
  r.v_ApplicationId = PPP_APPLICATION_ID;
  r.v_TransactionProfileNb = 1;
  r.a_ProfileList[0] = v_Gppp.s_DcmProfile;
  // Passes the structure from v_ApplicationId on, which must directly follow s_Header, as ToDcm
  // supplies the header. The instance that answers is learnt from the confirmation.
  ToDcm(0, MAPI_DCM_START_TRANSACTION_REQ, &r.v_ApplicationId, sizeof r - sizeof r.s_Header);
}

void SendAppId(u8 vp_Instance, t_OperationType op) {
  const u8 id = PPP_APPLICATION_ID;
  ToDcm(vp_Instance, op, &id, 1);
}

// Clearing the pointer makes a repeated release harmless, which matters because the copies are
// released both after use and at the next open.
void Release(u8** pp) {
  if (*pp != nullptr) RtkReleaseMemory(*pp);
  *pp = nullptr;
}

void ReleaseAuthCopies() {
  Release(&v_Gppp.p_PapAuthReq);
  Release(&v_Gppp.p_ChapChallenge);
  Release(&v_Gppp.p_ChapResponse);
}

// p_Data points at the frame's first octet, not at the start of the block, so the offset is taken
// off first. The packet goes back to the DMM pool and the descriptor to the kernel.
void ReleaseDescriptor(t_ppp_PPPDownLinkBuffer* d) {
  dmm0_5ReleaseMemory(d->p_Data - d->v_NpduOffset);
  RtkReleaseMemory(d);
}

void ReleaseQueue() {
  while (t_ppp_PPPDownLinkBuffer* d = ppp9_5DllRemTail(&v_Gppp.s_DownLinkQueue)) ReleaseDescriptor(d);
}

const t_MsgHeader* Msg(const t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
u8 SenderInstance(const t_RtkObject* o) { return rtk_IdentityInstance(Msg(o)->s_Transmitter); }

// The body of a message after its 12-byte application header (at least n octets), or null.
const u8* AppiBody(const t_RtkObject* o, u16 n) {
  const t_MsgHeader* m = Msg(o);
  if (m->v_Length < sizeof(t_upv_AppiMsgHeader) + n) return nullptr;
  return reinterpret_cast<const u8*>(m) + sizeof(t_upv_AppiMsgHeader);
}

// Starts the next queued descriptor (types 1 to 3).
void StartNext() {
  // Taking from the tail while Downlink inserts at the head keeps packets in order of arrival. An
  // empty queue leaves the current pointer null, which lets the next arrival start at once.
  v_Gppp.p_DownLinkBuffer = ppp9_5DllRemTail(&v_Gppp.s_DownLinkQueue);
  if (v_Gppp.p_DownLinkBuffer == nullptr) return;
  if (v_Gppp.v_OpenType == TYPE_IP)
    ppp14_02TranscodeAndSendIpFrame(v_Gppp.p_DownLinkBuffer);
  else
    ppp4_32SendRawChunk();
}

// An N-PDU from SNDCP, framed in place (type 2) or as delivered.
void Downlink(const t_RtkObject* o) {
  // The N-PDU buffer belongs to this code from here on: it ends up in a descriptor or is released
  // on the refusals below.
  const t_MsgHeader* m = Msg(o);
  if (m->v_Length < sizeof(t_sn_NpduInd)) return;
  const auto* r = reinterpret_cast<const t_sn_NpduInd*>(m);
  u8* b = r->p_NpduPtr;
  if (b == nullptr) return;
  const u16 n = r->v_NpduLength;
  const u8 off = r->v_NpduOffset;
  // Octets written in front of the packet: flag, address, control and protocol for IP, one flag
  // for FTA, none for PPP. The N-PDU's offset must leave that much headroom.
  const u8 head = v_Gppp.v_OpenType == TYPE_IP ? 5 : v_Gppp.v_OpenType == TYPE_FTA ? 1 : 0;
  // The limit of 65527 keeps n + 8 within the 16-bit v_DataLen.
  if (v_Gppp.v_FlushQueue || off < head || n == 0 || n > 0xFFFF - 8) {
    if (!v_Gppp.v_FlushQueue) ppp_Gd(0xDC040701);  // no room for the frame's header, or no frame length
    dmm0_5ReleaseMemory(b);
    return;
  }
  auto* d = static_cast<t_ppp_PPPDownLinkBuffer*>(RtkGetMemory(sizeof(t_ppp_PPPDownLinkBuffer)));
  if (d == nullptr) {
    dmm0_5ReleaseMemory(b);
    return;
  }
  *d = {};
  u8* p = b + off - head;
  if (v_Gppp.v_OpenType == TYPE_IP) {
    p[0] = 0x7E;
    p[1] = 0xFF;
    p[2] = 0x03;
    p[3] = 0x00;
    p[4] = 0x21;
    // For n = 40 the sum covers the 44 octets from the address on; the FCS goes to p[45] and
    // p[46], the flag to p[47], and the length is 48.
    const u16 fcs = static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, p + 1, n + 4u));
    p[5 + n] = static_cast<u8>(fcs);
    p[6 + n] = static_cast<u8>(fcs >> 8);
    p[7 + n] = 0x7E;
    d->v_DataLen = static_cast<u16>(n + 8);
  } else if (v_Gppp.v_OpenType == TYPE_FTA) {
    p[0] = 0x7E;
    p[1 + n] = 0x7E;
    d->v_DataLen = static_cast<u16>(n + 2);
  } else {
    d->v_DataLen = n;
  }
  d->p_Data = p;
  // With offset 20 and 5 octets of header this is 15, which ReleaseDescriptor takes off to find
  // the block again.
  d->v_NpduOffset = static_cast<u16>(p - b);
  ppp9_4DllInsHead(&v_Gppp.s_DownLinkQueue, d);
  // Starts at once when nothing is current or outstanding; otherwise the confirmation of the
  // running frame starts it.
  if (v_Gppp.p_DownLinkBuffer == nullptr && v_Gppp.v_FrameSent && v_Gppp.v_CnfMis) StartNext();
}

// MOBI_MIS_DATA_TO_SEND_CNF of type 2.
void IpSendCnf() {
  // Settles the flow state before a further chunk can replace the remembered control byte.
  ppp4_33FlowAfterChunk();
  v_Gppp.v_IpTranscodedPacketLen = v_Gppp.v_IpTranscodedPacketOffset = 0;
  v_Gppp.v_CnfMis = true;
  t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  // The descriptor may have been released while the chunk was outstanding; the confirmation then
  // just frees the path.
  if (d == nullptr) return;
  if (!v_Gppp.v_FrameSent) {
    ppp14_02TranscodeAndSendIpFrame(d);
    return;
  }
  ReleaseDescriptor(d);
  v_Gppp.p_DownLinkBuffer = nullptr;
  // A flush was requested by an LCP or IPCP frame during the transfer: the frame in progress was
  // finished, the waiting ones are discarded.
  if (v_Gppp.v_FlushQueue)
    ReleaseQueue();
  else
    StartNext();
}

// MOBI_MIS_DATA_TO_SEND_CNF of types 1 and 3; false when no descriptor was held.
void RawSendCnf(bool vp_Continue) {
  ppp4_33FlowAfterChunk();
  v_Gppp.v_CnfMis = true;
  t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  if (d == nullptr) return;
  // The size must be read before the lengths are cleared below.
  const u16 chunk = v_Gppp.v_OpenType == TYPE_FTA ? v_Gppp.v_FtaLen : v_Gppp.v_PppLen;
  d->v_Offset = static_cast<u16>(d->v_Offset + chunk);
  v_Gppp.v_FtaLen = v_Gppp.v_FtaOffset = v_Gppp.v_PppLen = v_Gppp.v_PppOffset = 0;
  v_Gppp.v_FrameSent = d->v_Offset >= d->v_DataLen;
  // Without vp_Continue the chunk is just accounted for. The descriptor stays current, and the
  // caller has to release it.
  if (!vp_Continue) return;
  if (!v_Gppp.v_FrameSent) {
    ppp4_32SendRawChunk();
    return;
  }
  ReleaseDescriptor(d);
  v_Gppp.p_DownLinkBuffer = nullptr;
  StartNext();
}

// Octets from the PC.
const u8* MisData(const t_RtkObject* o, u16* pp_Len) {
  // Returns null for a message too short for its header. Otherwise the stated length is cut to
  // what the message holds, so the deframers do not read past it.
  const t_MsgHeader* m = Msg(o);
  if (m->v_Length < sizeof(t_mis_DataInd)) return nullptr;
  const auto* d = reinterpret_cast<const t_mis_DataInd*>(m);
  const u16 room = static_cast<u16>(m->v_Length - sizeof(t_mis_DataInd));
  *pp_Len = d->v_Length > room ? room : d->v_Length;
  return reinterpret_cast<const u8*>(d + 1);
}

void Deframe(const t_RtkObject* o, u8 vp_Phase) {
  u16 n = 0;
  const u8* p = MisData(o, &n);
  // Cleared first so that the handler can tell control traffic from none: 0 afterwards means no
  // control frame was dispatched.
  v_Gppp.v_PppProtocol = 0;
  if (p != nullptr) ppp14_01BuildPPPFrame(vp_Phase, &v_Gppp.s_UpLinkBuffer, p, n);
}

void StopOpenTimer() {
  // v_ppp_TimerStart keeps the timer from being stopped when it is not running, so this may be
  // called for each indication.
  if (!v_ppp_TimerStart) return;
  v_ppp_TimerStart = 0;
  ppp9_14StopTimer(PPP_TIMER_OPEN);
}

void LowerDownAll() {
  lcp_lowerdown();
  ipcp_lowerdown();
}

}  // namespace


// True when the last chunk is confirmed and its frame went out whole. A request to close LCP after
// a network stop waits for this.
bool ppp4_31Idle() { return v_Gppp.v_FrameSent && v_Gppp.v_CnfMis; }

void ppp4_30ReleaseCurrent() {
  // Leaves v_FrameSent and v_CnfMis as they are: a chunk already announced still gets its
  // confirmation.
  if (v_Gppp.p_DownLinkBuffer != nullptr) ReleaseDescriptor(v_Gppp.p_DownLinkBuffer);
  v_Gppp.p_DownLinkBuffer = nullptr;
}

void ppp4_29ReleaseDownlink() {
  ppp4_30ReleaseCurrent();
  ReleaseQueue();
}

void ppp4_12InitPppStack() {
  // Releasing comes before the resets below, which would otherwise lose the pointers to copies and
  // descriptors left from the last session.
  ReleaseAuthCopies();
  ppp4_29ReleaseDownlink();
  t_ppp_STACK& g = v_Gppp;
  g.s_DownLinkQueue = {};
  g.v_RState = PPP_RSTATE_HUNT;
  g.v_InvalidFrame = false;
  // All 32 control octets are sent escaped until negotiation sets another map.
  g.v_Saccm = 0xFFFFFFFF;
  // Bits 17 and 19: received 0x11 and 0x13 are dropped as not belonging to the frame.
  g.v_Raccm = 0x000A0000;
  g.v_IpTranscodedPacketLen = g.v_IpTranscodedPacketOffset = g.v_FtaLen = g.v_FtaOffset = 0;
  g.v_PppLen = g.v_PppOffset = 0;
  // Both must start true, or Downlink would queue the first packet and wait for a confirmation
  // that does not come.
  g.v_FrameSent = true;
  g.v_CnfMis = true;
  g.v_DcmInstance = 0;
  g.v_PdpContextActivated = false;
  g.v_IpcpFirstConfReq = true;
  g.v_PortComOpen = false;
  g.v_FlushQueue = false;
  g.v_DnsOptionInFirstConfReq = false;
  g.v_nakDnsJustOnce = 0;
  g.v_ClosingRequested = false;
  g.v_StaticDns = false;
  g.v_Dns1 = g.v_Dns2 = 0;
  g.v_PeerMru = 1500;
  g.s_UpLinkBuffer.v_Offset = 0;
  g.s_UpLinkBuffer.p_Data = g.s_UpLinkBuffer.a_Frame;
  s_ppp_SigFrame.p_Data = s_ppp_SigFrame.a_Frame;
  v_ppp_StartCounterInd = 0;
  v_Seed = Rtk80_14GetTickCounterValue();
}

void ppp4_20GetPPPId(u8, u8* pp_PppId) { *pp_PppId = PPP_APPLICATION_ID; }

void ppp4_18AtpCloseCnf() {
  v_Gppp.v_PortComOpen = false;
  ToAtp(PPP_CLOSE_CNF);
}
void ppp4_19AtpOpenRej() {
  v_Gppp.v_PortComOpen = false;
  ToAtp(PPP_OPEN_RJT);
}
void ppp4_25AtpOpenCnf() { ToAtp(PPP_OPEN_CNF); }
void ppp4_16AtpCloseInd() {
  // Descriptors are released before the AT interpreter is told that the session is over.
  ppp4_29ReleaseDownlink();
  v_Gppp.v_PortComOpen = false;
  ToAtp(PPP_CLOSE_IND);
}

void ppp4_17PdpContextDeactReq() {
  // Before the port is reported open the request goes to instance 0, so changing v_PortComOpen
  // ahead of this call changes the destination.
  SendAppId(v_Gppp.v_PortComOpen ? v_Gppp.v_DcmInstance : 0, MAPI_DCM_STOP_TRANSACTION_REQ);
}

void ppp4_0LinkTerminated() {
  // With a context still active the report is left to the handler of DCM's stop answer, so the AT
  // interpreter is not told twice.
  if (v_Gppp.v_PdpContextActivated) return;
  if (v_Gppp.v_PortComOpen)
    ppp4_16AtpCloseInd();
  else
    ppp4_19AtpOpenRej();
}

void ppp4_1LinkDown() {
  ipcp_lowerdown();
  upap_lowerdown();
  ChapLowerDown();
  ipcp_close("LCP down");
}

// Called by the process that takes or gives back the pool's buffer, so the
// start or end can reach the driver while MIS holds a chunk whose control
// byte it fetched before: ppp4_33FlowAfterChunk repairs that.
// The pool manager keeps the callback after the session: outside one the
// port is the AT interpreter's, so a low pool does not stop it, and only a
// stop the session left is ended.
void ppp4_11DmmFlowControl(u8 vp_Level) {
  ppp_Gd(0xDC040B00u | vp_Level);
  const t_OperationDescriptor* pl_State = nullptr;
  // The session state decides whether the port is still ours; in the dead state a stop is ignored,
  // and an end passes if v_ppp_XoffSent is still set.
  Rtk05_13GetCurrentInstanceState(PROCESS_PPPS, 0, &pl_State);
  if (pl_State == s_ppp_LinkDead && (vp_Level == 1 || v_ppp_XoffSent == 0)) return;
  if (vp_Level == 1) {
    // Set before the driver is told, so that a chunk fetched from now on carries the stop as well.
    v_ppp_XoffSent = 1;
    mis4_9MacroOverflowStart(v_Gppp.v_ManTransactionId);
  } else {
    v_ppp_XoffSent = 0;
    mis4_10MacroOverflowEnd(v_Gppp.v_ManTransactionId);
  }
}

void ppp4_33FlowAfterChunk() {
  const u8 vl_Now = v_ppp_XoffSent ? PPP_CTRL_XOFF : PPP_CTRL_NORMAL;
  // Example: a chunk was fetched with the normal byte, then the pool ran low. On confirmation the
  // bytes differ, so the stop is repeated and remembered, and the next call does nothing.
  if (v_ppp_ChunkControl == vl_Now) return;
  v_ppp_ChunkControl = vl_Now;
  if (vl_Now == PPP_CTRL_XOFF)
    mis4_9MacroOverflowStart(v_Gppp.v_ManTransactionId);
  else
    mis4_10MacroOverflowEnd(v_Gppp.v_ManTransactionId);
}

// Copies the octets, since the source is the deframing buffer, which the next frame overwrites. An
// empty packet or a lack of pool memory ends here without a message.
void ppp4_28SendNpdu(const u8* data, u16 len) {
  if (len == 0) return;
  // Packets under 100 octets take at least v_ppp_MinLengthPacket, limiting how many small blocks
  // the pool can hold. If that is 400, a 40-octet packet allocates 400 and a 100-octet one 100;
  // the reported length stays the true one.
  const u32 vl_Size = len < 100 && v_ppp_MinLengthPacket > len ? v_ppp_MinLengthPacket : len;
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(PPP_POOL, v_Gppp.v_Nsapi, vl_Size));
  if (b == nullptr) {
    ppp_Gd(0xDC0407CC);
    return;
  }
  std::memcpy(b, data, len);
  t_sn_NpduReq r{};
  r.p_NpduPtr = b;
  r.v_NpduLength = len;
  r.v_NpduOffset = 0;
  r.v_Nsapi = v_Gppp.v_Nsapi;
  r.v_HeaderCompType = SN_NOT_COMPRESSED;
  r.v_DataCompType = SN_NOT_COMPRESSED;
  // On success the buffer goes with the message; on failure it is still ours and must be released.
  if (!rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_SN), SN_NPDU_REQ, r)) dmm0_5ReleaseMemory(b);
}

void ppp4_27UplinkIp(const u8* data, u16 len) { ppp4_28SendNpdu(data, len); }

namespace {
// Appends a PCO element; false when it does not fit its length octet or the PCO.
bool PcoElement(t_Pco& pco, u16 proto, const u8* a, u16 la, const u8* b = nullptr, u16 lb = 0) {
  // The content may come in two parts, a then b, under one length octet.
  const u16 l = static_cast<u16>(la + lb);
  // Checked before writing, so a refused element leaves the PCO unchanged. With v_Length 1 and 9
  // octets of content the new length is 13.
  if (l > 255 || pco.v_Length + 3u + l > sizeof pco.a_PcoValue) return false;
  u8* p = pco.a_PcoValue + pco.v_Length;
  p[0] = static_cast<u8>(proto >> 8);
  p[1] = static_cast<u8>(proto);
  p[2] = static_cast<u8>(l);
  if (la) std::memcpy(p + 3, a, la);
  if (lb) std::memcpy(p + 3 + la, b, lb);
  pco.v_Length = static_cast<u8>(pco.v_Length + 3 + l);
  return true;
}
}  // namespace

void ppp4_26FirstIpcpConfReq(const u8* packet, int len) {
  const int plen = packet[2] << 8 | packet[3];
  // The packet's own length rules, not the frame's: octets beyond it are padding, and a length
  // outside 4 to len drops the request.
  if (plen < 4 || plen > len) return;
  const u8* opts = packet + 4;
  const int ol = plen - 4;
  // Option 2, header compression, is rejected before the first-request mark is consumed, so the
  // PC's repeat without it still starts the context.
  if (const u8* vj = ppp4_100GetPtrConfReqCI(opts, ol, 2)) {
    static u8 s_Rej[PPP_MAX_INFO];
    std::memcpy(s_Rej, vj, vj[1]);
    fsm_sdata(&ipcp_fsm, CONFREJ, packet[1], s_Rej, vj[1]);
    return;
  }
  // Later requests are ignored here, so a PC that repeats its request while DCM works does not
  // start a second transaction.
  if (!v_Gppp.v_IpcpFirstConfReq) return;
  v_Gppp.v_IpcpFirstConfReq = false;
  t_dcm_GprsBearerProfile& gp = v_Gppp.s_DcmProfile.u_BearerProfile.s_Gprs;
  const t_ppp_CI a = ppp4_15GetConfReqCI(opts, ol, 3);
  std::memset(&gp.s_PdPAddressInfo, 0, sizeof gp.s_PdPAddressInfo);
  // An address of 0 or none leaves the length at 0, so no fixed address is put in the request.
  if (a.found && a.value != 0) {
    ipcp_wantoptions.hisaddr = a.value;
    gp.s_PdPAddressInfo.v_Length = 4;
    ppp9_16PutAddr(gp.s_PdPAddressInfo.a_AddressInfo, a.value);
  }
  t_Pco& pco = gp.u_IdOrPco.s_Pco;
  std::memset(&pco, 0, sizeof pco);
  pco.a_PcoValue[0] = 0x80;
  // Counts the leading octet; elements follow from index 1, where the confirmation's parser also
  // begins.
  pco.v_Length = 1;
  bool ok = true;
  const bool chapOk = chap.serverstate == CHAPSS_OPEN;
  if (chapOk) {
    // A complete LCP Configure-Request of 9 octets: code 1, identifier 1, length 9, then the
    // 5-octet authentication option naming CHAP and its algorithm.
    const u8 lcp[9] = {1, 1, 0, 9, 3, 5, 0xC2, 0x23,
                       lcp_gotoptions.neg_chap ? lcp_gotoptions.chap_mdtype : lcp_hisoptions.chap_mdtype};
    ok = PcoElement(pco, PPP_LCP, lcp, 9);
  }
  // Credentials go in just when authentication succeeded and the copy was kept. PAP is preferred;
  // for CHAP the challenge comes before the response.
  if (upap.us_serverstate == UPAPSS_OPEN && v_Gppp.p_PapAuthReq != nullptr) {
    ok = ok && PcoElement(pco, PPP_PAP, v_Gppp.p_PapAuthReq, v_Gppp.v_PapAuthReqLength);
  } else if (chapOk && v_Gppp.p_ChapChallenge != nullptr && v_Gppp.p_ChapResponse != nullptr) {
    ok = ok && PcoElement(pco, PPP_CHAP, v_Gppp.p_ChapChallenge, v_Gppp.v_ChapChallengeLength) &&
         PcoElement(pco, PPP_CHAP, v_Gppp.p_ChapResponse, v_Gppp.v_ChapResponseLength);
  }
  // The copies are in the PCO now, or did not fit, and are not needed again in either case.
  ReleaseAuthCopies();
  // Options 129 and 131 are the primary and secondary DNS addresses.
  const t_ppp_CI d1 = ppp4_15GetConfReqCI(opts, ol, 129), d2 = ppp4_15GetConfReqCI(opts, ol, 131);
  v_Gppp.v_Dns1 = d1.found ? d1.value : 0;
  v_Gppp.v_Dns2 = d2.found ? d2.value : 0;
  v_Gppp.v_StaticDns = v_Gppp.v_Dns1 != 0 || v_Gppp.v_Dns2 != 0;
  if (d1.found || d2.found) {
    v_Gppp.v_DnsOptionInFirstConfReq = true;
    // A PC that names its own DNS servers keeps them. Zero addresses are a question, passed on to
    // the network as an IPCP request inside the PCO.
    if (!v_Gppp.v_StaticDns) {
      u8 e[4 + 18] = {1, 1, 0, 0};
      u8 n = 4;
      for (u8 t : {u8{3}, u8{129}, u8{131}}) {
        if (ppp4_100GetPtrConfReqCI(opts, ol, t) == nullptr) continue;
        e[n] = t, e[n + 1] = 6, e[n + 2] = e[n + 3] = e[n + 4] = e[n + 5] = 0;
        n = static_cast<u8>(n + 6);
      }
      // The packet length, header included: with both DNS options present and no address option it
      // is 4 + 6 + 6 = 16.
      e[3] = n;
      ok = ok && PcoElement(pco, PPP_IPCP, e, n);
    }
  }
  if (!ok) {
    // Credentials that do not fit the options: refused like the network would.
    ppp_Gd(0xDC0A0202);
    lcp_close("PDP context activation failed, no network protocol running");
    return;
  }
  // Tells the reader of the profile that the union now holds s_Pco.
  gp.v_IdOrPcoType = 1;
  StartTransaction();
}

// ---- Handlers ----------------------------------------------------------------------

#define PPP_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* o)

PPP_HANDLER(ppp1_0OpenReq) {
  const t_MsgHeader* m = Msg(o);
  // Length and type are checked before the reset below, so a bad request leaves the present state
  // untouched.
  if (m->v_Length < sizeof(t_ppp_OpenReq)) {
    ppp_Gd(0xDC010001);
    return nullptr;
  }
  const auto* r = reinterpret_cast<const t_ppp_OpenReq*>(m);
  if (r->v_OpenType < TYPE_PPP || r->v_OpenType > TYPE_FTA) {
    ppp_Gd(0xDC010001);
    return nullptr;
  }
  // Must precede the copies from the request, since it also resets session fields.
  ppp4_12InitPppStack();
  v_Gppp.v_ManTransactionId = r->v_ManTransactionId;
  v_Gppp.v_Cid = r->v_Cid;
  v_Gppp.v_OpenType = r->v_OpenType;
  // This type has no context of its own: the NSAPI comes with the request and the open is
  // confirmed at once.
  if (r->v_OpenType == TYPE_FTA) {
    v_Gppp.v_Nsapi = r->v_Nsapi;
    ppp4_25AtpOpenCnf();
    if (!v_ppp_FlowRegistered) {
      v_ppp_FlowRegistered = true;
      dmm0_3Register(PPP_POOL, ppp4_11DmmFlowControl);
    }
    return s_ppp_Fta;
  }
  t_dcm_Profile& p = v_Gppp.s_DcmProfile;
  p = {};
  p.v_BearerType = DCM_BEARER_GPRS;
  p.v_StackMode = DCM_STACK_PPP_SERVER;
  p.u_BearerProfile.s_Gprs = r->s_GprsBearerProfile;
  // Frames pass through unread for this type, so nothing needs to be negotiated before the context
  // is started.
  if (r->v_OpenType == TYPE_PPP) {
    StartTransaction();
    return s_ppp_PppOverGprs;
  }
  // The automatons are initialised before LCP is raised and opened, as those calls may already
  // send a request.
  ppp_lcp_init();
  ppp_ipcp_init();
  upap_init();
  ChapInit();
  ppp9_13StartTimer(PPP_TIMER_OPEN, ppp9_12Ticks(30));
  v_ppp_TimerStart = 1;
  lcp_lowerup();
  lcp_open();
  return s_ppp_Establish;
}

PPP_HANDLER(ppp1_1CloseCnfStay) {
  (void)o;
  ppp4_18AtpCloseCnf();
  return nullptr;
}

PPP_HANDLER(ppp1_2ReleaseNpdu) {
  const t_MsgHeader* m = Msg(o);
  // The buffer came with the message, so it must go back to the pool even though the packet is not
  // wanted.
  if (m->v_Length >= sizeof(t_sn_NpduInd)) {
    u8* b = reinterpret_cast<const t_sn_NpduInd*>(m)->p_NpduPtr;
    if (b != nullptr) dmm0_5ReleaseMemory(b);
  }
  return nullptr;
}

// ---- Establish

PPP_HANDLER(ppp2_0EstablishData) {
  // The first octets from the PC end the wait that the open timer supervises; LCP's own timer goes
  // on from there.
  StopOpenTimer();
  Deframe(o, PPP_ESTABLISH_PHASE);
  if (lcp_fsm.state != PPP_OPENED) return nullptr;
  // An authentication option agreed in either direction counts, and CHAP is taken when both are
  // present. If neither was agreed, the link is closed instead of going on.
  if (lcp_gotoptions.neg_chap || lcp_hisoptions.neg_chap) {
    ChapLowerUp();
    ChapAuthPeer(k_ppp_ChapName, lcp_hisoptions.chap_mdtype);
    return s_ppp_Authenticate;
  }
  if (lcp_gotoptions.neg_upap || lcp_hisoptions.neg_upap) {
    upap_lowerup();
    upap_authpeer();
    return s_ppp_Authenticate;
  }
  lcp_close("peer refused to authenticate");
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp2_1EstablishLcpTimeout) {
  (void)o;
  StopOpenTimer();
  fsm_timeout(&lcp_fsm);
  const u8 s = lcp_fsm.state;
  // Stays while LCP is still negotiating; another state after the timeout means it has given up.
  return s == PPP_REQSENT || s == PPP_ACKRCVD || s == PPP_ACKSENT ? nullptr : s_ppp_LinkDead;
}

PPP_HANDLER(ppp2_2OpenTimeout) {
  (void)o;
  // The timer has expired, so the mark is cleared without a stop.
  v_ppp_TimerStart = 0;
  ppp_Gd(0xDC0203F2);
  lcp_lowerdown();
  ppp4_16AtpCloseInd();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp2_3EstablishClose) {
  (void)o;
  StopOpenTimer();
  lcp_lowerdown();
  ppp9_1MacroStopTimer(PPP_LCP);
  ppp4_18AtpCloseCnf();
  return s_ppp_LinkDead;
}

// ---- Authenticate

PPP_HANDLER(ppp3_0AuthData) {
  Deframe(o, PPP_AUTHENTICATION_PHASE);
  switch (v_Gppp.v_PppProtocol) {
    case 0: return nullptr;  // no complete frame
    case PPP_LCP:
      // STOPPING means that the peer asked to terminate.
      if (lcp_fsm.state == PPP_STOPPING) return s_ppp_Terminate;
      // A configure packet at this point reopens LCP negotiation: authentication is taken down, to
      // be started again once LCP is open.
      if (v_Gppp.v_LcpFrameCode >= CONFREQ && v_Gppp.v_LcpFrameCode <= CONFREJ) {
        upap_lowerdown();
        ChapLowerDown();
        return s_ppp_Establish;
      }
      return nullptr;
    case PPP_PAP:
    case PPP_CHAP:
      // Only an authenticated PC goes on to the PDP context.
      return upap.us_serverstate == UPAPSS_OPEN || chap.serverstate == CHAPSS_OPEN ? s_ppp_PdpActivation : nullptr;
    default: ppp_Gd(0xDC0C0101); return s_ppp_LinkDead;
  }
}

PPP_HANDLER(ppp3_1PapTimeout) {
  (void)o;
  upap_reqtimeout(&upap);
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp3_2ChapTimeout) {
  (void)o;
  ChapChallengeTimeout(&chap);
  // A lost challenge may be repeated, so the state changes just when the timeout led to LCP being
  // closed.
  return lcp_fsm.state == PPP_CLOSING ? s_ppp_Terminate : nullptr;
}

PPP_HANDLER(ppp3_3AuthClose) {
  (void)o;
  upap_lowerdown();
  ChapLowerDown();
  LowerDownAll();
  ppp4_18AtpCloseCnf();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp1_3LcpTimeout) {
  (void)o;
  fsm_timeout(&lcp_fsm);
  return nullptr;
}

// ---- PDP activation

PPP_HANDLER(ppp10_1PdpData) {
  Deframe(o, PPP_WAITPDP_PHASE);
  switch (v_Gppp.v_PppProtocol) {
    case 0:
    case PPP_IPCP:
    case PPP_PAP:
    case PPP_CHAP: return nullptr;
    case PPP_LCP:
      if (lcp_fsm.state != PPP_STOPPING) return nullptr;
      // The mark tells whether DCM was asked. If not, the link can end now; if so, the LCP timer
      // is stopped and the start confirmation gives the context back.
      if (v_Gppp.v_IpcpFirstConfReq) return s_ppp_Terminate;
      ppp9_1MacroStopTimer(PPP_LCP);
      return nullptr;
    default: ppp_Gd(0xDC0A0203); return nullptr;
  }
}

namespace {
// A confirmation the server cannot use: the context is given back (the
// terminate phase waits for DCM's answer) and LCP closed.
const t_OperationDescriptor* RefusedConfirmation() {
  ppp_Gd(0xDC0A0001);
  // With the port marked closed, the stop answer is later reported as a rejected open and not as a
  // close.
  v_Gppp.v_PortComOpen = false;
  ppp4_17PdpContextDeactReq();
  lcp_close("PDP context activation failed, no network protocol running");
  return s_ppp_Terminate;
}
}  // namespace

PPP_HANDLER(ppp10_0DcmStartTransactionCnf) {
  // Set even when the context is given back just below, because it exists until DCM answers the
  // stop.
  v_Gppp.v_PdpContextActivated = true;
  // The PC or the AT interpreter left while DCM was working. The state stays, and
  // ppp10_3DcmStopAnswer finishes the session.
  if (lcp_fsm.state == PPP_STOPPING || v_Gppp.v_ClosingRequested) {
    ppp4_17PdpContextDeactReq();
    return nullptr;
  }
  v_Gppp.v_DcmInstance = SenderInstance(o);
  const u8* body = AppiBody(o, 3 + sizeof(t_dcm_PdpInfo));
  if (body == nullptr) return RefusedConfirmation();
  t_dcm_PdpInfo info;
  // Copied out instead of read in place, so the structure needs no particular alignment inside the
  // message.
  std::memcpy(&info, body + offsetof(t_dcm_MapiStartTransactionCnf, u_TransactionInfo) - sizeof(t_upv_AppiMsgHeader),
              sizeof info);
  // The network's IPCP packets by code: request, Ack, Nak, Reject.
  const u8* pk[5] = {};
  int pl[5] = {};
  // Limits the stated length to the array, so the walk below stays inside the copied structure.
  const u8 n = info.s_Pco.v_Length > sizeof info.s_Pco.a_PcoValue ? u8{sizeof info.s_Pco.a_PcoValue} : info.s_Pco.v_Length;
  const u8* v = info.s_Pco.a_PcoValue;
  // Starts behind the leading octet; each element takes 2 octets of protocol, 1 of length and its
  // content. One of content 16 at index 1 puts the next at 20.
  for (u16 i = 1; i + 3 <= n;) {
    const u16 proto = static_cast<u16>(v[i] << 8 | v[i + 1]);
    const u8 l = v[i + 2];
    if (i + 3u + l > n) break;
    const u8* e = v + i + 3;
    i = static_cast<u16>(i + 3 + l);
    if (proto != PPP_IPCP || l < 4) continue;
    // Uses the smaller of the element's and the packet's own length; less than a header is
    // skipped.
    const int el = std::min<int>(l, e[2] << 8 | e[3]);
    if (el < 4) continue;
    if (e[0] < 1 || e[0] > 4) return RefusedConfirmation();
    // Indexed by code, so a later packet of the same code replaces the earlier one.
    pk[e[0]] = e + 4;
    pl[e[0]] = el - 4;
  }
  ipcp_options& ao = ipcp_allowoptions;
  // Later codes overwrite earlier ones, so values in an Ack win over a Reject, and both win over a
  // Nak.
  for (u8 c : {u8{3}, u8{4}, u8{2}}) {
    if (pk[c] == nullptr) continue;
    // The secondary server is considered just when the primary option is there, and is set to 0 if
    // absent.
    if (ppp4_100GetPtrConfReqCI(pk[c], pl[c], 129)) {
      ao.dnsaddr[0] = ppp4_15GetConfReqCI(pk[c], pl[c], 129).value;
      const t_ppp_CI d2 = ppp4_15GetConfReqCI(pk[c], pl[c], 131);
      ao.dnsaddr[1] = d2.found ? d2.value : 0;
    }
    // Options 130 and 132 are the primary and secondary NetBIOS name servers, treated the same
    // way.
    if (ppp4_100GetPtrConfReqCI(pk[c], pl[c], 130)) {
      ao.winsaddr[0] = ppp4_15GetConfReqCI(pk[c], pl[c], 130).value;
      const t_ppp_CI w2 = ppp4_15GetConfReqCI(pk[c], pl[c], 132);
      ao.winsaddr[1] = w2.found ? w2.value : 0;
    }
  }
  // The network offered no DNS server, so the PC's own addresses from its first request are used.
  if (v_Gppp.v_StaticDns && ao.dnsaddr[0] == 0 && ao.dnsaddr[1] == 0) {
    ao.dnsaddr[0] = v_Gppp.v_Dns1;
    ao.dnsaddr[1] = v_Gppp.v_Dns2;
  }
  // The address in the PDP information has priority; the IPCP packets are searched when it is not
  // 4 octets long.
  if (info.s_PdPAddressInfo.v_Length == 4) {
    ipcp_wantoptions.hisaddr = ppp9_15GetAddr(info.s_PdPAddressInfo.a_AddressInfo);
  } else {
    for (u8 c : {u8{3}, u8{4}, u8{2}}) {
      if (pk[c] == nullptr) continue;
      const t_ppp_CI a = ppp4_15GetConfReqCI(pk[c], pl[c], 3);
      if (a.found) ipcp_wantoptions.hisaddr = a.value;
    }
  }
  // Our side of the link takes the address in the network's own request, or a default when there
  // is none.
  const t_ppp_CI our = pk[1] ? ppp4_15GetConfReqCI(pk[1], pl[1], 3) : t_ppp_CI{0, false};
  ipcp_wantoptions.ouraddr = our.found ? our.value : ppp9_8InetAddr(k_ppp_DefaultOurAddr);
  ppp4_25AtpOpenCnf();
  v_Gppp.v_Nsapi = info.v_NSapi;
  v_Gppp.v_PortComOpen = true;
  // The options above must be complete before IPCP is opened, because its requests and answers are
  // built from them.
  ipcp_lowerup();
  ipcp_open();
  return s_ppp_Network;
}

PPP_HANDLER(ppp10_2DcmStartErr) {
  (void)o;
  if (v_Gppp.v_ClosingRequested) {
    ppp4_18AtpCloseCnf();
    return s_ppp_LinkDead;
  }
  // No context exists, so nothing has to be given back and LCP alone is closed.
  v_Gppp.v_PdpContextActivated = false;
  lcp_close("PDP context activation failed, no network protocol running");
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp10_3DcmStopAnswer) {
  (void)o;
  // Answers the stop sent when the context was confirmed too late. The AT interpreter gets a close
  // confirmation if it had asked, or else a rejected open.
  v_Gppp.v_PdpContextActivated = false;
  if (v_Gppp.v_ClosingRequested)
    ppp4_18AtpCloseCnf();
  else
    ppp4_19AtpOpenRej();
  LowerDownAll();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp10_4PdpClose) {
  (void)o;
  // If DCM has not been asked, the session can end at once. Otherwise the wish is noted, and the
  // close is confirmed when DCM has answered.
  if (v_Gppp.v_IpcpFirstConfReq) {
    LowerDownAll();
    ppp4_18AtpCloseCnf();
    return s_ppp_LinkDead;
  }
  v_Gppp.v_ClosingRequested = true;
  return nullptr;
}

PPP_HANDLER(ppp1_4PassOn) {
  const t_MsgHeader* m = Msg(o);
  const u16 n = m->v_Length;
  // Sends a copy, so the received message itself does not change hands.
  auto* c = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  if (c == nullptr) return nullptr;
  std::memcpy(c, m, n);
  if (Rtk05_2SendMsgToProcess(Self(), rtk_MakeIdentity(0, PROCESS_ATPCTM), m->v_OperationType, c) != RTK_OK)
    RtkReleaseMemory(c);
  return nullptr;
}

// ---- Network

PPP_HANDLER(ppp11_0NetworkData) {
  Deframe(o, PPP_NETWORK_PHASE);
  switch (v_Gppp.v_PppProtocol) {
    case 0: return nullptr;
    case PPP_IPCP:
      // The PC ended IPCP, the one network protocol here, so the context is given back as well.
      if (ipcp_fsm.state != PPP_STOPPING) return nullptr;
      ppp4_17PdpContextDeactReq();
      return s_ppp_Terminate;
    case PPP_LCP:
      if (lcp_fsm.state == PPP_STOPPING) {
        ppp4_17PdpContextDeactReq();
        return s_ppp_Terminate;
      }
      // Renegotiating LCP on a running session is not followed: the context is stopped and the
      // link closed.
      if (v_Gppp.v_LcpFrameCode >= CONFREQ && v_Gppp.v_LcpFrameCode <= CONFREJ) {
        ppp4_17PdpContextDeactReq();
        lcp_close("PDP context deactivated, no network protocol running");
        return s_ppp_Terminate;
      }
      return nullptr;
    default: ppp_Gd(0xDC030301); return s_ppp_LinkDead;
  }
}

PPP_HANDLER(ppp11_1Npdu) {
  Downlink(o);
  return nullptr;
}

PPP_HANDLER(ppp11_2SendCnf) {
  (void)o;
  IpSendCnf();
  return nullptr;
}

PPP_HANDLER(ppp11_3IpcpTimeout) {
  (void)o;
  fsm_timeout(&ipcp_fsm);
  // Relies on the order of the automaton states: from REQSENT up it is still negotiating or open,
  // below that it has given up.
  if (ipcp_fsm.state >= PPP_REQSENT) return nullptr;
  ppp4_17PdpContextDeactReq();
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp11_4AsyncStop) {
  v_Gppp.v_PdpContextActivated = false;
  v_Gppp.v_DcmInstance = SenderInstance(o);
  SendAppId(v_Gppp.v_DcmInstance, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP);
  // Drops the waiting packets but not the current one, which MIS may still be fetching.
  ReleaseQueue();
  // If a chunk is outstanding, LCP is closed later by ppp12_4TermSendCnf, after the last frame has
  // gone out.
  if (ppp4_31Idle()) lcp_close("No network protocol running");
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp11_5NetworkClose) {
  (void)o;
  ppp4_17PdpContextDeactReq();
  v_Gppp.v_ClosingRequested = true;
  ppp4_29ReleaseDownlink();
  ipcp_lowerdown();
  return s_ppp_Terminate;
}

PPP_HANDLER(ppp1_5Ignore) {
  (void)o;
  return nullptr;
}

// ---- Terminate

PPP_HANDLER(ppp12_0TermData) {
  Deframe(o, PPP_TERMINATE_PHASE);
  // The context must be gone before the link can end; DCM's stop answer completes the session in
  // that case.
  if (v_Gppp.v_PdpContextActivated) return nullptr;
  if (lcp_fsm.state == PPP_CLOSED || lcp_fsm.state == PPP_STOPPED) {
    if (v_Gppp.v_PortComOpen) ppp4_16AtpCloseInd();
    return s_ppp_LinkDead;
  }
  return nullptr;
}

PPP_HANDLER(ppp12_1TermStopAnswer) {
  (void)o;
  v_Gppp.v_PdpContextActivated = false;
  // A requested close is confirmed even if the port was open, so this test comes first.
  if (v_Gppp.v_ClosingRequested) {
    ppp4_18AtpCloseCnf();
  } else if (v_Gppp.v_PortComOpen) {
    ppp4_16AtpCloseInd();
  } else {
    // The context given back before the data connection was reported.
    ppp4_19AtpOpenRej();
  }
  ppp4_29ReleaseDownlink();
  LowerDownAll();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp12_2TermClose) {
  (void)o;
  LowerDownAll();
  v_Gppp.v_ClosingRequested = true;
  ppp4_30ReleaseCurrent();
  // With a context active the confirmation waits for DCM's stop answer, which finds
  // v_ClosingRequested set.
  if (v_Gppp.v_PdpContextActivated) return nullptr;
  ppp4_29ReleaseDownlink();
  ppp4_18AtpCloseCnf();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp12_3TermTimeout) {
  // Each automaton has its own timer: the expiry goes to its owner.
  fsm_timeout(static_cast<u16>(o->u_ReceivedObj.v_TimerID) == PPP_TIMER_LCP ? &lcp_fsm : &ipcp_fsm);
  // Ends the session when LCP has finished and no context remains; otherwise a further answer or
  // timeout is awaited.
  return (lcp_fsm.state == PPP_CLOSED || lcp_fsm.state == PPP_STOPPED) && !v_Gppp.v_PdpContextActivated
             ? s_ppp_LinkDead
             : nullptr;
}

PPP_HANDLER(ppp12_4TermSendCnf) {
  (void)o;
  ppp4_33FlowAfterChunk();
  v_Gppp.v_IpTranscodedPacketLen = v_Gppp.v_IpTranscodedPacketOffset = 0;
  v_Gppp.v_CnfMis = true;
  t_ppp_PPPDownLinkBuffer* d = v_Gppp.p_DownLinkBuffer;
  if (d == nullptr) return nullptr;
  // The frame in progress is finished even while terminating, so the PC does not receive half of
  // one.
  if (!v_Gppp.v_FrameSent) {
    ppp14_02TranscodeAndSendIpFrame(d);
    return nullptr;
  }
  ppp4_30ReleaseCurrent();
  // The path is free now, so the close that ppp11_4AsyncStop put off can be sent.
  if (!v_Gppp.v_PdpContextActivated) lcp_close("PDP context deactivated, no network protocol running");
  return nullptr;
}

// ---- Types 1 and 3

PPP_HANDLER(ppp13_0FtaData) {
  u16 n = 0;
  if (const u8* p = MisData(o, &n)) ppp4_8BuildFTAFrame(&v_Gppp.s_UpLinkBuffer, p, n);
  return nullptr;
}

PPP_HANDLER(ppp13_1RawSendCnf) {
  (void)o;
  RawSendCnf(true);
  return nullptr;
}

PPP_HANDLER(ppp13_2FtaClose) {
  (void)o;
  ppp4_29ReleaseDownlink();
  ppp4_18AtpCloseCnf();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp14_0GprsData) {
  u16 n = 0;
  if (const u8* p = MisData(o, &n)) ppp4_22ForwardPppFrame(&v_Gppp.s_UpLinkBuffer, p, n);
  return nullptr;
}

PPP_HANDLER(ppp14_1GprsSendCnf) {
  (void)o;
  // If the network stopped the context while this chunk was outstanding, the transfer ends here:
  // the chunk is accounted for, and the close indication releases the descriptor and queue.
  if (v_Gppp.v_PdpContextActivated) {
    RawSendCnf(true);
    return nullptr;
  }
  RawSendCnf(false);
  ppp4_16AtpCloseInd();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp14_2GprsStartCnf) {
  v_Gppp.v_PdpContextActivated = true;
  // A close came before the confirmation: the context is given straight back, and the stop answer
  // confirms the close.
  if (v_Gppp.v_ClosingRequested) {
    ppp4_17PdpContextDeactReq();
  } else {
    v_Gppp.v_DcmInstance = SenderInstance(o);
    ppp4_25AtpOpenCnf();
    const u8* body = AppiBody(o, 3 + sizeof(t_dcm_PdpInfo));
    if (body != nullptr) {
      t_dcm_PdpInfo info;
      std::memcpy(&info,
                  body + offsetof(t_dcm_MapiStartTransactionCnf, u_TransactionInfo) - sizeof(t_upv_AppiMsgHeader),
                  sizeof info);
      v_Gppp.v_Nsapi = info.v_NSapi;
    }
    v_Gppp.v_PortComOpen = true;
    // The counter request overtook this confirmation, so the indication is sent now, with the
    // application id from the message if its body is long enough.
    if (v_ppp_StartCounterInd) {
      const u8 id = body != nullptr ? body[0] : u8{PPP_APPLICATION_ID};
      auto* c = rtk_NewMsg<t_dcm_MapiTransactionInfo>();
      if (c != nullptr) {
        c->v_ApplicationId = id;
        if (Rtk05_2SendMsgToProcess(Self(), rtk_MakeIdentity(0, PROCESS_ATPCTM), MAPI_DCM_START_COUNTER_IND,
                                    &c->s_Header.s_FsmHeader) != RTK_OK)
          RtkReleaseMemory(c);
      }
    }
  }
  // Cleared on both paths, so an old request does not carry over to the next context.
  v_ppp_StartCounterInd = 0;
  return nullptr;
}

PPP_HANDLER(ppp14_3GprsStartErr) {
  (void)o;
  if (v_Gppp.v_ClosingRequested)
    ppp4_18AtpCloseCnf();
  else
    ppp4_19AtpOpenRej();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp14_4GprsStopAnswer) {
  (void)o;
  if (!v_Gppp.v_ClosingRequested) ppp_Gd(0xDC0D0B01);
  // Reports a transfer cut short by the stop; what is left is released below.
  if (v_Gppp.p_DownLinkBuffer != nullptr || v_Gppp.s_DownLinkQueue.p_Tail != nullptr) ppp_Gd(0xDC0D0B02);
  v_Gppp.v_PdpContextActivated = false;
  ppp4_29ReleaseDownlink();
  ppp4_18AtpCloseCnf();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp14_5GprsAsyncStop) {
  v_Gppp.v_PdpContextActivated = false;
  v_Gppp.v_DcmInstance = SenderInstance(o);
  SendAppId(v_Gppp.v_DcmInstance, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP);
  // While a chunk is outstanding the state is kept, and ppp14_1GprsSendCnf closes the session on
  // its confirmation.
  if (!ppp4_31Idle()) return nullptr;
  ppp4_16AtpCloseInd();
  return s_ppp_LinkDead;
}

PPP_HANDLER(ppp14_6StartCounter) {
  (void)o;
  v_ppp_StartCounterInd = 1;
  return nullptr;
}

PPP_HANDLER(ppp14_7GprsClose) {
  (void)o;
  v_Gppp.v_ClosingRequested = true;
  // Without a context yet just the wish is noted: the start confirmation or error that is still to
  // come acts on it.
  if (v_Gppp.v_PdpContextActivated) {
    ppp4_17PdpContextDeactReq();
    ppp4_29ReleaseDownlink();
  }
  return nullptr;
}

PPP_HANDLER(ppp1_6Unexpected) {
  static const struct {
    const t_OperationDescriptor* state;
    u32 code;
  } k_Codes[] = {{s_ppp_LinkDead, 0xDC010301},      {s_ppp_Establish, 0xDC020401},
                 {s_ppp_Network, 0xDC030602},       {s_ppp_Fta, 0xDC080401},
                 {s_ppp_PdpActivation, 0xDC0A0704}, {s_ppp_Terminate, 0xDC0B0601},
                 {s_ppp_Authenticate, 0xDC0C0402},  {s_ppp_PppOverGprs, 0xDC0D0A01}};
  const t_OperationDescriptor* s = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_PPPS, &s);
  // Reports the code that belongs to the present state, so the log shows where the unexpected
  // event came in.
  for (const auto& c : k_Codes)
    if (c.state == s) ppp_Gd(c.code);
  // The object may be a timer, so its type is checked before the message is read. An unexpected
  // N-PDU still carries a pool buffer that has to be released.
  if (o->v_TypeOfObj == RTK_OBJ_MESSAGE && Msg(o)->v_OperationType == SN_NPDU_IND) ppp1_2ReleaseNpdu(o);
  return nullptr;
}

void ppp0_0PppInit() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_PPPS, &vl_Instance);
  // One fiftieth of the pool: with 20000 octets, small uplink packets are given blocks of 400.
  v_ppp_MinLengthPacket = Rtk50_13AvailableDynPoolSize(PPP_POOL) / 50;
  s_ppp_SigFrame.p_Data = s_ppp_SigFrame.a_Frame;
  v_Gppp.s_UpLinkBuffer.p_Data = v_Gppp.s_UpLinkBuffer.a_Frame;
  // Marks the downlink idle before the first open, matching what ppp4_12InitPppStack sets for each
  // session.
  v_Gppp.v_FrameSent = v_Gppp.v_CnfMis = true;
}
