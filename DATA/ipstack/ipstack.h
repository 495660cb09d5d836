// IP stack: modules and their run time, packets, ports and streams, the IP
// layer with reassembly and ICMP, UDP, TCP, sockets and their
// notifications, the BSD-style socket interface with network bring-up and
// protocol configuration options, and the stack task (process 37 in task 13).
#pragma once

#include <cstddef>

#include "dsm.h"
#include "rtke.h"

// ---- Result codes ---------------------------------------------------------
typedef u16 pmerror;
enum : pmerror {
  ENIP_OK = 0,
  ENIP_ERR_PPP_PACKET_SIZE = 0x0002,
  ENIP_ERR_NO_MEMORY = 0x2002,
  ENIP_ERR_INVALID_ARG = 0x2003,
  ENIP_ERR_TIMEOUT = 0x2005,
  ENIP_ERR_BAD_HANDLE = 0x2051,
  ENIP_ERR_WOULD_BLOCK = 0x2052,
  ENIP_ERR_RESET = 0x2053,
  ENIP_ERR_ABORTED = 0x2054,
  ENIP_ERR_ALREADY_CONNECTED = 0x2055,
  ENIP_ERR_NOT_CONNECTED = 0x2056,
  ENIP_ERR_REFUSED = 0x2057,
  ENIP_ERR_ICMP = 0x2058,
  ENIP_ERR_MSG_SIZE = 0x2059,
  ENIP_ERR_PROTO = 0x205A,
  ENIP_ERR_ADDR_IN_USE = 0x205B,
  ENIP_ERR_NO_OPTION = 0x205C,
  ENIP_ERR_IP_DOWN = 0x205D,
  ENIP_ERR_PPP_STARTED = 0x205E,
  ENIP_ERR_NO_PACKET = 0x205F,
  ENIP_ERR_NOT_SUPPORTED = 0x2063,
  ENIP_ERR_NO_IF = 0x2064,
  ENIP_ERR_NO_LOCAL_ADDR = 0x2065,
  ENIP_ERR_WINDOW_ZERO = 0x2066,
  ENIP_ERR_QUEUE_FULL = 0x2067,
};

// ---- Byte order and helpers -----------------------------------------------
inline u16 c_swap_u16(u16 x) { return static_cast<u16>(x << 8 | x >> 8); }
inline u32 c_swap_u32(u32 x) {
  return x << 24 | (x & 0xFF00u) << 8 | (x >> 8 & 0xFF00u) | x >> 24;
}
inline u16 c_read_u16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 c_read_u32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline u16 c_read_le_u16(const u8* p) { return static_cast<u16>(p[1] << 8 | p[0]); }
inline u32 c_read_le_u32(const u8* p) {
  return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
}
inline void c_write_u16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void c_write_u32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
// A pseudo-random number in 0 .. max - 1 (0 for max 0).
u32 c_xrand_imp(u32 max);

// ---- Intrusive doubly linked list -----------------------------------------
struct TDLListElem {
  TDLListElem* itsNext;
  TDLListElem* itsPrev;
};
struct TDLList {
  TDLListElem* itsHead;
  TDLListElem* itsTail;
};
void DLL_Init(TDLList* list);
void DLL_InsTail(TDLList* list, TDLListElem* elem);
void DLL_InsHead(TDLList* list, TDLListElem* elem);
void DLL_InsAfter(TDLList* list, TDLListElem* after, TDLListElem* elem);
TDLListElem* DLL_RemTail(TDLList* list);
TDLListElem* DLL_RemHead(TDLList* list);
void DLL_RemElem(TDLList* list, TDLListElem* elem);

// ---- Automata and modules -------------------------------------------------
typedef u8 AutoState;
enum : AutoState {
  AUTO_DOWN = 0,
  AUTO_STARTING = 64,
  AUTO_UP = 128,
  AUTO_STOPPING = 192,
  AUTO_STOPPING_FAILED = 193,
  AUTO_CLASS_MASK = 0xC0,
};
typedef u8 AutoNotification;
enum : AutoNotification { AUTO_NOTIFY_UP = 1, AUTO_NOTIFY_STOPPING = 2, AUTO_NOTIFY_DOWN = 3 };

struct TAuto;
struct TModule;
typedef u8 PacketFlags;
typedef pmerror (*TAutoUpProc)(TAuto*);
typedef void (*TAutoDownProc)(TAuto*, bool immediately);
typedef void (*TAutoRunProc)(TAuto*);
typedef void (*TAutoNotificationProc)(TAuto*, AutoNotification);
typedef void (*TPostRunProc)(TModule*);
typedef void (*TPacketAvailProc)(TModule*, PacketFlags, u8 newState);

struct TAuto {
  AutoState itsState;
  TAutoUpProc itsUpProc;
  TAutoDownProc itsDownProc;
  TAutoRunProc itsRunProc;
  TAutoNotificationProc itsNotificationProc;
  bool itsfRunAgain;
};

struct TModule {
  TAuto itsAuto;  // first: a module is its automaton
  TPostRunProc itsPostRunProc;
  TPacketAvailProc itsPacketAvailProc;
  bool itsfRunPosted;
  bool itsfIsRunning;
  char itsName[10];
  TDLList itsTimerList;
  TDLList itsListPortList;
  u8 its_nsapi;
};
inline TModule* enip_module_of(TAuto* a) { return reinterpret_cast<TModule*>(a); }

AutoState enip_auto_change_state(TAuto* a, AutoState state);
pmerror enip_auto_up(TAuto* a);
void enip_auto_down(TAuto* a, bool immediately);

void enip_module_init(TModule* m, const char* name, TAutoUpProc up, TAutoDownProc down, TAutoRunProc run,
                      TAutoNotificationProc notification, TPostRunProc postRun, TPacketAvailProc packetAvail);
void enip_module_term(TModule* m);
pmerror enip_module_up(TModule* m);
void enip_module_down(TModule* m, bool immediately);
AutoState enip_module_change_state(TModule* m, AutoState state);
void enip_module_post_run(TModule* m);
AutoState enip_module_run(TModule* m, u32* runAgainDelay);
void enip_module_packet_avail(TModule* m, PacketFlags flags, u8 newState);

// ---- Count-downs and timers (milliseconds) ---------------------------------
struct TCountDown {
  u32 itsStartTime;
  u32 itsDelay;
};
void count_down_start(TCountDown* c, u32 ms);
u32 count_down_remaining(const TCountDown* c);

struct TTimer : TDLListElem {
  TModule* itsModule;
  TCountDown itsCountDown;
  bool itsfStarted;
};
void enip_timer_init(TTimer* t, TModule* m);
void enip_timer_start(TTimer* t, u32 delay);
void enip_timer_cancel(TTimer* t);
// True for a started timer whose time has run out.
inline bool enip_timer_expired(const TTimer* t) {
  return t->itsfStarted && count_down_remaining(&t->itsCountDown) == 0;
}

// ---- Parameters -----------------------------------------------------------
typedef u8 ParamState;
enum : ParamState { PARAM_UNKNOWN = 0, PARAM_QUERYING = 1, PARAM_KNOWN = 2, PARAM_ERROR = 3 };
typedef u8 ParamID;
struct TParam;
typedef void (*TParamQueryProc)(TParam*);
struct TParam {
  TModule* itsModule;
  TParamQueryProc itsQueryProc;
  ParamState itsState;
  ParamID itsID;
};
void enip_param_init(TParam* p, TModule* m, ParamID id, TParamQueryProc query);
ParamState enip_param_query(TParam* p);
void enip_param_set_known(TParam* p);
void enip_param_set_error(TParam* p);

