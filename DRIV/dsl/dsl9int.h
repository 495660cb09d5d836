// Serial data link's own pieces shared between its files.
#pragma once

#include "duart.h"
#include "dsl.h"

extern t_duart_services* p_dsl_duart_services;
extern t_duart_configuration s_dsl_DuartConfiguration;

void dsl0_5SetDuartParameters();
// The receive poll's compare: armed a period ahead, or stopped.
void dsl0_10ArmRxTimer();
void dsl0_11StopRxTimer();

const t_OperationDescriptor* dsl0_7DtrTimerExpired(t_RtkObject* pp_Object);
const t_OperationDescriptor* dsl1_1ConnectReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* dsl1_3DisconnectReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* dsl1_4DataReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* dsl1_6UserEventTreatment(t_RtkObject* pp_Object);
const t_OperationDescriptor* dsl3_0errorEvent(t_RtkObject* pp_Object);
