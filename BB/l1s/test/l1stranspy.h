// Packet transfer tests: the DSP orders of the frame and result sides as
// records (name and a copy of the parameter record, with the procedure
// and queue the builder would give), and hooks in place of the polling,
// the transmit limits and the block pool.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "l1s.h"

namespace transpy {

struct Order {
  std::string name;
  std::vector<u8> bytes;
  template <typename T>
  T As() const {
    T v{};
    std::memcpy(&v, bytes.data(), std::min(sizeof v, bytes.size()));
    return v;
  }
};
extern std::vector<Order> orders;
// The names of the orders (and of the tracking calls l1s6_4FoiHandling,
// l1s6_23TempMeasOrder, l1s16_16ToiHandling) in call order.
std::vector<std::string> Names();
std::vector<Order> Named(const char* pp_Name);

// Run at a block start in place of the polls and the transmit limits.
extern std::function<void()> polling;
extern std::function<void()> purge;
// Pool 20 requests that fail (counted down, 0: none).
extern int pool_failures;

void Reset();

}  // namespace transpy