// ---- Operating-system adapter ---------------------------------------------
enum : u8 { OS_NB_MUTEX = 21, OS_FIRST_MUTEX_SEM = 74 };
typedef u32 TMutex;  // 1..21, 0 = none
extern bool gfSemaphorUse[OS_NB_MUTEX];
enum { OS_MUTEX_HISTORY_LINES = 100, OS_MUTEX_HISTORY_LINE = 80 };
extern char mutexActivityRecord[OS_MUTEX_HISTORY_LINES][OS_MUTEX_HISTORY_LINE];
extern u32 nbrOfMutexActivityRecord;
TMutex os_create_mutex();
void os_destroy_mutex(TMutex h);
void os_get_mutex(TMutex h);
void os_release_mutex(TMutex h);
void* os_malloc(u32 size);
void os_free(void* p);
u32 os_get_tick_count();

struct _SpyEnipFrame {
  u8 spy_type;
  u8 spy_itsState;
  s16 spy_dummy;
  u32 spy_dataLen;
  u8 spy_buf[64];
};
extern _SpyEnipFrame o_spy_frame;
extern _SpyEnipFrame i_spy_frame;
void spy_trace(u8 state, u8 type, const u8* data, u32 len);
void enip_log_warn(TModule* m, u32 code);
void enip_log_state(TModule* m, AutoState oldState, AutoState newState);
const char* enip_dbg_str_int_module_name(TModule* m);
const char* enip_dbg_str_int_module_state(AutoState s);
const char* enip_dbg_str_int_warn(u32 code);

// ---- Packets --------------------------------------------------------------
enum : PacketFlags {
  PKT_FREE = 0x01,
  PKT_GENERAL = 0x02,   // dynamic pool 25
  PKT_UPLINK = 0x04,    // dynamic pool 23
  PKT_INTERNAL_A = 0x08,
  PKT_INTERNAL_B = 0x10,
  PKT_HEADER_ONLY = 0x20,
  PKT_REASSEMBLY = 0x40,
};
enum : u32 {
  ENIP_PACKET_BUFFER = 1409,
  ENIP_HEADER_ONLY_MAX = 2240,
  ENIP_REAS_BUFFER = 3040,
  ENIP_NB_TCP_PACKETS = 12,
  ENIP_NB_REAS_PACKETS = 2,
  ENIP_DMM_BLOCK = 1460,
  ENIP_POOL_UPLINK = 23,
  ENIP_POOL_GENERAL = 25,
};

struct TPacket;
typedef void (*TPacketFreeProc)(void* buffer);
struct TPacketTCPSegment {
  u32 itsLastSEQNumber;
  u16 itsIPLen;
  u32 itsTransmitTime;
  bool itsfUnsent;  // no copy could be sent yet: goes when pool 23 takes one
};
struct TPacket : TDLListElem {
  u8* itsData;
  u8* itsMarker;
  u8* itsBuffer;
  TPacketFreeProc itsFreeProc;
  u32 itsDataLen;
  u32 itsBufferLen;
  PacketFlags itsFlags;
  u8 itsRefCount;
  u8 itsBlockPad;  // dynamic-pool packets: bytes from the pool block to the header
  TPacketTCPSegment itsTCPSegment;
  alignas(8) u8 itsInlineBuffer[8];  // first bytes of the buffer that follows the header
};
// Where an inline buffer of n bytes ends up: the packet header with room
// for it behind.
constexpr u32 enip_packet_block_size(u32 bufferBytes) {
  return static_cast<u32>(sizeof(TPacket) - sizeof(TPacket::itsInlineBuffer)) + bufferBytes;
}

struct TSndcpPacket {
  u8* p_NpduPtr;
  u16 v_NpduLength;
  u8 v_NpduOffset;
};

extern bool gfPacketInit;
extern bool gfOutOfWriteBuf;
extern bool gfUplinkAllowed;
extern bool gfCsdAllowed;
extern TPacket* p_TcpPackets[ENIP_NB_TCP_PACKETS];
extern TPacket* p_ReasPackets[ENIP_NB_REAS_PACKETS];

bool enip_packet_init();
void enip_packet_term();
TPacket* enip_packet_allocate(TModule* m, u32 dataLen, PacketFlags kind);
void enip_packet_release(TPacket* p);
// The packet's memory leaves the stack with its data (to SNDCP, which
// releases the block): no longer counted, nothing freed.
void enip_packet_hand_over(TPacket* p);
TPacket* enip_packet_duplicate(TModule* m, TPacket* p, PacketFlags kind);
TPacket* enip_packet_convert(TModule* m, const TSndcpPacket* npdu, TPacketFreeProc freeProc);
u32 enip_packet_maxdatalen(TModule* m, PacketFlags kind);
u32 enip_packet_max_size(TModule* m);
void enip_packet_shrink(TPacket* p);
PacketFlags enip_get_tcp_packets_flag(u32 index);
void ipstack_dmm_gprs_fc(u8 newState);
void ipstack_dmm_csd_fc(u8 newState);
// Allocations refused since start, by kind bit (debugging aid).
extern u32 ga_enip_PacketAllocFailures[8];
// Packets of each source out of their pool now (internal, reassembly,
// header-only, dynamic pools).
u32 enip_packet_in_use();

// ---- Ports and streams ----------------------------------------------------
struct TPort;
typedef void (*TPortReceiveProc)(TPort*, TPacket*);
struct TPort : TDLListElem {
  TModule* itsModule;
  TPortReceiveProc itsReceiveProc;
};
struct TListPort {
  TPort itsPort;  // first: a list port is a port
  TDLList itsPacketList;
};
void enip_port_init(TPort* port, TModule* m, TPortReceiveProc receive);
void enip_listport_init(TListPort* port, TModule* m);
void enip_port_send(TPort* remote, TPacket* p);
void enip_listport_recv_proc(TPort* port, TPacket* p);

struct TStream;
typedef u32 (*TStreamProc)(TStream*, u8* buffer, u32 length);
enum : u8 {
  STREAM_READ_EVENT = 0x01,
  STREAM_WRITE_EVENT = 0x02,
  STREAM_FLUSH = 0x04,
  STREAM_DATA = 0x08,
  STREAM_WRITABLE = 0x10,
  STREAM_ERROR = 0x20,
  STREAM_STOPPED = 0x40,  // the far side asked us to stop sending
};
struct TStream {
  u8 itsFlags;
  TModule* itsModule;
  u8* itsReadBuf;
  u8* itsWriteBuf;
  u8* itsReadStart;
  u8* itsReadEnd;
  u8* itsWriteStart;
  u8* itsWriteEnd;
  TStreamProc itsReadProc;
  TStreamProc itsWriteProc;
};
void enip_stream_init(TStream* s, TStreamProc readProc, TStreamProc writeProc);
void enip_module_connect_to_stream(TModule* m, TStream* s);
void enip_stream_notify_read_available(TStream* s);
void enip_stream_notify_write_available(TStream* s);
void enip_stream_notify_error(TStream* s);
void enip_stream_flush(TStream* s);
void enip_stream_do_flush(TStream* s);

