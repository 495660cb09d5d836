// GSMTAP datagrams as the test support receives them from the network.
#include <cstddef>
#include <cstdint>

#include "netlab.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  netlab::Block b;
  b.payload = {1, 2, 3};
  if (!netlab::ParseBlock(data, size, b)) {
    // Refused: the block is untouched.
    if (b.payload.size() != 3 || b.fn != 0) __builtin_trap();
    return 0;
  }
  // Accepted: the payload is the datagram behind the header, whole.
  const std::size_t header = std::size_t{data[1]} * 4;
  if (header > size || b.payload.size() != size - header || b.arfcn > 0x3FFF) __builtin_trap();
  return 0;
}
