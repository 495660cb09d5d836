// PPP server: records and functions shared by its files.
#pragma once

#include "ppps.h"
#include "sndcp.h"

enum : u8 { PPP_POOL = 23, PPP_MODULE = 0xDC };
enum : u16 { PPP_FRAME_SIZE = 1508, PPP_OUT_SIZE = 512, PPP_MAX_INFO = 1500 };
enum : u16 { PPP_LCP = 0xC021, PPP_PAP = 0xC023, PPP_CHAP = 0xC223, PPP_IPCP = 0x8021, PPP_IP = 0x0021 };
// Timers (operation types, instance 0).
enum : u16 {
  PPP_TIMER_LCP = 0x4106, PPP_TIMER_IPCP = 0x410E, PPP_TIMER_PAP = 0x4116, PPP_TIMER_CHAP = 0x411E,
  PPP_TIMER_OPEN = 0x4126,
};
enum t_ppp_phase : u8 {
  PPP_LINK_DEAD_PHASE = 160, PPP_ESTABLISH_PHASE = 161, PPP_AUTHENTICATION_PHASE = 162,
  PPP_WAITPDP_PHASE = 163, PPP_NETWORK_PHASE = 164, PPP_TERMINATE_PHASE = 165,
};
enum : u8 { PPP_CAPS_ESCAPE_ALL = 4 };
enum : u8 { PPP_RSTATE_HUNT = 0, PPP_RSTATE_FLAG = 1, PPP_RSTATE_FRAME = 2, PPP_RSTATE_ESCAPE = 0x80 };
enum : u8 { PPP_CTRL_XOFF = 1, PPP_CTRL_NORMAL = 11 };

typedef struct _TPPPUpLinkBuffer {
  u8* p_Data;
  u16 v_DataLen;
  u16 v_Offset;
  u16 v_Proto;
  u8 v_Caps;
  u8 a_Frame[PPP_FRAME_SIZE];
} t_ppp_PPPUpLinkBuffer;

typedef struct _TPPPDownLinkBuffer {
  _TPPPDownLinkBuffer* itsNext;
  _TPPPDownLinkBuffer* itsPrev;
  u8* p_Data;
  u16 v_DataLen;
  u16 v_Offset;
  u16 v_NpduOffset;
  u8 v_Proto;
} t_ppp_PPPDownLinkBuffer;

typedef struct {
  t_ppp_PPPDownLinkBuffer* p_Head;
  t_ppp_PPPDownLinkBuffer* p_Tail;
} t_ppp_DllList;

struct fsm;
struct upap_state;
struct chap_state;

typedef struct _TPPPStack {
  t_ppp_PPPDownLinkBuffer* p_DownLinkBuffer;
  t_ppp_DllList s_DownLinkQueue;
  t_ppp_PPPUpLinkBuffer s_UpLinkBuffer;
  t_dcm_Profile s_DcmProfile;
  u32 v_Saccm;
  u32 v_Raccm;
  fsm* p_FsmParameters;
  chap_state* p_ChapParameters;
  upap_state* p_PapParameters;
  u8* p_PapAuthReq;
  u8* p_ChapChallenge;
  u8* p_ChapResponse;
  u32 v_Dns1, v_Dns2;
  u16 v_PppProtocol;
  u16 v_PeerMru;
  u16 v_IpTranscodedPacketLen, v_IpTranscodedPacketOffset;
  u16 v_FtaLen, v_FtaOffset;
  u16 v_PppLen, v_PppOffset;
  u8 v_NpduOffset;
  u8 v_Nsapi;
  u8 v_ManTransactionId;
  u8 v_Cid;
  u8 v_DcmInstance;
  bool v_InvalidFrame;
  bool v_FrameSent;
  u8 v_NextByteToSend, v_NextByteToCheck;
  u8 v_RState;
  bool v_PdpContextActivated;
  bool v_IpcpFirstConfReq;
  bool v_FlushQueue;
  bool v_DnsOptionInFirstConfReq;
  bool v_PortComOpen;
  bool v_CnfMis;
  u8 v_LcpFrameCode;
  u8 v_IpcpFrameCode;
  u8 HComp, DComp;
  u16 v_PapAuthReqLength, v_ChapChallengeLength, v_ChapResponseLength;
  u8 v_nakDnsJustOnce;
  bool v_ClosingRequested;
  bool v_StaticDns;
  u8 v_OpenType;  // t_ppp_type of the current open
} t_ppp_STACK;

