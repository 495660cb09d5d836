// LAPDm's working context: the instance record, the process-wide globals,
// and the functions its files share.
#pragma once

#include "din3gd.h"
#include "dspcmd.h"
#include "l1aprim.h"
#include "l2m.h"
#include "rtke.h"

// ---------------------------------------------------------------- records

enum : u8 { L2M_L3_QUEUE_MAX = 20, L2M_INFO_MAX = 20, L2M_NB_SLOTS = 4, L2M_FRAME = PH_L2_FRAME };
enum : u8 { L2M_SLOT_FIRST = 0xF0, L2M_SLOT_NONE = 0xFF };
// Uplink places of layer 1.
enum : u8 { L2M_FIFO_SAPI0 = 0, L2M_FIFO_SACCH = 1, L2M_FIFO_SAPI3 = 2 };
// Results of l2m11_07PutFifo.
enum : u8 { L2M_PUT_DONE = 10, L2M_PUT_REFUSED = 12, L2M_PUT_NO_FIFO = 2 };

typedef u8 T_channel_type;

// A downlink reassembly buffer: a whole kernel message.
typedef struct st_l2m_SpecificMessage {
  t_MsgHeader header;
  T_l3_message body;
  u8 spare[264 - sizeof(t_MsgHeader) - sizeof(T_l3_message)];
} T_l2m_SpecificMessage;
static_assert(sizeof(T_l2m_SpecificMessage) == 264);

typedef struct st_l3_queue {
  u8 read_index;
  u8 write_index;
  u8 num_of_entries;
  t_MsgHeader* l3_msg_ptr[L2M_L3_QUEUE_MAX];
} T_l3_queue;

typedef struct st_l2m_based_data {
  u8 l2m_sapi;
  u8 l2m_fifo_id;
  bool l2m_rr_piggy;
  T_channel_type channel_type;
  u8 l2m_n201;
  u8 l2m_length;
  u8 l2m_info[L2M_INFO_MAX];
  u8 l2m_m_bit, l2m_p_bit, l2m_f_bit;
  u8 l2m_va, l2m_vr, l2m_vs;
  t_l1_DataReqRecord* LastAllocMsgPtr;
  u8 l2m_retranscount[L2M_NB_SLOTS];
  bool l2m_reject_cond;
  bool l2m_timer_recovery[L2M_NB_SLOTS];
  u8 l2m_timer_count;
  u8 l2m_last_timer_count;
  bool l2m_t200_started;
  bool l2m_channel_just_suspended;
  bool l2m_iframe_res_rec_just_sent;
  bool l2m_suspended_channel;
  bool l2m_msg_buff_alloc_flag;
  T_l3_queue l3_queue;
  u8 l3_segment_index;
  T_l2m_SpecificMessage* l2m_l3_msg_ptr;
  T_l3_message* l2m_l3_info_ptr;
  u8* v_l2m_RetrIfPtr;
  // Not in the record's documented layout: set while the rest of an
  // over-long downlink message is dropped, up to its last segment.
  bool l2m_discard_segments;
} T_l2m_based_data;

// Frame types: decoded ones and the kinds of uplink frames.
typedef enum : u8 {
  L2M_SABM = 0,
  L2M_DISC = 1,
  L2M_DISC_REL = 2,
  L2M_SABM_EXP = 3,
  L2M_DISC_EXP = 4,
  L2M_I_COMMAND_EXP = 5,
  L2M_SABM_OR_DISC_EXP = 6,
  L2M_UA = 7,
  L2M_DM = 8,
  L2M_RR_C = 9,
  L2M_RR_R = 10,
  L2M_REJ_C = 11,
  L2M_REJ_R = 12,
  L2M_I_COMMAND = 13,
  L2M_UI = 14,
  L2M_FRAME_ERROR = 15,
  L2M_IGNORE = 16,
} t_l2_frame_type;

