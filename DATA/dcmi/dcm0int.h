// Data connection manager: records and functions shared by its files.
#pragma once

#include "dcmi.h"
#include "dsm.h"
#include "ipstack.h"
#include "sndcp.h"

enum : u8 { DCM_NB_TRANSACTIONS = 7, DCM_NB_APPLI = 3, DCM_MODULE = 0x6F, DCM_UNEXPECTED_MODULE = 111 };
enum : u8 { DCM_NO_INDEX = 0xFF, DCM_NO_CALL_ID = 255 };
// v_StackStatus.
enum : u8 { DCM_IF_DOWN = 0, DCM_IF_COMING = 1, DCM_IF_UP = 2, DCM_IF_FAILED = 3 };
// v_TransactionState.
enum : u8 {
  DCM_ST_STARTING = 0, DCM_ST_START_FAILED = 1, DCM_ST_STOP_BEFORE_UP = 2, DCM_ST_ASYNC_STOP = 3,
  DCM_ST_ASYNC_ACK = 4, DCM_ST_STOP_WHILE_UP = 5, DCM_ST_ACTIVE = 6,
};
// v_CallConnectionState.
enum : u8 { DCM_CONNECTED = 0, DCM_NOT_CONNECTED = 1 };

typedef struct st_dcm_ConnectedApplications {
  t_ProcessIdentityFields s_ProcessIdentity;
  u32 v_PPPInstance;
  u8 v_ApplicationId;
  u8 v_StackMode;
  u8 v_StackStatus;
  u8 v_TransactionState;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_dcm_ConnectedApplications;

typedef struct st_dcm_ContextTable {
  t_dcm_Profile u_BearerProfile;
  t_dcm_ConnectedApplications* p_ConnectedApplications[DCM_NB_APPLI];
  t_spg_Qos s_QoSNeg;
  t_Pco s_PcoNeg;
  t_spg_PdpAddressInfo s_PdPAddressInfoNeg;
  u8 v_BearerType;
  u8 v_CallConnectionState;
  u8 v_CallId;
  u8 v_NSapi;
} t_dcm_ContextTable;

typedef struct st_dcm_BearersInfos {
  u8 v_GsmNetworkRegistrationState;
  u8 v_GprsNetworkRegistrationState;
  u8 v_CsdCallInProgress;
  u8 a_BearerStatus[3];
} t_dcm_BearersInfos;

extern t_dcm_ContextTable* p_ContextTable[DCM_NB_TRANSACTIONS];
extern t_dcm_BearersInfos s_dcm_BearersInfos;
extern u8 v_dcm_CurrentInstance;
extern bool v_dcm_StopAllTransactionsFlag;

// State tables of the transaction instances.
extern const t_OperationDescriptor a_dcm_Idle[], a_dcm_CallSetup[], a_dcm_IncomingCall[], a_dcm_CallConnected[],
    a_dcm_Disconnection[], a_dcm_GprsAttachment[], a_dcm_PdpActivation[], a_dcm_PdpActivated[],
    a_dcm_PdpDeactivation[];
extern const t_upv_FsmTable ar_dcm_FsmTable[];

#define DCM_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
#define DCM_ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}

// The received message and the instance it is for (sets v_dcm_CurrentInstance).
t_MsgHeader* dcm_Msg(const t_RtkObject* pp_Object);
void dcm_Gd(u32 vp_Code);
t_dcm_ContextTable* dcm_Ctx();

// Records and look-ups.
t_dcm_ConnectedApplications* dcm3_2DedicatedAppliFound(t_ProcessIdentityFields sp_Id, u8 vp_AppId, u8* pp_Instance);
t_dcm_ConnectedApplications* dcm3_17AppliFoundWithCurrentInstance(t_ProcessIdentityFields sp_Id, u8 vp_AppId);
t_dcm_ConnectedApplications* dcm3_13AppliFoundWithPppInstance(u32 vp_PppInstance);
bool dcm3_3SeveralAppliOnTransaction();
u8 dcm3_20NumberOfAppliConnected();
u8 dcm3_4CSDTransactionActive();
u8 dcm3_40GetNbOfGprsConnections();
u8 dcm3_41GetNbOfCsdConnections();
bool dcm3_38StopAllTransactionsFlag();
void dcm_FreeAppli(t_dcm_ConnectedApplications* pp_App);
void dcm_FreeContext();

// Senders (from the current instance to the application).
void dcm3_9SendToMapiStartTransErr(const t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause);
void dcm3_10SendToMapiStopTransErr(t_ProcessIdentityFields sp_To, u8 vp_AppId, u8 vp_Select, u8 vp_Cause);
void dcm3_11SendToMapiStopTransCnf(const t_dcm_ConnectedApplications* a);
void dcm3_14SendToMapiAsyncStopTransInd(const t_dcm_ConnectedApplications* a);
void dcm3_15SendToMapiStartTransCnf(const t_dcm_ConnectedApplications* a);
void dcm3_32SendToMapiStartCounterInd(const t_dcm_ConnectedApplications* a);
void dcm3_33SendToMapiStopCounterInd(const t_dcm_ConnectedApplications* a);
void dcm_SendToController(t_OperationType vp_Op, const void* pp_Body, u16 vp_Length);
void dcm_SendAppi(t_ProcessIdentity sp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length);

// Causes and the IP stack.
u8 dcm_MapPppCause(u16 vp_PppCause);
void dcm_StackUp(t_dcm_ConnectedApplications* a);
void dcm_StackDown(t_dcm_ConnectedApplications* a);
// The interface event of the notification: true when it was for a known application.
bool dcm_InterfaceEvent(const t_MsgHeader* m, bool vp_Gprs);

// The profile of a start request is acceptable (one profile, a known mode,
// a CSD number and bearer capabilities, names that the PPP client takes).
bool dcm3_1IncomingStartParamOK(const t_dcm_MapiStartTransactionReq& r);
void dcm3_25CsdAndGprsProfileConfiguration(t_dcm_Profile* p);
bool dcm3_8BearerAndProfileCompatible(const t_dcm_ContextTable& c, const t_dcm_Profile& p);
bool dcm2_2BearerAvailability(u8 vp_Bearer);
u8 dcm2_4ReasonForBearerFailure(u8 vp_Bearer);
void dcm2_1SetAndSendModifiedBearers();

// GPRS procedures.
const t_OperationDescriptor* dcm3_36BuildPdpActivationReq();
const t_OperationDescriptor* dcm3_28GprsCheckIfAllAppliAreDisconnected(const t_OperationDescriptor* pp_Stay);
const t_OperationDescriptor* dcm3_29GprsCheckIfCallMustbeDisconnected(const t_OperationDescriptor* pp_Stay);
void dcm3_30StartError(const t_dcm_ConnectedApplications* a);
// Shared by both bearers.
t_dcm_ConnectedApplications* dcm_LastClosing();
void dcm_StopTreatment(t_dcm_ConnectedApplications* a);
// A failed start: answered at once when shared, else kept (state 1).
void dcm_FailStart(t_dcm_ConnectedApplications* a, u8 vp_Select, u8 vp_Cause);

// CSD procedures: the call set up from Idle.
const t_OperationDescriptor* dcm_CsdSetup();
