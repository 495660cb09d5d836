// The test device layer's MM1 transport and MMS settings (test support).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mmsdevtest.h"
#include "dalrun.h"
#include "mmsglobals.h"
#include "q7netif.h"

namespace mmsdevtest {

namespace {
Net g_Net;
}

Net& Network() { return g_Net; }

// The result points into g_Net.requests, to which NewRequest appends. After a call into the
// engine, look the handle up again instead of keeping the pointer.
NetRequest* Request(MDword handle) {
  for (NetRequest& r : g_Net.requests)
    if (r.handle == handle) return &r;
  return nullptr;
}

// Fetches an outgoing body from the engine in pieces of at most room bytes. A cancelled request
// gives back what had been collected so far.
std::vector<u8> PullPdu(MDword handle, MInt32 room) {
  std::vector<u8> buf(static_cast<size_t>(room));
  for (;;) {
    NetRequest* r = Request(handle);
    if (r == nullptr || r->cancelled) break;
    // The bytes collected so far are the next offset: with room 1000 and a 2500 byte body handed
    // over in full pieces, the offsets are 0, 1000, 2000 and then 2500, where a result of 0 or
    // less ends the loop.
    const MInt32 n = Q7_MmsRequestPostData(handle, buf.data(), room, static_cast<MInt32>(r->pdu.size()));
    if (n <= 0) break;
    // Looked up anew because the engine call above may have started another request.
    r = Request(handle);
    r->pdu.insert(r->pdu.end(), buf.begin(), buf.begin() + n);
  }
  const NetRequest* r = Request(handle);
  return r != nullptr ? r->pdu : std::vector<u8>{};
}

// Plays a response into the engine as start, data pieces, end. The request is checked again
// between the calls because any of them may lead to a cancel. piece must be above zero, as it is
// the step of the loop.
void Answer(MDword handle, V3_ESTATUS start, const std::vector<u8>& body, size_t piece) {
  const auto live = [handle] {
    const NetRequest* r = Request(handle);
    return r != nullptr && !r->cancelled;
  };
  if (!live()) return;
  NetRequest* r = Request(handle);
  r->status = start;
  r->response = body;
  // An engine that declines the start gets neither data nor an end.
  if (!Q7_MmsHandleMsgStart(handle, start)) return;
  for (size_t at = 0; at < body.size() && live(); at += piece) {
    // The last piece is cut to what remains: a body of 2500 in pieces of 1024 goes over as 1024,
    // 1024 and 452.
    const size_t n = std::min(piece, body.size() - at);
    // Refused data stops the transfer, but the end below is still reported unless the request was
    // cancelled.
    if (!Q7_MmsHandleMsgData(handle, body.data() + at, static_cast<MInt32>(n))) break;
  }
  if (live()) Q7_MmsHandleMsgEnd(handle, V3_ENoError);
}

namespace {

// Renders one HTTP message as a hex dump: a six-digit offset, up to 16 bytes a row, and a blank
// line after the message. The second row starts with 000010.
std::string HttpHex(const std::string& first, const std::vector<u8>& body) {
  std::string h = first + "\r\nHost: mmsc.test\r\n";
  if (!body.empty()) h += "Content-Type: application/vnd.wap.mms-message\r\n";
  h += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::vector<u8> data(h.begin(), h.end());
  data.insert(data.end(), body.begin(), body.end());
  std::string out;
  char cell[24];
  for (size_t i = 0; i < data.size(); i += 16) {
    std::snprintf(cell, sizeof cell, "%06zx", i);
    out += cell;
    for (size_t k = i; k < std::min(data.size(), i + 16); ++k) {
      std::snprintf(cell, sizeof cell, " %02x", data[k]);
      out += cell;
    }
    out += "\n";
  }
  return out + "\n";
}

std::string Path(const std::string& url) {
  const size_t scheme = url.find("://");
  // Starts behind the scheme's own slashes, so the next slash found is the start of the path. A
  // URL without one gives "/".
  const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

}  // namespace

std::string Capture() {
  std::string out;
  for (const NetRequest& r : g_Net.requests) {
    out += r.post ? HttpHex("POST " + Path(r.url) + " HTTP/1.1", r.pdu) : HttpHex("GET " + Path(r.url) + " HTTP/1.1", {});
    // A response is written for a request that was served or has a result; one still waiting shows
    // its request alone.
    if (r.served || !r.response.empty() || r.status != V3_ENoError) {
      // Any failing status is written as a 503 without a body, including one that came from a 404.
      const bool ok = r.status == V3_ENoError;
      out += HttpHex(ok ? "HTTP/1.1 200 OK" : "HTTP/1.1 503 Service Unavailable", ok ? r.response : std::vector<u8>{});
    }
  }
  return out;
}

namespace {

// One blocking HTTP/1.1 exchange with the peer (Connection: close); the
// status code (0 when the exchange failed) and the body, de-chunked.
int Exchange(const std::string& peer, bool post, const std::string& path, const std::vector<u8>& pdu,
             std::vector<u8>* body) {
  const size_t colon = peer.rfind(':');
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u16>(std::atoi(peer.c_str() + colon + 1)));
  // The address must be numeric IPv4 with a port; no names are looked up.
  if (colon == std::string::npos || inet_pton(AF_INET, peer.substr(0, colon).c_str(), &a.sin_addr) != 1) return 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // Each receive waits at most 10 seconds, so a silent peer cannot hang the run.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string req = std::string(post ? "POST " : "GET ") + path + " HTTP/1.1\r\nHost: " + peer + "\r\n";
  if (post)
    req += "Content-Type: application/vnd.wap.mms-message\r\nContent-Length: " + std::to_string(pdu.size()) + "\r\n";
  req += "Connection: close\r\n\r\n";
  req.append(pdu.begin(), pdu.end());
  std::string in;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
  // turns a connection closed by the peer into an error return instead of a signal.
  for (size_t at = 0; ok && at < req.size();) {
    const ssize_t n = ::send(fd, req.data() + at, req.size() - at, MSG_NOSIGNAL);
    ok = n > 0;
    at += ok ? static_cast<size_t>(n) : 0;
  }
  char buf[8192];
  // Reads until the peer closes, which the Connection: close header asks for. A timeout ends the
  // loop too, and the checks below judge what has arrived.
  for (ssize_t n; ok && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) in.append(buf, static_cast<size_t>(n));
  ::close(fd);
  const size_t end = in.find("\r\n\r\n");
  if (!ok || in.compare(0, 5, "HTTP/") != 0 || end == std::string::npos) return 0;
  std::string head = in.substr(0, end);
  // Header names may come in any case. Only the head is lowered; the body keeps its bytes.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string rest = in.substr(end + 4);
  if (head.find("transfer-encoding: chunked") != std::string::npos) {
    std::string plain;
    for (size_t at = 0;;) {
      const size_t nl = rest.find("\r\n", at);
      if (nl == std::string::npos) return 0;
      // The size is hexadecimal, and strtoul stops at the first other character, so an extension
      // after it is ignored.
      const size_t size = std::strtoul(rest.c_str() + at, nullptr, 16);
      if (size == 0) break;
      if (nl + 2 + size > rest.size()) return 0;
      plain += rest.substr(nl + 2, size);
      // Skips the size line's break, the data and the break after the data. For a chunk "5",
      // break, "hello", break, nl is 1 and the next chunk starts at 1 + 2 + 5 + 2 = 10.
      at = nl + 2 + size + 2;
    }
    rest = plain;
  } else if (const size_t cl = head.find("content-length:"); cl != std::string::npos) {
    // 15 is the length of "content-length:". strtoul skips the space after it, and bytes beyond
    // the stated length are dropped.
    rest = rest.substr(0, std::strtoul(head.c_str() + cl + 15, nullptr, 10));
  }
  body->assign(rest.begin(), rest.end());
  // The code follows the first space of the status line, so "HTTP/1.1 200 OK" gives 200.
  return std::atoi(in.c_str() + in.find(' ') + 1);
}

}  // namespace

int Serve() {
  int n = 0;
  // Goes by index and reads the size anew each time, because an answer can make the engine add
  // requests; these are served in the same pass.
  for (size_t i = 0; i < g_Net.requests.size(); ++i) {
    if (g_Net.requests[i].served || g_Net.requests[i].cancelled) continue;
    // Marked before the engine is called, so a nested or later pass does not answer it twice.
    g_Net.requests[i].served = true;
    const MDword h = g_Net.requests[i].handle;
    const bool post = g_Net.requests[i].post;
    // Copied out, since the entry may move when requests are added during the calls below.
    const std::string url = g_Net.requests[i].url;
    std::vector<u8> pdu;
    if (post) pdu = PullPdu(h, g_Net.reply.room);
    if (g_Net.peer.empty()) {
      Answer(h, g_Net.reply.start, g_Net.reply.body, g_Net.reply.piece);
    } else {
      std::vector<u8> body;
      const int code = Exchange(g_Net.peer, post, Path(url), pdu, &body);
      // 200 is success and 404 is a missing message. Everything else, including the 0 of a failed
      // exchange, is a server error.
      const V3_ESTATUS start = code == 200 ? V3_ENoError : code == 404 ? V3_EWAPMessageNotFound : V3_EWAPServerError;
      Answer(h, start, start == V3_ENoError ? body : std::vector<u8>{}, g_Net.reply.piece);
    }
    ++n;
  }
  return n;
}

bool NetBearer::Finish() {
  if (held.empty()) return false;
  // Copied before the erase; the pair holds the handle and then the outcome, as Bearer stored
  // them.
  const auto a = held.front();
  held.erase(held.begin());
  DVT_TracePostMessage(V3_EBNX_NetworkOpDone, 0, a.second, a.first, __LINE__, __FILE__);
  return true;
}

void RunAll() {
  // Ends after a round in which neither found work, since handling messages can create requests
  // and answering requests can post messages. The clock is not moved and held bearer operations
  // are not released here.
  while (Pump() + Serve() != 0) {
  }
}

}  // namespace mmsdevtest

