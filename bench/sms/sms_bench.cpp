// Short-message coding: a SUBMIT encoded from its decoded record, and a
// concatenated DELIVER (with its user-data header) decoded as received.
#include <benchmark/benchmark.h>

#include <cstring>

#include "fixture.h"
#include "spvmsgi.h"

namespace {

// SC +447785016005, DELIVER from +3361, 8-bit, part 2 of 3, 100 octets of text.
std::vector<u8> ConcatenatedDeliver() {
  // The leading 7 counts the type octet 0x91 and six octets of swapped digits, so 0x58, 0x10 reads
  // 8501. 0x44 has the header-present bit 0x40 set, which is why the text starts with 05 00 03 42
  // 03 02: reference 0x42, three parts, part 2.
  std::vector<u8> b = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50, 0x44, 0x04, 0x91, 0x33, 0x16, 0x00, 0x04,
                       0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A, 106,  0x05, 0x00, 0x03, 0x42, 0x03, 0x02};
  // The length octet 106 is the 6 header octets plus these 100, so the two must change together.
  for (u8 i = 0; i < 100; ++i) b.push_back(static_cast<u8>('a' + i % 26));
  return b;
}

void BM_EncodeSubmit(benchmark::State& state) {
  fixture_PowerOn();
  t_spm_Sms s{};
  s.v_Status = SPM_TO_BE_SENT;
  s.s_ServCentAdd = {0x91, 0, "+447785016005"};
  t_spm_SubmitMessageTPDU& m = s.u_SmsTPDU.s_Submit;
  m.v_BitFieldByte1 = 0x11;
  m.v_MsgRef = 7;
  m.s_DestAdd = {0x91, 0, "+441234567890"};
  m.s_PID = {SPM_NONE, SPM_NONE};
  m.s_DCS = {UPV_ALPHABET_GSM, UPV_NO_CLASS};
  m.u_VP.s_RelTime = {0, 0, 2, 0};
  t_spm_ConcatInfo c{};
  // The text is packed straight into the record's user data before the loop, so the timing covers
  // only the coding of the PDU from a finished record.
  spm4_005EncodeUDHAndUDFromBasicFormat(reinterpret_cast<u8*>(m.a_UserData), UPV_ALPHABET_GSM, &c,
                                        "The quick brown fox jumps over the lazy dog, twice over.");
  u8 pdu[SPM_PDU_MAX];
  for (auto _ : state) {
    benchmark::DoNotOptimize(spm2_35EncodeSms(&s, pdu));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EncodeSubmit);

void BM_DecodeConcatenatedDeliver(benchmark::State& state) {
  fixture_PowerOn();
  const std::vector<u8> b = ConcatenatedDeliver();
  t_spm_Sms s;
  for (auto _ : state) {
    spm2_5DecodeSms(b.data(), static_cast<u16>(b.size()), &s, SPM_STATUS_UNKNOWN, SPM_UD_RAW);
    benchmark::DoNotOptimize(s.v_Status);
  }
  // Checked once on the last decode; the 2 is the final octet of the header above.
  if (s.v_Status != SPM_TO_BE_READ || s.u_SmsTPDU.s_Deliver.s_ConcatInfo.v_ConcatSequencePos != 2)
    state.SkipWithError("the DELIVER did not decode");
}
BENCHMARK(BM_DecodeConcatenatedDeliver);

}  // namespace

BENCHMARK_MAIN();