typedef enum : u8 {
  L2M_WRONG_CR_BIT = 0,
  L2M_EA_BIT_EQ_0 = 1,
  L2M_CONTROL_FIELD_ERROR = 2,
  L2M_EL_BIT_EQ_0 = 3,
  L2M_I_FRAME_LENGTH_ERR = 4,
  L2M_INCORRECT_M_BIT_ERR = 5,
  L2M_S_FRAME_ERROR = 6,
  L2M_U_FRAME_ERROR = 7,
} t_l2m_frame_error;

// Layer 1's hook for each downlink frame: the instance to send it to (0 for
// SAPI 0, 1 for SAPI 3), or 255 to drop it (another SAPI, a SACCH fill frame).
u8 l2m09_15CalcInstance(Ph_DataInd_t* pp_Frame);

// Layer 1's hook when it transmits an uplink record: starts the record's
// T200, if it has one.
void l2m08_31StartT200(Ph_DataReq_t* pp_Frame);

// ---------------------------------------------------------------- globals

extern T_l2m_based_data v_l2m_based_data[2];
// The uplink queues that l1_MainSapi0Queue and l1_Sapi3Queue point at.
extern t_RtkQueueEnv l2_fifo_sapi0, l2_fifo_sapi3;
extern T_l2m_based_data* v_l2m_InstanceUserDataPtr[2];
inline u8 l2m_InstanceId(const T_l2m_based_data* pp_Inst) { return pp_Inst == &v_l2m_based_data[1] ? 1 : 0; }
extern T_l2m_based_data* v_l2m_BasedInstDataPtr;
extern t_MsgHeader* v_l2m_FsmMsgPtr;
extern t_MsgHeader* v_l2m_DownlinkFsmMsgPtr;
extern u16 v_l2m_MemResRecReq;
extern u8 v_l2m_timer_count_occured;
extern u8 v_l2m_sapi;
extern u8 v_l2m_dest_instance;
extern t_l2m_frame_error v_l2m_error_cause;
extern bool vl_l2m_RejSentFb0;
extern u8 v_l2m_TraceUplinkMsgFifo[40];

// Fields of the received frame, set by the decoder.
struct t_l2m_RxFrame {
  const u8* frame;      // address octet
  T_channel_type chan;  // DataChanType of the PH_DATA_IND
  u8 pf;                // P/F bit
  u8 ns, nr;            // N(S), N(R)
  u8 m, l;              // M bit, L
  const u8* info;       // information field
};
extern t_l2m_RxFrame v_l2m_Rx;

// ---------------------------------------------------------------- functions

// The instance record of the handled object; every handler's first call.
T_l2m_based_data* l2m_Inst(t_RtkObject* pp_Object);


// Channel constants.
u8 l2m_N201(T_channel_type vp_Chan);
u8 l2m_N200(T_channel_type vp_Chan);
u16 l2m_T200(T_channel_type vp_Chan, u8 vp_Sapi);

// Decoding (file 9).
t_l2_frame_type l2m09_12FrameType();
t_l2_frame_type l2m09_DecodeFrame(const Ph_DataInd_t* pp_Ind, T_channel_type vp_Chan);

// Primitives to RR (file 12).
void l2m12_SendSapi(t_OperationType vp_Op);
void l2m12_SendSuspendCnf();
void l2m12_SendMdlError(u8 vp_Cause);
void l2m12_01CheckFrameError();
void l2m12_SendUnitDataInd();
// Hands a reassembled message to RR (the buffer becomes RR's).
void l2m12_SendDataInd(T_l2m_SpecificMessage* pp_Msg);

// Frames (file 10).
void l2m10_20CreateSabm(bool vp_WithInfo);
void l2m10_21CreateDisc();
void l2m10_22CreateUa();
void l2m10_24CreateDm();
void l2m10_23CreateUi(const T_l3_message* pp_Req);
void l2m10_25CreateIframe(bool vp_Resend);
void l2m10_BuildIframe(const u8* pp_Info, u8 vp_Length);
void l2m10_26CreateRRResponse();
void l2m10_32CreateRRPolling();
void l2m10_27CreateRejResponse();
void l2m10_28SendUplinkMsg(t_l2_frame_type vp_Kind);
void l2m08_27SendIframe();
void l2m08_29ResendIframe();
bool l2m10_NrValid(u8 vp_Nr);
void l2m10_Acknowledge(u8 vp_Nr);
bool l2m10_30IframeCmdEntryCheck(bool* pp_Deliver);
void l2m10_31SubstituteIframeForAck();
void l2m10_15ConcatenateMsg();
void l2m10_ResetSequence();
bool l2m10_16QueueL3Message(t_MsgHeader* pp_Msg);

