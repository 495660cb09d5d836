// HTTP client: a queue of transactions, one TCP connection per
// transaction, the request out in blocks, the response parsed as it comes.
#include <cstring>

#include "dalrun.h"
#include "mmsdal.h"
#include "mmsnet0int.h"

namespace {
// Runs queued POSTs and GETs one after another, driven by lookup, socket and timer events. Queue
// checks and appends a transaction, and Next starts the head when the phase is idle: Prepare
// builds the request, then a lookup or Connect follows. SockNotify moves the phase through header,
// body and response, with SendNext and ReadAll doing the transfer. Finish removes the head,
// reports to the engine and calls Next again. All of this shares g_Http, and the phase decides
// which events still count.
enum t_Phase : u8 { PH_IDLE, PH_LOOKUP, PH_CONNECT, PH_HEADER, PH_BODY, PH_RESPONSE, PH_CLOSING };
struct t_Txn {
  bool v_Post;
  MDword v_Handle;
  MDword v_PduSize;
  char a_Url[HTTP_URL_MAX + 1];
};
// s_Resp has to stay the last member, because HT_InterfaceInitialise clears everything in front of
// it by offset.
struct t_Http {
  t_Txn a_Queue[HTTP_QUEUE_MAX];
  u8 v_Head, v_Count;
  MDword v_LastHandle;
  t_Phase v_Phase;
  bool v_Cancelling;  // the lookup's answer drops the head
  bool v_Started;     // Start(0) reported
  char a_Server[260];
  u16 v_Port;
  MSocket* p_Sock;
  u32 v_HeaderSent, v_HeaderLen;
  u32 v_BodySent;  // PDU octets pulled from the engine so far
  char a_Request[1400];
  MByte a_Block[MMSNET_SEND_MAX];
  t_HttpResponse s_Resp;
} g_Http;
t_MmsnetProxyConf s_Proxy;
char a_ProxyUrl[260];
// Static because the answer comes after Next has returned, and because HTTP_CancelRequest passes
// the same handle.
EVT_STRUCT s_DnsHandle;
EVT_STRUCT s_TimerHandle;
bool v_TimerRunning;

V3_ESTATUS TimerExpired(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) {
  if (aeId == V3_EBNX_MMSNET_Timer) HTTP_ResponseTimeout();
  return V3_ENoError;
}

// Valid only while v_Count is above 0. After Finish the same call gives a different transaction.
t_Txn& Head() { return g_Http.a_Queue[g_Http.v_Head]; }

// The response timer on the engine's private timer of this task.
void StartTimer() {
  s_TimerHandle = EVT_STRUCT{TimerExpired, nullptr, nullptr, 0};
  DeviceCreateMMSNET_Timer(HTTP_RESPONSE_TIMEOUT_MS, 0, &s_TimerHandle);
  v_TimerRunning = true;
}
void StopTimer() {
  if (v_TimerRunning) DeviceMMSKillTimer(MMSNET_PRIVATE_TIMER);
  v_TimerRunning = false;
}

// Declared early because Finish and Next call each other: a start that fails ends the head, which
// starts the one behind it.
void Next();

// Ends the head transaction: the socket closes first, then the result.
void Finish(V3_ESTATUS vp_Status, bool vp_Report = true) {
  StopTimer();
  // Copied because the slot is free before the report goes out, and a request queued from within
  // the report may overwrite it.
  const t_Txn vl_Txn = Head();
  const bool vl_Started = g_Http.v_Started;
  // Makes SockNotify ignore whatever the closing socket still signals.
  g_Http.v_Phase = PH_CLOSING;
  if (g_Http.p_Sock != nullptr) Q7_DeviceSocketClose(&g_Http.p_Sock);
  g_Http.v_Head = static_cast<u8>((g_Http.v_Head + 1) % HTTP_QUEUE_MAX);
  --g_Http.v_Count;
  // Idle before the report: the engine may queue a new request from inside it, and that request
  // may start at once.
  g_Http.v_Phase = PH_IDLE;
  g_Http.v_Started = false;
  if (vp_Report) {
    // A transaction whose start was already reported fails or completes through End; otherwise its
    // start carries the error.
    if (vl_Started)
      DeviceHandleMsgEnd(vl_Txn.v_Handle, vp_Status);
    else
      DeviceHandleMsgStart(vl_Txn.v_Handle, vp_Status);
  }
  // Does nothing when the report has already set another transaction going, as the phase is then
  // no longer idle.
  Next();
}

// The response status once the header is complete: a 2xx opens the body.
void CheckStart() {
  // An error answer such as 404 never reaches EHttpHdrComplete, so no start is reported here and
  // Finish sends the error as the start.
  if (g_Http.v_Started || g_Http.s_Resp.v_HeaderState != EHttpHdrComplete) return;
  g_Http.v_Started = true;
  if (Head().v_Post) DeviceHandleMsgStart(Head().v_Handle, V3_ENoError);
}

// Body bytes: a POST's start goes first, also when its answer's header and
// body came in one block.
void Body(void*, const MByte* pp_Data, u32 n) {
  CheckStart();
  DeviceHandleMsgData(Head().v_Handle, pp_Data, static_cast<MInt32>(n));
}

void Feed(const MByte* d, u32 n) {
  // A POST's start is reported with its answer; the body follows it.
  const u8 r = HTTP_ResponseFeed(&g_Http.s_Resp, d, n);
  // Covers an answer without a body: a POST answered with Content-Length 0 gets its start here and
  // its end from Finish.
  CheckStart();
  if (r == HTTP_RESP_DONE) {
    const V3_ESTATUS s = g_Http.s_Resp.v_Status;
    if (!g_Http.v_Started && !Head().v_Post) g_Http.v_Started = true;  // a GET ends with End
    // May start the next transaction, which resets s_Resp, so nothing of this response can be read
    // afterwards.
    Finish(s);
  }
}

void ReadAll() {
  // Checked again each round because Feed may finish the transaction and leave g_Http in the hands
  // of the next one.
  while (g_Http.v_Phase == PH_RESPONSE && g_Http.p_Sock != nullptr) {
    MInt16 vl_Len = MMSNET_SEND_MAX;
    // A failed or empty read does not end the transaction; a later notification or the timer does.
    if (Q7_DeviceSocketRecv(g_Http.p_Sock, g_Http.a_Block, &vl_Len) != V3_ESocketSucc || vl_Len <= 0) return;
    StartTimer();  // a new wait for every block
    Feed(g_Http.a_Block, static_cast<u32>(vl_Len));
  }
}

// Sends the next block of the request text, then of the body.
void SendNext() {
  // Sends at most one block per call; the next goes out when the socket signals
  // SOCKETNOTIFICATION_SEND.
  if (g_Http.v_Phase == PH_HEADER) {
    if (g_Http.v_HeaderSent < g_Http.v_HeaderLen) {
      const u32 n = std::min<u32>(g_Http.v_HeaderLen - g_Http.v_HeaderSent, MMSNET_SEND_MAX);
      const V3_ESTATUS s = Q7_DeviceSocketSend(g_Http.p_Sock, reinterpret_cast<MByte*>(g_Http.a_Request) +
                                                                   g_Http.v_HeaderSent, n, nullptr);
      if (s != V3_ESocketSucc) return Finish(s);
      g_Http.v_HeaderSent += n;
      return;
    }
    if (!Head().v_Post) {
      g_Http.v_Phase = PH_RESPONSE;
      g_Http.v_Started = true;
      // A GET is reported as started once its request is out, before any answer, so later errors
      // reach the engine through End.
      DeviceHandleMsgStart(Head().v_Handle, V3_ENoError);
      StartTimer();
      // Reads at once, because SockNotify takes no action on receive notifications during
      // PH_HEADER and data may already be waiting.
      return ReadAll();
    }
    g_Http.v_Phase = PH_BODY;
  }
  if (g_Http.v_Phase == PH_BODY) {
    // The engine gives each block from where the PDU stands only.
    const MInt32 n = DeviceRequestPostData(Head().v_Handle, g_Http.a_Block, MMSNET_SEND_MAX,
                                           static_cast<MInt32>(g_Http.v_BodySent));
    // Zero or less ends the body. A count larger than the block is not sent either, as a_Block
    // could not hold it.
    if (n <= 0 || n > MMSNET_SEND_MAX) {
      g_Http.v_Phase = PH_RESPONSE;
      StartTimer();
      return ReadAll();
    }
    g_Http.v_BodySent += static_cast<u32>(n);
    const V3_ESTATUS s = Q7_DeviceSocketSend(g_Http.p_Sock, g_Http.a_Block, static_cast<MDword>(n), nullptr);
    if (s != V3_ESocketSucc) Finish(s);
  }
}

void SockNotify(u8 vp_Kind, MDword vp_Status, void*) {
  if (g_Http.v_Phase == PH_CLOSING || g_Http.v_Phase == PH_IDLE) return;
  switch (vp_Kind) {
    case SOCKETNOTIFICATION_CONNECT:
      if (g_Http.v_Phase != PH_CONNECT) return;
      if (vp_Status != V3_ESocketSucc) return Finish(static_cast<V3_ESTATUS>(vp_Status));
      g_Http.v_Phase = PH_HEADER;
      return SendNext();
    case SOCKETNOTIFICATION_SEND:
      if (g_Http.v_Phase == PH_HEADER || g_Http.v_Phase == PH_BODY) SendNext();
      return;
    case SOCKETNOTIFICATION_RECEIVE:
      // The rest of the PDU stays unsent, since the send case acts only in PH_HEADER and PH_BODY.
      if (g_Http.v_Phase == PH_BODY) g_Http.v_Phase = PH_RESPONSE;  // the server answers early
      if (g_Http.v_Phase == PH_RESPONSE) ReadAll();
      return;
    default:  // error or close
      // With the header complete the close may be the regular end of the body, so the parser
      // decides; before that, the socket's own status is the result.
      if (g_Http.v_Phase == PH_RESPONSE && g_Http.s_Resp.v_HeaderState == EHttpHdrComplete) {
        const V3_ESTATUS s = HTTP_ResponseClosed(&g_Http.s_Resp);
        CheckStart();
        return Finish(s);
      }
      return Finish(static_cast<V3_ESTATUS>(vp_Status));
  }
}

void Connect() {
  g_Http.v_Phase = PH_CONNECT;
  if (!Q7_DeviceSocketNew(&g_Http.p_Sock, 1)) return Finish(V3_ESocketErr);
  // Set before connecting, so that a quick connect notification finds its receiver.
  Q7_DeviceSocketSetCallback(g_Http.p_Sock, SockNotify, nullptr);
  const V3_ESTATUS s = Q7_DeviceSocketConnect(g_Http.p_Sock, g_Http.a_Server, g_Http.v_Port);
  // Would-block means the connect is under way. Even after success, sending waits for the connect
  // notification.
  if (s != V3_ESocketSucc && s != V3_ESocketWouldBlock) Finish(s);
}

V3_ESTATUS DnsDone(V3_EVENT_ID aeId, V3_EVENT_TYPE, MESSAGE_PARAM amParam, EVT_HANDLE) {
  if (g_Http.v_Phase != PH_LOOKUP) return V3_ENoError;
  if (g_Http.v_Cancelling) {
    g_Http.v_Cancelling = false;
    Finish(V3_ETransactionCancelled, false);
    return V3_ENoError;
  }
  // On success amParam carries a pointer to the resolved name; for any other event it is taken as
  // the status.
  if (aeId != V3_EBNX_DnsNetworkOpDone) {
    Finish(static_cast<V3_ESTATUS>(amParam));
    return V3_ENoError;
  }
  const MSafeString* pl_Name = reinterpret_cast<const MSafeString*>(static_cast<uintptr_t>(amParam));
  u32 n = 0;
  // Copies at most 259 characters and leaves room for the NUL; a null name gives an empty string.
  for (; pl_Name != nullptr && pl_Name->pString[n] != 0 && n + 1 < sizeof g_Http.a_Server; ++n)
    g_Http.a_Server[n] = static_cast<char>(pl_Name->pString[n]);
  g_Http.a_Server[n] = 0;
  Connect();
  return V3_ENoError;
}

// Chooses the server of the head transaction and builds its request.
V3_ESTATUS Prepare(const t_Txn& t, bool vp_Build) {
  // Writes a_Server and v_Port even when vp_Build is false, so a caller that only checks must save
  // and restore them.
  HTTP_S_REQUEST r{};
  r.pFullUrl = t.a_Url;
  const u8 vl_Parse = _HTTP_ParseURL(t.a_Url, &r.s_Url);
  if (vl_Parse == HTTP_URL_NO_SCHEME) return V3_EBadArgument;
  if (vl_Parse == HTTP_URL_BAD_PORT || vl_Parse == HTTP_URL_NO_HOST) return V3_ESysBadConfig;
  const MInt32 vl_ProxyPort = DeviceMMSGetProxyPort(&s_Proxy);
  if (vl_ProxyPort != -1) {
    const V3_ESTATUS s = DeviceMMSGetProxyServer(&s_Proxy, g_Http.a_Server, sizeof g_Http.a_Server);
    if (s != V3_ENoError) return s;
    g_Http.v_Port = static_cast<u16>(vl_ProxyPort);
    r.v_ViaProxy = true;
  } else {
    // The host is a slice of the URL without a terminator; 259 characters still fit together with
    // the NUL added below.
    if (r.s_Url.v_HostLength >= sizeof g_Http.a_Server) return V3_EBadArgument;
    std::memcpy(g_Http.a_Server, t.a_Url + r.s_Url.v_HostOffset, r.s_Url.v_HostLength);
    g_Http.a_Server[r.s_Url.v_HostLength] = 0;
    g_Http.v_Port = r.s_Url.v_Port;
  }
  if (!vp_Build) return V3_ENoError;
  r.pduSize = t.v_PduSize;
  const char* pl_Prof = DeviceMMSGetUAProfUrlText();
  // The first pass with a null buffer only measures, so a request too long for a_Request is
  // refused before anything is written.
  const u32 vl_Len = t.v_Post ? HTTP_WritePOSTRequest(nullptr, &r, pl_Prof) : HTTP_WriteGETRequest(nullptr, &r, pl_Prof);
  if (vl_Len > sizeof g_Http.a_Request) return V3_EBadArgument;
  g_Http.v_HeaderLen = t.v_Post ? HTTP_WritePOSTRequest(g_Http.a_Request, &r, pl_Prof)
                                : HTTP_WriteGETRequest(g_Http.a_Request, &r, pl_Prof);
  g_Http.v_HeaderSent = 0;
  g_Http.v_BodySent = 0;
  return V3_ENoError;
}

// Starts the head transaction when the connection is free.
void Next() {
  // Every path through the loop body returns, so one call starts at most one transaction.
  while (g_Http.v_Phase == PH_IDLE && g_Http.v_Count > 0) {
    HTTP_ResponseInit(&g_Http.s_Resp, Body, nullptr);
    const V3_ESTATUS s = Prepare(Head(), true);
    // The URL passed in Queue, but HTTP_SetProxy may have changed the proxy since then.
    if (s != V3_ENoError) {
      Finish(s);
      return;
    }
    UCS2 a_Name[260];
    u32 n = 0;
    for (; g_Http.a_Server[n] != 0; ++n) a_Name[n] = static_cast<u8>(g_Http.a_Server[n]);
    a_Name[n] = 0;
    if (_IsIpAddress(a_Name)) {
      Connect();
      return;
    }
    // Set before the lookup is asked for, because DnsDone drops any answer outside PH_LOOKUP.
    g_Http.v_Phase = PH_LOOKUP;
    s_DnsHandle = EVT_STRUCT{DnsDone, nullptr, nullptr, 0};
    const V3_ESTATUS d = DeviceResolveDnsToIpAsync(a_Name, &s_DnsHandle);
    if (d != V3_ENoError) Finish(d);
    return;
  }
}

V3_ESTATUS Queue(MDword* apMsgHandle, const char* apUrl, bool vp_Post, MDword vp_Size) {
  if (apMsgHandle == nullptr || apUrl == nullptr) return V3_EBadArgument;
  const size_t vl_Len = std::strlen(apUrl);
  if (vl_Len > HTTP_URL_MAX) return V3_EBadArgument;
  if (g_Http.v_Count == HTTP_QUEUE_MAX) return V3_EOutOfMemory;
  t_Txn t{};
  t.v_Post = vp_Post;
  t.v_PduSize = vp_Size;
  std::memcpy(t.a_Url, apUrl, vl_Len + 1);
  const t_Phase vl_Phase = g_Http.v_Phase;
  char a_Server[260];
  // The running transaction may still need its server and port, and the trial Prepare overwrites
  // both.
  std::memcpy(a_Server, g_Http.a_Server, sizeof a_Server);
  const u16 vl_Port = g_Http.v_Port;
  const V3_ESTATUS s = Prepare(t, false);  // refuse a bad URL or proxy now
  std::memcpy(g_Http.a_Server, a_Server, sizeof a_Server);
  g_Http.v_Port = vl_Port;
  g_Http.v_Phase = vl_Phase;
  if (s != V3_ENoError) return s;
  // The caller gets the handle before Next runs, as a start that fails at once reports to the
  // engine under that handle while Queue still returns success.
  t.v_Handle = ++g_Http.v_LastHandle;
  *apMsgHandle = t.v_Handle;
  // The first free slot, wrapping round: in a queue of 4 with head 3 and count 2, it is slot 1.
  g_Http.a_Queue[(g_Http.v_Head + g_Http.v_Count) % HTTP_QUEUE_MAX] = t;
  ++g_Http.v_Count;
  Next();
  return V3_ENoError;
}
}  // namespace