// ---- IP layer -------------------------------------------------------------
enum : u32 { ENIP_NB_IF = 4, ENIP_NB_SOCKETS = 8, ENIP_NB_REAS = 2, ENIP_ADDR_NONE = 0xFFFFFFFFu };
enum : u32 { ENIP_REAS_TIMEOUT_MS = 30000 };

struct TIPDriverInfo {
  TPort* itsDriverPort;
  u32 itsLocalIP;
  u32 itsDNS1;
  u32 itsDNS2;
  u32 itsMTU;
  u8 itsFrontOverhead;
  u8 itsBackOverhead;
  u32 itsRegistrationID;
  TPort* itsIPPort;
  u32 itsIFIndex;
  u16 its_ntype;
  u16 its_nsapi;
};

struct TIPSocket;
struct TIPInterface {
  TIPDriverInfo itsDriverInfo;
  u16 itsSendingID;
  TMutex itsMutex;
  TDLList itsSockets;
  u16 itsAutoBindPort;
  u32 itsTCPISS;
  u32 itsTCPISSTime;
};

struct TIPRHeader {
  u32 itsSrcIP;
  u8 itsProto;
  u16 itsID;
  TPacket* itsPacket;
  TTimer itsTimer;
  u16 itsTDL;
  u16 itsFirstHolePos;
};

// Counters (debugging only).
enum {
  IPS16_IN_DISCARDS,
  IPS16_HDR_LEN_ERRORS,
  IPS16_VERSION_ERRORS,
  IPS16_CHECKSUM_ERRORS,
  IPS16_UNKNOWN_PROTO,
  IPS16_NO_IF,
  IPS16_REAS_FAILS,
  IPS16_REAS_STARTED,
  IPS16_REAS_OK,
  IPS16_OUT_TTL_DROPS,
  IPS16_ICMP_IN_ERRORS,
  IPS16_COUNT = 19,
};
enum {
  IPS32_IN_DATAGRAMS,
  IPS32_IN_OCTETS,
  IPS32_OUT_DATAGRAMS,
  IPS32_OUT_OCTETS,
  IPS32_ICMP_IN,
  IPS32_ICMP_IN_OCTETS,
  IPS32_ECHO_REPLIES,
  IPS32_UDP_IN,
  IPS32_UDP_IN_ERRORS,
  IPS32_UDP_NO_PORT,
  IPS32_UDP_OUT,
  IPS32_COUNT = 26,
};

struct TIP {
  TModule itsModule;
  TListPort itsInPort;
  TIPInterface itsInterfaces[ENIP_NB_IF];
  u16 itsStats16[IPS16_COUNT];
  u32 itsStats32[IPS32_COUNT];
  TMutex itsSMutex;
  TIPSocket* itsSockets[ENIP_NB_SOCKETS];
  u32 itsHandleShift;
  TMutex itsRTMutex;
  TMutex itsRHMutex;
  TIPRHeader itsRHeaders[ENIP_NB_REAS];
  u32 itsDNS1;
  u32 itsDNS2;
};
extern TIP gIP;

bool enip_ip_init(TPostRunProc postRun);
void enip_ip_term();
bool enip_ip_register_driver(TIPDriverInfo* info);
void enip_ip_unregister_driver(u32 registrationID);
TIPInterface* enip_iph_find_IF(u32 address);
void enip_iph_write(TIPInterface* itf, TPacket* p, u32 ipLen);
void enip_iph_run(TAuto* a);
void enip_iph_frame_read(TPacket* p);
void enip_iph_r_run();
void enip_iph_packet_avail(TModule* m, PacketFlags flags, u8 newState);
bool enip_ip_drain();
u32 enip_ipc_inet_addr(const char* text);
pmerror enip_ipc_inet_ntoa(u32 address, char* buffer, u32 size);
u16 enip_ipc_compute_checksum(u16 previous, const u8* data, u32 length);
void enip_icmp_frame_read(TIPInterface* itf, TPacket* p);

// ---- Sockets --------------------------------------------------------------
typedef u32 IPSocket;
enum : u8 { SOCK_DGRAM_TYPE = 0, SOCK_STREAM_TYPE = 1 };
enum : u8 { IPPROTO_ICMP_NUM = 1, IPPROTO_TCP_NUM = 6, IPPROTO_UDP_NUM = 17 };
enum : u8 { IPSOCK_DONT_FRAG = 0x01, IPSOCK_CREATED = 0x02, IPSOCK_AUTO_IF = 0x04 };
enum : u8 { ICMP_ERR_NONE = 255 };

struct TIPSocketIntData {
  u16 itsAppInstance;
  u8 itsFlags;
  u16 itsLinger;
  u32 itsReadTimeOut;
  u32 itsSendTimeOut;
};

struct TIPSocket : TDLListElem {
  u8 itsState;
  u8 itsType;
  u8 itsProto;
  TIPInterface* itsIF;
  u32 itsRemoteIP;
  u16 itsLocalPort;
  u16 itsRemotePort;
  TDLList itsInQueue;
  u8 itsLastICMPUnreachableError;
  u8 itsTTL;
  u8 itsTOS;
  u8 itsIPFlags;
  TMutex itsMutex;
  IPSocket itsHandle;
  TTimer itsRetrTimer;
  TTimer itsConnectShutdownTimer;
  TTimer itsDelayedACKTimer;
  u8 itsTCPFlags;
  u8 itsTCPCongestionFlags;
  u32 itsISS;
  u32 itsIRS;
  u32 itsSND_UNA;
  u32 itsSND_NXT;
  u32 itsSND_MAX;
  u32 itsRCV_NXT;
  u32 itsRCV_ADV;
  u16 itsRCV_WND;
  u16 itsSND_WND;
  u16 itsSND_CWND;
  u16 itsSSTHRESH;
  u16 itsDuplicatedAck;
  u16 itsRemoteMSS;
  u32 itsSND_WL1;
  u32 itsSND_WL2;
  pmerror itsTCPError;
  TDLList itsInSegQueue;
  TDLList itsRetrQueue;
  TPacket* itsWriteHead;
  u16 itsRTO;
  u32 itsRTTStart;
  u16 itsSRTT;
  u16 itsRTTVar;
  u16 itsExpBackOff;
  bool itsfSendBlocked;  // a send was refused for lack of room: event 11 at the next ACK
  bool itsfUnsent;       // a queued segment waits for its first copy
  TIPSocketIntData itsIntData;
};

// Application-instance table (one record per application instance 0..4).
enum : u32 { IPSTACK_NB_APPL = 5 };
typedef struct st_IPApplTaskDB {
  u16 ipa_ntype;
  u16 ipa_nsapi;
  u8 ipa_pid;  // 255 = unused
  u8 ipa_dcm_pid;
  u8 ipa_app_iid;
  u8 ipa_dcm_iid;
  u16 ipa_drv_id;
  u16 ipa_if_id;
  s32 ipa_bsd_errno;
  u16 ipa_fcause;
} _IPApplTaskDB;
extern _IPApplTaskDB gStackTaskId[IPSTACK_NB_APPL];

