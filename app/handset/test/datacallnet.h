// The booted handset registered with its cell's own network, which carries
// data calls: the idle screen up, the PC on UART 0's link and the network's
// interworking function on the traffic channel. Test support only.
//
//   class Fax : public datacallnet::OnSmallNet {};
//   TEST_F(Fax, SendsAPage) {
//     ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
//     handset->UartSend(0, ...);  // AT commands as a PC gives them
//   }
#pragma once

#include "at.h"
#include "handsetkeys.h"
#include "hostcelliwf.h"
#include "hostdspair.h"
#include "hostuart.h"

namespace datacallnet {

class OnSmallNet : public handsetkeys::OnIdle {
 protected:
  void TearDown() override {
    OnIdle::TearDown();
    hostdsp_SetDataPeer(nullptr);
  }
  void BootOnSmallNet() {
    t_air_Cell c = hostair_DefaultCell();
    c.s_Msc.v_On = true;
    c.s_Msc.v_DataCalls = true;
    Start(hostsim::DefaultProfile(), [](u8, u8, t_OperationType) { return false; }, {c});
    ASSERT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Attached && v_spn_CurrRegState == 2; },
                                  30 * handsetcell::kSecond));
    ASSERT_TRUE(handset->RunUntil([] { return AnimationTimerId == IDLE_ANIMATION; }, 60 * handsetcell::kSecond));
    ASSERT_TRUE(Idle());
    handset->Inject([] {
      hostair_IwfReset();
      hostdsp_SetDataPeer(hostair_IwfFrame);
      hostuart_SetDtr(0, true);
    });
    ASSERT_TRUE(handset->RunUntil([] { return gv_AtState == AT_STATE_IDLE; }, 5 * handsetcell::kSecond))
        << "the PC's link";
  }
};

}  // namespace datacallnet
