// MMS network module: HTTP request texts and URLs, the HTTP response
// parser with its chunked decoder, and the header values of the handset.
#pragma once

#include "mmstypes.h"

// ---------------------------------------------------------------- header values
// Texts of the handset's request headers (8-bit, NUL-terminated).
const char* DeviceMMSGetUserAgentText();
const char* DeviceMMSGetUAProfUrlText();  // with its double quotes
inline constexpr const char* k_HttpAcceptType = "*/*";
inline constexpr const char* k_HttpAcceptLanguage = "en";
inline constexpr const char* k_HttpAcceptCharSet = "utf-8";
inline constexpr const char* k_HttpContentType = "application/vnd.wap.mms-message";

// The profile's proxy fields: gateway link (address bytes 0-3, port bytes
// 4-5 big-endian), proxy URL and proxy switch.
struct t_MmsnetProxyConf {
  u8 a_UpLink[6];
  const char* p_ProxyUrl;  // null or empty: none
  u8 v_ProxyUse;
};
// The proxy port, or -1 (no proxy, or a port below 1).
MInt32 DeviceMMSGetProxyPort(const t_MmsnetProxyConf* pp_Conf);
// The proxy host: the gateway address as "%d.%d.%d.%d", else the proxy URL.
// V3_ESysBadConfig when both are empty. pp_Host holds at least 260 bytes.
V3_ESTATUS DeviceMMSGetProxyServer(const t_MmsnetProxyConf* pp_Conf, char* pp_Host, u16 vp_Capacity);

// ---------------------------------------------------------------- URLs
enum : u8 { HTTP_URL_NO_SCHEME = 0, HTTP_URL_OK = 1, HTTP_URL_BAD_PORT = 2, HTTP_URL_NO_HOST = 3 };
struct t_HttpUrl {
  u16 v_Port;            // 80 without a port
  u16 v_HostOffset;      // after "http://"
  u16 v_HostLength;
  u16 v_HostPortLength;  // host with its colon and port
  u16 v_AbsPathOffset;   // the slash, or the end
  u16 v_AbsPathLength;
};
// HTTP_URL_NO_SCHEME without "http://"; HTTP_URL_BAD_PORT when the port has
// a non-digit, no digit or a value above 65535; HTTP_URL_NO_HOST when
// nothing stands between "http://" and the port or the path (a profile's
// URL left at "http://"). Texts longer than 65535 bytes are refused as
// without scheme.
u8 _HTTP_ParseURL(const char* pp_Url, t_HttpUrl* pp_Out);

// Finds pp_Pattern in the first vp_MaxLength bytes; *pp_Found = the index
// just after the match.
bool _Q7_HTTP_FindString(const char* pp_Text, u32 vp_MaxLength, const char* pp_Pattern, u32* pp_Found);
// Case-insensitive search bounded by both counts and by NULs.
const char* MMS_StrNStrNI(const char* pp_Buf, u32 vp_BufLen, const char* pp_Sub, u32 vp_SubLen);
// True when the name begins with a dotted numeric address of 4 (or 6)
// groups; a null name counts as an address.
bool _IsIpAddress(const UCS2* pp_Name);

// ---------------------------------------------------------------- request texts
// One request: the URL and where its parts lie; a proxy makes the whole URL
// the request URI.
struct HTTP_S_REQUEST {
  const char* pFullUrl;
  t_HttpUrl s_Url;
  bool v_ViaProxy;
  MDword pduSize;  // POST body length (not 0)
};
// Writes the GET or POST header text into pp_Out (no NUL written) and
// answers its length; a null pp_Out only measures. pp_UAProf null or empty
// leaves the x-wap-profile line out.
u32 HTTP_WriteGETRequest(char* pp_Out, const HTTP_S_REQUEST* pp_Req, const char* pp_UAProf);
u32 HTTP_WritePOSTRequest(char* pp_Out, const HTTP_S_REQUEST* pp_Req, const char* pp_UAProf);

struct Q7_DATA_BUFFER {
  void (*memHeader)(void*);
  u32 size;  // text bytes, the NUL not counted
  char* pData;
};
void FreeHTTPQ7DataBuffer(void* pp_Buffer);
// The request text in a new buffer (engine memory): V3_EBadArgument without
// an output or request, V3_EOutOfMemory (and null) when memory fails.
V3_ESTATUS HTTP_FormGETRequest(Q7_DATA_BUFFER** appRequest, const char* pp_UAProf, const HTTP_S_REQUEST* pGet);
V3_ESTATUS HTTP_FormPOSTRequest(const HTTP_S_REQUEST* pPostStart, Q7_DATA_BUFFER** appPost, const char* pp_UAProf);
// Decimal digits of the value, NUL-terminated (0 gives an empty text).
void ConvertDWordToByteString(u32 vp_Value, char* pp_Buffer);

