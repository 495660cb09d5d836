// The LLC entities' own records and functions.
#pragma once

#include "llcframe.h"
#include "rld.h"
#include "rlu.h"
#include "rtke.h"

// General Defense codes of the LLC entities.
constexpr u32 LL_GD(u32 vp_File, u32 vp_Function, u32 vp_Error) {
  return 0xD5000000u | vp_File << 16 | vp_Function << 8 | vp_Error;
}

enum : u8 { LL_NB_ENTITIES = 4 };
enum : u16 { LL_NB_SLOTS = 512, LL_NO_FRAME = 0xFFFF };
constexpr u16 ll_Mod(u32 vp_N) { return static_cast<u16>(vp_N & 511); }

typedef struct st_ll_Timer {
  u16 v_Value;  // 0.1 s
  bool v_Pending;
  u8 v_RetransmissionCounter;
} t_ll_Timer;

enum : u8 { LL_UP_I_IDLE = 0, LL_UP_I_READY_TO_SEND = 1, LL_UP_I_SEND = 2, LL_UP_I_WAIT = 3 };

typedef struct st_ll_SndIBuffer {
  t_MsgHeader* p_DataReq;  // the kept LL_DATA_REQ; its frame buffer holds the SN-PDU
  u16 v_L3PDULgth;
  u8 v_State;
  u8 v_RetransmissionCounter;
} t_ll_SndIBuffer;

// Acknowledged operation, one per entity in ABM.
typedef struct st_ll_AckMode {
  t_ll_Timer s_T201Timer, s_WaitSNPDUTimer;
  t_ll_SndIBuffer a_SndIBufferPtr[LL_NB_SLOTS];
  t_MsgHeader* a_RcvIBufferPtr[LL_NB_SLOTS];  // GRR_DATA_IND held out of sequence
  u32 v_OC_I_Up, v_OC_I_Dn;
  u32 v_UpBufferSize;  // octets sent and not acknowledged
  u16 v_VS, v_VD, v_VA, v_FrameWaitingAck, v_FrameWillAskAck, v_VR, v_LastNSReceived, v_VDR;
  bool v_T201Frozen, v_WaitFirstIFrame;
} t_ll_AckMode;

typedef struct st_ll_SuspendUnitDataReq {
  st_ll_SuspendUnitDataReq* p_Next;
  t_MsgHeader* p_UnitDataReq;  // GRR_DATA_REQ or GRR_UNITDATA_REQ, built
  t_OperationType v_Op;
} t_ll_SuspendUnitDataReq;

enum : u8 { LL_XID_IDLE = 0, LL_XID_SEND = 1, LL_XID_WAIT = 2 };
enum : u8 { LL_SABM_IDLE = 0, LL_SABM_SEND = 1, LL_SABM_WAIT = 2 };
enum : u8 { LL_XID_RSP_IDLE = 0, LL_XID_RSP_SEND = 1, LL_XID_RSP_WAIT = 2 };
enum : u8 { LL_XID_L2_INITIATED = 0, LL_XID_L3_INITIATED = 1 };
enum : u8 { LL_SABM_L2_INITIATED = 0, LL_SABM_L3_INITIATED = 1 };

typedef struct st_ll {
  t_ll_AckMode* p_AckMode;
  t_ll_Timer s_T200Timer;
  u32 a_L2ParameterCurrentValue[LLC_NB_L2_PARAM];
  u16 v_NewN201UValue;  // LLC_XID_NO_PENDING: none
  bool v_NewN201UorI;
  u8 a_RcvUIBuffer[32];
  u32 v_OC_UI_Up, v_OC_UI_Dn;
  u16 v_VU, v_VUR;
  t_ll_SuspendUnitDataReq* p_SuspendUnitDataReq;
  t_ll_SuspendUnitDataReq* p_SuspendUnitDataReqWr;
  u8* p_StoreUCmdFrame;  // frame buffer of the SABM or XID command, for repetition
  u16 v_StoreUCmdLgth;
  u8 a_L2XIDBlock[LLC_XID_BLOCK_MAX];
  u8 v_L2XIDBlockLgth;
  u8 v_PollExchange;
  u8 v_XIDCmdState, v_SABMCmdState, v_XIDRspState;
  u8 v_XIDCmdType, v_SABMCmdType;
  bool v_InvalidXIDRsp;
  u8 v_RetransmissionCounter;
  bool v_DISCReceived;
  bool v_LocalReceiverReady, v_RemoteReceiverReady;
  bool v_Suspend;
  u8 v_SAPIValue, v_InstanceValue;
  u8 v_RadioPriority, v_PeakThPut;
  u16 v_MaxLLPDULgth;
} t_ll;

extern t_ll a_ll_Context[LL_NB_ENTITIES];
extern const u8 a_ll_SAPI[LL_NB_ENTITIES];
extern const u32 a_ll_IOV_I_DEFAULT[LL_NB_ENTITIES];
extern const u16 a_ll_T200_DEFAULT[LL_NB_ENTITIES];
extern const u16 a_ll_MD_DEFAULT[LL_NB_ENTITIES];
extern const u16 a_ll_MU_DEFAULT[LL_NB_ENTITIES];
extern const u8 a_ll_KD_DEFAULT[LL_NB_ENTITIES];
extern const u8 a_ll_KU_DEFAULT[LL_NB_ENTITIES];

// The context of the instance a handler runs for.
t_ll& ll_Ctx(const t_RtkObject* pp_Object);
// Instance of a SAPI (3, 5, 9, 11), or LL_NB_ENTITIES.
u8 ll_InstanceOf(u8 vp_Sapi);
inline u32 ll_Param(const t_ll& c, u8 vp_Type) { return c.a_L2ParameterCurrentValue[vp_Type]; }
inline t_ProcessIdentity ll_Self(const t_ll& c) { return rtk_MakeIdentity(c.v_InstanceValue, PROCESS_LL); }

