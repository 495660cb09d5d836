// The master's side of the MMS link as tests play it: a link message of the
// master (length, command, then the IPC message: code at 6; data codes:
// size at 14, frames at 16 and 18, data from 20; others: status at 14) and
// big-endian reads of what comes back.
#pragma once

#include <cstddef>
#include <vector>

#include "tipclink.h"

namespace duallink {

inline std::vector<u8> Link(u16 code, u16 status, u16 cur, u16 tot, const u8* data, size_t n) {
  std::vector<u8> ipc(20, 0);
  ipc[6] = static_cast<u8>(code >> 8), ipc[7] = static_cast<u8>(code);
  const u16 field = n == 0 ? status : static_cast<u16>(n);
  ipc[14] = static_cast<u8>(field >> 8), ipc[15] = static_cast<u8>(field);
  ipc[16] = static_cast<u8>(cur >> 8), ipc[17] = static_cast<u8>(cur);
  ipc[18] = static_cast<u8>(tot >> 8), ipc[19] = static_cast<u8>(tot);
  ipc.insert(ipc.end(), data, data + n);
  std::vector<u8> l = {static_cast<u8>((ipc.size() + 4) >> 8), static_cast<u8>(ipc.size() + 4), _eTipcMMI, 0};
  l.insert(l.end(), ipc.begin(), ipc.end());
  return l;
}

// `data` is any contiguous run of bytes (std::string, std::vector<u8>).
template <class Bytes = std::vector<u8>>
std::vector<u8> Link(u16 code, u16 status, u16 cur = 1, u16 tot = 1, const Bytes& data = Bytes{}) {
  return Link(code, status, cur, tot, reinterpret_cast<const u8*>(data.data()), data.size());
}

inline u16 Be16(const std::vector<u8>& b, size_t at) { return static_cast<u16>(b[at] << 8 | b[at + 1]); }

}  // namespace duallink
