// Inside the cyclic process.
#pragma once

#include "cyc.h"

// Handlers of the cyclic process: each is given the received object and returns a descriptor
// pointer, which is nullptr on every path in hen7cyc.cpp. The main light passes through several of
// them, with timers between the steps: hen7_82 takes the request, hen7_78 lights it, hen7_84 dims
// it and hen7_86 puts it out. Temperature and statistics are likewise split into a handler that
// asks and one that takes the answer, with the globals of cyc.h carrying the state from one to the
// next.
const t_OperationDescriptor* hen7_12SemMobiCycActiveBacklightReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_13SemMobiCycDeactiveBacklightReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_14SemCycBacklightOnTim(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_78MainLcdBacklightOn(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_82SemMobiCycActiveMainlightReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_83SemMobiCycDeactiveMainlightReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_84SemCycMainlightOnTim(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_86SemCycMainlightFullOffTim(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_87SemMobiCycActiveMainDimmingReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_88SemMobiEnvLcdOnInCallReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_89SemMobiCycKeyBacklightReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_40RadioTempTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_41StopRadioTempTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_42RadioTempCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_43RadioTempErr(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_44EndCalibration(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_45SwitchOffAVDDSS(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_50ReadPaIdentReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_51ReadBlockNameCnf(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_52DebugReq(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_53DebugTimer(t_RtkObject* pp_Object);
const t_OperationDescriptor* hen7_54DebugErrorReq(t_RtkObject* pp_Object);
// Also called directly by other handlers when a message is too short, so it has to cope with
// messages, timers and other objects.
const t_OperationDescriptor* hen7_99SemCycError(t_RtkObject* pp_Object);
