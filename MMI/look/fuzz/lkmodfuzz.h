// One fuzz run of an MMI application module on a powered-on handset:
//
//   lkmodfuzz::RunModule(in, [] { aoc0_0init(); }, Step, Check, [] { aoc3_ReleaseLineList(); });
//
// starts the kernel and the module, gives the input to `step` up to 200
// times (each followed by `check`), clears the framework's edit buffer and
// runs the module's own clean-up, then fails the run if a pool block is
// still held or a blocking report was made.
#pragma once

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "look.h"
#include "rtkmsgtest.h"

namespace lkmodfuzz {

template <class Start, class StepF, class CheckF, class CleanUp>
void RunModule(fuzzkit::Input& in, Start start, StepF step, CheckF check, CleanUp cleanup) {
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  start();
  lk3_0InitEditBuffer();
  const u32 vl_Used = rtkmsgtest::UsedClusters();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    step(in);
    check();
  }
  // The edit buffer's entries are the framework's until it is cleared.
  lk3_0InitEditBuffer();
  cleanup();
  FUZZ_CHECK(rtkmsgtest::UsedClusters() == vl_Used, "pool blocks kept");
  fuzzkit_CheckNoBlockingReport();
}

}  // namespace lkmodfuzz