extern t_ppp_STACK v_Gppp;
extern u8 v_ppp_OutPacketBuf[PPP_OUT_SIZE];
extern u32 v_ppp_MinLengthPacket;
extern u8 v_ppp_XoffSent;
// Control byte of the last downlink chunk MIS fetched.
extern u8 v_ppp_ChunkControl;
extern u8 v_ppp_TimerStart;
extern u32 v_Seed;
extern int v_ppp_StartCounterInd;
extern bool v_ppp_FlowRegistered;
// Frames too short for their header, dropped by the dispatcher.
extern u32 v_ppp_ShortFrames;
extern u32 v_ppp_FcsErrors;

// ---- Negotiation automaton ---------------------------------------------------

enum : u8 {
  PPP_INITIAL = 0, PPP_STARTING = 1, PPP_CLOSED = 2, PPP_STOPPED = 3, PPP_CLOSING = 4, PPP_STOPPING = 5,
  PPP_REQSENT = 6, PPP_ACKRCVD = 7, PPP_ACKSENT = 8, PPP_OPENED = 9,
};
enum : u8 { OPT_PASSIVE = 1, OPT_RESTART = 2, OPT_SILENT = 4 };
enum : u8 {
  CONFREQ = 1, CONFACK = 2, CONFNAK = 3, CONFREJ = 4, TERMREQ = 5, TERMACK = 6, CODEREJ = 7,
  PROTREJ = 8, ECHOREQ = 9, ECHOREP = 10, DISCREQ = 11,
};

struct fsm_callbacks {
  void (*resetci)(fsm*);
  int (*cilen)(fsm*);
  void (*addci)(fsm*, u8*, int*);
  int (*ackci)(fsm*, const u8*, int);
  int (*nakci)(fsm*, const u8*, int);
  int (*rejci)(fsm*, const u8*, int);
  int (*reqci)(fsm*, u8*, int*, int);
  void (*up)(fsm*);
  void (*down)(fsm*);
  void (*starting)(fsm*);
  void (*finished)(fsm*);
  void (*protreject)(int);
  void (*retransmit)(fsm*);
  int (*extcode)(fsm*, int, int, const u8*, int);
  const char* proto_name;
};

struct fsm {
  const fsm_callbacks* callbacks;
  const u8* term_reason;
  u16 protocol;
  u8 state;
  u8 flags;
  u8 id;
  u8 reqid;
  u8 seen_ack;
  u8 timeouttime;
  u8 maxconfreqtransmits;
  s8 retransmits;
  u8 maxtermtransmits;
  u8 nakloops;
  u8 maxnakloops;
  u8 term_reason_len;
};

void fsm_init(fsm* f);
void fsm_lowerup(fsm* f);
void fsm_lowerdown(fsm* f);
void fsm_open(fsm* f);
void fsm_close(fsm* f, const char* reason);
void fsm_timeout(fsm* f);
void fsm_input(fsm* f, const u8* packet, int len);
void fsm_sdata(fsm* f, u8 code, u8 id, const u8* data, int datalen);

struct lcp_options {
  u32 asyncmap, magicnumber, numloops;
  u16 mru;
  u8 passive, silent, restart, neg_mru, neg_asyncmap, neg_upap, neg_chap, neg_magicnumber, neg_pcompression,
      neg_accompression, neg_lqr, neg_cbcp, chap_mdtype, lqr_period;
};
extern fsm lcp_fsm;
extern lcp_options lcp_wantoptions, lcp_gotoptions, lcp_allowoptions, lcp_hisoptions;
extern u32 lcp_loopbackfail;
void ppp_lcp_init();
void lcp_lowerup();
void lcp_lowerdown();
void lcp_open();
void lcp_close(const char* reason);
void lcp_input(const u8* packet, int len);
void lcp_sprotrej(const u8* frame, int len);