// Notifications.
enum : t_OperationType { IPSTACK_NOTIFICATION_IND = 0x2500, IPSTACK_INTERNAL_IND = 0x2501 };
typedef struct st_tcpip_SockNotificationInd {
  t_MsgHeader s_Header;
  u32 v_SocketId;
  u32 v_AppInstance;
  u8 v_Event;
} t_tcpip_SockNotificationInd;
enum : u8 {
  IPSTACK_EV_IF_UP = 0,
  IPSTACK_EV_IF_DOWN = 1,
  IPSTACK_EV_IF_FAILED = 2,
  IPSTACK_EV_BUFFERS = 3,
  IPSTACK_EV_DATA = 4,
  IPSTACK_EV_CONNECTED = 5,
  IPSTACK_EV_SEND_CLOSED = 6,
  IPSTACK_EV_RECV_CLOSED = 7,
  IPSTACK_EV_WINDOW_OPEN = 8,
  IPSTACK_EV_ICMP_UNREACH = 10,
  IPSTACK_EV_SENT = 11,
};
// Stack notification codes given to enip_sockh_notification.
enum : u8 {
  SOCKN_DATA = 0,
  SOCKN_CONNECTED = 1,
  SOCKN_SEND_CLOSED = 2,
  SOCKN_RECV_CLOSED = 3,
  SOCKN_WINDOW_OPEN = 4,
  SOCKN_RESERVED = 5,
  SOCKN_ICMP_UNREACH = 6,
  SOCKN_SENT = 9,
};
constexpr u32 ENIP_SOCKET_NONE = 0xFFFFFFFFu;
// Event of each notification code, 0xFF = none.
enum : u8 { ENIP_NB_SOCK_NOTIFICATIONS = 10 };
extern const u8 ar_enip_SockEvent[ENIP_NB_SOCK_NOTIFICATIONS];

void PostMessageToApp(u8 event, u32 socketId, u32 instance, bool toApp);
void enip_sockp_notification(u32 what);
void enip_sockh_notification(TIPSocket* s, u8 notification);
void enip_sockp_socket_notification(TIPSocket* s, u8 notification);
// The resolver tells which sockets are its own (its events go to process 50).
typedef bool (*TResolverSocketProc)(u32 handle);
void enip_sockp_set_resolver_check(TResolverSocketProc proc);

pmerror enip_sockh_from_handle(IPSocket handle, TIPSocket** out);
pmerror enip_sockh_is_valid(IPSocket handle);
TIPSocket* enip_sockh_from_ipheader(TIPInterface* itf, bool findSource, const u8* ipHeader);
pmerror enip_socket_create(u8 type, u8 proto, IPSocket* out, const u16* instance);
TIPSocket* enip_sockh_create_internal(u8 type, u8 proto, IPSocket* out, TIPSocket* accepted, const u16* param);
pmerror enip_socket_destroy(IPSocket handle);
pmerror enip_sockh_destroy_internal(IPSocket handle, bool lockInterface);
void enip_sockh_IF_init(TIPInterface* itf);
void enip_sockh_IF_term(TIPInterface* itf);
pmerror enip_socket_bind(IPSocket handle, u32 localIP, u16 localPort);
bool enip_sockh_is_port_used(TIPInterface* itf, TIPSocket* except, u16 port);
pmerror enip_sockh_autobind_IF(TIPSocket* s, u32 destIP);
pmerror enip_sockh_autobind_port(TIPSocket* s);
pmerror enip_sockh_dgram_connect(TIPSocket* s, u32 destIP, u16 destPort);
pmerror enip_sockh_packet_allocate(TIPSocket* s, u32 ipPayloadLen, PacketFlags kind, TPacket** out);
pmerror enip_sockh_prepare_send(TIPSocket* s, TPacket* p, u32 destIP);
pmerror enip_socket_set_option(IPSocket handle, u32 option, const void* value, u32 length);
pmerror enip_socket_get_option(IPSocket handle, u32 option, void* value, u32 size, u32* length);
pmerror enip_socket_sendto(IPSocket handle, u32 destIP, u16 destPort, const u8* data, u32 len);
pmerror enip_socket_recvfrom(IPSocket handle, u32* srcIP, u16* srcPort, u8* buffer, u32 size, u32* len);
pmerror enip_socket_recv_packet(IPSocket handle, u32* srcIP, u16* srcPort, TPacket** packet);
pmerror enip_socket_connect(IPSocket handle, u32 destIP, u16 destPort, u32 timeout);
pmerror enip_socket_is_data_available(IPSocket handle, u32* flag);
pmerror enip_socket_get_type(IPSocket handle, u8* type);
pmerror enip_socket_get_proto(IPSocket handle, u8* proto);
pmerror enip_socket_get_local_port(IPSocket handle, u16* port);
pmerror enip_socket_get_remote_ip(IPSocket handle, u32* ip);
pmerror enip_socket_get_remote_port(IPSocket handle, u16* port);

pmerror enip_socket_send(IPSocket handle, const u8* data, u32 len, u32* sent);
pmerror enip_socket_recv(IPSocket handle, u8* buffer, u32 size, u32* received, bool peek);
// mode: bit 0 reading, bit 1 writing (reading first).
pmerror enip_socket_shutdown(IPSocket handle, u8 mode, u32 timeout);
pmerror enip_socket_abort(IPSocket handle);
pmerror enip_socket_get_state(IPSocket handle, u8* local, u8* remote);
pmerror enip_socket_get_tcp_state(IPSocket handle, u8* state);

// ---- TCP ------------------------------------------------------------------
enum : u8 {
  TCPS_CLOSED = 0,
  TCPS_LISTEN = 3,
  TCPS_SYN_SENT = 4,
  TCPS_SYN_RECEIVED = 5,
  TCPS_ESTABLISHED = 6,
  TCPS_FIN_WAIT_1 = 7,
  TCPS_FIN_WAIT_2 = 8,
  TCPS_CLOSE_WAIT = 9,
  TCPS_CLOSING = 10,
  TCPS_LAST_ACK = 11,
  TCPS_TIME_WAIT = 12,
  TCPS_CLOSED_UNREAD = 13,
  TCPS_DROPPED = 14,
};
// itsTCPFlags.
enum : u8 {
  TCPF_ACK_OWED = 0x01,
  TCPF_NAGLE = 0x02,
  TCPF_WND_CLOSED = 0x04,
  TCPF_PERSIST = 0x08,
  TCPF_OPTION4 = 0x20,
  TCPF_READ_SHUT = 0x40,
  TCPF_FIN_OWED = 0x80,
};
enum : u8 { TCP_FIN = 0x01, TCP_SYN = 0x02, TCP_RST = 0x04, TCP_PSH = 0x08, TCP_ACK = 0x10, TCP_URG = 0x20 };
enum : u32 {
  TCP_RTO_INITIAL = 3072,
  TCP_RTO_MIN = 256,
  TCP_RTO_MAX = 64000,
  TCP_RTO_PERSIST_MIN = 5120,
  TCP_CONNECT_TIMEOUT = 75000,
  TCP_SHUTDOWN_TIMEOUT = 120000,
  TCP_DELAYED_ACK = 200,
  TCP_DEFAULT_MSS = 536,
};
// Sequence comparisons on the signed difference.
inline bool SEQ_LT(u32 a, u32 b) { return static_cast<s32>(a - b) < 0; }
inline bool SEQ_LE(u32 a, u32 b) { return static_cast<s32>(a - b) <= 0; }
inline bool SEQ_GT(u32 a, u32 b) { return static_cast<s32>(a - b) > 0; }
inline bool SEQ_GE(u32 a, u32 b) { return static_cast<s32>(a - b) >= 0; }

