// Placeholders of the handlers listed in mma99pending.h: each keeps the
// state and changes nothing, except where noted, where it does the part of
// its work that the built Parts rely on.
#include "mma99pending.h"

// Generates message handler functions from macros, so that each listed name becomes a complete
// function with a common body. A handler first passes its received object to mma_Take(), and only
// then looks at any global flag. Its return value is the next state, where nullptr means that the
// current state stays. The plain body stops there; the detach variant hands the choice of next
// state to mma11_13RefreshRegistration() when v_mma_ChkRefreshPending is set, and the replay
// variant calls mma_ResendKeptRefresh() before it returns nullptr. The variants therefore differ
// only in what they do between taking the message and returning.
#define MMA_PENDING(name) \
  MMA_HANDLER(name) {     \
    mma_Take(pp_Object);  \
    return nullptr;       \
  }

// Each line expands to a whole function definition, so no semicolon follows it, and a name may
// stand in just one of the lists: a handler that gets a body of its own must leave its list, or
// the name is defined twice. That is why the mma19 names jump from mma19_06 to mma19_13 here, as
// mma19_12MmGmDetachCnf is generated by the detach list further down. The list a name stands in
// decides its behaviour, not its ending. With v_mma_ChkRefreshPending set, mma24_08MmGmDetachCnf
// leaves the refresh waiting, while mma18_12MmGmDetachCnf goes on to
// mma11_13RefreshRegistration().
MMA_PENDING(mma10_26RrAbortCnf)
MMA_PENDING(mma12_01RrActIndOrConf)
MMA_PENDING(mma12_03RrActRej)
MMA_PENDING(mma12_04RrEstablishInd)
MMA_PENDING(mma12_05MmCmEstEmReq)
MMA_PENDING(mma12_06MmCmEstOrReestReq)
MMA_PENDING(mma12_10CapiRegDeregistrationReq)
MMA_PENDING(mma12_11MmGmCombinedProcInd)
MMA_PENDING(mma12_12MmGmDetachCnf)
MMA_PENDING(mma12_13MmGmDetachInd)
MMA_PENDING(mma12_14MmGmLauRej)
MMA_PENDING(mma12_15CapiRegRegistrationReq)
MMA_PENDING(mma13_03RrActInd)
MMA_PENDING(mma13_05CapiRegDeregistrationReq)
MMA_PENDING(mma13_08RrActRej)
MMA_PENDING(mma15_22CapiRegRegistrationReqCon)
MMA_PENDING(mma18_01RrActRej)
MMA_PENDING(mma18_02CapiRegDeregistrationReq)
MMA_PENDING(mma18_06RrActIndOrCnf)
MMA_PENDING(mma19_01RrActIndOrGetHplmnCnf)
MMA_PENDING(mma19_02RrActRej)
MMA_PENDING(mma19_06CapiRegDeregistrationReq)
MMA_PENDING(mma19_13MmGmLauRej)
MMA_PENDING(mma19_14MmGmDetachInd)
MMA_PENDING(mma19_16CapiRegRegistrationReq)
MMA_PENDING(mma20_01RrActIndOrCnfOrGetHplmnCnf)
MMA_PENDING(mma20_02RrActRej)
MMA_PENDING(mma20_03CapiRegDeregistrationReq)
MMA_PENDING(mma20_11MmGmLauRej)
MMA_PENDING(mma20_12MmGmDetachInd)
MMA_PENDING(mma20_13MmGmLauInd)
MMA_PENDING(mma20_14CapiRegRegistrationReq)
MMA_PENDING(mma21_03RrActRej)
MMA_PENDING(mma21_14MmGmCombinedProcInd)
MMA_PENDING(mma21_16MmGmDetachInd)
MMA_PENDING(mma21_17MmGmLauRej)
MMA_PENDING(mma21_18CapiRegRegistrationReq)
MMA_PENDING(mma24_03RrActRej)
MMA_PENDING(mma24_04CapiRegDeregistrationReq)
MMA_PENDING(mma24_05RrActInd)
MMA_PENDING(mma24_06RrEstablishInd)
MMA_PENDING(mma24_08MmGmDetachCnf)
MMA_PENDING(mma24_09MmGmDetachInd)
MMA_PENDING(mma24_10MmGmLauRej)
MMA_PENDING(mma25_02CapiRegDeregistrationReq)
MMA_PENDING(mma25_05RrActIndOrConf)
MMA_PENDING(mma25_07RrActRej)
MMA_PENDING(mma25_10MmGmDetachCnf)
MMA_PENDING(mma26_01RrActRej)
MMA_PENDING(mma26_02MmCmEstEmReq)
MMA_PENDING(mma26_03CapiRegDeregistrationReq)
MMA_PENDING(mma27_02RrActRej)
MMA_PENDING(mma27_03CapiRegDeregistrationReq)
MMA_PENDING(mma27_09MmGmT3312WhileNoCellInd)
MMA_PENDING(mma28_04RrActRej)
MMA_PENDING(mma29_07RrActRej)
MMA_PENDING(mma30_05RrActRej)
MMA_PENDING(mma30_14MmGmCombinedProcInd)
MMA_PENDING(mma30_16MmGmDetachInd)
MMA_PENDING(mma30_17MmGmLauRej)
MMA_PENDING(mma30_18MmGmT3312WhileNoCellInd)
MMA_PENDING(mma30_19CapiRegRegistrationReq)
MMA_PENDING(mma31_01CapiRegDeregistrationReq)
MMA_PENDING(mma31_09MmGmDetachCnf)
MMA_PENDING(mma33_02CapiRegDeregistrationReq)
MMA_PENDING(mma33_03RrActIndOrGetHplmnCnf)
MMA_PENDING(mma33_04RrActRej)
MMA_PENDING(mma33_05RrEstablishInd)
MMA_PENDING(mma33_07MmCmReestReq)
MMA_PENDING(mma33_08MmGmDetachCnf)
MMA_PENDING(mma33_09MmGmDetachInd)
MMA_PENDING(mma33_10MmGmLauRej)
MMA_PENDING(mma33_11MmCmEstEmReq)
MMA_PENDING(mma33_12CapiRegRegistrationReq)
MMA_PENDING(mma34_02CapiRegDeregistrationReq)
MMA_PENDING(mma34_03RrActIndOrGetHplmnCnf)
MMA_PENDING(mma34_04RrActRej)
MMA_PENDING(mma34_05RrEstablishInd)
MMA_PENDING(mma34_06MmCmEstOrEmReq)
MMA_PENDING(mma34_07MmCmReestReq)
MMA_PENDING(mma34_09MmGmDetachInd)
MMA_PENDING(mma34_10MmGmLauRej)
MMA_PENDING(mma34_11MmGmCombinedProcInd)
MMA_PENDING(mma34_12MmGmLauInd)
MMA_PENDING(mma35_02CapiRegDeregistrationReq)
MMA_PENDING(mma35_03RrActIndOrGetHplmnCnf)
MMA_PENDING(mma35_04RrActRej)
MMA_PENDING(mma35_05RrEstablishInd)
MMA_PENDING(mma35_06MmCmEstReq)
MMA_PENDING(mma35_07MmCmReestReq)
MMA_PENDING(mma35_08MmCmRelReq)
MMA_PENDING(mma35_10MmGmDetachInd)
MMA_PENDING(mma35_11MmGmLauRej)
MMA_PENDING(mma35_12MmGmLauInd)
MMA_PENDING(mma35_13MmGmCombinedProcInd)
MMA_PENDING(mma35_14CapiRegRegistrationReq)

