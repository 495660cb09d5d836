// SIM files in phone memory, process SMM (47, task 14): serves the seven
// files of the conversion table (smmi.h) from parameter blocks, going to
// the SIM first where the table asks for it. What the system calls of it.
#pragma once

#include "rtkproc.h"

extern const t_OperationDescriptor ar_smm_Init[];
// Creates the process (task 14's start).
void smm1_0InitProcess();
