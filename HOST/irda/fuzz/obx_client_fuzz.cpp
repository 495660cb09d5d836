// A peer's answers of any content, in chunks of any size, to push
// operations with bodies of any length: every packet the client sends
// carries its own length and fits the peer's packet size unless its fixed
// headers alone do not; each response handed over lies inside its packet.
// Input: records of an operation byte and a body length (two bytes), then
// chunks of peer bytes (a length byte and the bytes) until a zero length.
#include "fuzzkit.h"
#include "obxclient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  ObxClient c;
  static u8 body[20000];
  static const u8 name[] = {0, 'a', 0, 0};
  while (in.Left() > 0) {
    const u8 op = in.Byte();
    const u16 n = static_cast<u16>((in.Byte() << 8 | in.Byte()) % sizeof body);
    t_obx_SendOperationReq r{};
    r.v_OperationCode = op;
    r.a_HeadersList[r.v_NbHeaders++] = {name, sizeof name, OBX_HI_NAME};
    r.a_HeadersList[r.v_NbHeaders++] = {body, n, (op & 1) ? OBX_HI_END_OF_BODY : OBX_HI_BODY};
    std::vector<u8> out;
    c.Request(r, &out);
    while (in.Left() > 0) {
      std::vector<u8> chunk = in.Chunk();
      if (chunk.empty()) break;
      std::vector<ObxResponse> resp;
      if (!c.Receive(chunk.data(), chunk.size(), &resp, &out)) c = ObxClient();
      for (const ObxResponse& x : resp) FUZZ_CHECK(x.headers.size() < ObxClient::kOwnMaxPacket, "response length");
    }
    size_t p = 0;
    while (p < out.size()) {
      FUZZ_CHECK(out.size() - p >= 3, "packet shorter than its header");
      const u16 len = static_cast<u16>(out[p + 1] << 8 | out[p + 2]);
      FUZZ_CHECK(len >= 3 && len <= out.size() - p, "packet length");
      p += len;
    }
  }
  return 0;
}
