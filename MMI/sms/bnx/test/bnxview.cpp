/*
 * Plain-typed access to the one shared test engine record; Install resets that record, so
 * BuildParts must come after it.
 */
#include "bnxview.h"

#include "bnxengine.h"

namespace bnxview {
void Install() { bnxengine::Install(); }
void Remove() { gp_bnx_ClientProcessMessage = nullptr; }
std::vector<std::string> Lines() { return bnxengine::g_Engine.lines; }
size_t Played() { return bnxengine::g_Engine.played.size(); }
unsigned Active() { return bnxengine::g_Engine.active; }
void BuildParts(unsigned n) {
  auto& e = bnxengine::g_Engine;
  // The next links are set when MU_BuildMessage runs; with n 0 that event returns -1.
  e.chain.assign(n, SMS_PACKET_LIST{});
  for (unsigned k = 0; k < n; ++k) {
    TPDU& t = e.chain[k].SmsPacket.TPDUData;
    e.chain[k].SmsPacket.SCAddr = {7, 0x91, {0x44, 0x77, 0x58, 0x10, 0x06, 0x50}};
    t.iHeaderByte1 = 0x41;
    // Digits go low nibble first: 0x01, 0x20 reads 1002.
    t.iOrigAddrLen = 4, t.iOrigAddrType = 0x81, t.iOrigAddr[0] = 0x01, t.iOrigAddr[1] = 0x20;
    t.iDCS = 0x04;
    const u8 ud[] = {0x05, 0x00, 0x03, 0x2A, static_cast<u8>(n), static_cast<u8>(k + 1), 'x'};
    // 8-bit data, so the length counts octets: 7.
    t.iUserDataLength = sizeof ud;
    std::memcpy(t.iUserData, ud, sizeof ud);
  }
  e.builtTotal = static_cast<u8>(n);
}
}  // namespace bnxview
