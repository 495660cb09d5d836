// SIM access: constant tables and the handlers its state tables name.
#pragma once

#include "sap0int.h"

enum : u8 { SAP_LAST_DIRECTORY = 7, SAP_LAST_EF = 69 };
// The last EF and the last directory IndexId under directory 0-7 (-1: none).
extern const s16 ka_sap_IndexFile[8];
extern const s16 ka_sap_IndexDir[8];

typedef const t_OperationDescriptor* t_sap_Handler(t_RtkObject* pp_Object);

// Requests (Ready).
t_sap_Handler sap0_61SemReadyFileRequest, sap0_62SemReadyFileEnq, sap0_63SemReadyPinRequest,
    sap0_64SemReadyDeactivate;
t_sap_Handler sap0_56SemActivateCardReq, sap0_57SemCardOffDeactivate;
// Card answers.
t_sap_Handler sap0_80SemSelect1AnswerFromCardCnf, sap0_81SemSelect2AnswerFromCardCnf,
    sap0_82SemWaitAnswerFromCardCnf, sap0_85SemSeekAnswerFromCardCnf, sap0_90SemReadyAnswerFromCardCnf,
    sap0_91SemCardOffAnswerFromCardCnf;
// Card start and driver events.
t_sap_Handler sap0_50SemActivate, sap0_54SemInitResetCardCnf, sap0_55SemInitAnswerFromCardCnf,
    sap0_22SemErrorInd, sap0_23SemPresencePassive, sap0_24SemWaitDisconnectCnf, sap0_25SemSleepCnf;
// Timers.
t_sap_Handler sap0_30SemReadyTimerSleep, sap0_31SemTimerDetected, sap0_32SemUnexpectedTimer;
// Toolkit, presence and the small services (sap3stk.cpp).
t_sap_Handler sap3_60SemReadyTerminalProfile, sap3_61SemReadyEnvelope, sap3_62SemReadyTerminalResponse,
    sap3_70SemReadyPollingSTK, sap3_80SemReadySmartCard, sap2_69SemPresenceDetection,
    sap2_72SemReadyTimerPresDetect, sap2_74SemSession;
// Others.
t_sap_Handler sap0_92Drop, sap0_93SemDefer, sap0_94SemUnexpected;
