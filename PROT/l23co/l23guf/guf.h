// Layer-3 common library: the CAPI parameter-list coder shared by the
// supervisors and the stack, and the mobile station's own parameters
// (IMEI, classmarks, bands, codec switches, home PLMN) for RR, MM and GMM.
// Plain functions over the caller's data, run in the caller's task.
#pragma once

#include "rtkproc.h"

// ---------------------------------------------------------------- CAPI

// Interfaces: index, and the high byte of their operation types.
enum : u8 { CAPI_CALL = 0, CAPI_REG = 1, CAPI_SMS = 2, CAPI_SS = 3, CAPI_RMI = 4, NUMBER_OF_CAPI_INTERFACE = 5 };
extern const u8 a_guf_CapiInterfaceId[NUMBER_OF_CAPI_INTERFACE];  // 0x16, 0x10, 0x18, 0x17, 0x03
extern const u8 a_guf_MaxNbMsg[NUMBER_OF_CAPI_INTERFACE];         // 27, 15, 6, 5, 10

enum : t_OperationType {
  CAPI_CALL_ALERT_REQ = 0x1600, CAPI_CALL_SETUP_REQ = 0x1610, CAPI_CALL_SETUP_EMERGENCY_REQ = 0x1618,
  CAPI_CALL_SETUP_CNF = 0x1611, CAPI_CALL_SETUP_IND = 0x1613, CAPI_CALL_CONNECT_RSP = 0x1634,
  CAPI_CALL_CONNECT_ACTIVE_IND = 0x163B, CAPI_CALL_DISCONNECT_REQ = 0x1640, CAPI_CALL_DISCONNECT_CNF = 0x1641,
  CAPI_CALL_DISCONNECT_IND = 0x1643, CAPI_CALL_DTMF_START_REQ = 0x1648, CAPI_CALL_DTMF_STOP_REQ = 0x1650,
  CAPI_CALL_DTMF_SEND_REQ = 0x1658, CAPI_CALL_DTMF_SEND_FINISH_IND = 0x1663, CAPI_CALL_HOLD_REQ = 0x1668,
  CAPI_CALL_HOLD_CNF = 0x1669, CAPI_CALL_INFO_REQ = 0x1670, CAPI_CALL_INFO_IND = 0x1673,
  CAPI_CALL_LISTEN_REQ = 0x1678, CAPI_CALL_CDUR_RESUME_IND = 0x1693, CAPI_CALL_RETRIEVE_REQ = 0x1680,
  CAPI_CALL_RETRIEVE_CNF = 0x1681, CAPI_CALL_SETUP_RSP = 0x1614, CAPI_CALL_CDUR_SUSPEND_IND = 0x168B,

  CAPI_REG_AVAIL_PLMN_REQ = 0x1000, CAPI_REG_AVAIL_PLMN_CNF = 0x1001, CAPI_REG_UPD_SEL_PLMN_REQ = 0x1020,
  CAPI_REG_DEREGISTRATION_REQ = 0x1008, CAPI_REG_DEREGISTRATION_CNF = 0x1009,
  CAPI_REG_REGISTRATION_REQ = 0x1010, CAPI_REG_SET_PLMN_MODE_REQ = 0x1018,
  CAPI_REG_SET_PLMN_MODE_CNF = 0x1019, CAPI_REG_START_IND = 0x102B, CAPI_REG_STATE_IND = 0x1033,
  CAPI_REG_AVAIL_PLMN_ABORT_REQ = 0x1038, CAPI_REG_SIM_ERROR_IND = 0x1043,
  CAPI_REG_SIM_REFRESH_PARTIAL_REQ = 0x1058, CAPI_REG_HPLMN_STATE_IND = 0x1063,
  CAPI_REG_SIM_REFRESH_REQ = 0x1048, CAPI_REG_GO_BACK_LAST_PLMN_REQ = 0x1050,

