// The layer-3 decoder's tables: the message types of CC, SS and MM with
// their IE descriptions, the IEI location tables and the evaluators.
#include "guf.h"

#define IE(iei, format, presence, length, function) {iei, static_cast<u8>(u8{format} | u8{presence}), length, function}

const T_guf_MSG_Info a_guf_MessageType[GUF_NB_MSG_TYPES] = {
    // CC
    {0x05, 0, 20, 0},     // SETUP
    {0x07, 21, 25, 0},    // CONNECT
    {0x0F, 255, 255, 0},  // CONNECT ACKNOWLEDGE
    {0x02, 26, 31, 0},    // CALL PROCEEDING
    {0x03, 32, 33, 0},    // PROGRESS
    {0x01, 34, 36, 0},    // ALERTING
    {0x3E, 37, 37, 0},    // NOTIFY
    {0x25, 38, 41, 0},    // DISCONNECT
    {0x2D, 42, 45, 0},    // RELEASE
    {0x2A, 46, 48, 0},    // RELEASE COMPLETE
    {0x3A, 49, 49, 0},    // FACILITY
    {0x36, 50, 50, 0},    // START DTMF ACKNOWLEDGE
    {0x37, 51, 51, 0},    // START DTMF REJECT
    {0x32, 255, 255, 0},  // STOP DTMF ACKNOWLEDGE
    {0x17, 52, 55, 0},    // MODIFY
    {0x1F, 52, 55, 0},    // MODIFY COMPLETE
    {0x13, 56, 59, 0},    // MODIFY REJECT
    {0x19, 255, 255, 0},  // HOLD ACKNOWLEDGE
    {0x1A, 60, 60, 0},    // HOLD REJECT
    {0x1D, 255, 255, 0},  // RETRIEVE ACKNOWLEDGE
    {0x1E, 60, 60, 0},    // RETRIEVE REJECT
    {0x3D, 61, 63, 0},    // STATUS
    {0x34, 255, 255, 0},  // STATUS ENQUIRY
    {0x39, 64, 65, 0},    // CONGESTION CONTROL
    // SS
    {0x3B, 66, 66, 0},  // REGISTER
    {0x3A, 67, 67, 0},  // FACILITY
    {0x2A, 68, 70, 0},  // RELEASE COMPLETE
    // MM
    {0x02, 71, 73, 0},    // LOCATION UPDATING ACCEPT
    {0x04, 74, 74, 0},    // LOCATION UPDATING REJECT
    {0x12, 75, 77, 0},    // AUTHENTICATION REQUEST
    {0x11, 255, 255, 0},  // AUTHENTICATION REJECT
    {0x18, 78, 79, 0},    // IDENTITY REQUEST
    {0x1A, 80, 81, 0},    // TMSI REALLOCATION COMMAND
    {0x21, 255, 255, 0},  // CM SERVICE ACCEPT
    {0x22, 82, 82, 0},    // CM SERVICE REJECT
    {0x31, 83, 83, 0},    // MM STATUS
    {0x29, 84, 84, 0},    // ABORT
};

