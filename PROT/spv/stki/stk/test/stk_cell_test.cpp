// Call control by the SIM in the whole handset registered on the virtual
// cell: the MMI's call goes through ACC to the toolkit, the card gets the
// call-control envelope with the serving cell's location, and its answer
// 90 00 lets the call go on to call control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "handsetcell.h"
#include "rrm99.h"
#include "spc.h"
#include "spc0int.h"
#include "stk0int.h"

namespace {

using handsetcell::Bytes;

class StkOnCell : public handsetcell::OnCell {};

TEST_F(StkOnCell, CallControlEnvelopeCarriesTheCellAndTheCallGoesOn) {
  hostsim::SimProfile p = hostsim::DefaultProfile();
  ASSERT_TRUE(hostsim::SetSimService(p, 28, true));  // call control
  Start(std::move(p));
  ASSERT_TRUE(Register());
  t_spc_AppiMoSetupReq r{};
  r.v_RestrictionCmd = ACC_CMD_CTRL_BY_SIM;
  r.v_CallType = SPC_CALL_TYPE_VOICE;
  r.s_CalledNumber.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strcpy(r.s_CalledNumber.a_PhoneNumber, "1002");
  r.v_CugIndex = 0xFFFF;
  handset->Inject(
      [r] { rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_MO_SETUP_REQ, r); });
  ASSERT_TRUE(AwaitSent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ));
  ASSERT_NE(Sent(PROCESS_STK, PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP), nullptr);
  const handsetcell::Seen* ind = Sent(PROCESS_STK, PROCESS_MMI, APPI_STK_CONTROL_BY_SIM_IND);
  ASSERT_NE(ind, nullptr);
  EXPECT_EQ(ind->body.at(4), STK_CONTROL_CALL);
  // The envelope: call control, the terminal, the number, the cell.
  ASSERT_FALSE(card->Profile().envelopes.empty());
  const Bytes& e = card->Profile().envelopes.back();
  u8 lai[7];
  rrm99_02SetLaiAndCellId(lai);
  Bytes location{0x13, 0x07};
  location.insert(location.end(), lai, lai + 7);
  EXPECT_EQ(Bytes(lai, lai + 5), handsetcell::kLai);
  const Bytes head{0xD4, 0x12, 0x02, 0x02, 0x82, 0x81, 0x06, 0x03, 0x81, 0x01, 0x20};
  ASSERT_EQ(e.size(), head.size() + location.size());
  EXPECT_EQ(Bytes(e.begin(), e.begin() + head.size()), head);
  EXPECT_EQ(Bytes(e.begin() + head.size(), e.end()), location);
}

}  // namespace
