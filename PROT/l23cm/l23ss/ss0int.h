// The SS entity's own declarations between its files.
#pragma once

#include "cmr.h"
#include "cmr08fac.h"
#include "guf.h"
#include "mm.h"
#include "ss.h"

#define SS_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
#define SSE (*p_ss_local_data_address)

// Codes of the messages to MM beyond the facility results (cmr08fac.h).
enum : u8 {
  SS_CODE_TI_UNKNOWN = 4, SS_CODE_TYPE_UNKNOWN = 95, SS_CODE_CLEAR = 151, SS_CODE_REGISTER = 163,
  SS_CODE_NO_RESPONSE = 174, SS_CODE_RESULT = 211,
};
// ss03_05GetSsMsg's message kinds.
enum : u8 { SS_MSG_RELEASE_COMPLETE = 0, SS_MSG_REGISTER = 1, SS_MSG_FACILITY = 2, SS_MSG_SHORT = 3, SS_MSG_OTHER = 255 };
// Local causes of CAPI_SS_FACILITY_CNF.
enum : u8 { SS_LOCAL_REJECTED = 0x01, SS_LOCAL_NOT_RESULT = 0x13, SS_LOCAL_MALFORMED = 0x14, SS_LOCAL_NO_RESPONSE = 0x26 };

void ss_Take(t_RtkObject* pp_Object);
void ss03_02BldMmssMsg(t_OperationType vp_Op, u8 vp_Code);
bool ss03_04FormatMmssData();
// The received message's kind; its facility IE's first component decoded
// (ss_HasFacility) and its Cause value (ss_CauseValue, 255 none).
u8 ss03_05GetSsMsg();
bool ss_HasFacility();
u8 ss_CauseValue();
void ss03_06DeallocSSEntity();
void ss01_04DeallocEntity();
void ss_StartResponseTimer();
void ss_StopResponseTimer();
// CAPI_SS_FACILITY_CNF with a cause pair and 13 absent parameters.
void ss_CnfCause(u8 vp_Selector, u8 vp_Value);
// CAPI_SS_FACILITY_CNF with the decoded component's parameters.
void ss_CnfComponent();
void ss_FacilityInd();
void ss_CompleteInd();
// The local cause of an MM release (body byte 2).
u8 ss_MmLocalCause();

SS_HANDLER(ss04_01IdleCapiSsFacilityReq);
SS_HANDLER(ss04_02IdleMmssEstInd);
SS_HANDLER(ss04_03Otherwise_Event);
SS_HANDLER(ss05_01ConnCapiSsClearReq);
SS_HANDLER(ss05_02ConnMmssEstCnf);
SS_HANDLER(ss05_03MmssRelInd);
SS_HANDLER(ss05_04MmssErrInd);
SS_HANDLER(ss05_05SseResponseTimeout);
SS_HANDLER(ss06_01DataCapiSsClearReq);
SS_HANDLER(ss06_02DataCapiSsFacilityRsp);
SS_HANDLER(ss06_03DataMmssDataInd);