  CAPI_SMS_TRANSMIT_REQ = 0x1800, CAPI_SMS_TRANSMIT_CNF = 0x1801, CAPI_SMS_RECEIVE_IND = 0x180B,
  CAPI_SMS_RECEIVE_RSP = 0x180C, CAPI_SMS_MEMORY_AVAIL_REQ = 0x1810, CAPI_SMS_MEMORY_AVAIL_CNF = 0x1811,

  CAPI_SS_CLEAR_REQ = 0x1708, CAPI_SS_FACILITY_REQ = 0x1700, CAPI_SS_FACILITY_CNF = 0x1701,
  CAPI_SS_FACILITY_IND = 0x1703, CAPI_SS_FACILITY_RSP = 0x1704, CAPI_SS_FACILITY_COMPLETE_IND = 0x1713,

  CAPI_RMI_FIELD_STRENGTH_IND = 0x0303, CAPI_RMI_SMSCB_LISTEN_REQ = 0x0308,
  CAPI_RMI_SMSCB_RESEND_PAGES_REQ = 0x0310, CAPI_RMI_SMSCB_DATA_IND = 0x031B,
  CAPI_RMI_NET_MEASURE_INF_REQ = 0x0320, CAPI_RMI_NET_MEASURE_INF_CNF = 0x0321,
  CAPI_RMI_TIMING_ADVANCE_REQ = 0x0328, CAPI_RMI_TIMING_ADVANCE_CNF = 0x0329,
  CAPI_RMI_NMO_CHANGE_IND = 0x033B, CAPI_RMI_CIPHER_IND = 0x0333,
};

// Parameter kinds (2 bits each in the description tables).
enum : u8 { CAPI_KIND_U8 = 0, CAPI_KIND_U16 = 1, CAPI_KIND_U32 = 2, CAPI_KIND_VAR = 3 };
enum : u8 { CAPI_VAR_ABSENT = 0, CAPI_VAR_LONG = 255 };  // length byte values
enum : u8 { CAPI_MAX_PARAMETERS = 15 };

// Cause selectors of the cause pair.
enum : u8 {
  CAPI_CAUSE_NONE = 0, CAPI_CAUSE_LOCAL = 0x41, CAPI_CAUSE_MM = 0x42, CAPI_CAUSE_CC = 0x43,
  CAPI_CAUSE_RP = 0x45, CAPI_CAUSE_CP = 0x46, CAPI_CAUSE_NETWORK = 0x49,
};

// One byte of a TypeField table: four 2-bit kinds, the first in bits 7-6.
typedef u8 t_CapiMessageDecode;

// Decoder output: where each parameter lies in the message (a variable
// parameter at its length byte; null when absent) and how many there are.
typedef struct st_capi_decode_table {
  const u8* a_ParamLocateTable[CAPI_MAX_PARAMETERS];
  u16 v_MsgDecodeLen;
} T_capi_decode_table;

// Per-interface description tables, indexed by interface.
extern const u16* const a_guf_CheckCapiMsg[NUMBER_OF_CAPI_INTERFACE];                // EventId
extern const u8* const a_guf_CapiMsgOffsetLookup[NUMBER_OF_CAPI_INTERFACE];          // CapiMsg
extern const t_CapiMessageDecode* const a_guf_CapiMessageDecode[NUMBER_OF_CAPI_INTERFACE];  // TypeField
// Operation types described per interface (a_guf_MaxNbMsg of them decode).
extern const u8 a_guf_NbDescribedMsg[NUMBER_OF_CAPI_INTERFACE];

// Finds the interface (op >> 8) and the message number of op among its
// decodable messages.
bool guf3_2CapiGetEvent(t_OperationType vp_Op, u8* pp_MsgIndex, u8* pp_IfIndex);
// Locates the parameters of a received CAPI message. False, with the table
// left as it was, for an operation type outside the decodable ones (level 1
// 0x2C030101) or a list that runs past the message's v_Length (level 2
// 0x2C030102).
bool guf3_1CapiDecodeMsg(t_OperationType vp_Op, const t_MsgHeader* pp_Msg, T_capi_decode_table* pp_Table);
// Parameter n, or null when n is beyond the list or the parameter is absent.
const u8* guf3_3CapiGetParameter(u16 vp_N, const T_capi_decode_table* pp_Table);
// Size of variable parameter n with its length bytes (L + 1, or N + 3 for
// a 16-bit length); 0 when absent.
u16 guf3_4CapiGetParameterLen(u16 vp_N, const T_capi_decode_table* pp_Table);