using mmsdevtest::g_Net;

namespace {

V3_ESTATUS NewRequest(bool post, MDword* apMsgHandle, const char* apUrl, const char* apType, MDword aSize) {
  const V3_ESTATUS st = post ? g_Net.set.postStatus : g_Net.set.getStatus;
  // A refused request gets no handle and no entry, and *apMsgHandle stays as it was.
  if (st != V3_ENoError) return st;
  mmsdevtest::NetRequest r;
  r.post = post;
  r.handle = g_Net.nextHandle++;
  r.url = apUrl != nullptr ? apUrl : "";
  r.contentType = apType != nullptr ? apType : "";
  r.pduSize = aSize;
  // The request is only queued here. The answer comes later from Serve, or from a test calling
  // Answer, not from inside this call.
  g_Net.requests.push_back(r);
  *apMsgHandle = r.handle;
  return V3_ENoError;
}

void Note(const char* what, MDword id) { g_Net.device.push_back(std::string(what) + " " + std::to_string(id)); }
void Note(const char* what, MDword id, V3_ESTATUS st) {
  g_Net.device.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(st));
}

}  // namespace

V3_ESTATUS DevicePostRequest(MDword* apMsgHandle, const char* apServerURL, const char* apContentTypeName,
                             MDword aPduSize) {
  return NewRequest(true, apMsgHandle, apServerURL, apContentTypeName, aPduSize);
}
V3_ESTATUS DeviceGetRequest(MDword* apMsgHandle, const char* apServerURL) {
  return NewRequest(false, apMsgHandle, apServerURL, nullptr, 0);
}
void DeviceCancelRequest(MDword aMsgHandle) {
  g_Net.cancels.push_back(aMsgHandle);
  // The entry stays in the list with its flag set, which Serve, PullPdu and Answer check. An
  // unknown handle is only recorded.
  if (mmsdevtest::NetRequest* r = mmsdevtest::Request(aMsgHandle)) r->cancelled = true;
}
MDword DeviceMaxReceivedMMSMessageSize() { return g_Net.set.maxReceived; }
V3_ESTATUS DevicePostError(Q7_E_FUNCTION aFunction, u8 aError) {
  g_Net.postErrors.push_back({static_cast<u8>(aFunction), aError});
  return V3_ENoError;
}

