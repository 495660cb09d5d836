// The scheduler's own helpers and handlers (not for other modules).
#pragma once

#include "mmssm.h"

t_MmsSmSessionList* mmssm_Find(u32 vp_Id);
void mmssm_FreeAll();
// The retrieval's end to the controller (its MM message request, 55).
void mmssm_RetrieveResultToController(u32 vp_MessageId, u16 vp_EventId);

#define MMSSM_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
MMSSM_HANDLER(mmssm1_0SemListInit);
MMSSM_HANDLER(mmssm1_1SemAddSendSession);
MMSSM_HANDLER(mmssm1_2SemAddRetrieveSession);
MMSSM_HANDLER(mmssm1_5SemRunSchedulerReq);
MMSSM_HANDLER(mmssm1_6SemSendResult);
MMSSM_HANDLER(mmssm1_7SemRetrieveResult);
MMSSM_HANDLER(mmssm1_8SemCancelSession);
MMSSM_HANDLER(mmssm2_43IsRetrySession);