pmerror enip_tcph_sock_connect(TIPSocket* s, u32 destIP, u16 destPort, u32 timeout);
pmerror enip_tcph_sock_init(TIPSocket* s);
pmerror enip_tcph_shutdown_read(TIPSocket* s);
pmerror enip_tcph_shutdown_write(TIPSocket* s, u32 timeout);
pmerror enip_tcph_send_FIN(TIPSocket* s);
pmerror enip_tcph_sock_abort_internal(TIPSocket* s, bool interfaceGone);
void enip_tcph_drop(TIPSocket* s, pmerror error);
void enip_tcph_sock_cleanup(TIPSocket* s, bool interfaceGone);
void enip_tcph_sock_get_state_internal(TIPSocket* s, u8* local, u8* remote);
void enip_tcph_report_icmp_error(TIPSocket* s, u8 type, u8 code);
u16 enip_tcph_compute_checksum(const u8* ipHeader, const u8* tcpHeader, u32 tcpLen);
void enip_tcph_change_sock_state(TIPSocket* s, u8 state);
void enip_tcph_run(TIPSocket* s);
void enip_tcph_frame_read(TIPInterface* itf, TPacket* p);
void enip_tcph_reply_frame(TIPSocket* s, TIPInterface* itf, TPacket* p, u8* ipHeader, u8* tcpHeader, u32 seq, u32 ack,
                           u8 flags);
void enip_tcph_manage_options(TIPSocket* s, const u8* options, u32 length, bool isSYN);

pmerror enip_tcph_sock_send(TIPSocket* s, const u8* data, u32 len, u32* sent);
pmerror enip_tcph_sock_recv(TIPSocket* s, u8* buffer, u32 size, u32* received);
pmerror enip_tcph_sock_recv_msg_peek(TIPSocket* s, u8* buffer, u32 size, u32* received);
s32 enip_tcph_sock_available(IPSocket handle);
pmerror enip_tcph_send_segment(TIPSocket* s, u8 flags, const u8* data, u32 len, TPacket* aPacket);
pmerror enip_tcph_write_segment(TIPSocket* s, TPacket* p);
void enip_tcph_write(TIPInterface* itf, TPacket* p, u8* tcpHeader, u32 tcpLen, u32 ipLen, bool checksumDone);
void enip_tcph_retransmit(TIPSocket* s);
// Queued segments that got no copy go now, in order, while pool 23 gives one.
void enip_tcph_send_unsent(TIPSocket* s);
void enip_tcph_start_retr_timer(TIPSocket* s, bool incrementBackOff);
void enip_tcph_update_retr_queue(TIPSocket* s);
void enip_tcph_manage_ack(TIPSocket* s);
void enip_tcph_update_send_wnd(TIPSocket* s, const u8* tcpHeader, bool force);
void enip_tcph_update_congestion_wnd(TIPSocket* s);
void enip_tcph_update_rtt(TIPSocket* s, u32 ack, u32 now);
void enip_tcph_compute_RTO(TIPSocket* s);
void enip_tcph_send_probe(TIPSocket* s);
u16 enip_tcph_rcv_wnd_advertise(TIPSocket* s);
void enip_tcph_rcv_wnd_increase(TIPSocket* s, u32 n);
void enip_tcph_deliver(TIPSocket* s, TPacket* p, const u8* data, u32 len);
bool enip_tcph_drain();
// The MMS network process's packet analyser sees every arriving segment.
typedef void (*TTcpAnalyserProc)(const u8* segment, u32 length);
void enip_tcph_set_analyser(TTcpAnalyserProc proc);

extern u16 gv_mms_sock_handle;
extern u16 gv_mms_mss_data;
extern u16 gv_mms_wnd_sock;
extern u32 gv_mms_wnd_size;
void enip_tcph_set_mms_sock_handle(u16 handle);
void enip_tcph_set_mss_data(u16 mss, TIPSocket* s);
u16 enip_tcph_get_mss_data();
void enip_tcph_set_mms_wnd_sock(u16 handle);
void enip_tcph_set_mms_wnd_size(u32 window, u16 handle);
u16 enip_tcph_get_mms_wnd_size();

// Counters of TCP (debugging only).
enum {
  TCPS32_IN_SEGS,
  TCPS32_IN_ERRORS,
  TCPS32_OUT_SEGS,
  TCPS32_OUT_RSTS,
  TCPS32_RETRANS_SEGS,
  TCPS32_RETRANS_OCTETS,
  TCPS32_DUP_SEGS,
  TCPS32_ACCEPTED_SEGS,
  TCPS32_ACK_ONLY,
  TCPS32_DELAYED_ACKS,
  TCPS32_COUNT,
};
extern u32 ga_enip_TcpStats[TCPS32_COUNT];

// ---- UDP ------------------------------------------------------------------
pmerror enip_udph_presendto_ex(TIPSocket* s, u32 dataLen, TPacket** out, u32 destIP);
pmerror enip_udph_sendto_ex(TIPSocket* s, TPacket* p, u32 dataLen, u32 destIP, u16 destPort);
void enip_udph_frame_read(TIPInterface* itf, TPacket* p);
pmerror enip_sudph_sock_recv_internal(TIPSocket* s, TPacket** out, u32* srcIP, u16* srcPort);
pmerror enip_udph_sock_recvfrom(TIPSocket* s, u32* srcIP, u16* srcPort, u8* buffer, u32 size, u32* len);
pmerror enip_udph_sock_recv_packet(TIPSocket* s, u32* srcIP, u16* srcPort, TPacket** out);
void enip_udph_report_icmp_error(TIPSocket* s, u8 type, u8 code);
u16 enip_udph_compute_checksum(const u8* ipHeader, const u8* udpHeader);

// ---- Stack task -----------------------------------------------------------
enum : u8 { IPSTACK_TASK = 13, IPSTACK_NB_DRIVERS = 2 };
enum : u8 { IPSTACK_EV_LEAVE = 0, IPSTACK_EV_RUN_DRIVER = 1, IPSTACK_EV_RUN_IP = 7, IPSTACK_EV_CLEANUP = 11 };
enum : u16 { IPSTACK_TIMER_DRIVER = 0x0100, IPSTACK_TIMER_IP = 0x0700 };
enum : u8 { IPSTACK_EVENT_CSD_LINK = 8 };
typedef struct st_tcpip_event {
  t_MsgHeader s_Header;
  u8 v_Event;
  u8 v_EnipId;
} t_tcpip_event;

struct TOSHelpConfig {
  u8 itsInitStrCount;
  char itsInitStr[2][24];
  u8 itsLinkType;
  char itsLinkName[24];
  char itsPhone[20];
  char itsUserName[32];
  int itsUserNameReturn;
  char itsPassword[32];
  int itsPasswordReturn;
  char itsScript[4];
  int itsScriptReturn;
  u8 itsPPPAuth;
  int itsPPPAuthReturn;
  u32 itsDNS1;
  u32 itsDNS2;
};

extern u8 TASK_PPP;
extern TModule* gPPP[IPSTACK_NB_DRIVERS];
extern TOSHelpConfig gPPPLinkConfig[IPSTACK_NB_DRIVERS];
extern TIPDriverInfo gIPDriverInfo[IPSTACK_NB_DRIVERS];
extern u32 gPPPLocalIP[IPSTACK_NB_DRIVERS];
extern u32 gPPPRemoteIP[IPSTACK_NB_DRIVERS];
extern bool gfPPPLinkOpened[IPSTACK_NB_DRIVERS];
extern u16 gPPPFailureCause[IPSTACK_NB_DRIVERS];
extern TMutex gStackMutex;

