// Call supervisor, process SPC (45, task 14): the APPI_CALL_ interface, its
// call instances, the call identities and status lists the applications
// see, and the emergency numbers.
#pragma once

#include "spvcomi.h"
#include "upvi.h"

enum : u8 { SPC_NB_CALLS = 7, SPC_NO_INSTANCE = 255, SPC_NO_TI = 255 };
// The three sizes hang together: 3 BCD bytes hold 6 digits, and the text needs 6 characters and a
// closing zero, hence 7. Digits are stored low half first and 0xF fills unused places, so 0x11
// 0xF2 0xFF is "112" and 0x21 0x43 0x65 is "123456".
enum : u8 { SPC_NB_EMERGENCY = 6, SPC_EMERGENCY_BCD = 3, SPC_EMERGENCY_TEXT = 7 };
// Restriction commands for which only the fixed numbers count.
enum : u8 { SPC_RESTRICTION_CMD_4 = 4, SPC_RESTRICTION_CMD_8 = 8 };

// Call states (v_CallState).
enum : u8 {
  // The numeric order matters: set-up is the range 1..10, from SPC_MO_CHECK to SPC_MT_ANSWERED,
  // and SPC_ACTIVE (11) is the first state outside it. A new set-up state has to fall inside that
  // range, or spc3_45IsSetupProcessing and its users must change with it.
  SPC_IDLE = 0, SPC_MO_CHECK = 1, SPC_MO_SETUP = 2, SPC_MO_ABANDONED = 3, SPC_MO_CONFIRMED = 4,
  SPC_MO_PROCEEDING = 5, SPC_MO_ALERTED = 6, SPC_MT_SETUP = 7, SPC_MT_WAIT_CHANNEL = 8, SPC_MT_RINGING = 9,
  SPC_MT_ANSWERED = 10, SPC_ACTIVE = 11, SPC_RELEASING = 12, SPC_DEFLECTING = 13, SPC_RELEASED_ACM_UNKNOWN = 14,
  // States 14..19 lie beyond the set-up range as well, so a call in one of them does not count as
  // being set up.
  SPC_RELEASED_ACMMAX = 15, SPC_RELEASED_NO_CHARGING = 16, SPC_RELEASED_SIM_ERROR = 17, SPC_RELEASED_SWITCH_OFF = 18,
  SPC_RELEASED_SWITCH_OFF_BUT_EMERGENCY = 19,
};
enum : u8 { SPC_NOT_HELD = 0, SPC_HOLD_REQUESTED = 1, SPC_HELD = 2, SPC_RETRIEVE_REQUESTED = 3 };
enum : u8 { SPC_NOT_MPTY = 0, SPC_MPTY_BUILD = 1, SPC_IN_MPTY = 2, SPC_MPTY_SPLIT = 3 };

// Status list entries (spc2_93SetCallIdListStatus).
enum : u8 {
  SPC_STATUS_NONE = 0, SPC_STATUS_INCOMING = 1, SPC_STATUS_ACTIVE = 2, SPC_STATUS_HELD = 4, SPC_STATUS_MPTY = 8,
  SPC_STATUS_PENDING = 16, SPC_STATUS_LINE2 = 0x80,
};

// A call instance: allocated from the kernel pool while the call exists.
typedef struct st_spc_Call {
  u32 v_Cost;
  t_upv_RcvObject s_TransmitProcessInfo;
  t_upv_RcvObject s_CallSetupProcessInfo;
  // Untyped here, so users must cast it and must agree on the type; the compiler cannot catch a
  // mismatch.
  void* p_Aoc;
  // Empty is SPC_NO_TI (255) here, whereas v_CallId next to it uses 0, so clearing the block to
  // zero does not leave this field empty.
  u8 v_Ti;
  u8 v_CallId;  // 1..7, 0 = not assigned
  u8 v_CallState;
  u8 v_HoldState;
  u8 v_MptyState;
  // The flags from here to v_LineId add up to 8 bits (five single ones, two for v_AocState, one
  // for v_LineId). A further flag would need a second byte.
  u8 v_AssignmentType : 1;
  u8 v_ChannelAssigned : 1;
  u8 v_SpeechCall : 1;
  u8 v_EmergencyCall : 1;
  u8 v_CallConnected : 1;
  // Two bits hold 0..3; a larger value loses its upper bits when stored, so 4 would read back as
  // 0.
  u8 v_AocState : 2;
  // One bit: any even number stored here reads back as 0, so callers must reduce the line to 0 or
  // 1 first.
  u8 v_LineId : 1;
  u8 v_DisconnectCause;
} t_spc_Call;

