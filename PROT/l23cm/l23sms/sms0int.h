// The SMS entity's own declarations between its files.
#pragma once

#include "cmr.h"
#include "gmm.h"
#include "guf.h"
#include "llc.h"
#include "mm.h"
#include "smse.h"

#define SMS_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)

// Data kinds sent towards the network; a CP-ERROR's cause other than by
// SMS_K_CP_ERROR_98 is given as the kind itself.
enum : u8 {
  SMS_K_CP_INVALID_TI = 81, SMS_K_CP_INVALID_MANDATORY = 96, SMS_K_CP_TYPE_NON_EXISTENT = 97,
  SMS_K_CP_NOT_COMPATIBLE = 98,
  SMS_K_CP_ACK = 3, SMS_K_SAVED = 4, SMS_K_CP_ERROR_98 = 11, SMS_K_RP_ERROR_81 = 30, SMS_K_RP_ERROR_97 = 31,
  SMS_K_RP_ERROR_98 = 32, SMS_K_RP_ERROR_96 = 33,
};
// Result kinds to the supervisor; 21 is a request refused before any
// transfer (bad parameters).
enum : u8 { SMS_R_ACK = 2, SMS_R_ERROR = 5, SMS_R_LOST = 9, SMS_R_TIMER = 13, SMS_R_CP = 14, SMS_R_REFUSED = 21 };
// Data checks (sm03_04DataCheck) and flag tests (sm03_14Test).
enum : u8 {
  SMS_DC_RP_ACK = 2, SMS_DC_CP_ACK = 3, SMS_DC_CP_DATA = 4, SMS_DC_RP_ERROR = 5, SMS_DC_RP_DATA = 6,
  SMS_DC_CP_ERROR = 14, SMS_DC_RP_PRESENT = 28, SMS_DC_OUR_REF = 29, SMS_DC_RP_DATA_FULL = 34,
};
enum : u8 { SMS_T_REPEAT = 20, SMS_T_SMMA = 23, SMS_T_SMMA_RETRANS = 24, SMS_T_SMMA_CAUSE = 25, SMS_T_MTWTACK = 26 };

#define SMSE (*p_sms_local_data_address)

// 1 while the instance's TRAM runs (an RP-SMMA retransmission is scheduled).
extern u8 a_sms_TramRunning[SMS_NB_INSTANCES];

// Context of the input: the CM router's, the instance's record and TI.
void sms_Take(t_RtkObject* pp_Object);
// Octet i of the received CP message, 0 past its end; its length.
u8 sms_Octet(u8 vp_Index);
u8 sms_Length();
// The RP-Cause of a well-formed received RP-ERROR.
u8 sms_RpCause();
// A received RP-ACK or RP-ERROR whose lengths stay inside the CP length
// and the message.
bool sms_RpAnswerWellFormed();

// Bearer adaptation (towards MM, GMM, LLC and the supervisor).
void sms_SetBearer(u8 vp_Bearer);
void smsr09_01EstablishReq();
void smsr09_02ReleaseReq();
void smsr09_03DataReq(u8 vp_Kind);
void smsr09_04TransmitCnf(u8 vp_Kind);
void smsr09_05MemoryAvailCnf(u8 vp_Kind);
void smsr09_06ReceiveInd(u8 vp_Kind);
void smsr09_07SendMessageToAppli(t_OperationType vp_Op, u8 vp_Kind);
void smsr10_02SendCapiMsg(t_OperationType vp_Op, u8 vp_Kind);
u16 smsr10_07GetDataLength(u8 vp_Kind);
// The message of the kind into out (room for 258 octets); its length.
u16 smsr10_08FillDataFrame(u8 vp_Kind, u8* pp_Out);
void smsr10_06SendLlcMsg(const u8* pp_Pdu, u16 vp_Length);
// Builds the saved CP-DATA from the supervisor's request; false when the
// request cannot be coded (nothing saved).
bool sm03_06DcdCapiMsg();
void sm03_08DeallocSMSEntity();
void sm03_10ReleaseSaved();
void sms_StartTimer(t_OperationType vp_Timer);
void sms_StopTimer(t_OperationType vp_Timer);

// Procedures; each returns the next state.
const t_OperationDescriptor* sm01_01Sms_Transmit_Req();
const t_OperationDescriptor* sm01_02Mmsms_Est_Ind();
const t_OperationDescriptor* sm06_01MmsmsEstCnf();
const t_OperationDescriptor* sm06_02MmsmsRelInd();
const t_OperationDescriptor* sm05_01Sms_Message_Ind();
const t_OperationDescriptor* sm05_02CapiSmsReceiveRsp();
const t_OperationDescriptor* sm05_03MmsmsRelInd();
const t_OperationDescriptor* sm05_04MmsmsErrInd(bool vp_ClearPriority);
const t_OperationDescriptor* sm05_05SmseReportTimeout();
const t_OperationDescriptor* sm05_06SmseResponseTimeout();
const t_OperationDescriptor* sm07_01MmsmsDataInd();
const t_OperationDescriptor* sm07_02MmsmsRelInd(bool vp_Release, bool vp_ClearPriority);
const t_OperationDescriptor* sm07_04SmseResponseTimeout(const t_OperationDescriptor* pp_Stay);

// Handlers of the state tables.
SMS_HANDLER(smsr08_01TransmitReq);
SMS_HANDLER(smsr08_02EstablishInd);
SMS_HANDLER(smsr08_03RadioPriorityInd);
SMS_HANDLER(smsr08_04ResponseTimeout);
SMS_HANDLER(smsr08_05RegStateInd);
SMS_HANDLER(smsr08_11EstablishCnf);
SMS_HANDLER(smsr08_12ReleaseInd);
SMS_HANDLER(smsr08_13ErrorInd);
SMS_HANDLER(smsr08_14ReportTimeout);
SMS_HANDLER(smsr08_15RegStateCnf);
SMS_HANDLER(smsr08_21DataInd);
SMS_HANDLER(smsr08_22ReceiveRsp);
SMS_HANDLER(smsr08_23ReleaseInd);
SMS_HANDLER(smsr08_24ErrorInd);
SMS_HANDLER(smsr08_25ReportTimeout);
SMS_HANDLER(smsr08_26ResponseTimeout);
SMS_HANDLER(smsr08_27RegStateInd);
SMS_HANDLER(smsr08_41DataInd);
SMS_HANDLER(smsr08_42ReleaseInd);
SMS_HANDLER(smsr08_43ErrorInd);
SMS_HANDLER(smsr08_44ResponseTimeout);
SMS_HANDLER(smsr08_45RegStateInd);
SMS_HANDLER(sm01_03Otherwise_Event);
