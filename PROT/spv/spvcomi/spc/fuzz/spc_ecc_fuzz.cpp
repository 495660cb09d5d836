// The call supervisor fed EF ECC contents of any length, then asked for its
// emergency-number list and about a number from the input. Input: a byte of
// flags (bit 0 no SIM card, bit 1 STK asking, bits 2-3 restriction command
// 4 or 8), a chunk of EF ECC, then the number's characters.
#include <cstring>
#include <initializer_list>

#include "accessi.h"
#include "fuzzkit.h"
#include "spc.h"

extern u8 v_acc_SimCardType;

namespace {

void Put(std::vector<u8>& s, u8 vp_Flags, const std::vector<u8>& vp_Ecc, const char* pp_Number) {
  s.push_back(vp_Flags);
  s.push_back(static_cast<u8>(vp_Ecc.size()));
  s.insert(s.end(), vp_Ecc.begin(), vp_Ecc.end());
  s.insert(s.end(), pp_Number, pp_Number + std::strlen(pp_Number));
}

// Seeds: a full EF ECC with "112" in it and a number it lists, and a cut
// file asked about "110" without a card.
void WriteSeeds() {
  std::vector<u8> full, cut;
  Put(full, 0, {0x11, 0xF2, 0xFF, 0x99, 0xF9, 0xFF, 0x21, 0x43, 0x65, 0xFF, 0xFF, 0xFF, 0x11, 0xF8, 0xFF}, "123456");
  fuzzkit::WriteSeed("full-ecc", full);
  Put(cut, 1, {0x99, 0xF9, 0xFF, 0x21}, "110");
  fuzzkit::WriteSeed("cut-ecc", cut);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  spc0_ResetData();
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  t_upv_FileStatus& r = a_upv_StatusOfFile[39];
  r.v_Activation = r.v_Invalidation = UPV_STATUS_YES;
  r.v_AccessRead = UPV_AC_ALWAYS;
  const u8 vl_Flags = in.Byte();
  v_acc_SimCardType = vl_Flags & 1 ? ACC_SIM_NO_CARD : ACC_SIM_NORMAL;
  // The file in a block of its exact length, so that a read past it is seen.
  const std::vector<u8> vl_Ecc = in.Chunk();
  spc_StoreEcc(vl_Ecc.data(), static_cast<u16>(vl_Ecc.size()));
  t_spc_EmergencyNumber al_List[SPC_NB_EMERGENCY];
  spc3_08GetEmergencyNumbers(al_List);
  for (const t_spc_EmergencyNumber& e : al_List)
    FUZZ_CHECK(strnlen(e.a_EmergencyNumber, SPC_EMERGENCY_TEXT) < SPC_EMERGENCY_TEXT, "a list entry without its end");
  t_upv_PhoneNumber sl_Number{};
  const std::vector<u8> vl_Text = in.Bytes(sizeof sl_Number.a_PhoneNumber);
  if (!vl_Text.empty()) std::memcpy(sl_Number.a_PhoneNumber, vl_Text.data(), vl_Text.size());
  const u8 vl_Cmd = vl_Flags >> 2 & 1 ? SPC_RESTRICTION_CMD_4 : vl_Flags >> 3 & 1 ? SPC_RESTRICTION_CMD_8 : 0;
  const bool vl_Emergency = spc3_09CheckEmergencyNumber(vl_Flags & 2 ? PROCESS_STK : PROCESS_MMI, &sl_Number, vl_Cmd);
  FUZZ_CHECK(!vl_Emergency || sl_Number.a_PhoneNumber[0] != 0, "an empty number counted as an emergency number");
  return 0;
}
