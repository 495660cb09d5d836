// Frames from the network during a fax call: each chunk is what the DSP
// wrote into the 50-octet receive buffer (length, type and status, data),
// taken by the downlink decoder of its type in the reception state the
// earlier frames left; the process then runs what the frames reported.
// The first byte chooses the rate and the direction, the second the
// reception state, the third what data frames carry and the frame-delivery
// state.
#include "faxfuzz.h"

namespace {

void WriteSeeds() {
  // Flags and a short frame in HDLC frames at 9.6 (coded octet at every
  // fourth octet), then sync; page data with a DLE.
  std::vector<u8> s{0, 0, 0};
  auto Frame = [&s](u8 type, const std::vector<u8>& d) {
    s.push_back(static_cast<u8>(2 + d.size()));
    s.push_back(static_cast<u8>(d.size() + 1));
    s.push_back(type);
    s.insert(s.end(), d.begin(), d.end());
  };
  std::vector<u8> flags(24, 0xFF);
  for (int i = 0; i < 24; i += 4) flags[i] = 0x7E;
  Frame(FAX_DN_STATUS, flags);
  Frame(FAX_DN_STATUS, {0xDF, 0, 0, 0, 0x27, 0, 0, 0, 0xFE, 0, 0, 0, 0x7E, 0, 0, 0, 0x7E, 0, 0, 0, 0x7E, 0, 0, 0});
  Frame(FAX_DN_SYNC, {});
  Frame(FAX_DN_MSG_REC, std::vector<u8>(24, 0xCC));
  Frame(FAX_DN_DATA, {1, 2, DLE, 4});
  fuzzkit::WriteSeed("hdlc-then-data", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  faxfuzz::Start(in.Byte());
  t_fax& c = *p_fax;
  c.v_RadioState = static_cast<u8>(in.Byte() % (FAX_USER_DATA + 1));
  const u8 e = in.Byte();
  c.v_DnDataEnable = static_cast<u8>(e % 3);
  c.v_BcsTraSubState = static_cast<u8>(e >> 2 & 7);
  c.v_7200UserRate = (e & 0x20) != 0;
  c.s_RndTripTimer.v_Flag = (e & 0x40) != 0;
  for (int k = 0; k < 200 && in.Left() > 0; ++k) {
    const std::vector<u8> f = in.Chunk();
    std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    std::copy_n(f.begin(), std::min<size_t>(f.size(), DSM_DATA_BUFFER_BYTES), DSM_DATA_RX_BUFFER);
    fax10_01Dn();
    fax9_01Up();
    if (k % 5 == 4) faxfuzz::Send(FAX_PROCESS_REQ);
    rtktest_RunUntilIdle();
    faxfuzz::Check();
  }
  faxfuzz::Close();
  return 0;
}