u8 DeviceConfigOmaVersion() { return g_Net.set.version; }
u8 DeviceConfigMSendReqOmaVersion() { return g_Net.set.version; }
u8 DeviceConfigAckOmaVersion() { return g_Net.set.version; }
E_TRANSACTION_ID_RULE DeviceConfigTransactionIdRule() { return g_Net.set.idRule; }
// Both follow the virtual clock.
MDword DeviceGetSystemTick() {
  const auto& r = mmsdevtest::Rec();
  // clockMs moves in AdvanceClock, tickExtraMs when an image render starts.
  return g_Net.set.systemTick + r.clockMs + r.tickExtraMs;
}
void DeviceMMSGetTime(MM_S_TIME_STAMP* apTime) {
  MM_S_TIME_STAMP t = g_Net.set.now;
  u32 add = mmsdevtest::Rec().clockMs / 1000;
  // Each field takes its share of the elapsed time plus the carry from the one below. From
  // 23:59:50 with the clock at 15000, sec is 65, min 60 and hour 24, which gives 00:00:05 and one
  // day more.
  u32 sec = t.sec + add % 60, min = t.min + add / 60 % 60 + sec / 60, hour = t.hour + add / 3600 % 24 + min / 60;
  t.sec = static_cast<u8>(sec % 60);
  t.min = static_cast<u8>(min % 60);
  t.hour = static_cast<u8>(hour % 24);
  t.day = static_cast<u8>(t.day + add / 86400 + hour / 24);  // tests stay within the month
  *apTime = t;
}
void DeviceConfigMmsExpiryTime(MM_S_TIME_STAMP* apTime, MDword) { *apTime = g_Net.set.expiry; }
void DeviceConfigMmsDeliverTime(MM_S_TIME_STAMP* apTime, MDword) { *apTime = g_Net.set.deliverTime; }
u8 DeviceConfigMmsPriority(MDword) { return g_Net.set.priority; }
MBool DeviceConfigMmsDeliverReport(MDword) { return g_Net.set.deliverReport ? MTrue : MFalse; }
MBool DeviceConfigMmsReadReply(MDword) { return g_Net.set.readReply ? MTrue : MFalse; }
M_TRISTATE_OPTION DeviceConfigMmsHideOrigin() { return g_Net.set.hideOrigin; }
MBool DeviceConfigMmsReportsAllowed() { return g_Net.set.reportsAllowed ? MTrue : MFalse; }