// ---------------------------------------------------------------- MS parameters

// PLMN in the 04.08 layout: mcc[0] = MCC2 << 4 | MCC1, mcc[1] = MNC3 << 4 |
// MCC3 (MNC3 0xF for a two-digit MNC), mnc = MNC2 << 4 | MNC1.
typedef struct st_plmn_selected {
  u8 mcc[2];
  u8 mnc;
} T_plmn_selected;

extern T_plmn_selected s_guf_HomePlmn;
extern T_plmn_selected s_guf_ActingHplmn;  // valid when no byte is 0xFF

// RR's bands, written by RR and read by the library, MM and GMM; they
// live here, below RR.
extern u8 v_rrm_BandIndicator;  // 0: ARFCNs 512-810 are DCS 1800, 1: PCS 1900
extern u8 v_rrm_FreqBandInUse;  // band code of the camped cell

// Band codes of RR (v_rrm_FreqBandInUse).
enum : u8 { GUF_BAND_PGSM = 1, GUF_BAND_EGSM = 2, GUF_BAND_DCS = 4, GUF_BAND_PCS = 8, GUF_BAND_850 = 16 };
// guf5_7ReadBandCapability bits.
enum : u8 { GUF_CAP_DCS = 0x01, GUF_CAP_PGSM = 0x02, GUF_CAP_EGSM = 0x04, GUF_CAP_PCS = 0x08, GUF_CAP_850 = 0x10 };
enum : u8 { GUF_IMEISV = 3 };
enum : u8 { GUF_CLASSMARK3_SIZE = 14 };

// Mobile identity as LV: the IMEISV for type 3, else the IMEI.
void guf5_1ReadImei(u8* pp_Out, u8 vp_Type);
void guf5_2ReadClassmark1(u8* pp_Out, u8 vp_Band);
// LV: length 3 and the three octets.
void guf5_3ReadClassmark2(u8* pp_Out, u8 vp_Band);
// TLV (IEI 0x20) into a 14-byte buffer.
void guf5_6ReadClassmark3(u8* pp_Out);
u8 guf5_7ReadBandCapability();
bool guf5_8GetEfrState();
u8 guf5_9GetHrState();
u8 guf5_10GetHrPriority();
u8 guf5_11GetPlmnSlowDisplay();
u8 guf5_12GetAmrState();
// Band in use as reported to the supervisors (0 to 3).
u8 guf5_10GetCurrentFreqBand();
// Home PLMN from the IMSI (mobile-identity layout), or the acting HPLMN.
void guf5_5StHomePlmn(const u8* pp_Imsi, T_plmn_selected* pp_Out);
void guf5_19SetActingHplmn(const T_plmn_selected* pp_Plmn);
bool guf5_4HomePlmn(const T_plmn_selected* pp_Plmn);
// a: the network's PLMN, b: the stored one.
bool guf5_20IsSamePlmn(const T_plmn_selected* pp_A, const T_plmn_selected* pp_B);
bool guf5_13CmpPlmn(const T_plmn_selected* pp_A, const T_plmn_selected* pp_B);
// ORs the low nbits (1..32) of value into buf at bit pos (bit 0 = top bit
// of byte 0); pos + nbits, or 0 without writing past size bytes.
s32 guf5_12Put1to32Bits(u8* pp_Buf, u32 vp_Pos, u32 vp_Value, u32 vp_NbBits, u32 vp_Size);

// ---------------------------------------------------------------- layer-3 decoder