// Process indicators: the first word from its most significant bit, then
// the pending multiparty operation (255: none).
typedef struct st_spc_Indicators {
  // The widths sum to 16. Counted from the top, this flag is 0x8000, v_AocConfiguration 0x3000 and
  // v_SwapStatus 0x0070. C++ leaves the order of bit-fields to the compiler, so use the names and
  // do not rely on such masks in a raw word.
  u16 v_CallServicesInit : 1;
  u16 v_AocAvailableInSim : 1;
  u16 v_AocConfiguration : 2;
  u16 v_SimReadAcmErrorStatus : 1;
  u16 v_SimReadAcmMaxErrorStatus : 1;
  u16 v_SimIncreaseErrorStatus : 1;
  u16 v_SimIncreaseAllowed : 1;
  u16 v_SwapIndicator : 1;
  u16 v_SwapStatus : 3;
  u16 v_EctIndicator : 1;
  // Fills the word to 16 bits; a new flag should take its width from here so that v_MptyIndicator
  // keeps its offset.
  u16 v_Spare : 3;
  // Zero is not the idle value, so after the structure is cleared this byte must still be set to
  // SPC_NO_MPTY_OPERATION.
  u8 v_MptyIndicator;
} t_spc_Indicators;
// The operation codes below run from 117 to 126, so 255 cannot be mistaken for one of them.
enum : u8 { SPC_NO_MPTY_OPERATION = 255 };

// Indexed by instance 0..6, never by call identity. Compare a looked-up index with SPC_NO_INSTANCE
// before using it: 255 would reach far past the seven entries.
extern t_spc_Call* p_spc_Call[SPC_NB_CALLS];
extern t_spc_Indicators s_spc_Indicators;
// The process's data as at its start.
void spc0_ResetData();
// Emergency numbers in BCD, first byte 0xFF = empty: entry 0 is "112",
// entries 1..5 come from EF ECC.
extern u8 a_spc_EmergencyNumber[SPC_NB_EMERGENCY][SPC_EMERGENCY_BCD];

// A full six-digit number takes all seven characters, the last being the closing zero. Readers may
// treat each entry as a C string, so whoever fills one must leave room for that zero.
typedef struct st_spc_EmergencyNumber {
  char a_EmergencyNumber[SPC_EMERGENCY_TEXT];
} t_spc_EmergencyNumber;

// The number counts as an emergency number for this requester and
// restriction command.
bool spc3_09CheckEmergencyNumber(u8 vp_Process, const t_upv_PhoneNumber* pp_Number, u8 vp_RestrictionCmd);
// EF ECC's first five whole entries into entries 1..5 in order, "112"
// skipped (entry 0 holds it); the entries left are empty.
void spc_StoreEcc(const u8* pp_Data, u16 vp_Length);
// The emergency numbers as text, "999" added when absent and a slot is free.
void spc3_08GetEmergencyNumbers(t_spc_EmergencyNumber pp_List[SPC_NB_EMERGENCY]);

// Instances: the lowest free one initialised (SPC_NO_INSTANCE when all
// seven are used, or no block is free), and its deletion.
u8 spc3_43CreateInstance();
// The call's block ends with the instance, so take what a final message still needs, such as the
// call identity and cause, before this call, and keep no pointer to the block after it.
void spc3_49KillInstance(u8 vp_Instance);
// The lowest call identity 1..7 no instance uses (0: none).
u8 spc3_41AssignCallId();
// The instance of a call identity, or SPC_NO_INSTANCE.
u8 spc3_40GetInstanceOfCallId(u8 vp_CallId);
// A call in set-up (states 1..10), and any instance in set-up.
bool spc3_45IsSetupProcessing(u8 vp_Instance);
// Looks across the instances, while spc3_45IsSetupProcessing judges just the one it is given.
bool spc3_46CallSetupInProgress();
// One byte per call identity 1..7.
void spc2_93SetCallIdListStatus(u8 pp_List[SPC_NB_CALLS]);

// ---------------------------------------------------------------- APPI_CALL_ interface

