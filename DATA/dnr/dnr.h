// The DNS name resolver (function process DNR, 50, in the supervisor task):
// host names to IPv4 addresses for the handset's own applications, from a
// name table, a small cache or a DNS query over a UDP socket of the IP
// stack; a query's answer comes as DNR_NOTIFICATION_IND.
#pragma once

#include "ipstack.h"
#include "rtke.h"

// Results and causes.
enum : u8 {
  DNR_FAILED = 7,
  DNR_DONE = 8,
  DNR_BAD_ARGUMENT = 9,
  DNR_NO_ENTRY = 10,
  DNR_NO_ANSWER = 11,
  DNR_NO_SERVER = 12,
  DNR_NAME_TOO_LONG = 13,
  DNR_BAD_NAME = 14,
  DNR_MALFORMED = 15,
  DNR_NO_SOCKET = 16,
  DNR_NO_CONNECT = 17,
  DNR_NOT_SENT = 18,
  DNR_RECEIVE_ERROR = 19,
  DNR_NAME_ERROR = 24,
  DNR_SERVER_FAILURE = 25,
  DNR_NO_USABLE_ANSWER = 26,
  DNR_SOCK_NO_BUFFER = 213,
  DNR_SOCK_UNREACHABLE = 217,
};

enum : u32 {
  DNR_NB_REQUESTS = 5,
  DNR_NB_CACHE = 3,
  DNR_NAME_MAX = 300,       // octets of names in a host entry, and of an encoded name
  DNR_MAX_ADDRS = 4,
  DNR_MAX_ALIASES = 2,
  DNR_QUERY_MAX = 316,      // header, name, type and class
  DNR_HOSTENT_BYTES = 364,  // a host entry in a caller's buffer
  DNR_TIMER_TICKS = 1084,
  DNR_MAX_RETRIES = 5,
};
enum : u16 { DNR_QTYPE_A = 1, DNR_QTYPE_PTR = 12 };
enum : u16 { DNR_REQUEST_FREE = 6 };
enum : u8 { DNR_TIMER_OP = 14 };

// A host entry as written into a caller's buffer: the pointers are the
// 32-bit addresses of the lists and names in the same buffer (list at byte
// 16 of up to 4 address pointers and a null, addresses at 36, alias list at
// 52, the name and the aliases from 64). dnr_HostName and dnr_HostAddr
// read them.
typedef struct st_bsd_hostent {
  u32 h_name;       // char*
  u32 h_aliases;    // char**
  s16 h_addrtype;   // 1
  s16 h_length;     // 4
  u32 h_addr_list;  // char**
} bsd_hostent;
static_assert(sizeof(bsd_hostent) == 16);
const char* dnr_HostName(const bsd_hostent* he);
// The i-th address of the entry (first octet most significant), or 0.
u32 dnr_HostAddr(const bsd_hostent* he, u32 i);
const char* dnr_HostAlias(const bsd_hostent* he, u32 i);

// A resolved name as the cache keeps it: names packed one after another.
struct TDNRHostent {
  u8 itsNbAddr;
  u8 itsNbAliases;
  u16 itsNamesLen;  // octets used of itsNames
  u32 itsAddr[DNR_MAX_ADDRS];
  char itsNames[DNR_NAME_MAX];  // the name, then the aliases, each zero-terminated
};

enum : u8 { DNR_CACHE_IN_USE = 0x80, DNR_CACHE_VALID = 0x40, DNR_CACHE_TYPE = 0x3F };
struct TDNRCacheEntry {
  u8 itsFlags;
  u8 itsMRUIndex;
  TDNRHostent itsDNRHE;
  u32 itsCacheTime;
  u32 itsTTL;
  u8 itsQueryBuffer[2 + DNR_QUERY_MAX];  // length, then the query as sent
};

struct TDNR {
  TDNRCacheEntry* itsCache;
  u8 itsCacheMRU[DNR_NB_CACHE];  // entries from the most to the least recently used
  TMutex itsMutex;
  u16 itsQueryID;
  char itsLookupBuffer[DNR_NAME_MAX + 1];
  TDNRHostent itsLocalhostHE;
};
extern TDNR* GDNR;

typedef struct st_dnr_Request {
  u32 v_DnsServerAddr;
  t_TimerID v_TimerId;
  TDNRCacheEntry* p_Entry;
  u32 v_SocketId;
  u16 v_AppInstance;
  u16 v_CurrentRetries;
  u16 v_RequestId;
} t_dnr_Request;
extern t_dnr_Request a_DnrRequest[DNR_NB_REQUESTS];

enum : t_OperationType { DNR_NOTIFICATION_IND = 0x3203 };
typedef struct st_dnr_NotificationInd {
  t_MsgHeader s_Header;
  u16 v_RequestId;
  u8 v_DnrStatus;
  u8 v_DnrErrorCause;
  u32 v_HostAddr;
  u8 a_HostName[DNR_NAME_MAX];
} t_dnr_NotificationInd;
static_assert(sizeof(t_dnr_NotificationInd) == 316);

// The applications' calls.
s32 bsd_gethostbyname(const char* name, bsd_hostent* host, s32* hostLen, u16 appInstance, u32 dnsServer);
s32 bsd_gethostbyaddr(const u8* addr, s32 len, s32 type, bsd_hostent* host, s32* hostLen, u16 appInstance,
                      u32 dnsServer);
s32 bsd_gethostname(char* name, s32* len);
void dnr_SetDnsAddress(u16 appInstance, const u8* dns1, const u8* dns2);
void dnr_SetNextDnsAddress(u16 appInstance);

// The process.
void dnr0_0Init();
const t_OperationDescriptor* dnr0_1TreatEvent(t_RtkObject* object);
u32 dnr0_2IsSocketUsed(u32 socket);

// The parts the process is made of, for its tests and fuzz target.
u8 dnr_encode_qname(const char* name, u8* out, u32 size, u32* length);
u8 dnr_build_query(TDNRCacheEntry* e, const char* name, u16 type);
// Parses a response to the entry's query into the entry: DNR_DONE or a cause.
u8 dnr_parse_response(TDNRCacheEntry* e, const u8* msg, u32 len);
void dnr_fill_user_buffer(const TDNRHostent* he, bsd_hostent* host);
TDNRCacheEntry* dnr_lookup_cache(const char* name, u8 type);