// Checks a downlink CC (PD 3), SS (11) or MM (5) message in place against
// its description: removes incorrect or unrecognised optional IEs, records
// where each known IE lies and gives a verdict. The state is global; one
// message is decoded at a time (tasks 7 and 9 only).

// IE formats (bits 0-2 of v_PresFormat) and presence (bits 3-4).
enum : u8 { GUF_V = 1, GUF_LV = 3, GUF_T = 4, GUF_TV = 5, GUF_TLV = 7, GUF_FORMAT_MASK = 0x07 };
enum : u8 { GUF_M = 0x00, GUF_O = 0x08, GUF_R = 0x10, GUF_PRESENCE_MASK = 0x18 };
// Evaluators of a_guf_CheckIeFunc.
enum : u8 {
  F_NO_CHECK, F_CC_BC, F_CC_CAUSE, F_CC_CSTATE, F_CC_CDNBR, F_CC_CGNBR, F_CC_SUBADD, F_CC_LLC, F_CC_KEYFAC,
  F_CC_HLC, F_CC_NOTIF, F_CC_PROGR, F_CC_SIGNAL, F_CC_UUS, F_CC_REPIND, F_CC_CONLEV, F_MM_MIDENT, F_MM_ITYPE,
  F_MM_CKSN, GUF_NB_CHECK_FUNC
};
// Verdicts.
enum : u8 { GUF_MSG_OK = 0, GUF_MSG_OPTIONAL_REMOVED = 1, GUF_MSG_MANDATORY_ERROR = 2, GUF_MSG_REPEAT_ERROR = 3 };
enum : u8 { GUF_NB_MSG_TYPES = 37, GUF_NB_IE_DESCRIPTIONS = 85, GUF_NB_IE_SLOTS = 23, GUF_NONE = 255 };
enum : u8 { GUF_CC_SLOTS = 23, GUF_SS_SLOTS = 3, GUF_MM_SLOTS = 8 };

typedef struct st_guf_MSG_Info {
  u8 v_MsgType;
  u8 v_StartParam;  // first and last row in a_guf_MessageContent; 255: no IE
  u8 v_EndParam;
  u8 v_Pad;
} T_guf_MSG_Info;

typedef struct st_guf_IEI_Info {
  u8 v_IEI;  // type-1 IEs: the IEI nibble; MM V fields: pseudo-IEI 0xF0-0xF4
  u8 v_PresFormat;
  u8 v_Length;  // half-octets; 0: from the length octet
  u8 v_Function;
} T_guf_IEI_Info;

// Octet offsets from the PD octet; for V and LV IEs the octet before the IE.
typedef struct st_guf_IeOffsetRep {
  u8 v_IE_repeat_ind;
  u8 v_IE_offset;
  u8 v_IE_repeat;
} T_guf_IeOffsetRep;

// An evaluator: 1 when the IE content is incorrect.
typedef u8 (*t_guf_CheckIeFunc)(const u8* pp_Ie);

extern const T_guf_MSG_Info a_guf_MessageType[GUF_NB_MSG_TYPES];
extern const T_guf_IEI_Info a_guf_MessageContent[GUF_NB_IE_DESCRIPTIONS];
extern const u8 a_guf_cm_MMCC_IEI_loc_lookup_table[GUF_CC_SLOTS];
extern const u8 a_guf_sse_MMSS_IEI_loc_lookup_table[GUF_SS_SLOTS];
extern const u8 a_guf_mma_MM_IEI_loc_lookup_table[GUF_MM_SLOTS];
extern const t_guf_CheckIeFunc a_guf_CheckIeFunc[GUF_NB_CHECK_FUNC];

extern T_guf_IeOffsetRep a_guf_IEI_offset_table[GUF_NB_IE_SLOTS];
extern u8 sdl_base_offset;
extern u8 v_guf_CheckMsgResult;
extern u8 v_guf_MsgLength;