// ll00: start, defaults, sending, timers, resets.
void ll00_02Defaults(const t_ll& c, u32* pp_Out);
void ll00_03UnackInit(t_ll& c);
void ll00_04DiscardHeld(t_ll& c);
void ll00_05StartTimer(t_ll& c, t_OperationType vp_Timer);
void ll00_06StopTimer(t_ll& c, t_OperationType vp_Timer);
// A zeroed message with room for a body B, or none.
template <typename B>
B* ll_NewBody() {
  constexpr u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + sizeof(B));
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg, 0, vl_Length);
  pl_Msg->v_Length = vl_Length;
  return reinterpret_cast<B*>(pl_Msg + 1);
}
void ll00_07Send(const t_ll& c, void* pp_Body, u8 vp_Process, t_OperationType vp_Op);
void ll00_08StatusToLlm(const t_ll& c, u8 vp_Status);
void ll00_09ReleaseInd(const t_ll& c, u8 vp_Cause);
// Hands a frame buffer to the RLC uplink (GRR_DATA_REQ or GRR_UNITDATA_REQ).
void ll00_10SendFrame(const t_ll& c, u8* pp_Buffer, u16 vp_Length, t_OperationType vp_Op, u8 vp_PduType);
// An own frame (U or S) of vp_Length octets at LLC_OWN_FRAME_OFFSET of a new
// block; the frame, or none.
u8* ll00_11NewOwnFrame(u16 vp_Length, u8** pp_Buffer);
// A U frame: built, FCS by the DSP, sent. A command (SABM, XID with C/R 0)
// is kept in p_StoreUCmdFrame for repetition.
bool ll00_12SendUFrame(t_ll& c, u8 vp_CR, u8 vp_Control, const u8* pp_Info, u16 vp_InfoLgth, bool vp_Store);
void ll00_13ResendStored(t_ll& c);
void ll00_14ReleaseStored(t_ll& c);
// Reset: ABM record, held UI requests, UI state, exchange states; with the
// default parameters when vp_Defaults.
void ll00_15Reset(t_ll& c, bool vp_Defaults);
// FCS over the whole frame (no ciphering); true when right.
bool ll00_16FcsRight(const t_ll& c, u8* pp_Frame, u16 vp_Length);
// Releases a received GRR_DATA_IND or GRR_UNITDATA_IND's frame buffer.
void ll00_17ReleaseInd(const t_MsgHeader* pp_Msg);
// Current state table of the instance.
const t_OperationDescriptor* ll00_18State(const t_ll& c);
void ll00_19XidCnfBody(const t_ll& c, t_ll_XidCnf* pp_Body, u16 vp_N201U, const u8* pp_L3, u8 vp_L3Lgth);

// ll02: XID, T200.
const t_OperationDescriptor* ll02_01XidReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll02_02XidRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll02_03T200Exp(t_RtkObject* pp_Object);
// A received XID frame (FCS checked); the next state or none.
const t_OperationDescriptor* ll02_04XidFrame(t_ll& c, const u8* pp_Frame, u16 vp_Length, const t_llc_FrameDesc& d);
// Builds an information field: layer-3 block (vp_L3Lgth LL_NO_L3XID: none)
// then own limits; its length.
u16 ll02_05CommandField(const t_ll& c, u8* pp_Out, const u8* pp_L3, u8 vp_L3Lgth);
// Applies an accepted analysis.
void ll02_06Apply(t_ll& c, const t_llc_Xid& x);
void ll02_07Analyse(const t_ll& c, const u8* pp_Field, u16 vp_Length, bool vp_Command, bool vp_XidFrame,
                    t_llc_Xid* pp_Xid, bool* pp_Valid);

// ll03: establishment, release, UI, downlink frames, LLM's requests.
const t_OperationDescriptor* ll03_01GrrDataInd(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_02EstablishReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_03EstablishRsp(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_04ReleaseReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_05UnitDataReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_06AssignReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_07ResetReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_08SuspendReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_09ResumeReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_10SendRnrReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_11SendRrReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_12DataReqReleased(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_13Ignored(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_14Unexpected(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll03_15XidReqIgnored(t_RtkObject* pp_Object);
// Re-establishment by the entity: SABM with own limits; LocalEstablish.
const t_OperationDescriptor* ll03_16Reestablish(t_ll& c);

// ll04: acknowledged transfer.
void ll04_01Create(t_ll& c);
void ll04_00Drop(t_ll& c);
u8 ll04_02TransmitIorS(const t_ll& c, bool vp_IFrame);
void ll04_03TransmitXX_XXI(t_ll& c, u16 vp_NS, u8 vp_A, u8 vp_SType);
bool ll04_22AckRequested(const t_ll& c, u16 vp_NS, u32 vp_Length);
// Sends held frames; false when N200 was exceeded (re-establishment due).
void ll04_24TransmitStoredIFrame(t_ll& c);
const t_OperationDescriptor* ll04_05DataReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll04_06T201Exp(t_RtkObject* pp_Object);
const t_OperationDescriptor* ll04_07WaitSnpduExp(t_RtkObject* pp_Object);
// An I or S frame in ABM (buffer kept by the message when delivered).
const t_OperationDescriptor* ll04_08IorS(t_ll& c, t_MsgHeader* pp_Msg, u8* pp_Frame, u16 vp_Length,
                                         const t_llc_FrameDesc& d);
void ll04_09Suspend(t_ll& c);
void ll04_11Resume(t_ll& c);
void ll04_12LocalReceiver(t_ll& c);
bool ll04_13Completion(t_ll& c, const u8* pp_Frame);
void ll04_14StartWait(t_ll& c);