void init_ipstack();
void run_ipstack();  // does not return before event 0
// One object of the stack task's mailbox (the body of the loop).
void ipstack_handle_object(t_RtkObject* object);
void PostMessage(u8 receiver, u8 event, u8 argument);
void enip_SetTimer(u16 id, u32 milliseconds);
void IP_RunProc();
void PPP_RunProc(u8 driver);
void IP_PostRunProc(TModule* m);
void PPP_PostRunProc(TModule* m);
u8 PPP_GetInstanceId(TModule* m);
void PPP_AutoNotifyProc(TModule* m, u8 state);
pmerror enip_stack_init();
void enip_stack_cleanup();
void enip_set_bsderrno(u32 entry);
void os_load_config(const char* name, TOSHelpConfig* config);
int os_init();
void os_close();
void _bsd_stack_init();
bool _bsd_ip_register_driver(u8 driver);

// ---- Socket interface -----------------------------------------------------
typedef struct st_ipstack_ProcessId {
  u8 ProcessName;
  u8 ProcessInst;
} t_ipstack_ProcessId;

enum : u32 { IPSTACK_PCO_MAX = 251 };
typedef struct st_ipstack_Pco {
  u8 v_Length;
  u8 a_PcoValue[IPSTACK_PCO_MAX];
} t_ipstack_Pco;

typedef struct st_ipstack_IPNetDesc {
  u16 v_Type;  // 1 PPP over a CSD call, 2 GPRS
  u16 v_Nsapi;
  t_ipstack_ProcessId v_AppId;
  t_ipstack_ProcessId v_DcmId;
  u32 v_LocalAddr;
  u16 v_UsernameLen;
  u16 v_PasswordLen;
  char a_Username[32];
  char a_Password[32];
  const t_ipstack_Pco* p_Pco;
} t_ipstack_IPNetDesc;

typedef struct st_bsd_sockaddr {
  u16 family;  // 1 = Internet
  u16 port;
  u32 address;
  u8 spare[8];
} bsd_sockaddr;
static_assert(sizeof(bsd_sockaddr) == 16);

enum : u32 { BSD_AF_INET = 1, BSD_SOCK_STREAM = 1, BSD_SOCK_DGRAM = 2 };
enum : u32 { BSD_FIONREAD = 0x4004667Fu, BSD_FIONBIO = 0x8004667Eu, BSD_SIOCATMARK = 0x40047307u };
enum : s32 {
  BSD_E_AFNOSUPPORT = 207,
  BSD_E_FLAGS = 206,
  BSD_E_ADDRLEN = 239,
  BSD_E_NOTIMPL = 299,
  BSD_E_INVAL = 219,
};

typedef struct st_PCORequest {
  u32 optionFlags;  // bits: 0 address, 1 primary DNS, 2 secondary DNS, 4 PAP, 5 CHAP MD5, 6 MS-CHAP
  u8 CHAP_Challenge[16];
  u8 CHAP_Response[49];
  u16 Challenge_len;
  u16 requestedMRUValue;
  u8 username_len;
  u8 password_len;
  u8 username[32];
  u8 password[32];
} t_PCORequest;

enum : u32 { PCO_REMOTE_ADDR = 1u << 1, PCO_LOCAL_ADDR = 1u << 2, PCO_DNS1 = 1u << 3, PCO_DNS2 = 1u << 4 };
typedef struct st_PCONetworkInfo {
  u32 v_NetworkResponseFlag;
  u32 v_DNS1_IPAddr;
  u32 v_DNS2_IPAddr;
  u32 v_Remote_IPAddr;
  u32 v_Local_IPAddr;
} t_PCONetworkInfo;

typedef struct st_BSDBuffer {
  u8* itsData;
  u32 itsDataLen;
  TPacket* itsPacket;
} TBSDBuffer;

// Driver tables by network type (1 CSD PPP client, 2 GPRS): the drivers
// install their entries; none installed fails the bring-up with 0x2061.
typedef pmerror (*TBsdDrvUpProc)(u32 entry, const t_ipstack_IPNetDesc* desc);
typedef pmerror (*TBsdDrvDownProc)(u32 entry);
extern TBsdDrvUpProc ga_bsd_DrvUp[3];
extern TBsdDrvDownProc ga_bsd_DrvDown[3];
// Applications using each driver.
extern u16 gPPPUsers[IPSTACK_NB_DRIVERS];
extern u8 gv_DNS1[4];
extern u8 gv_DNS2[4];
// Socket error of each stack error (table order), 200 for any other.
struct TBsdErrMap {
  pmerror itsStackError;
  s32 itsSocketError;
};
extern const TBsdErrMap ka_bsd_ErrMap[];
extern const u32 kv_bsd_ErrMapSize;
s32 bsd_map_error(pmerror error);

s32 bsd_socket(u32 af, u32 type, u32 protocol, u32 vp_ApplInstance);
s32 bsd_bind(u32 s, const bsd_sockaddr* addr, s32 namelen);
s32 bsd_connect(u32 s, const bsd_sockaddr* name, s32 namelen);
s32 bsd_send(u32 s, const void* buf, s32 len, s32 flags);
s32 bsd_recv(u32 s, void* buf, s32 len, s32 flags);
s32 bsd_sendto(u32 s, const void* buf, s32 len, s32 flags, const bsd_sockaddr* to, s32 tolen);
s32 bsd_recvfrom(u32 s, void* buf, s32 len, s32 flags, bsd_sockaddr* from, s32* fromlen);
s32 _bsd_recvudpbuffer(u32 s, TBSDBuffer* aBuffer, s32 flags, bsd_sockaddr* from, s32* fromlen);
void _bsd_releasebuffer(TBSDBuffer* aBuffer);
s32 bsd_shutdown(u32 s, s32 how);
s32 bsd_close(u32 s);
s32 bsd_ioctl(u32 s, u32 cmd, u32* argp);
s32 bsd_fcntl(u32 s, u32 cmd, u32 arg);
s32 bsd_getsockopt(u32 s, u32 level, u32 optname, void* optval, s32* optlen);
s32 bsd_setsockopt(u32 s, u32 level, u32 optname, const void* optval, s32 optlen);
u32 bsd_inet_addr(const char* cp);
char* bsd_inet_ntoa(u32 in, char* aBuffer, u32 aLen);
s32 bsd_accept(u32 s, bsd_sockaddr* addr, s32* addrlen);
s32 bsd_listen(u32 s, s32 backlog);
s32 bsd_getpeername(u32 s, bsd_sockaddr* name, s32* namelen);
s32 bsd_getsockname(u32 s, bsd_sockaddr* name, s32* namelen);
inline u32 bsd_htonl(u32 x) { return x; }
inline u32 bsd_ntohl(u32 x) { return x; }
inline u16 bsd_htons(u16 x) { return x; }
inline u16 bsd_ntohs(u16 x) { return x; }

