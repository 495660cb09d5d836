// The cells' small network: any sequence of messages from the handset on
// SAPI 0 (each record a length octet, then that many octets), and what the
// network then queues and records (the first octet's bit 0 turns data
// calls on).
#include "fuzzkit.h"
#include "hostcellnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hostair_ResetCells();
  t_air_Cell c = hostair_DefaultCell();
  c.s_Msc.v_On = true;
  c.s_Msc.v_Reject = size > 0 && data[0] == 0xFF ? 17 : 0;
  c.s_Msc.v_DataCalls = size > 0 && (data[0] & 1);
  hostair_AddCell(c);
  hostair_NetAssign(0, 0x0A, 4);
  u32 vl_Messages = 0;
  for (size_t at = 0; at < size;) {
    const size_t n = data[at++];
    if (n > size - at) break;
    hostair_MscTake(0, std::vector<u8>(data + at, data + at + n));
    at += n;
    ++vl_Messages;
  }
  const t_air_MscState& s = hostair_MscState(0);
  FUZZ_CHECK(s.v_Updates + s.v_Rejects + s.v_Detaches + s.v_Pagings <= vl_Messages, "more answers than messages");
  FUZZ_CHECK(s.a_Imsi.size() <= 15, "an IMSI longer than 15 digits");
  FUZZ_CHECK(!s.v_Attached || s.v_Updates > 0, "attached without an update");
  FUZZ_CHECK(s.v_Releases <= s.v_DataCalls && s.v_DataCalls <= vl_Messages, "calls without their messages");
  FUZZ_CHECK(s.a_Bearer.empty() || s.a_Bearer[0] + 1u == s.a_Bearer.size(), "a bearer past its length");
  hostair_MscPage(0);
  return 0;
}
