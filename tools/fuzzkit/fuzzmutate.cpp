/*
 * Turns dictionary text into byte tokens and makes new fuzz inputs out of a pool of existing ones.
 * Next copies a random pool entry and passes it through MutateOnce, where a random draw picks the
 * kind of change. Each choice comes from Random, which moves v_State on, so one draw more or less
 * shifts the choices that follow it. The inputs therefore depend on the seed, the tokens and the
 * pool with its order.
 */
#include "fuzzmutate.h"

#include <algorithm>
#include <fstream>

namespace fuzzkit {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes what lies between the first and the last quote, so a name in front is ignored. A backslash
// before x needs two hex digits; before another character it yields that character itself: \x41
// gives the byte 0x41, \n the letter n.
bool ParseToken(const std::string& rp_Line, std::vector<uint8_t>& rp_Token) {
  const size_t open = rp_Line.find('"');
  const size_t close = rp_Line.rfind('"');
  if (open == std::string::npos || close <= open) return false;
  rp_Token.clear();
  for (size_t i = open + 1; i < close; ++i) {
    char c = rp_Line[i];
    if (c != '\\') {
      rp_Token.push_back(static_cast<uint8_t>(c));
      continue;
    }
    if (++i >= close) return false;
    c = rp_Line[i];
    if (c == 'x') {
      if (i + 2 >= close) return false;
      const int hi = HexDigit(rp_Line[i + 1]), lo = HexDigit(rp_Line[i + 2]);
      if (hi < 0 || lo < 0) return false;
      rp_Token.push_back(static_cast<uint8_t>(hi << 4 | lo));
      i += 2;
    } else {
      rp_Token.push_back(static_cast<uint8_t>(c));
    }
  }
  return true;
}

const uint8_t ar_Interesting[] = {0x00, 0x01, 0x02, 0x7E, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0x10, 0x20, 0x40};

}  // namespace

bool ReadDictionary(const std::string& rp_Path, std::vector<std::vector<uint8_t>>& rp_Tokens) {
  std::ifstream in(rp_Path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<uint8_t> token;
    // Tokens of earlier lines stay in rp_Tokens when a later line fails.
    if (!ParseToken(line, token)) return false;
    if (!token.empty()) rp_Tokens.push_back(std::move(token));
  }
  return true;
}

// The tokens are held by reference and must outlive the mutator. Adding 1 makes seed 0 start from
// state 1, since a zero state would stay zero under the shifts and xors.
Mutator::Mutator(uint64_t vp_Seed, const std::vector<std::vector<uint8_t>>& rp_Tokens)
    : v_State(vp_Seed * 0x9E3779B97F4A7C15ull + 1), r_Tokens(rp_Tokens) {}

// xorshift64*
uint64_t Mutator::Random() {
  v_State ^= v_State >> 12;
  v_State ^= v_State << 25;
  v_State ^= v_State >> 27;
  return v_State * 0x2545F4914F6CDD1Dull;
}

void Mutator::Next(const std::vector<std::vector<uint8_t>>& rp_Pool, std::vector<uint8_t>& rp_Out) {
  // The size limit starts at 64 and only grows: twice the largest entry, at most 65536, so 100
  // bytes allow 200 and 40000 allow 65536. The pool must not be empty, as the next line indexes
  // it.
  for (const auto& p : rp_Pool) v_MaxSize = std::max(v_MaxSize, std::min<size_t>(p.size() * 2, 65536));
  rp_Out = rp_Pool[Below(rp_Pool.size())];
  const size_t count = 1 + Below(4);
  for (size_t i = 0; i < count; ++i) MutateOnce(rp_Pool, rp_Out);
  if (rp_Out.size() > v_MaxSize) rp_Out.resize(v_MaxSize);
}

void Mutator::MutateOnce(const std::vector<std::vector<uint8_t>>& rp_Pool, std::vector<uint8_t>& d) {
  switch (Below(9)) {
    case 0:  // flip a bit
      if (!d.empty()) d[Below(d.size())] ^= static_cast<uint8_t>(1u << Below(8));
      return;
    case 1:  // a random byte
      if (!d.empty()) d[Below(d.size())] = static_cast<uint8_t>(Random());
      return;
    case 2:  // a boundary value
      if (!d.empty()) d[Below(d.size())] = ar_Interesting[Below(sizeof ar_Interesting)];
      return;
    case 3:  // a length or counter moved by a little
      // The subtraction wraps for draws under 4, but the cast keeps the low byte: draw 0 gives
      // 0xFC, which takes 4 away modulo 256.
      if (!d.empty()) d[Below(d.size())] += static_cast<uint8_t>(Below(9) - 4);
      return;
    case 4: {  // insert bytes
      const size_t at = Below(d.size() + 1), n = 1 + Below(8);
      std::vector<uint8_t> bytes(n);
      for (auto& b : bytes) b = static_cast<uint8_t>(Random());
      d.insert(d.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
      return;
    }
    case 5: {  // erase a range
      if (d.empty()) return;
      const size_t at = Below(d.size()), n = 1 + Below(std::min<size_t>(d.size() - at, 16));
      d.erase(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
      return;
    }
    case 6: {  // copy a range of the input over another place
      if (d.size() < 2) return;
      const size_t from = Below(d.size()), to = Below(d.size());
      // The smaller room behind the two places bounds the length: with 10 bytes, from 2 and to 7
      // allow at most 3. The range goes through its own buffer because the places may overlap.
      const size_t n = 1 + Below(std::min(d.size() - from, d.size() - to));
      std::vector<uint8_t> part(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + n));
      std::copy(part.begin(), part.end(), d.begin() + static_cast<long>(to));
      return;
    }
    case 7: {  // a dictionary token, inserted or written over
      if (r_Tokens.empty()) return;
      const auto& t = r_Tokens[Below(r_Tokens.size())];
      const size_t at = Below(d.size() + 1);
      // A token that would run past the end is inserted, so writing over never changes the size.
      if (Random() & 1 || at + t.size() > d.size()) {
        d.insert(d.begin() + static_cast<long>(at), t.begin(), t.end());
      } else {
        std::copy(t.begin(), t.end(), d.begin() + static_cast<long>(at));
      }
      return;
    }
    default: {  // splice: this input's head, another's tail
      const auto& other = rp_Pool[Below(rp_Pool.size())];
      if (other.empty()) return;
      const size_t cut = Below(d.size() + 1), from = Below(other.size());
      d.resize(cut);
      d.insert(d.end(), other.begin() + static_cast<long>(from), other.end());
      return;
    }
  }
}

}  // namespace fuzzkit