// Decodes the message (PD/TI octet first) of *pp_Length octets; writes the
// possibly reduced length back.
void guf2_30DecodeL3Msg(u8* pp_Msg, u8* pp_Length);
bool guf2_6IEPosition(u8 vp_Slot);
bool guf2_8RepeatIndPosition(u8 vp_Slot);
bool guf2_9RepeatIEPosition(u8 vp_Slot);
void guf2_15ResetTheIETable();
u8 guf2_04SearchMsgType(u8 vp_Type, u8 vp_First, u8 vp_Last);
u8 guf2_03SearchLookup(u8 vp_Iei, const u8* pp_Table, u8 vp_Count);
u8 guf2_40Eval(const u8* pp_Ie);
// In the description rows first..last, the expected IEI comes before the
// found one (the found IE belongs further on).
bool guf2_20InTheIETable(const u8* pp_Msg, u8 vp_Expected, u8 vp_Found, u8 vp_First, u8 vp_Last);
// Checks the octets after the last described IE, from octet on.
void guf2_26TestMessageEnd(const u8* pp_Msg, u8 vp_Octet);

// The CM router's diagnostic octets for the next Cause IE that CC builds
// (appended by the decoder for CC messages), and the last cause value.
enum : u8 { CM_DIAG_MAX = 27 };
extern u8 a_cm_cause_oct5_diag[CM_DIAG_MAX];
extern u8 v_cm_act_diag_counter;
extern u8 v_cm_cause_oct4_cause_value;

// ---------------------------------------------------------------- IE evaluators

// CC's fields written by its evaluators for the message being handled.
extern u8 v_cc_bear_cap_oct3_ext, v_cc_bear_cap_oct3_transfer_mode, v_cc_bear_cap_oct3_info_tra_cap;
extern u8 v_cc_cause_oct4_cause_value;
extern u8 v_cc_progr_indicat_oct3_ext, v_cc_progr_indicat_oct3_location, v_cc_progr_indicat_oct3_cod_std,
    v_cc_progr_indicat_oct4_ext, v_cc_progr_indicat_oct4_progr_descr;
extern bool v_cc_progr_indicat_IE_received;
extern u16 v_cc_actual_octet;
extern u8 v_cc_info_element_start;
// Call state value of the last STATUS received (the peer's state), kept
// apart from CC's own state.
extern u8 v_cc_received_call_state;

void cc24_18InitProgIndData();
void cc24_25InitLocalData();
u8 cc24_02EvalBearerCapab(const u8* pp_Ie);
u8 cc24_03EvalCause(const u8* pp_Ie);
u8 cc24_04EvalCallState(const u8* pp_Ie);
u8 cc24_05EvalCdPtyBcdNbr(const u8* pp_Ie);
u8 cc24_06EvalCgPtyBcdNbr(const u8* pp_Ie);
u8 cc24_07EvalPtySubadd(const u8* pp_Ie);
u8 cc24_08EvalRepeatInd(const u8* pp_Ie);
u8 cc24_09EvalLowLayerComp(const u8* pp_Ie);
u8 cc24_10EvalKeypadFacility(const u8* pp_Ie);
u8 cc24_11EvalHighLayerComp(const u8* pp_Ie);
u8 cc24_12EvalNotifIndicat(const u8* pp_Ie);
u8 cc24_13EvalProgIndicat(const u8* pp_Ie);
u8 cc24_14EvalSignal(const u8* pp_Ie);
u8 cc24_15EvalUserUser(const u8* pp_Ie);
u8 cc24_62EvalCongestionLevel(const u8* pp_Ie);
// MM's evaluators (they sit here, beside the table that calls them).
u8 mma3_37EvalMobileIdentity(const u8* pp_Ie);
u8 mma3_38EvalIdentityType(const u8* pp_Ie);
u8 mma3_39EvalCiphKeySequenceNb(const u8* pp_Ie);

// ---------------------------------------------------------------- facility components

