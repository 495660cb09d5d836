// Placeholders of the handlers listed in mma99pending.h: each keeps the
// state and changes nothing, except where noted, where it does the part of
// its work that the built Parts rely on.
#include "mma99pending.h"

#define MMA_PENDING(name) \
  MMA_HANDLER(name) {     \
    mma_Take(pp_Object);  \
    return nullptr;       \
  }

MMA_PENDING(mma10_15MmCmRelReq)
MMA_PENDING(mma10_24MmCmEstEmReq)
MMA_PENDING(mma10_26RrAbortCnf)
MMA_PENDING(mma12_01RrActIndOrConf)
MMA_PENDING(mma12_02T3213Expired)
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
MMA_PENDING(mma13_02RrReleaseInd)
MMA_PENDING(mma13_03RrActInd)
MMA_PENDING(mma13_04T3220Expired)
MMA_PENDING(mma13_05CapiRegDeregistrationReq)
MMA_PENDING(mma13_06MmCmEstOrEmReq)
MMA_PENDING(mma13_07MmCmReestReq)
MMA_PENDING(mma13_08RrActRej)
MMA_PENDING(mma13_09RrEstablishCnf)
MMA_PENDING(mma14_01RrReleaseIndOrAbortInd)
MMA_PENDING(mma14_02RrActInd)
MMA_PENDING(mma14_03RrActRej)
MMA_PENDING(mma14_04T3240Expired)
MMA_PENDING(mma14_05CapiRegDeregistrationReq)
MMA_PENDING(mma14_06RrAbortCnf)
MMA_PENDING(mma15_02MmCmDataReq)
MMA_PENDING(mma15_03MmCmRelReq)
MMA_PENDING(mma15_04MmCmReestReq)
MMA_PENDING(mma15_05RrCiphInd)
MMA_PENDING(mma15_06RrSyncInd)
MMA_PENDING(mma15_07T3230Expired)
MMA_PENDING(mma15_08RrAbortInd)
MMA_PENDING(mma15_09RrReleaseInd)
MMA_PENDING(mma15_11MmCmEstReq)
MMA_PENDING(mma15_14CapiRegDeregistrationReq)
MMA_PENDING(mma15_17MmCmEstEmReq)
MMA_PENDING(mma15_22CapiRegRegistrationReqCon)
MMA_PENDING(mma16_03RrReleaseInd)
MMA_PENDING(mma16_04RrCiphInd)
MMA_PENDING(mma16_05RrAbortInd)
MMA_PENDING(mma16_06T3210Expired)
MMA_PENDING(mma16_07T3230Expired)
MMA_PENDING(mma16_08CapiRegDeregistrationReq)
MMA_PENDING(mma16_13MmCmRelReq)
MMA_PENDING(mma16_16RrAbortCnf)
MMA_PENDING(mma17_02RrReleaseInd)
MMA_PENDING(mma17_04T3240Expired)
MMA_PENDING(mma17_06T3220Expired)
MMA_PENDING(mma17_10MmCmEstReq)
MMA_PENDING(mma17_13MmCmEstEmReq)
MMA_PENDING(mma17_14RrAbortCnf)
MMA_PENDING(mma17_20RrSyncInd)
MMA_PENDING(mma18_01RrActRej)
MMA_PENDING(mma18_02CapiRegDeregistrationReq)
MMA_PENDING(mma18_06RrActIndOrCnf)
MMA_PENDING(mma18_08MmCmEstReq)
MMA_PENDING(mma18_09MmCmReestReq)
MMA_PENDING(mma18_10MmCmRelReq)
MMA_PENDING(mma19_01RrActIndOrGetHplmnCnf)
MMA_PENDING(mma19_02RrActRej)
MMA_PENDING(mma19_03MmCmEstReq)
MMA_PENDING(mma19_06CapiRegDeregistrationReq)
MMA_PENDING(mma19_10RrEstablishInd)
MMA_PENDING(mma19_13MmGmLauRej)
MMA_PENDING(mma19_14MmGmDetachInd)
MMA_PENDING(mma19_16CapiRegRegistrationReq)
MMA_PENDING(mma20_01RrActIndOrCnfOrGetHplmnCnf)
MMA_PENDING(mma20_02RrActRej)
MMA_PENDING(mma20_03CapiRegDeregistrationReq)
MMA_PENDING(mma20_08MmCmEstReq)
MMA_PENDING(mma20_11MmGmLauRej)
MMA_PENDING(mma20_12MmGmDetachInd)
MMA_PENDING(mma20_13MmGmLauInd)
MMA_PENDING(mma20_14CapiRegRegistrationReq)
MMA_PENDING(mma21_01T3211Expired)
MMA_PENDING(mma21_02RrActIndOrGetHplmnCnf)
MMA_PENDING(mma21_03RrActRej)
MMA_PENDING(mma21_04MmCmEstReq)
MMA_PENDING(mma21_08CapiRegDeregistrationReq)
MMA_PENDING(mma21_09T3212Expired)
MMA_PENDING(mma21_10RrEstablishInd)
MMA_PENDING(mma21_12MmCmReestReq)
MMA_PENDING(mma21_14MmGmCombinedProcInd)
MMA_PENDING(mma21_16MmGmDetachInd)
MMA_PENDING(mma21_17MmGmLauRej)
MMA_PENDING(mma21_18CapiRegRegistrationReq)
MMA_PENDING(mma24_01MmCmReestReq)
MMA_PENDING(mma24_02MmCmRelReq)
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
MMA_PENDING(mma25_09MmCmEstReq)
MMA_PENDING(mma25_10MmGmDetachCnf)
MMA_PENDING(mma26_01RrActRej)
MMA_PENDING(mma26_02MmCmEstEmReq)
MMA_PENDING(mma26_03CapiRegDeregistrationReq)
MMA_PENDING(mma26_06MmCmEstReq)
MMA_PENDING(mma27_01RrActCnfOrGetHplmnCnf)
MMA_PENDING(mma27_02RrActRej)
MMA_PENDING(mma27_03CapiRegDeregistrationReq)
MMA_PENDING(mma27_07MmCmEstReq)
MMA_PENDING(mma27_09MmGmT3312WhileNoCellInd)
MMA_PENDING(mma27_10RrActInd)
MMA_PENDING(mma27_11T3212Expired)
MMA_PENDING(mma28_01RrEstablishCnf)
MMA_PENDING(mma28_02RrReleaseInd)
MMA_PENDING(mma28_03RrActInd)
MMA_PENDING(mma28_04RrActRej)
MMA_PENDING(mma28_05CapiRegDeregistrationReq)
MMA_PENDING(mma28_07T3210Expired)
MMA_PENDING(mma28_08MmCmEstReq)
MMA_PENDING(mma28_11MmCmEstEmReq)
MMA_PENDING(mma28_12T3212Expired)
MMA_PENDING(mma28_13RrEstablishInd)
MMA_PENDING(mma29_01RrReleaseInd)
MMA_PENDING(mma29_02RrEstablishCnf)
MMA_PENDING(mma29_03RrEstablishInd)
MMA_PENDING(mma29_04T3230Expired)
MMA_PENDING(mma29_06RrActInd)
MMA_PENDING(mma29_07RrActRej)
MMA_PENDING(mma29_09CapiRegDeregistrationReq)
MMA_PENDING(mma30_01RrEstablishInd)
MMA_PENDING(mma30_02MmCmEstReq)
MMA_PENDING(mma30_04RrActIndOrGetHplmnCnf)
MMA_PENDING(mma30_05RrActRej)
MMA_PENDING(mma30_06CapiRegDeregistrationReq)
MMA_PENDING(mma30_10T3211Expired)
MMA_PENDING(mma30_11T3212Expired)
MMA_PENDING(mma30_12MmCmReestReq)
MMA_PENDING(mma30_14MmGmCombinedProcInd)
MMA_PENDING(mma30_16MmGmDetachInd)
MMA_PENDING(mma30_17MmGmLauRej)
MMA_PENDING(mma30_18MmGmT3312WhileNoCellInd)
MMA_PENDING(mma30_19CapiRegRegistrationReq)
MMA_PENDING(mma31_01CapiRegDeregistrationReq)
MMA_PENDING(mma31_08MmCmEstOrEmReq)
MMA_PENDING(mma31_09MmGmDetachCnf)
MMA_PENDING(mma33_02CapiRegDeregistrationReq)
MMA_PENDING(mma33_03RrActIndOrGetHplmnCnf)
MMA_PENDING(mma33_04RrActRej)
MMA_PENDING(mma33_05RrEstablishInd)
MMA_PENDING(mma33_06MmCmEstReq)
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
MMA_HANDLER(mma34_08MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh waiting for GMM's local detach goes on.
MMA_HANDLER(mma18_12MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh waiting for GMM's local detach goes on.
MMA_HANDLER(mma19_12MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh waiting for GMM's local detach goes on.
MMA_HANDLER(mma20_10MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh waiting for GMM's local detach goes on.
MMA_HANDLER(mma21_15MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh waiting for GMM's local detach goes on.
MMA_HANDLER(mma30_15MmGmDetachCnf) {
  mma_Take(pp_Object);
  return v_mma_ChkRefreshPending != 0 ? mma11_13RefreshRegistration() : nullptr;
}

// Of its work so far: a refresh kept during the connection is replayed.
MMA_HANDLER(mma17_03RrActInd) {
  mma_Take(pp_Object);
  mma_ResendKeptRefresh();
  return nullptr;
}

// Of its work so far: a refresh kept during the connection is replayed.
MMA_HANDLER(mma17_05RrActRej) {
  mma_Take(pp_Object);
  mma_ResendKeptRefresh();
  return nullptr;
}

// Of its work so far: the received message is checked, MM STATUS answers a
// refused one.
MMA_HANDLER(mma15_01RrDataInd) {
  mma_Take(pp_Object);
  mma_CheckReceivedMessage();
  return nullptr;
}

// Of its work so far: the received message is checked, MM STATUS answers a
// refused one.
MMA_HANDLER(mma16_02RrDataInd) {
  mma_Take(pp_Object);
  mma_CheckReceivedMessage();
  return nullptr;
}

// Of its work so far: the received message is checked, MM STATUS answers a
// refused one.
MMA_HANDLER(mma17_01RrDataInd) {
  mma_Take(pp_Object);
  mma_CheckReceivedMessage();
  return nullptr;
}