enum : t_OperationType {
  // The low three bits give the kind of message: 0 request, 1 confirmation, 2 error, 3 indication,
  // 4 response, 5 rejection. For example 0x2D80, 0x2D81 and 0x2D82 are one request and its two
  // outcomes, and 0x2DBB to 0x2DBD are the set-up indication with its two replies. Keep new codes
  // to this pattern.
  APPI_CALL_MO_SETUP_REQ = 0x2D80, APPI_CALL_MO_SETUP_CNF = 0x2D81, APPI_CALL_MO_SETUP_ERR = 0x2D82,
  APPI_CALL_SETUP_RSP = 0x2DBC, APPI_CALL_SETUP_RJT = 0x2DBD, APPI_CALL_SETUP_IND = 0x2DBB,
  APPI_CALL_ANSWER_REQ = 0x2D00, APPI_CALL_ANSWER_CNF = 0x2D01, APPI_CALL_ANSWER_ERR = 0x2D02,
  APPI_CALL_HOLD_REQ = 0x2D58, APPI_CALL_HOLD_CNF = 0x2D59, APPI_CALL_HOLD_ERR = 0x2D5A,
  APPI_CALL_RETRIEVE_REQ = 0x2DA0, APPI_CALL_RETRIEVE_CNF = 0x2DA1, APPI_CALL_RETRIEVE_ERR = 0x2DA2,
  APPI_CALL_SWAP_REQ = 0x2DC8, APPI_CALL_SWAP_CNF = 0x2DC9, APPI_CALL_SWAP_ERR = 0x2DCA,
  APPI_CALL_MPTY_REQ = 0x2D88, APPI_CALL_MPTY_CNF = 0x2D89, APPI_CALL_MPTY_ERR = 0x2D8A,
  APPI_CALL_ECT_REQ = 0x2D48, APPI_CALL_ECT_CNF = 0x2D49, APPI_CALL_ECT_ERR = 0x2D4A, APPI_CALL_ECT_IND = 0x2D4B,
  APPI_CALL_DTMF_REQ = 0x2D40, APPI_CALL_DTMF_SEND_REQ = 0x7A18,
  APPI_CALL_DISCONNECT_REQ = 0x2D38, APPI_CALL_DISCONNECT_CNF = 0x2D39, APPI_CALL_DISCONNECT_ERR = 0x2D3A,
  APPI_CALL_CHECK_EMERGENCY_REQ = 0x7300, APPI_CALL_CHECK_EMERGENCY_CNF = 0x7301,
  APPI_CALL_EMERGENCY_NUMBERS_REQ = 0x7308, APPI_CALL_EMERGENCY_NUMBERS_CNF = 0x7309,
  APPI_CALL_STATUS_REQ = 0x2DC0, APPI_CALL_STATUS_CNF = 0x2DC1,
  APPI_CALL_SERVICES_REQ = 0x2DB0, APPI_CALL_SERVICES_CNF = 0x2DB1, APPI_CALL_SERVICES_IND = 0x2DB3,
  APPI_CALL_READ_REQ = 0x2D98, APPI_CALL_READ_CNF = 0x2D99, APPI_CALL_READ_ERR = 0x2D9A,
  APPI_CALL_SAVE_REQ = 0x2DA8, APPI_CALL_SAVE_CNF = 0x2DA9, APPI_CALL_SAVE_ERR = 0x2DAA,
  APPI_CALL_MO_PROGRESS_IND = 0x2D6B, APPI_CALL_MO_PROCEED_IND = 0x2D7B, APPI_CALL_MO_ALERT_IND = 0x2D63,
  APPI_CALL_MO_CONNECT_IND = 0x2D73, APPI_CALL_BC_ACCEPT_IND = 0x2D0B, APPI_CALL_BC_REJECT_IND = 0x2D13,
  APPI_CALL_USER_ALERT_IND = 0x2DDB, APPI_CALL_ASYNC_DISCONNECT_IND = 0x2DF3,
  APPI_CALL_NOTIFICATION_IND = 0x2D93, APPI_CALL_CUG_INFO_IND = 0x2D33, APPI_CALL_COST_IND = 0x2D2B,
  APPI_CALL_COST_ALERT_IND = 0x7313, APPI_CALL_COM_START_IND = 0x2DE3, APPI_CALL_COM_END_IND = 0x2DEB,
  APPI_CALL_DTMF_SEND_FINISH_IND = 0x7A03, APPI_CALL_CONNECT_NOTIFICATION_IND = 0x7A0B,
  APPI_CALL_DISCONNECT_NOTIFICATION_IND = 0x7A13, APPI_CALL_MT_SETUP_NOTIFICATION_IND = 0x7A23,
};