const T_guf_IEI_Info a_guf_MessageContent[GUF_NB_IE_DESCRIPTIONS] = {
    // 0 SETUP
    IE(0x0D, GUF_TV, GUF_R, 2, F_CC_REPIND), IE(0x04, GUF_TLV, GUF_O, 0, F_CC_BC),
    IE(0x04, GUF_TLV, GUF_O, 0, F_CC_BC), IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    IE(0x1E, GUF_TLV, GUF_O, 0, F_CC_PROGR), IE(0x34, GUF_TV, GUF_O, 4, F_CC_SIGNAL),
    IE(0x5C, GUF_TLV, GUF_O, 0, F_CC_CGNBR), IE(0x5D, GUF_TLV, GUF_O, 0, F_CC_SUBADD),
    IE(0x5E, GUF_TLV, GUF_O, 0, F_CC_CDNBR), IE(0x6D, GUF_TLV, GUF_O, 0, F_CC_SUBADD),
    IE(0x74, GUF_TLV, GUF_O, 0, F_CC_CDNBR), IE(0x75, GUF_TLV, GUF_O, 0, F_CC_SUBADD),
    IE(0x0D, GUF_TV, GUF_R, 2, F_CC_REPIND), IE(0x7C, GUF_TLV, GUF_O, 0, F_CC_LLC),
    IE(0x7C, GUF_TLV, GUF_O, 0, F_CC_LLC), IE(0x0D, GUF_TV, GUF_R, 2, F_CC_REPIND),
    IE(0x7D, GUF_TLV, GUF_O, 0, F_CC_HLC), IE(0x7D, GUF_TLV, GUF_O, 0, F_CC_HLC),
    IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS), IE(0x08, GUF_TV, GUF_O, 0, F_NO_CHECK),
    IE(0x19, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    // 21 CONNECT
    IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK), IE(0x1E, GUF_TLV, GUF_O, 0, F_CC_PROGR),
    IE(0x4C, GUF_TLV, GUF_O, 0, F_CC_CGNBR), IE(0x4D, GUF_TLV, GUF_O, 0, F_CC_SUBADD),
    IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 26 CALL PROCEEDING
    IE(0x0D, GUF_TV, GUF_R, 2, F_CC_REPIND), IE(0x04, GUF_TLV, GUF_O, 0, F_CC_BC),
    IE(0x04, GUF_TLV, GUF_O, 0, F_CC_BC), IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    IE(0x1E, GUF_TLV, GUF_O, 0, F_CC_PROGR), IE(0x08, GUF_TV, GUF_O, 0, F_NO_CHECK),
    // 32 PROGRESS
    IE(0x1E, GUF_LV, GUF_M, 0, F_CC_PROGR), IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 34 ALERTING
    IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK), IE(0x1E, GUF_TLV, GUF_O, 0, F_CC_PROGR),
    IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 37 NOTIFY
    IE(0x27, GUF_V, GUF_M, 2, F_CC_NOTIF),
    // 38 DISCONNECT
    IE(0x08, GUF_LV, GUF_M, 0, F_CC_CAUSE), IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    IE(0x1E, GUF_TLV, GUF_O, 0, F_CC_PROGR), IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 42 RELEASE
    IE(0x08, GUF_TLV, GUF_O, 0, F_CC_CAUSE), IE(0x08, GUF_TLV, GUF_O, 0, F_CC_CAUSE),
    IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK), IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 46 RELEASE COMPLETE
    IE(0x08, GUF_TLV, GUF_O, 0, F_CC_CAUSE), IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    IE(0x7E, GUF_TLV, GUF_O, 0, F_CC_UUS),
    // 49 FACILITY
    IE(0x1C, GUF_LV, GUF_M, 0, F_NO_CHECK),
    // 50 START DTMF ACKNOWLEDGE
    IE(0x2C, GUF_TV, GUF_O, 4, F_CC_KEYFAC),
    // 51 START DTMF REJECT
    IE(0x08, GUF_LV, GUF_M, 0, F_CC_CAUSE),
    // 52 MODIFY, MODIFY COMPLETE
    IE(0x04, GUF_LV, GUF_M, 0, F_CC_BC), IE(0x7C, GUF_TLV, GUF_O, 0, F_CC_LLC),
    IE(0x7D, GUF_TLV, GUF_O, 0, F_CC_HLC), IE(0xA3, GUF_T, GUF_O, 2, F_NO_CHECK),
    // 56 MODIFY REJECT
    IE(0x04, GUF_LV, GUF_M, 0, F_CC_BC), IE(0x08, GUF_LV, GUF_M, 0, F_CC_CAUSE),
    IE(0x7C, GUF_TLV, GUF_O, 0, F_CC_LLC), IE(0x7D, GUF_TLV, GUF_O, 0, F_CC_HLC),
    // 60 HOLD REJECT, RETRIEVE REJECT
    IE(0x08, GUF_LV, GUF_M, 0, F_CC_CAUSE),
    // 61 STATUS
    IE(0x08, GUF_LV, GUF_M, 0, F_CC_CAUSE), IE(0x14, GUF_V, GUF_M, 2, F_CC_CSTATE),
    IE(0x24, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    // 64 CONGESTION CONTROL
    IE(0x0B, GUF_TV, GUF_M, 2, F_CC_CONLEV), IE(0x08, GUF_TLV, GUF_O, 0, F_CC_CAUSE),
    // 66 SS REGISTER
    IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    // 67 SS FACILITY
    IE(0x1C, GUF_LV, GUF_M, 0, F_NO_CHECK),
    // 68 SS RELEASE COMPLETE
    IE(0x08, GUF_TLV, GUF_O, 0, F_NO_CHECK), IE(0x1C, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    IE(0x7E, GUF_TLV, GUF_O, 0, F_NO_CHECK),
    // 71 LOCATION UPDATING ACCEPT
    IE(0x13, GUF_V, GUF_M, 10, F_NO_CHECK), IE(0x17, GUF_TLV, GUF_O, 0, F_MM_MIDENT),
    IE(0xA1, GUF_T, GUF_O, 2, F_NO_CHECK),
    // 74 LOCATION UPDATING REJECT
    IE(0xF3, GUF_V, GUF_M, 2, F_NO_CHECK),
    // 75 AUTHENTICATION REQUEST
    IE(0xF0, GUF_V, GUF_M, 1, F_MM_CKSN), IE(0xF1, GUF_V, GUF_M, 1, F_NO_CHECK),
    IE(0xF2, GUF_V, GUF_M, 32, F_NO_CHECK),
    // 78 IDENTITY REQUEST
    IE(0xF4, GUF_V, GUF_M, 1, F_MM_ITYPE), IE(0xF1, GUF_V, GUF_M, 1, F_NO_CHECK),
    // 80 TMSI REALLOCATION COMMAND
    IE(0x13, GUF_V, GUF_M, 10, F_NO_CHECK), IE(0x17, GUF_LV, GUF_M, 0, F_MM_MIDENT),
    // 82 CM SERVICE REJECT, 83 MM STATUS, 84 ABORT
    IE(0xF3, GUF_V, GUF_M, 2, F_NO_CHECK), IE(0xF3, GUF_V, GUF_M, 2, F_NO_CHECK),
    IE(0xF3, GUF_V, GUF_M, 2, F_NO_CHECK),
};

const u8 a_guf_cm_MMCC_IEI_loc_lookup_table[GUF_CC_SLOTS] = {
    0x04, 0x14, 0x1C, 0x5D, 0x5E, 0x6D, 0x7C, 0x7D, 0x7E, 0x1E, 0x34, 0x5C,
    0x08, 0x27, 0x2C, 0x4C, 0x4D, 0x0B, 0xA3, 0x74, 0x75, 0x08, 0x19,
};
const u8 a_guf_sse_MMSS_IEI_loc_lookup_table[GUF_SS_SLOTS] = {0x08, 0x1C, 0x7E};
const u8 a_guf_mma_MM_IEI_loc_lookup_table[GUF_MM_SLOTS] = {0x17, 0xA1, 0x13, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4};

const t_guf_CheckIeFunc a_guf_CheckIeFunc[GUF_NB_CHECK_FUNC] = {
    guf2_40Eval,
    cc24_02EvalBearerCapab,
    cc24_03EvalCause,
    cc24_04EvalCallState,
    cc24_05EvalCdPtyBcdNbr,
    cc24_06EvalCgPtyBcdNbr,
    cc24_07EvalPtySubadd,
    cc24_09EvalLowLayerComp,
    cc24_10EvalKeypadFacility,
    cc24_11EvalHighLayerComp,
    cc24_12EvalNotifIndicat,
    cc24_13EvalProgIndicat,
    cc24_14EvalSignal,
    cc24_15EvalUserUser,
    cc24_08EvalRepeatInd,
    cc24_62EvalCongestionLevel,
    mma3_37EvalMobileIdentity,
    mma3_38EvalIdentityType,
    mma3_39EvalCiphKeySequenceNb,
};
