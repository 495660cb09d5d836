// Shared between the IrMC process's files: what the calendar side takes
// from the process, and its handlers.
#pragma once

#include "rtke.h"

extern const t_OperationDescriptor a_imc_Synchro[];
extern const t_OperationDescriptor a_imc_AccessDatabaseSync[];

// From the process (imc0proc.cpp).
void imc0_80Respond(u8 vp_Code, u8 vp_Id = 0, const u8* pp_Value = nullptr, u16 vp_Length = 0);
void imc0_81ResetExchange();
void imc0_82WriteFile();
const t_OperationDescriptor* imc0_83AnswerText(u16 vp_Length);
const t_OperationDescriptor* imc0_84AnswerBody();
u32 imc0_85Number();           // LUID or counter of the object's name
u8* imc0_86GetObjectStatus();  // 0 nothing pending, 1 part sent, 2 all sent
// The shut-down request confirmed at once (state a_imc_ShutDown).
const t_OperationDescriptor* imc0_87ShutDownNow(t_RtkObject* o);
// The mode byte set by the push (client while it runs, idle at its end).
void imc0_88SetMode(u8 vp_Mode);

// Calendar objects (imc8cal.cpp).
const t_OperationDescriptor* imc8_10CalGet(u8 vp_Code);
const t_OperationDescriptor* imc8_11CalPut(u8 vp_Code);
const t_OperationDescriptor* imc8_20ReadCnf(t_RtkObject* o);
const t_OperationDescriptor* imc8_21ReadErr(t_RtkObject* o);
const t_OperationDescriptor* imc8_22CountCnf(t_RtkObject* o);
const t_OperationDescriptor* imc8_23CountErr(t_RtkObject* o);
const t_OperationDescriptor* imc8_24SaveCnf(t_RtkObject* o);
const t_OperationDescriptor* imc8_25SaveErr(t_RtkObject* o);
const t_OperationDescriptor* imc8_26DeleteCnf(t_RtkObject* o);
const t_OperationDescriptor* imc8_27DeleteErr(t_RtkObject* o);
const t_OperationDescriptor* imc8_30MemoryCnf(t_RtkObject* o);
