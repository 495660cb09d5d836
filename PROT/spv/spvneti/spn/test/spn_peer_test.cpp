// The network supervisor's PLMN handling against libosmocore: the location
// of a state report against its LAI coder, and the home-network test
// against its PLMN comparison.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <random>
#include <vector>

#include "guf.h"
#include "spn0int.h"
#include "spvtest.h"

extern "C" {
#include <osmocom/gsm/gsm23003.h>
#include <osmocom/gsm/gsm48.h>
}

namespace {

using Bytes = std::vector<u8>;

class SpnPeer : public spvtest::SpvProcessTest {
 protected:
  SpnPeer() : SpvProcessTest(PROCESS_SPN, a_spn_Init) {}
  void InitProcess() override { spn0_0Init(); }
};

osmo_plmn_id RandomPlmn(std::mt19937& rng) {
  std::uniform_int_distribution<int> mcc(0, 999), mnc2(0, 99), mnc3(0, 999), three(0, 1);
  const bool vl_Three = three(rng) == 1;
  return {static_cast<uint16_t>(mcc(rng)), static_cast<uint16_t>(vl_Three ? mnc3(rng) : mnc2(rng)), vl_Three};
}

// PLMN words as the SIM's octets give them.
void Words(const osmo_plmn_id& p, u16* pp_Mcc, u16* pp_Mnc) {
  u8 b[3];
  osmo_plmn_to_bcd(b, &p);
  upv3_50GetPlmnElements(3, b, pp_Mcc, pp_Mnc);
}

TEST_F(SpnPeer, StateReportLocationAgainstTheLaiCoder) {
  Step(SPV_NET_START_INIT_DATA_REQ, SPN_INIT_DATA);
  Appi(PROCESS_ACC, PROCESS_SPN, SPV_NET_REGISTRATION_REQ, {ACC_REG_NORMAL, 0, 2, 0, 0});
  std::mt19937 rng(48);
  std::uniform_int_distribution<int> lac_of(0, 0xFFFE);
  for (int i = 0; i < 500; ++i) {
    osmo_location_area_id lai{RandomPlmn(rng), static_cast<uint16_t>(lac_of(rng))};
    gsm48_loc_area_id theirs{};
    gsm48_generate_lai2(&theirs, &lai);
    const u8* t = reinterpret_cast<const u8*>(&theirs);
    Bytes b = {0, 0, ACC_REG_NORMAL, 1, 0x00, 0x2A, 6, 1};
    b.insert(b.end(), t, t + sizeof theirs);
    ToProc(CAPI_REG_STATE_IND, b, PROCESS_MM);
    u8 ours[3], vl_Length = 0;
    upv3_51SavePlmnElements(v_spn_VisitedMcc, v_spn_VisitedMnc, &vl_Length, ours);
    osmo_location_area_id back{};
    std::memcpy(reinterpret_cast<u8*>(&theirs), ours, 3);
    theirs.lac = htons(v_spn_LacIdentity);
    gsm48_decode_lai2(&theirs, &back);
    ASSERT_EQ(osmo_lai_cmp(&back, &lai), 0) << osmo_lai_name(&lai);
  }
}

// Home when the PLMNs are equal; also, for MCC 310-316, a two-digit network
// MNC equal to the first two digits of a three-digit acting MNC ending in 0.
TEST_F(SpnPeer, HomeNetworkAgainstThePlmnComparison) {
  std::mt19937 rng(48);
  std::uniform_int_distribution<int> kind(0, 3), mcc_na(310, 316);
  for (int i = 0; i < 4000; ++i) {
    osmo_plmn_id acting = RandomPlmn(rng), visited = RandomPlmn(rng);
    switch (kind(rng)) {
      case 0: visited = acting; break;
      case 1: visited.mcc = acting.mcc; break;
      case 2:  // the same digits with a third digit 0
        acting = {static_cast<uint16_t>(mcc_na(rng)), static_cast<uint16_t>(visited.mnc % 100 * 10), true};
        visited = {acting.mcc, static_cast<uint16_t>(acting.mnc / 10), false};
        break;
      default: break;
    }
    Words(acting, &v_spn_ActingHplmnMccValue, &v_spn_ActingHplmnMncValue);
    v_spn_ActingHplmnReadOk = 1;
    u16 vl_Mcc = 0, vl_Mnc = 0;
    Words(visited, &vl_Mcc, &vl_Mnc);
    const bool vl_NorthAmerica = acting.mcc >= 310 && acting.mcc <= 316 && acting.mnc_3_digits &&
                                 acting.mnc % 10 == 0 && !visited.mnc_3_digits && visited.mnc == acting.mnc / 10;
    const bool vl_Home = osmo_plmn_cmp(&acting, &visited) == 0 || (acting.mcc == visited.mcc && vl_NorthAmerica);
    ASSERT_EQ(spn1_191IsTruePlmn(vl_Mcc, vl_Mnc), vl_Home) << osmo_plmn_name(&acting) << " " << osmo_plmn_name2(&visited);
  }
}

}  // namespace