// Causes with select 16 (the supervisor's own).
enum : u8 { SPC_SELECT_OWN = 16, SPC_SELECT_SIM = 71, SPC_SELECT_CC = 67 };
// These numbers mean something only together with SPC_SELECT_OWN in the select byte; under another
// select the same number belongs to a different set of causes, so always pass and compare the
// pair.
enum : u8 {
  SPC_CAUSE_NOT_POSSIBLE = 6, SPC_CAUSE_NO_EMERGENCY = 9, SPC_CAUSE_NO_INSTANCE = 20, SPC_CAUSE_ACMMAX = 21,
  SPC_CAUSE_ACM_UNKNOWN = 22, SPC_CAUSE_NO_CHARGING = 23, SPC_CAUSE_SWITCH_OFF = 24, SPC_CAUSE_UNKNOWN_ID = 25,
  SPC_CAUSE_BUSY = 33,
};
// Multiparty and transfer operation codes.
enum : u8 { SPC_OP_SPLIT = 121, SPC_OP_RETRIEVE_MPTY = 122, SPC_OP_HOLD_MPTY = 123, SPC_OP_BUILD_MPTY = 124,
            // The codes are the supplementary-service operation codes of GSM 04.80, not free
            // choices, so they must not be renumbered.
            SPC_OP_DEFLECT = 117, SPC_OP_ECT = 126 };

// Two elements of fixed room, each with its own length byte: 1 + 1 + 13 + 1 + 13 + 1 = 30 bytes.
// The second length stays at offset 15 however short the first element is.
typedef struct st_spc_LlcList {
  u8 v_RepeatIndicator;
  u8 v_Llc1Length;
  // The length byte can say up to 255 but there is room for 13, so a copy must be limited to 13.
  u8 a_Llc1Contents[13];
  u8 v_Llc2Length;
  u8 a_Llc2Contents[13];
  u8 v_Gap;
} t_spc_LlcList;

// Same scheme as the list above with 3-byte contents: 10 bytes in all, the second length at offset
// 5.
typedef struct st_spc_HlcList {
  u8 v_RepeatIndicator;
  u8 v_Hlc1Length;
  u8 a_Hlc1Contents[3];
  u8 v_Hlc2Length;
  u8 a_Hlc2Contents[3];
  u8 v_Gap;
} t_spc_HlcList;

// 0x60 presentation bits of octet 3a; 255 = no number.
typedef struct st_spc_PresentationPhoneNumber {
  // Masking with 0x60 can give only 0x00, 0x20, 0x40 or 0x60, so 255 stays free as the sign for no
  // number. An octet 0xA0 gives 0x20, presentation restricted.
  u8 v_PresentationIndicator;
  u8 v_Gap;
  t_upv_PhoneNumber s_PhoneNumber;
} t_spc_PresentationPhoneNumber;

typedef struct st_spc_LongPresentationPhoneNumber {
  u8 v_PresentationIndicator;
  u8 v_Gap;
  t_upv_LongPhoneNumber s_PhoneNumber;
} t_spc_LongPresentationPhoneNumber;

typedef struct st_spc_AppiMoSetupReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RepeatCallAttemptNumber;
  u8 v_RestrictionCmd;
  u8 v_CallType;
  u8 v_ClirSelect;
  // The confirmation and APPI_CALL_DTMF_SEND_REQ have buffers of the same 43 characters; resize
  // them together, or a copy between them is cut or overruns.
  char a_DtmfBuffer[43];
  t_upv_PhoneNumber s_CalledNumber;
  t_upv_BcList s_BcList;
  t_spc_LlcList s_LlcList;
  t_spc_HlcList s_HlcList;
  // Index 0 is not "none", so a request built from zeroed memory must set 0xFFFF explicitly when
  // no group is wanted.
  u16 v_CugIndex;  // 0xFFFF: none
  u8 v_CugSuppressIndication;
  u8 v_ALSLineId;  // 1: line 2
} t_spc_AppiMoSetupReq;

typedef struct st_spc_AppiMoSetupCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_CallType;
  u8 v_EmergencyStatus;
  char a_DtmfBuffer[43];
  t_upv_PhoneNumber s_CalledNumber;
  t_upv_BcList s_BcList;
  u8 v_ALSLineId;
} t_spc_AppiMoSetupCnf;

// Both members share the same bytes and nothing in the union tells which was written. The receiver
// depends on v_RestrictionType in the message around it, so set both together.
typedef union un_upv_AppiRestrictionData {
  t_upv_AppiCallRestriction s_CallRestriction;
  t_upv_AppiSsRestriction s_SsRestriction;
} t_upv_AppiRestrictionData;

