// A peer's byte stream of any content, in chunks of any size, with the
// responses IRMC might give (any code, a body of any length): every packet
// the session sends carries its own length, the final bit, and fits the
// peer's packet size (or the CONNECT answer); nothing is read past a packet.
// Input: records of a length byte and the bytes, then a response byte (bit 7:
// answer with a body whose length is the next two bytes).
#include "fuzzkit.h"
#include "obxsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  ObxSession s;
  while (in.Left() > 0) {
    std::vector<u8> chunk = in.Chunk();
    std::vector<ObxIndication> ind;
    std::vector<u8> out;
    if (!s.Receive(chunk.data(), chunk.size(), &ind, &out)) s = ObxSession();
    for (size_t k = 0; k < ind.size(); ++k) {
      const u8 r = in.Byte();
      ObxHeaders hs;
      if (r & 0x80) {
        const u16 n = static_cast<u16>(in.Byte() << 8 | in.Byte());
        hs.emplace_back((r & 1) ? OBX_HI_END_OF_BODY : OBX_HI_BODY, std::vector<u8>(n % 60000, 'b'));
      }
      s.Respond(static_cast<u8>(r & 0x7F), hs, &out);
    }
    size_t p = 0;
    while (p < out.size()) {
      FUZZ_CHECK(out.size() - p >= 3, "packet shorter than its header");
      const u16 n = static_cast<u16>(out[p + 1] << 8 | out[p + 2]);
      FUZZ_CHECK(n >= 3 && n <= out.size() - p, "packet length");
      FUZZ_CHECK(out[p] & OBX_FINAL_BIT, "response without the final bit");
      FUZZ_CHECK(n <= s.PeerMaxPacket() || n <= 3 + 4 + 3 + 9 + 5, "packet past the peer's size");
      p += n;
    }
  }
  return 0;
}
