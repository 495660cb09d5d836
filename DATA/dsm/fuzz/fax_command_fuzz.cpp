// What the PC types during a fax call: class 1 commands, frames after
// CONNECT with any DLE sequences, page and training-check octets. The
// first byte chooses the rate and the direction; then chunks, each written
// into the uplink buffer and followed by a processing tick and a few radio
// frames with the network silent.
#include "faxfuzz.h"

namespace {

void WriteSeeds() {
  auto Rec = [](std::vector<u8>& s, const std::string& t) {
    s.push_back(static_cast<u8>(t.size()));
    s.insert(s.end(), t.begin(), t.end());
  };
  std::vector<u8> s{0};
  Rec(s, "AT\r");
  Rec(s, "AT+FTH=3\r");
  Rec(s, std::string("\xFF\x03\x43" "12\x10\x10" "3\x10\x03", 10));
  Rec(s, std::string("\xFF\x13\x83\x00\x46\x04\x10\x03", 8));
  Rec(s, "AT+FTM=96\r");
  Rec(s, std::string(40, '\0') + "\x10\x03");
  fuzzkit::WriteSeed("frames-and-tcf", s);
  s = {1};
  Rec(s, "at+frm=352;+frs=7\r");
  Rec(s, "AT+FTH=4\rAT+FTM=48\r");
  Rec(s, "ATH\r");
  fuzzkit::WriteSeed("commands", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  faxfuzz::Start(in.Byte());
  for (int k = 0; k < 64 && in.Left() > 0; ++k) {
    std::vector<u8> c = in.Chunk();
    if (!c.empty()) dsm3_02WriteData(c.data(), static_cast<u16>(c.size()), DSM_BUFFER_TYPE_UP);
    faxfuzz::Send(FAX_PROCESS_REQ);
    rtktest_RunUntilIdle();
    for (int f = 0; f < 5; ++f) {
      std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
      fax10_01Dn();
      fax9_01Up();
    }
    rtktest_RunUntilIdle();
    faxfuzz::Check();
  }
  faxfuzz::Close();
  return 0;
}