s32 _bsd_stack_up(const t_ipstack_IPNetDesc* pp_DrvDesc, u16* pp_ApplInstance);
s32 _bsd_stack_down(u32 vp_ApplInstance);
s32 _bsd_getlasterror(u32 appInstance);
void _bsd_setlasterror(u32 appInstance, s32 anErrno);
u16 _bsd_get_failure_cause(u32 appInstance);
s32 _bsd_getlocaladdr(u32 vp_ApplInstance, u32* in);
u32 _bsd_GetIpAddress(u32 vp_ApplInstance);
s32 _bsd_getremoteaddr(u32 vp_ApplInstance, u32* in);
u32 _bsd_GetDnsAddress(u32 vp_AppInstance);
void _bsd_enip_get_DNS_IP(u8* DNS1, u8* DNS2);
t_ipstack_ProcessId _bsd_GetProcessId(u32 vp_AppInstance);
s32 _bsd_encode_pco(const t_PCORequest* pp_PCODataIn, t_ipstack_Pco* pp_PCODataOut);
s32 _bsd_decode_pco(const t_ipstack_Pco* pp_PCODataIn, t_PCONetworkInfo* pp_DecodedPcoInfo);

// ---- PPP client -----------------------------------------------------------
typedef u16 PPPProto;
enum : PPPProto { PPP_LCP = 0xC021, PPP_PAP = 0xC023, PPP_CHAP = 0xC223, PPP_IPCP = 0x8021, PPP_IP = 0x0021 };
typedef u8 PPPFailureCause;
enum : PPPFailureCause {
  PPP_CAUSE_NONE = 0,
  PPP_CAUSE_CLOSED = 1,
  PPP_CAUSE_PEER_TERMINATE = 2,
  PPP_CAUSE_AUTH_REFUSED = 3,
  PPP_CAUSE_TIMEOUT = 5,
  PPP_CAUSE_NO_CREDENTIALS = 6,
  PPP_CAUSE_BAD_VALUE = 8,
  PPP_CAUSE_LOOPBACK = 10,
};
// Link phases (the module state).
enum : AutoState { PPP_PHASE_DOWN = 0, PPP_PHASE_ESTABLISHING = 66, PPP_PHASE_UP = 128, PPP_PHASE_TERMINATING = 192 };
// Allowed authentication methods.
enum : u8 { PPP_AUTH_PAP = 0x01, PPP_AUTH_CHAP_MD5 = 0x02, PPP_AUTH_MSCHAP = 0x04 };
typedef u8 CHAPAlgo;
enum : CHAPAlgo { CHAP_MD5 = 5, CHAP_MS = 0x80 };
// Byte stream buffers the stream owner hands the PPP client.
enum : u32 { PPP_STREAM_READ_BUF = 256, PPP_STREAM_WRITE_BUF = 512 };
enum : u16 { PPP_FCS_INIT = 0xFFFF, PPP_FCS_GOOD = 0xF0B8 };
// Link counters.
enum { PPPS16_BAD_FRAMES, PPPS16_FCS_ERRORS, PPPS16_DROPPED, PPPS16_NO_PACKET, PPPS16_COUNT = 9 };
enum { PPPS32_BYTES_READ, PPPS32_BYTES_WRITTEN, PPPS32_GOOD_FRAMES_IN, PPPS32_GOOD_BYTES_IN, PPPS32_FRAMES_OUT,
       PPPS32_COUNT = 12 };

struct TPPP;
struct TPPPProtocol;
typedef void (*TPPPReadFrameProc)(TPPPProtocol*, TPacket*);
typedef void (*TQueryParamProc)(TParam*);

struct TPPPConfig {
  bool itsfAsServer;
  u16 itsRequestedMRU;
  u32 itsConfigureTimer;
  u32 itsTerminateTimer;
  u32 itsLCPACCM;
  u8 itsLCPOptions;
};

struct TPPPStat {
  u16 itsStats16[PPPS16_COUNT];
  u32 itsStats32[PPPS32_COUNT];
};

struct TPPPProtocol {
  TAuto itsAuto;  // first: a protocol is its automaton
  TPPPProtocol* itsNext;
  TPPP* itsPPP;
  PPPProto itsProto;
  TPPPReadFrameProc itsReadFrameProc;
};

// LCP state flags (low bits of the state byte).
enum : u8 {
  LCPS_CR_SENT = 0x01,
  LCPS_ACK_SENT = 0x02,
  LCPS_ACK_RCVD = 0x04,
  LCPS_TR_SENT = 0x08,
  LCPS_TR_RCVD = 0x10,
  LCPS_TA_RCVD = 0x20,
};
typedef u8 LCPOption;
enum : LCPOption {
  LCPO_PFC_ALLOWED = 0x01,
  LCPO_ACFC_ALLOWED = 0x02,
  LCPO_MAGIC = 0x04,
  LCPO_PFC_RECV = 0x10,
  LCPO_PFC_SEND = 0x20,
  LCPO_ACFC_RECV = 0x40,
  LCPO_ACFC_SEND = 0x80,
};
struct TAllowedAuthParam {
  TParam itsParam;
  u8 itsAllowedAuth;
};
struct TLCP {
  TPPPProtocol itsProtocol;
  u8 itsCRCounter;
  u8 itsInitCRCounter;
  u8 itsTRCounter;
  u8 itsInitTRCounter;
  u8 itsCFGCounter;
  u8 itsInitCFGCounter;
  u32 itsRestartTimerCount;
  LCPOption itsOptions;
  u32 itsMagicIn;
  u32 itsMagicOut;
  u8 itsLastCRID;
  u8 itsLastID;
  TTimer itsRestartTimer;
  PPPProto itsAuthProto;
  CHAPAlgo itsCHAPAlgo;
  TAllowedAuthParam itsAllowedAuth;
  bool itsfPassive;
};

struct TIPAddressParam {
  TParam itsParam;
  u32 itsIP;
};
struct TIPCP {
  TPPPProtocol itsProtocol;
  u8 itsCRCounter;
  u8 itsCFGCounter;
  u32 itsRestartTimerCount;
  u8 itsLastCRID;
  u8 itsLastID;
  TTimer itsRestartTimer;
  TIPAddressParam itsLocalIP;
  TIPAddressParam itsRemoteIP;
  TIPAddressParam itsDNS1;
  TIPAddressParam itsDNS2;
};

enum : u32 { PPP_AUTH_FIELD = 32 };  // 31 characters and the terminator
struct TAuthParam {
  TParam itsParam;
  char itsUsername[PPP_AUTH_FIELD];
  char itsPassword[PPP_AUTH_FIELD];
  bool itsfAuthenticated;
};
struct TAuth {
  TPPPProtocol itsProtocol;
  u8 itsLastFrameID;
  u8 itsTryCount;
  TTimer itsTimer;
  CHAPAlgo itsCHAPAlgo;
  u8 itsLastHash[49];
  size_t itsLastHashLen;
  u8 itsTempHash[21];
  TAuthParam itsAuthParam;
};

struct TPPPIP {
  TPPPProtocol itsProtocol;
  TPort itsInPort;
  TPort* itsOutPort;
};

struct TPPP {
  TModule itsModule;  // first: the PPP client is a module
  TStream* itsLink;
  TPPPStat itsStats;
  TPPPConfig itsConfig;
  PPPFailureCause itsFailureCause;
  TTimer itsTotalTimer;
  u32 itsSACCM;
  u32 itsRACCM;
  u16 itsMRU;
  u16 itsMTU;
  size_t itsMaxPPPData;
  TPacket* itsReading;
  TListPort itsWritingList;
  TPacket* itsWriting;
  bool itsfWritingMustEscape;
  u8 itsRState;
  u8 itsWState;
  u8 itsNextByteToSend;
  TPPPProtocol* itsRunningProtocols;
  TLCP itsLCP;
  TAuth itsAuth;
  TIPCP itsIPCP;
  TPPPIP itsPPPIP;
  TQueryParamProc itsQueryParamProc;
  u16 its_ntype;
  u16 its_UpCount;
  // Where the frame being sent began when it was queued, for a packet still
  // held elsewhere (a TCP segment awaiting its acknowledgement).
  u8* itsWritingOrigData;
  u32 itsWritingOrigLen;
};