typedef struct st_spc_AppiMoSetupErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CallId;
  u8 v_CallType;
  u8 v_RestrictionType;  // 0 call, 1 service string, 2 USSD
  t_upv_AppiRestrictionData u_RestrictionData;
  t_upv_AlphaId s_AlphaId;
} t_spc_AppiMoSetupErr;

typedef struct st_spc_AppiCallId {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
} t_spc_AppiCallId;  // answer, hold, retrieve, alerting and progress bodies

typedef struct st_spc_AppiSetupRsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_CallType;
  t_upv_BcList s_BcList;
  u8 v_ALSLineId;
} t_spc_AppiSetupRsp;

typedef struct st_spc_AppiSetupRjt {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CallId;
  u8 v_CallType;
} t_spc_AppiSetupRjt;
// An alias, not a copy: a field added to the set-up rejection also changes this indication's
// layout.
typedef t_spc_AppiSetupRjt t_spc_AppiBcRejectInd;

typedef struct st_spc_AppiMptyReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  // Takes the SPC_OP_ multiparty codes, 121 to 124.
  u8 v_MptyOperation;
} t_spc_AppiMptyReq;

typedef struct st_spc_AppiDtmfReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TransmitType;  // 0 stop, 1 start, 2 start and stop
  char v_Digit;
} t_spc_AppiDtmfReq;

typedef struct st_spc_AppiDtmfSendReq {
  t_upv_AppiMsgHeader s_Header;
  char a_DtmfBuffer[43];
} t_spc_AppiDtmfSendReq;

typedef struct st_spc_AppiDisconnectReq {
  t_upv_AppiMsgHeader s_Header;
  // Zero is free for this use because assigned identities start at 1.
  u8 v_CallId;  // 0: the set-up in progress
  u8 v_DisconnectType;
  t_upv_PhoneNumber s_DeflectedToNumber;
} t_spc_AppiDisconnectReq;

typedef struct st_spc_AppiCheckEmergencyReq {
  t_upv_AppiMsgHeader s_Header;
  t_upv_PhoneNumber s_CalledNumber;
  u8 v_RestrictionCmd;
} t_spc_AppiCheckEmergencyReq;

typedef struct st_spc_AppiCheckEmergencyCnf {
  t_upv_AppiMsgHeader s_Header;
  t_upv_PhoneNumber s_CalledNumber;
  u8 v_EmergencyStatus;
} t_spc_AppiCheckEmergencyCnf;

// The list has the type and size that spc3_08GetEmergencyNumbers fills (6 entries of 7
// characters), so it can be written straight into the message.
typedef struct st_spc_AppiEmergencyNumbersCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spc_EmergencyNumber a_EmergencyNumbersList[SPC_NB_EMERGENCY];
} t_spc_AppiEmergencyNumbersCnf;

typedef struct st_spc_AppiReadReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ElementId;  // 0 ACM, 1 ACMmax
} t_spc_AppiReadReq;

typedef struct st_spc_AppiSaveReq {
  t_upv_AppiMsgHeader s_Header;
  u32 v_ElementValue;
  u8 v_ElementId;
} t_spc_AppiSaveReq;
// Saving and the answer to reading share one layout, with the value ahead of the element it
// belongs to.
typedef t_spc_AppiSaveReq t_spc_AppiReadCnf;

typedef struct st_spc_AppiElementErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_ElementId;
} t_spc_AppiElementErr;

typedef struct st_spc_AppiMoProceedInd {
  t_upv_AppiMsgHeader s_Header;
  t_upv_BcList s_BcList;
  u8 v_CallId;
} t_spc_AppiMoProceedInd;

typedef struct st_spc_AppiMoConnectInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  t_spc_PresentationPhoneNumber s_ConnectedNumber;
} t_spc_AppiMoConnectInd;

typedef struct st_spc_AppiSetupInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_CallType;
  u8 v_LineId;  // 0 speech on line 1, 1 not speech, 2 line 2
  t_upv_BcList s_BcList;
  t_spc_PresentationPhoneNumber s_CallingNumber;
  t_upv_PhoneNumber s_CalledNumber;
  t_upv_PhoneNumber s_RedirectingNumber;
  t_spc_LlcList s_LlcList;
  t_spc_HlcList s_HlcList;
  u8 v_ALSLineId;
} t_spc_AppiSetupInd;