MDword HT_InterfaceInitialise() {
  StopTimer();
  if (g_Http.p_Sock != nullptr) Q7_DeviceSocketClose(&g_Http.p_Sock);
  // Drops queued transactions without a report and restarts the handles, so the next one is 1. The
  // socket is closed first, as its pointer is wiped here.
  std::memset(&g_Http, 0, offsetof(t_Http, s_Resp));
  return Q7_DeviceSocketOpenCommSession(1, 1) ? 0 : 1;
}

void HT_InterfaceUninitialise() {
  HT_InterfaceInitialise();
  Q7_DeviceSocketCloseCommSession();
}

void HTTP_SetProxy(const t_MmsnetProxyConf* pp_Conf) {
  s_Proxy = pp_Conf != nullptr ? *pp_Conf : t_MmsnetProxyConf{};
  a_ProxyUrl[0] = 0;
  if (s_Proxy.p_ProxyUrl != nullptr) {
    const size_t n = std::strlen(s_Proxy.p_ProxyUrl);
    // The URL is copied, so the caller's string need not outlive the call. One of 260 characters
    // or more leaves the copy empty.
    if (n < sizeof a_ProxyUrl) std::memcpy(a_ProxyUrl, s_Proxy.p_ProxyUrl, n + 1);
  }
  s_Proxy.p_ProxyUrl = a_ProxyUrl;
}