V3_ESTATUS MMS_DeviceConfigDefaultServer(MSafeString** appServer) {
  *appServer = nullptr;
  if (g_Net.set.serverStatus != V3_ENoError) return g_Net.set.serverStatus;
  MSafeString* s = MakeSafeString();
  // The text is made only if the holder was, so one null test covers both failures, and the holder
  // is then released through its own freeFunc.
  UCS2* text = s != nullptr ? GetUcs2String(g_Net.set.server.c_str()) : nullptr;
  if (text == nullptr) {
    if (s != nullptr) s->memHeader.freeFunc(s);
    return V3_EOutOfMemory;
  }
  s->pString = text;
  s->size = MMS_GetStringBytes(text);
  *appServer = s;
  return V3_ENoError;
}

void DeviceBeginRetrieval(MDword aMessageId) { Note("BeginRetrieval", aMessageId); }
void DeviceEndRetrieval(MDword aMessageId, V3_ESTATUS aStatus) { Note("EndRetrieval", aMessageId, aStatus); }
void DeviceBeginAck(MDword aMessageId) { Note("BeginAck", aMessageId); }
void DeviceEndAck(MDword aMessageId, V3_ESTATUS aStatus) { Note("EndAck", aMessageId, aStatus); }
void DeviceNotifyMMSRetrieved(MDword aMessageId, const UCS2* apText, u8 aResponseStatus) {
  Note("Retrieved", aMessageId, static_cast<V3_ESTATUS>(aResponseStatus));
  // Extends the line that Note has just added, so it has to come after that call.
  if (apText != nullptr) g_Net.device.back() += " " + mmsdevtest::Utf8(apText);
}
u8 DeviceCheckMmsRetrievalCondition(MDword aMessageId, u32 aSize, u8, const UCS2*) {
  // The message size goes into the log in the place of a status; the answer itself is the preset
  // decision.
  Note("Decide", aMessageId, static_cast<V3_ESTATUS>(aSize));
  return g_Net.decision;
}
V3_ESTATUS NFS_GetFreeFileSpace(MDword* apAvailable) {
  *apAvailable = g_Net.freeSpace;
  return g_Net.freeSpaceStatus;
}
void DeviceNotifyMMSDelivered(MDword aMessageId, const UCS2*, const MM_S_TIME_STAMP*, u8 aStatus) {
  Note("Delivered", aMessageId, static_cast<V3_ESTATUS>(aStatus));
}
void DeviceNotifyMMSSent(MDword aMessageId, const UCS2*, u8 aResponseStatus) {
  Note("Sent", aMessageId, static_cast<V3_ESTATUS>(aResponseStatus));
}
void DeviceNotifyMMSNotifyRespInd(MDword aMessageId, V3_ESTATUS aStatus) {
  Note("NotifyRespInd", aMessageId, aStatus);
}

namespace {
// Common to activation and deactivation. The call is logged first, so a refused one shows too. A
// refusal comes back as the return value and no completion message follows.
V3_ESTATUS Bearer(const char* what, MDword aMessageId, EVT_HANDLE aHandle, V3_ESTATUS refuse, MESSAGE_PARAM outcome) {
  mmsdevtest::NetBearer& b = g_Net.bearer;
  b.calls.push_back(std::string(what) + " " + std::to_string(aMessageId));
  if (refuse != V3_ENoError) return refuse;
  // With hold set the completion waits in held until NetBearer::Finish releases it, oldest first;
  // otherwise it is posted at once.
  if (b.hold)
    b.held.emplace_back(aHandle, outcome);
  else
    DVT_TracePostMessage(V3_EBNX_NetworkOpDone, 0, outcome, aHandle, __LINE__, __FILE__);
  return V3_ENoError;
}
}  // namespace

V3_ESTATUS DeviceNetworkActivateAsync(MDword aMessageId, EVT_HANDLE aHandle) {
  return Bearer("Activate", aMessageId, aHandle, g_Net.bearer.refuseActivate, g_Net.bearer.outcome);
}
V3_ESTATUS DeviceNetworkDeactivateAsync(MDword aMessageId, EVT_HANDLE aHandle) {
  // Deactivation completes with 0 whatever the preset outcome, which applies to activation alone.
  return Bearer("Deactivate", aMessageId, aHandle, g_Net.bearer.refuseDeactivate, 0);
}