typedef struct st_spc_AppiBcAcceptInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_CallType;
  t_upv_BcList s_BcList;
} t_spc_AppiBcAcceptInd;

typedef struct st_spc_AppiUserAlertInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_CallType;
} t_spc_AppiUserAlertInd;

typedef struct st_spc_AppiCallCnf {
  t_upv_AppiMsgHeader s_Header;
  // Entry 0 belongs to identity 1, so identity 3 is found at index 2; v_CallId itself must not be
  // used as the index.
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_CallId;
} t_spc_AppiCallCnf;

// The two cause bytes come before the status list, so the list lies two bytes further on than in
// the confirmation and the two layouts cannot be read through one another.
typedef struct st_spc_AppiCallErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_CallId;
} t_spc_AppiCallErr;

typedef struct st_spc_AppiDisconnectCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_CallId;
  // Select and cause are a pair here too: the cause can be read only with its select.
  u8 v_CallDeflectionCauseSelect;
  u8 v_CallDeflectionCause;
} t_spc_AppiDisconnectCnf;

typedef struct st_spc_AppiAsyncDisconnectInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_CallId;
  u8 v_MaxNumberOfCallRepeatAttempts;
  u8 v_RepeatCallAttemptWaitingTime;  // seconds
} t_spc_AppiAsyncDisconnectInd;

typedef struct st_spc_AppiStatusList {
  t_upv_AppiMsgHeader s_Header;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
} t_spc_AppiStatusList;  // SWAP_CNF, STATUS_CNF

typedef struct st_spc_AppiSwapErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
} t_spc_AppiSwapErr;

typedef struct st_spc_AppiMptyCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_MptyOperation;
} t_spc_AppiMptyCnf;

typedef struct st_spc_AppiMptyErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_CallIdListStatus[SPC_NB_CALLS];
  u8 v_MptyOperation;
} t_spc_AppiMptyErr;

typedef struct st_spc_AppiCausePair {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_spc_AppiCausePair;  // ECT_ERR, COM_END_IND

typedef struct st_spc_AppiEctInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_PartyState;
  // Uses the long number type, unlike the other indications with a presentation byte, so the two
  // number structures are not interchangeable.
  t_spc_LongPresentationPhoneNumber s_PartyNumber;
} t_spc_AppiEctInd;

typedef struct st_spc_AppiNotificationInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CallId;
  u8 v_NotificationId;
} t_spc_AppiNotificationInd;

typedef struct st_spc_AppiCugInfoInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CugIndex;
  u8 v_CallId;
} t_spc_AppiCugInfoInd;

// The three 32-bit amounts stand before the one-byte identity, which avoids padding between them.
typedef struct st_spc_AppiCostInd {
  t_upv_AppiMsgHeader s_Header;
  u32 v_CallCost;
  u32 v_AccumulatedCallMeter;
  u32 v_AccumulatedCallMeterMax;
  u8 v_CallId;
} t_spc_AppiCostInd;

typedef struct st_spc_AppiCostAlertInd {
  t_upv_AppiMsgHeader s_Header;
  u32 v_RemainingTime;
} t_spc_AppiCostAlertInd;

typedef struct st_spc_AppiServicesCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;  // 2
  bool v_AocAvailableInSim;
  u8 a_AccConditions[4];
} t_spc_AppiServicesCnf;

typedef struct st_spc_AppiStkCause {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TransactionId;
  u8 v_CauseSelect;
  u8 v_Cause;
  // The DTMF finish indication shares this structure but gives this byte no meaning, so its
  // receiver should not read it.
  u8 v_DisconnectionSource;  // disconnect notification only: 1 network
} t_spc_AppiStkCause;  // DTMF_SEND_FINISH_IND, DISCONNECT_NOTIFICATION_IND

typedef struct st_spc_AppiStkTi {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TransactionId;
} t_spc_AppiStkTi;  // CONNECT_NOTIFICATION_IND

typedef struct st_spc_AppiMtSetupNotificationInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TransactionId;
  t_spc_PresentationPhoneNumber s_CallingNumber;
} t_spc_AppiMtSetupNotificationInd;

// The process's initial state (the kernel's task table) and its start.
extern const t_OperationDescriptor a_spc_Init[];
// The fuzz target shows the order of a start: the kernel is set up with a_spc_Init, semaphore 39
// is created and the SIM files are offered, and only then is this called, before any message is
// sent to the process.
void spc0_0Init();