// Link.
void enip_ppp_init(TPPP* ppp, const char* name, TAutoNotificationProc notification, TPostRunProc postRun,
                   TQueryParamProc queryParam);
void enip_ppp_term(TPPP* ppp);
pmerror enip_ppp_set_client_config(TPPP* ppp, const char* script, u32 scriptLen, u8 allowedAuth,
                                   const char* userName, const char* password);
bool enip_ppp_fill_ip_driver_info(TPPP* ppp, TIPDriverInfo* info);
u32 enip_ppp_get_local_ip(TPPP* ppp);
u32 enip_ppp_get_remote_ip(TPPP* ppp);
pmerror enip_ppph_up(TAuto* a);
void enip_ppph_down(TAuto* a, bool immediately);
void enip_ppph_run(TAuto* a);
AutoState enip_ppph_change_state(TPPP* ppp, AutoState state);
void enip_ppph_write(TPPP* ppp, TPacket* p, PPPProto proto);
TPacket* enip_ppph_allocate(TPPP* ppp, u32 length, bool forReading);
void enip_ppph_set_failure_cause(TPPP* ppp, PPPFailureCause cause);
void enip_ppph_add_proto(TPPP* ppp, TPPPProtocol* proto);
void enip_ppph_proto_notification(TPPPProtocol* proto, AutoNotification n);
void enip_ppph_proto_ask_run(TPPPProtocol* proto);
u16 enip_compute_fcs16(u16 fcs, const u8* data, u32 length);
// The same one octet a step, as the check sequence is defined (for tests).
u16 enip_compute_fcs16_bytewise(u16 fcs, const u8* data, u32 length);
// True: the framing takes every octet through the per-octet steps and the
// check sequence one octet a step, as before its fast runs (for tests).
extern bool g_enip_PppOctetByOctet;
extern const u16 ka_enip_Fcs16Tab[256];
// Framing: one frame received (the packet and its protocol, or null), and
// queued frames written, as far as the stream allows.
TPacket* enip_pppf_link_read_frame(TPPP* ppp, PPPProto* proto);
void enip_pppf_write_frame(TPPP* ppp);

// The driver of a circuit-switched data call (network type 1): the call's
// byte stream is given by whoever owns the call (its read and write
// procedures); ipsk_csd_install (at the socket layer's start) enters the
// driver's up and down procedures for type 1.
void ipsk_csd_set_link(TStreamProc read, TStreamProc write);
void ipsk_csd_install();
// The stream of a driver slot while its PPP client exists, else null.
TStream* ipsk_csd_stream(u8 driver);
// Without a link given, the call's bytes go through the data services
// manager (DSM, 29): the link (type 8) registers with it for event 8 of the
// stack task, reads the data towards the terminal and writes the data from
// it. Link_RunProc runs on that event: reading resumes, and the V.24 flow
// bit X stops (1) or resumes (0) the PPP client's output.
enum : u8 { OS_LINK_DSM = 8 };
pmerror os_link_up(u8 driver, TOSHelpConfig* config, u32 mode);
pmerror os_link_down(u8 driver, TOSHelpConfig* config);
pmerror os_link_configure(u8 driver, TOSHelpConfig* config);
void os_link_flush(u8 driver);
pmerror dsm_link_up(u8 driver);
pmerror dsm_link_down(u8 driver);
u32 dsm_link_read(TStream* s, u8* buffer, u32 length);
u32 dsm_link_write(TStream* s, u8* buffer, u32 length);
void Link_RunProc();

// The driver of a GPRS PDP context (network type 2): a module whose
// packets travel to SNDCP as N-PDUs of its NSAPI; ipsk_sndcp_install (at
// the socket layer's start) enters its up and down procedures for type 2.
struct TSndcpDriver {
  TModule itsModule;  // first: the driver is its module
  TListPort itsListPort;
  TPort itsDriverPort;  // the IP module's packets arrive here
  TPort* itsOutPort;    // the IP module's input, once registered
  u16 its_ntype;
  u16 itsUsers;
  u8 itsNsapi;
  u8 itsFailureCause;
  u32 itsLocalIP;
  u32 itsMTU;
  u32 itsTxPackets;
  u32 itsRxPackets;
  u32 itsDropped;
};
struct st_sn_NpduReq;
void enip_sndcp_init(TModule* m, const char* name, TAutoNotificationProc notify, TPostRunProc postRun,
                     TPacketAvailProc param);
pmerror enip_sndcp_up(TModule* m);
void enip_sndcp_down(TModule* m, bool force);
void enip_sndcp_run(TModule* m);
void enip_sndcp_term(TModule* m);
// 1 when the module is up (the description filled), else 0.
u32 enip_sndcp_fill_ip_driver_info(TModule* m, TIPDriverInfo* info);
void enip_sndcp_set_ip_out_port(TModule* m, TPort* port);
void enip_sndcp_ip_frame_read_from_ip(TPort* port, TPacket* p);
// An N-PDU from SNDCP: to the driver of its NSAPI, else its buffer released.
void SNDCP_RunProc(const st_sn_NpduReq* npduInd);
void sndcp_PostRunProc(TModule* m);
void sndcp_AutoNotifyProc(TAuto* a, AutoNotification n);
pmerror _bsd_sndcp_up(u32 entry, const t_ipstack_IPNetDesc* desc);
pmerror _bsd_sndcp_down(u32 entry);
void ipsk_sndcp_install();

// IP adapter.
void enip_ppp_ip_init(TPPPIP* ip, TPPP* ppp);
void enip_ppp_ip_term(TPPPIP* ip);

// LCP.
void enip_lcp_init(TLCP* lcp, TPPP* ppp);
void enip_lcp_term(TLCP* lcp);
void enip_lcp_protocol_reject(TLCP* lcp, TPacket* p, PPPProto proto);
void enip_lcp_write(TPPPProtocol* proto, TPacket* p, u8 code, u8 identifier);
TPacket* enip_lcp_allocate(TPPPProtocol* proto, u32 length);
// The identifier of the next request (LCP, IPCP): a new one after an
// answer, the same one for a retransmission.
u8 enip_ppp_next_request_id(u8* lastID, u8* lastCRID);
// Answers in a received packet whose header is at its data: the answer's
// data (n octets) follows the header; copied into a new packet when the
// received one lacks room.
void enip_ppp_reply(TPPPProtocol* proto, TPacket* p, u8 code, u8 id, u32 n);
// Options of a Configure packet (LCP and IPCP): false when one is shorter
// than 2 or runs past the end.
bool enip_ppp_options_well_formed(const u8* options, u32 length);

// IPCP and authentication.
void enip_ipcp_init(TIPCP* ipcp, TPPP* ppp);
void enip_ipcp_term(TIPCP* ipcp);
void enip_auth_init(TAuth* auth, TPPP* ppp);
bool enip_mschap_compute_hash(TAuth* auth, const u8* challenge, u32 challengeLen, const char* password);