// Timers (file 8).
u8 l2m08_01GetTimerCount();
u8 l2m08_FreshSlot();
void l2m08_08StopT200(u8 vp_Which);
inline u8 l2m_SlotIndex(u8 vp_Slot) { return static_cast<u8>(vp_Slot & 3); }
// Records the slot of the expiry being handled; false when it is stale.
bool l2m08_ExpiryIsCurrent(t_RtkObject* pp_Object);
void l2m08_ClearSlot(u8 vp_Slot);
void l2m08_ClearAllSlots();

// Queues (file 11).
u8 l2m11_07PutFifo(u8 vp_Fifo, t_l1_DataReqRecord* pp_Record);
void l2m11_08OverwriteFifo(u8 vp_Fifo, t_l1_DataReqRecord* pp_New, t_l1_DataReqRecord* pp_Old);
void l2m11_EmptyFifo(T_l2m_based_data* pp_Inst);
void l2m11_EmptySacch();
void l2m11_DiscardIFrames();
void l2m11_ReleaseReassembly();
void l2m11_InitInstance();

// ---------------------------------------------------------------- states

extern const t_OperationDescriptor s_l2m_IDLE[], s_l2m_EIP[], s_l2m_MFES[], s_l2m_SUSPEND[], s_l2m_RESUME[],
    s_l2m_RELEASE[];

typedef const t_OperationDescriptor* t_l2m_Next;

// Shared actions of the handlers.
bool l2m02_StoreChnMsg(bool vp_KeepN201);
void l2m02_SendUnitData();
void l2m02_LeaveRecovery();
bool l2m02_InRecovery();
bool l2m02_Retry(u8 vp_N200);
void l2m05_Suspend();
t_l2m_Next l2m05_ReleaseFromSuspension();
t_l2m_Next l2m05_MdlRelease(t_RtkObject* pp_Object);
t_l2m_Next l2m05_ResumptionStart(u16 vp_Request);
void l2m05_QueueData();

// Handlers (rows of l2m01tab.cpp).
t_l2m_Next l2m01_03OTHERWISE_EVENT(t_RtkObject* pp_Object);
t_l2m_Next l2m01_Ignore(t_RtkObject* pp_Object);
t_l2m_Next l2m02_01Connect(t_RtkObject* pp_Object);
t_l2m_Next l2m02_02Idle_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m02_03Idle_DL_ESTABLISH_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m02_04Idle_DL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m02_05UnitDataReq(t_RtkObject* pp_Object);
t_l2m_Next l2m02_06Eip_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m02_07Eip_T200(t_RtkObject* pp_Object);
t_l2m_Next l2m02_08Eip_DL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_01Mfes_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m05_02Mfes_T200(t_RtkObject* pp_Object);
t_l2m_Next l2m05_03Mfes_DL_DATA_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_04Mfes_DL_ESTABLISH_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_05Mfes_DL_SUSPEND_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_06Mfes_DL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_07Suspend_DL_SUSPEND_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_08Mfes_MDL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_09Suspend_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m05_10Suspend_DL_RESUME_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_11Suspend_DL_RECONNECT_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_12Suspend_DL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m05_13QueueDataReq(t_RtkObject* pp_Object);
t_l2m_Next l2m06_01Resume_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m06_02Resume_T200(t_RtkObject* pp_Object);
t_l2m_Next l2m06_03Release_PH_DATA_IND(t_RtkObject* pp_Object);
t_l2m_Next l2m06_04Release_DL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m06_05Release_MDL_RELEASE_REQ(t_RtkObject* pp_Object);
t_l2m_Next l2m06_06Release_T200(t_RtkObject* pp_Object);
