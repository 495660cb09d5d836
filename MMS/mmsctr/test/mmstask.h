// A booted handset's MMS task, reached from a test: a function run there as
// the controller's free-function request runs it, and the application
// directories the engine needs (the media area manager that makes them is
// not built).
//
//   InMmsTask(*handset, MakeDirectories, nullptr);
#pragma once

#include <gtest/gtest.h>

#include "harness.h"
#include "mmsctr.h"
#include "tfsapp.h"

namespace mmstask {

namespace detail {
struct Call {
  void (*fn)(void*);
  void* arg;
  bool returned;
};
inline Call g_Call;
inline void Run(void* pp_Call) {
  auto* c = static_cast<Call*>(pp_Call);
  c->fn(c->arg);
  c->returned = true;
}
}  // namespace detail

// Runs fn(arg) in the MMS task: half a second of the handset, and on until
// fn has returned or the handset went off. The task can be held longer than
// half a second (by another task, a flash erase of 0.7 s, or in real time a
// busy host); what fn found is read only once it returned.
inline void InMmsTask(harness::Handset& h, void (*fn)(void*), void* arg) {
  detail::g_Call = detail::Call{fn, arg, false};
  h.Inject([] {
    t_mmsctr_FreeFuncReq r{};
    r.omh.freeFunc = detail::Run;
    r.p_Object = &detail::g_Call;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_FREE_FUNC_REQ, r);
  });
  h.RunFor(500'000'000);
  h.RunUntil([&h] { return detail::g_Call.returned || !h.Powered(); }, 60'000'000'000ull);
  if (!detail::g_Call.returned && h.Powered())
    ADD_FAILURE() << "the function run in the MMS task did not return within a minute";
}

inline void MakeDirectories(void*) { TFFS_100TFFSInitBaseDir(); }

}  // namespace mmstask
