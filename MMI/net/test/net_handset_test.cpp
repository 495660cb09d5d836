// The module in the booted handset on virtual cells whose network side
// plays a small network: the registered network named on the idle line,
// the available networks listed and named from the tables, a forbidden
// network's rejection, the radio switched off for offline mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "handsetcell.h"
#include "netint.h"
#include "rtke.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

using handsetcell::PlmnCell;

// The scripts a menu would run: the search with the PNN names of every
// network and the list built; the registration on the chosen entry, the
// manual mode stored after it.
const t_mcc ka_Search[] = {
    {MCC_BSRP, SG_NET, 1, 0, 0, &ka_Search[4], 0},
    {MCC_TASK, SG_NET, 11, 0, 0, nullptr, 0},
    {MCC_IF, SG_NET, 20, 0, 0, &ka_Search[5], 0},
    {MCC_TASK, SG_NET, 1, 3, 0, nullptr, 0},
    {MCC_EXIT, 0, 0, 0, 0, nullptr, 0},
    {MCC_BSRP, SG_NET, 4, 0, 0, &ka_Search[2], 0},
    {MCC_TRANSF, 0, 0, 0, 0, &ka_Search[2], 0},
};
const t_mcc ka_Register[] = {
    {MCC_TASK, SG_NET, 5, 1, 0, nullptr, 0},
    {MCC_BSRP, SG_NET, 0, 0, 0, &ka_Register[2], 0},
    {MCC_TASK, SG_NET, 4, 1, 0, nullptr, 0},
    {MCC_TASK, SG_NET, 5, 0, 0, nullptr, 0},
    {MCC_EXIT, 0, 0, 0, 0, nullptr, 0},
};
// Back to automatic selection, as the menu's "Automatic" does.
const t_mcc ka_Automatic[] = {
    {MCC_TASK, SG_NET, 4, 0, 0, nullptr, 0},
    {MCC_BSRP, SG_NET, 0, 1, 0, &ka_Automatic[2], 0},
    {MCC_EXIT, 0, 0, 0, 0, nullptr, 0},
};

class NetHandset : public handsetcell::OnCell {
 protected:
  static hostsim::SimProfile Card() {
    hostsim::SimProfile p;
    hostsim::ProfileError err;
    // 001-02 forbidden.
    EXPECT_TRUE(hostsim::DefaultProfileWith({{"ef 7F20/6F7B transparent 12 read=CHV1 update=CHV1",
                                              "ef 7F20/6F7B transparent 12 read=CHV1 update=CHV1\n"
                                              "data 00F120 FFFFFF FFFFFF FFFFFF"}},
                                             p, err))
        << err.line << ": " << err.text;
    return p;
  }
  void Boot(std::vector<t_air_Cell> cells) { Start(Card(), nullptr, std::move(cells)); }
  bool RegisteredOn(u16 vp_Mcc, u16 vp_Mnc) {
    return handset->RunUntil(
        [&] { return gv_RegState == 2 && gv_MccValue == vp_Mcc && gv_MncValue == vp_Mnc; }, 20 * kSecond);
  }
};

TEST_F(NetHandset, TheRegisteredNetworkIsNamedOnTheIdleLine) {
  Boot({PlmnCell(871, 63, -60, {0x00, 0xF1, 0x10})});
  ASSERT_TRUE(RegisteredOn(0x00F1, 0x10));
  handset->RunFor(kSecond);
  EXPECT_STREQ(ga_SpName, "HostNet");
  EXPECT_STREQ(ga_PLMNString, "TEST");
  EXPECT_EQ(gv_RegStart, 2);
  // The card's display condition 0 at home: the service-provider name only.
  EXPECT_EQ(net1_12CheckSpnDisplayCondition(), 1);
  EXPECT_EQ(upv0_BlockWord(0x0F3B, 0) >> 16, 0x00F1u);
}

TEST_F(NetHandset, ManualSearchListsTheNetworksRefusesTheForbiddenOneAndAutomaticReturns) {
  Boot({PlmnCell(871, 63, -60, {0x00, 0xF1, 0x10}), PlmnCell(875, 21, -70, {0x00, 0xF1, 0x20}, 11),
        PlmnCell(880, 22, -75, {0x62, 0xF2, 0x10})});
  ASSERT_TRUE(RegisteredOn(0x00F1, 0x10));
  handset->RunFor(2 * kSecond);
  handset->Inject([] { lk2_12start_menu_edit_fsm(ka_Search, nullptr); });
  ASSERT_TRUE(handset->RunUntil([] { return ManualSelect_PLMNLIST.v_NumberOfItems != 0; }, 60 * kSecond))
      << "networks found: " << int(gs_AppiAvailablePlmnList.v_NbPlmn);
  std::vector<std::string> names;
  for (u16 i = 0; i < ManualSelect_PLMNLIST.v_NumberOfItems; ++i)
    names.push_back(ManualSelect_PLMNLIST.v_ListItems[i].v_ItemName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"001 02", "TEST", "Telekom"}));
  // Entry for 001-02: the network refuses it, the handset says why.
  u16 forbidden = 0;
  for (u16 i = 0; i < AvailPlmnList.NbList; ++i)
    if (AvailPlmnList.AvailPlmnInfo[i].Mnc == 0x20) forbidden = i;
  handset->Inject([forbidden] {
    ManualSelect_PLMNLIST.v_SelectedItem = forbidden;
    lk2_12start_menu_edit_fsm(ka_Register, nullptr);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_RegStart == 1; }, 60 * kSecond));
  EXPECT_EQ(gv_MccValue, 0xFFFF);
  EXPECT_EQ(Temp_MccValue, 0x00F1);
  EXPECT_EQ(net_PlmnMode(), 1) << "manual";
  EXPECT_GT(hostair_MscState(1).v_Rejects, 0u) << "the forbidden network's cell refused the update";
  // Back to automatic: registered on 001-01 again.
  handset->RunFor(2 * kSecond);
  handset->Inject([] { lk2_12start_menu_edit_fsm(ka_Automatic, nullptr); });
  ASSERT_TRUE(RegisteredOn(0x00F1, 0x10));
  EXPECT_EQ(net_PlmnMode(), 0);
}

TEST_F(NetHandset, OfflineModeSwitchesTheRadioOff) {
  Boot({PlmnCell(871, 63, -60, {0x00, 0xF1, 0x10})});
  ASSERT_TRUE(RegisteredOn(0x00F1, 0x10));
  handset->Inject([] {
    const t_mcc radio_off = {MCC_BS, SG_NET, 2, 1, 0, nullptr, 0};
    net0_1bs(&radio_off);
  });
  ASSERT_TRUE(AwaitSent(PROCESS_MMI, PROCESS_SPN, APPI_NET_SET_RADIO_MODE_REQ));
  EXPECT_EQ(Sent(PROCESS_MMI, PROCESS_SPN, APPI_NET_SET_RADIO_MODE_REQ)->body.at(4), 1);
  EXPECT_TRUE(AwaitSent(PROCESS_SPN, PROCESS_MMI, APPI_NET_SET_RADIO_MODE_CNF, 20 * kSecond));
}

}  // namespace