struct ipcp_options {
  u32 ouraddr, hisaddr;
  u32 dnsaddr[2];
  u32 winsaddr[2];
  u16 vj_protocol;
  u8 neg_addr, old_addrs, req_addr, default_route, proxy_arp, neg_vj, old_vj, accept_local, accept_remote,
      req_dns1, req_dns2, maxslotindex, cflag;
};
extern fsm ipcp_fsm;
extern ipcp_options ipcp_wantoptions, ipcp_gotoptions, ipcp_allowoptions, ipcp_hisoptions;
// The server's address before the network gives one.
extern const char k_ppp_DefaultOurAddr[];
void ppp_ipcp_init();
void ipcp_open();
void ipcp_close(const char* reason);
void ipcp_lowerup();
void ipcp_lowerdown();
void ipcp_input(const u8* packet, int len);
void ipcp_protrej();

// ---- Authentication ------------------------------------------------------------

struct upap_state {
  u8 us_serverstate;  // 0 Initial, 1 Closed, 2 Pending, 3 Listen, 4 Open, 5 Bad-Auth
  u8 us_id;
  u8 us_reqtimeout;
};
enum : u8 { UPAPSS_INITIAL, UPAPSS_CLOSED, UPAPSS_PENDING, UPAPSS_LISTEN, UPAPSS_OPEN, UPAPSS_BADAUTH };
extern upap_state upap;
void upap_init();
void upap_lowerup();
void upap_lowerdown();
void upap_authpeer();
void upap_input(const u8* packet, int len);
void upap_reqtimeout(upap_state* u);

enum : u8 { CHAP_MAX_CHALLENGE = 64 };
struct chap_state {
  const u8* chal_name;
  u16 serverstate;
  u16 chal_interval;
  u16 timeouttime;
  u16 max_transmits;
  u16 chal_transmits;
  u16 resp_transmits;
  u8 challenge[CHAP_MAX_CHALLENGE];
  u8 chal_len;
  u8 chal_id;
  u8 chal_type;
  u8 id;
};
enum : u16 {
  CHAPSS_INITIAL, CHAPSS_CLOSED, CHAPSS_PENDING, CHAPSS_INITIAL_CHAL, CHAPSS_OPEN, CHAPSS_RECHALLENGE,
  CHAPSS_BADAUTH,
};
extern chap_state chap;
extern const u8 k_ppp_ChapName[4];
void ChapInit();
void ChapLowerUp();
void ChapLowerDown();
void ChapAuthPeer(const u8* name, u8 digest);
void ChapInput(const u8* packet, int len);
void ChapChallengeTimeout(chap_state* c);

// ---- Framing -------------------------------------------------------------------

extern const u16 FCS16Table[256];
// The check sequence one octet a step, as it is defined (for tests).
inline u16 ppp14_05ComputeFCS16Bytewise(u16 fcs, const u8* data, u32 count) {
  while (count--) fcs = static_cast<u16>(FCS16Table[(fcs ^ *data++) & 0xFF] ^ (fcs >> 8));
  return fcs;
}
// The same 4 octets a step.
u16 ppp14_04MacroComputeFCS16(u16 fcs, const u8* data, u32 count);
// True: framing octet by octet and the check sequence one octet a step,
// as before their fast runs (for tests).
extern bool g_ppp_OctetByOctet;
enum : u16 { PPP_INITFCS = 0xFFFF, PPP_GOODFCS = 0xF0B8 };

