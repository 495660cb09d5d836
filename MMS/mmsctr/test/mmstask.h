// A booted handset's MMS task, reached from a test: a function run there as
// the controller's free-function request runs it, and the application
// directories the engine needs (the media area manager that makes them is
// not built).
//
//   InMmsTask(*handset, MakeDirectories, nullptr);
#pragma once

#include "harness.h"
#include "mmsctr.h"
#include "tfsapp.h"

namespace mmstask {

// Runs fn(arg) in the MMS task, then half a second of the handset.
inline void InMmsTask(harness::Handset& h, void (*fn)(void*), void* arg) {
  h.Inject([fn, arg] {
    t_mmsctr_FreeFuncReq r{};
    r.omh.freeFunc = fn;
    r.p_Object = arg;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_FREE_FUNC_REQ, r);
  });
  h.RunFor(500'000'000);
}

inline void MakeDirectories(void*) { TFFS_100TFFSInitBaseDir(); }

}  // namespace mmstask
