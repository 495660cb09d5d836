// SIM access, process SAP (20, task 8): the only process that sends
// commands to the SIM. It serves the MOBI_SAP_ requests of sapi.h through
// the card driver (TDA_ messages of hsmc.h), one at a time, and keeps the
// others in its own queue. What the system calls of it.
#pragma once

#include "rtkproc.h"

// States.
extern const t_OperationDescriptor s_sap_CardOff[], s_sap_Init[], s_sap_Ready[], s_sap_Select1[],
    s_sap_Select2[], s_sap_Wait[], s_sap_Seek[], s_sap_Sleep[];

// Creates the process (task 8's start).
void sap0_0Initialisation();
