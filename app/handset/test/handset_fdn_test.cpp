// Fixed dialling in the whole handset: a card in FDN mode (the service on,
// EF ADN invalidated, "1001" in EF FDN), registered on the virtual cell.
// A call to a number no FDN entry begins is refused by the phonebook through
// ACC before call control hears of it; a number that an entry begins is
// dialled, up to the CM SERVICE REQUEST on the air.
#include <gtest/gtest.h>

#include <cstring>

#include "accessi.h"
#include "handsetcell.h"
#include "spc.h"
#include "spc0int.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

bool Supervisors(u8 from, u8 to) {
  for (u8 p : {from, to})
    if (p == PROCESS_SPC || p == PROCESS_ACC || p == PROCESS_SPD || p == PROCESS_MMI) return true;
  return false;
}

hostsim::SimProfile FdnCard() {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  const bool ok = hostsim::DefaultProfileWith(
      {// Services 1 to 4 allocated and activated: FDN (3) among them.
       {"data CF 30 C3 03 03", "data FF 30 C3 03 03"},
       {"ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1", "ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1 invalidated"},
       // "Lab" 1001: name of 16, BCD length 3, TON/NPI 81, digits 01 10.
       {"ef 7F10/6F3B linear 5x30 read=CHV1 update=CHV2",
        "ef 7F10/6F3B linear 5x30 read=CHV1 update=CHV2\n"
        "record 1 \"Lab\" FFFFFFFFFFFFFFFFFFFFFFFFFF 03 81 0110 FFFFFFFFFFFFFFFF FF FF"}},
      p, err);
  EXPECT_TRUE(ok) << err.line << ": " << err.text;
  return p;
}

class HandsetFdn : public handsetcell::OnCell {
 protected:
  void Dial(const char* number) {
    t_spc_AppiMoSetupReq r{};
    r.v_RestrictionCmd = ACC_CMD_FDN;  // as the MMI asks in FDN mode
    r.v_CallType = SPC_CALL_TYPE_VOICE;
    r.s_CalledNumber.v_TonNpi = UPV_TONNPI_UNKNOWN;
    std::strncpy(r.s_CalledNumber.a_PhoneNumber, number, sizeof r.s_CalledNumber.a_PhoneNumber - 1);
    r.v_CugIndex = 0xFFFF;
    handset->Inject(
        [r] { rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_MO_SETUP_REQ, r); });
  }
};

TEST_F(HandsetFdn, OnlyNumbersAnEntryBeginsAreDialled) {
  Start(FdnCard(), Supervisors);
  ASSERT_TRUE(Register());

  // 1002: the phonebook finds no entry, ACC refuses, the MMI is told.
  seen.clear();
  Dial("1002");
  ASSERT_TRUE(AwaitSent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_ERR));
  EXPECT_EQ(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_ERR)->body[5], 84) << "no FDN entry begins it";
  EXPECT_NE(Sent(PROCESS_ACC, PROCESS_SPD, SPV_DIR_CHECK_PHONE_NUMBER_REQ), nullptr);
  const handsetcell::Seen* no = Sent(PROCESS_SPD, PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_ERR);
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(no->body[5], 84);
  EXPECT_NE(Sent(PROCESS_ACC, PROCESS_SPC, SPV_CHECK_RESTRICTION_ERR), nullptr);
  EXPECT_EQ(Sent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ), nullptr);
  handset->RunFor(2 * kSecond);
  EXPECT_EQ(Count(0x05, 0x24), 0u) << "no CM SERVICE REQUEST for a refused number";

  // 10012: "1001" begins it; dialled through call control to the network.
  seen.clear();
  Dial("10012");
  ASSERT_TRUE(AwaitSent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ));
  EXPECT_NE(Sent(PROCESS_SPD, PROCESS_ACC, SPV_DIR_CHECK_PHONE_NUMBER_CNF), nullptr);
  EXPECT_NE(Sent(PROCESS_ACC, PROCESS_SPC, SPV_CHECK_RESTRICTION_CNF), nullptr);
  EXPECT_EQ(Sent(PROCESS_SPC, PROCESS_MMI, APPI_CALL_MO_SETUP_ERR), nullptr);
  Bytes req;
  ASSERT_TRUE(Exchange({}, 0x05, 0x24, &req)) << "CM SERVICE REQUEST";
  EXPECT_EQ(req[2] & 0x0F, 0x01) << "mobile-originating call";
}

}  // namespace
