// Deterministic mutations of fuzz inputs for the replay program: the same
// seed gives the same inputs on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzkit {

// Reads a fuzzer dictionary: one token a line, `"text"` or `name="text"`,
// with \\, \" and \xNN escapes; blank lines and # comments are skipped.
// False when the file cannot be read or a line is not a token.
bool ReadDictionary(const std::string& rp_Path, std::vector<std::vector<uint8_t>>& rp_Tokens);

class Mutator {
 public:
  Mutator(uint64_t vp_Seed, const std::vector<std::vector<uint8_t>>& rp_Tokens);
  // The next input: one of pp_Pool changed by one to four mutations.
  void Next(const std::vector<std::vector<uint8_t>>& rp_Pool, std::vector<uint8_t>& rp_Out);

 private:
  uint64_t Random();
  size_t Below(size_t vp_Bound) { return vp_Bound ? static_cast<size_t>(Random() % vp_Bound) : 0; }
  void MutateOnce(const std::vector<std::vector<uint8_t>>& rp_Pool, std::vector<uint8_t>& rp_Data);

  uint64_t v_State;
  const std::vector<std::vector<uint8_t>>& r_Tokens;
  size_t v_MaxSize = 64;
};

}  // namespace fuzzkit