// The CM processes' facility area: components are built backwards to the
// end of a_cm_formatbuf; a decoded network component leaves its CAPI
// parameters from the start of a_cm_formatbuf and the raw result block of
// a return result in a_cm_facilitybuf, which follows it.
enum : u16 { CM_FORMATBUF_SIZE = 248, CM_FACILITYBUF_SIZE = 248 };
extern u8 (&a_cm_formatbuf)[CM_FORMATBUF_SIZE];
extern u8 (&a_cm_facilitybuf)[CM_FACILITYBUF_SIZE];
extern u8 v_cm_facility_length;         // CAPI octets written to a_cm_formatbuf
extern u8 v_cm_facility_params_length;  // raw result parameter octets, 0: none
extern const u8* p_cm_facility_params_ptr;
extern u8 v_cm_facility_seq_length_undefined_flag;
extern u8 v_uaf_component_type, v_uaf_ss_operation_id, v_uaf_network_invoke_id, v_uaf_ss_result;

// Results of the component scan.
enum : u8 {
  GUF_FAC_ACCEPTED = 152, GUF_FAC_RESULT_UNLISTED = 154, GUF_FAC_ERROR_UNLISTED = 155,
  GUF_FAC_INVOKE_UNLISTED = 157, GUF_FAC_ERROR_LISTED = 158, GUF_FAC_MALFORMED = 159, GUF_FAC_INVOKE_LISTED = 162,
};
// Output modes: the list type of level 0.
enum : u8 { GUF_FAC_MODE_SS = 0, GUF_FAC_MODE_SS_REGISTER = 1, GUF_FAC_MODE_CC = 2 };

// Grammar row: Mask bit 7 mandatory, bits 6-5 kind, bits 4-0 output action.
typedef struct st_ASN1_TAG_INFO {
  u8 Tag;
  u8 Mask;
  u8 Start;
  u8 End;
} ASN1_TAG_INFO;
typedef struct st_ASN1_COMPONENT_INFO {
  u8 DumTag;
  u8 Ack;
  u8 Nack;
  u8 Start;
  u8 End;
} ASN1_COMPONENT_INFO;
typedef struct st_CAPI_MSG_INFO {
  u8 start;
  u8 end;
} CAPI_MSG_INFO;
enum : u8 { GUF_ASN1_ROWS = 153, GUF_ASN1_OPS = 55, GUF_CAPI_LIST_TYPES = 9, GUF_CAPI_LIST_CODES = 53,
            GUF_NOTIFICATION_TAGS = 7 };
extern const ASN1_TAG_INFO a_guf_asn1_COMPONENT_TAGS_table[GUF_ASN1_ROWS];
extern const ASN1_COMPONENT_INFO a_guf_asn1_COMP_to_SS_OPERATION_lookup[4];
extern const u8 a_guf_asn1_SS_OPERATION_type_lookup[GUF_ASN1_OPS];
extern const u8 a_guf_asn1_SS_OPERATION_to_PARAM_lookup[GUF_ASN1_OPS];
extern const CAPI_MSG_INFO a_guf_capi_SS_MSG_to_PARAM_lookup[GUF_CAPI_LIST_TYPES];
extern const u8 a_guf_capi_MSG_PARAMETERS_table[GUF_CAPI_LIST_CODES];
extern const u8 a_guf_capi_TAG_to_NOTIFICATION_table[GUF_NOTIFICATION_TAGS];

// Checks one component (at its tag; *pp_Length its total length, or the
// octets available for the indefinite form, which receive the octets
// consumed) against the grammar and writes its CAPI parameters. The caller
// presets v_uaf_ss_result to 152. A write that would leave a_cm_formatbuf
// ends the scan with 159.
u8 guf1_6Asn1ScanFacilityComponent(const u8* pp_Component, u8* pp_Length, u8 vp_Mode);
// Big-endian value of the n octets before end.
u32 guf1_1Asn1GetInteger(const u8* pp_Buffer, const u8* pp_End, u8 vp_N);
// Index of the first entry equal to value in table[first..last], 255 if none.
u8 guf1_7Asn1SearchLookup(u8 vp_Value, const u8* pp_Table, u8 vp_First, u8 vp_Last);
