// The calculator on the longest expression its editor takes (60
// characters, 31 numbers and operators): check, postfix, evaluation and
// the result's text.
#include <benchmark/benchmark.h>

#include <cstring>

#include "orgcalc.h"

namespace {

constexpr char k_Expr[] = "(12.5+3)*4-7%3/2+(8-6)*1.25-9/3+4*(2+1)-6%4+3.75*2-1+(5-2)*2";
static_assert(sizeof k_Expr - 1 == 60);

void Expression60(benchmark::State& state) {
  for (auto _ : state) {
    double v = 0;
    benchmark::DoNotOptimize(org_Calculate(k_Expr, &v));
    char s[32];
    double_to_string(double_to_struct(v, 6), s, sizeof s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Expression60);

}  // namespace

BENCHMARK_MAIN();