void ppp14_01BuildPPPFrame(u8 vp_Phase, t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count);
void ppp4_5DispatchFrame(u8 vp_Phase);
void ppp4_6SendSigFrame(t_ppp_PPPUpLinkBuffer* b);
// The buffer control frames are built in (apart from the receive buffer,
// which may hold a frame half received).
extern t_ppp_PPPUpLinkBuffer s_ppp_SigFrame;
u16 ppp4_2BuildPPPDataHeader(t_ppp_PPPUpLinkBuffer* b, u16 protocol, u8 code, u8 id, u16 length);
void ppp4_3BuildPPPFrameHeader(t_ppp_PPPUpLinkBuffer* b, u16 packetLength, u16 protocol);
void ppp14_02TranscodeAndSendIpFrame(t_ppp_PPPDownLinkBuffer* d);
void ppp4_8BuildFTAFrame(t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count);
void ppp4_22ForwardPppFrame(t_ppp_PPPUpLinkBuffer* b, const u8* data, u16 count);
// Octets of a control packet's data that fit the 512-octet escaped frame
// and the PC's MRU when vp_Header octets of data precede them (the
// packet's own 4-octet header aside); data beyond are cut.
u16 ppp4_23FitData(u16 vp_Header, const u8* data, u16 len);
// Longest prefix of whole options of an option list that fits the same way.
u16 ppp4_24FitOptions(u16 vp_Header, const u8* opts, u16 len);

struct t_ppp_CI {
  u32 value;
  bool found;
};
t_ppp_CI ppp4_15GetConfReqCI(const u8* options, int length, u8 type);
const u8* ppp4_100GetPtrConfReqCI(const u8* options, int length, u8 type);

u16 ppp14_03DownlinkReadBuffer(u16 vp_Max, u8* pp_Control, u8* pp_Data);
u16 ppp4_21PppTransfertToMis(u16 vp_Max, u8* pp_Control, u8* pp_Data);
u16 ppp4_14FTATransfertToMis(u16 vp_Max, u8* pp_Control, u8* pp_Data);

// ---- Helpers -------------------------------------------------------------------

u16 ppp9_11Random();
u32 ppp9_7Swapu32(u32 v);
int ip_atoi(const char** text);
u32 ppp9_8InetAddr(const char* text);
void ppp9_4DllInsHead(t_ppp_DllList* l, t_ppp_PPPDownLinkBuffer* e);
t_ppp_PPPDownLinkBuffer* ppp9_5DllRemTail(t_ppp_DllList* l);
u32 ppp9_12Ticks(u32 seconds);
void ppp9_0MacroStartRetransmissionTimer(fsm* f, u32 seconds, u32 precision);
void ppp9_1MacroStopTimer(u16 protocol);
void ppp9_9MacroStartPAPTimer(upap_state* u, u32 seconds, u32 precision);
void ppp9_10MacroStartCHAPTimer(chap_state* c, u32 seconds, u32 precision);
void ppp9_13StartTimer(u16 vp_Op, u32 vp_Ticks);
void ppp9_14StopTimer(u16 vp_Op);
void ppp_Gd(u32 vp_Code);
// Reads/writes an address in network order as held (octets reversed).
u32 ppp9_15GetAddr(const u8* p);
void ppp9_16PutAddr(u8* p, u32 held);

// The states beside s_ppp_LinkDead.
extern const t_OperationDescriptor s_ppp_Establish[], s_ppp_Authenticate[], s_ppp_PdpActivation[], s_ppp_Network[],
    s_ppp_Terminate[], s_ppp_Fta[], s_ppp_PppOverGprs[];

// ---- Process -------------------------------------------------------------------

void ppp4_0LinkTerminated();
void ppp4_1LinkDown();
void ppp4_11DmmFlowControl(u8 vp_Level);
// After MIS confirmed a chunk: the driver's flow state set again when the
// chunk carried an older one.
void ppp4_33FlowAfterChunk();
void ppp4_12InitPppStack();
void ppp4_16AtpCloseInd();
void ppp4_17PdpContextDeactReq();
void ppp4_18AtpCloseCnf();
void ppp4_19AtpOpenRej();
void ppp4_25AtpOpenCnf();
// The PC's IPCP Configure-Request in the PDP phase (packet from its code
// octet): option 2 rejected, else the PDP request made from the first one.
void ppp4_26FirstIpcpConfReq(const u8* packet, int len);
void ppp4_27UplinkIp(const u8* data, u16 len);
void ppp4_28SendNpdu(const u8* data, u16 len);
void ppp4_29ReleaseDownlink();
void ppp4_30ReleaseCurrent();
bool ppp4_31Idle();
// Types 1 and 3: offers the next chunk of the current descriptor to MIS.
void ppp4_32SendRawChunk();