V3_ESTATUS HTTP_PostRequest(MDword* apMsgHandle, const char* apServerURL, const char*, MDword aPduSize) {
  if (aPduSize == 0) return V3_EBadArgument;
  return Queue(apMsgHandle, apServerURL, true, aPduSize);
}

V3_ESTATUS HTTP_GetRequest(MDword* apMsgHandle, const char* apServerURL) {
  return Queue(apMsgHandle, apServerURL, false, 0);
}

void HTTP_CancelRequest(MDword aMsgHandle) {
  if (g_Http.v_Count == 0) return;
  if (Head().v_Handle == aMsgHandle && g_Http.v_Phase != PH_IDLE) {
    if (g_Http.v_Phase == PH_LOOKUP) {  // the lookup's answer removes it
      // The head stays queued until DnsDone runs. The flag is set first, in case the answer comes
      // from within the cancel call.
      g_Http.v_Cancelling = true;
      DeviceCancelResolveDnsToIpAsync(&s_DnsHandle);
      return;
    }
    Finish(V3_ETransactionCancelled, false);
    return;
  }
  for (u8 i = 1; i < g_Http.v_Count; ++i) {
    const u8 k = static_cast<u8>((g_Http.v_Head + i) % HTTP_QUEUE_MAX);
    if (g_Http.a_Queue[k].v_Handle != aMsgHandle) continue;
    // Closes the gap and keeps the order: with 4 queued and i at 1, entries 2 and 3 move to 1 and
    // 2. An unknown handle changes nothing.
    for (u8 j = i; j + 1 < g_Http.v_Count; ++j)
      g_Http.a_Queue[(g_Http.v_Head + j) % HTTP_QUEUE_MAX] = g_Http.a_Queue[(g_Http.v_Head + j + 1) % HTTP_QUEUE_MAX];
    --g_Http.v_Count;
    return;
  }
}

void HTTP_ResponseTimeout() {
  v_TimerRunning = false;
  if (g_Http.v_Count == 0) return;
  // Data already waiting beats the timeout, and ReadAll restarts the timer with each block it
  // gets.
  if (g_Http.v_Phase == PH_RESPONSE && g_Http.p_Sock != nullptr && Q7_DeviceSocketCanRead(g_Http.p_Sock, nullptr)) {
    ReadAll();  // a block in flight is handled first
    return;
  }
  if (g_Http.v_Phase != PH_IDLE && g_Http.v_Phase != PH_LOOKUP) Finish(V3_ESocketTimedout);
}