// ---------------------------------------------------------------- responses
// The engine's receive limit and the header cap.
enum : u32 { HTTP_MAX_BODY = 100352, HTTP_MAX_HEADER = 8192 };
// The V3_ESTATUS of an HTTP status code.
V3_ESTATUS _TranslateHTTPErrorCode(u32 vp_HttpCode);
// The status of the first "HTTP/1.1 " (or "HTTP/1.0 ") line in the text;
// V3_EUnknownError when none or without digits.
V3_ESTATUS _ConvertHTTPCode(const char* pp_Text, u32 vp_Length);

enum Q7_CHUNKED_HEADER_STATE : u8 {
  EParsingStartOfChunk = 0,
  EParsingChunkedHeaderLength = 1,
  EParsedChunkedHeaderCR = 2,
  EParsedChunkedHeader = 3,
  EParsingChunkedData = 4,
  EParsedChunkedData = 5,
  EParsingStartOfTrailer = 6,
  EParsedChunkedTrailerCR = 7,
  EParsedEndOfChunk = 8,
};
enum HTTP_PARSE_STATE : u8 { EHttpHdrIncomplete = 0, EHttpHdrOK = 1, EHttpHdrComplete = 2 };
// Receives body bytes exactly as they arrive (DeviceHandleMsgData).
typedef void (*t_HttpBodySink)(void* pp_Ctx, const MByte* pp_Data, u32 vp_Length);

enum : u8 { HTTP_RESP_MORE = 0, HTTP_RESP_DONE = 1 };
// One response, fed block by block. No heap: the header is collected in the
// record itself.
struct t_HttpResponse {
  t_HttpBodySink p_Sink;
  void* p_Ctx;
  HTTP_PARSE_STATE v_HeaderState;
  bool v_IsChunked;
  bool v_UntilClose;       // neither length nor chunking: body up to the close
  bool v_Done;
  Q7_CHUNKED_HEADER_STATE v_ChunkState;
  u8 v_ChunkDigits;
  V3_ESTATUS v_Status;     // the result once done
  u32 v_ChunkedLen;
  u32 v_Remaining;         // body bytes still expected with a length
  u32 v_Delivered;
  u32 v_HeaderLength;
  char a_Header[HTTP_MAX_HEADER];
};
void HTTP_ResponseInit(t_HttpResponse* pp_Resp, t_HttpBodySink pp_Sink, void* pp_Ctx);
// Feeds one received block: HTTP_RESP_DONE when the response has ended
// (v_Status: 0, the mapped HTTP status or V3_EWAPDataError); bytes after
// the end are ignored.
u8 HTTP_ResponseFeed(t_HttpResponse* pp_Resp, const MByte* pp_Data, u32 vp_Length);
// The connection closed: ends the response (a body up to the close ends with
// 0; an incomplete header or body with V3_EWAPDataError).
V3_ESTATUS HTTP_ResponseClosed(t_HttpResponse* pp_Resp);

#include "mmsnetutil.h"

// ---------------------------------------------------------------- network process
// Posts V3_EBNX_NetworkOpDone with the status to the oldest waiting entry
// and empties it.
void mmsnet3_22UtilCompleteOldest(V3_ESTATUS vp_Status);
// The process's state (initial state, the object and table zeroed) and its instance.
void mmsnet0_0Init();
// The profile in use (vCurrentProxy) := the MMS settings' current one; the
// bearer, the APN, the login, the proxy and the name servers are read from
// it. Taken at each start of the data connection.
void mmsnet3_10UtilUpdateNetInfo();

// The engine's one private timer in this task (operation 0x565E): fills
// the slot and starts it; the expiry posts V3_EBNX_MMSNET_Timer to the
// handle. Stopped by the device layer's DeviceMMSKillTimer.
MDword DeviceCreateMMSNET_Timer(MDword aPeriod, MBool aPeriodic, EVT_HANDLE aEvtHandle);
void mmsnet3_11UtilInitPrivateTimer();

// Name lookups: a dotted address is answered at once; cancel with nothing
// pending answers V3_ETransactionCancelled.
V3_ESTATUS DeviceResolveDnsToIpAsync(const UCS2* apDnsName, EVT_HANDLE aevtHandle);
V3_ESTATUS DeviceCancelResolveDnsToIpAsync(EVT_HANDLE aevtHandle);

// Of the master link: GPRS in use (1) or not (2).
void mms18_67S2MGPRSInd(u8 vp_State);

// ---------------------------------------------------------------- sockets
enum : u8 {
  SOCKETNOTIFICATION_CONNECT = 0,
  SOCKETNOTIFICATION_SEND = 1,
  SOCKETNOTIFICATION_RECEIVE = 2,
  SOCKETNOTIFICATION_ERROR = 3,
  SOCKETNOTIFICATION_CLOSE = 4,
};
typedef void (*SOCKETCALLBACK)(u8 vp_Notification, MDword vp_Status, void* pp_UserData);
enum : u16 { MMSNET_SEND_MAX = 1360 };
enum : u8 { MMSNET_NB_SOCKETS = 3, MMSNET_SEND_QUEUE = 5 };
// State bits of a socket.
enum : u8 { MSOCK_CONNECTING = 1, MSOCK_FAILED = 2, MSOCK_CONNECTED = 4, MSOCK_BLOCKED = 8 };
struct SendDataQueue {
  bool v_Filled;
  u16 nDataLen;
  u16 nBytesSent;
  u16 nID;
  u8 aData[MMSNET_SEND_MAX];  // a private copy of the bytes
};
struct MSocket {
  u16 s;
  u8 nState;
  u8 v_SockType;
  bool v_LastSocDataWritten;
  SOCKETCALLBACK pfnNotify;
  void* pUserData;
  SendDataQueue q[MMSNET_SEND_QUEUE];
};