// Of its work so far: a refresh waiting for GMM's local detach goes on.
#define MMA_PENDING_DETACH_CNF(name)                                                  \
  MMA_HANDLER(name) {                                                                 \
    mma_Take(pp_Object);                                                              \
    return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr; \
  }
MMA_PENDING_DETACH_CNF(mma18_12MmGmDetachCnf)
MMA_PENDING_DETACH_CNF(mma19_12MmGmDetachCnf)
MMA_PENDING_DETACH_CNF(mma20_10MmGmDetachCnf)
MMA_PENDING_DETACH_CNF(mma21_15MmGmDetachCnf)
MMA_PENDING_DETACH_CNF(mma30_15MmGmDetachCnf)
MMA_PENDING_DETACH_CNF(mma34_08MmGmDetachCnf)

// Of its work so far: a refresh kept during the connection is replayed.
#define MMA_PENDING_REPLAY(name) \
  MMA_HANDLER(name) {            \
    mma_Take(pp_Object);         \
    mma_ResendKeptRefresh();     \
    return nullptr;              \
  }
MMA_PENDING_REPLAY(mma17_05RrActRej)

// Of its work so far: the received message is checked, MM STATUS answers a
// refused one.
#define MMA_PENDING_DATA_IND(name) \
  MMA_HANDLER(name) {              \
    mma_Take(pp_Object);           \
    mma_CheckReceivedMessage();    \
    return nullptr;                \
  }
