// Parameter supervisor: what its files share.
#pragma once

#include "spvpapi.h"

#define SPP_STATES(X) \
  X(Init) X(Idle) X(CSPInitSIMWait) X(CSPSIMWait) X(LANGUAGEReadSIMWait) X(LANGUAGESIMWait) X(PuctReadSIMWait) \
  X(PuctSaveSIMWait)
#define SPP_DECLARE(name) extern const t_OperationDescriptor a_spp_##name[];
SPP_STATES(SPP_DECLARE)
#undef SPP_DECLARE

// The stored requesters.
extern t_upv_RcvObject s_spp_RcvObject, s_spp_AsynchronousRcvObject;
extern bool v_spp_ConfWanted;

// Answers the stored requester of vp_Rcv through the router.
void spp_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length,
               bool vp_Instance0 = false);
template <typename T>
void spp_ReplyBody(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, const T& rp_Body, bool vp_Instance0 = false) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg == nullptr) return;
  std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  spp_Reply(rp_Rcv, vp_Op, &pl_Msg->s_Header, sizeof(T), vp_Instance0);
}
// ERR {cause select, cause} to the stored requester (op + 2 of its request).
void spp_Error(u8 vp_CauseSelect, u8 vp_Cause);
// APPI_PAP_SERVICES_IND to the MMI; vp_CspCode replaces the EF CSP code.
void spp_ServicesInd(u8 vp_CspCode = SPP_NO_CODE);
// The step answer for the stored step request.
void spp_EndOfInit(u8 vp_InitId);


// SIM file handlers (spp1sim.cpp).
const t_OperationDescriptor* spp6_9LPStartInitReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp3_3CspStartInitReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp3_4CspInitSimBinaryReadCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp3_5CspInitSimBinaryReadErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp3_1ReadCspReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp3_2ReadCspAnswer(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_1ReadLanguageReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_2ReadLanguageData(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_3SaveLanguageReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_4SaveLanguageData(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_5SaveLanguageUpdated(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp6_6SaveLanguageErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp7_1ReadPuctReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp7_2ReadPuctAnswer(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp7_3SavePuctReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp7_4SavePuctData(t_RtkObject* pp_Object);
const t_OperationDescriptor* spp7_5SavePuctAnswer(t_RtkObject* pp_Object);
void spp1_0ResetSimData();