MBool Q7_DeviceSocketOpenCommSession(MUint vp_Major, MUint vp_Minor);
void Q7_DeviceSocketCloseCommSession();
// False while the context is down, for an unknown type, when the stack
// refuses or when the 3 sockets are in use.
MBool Q7_DeviceSocketNew(MSocket** pps, MUint nType);
void Q7_DeviceSocketSetCallback(MSocket* ps, SOCKETCALLBACK pfn, void* pUserData);
V3_ESTATUS Q7_DeviceSocketConnect(MSocket* ps, const char* pszServer, u16 nPort);
// Queues a copy (at most 1360 bytes, 5 deep); the heartbeat sends.
V3_ESTATUS Q7_DeviceSocketSend(MSocket* ps, const MByte* pBuf, MDword nLen, u16* pnID);
void Q7_DeviceSocketHeartBeat(MSocket* ps);
MBool Q7_DeviceSocketCanRead(MSocket* ps, MDword* pdwBytesCanBeRead);
V3_ESTATUS Q7_DeviceSocketRecv(MSocket* ps, MByte* pBuf, MInt16* pLen);
// Receives exactly one line (up to and including its line feed); without
// a whole line 1022 and a count of 0.
V3_ESTATUS Q7_DeviceSocketRecvLine(MSocket* ps, MByte* pBuf, MInt16* pLen);
V3_ESTATUS Q7_DeviceSocketBind(MSocket* ps, u16 nPort);
MBool Q7_DeviceSocketIsValid(MSocket* ps);
void Q7_DeviceSocketClose(MSocket** pps);
MDword Q7_DeviceSocketGetMaxSendPacketSize();
MDword Q7_DeviceSocketGetMaxRecvPacketSize();
// The gateway port of the current profile.
u16 Q7_DeviceGetSocketPort();
// The stack's last-error code as a status.
V3_ESTATUS mmsnet2_30GetSockErr(s32 vp_StackCode);
// The heartbeat period in ms for B free send buffers (at most 9), U packets
// in flight and whether the stack's first packet slot is in use.
u32 mmsnet2_48HeartBeatPeriod(u8 vp_B, u8 vp_U, bool vp_Slot0Used);
u32 mmsnet2_47AdjustedHeartBeat();
// Ticks of a period in ms.
constexpr u32 mmsnet_MsToTicks(u32 vp_Ms) { return (vp_Ms * 1000 / 4615) / 2 + 1; }
extern MSocket* gp_MmsnetSock;  // the socket opened last (the heartbeat's)
extern u32 gv_MmsnetHeartbeatTime;  // a one-time period in ms (400: none)

// ---------------------------------------------------------------- HTTP client
// The transport glue's up-calls: per request exactly one of Start(≠ 0), or
// Start(0), data blocks and End.
MBool DeviceHandleMsgStart(MDword aMsgHandle, V3_ESTATUS aStatus);
void DeviceHandleMsgData(MDword aMsgHandle, const MByte* apData, MInt32 aLength);
void DeviceHandleMsgEnd(MDword aMsgHandle, V3_ESTATUS aStatus);
// The next block of a POST body (0: all given).
MInt32 DeviceRequestPostData(MDword aMsgHandle, MByte* apBuf, MInt32 aBufSize, MInt32 aOffset);

// The client's interface was started by the engine's first request.
extern bool gv_InterfaceInitialised;
enum : u32 { HTTP_RESPONSE_TIMEOUT_MS = 130000, HTTP_URL_MAX = 512, HTTP_QUEUE_MAX = 8 };
MDword HT_InterfaceInitialise();
void HT_InterfaceUninitialise();
// V3_EBadArgument for a URL without "http://" (or longer than 512 bytes),
// V3_ESysBadConfig for a bad port or proxy, V3_EOutOfMemory when the queue
// of 8 is full; nothing is queued then.
V3_ESTATUS HTTP_PostRequest(MDword* apMsgHandle, const char* apServerURL, const char* apContentTypeName,
                            MDword aPduSize);
V3_ESTATUS HTTP_GetRequest(MDword* apMsgHandle, const char* apServerURL);
void HTTP_CancelRequest(MDword aMsgHandle);
// The response timer expired (the network process's private timer).
void HTTP_ResponseTimeout();
// The proxy of the current profile (the settings' gateway fields).
void HTTP_SetProxy(const t_MmsnetProxyConf* pp_Conf);
