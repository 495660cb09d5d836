// The main() of a fuzz target built as a replay program (the test build):
// every seed of the corpus, then a fixed number of inputs made from them by
// deterministic mutations, each through the target's LLVMFuzzerTestOneInput.
// libFuzzer's long runs use the same target (tools/fuzz.sh); this program only
// keeps every target compiling and running in the ordinary test run.
//
//   target CORPUS [-dict=FILE] [-runs=N] [-seed=S] [-timeout=SECONDS]
//
// A crash, a sanitizer report, a failed FUZZ_CHECK or an input that runs over
// the time-out prints the input as hex and ends the run with a failure.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzmutate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

// The input being run, for the failure report.
const std::vector<uint8_t>* g_Current = nullptr;
const char* g_Origin = "";

void PrintCurrent() {
  if (!g_Current) return;
  // Only async-signal-safe calls: this also runs in a signal handler.
  static const char hex[] = "0123456789abcdef";
  char line[3 * 16 + 2];
  const char* head = "failing input (";
  (void)!write(2, head, strlen(head));
  (void)!write(2, g_Origin, strlen(g_Origin));
  char size[32];
  int n = snprintf(size, sizeof size, ", %zu bytes):\n", g_Current->size());
  (void)!write(2, size, static_cast<size_t>(n));
  for (size_t i = 0; i < g_Current->size(); i += 16) {
    size_t k = 0;
    for (size_t j = i; j < std::min(i + 16, g_Current->size()); ++j) {
      line[k++] = ' ';
      line[k++] = hex[(*g_Current)[j] >> 4];
      line[k++] = hex[(*g_Current)[j] & 15];
    }
    line[k++] = '\n';
    (void)!write(2, line, k);
  }
  g_Current = nullptr;
}

void OnSignal(int sig) {
  if (sig == SIGALRM) {
    const char* t = "input ran over the time-out\n";
    (void)!write(2, t, strlen(t));
  }
  PrintCurrent();
  signal(sig, SIG_DFL);
  if (sig == SIGALRM) _exit(70);
  raise(sig);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return true;
}

// The corpus in name order, so that every run is the same.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ReadCorpus(const std::string& dir) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  DIR* d = opendir(dir.c_str());
  if (!d) {
    std::fprintf(stderr, "no corpus folder %s\n", dir.c_str());
    std::exit(2);
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    struct stat st;
    std::vector<uint8_t> bytes;
    const std::string path = dir + "/" + n;
    // Folders beside the seeds (another target's corpus) are not seeds.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadFile(path, bytes)) {
      seeds.emplace_back(n, std::move(bytes));
    }
  }
  return seeds;
}

const char* Option(const char* arg, const char* name) {
  const size_t n = strlen(name);
  return strncmp(arg, name, n) == 0 ? arg + n : nullptr;
}

void Run(const std::vector<uint8_t>& input, unsigned timeout) {
  g_Current = &input;
  alarm(timeout);
  LLVMFuzzerTestOneInput(input.data(), input.size());
  alarm(0);
  g_Current = nullptr;
}

}  // namespace

// A UBSan report ends in abort(), so that the input is printed as for a crash.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::string corpus, dict;
  unsigned long runs = 2000, seed = 1;
  unsigned timeout = 10;
  for (int i = 1; i < argc; ++i) {
    if (const char* v = Option(argv[i], "-dict=")) dict = v;
    else if (const char* r = Option(argv[i], "-runs=")) runs = std::strtoul(r, nullptr, 10);
    else if (const char* s = Option(argv[i], "-seed=")) seed = std::strtoul(s, nullptr, 10);
    else if (const char* t = Option(argv[i], "-timeout=")) timeout = static_cast<unsigned>(std::strtoul(t, nullptr, 10));
    else if (argv[i][0] != '-') corpus = argv[i];
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "usage: %s CORPUS [-dict=FILE] [-runs=N] [-seed=S] [-timeout=SECONDS]\n", argv[0]);
    return 2;
  }
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(PrintCurrent);
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM}) signal(sig, OnSignal);

  const auto seeds = ReadCorpus(corpus);
  std::vector<std::vector<uint8_t>> tokens;
  if (!dict.empty() && !fuzzkit::ReadDictionary(dict, tokens)) {
    std::fprintf(stderr, "cannot read dictionary %s\n", dict.c_str());
    return 2;
  }
  for (const auto& [name, bytes] : seeds) {
    g_Origin = name.c_str();
    Run(bytes, timeout);
  }
  // An empty corpus still runs: mutations of the empty input.
  std::vector<std::vector<uint8_t>> pool;
  for (const auto& s : seeds) pool.push_back(s.second);
  if (pool.empty()) pool.emplace_back();
  fuzzkit::Mutator mutator(seed, tokens);
  std::vector<uint8_t> input;
  char origin[48];
  g_Origin = origin;
  for (unsigned long r = 0; r < runs; ++r) {
    mutator.Next(pool, input);
    std::snprintf(origin, sizeof origin, "mutation %lu of seed %lu", r + 1, seed);
    Run(input, timeout);
  }
  std::printf("replayed %zu seeds and %lu mutations\n", seeds.size(), runs);
  return 0;
}
