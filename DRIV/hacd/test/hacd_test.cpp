// Accessory detection on the chip stand-in: the start's reading, charger
// edges through the chip's interrupt and their debounce, the indications
// ENV receives and the device status bits.
#include <cstring>
#include <vector>

#include "hacd.h"
#include "hecitest.h"
#include "hen0data.h"
#include "hostbus.h"
#include "hostpmic.h"

namespace {

using namespace hecitest;

struct Ind {
  t_OperationType v_Op;
  u32 v_Bits;
  bool operator==(const Ind&) const = default;
};
// Lets a failed comparison print the operation and bits in hex.
std::ostream& operator<<(std::ostream& o, const Ind& i) { return o << std::hex << i.v_Op << ":" << i.v_Bits; }
std::vector<Ind> g_Env;

// Stands in for ENV. A message too short to carry accessory bits, such as
// HACD_OFFPLUGGED_NO_CHARGER_IND, is recorded with bits 0.
const t_OperationDescriptor* RecordEnv(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  u32 b = 0;
  if (m->v_Length >= sizeof(t_hacd_PlugInInd)) b = reinterpret_cast<const t_hacd_PlugInInd*>(m)->u_TypeBitField;
  g_Env.push_back({m->v_OperationType, b});
  return nullptr;
}
// The default entry alone catches every operation, so an unwanted message shows up in g_Env too.
const t_OperationDescriptor ka_Env[] = {{{RecordEnv}, nullptr, RTK_OP_DEFAULT}};

class Hacd : public ChipTest {
 protected:
  enum : u8 { LINE_CHIP = 20 };
  void SetUp() override {
    ChipTest::SetUp();
    g_Env.clear();
    v_heci_OwnTaskNbr = 22;
    rtktest_SetInterrupt(LINE_CHIP, 4, heci0_29InterruptFct);
    hostpmic_SetIntListener([](bool on) {
      if (on) hostcpu_RaiseLine(LINE_CHIP);
    });
    hostpmic_Poke(15, 0xFF);
    hostpmic_Poke(16, 0xFF);
    hostpmic_Poke(17, 0xFF);
    rtktest_HostProcess(PROCESS_HACD, s_hacd_NotInitialised);
    rtktest_HostProcess(PROCESS_ENV, ka_Env);
    hacd1_00Init();
    u8 i = 0;
    Rtk05_3CreateProcessInstance(PROCESS_ENV, &i);
    StartTask(5, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(5)); });
  }
  // The mobile flag is set first, because with the handset off a reading without charger would add
  // HACD_OFFPLUGGED_NO_CHARGER_IND to what ENV receives.
  static void Init(bool on = true) {
    env_SetMobileFlag(ENV_MOBILE_ON, on);
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_HACD), MOBI_HACD_INIT_REQ);
    rtktest_RunFor(200 * MS);
  }
};

TEST_F(Hacd, StartReadingMapsToAccessories) {
  // port bit 4, chip bit (no jig), charger -> what ENV is told
  const struct {
    // The three inputs form the table index: port 1, noJig 4, charger 8. The first row gives 4,
    // which maps to no accessory; the third gives 12, which maps to the charger.
    bool port, noJig, charger;
    std::vector<Ind> want;
    u8 status;
  } k_Cases[] = {
      {false, true, false, {}, 0},
      {false, false, false, {{HACD_PLUG_IN_IND, 0x20}}, ENV_DEVICE_JIG},  // reading 0: the jig
      {false, true, true, {{HACD_PLUG_IN_IND, 0x01}}, ENV_DEVICE_CHARGER},  // 12
      {true, true, true, {{HACD_PLUG_IN_IND, 0x01}}, ENV_DEVICE_CHARGER},   // 13
      {true, false, true, {}, 0},                                           // 9: nothing
  };
  for (const auto& c : k_Cases) {
    SetUp();
    s_env_DeviceStatus = {};
    hostbus_Write16(0xFFFF840A, c.port ? 0x10 : 0);
    // The chip bit reads 1 when no jig is there, hence the inversion.
    hostpmic_SetJig(!c.noJig);
    hostpmic_Poke(38, c.charger ? 0x08 : 0);
    Init();
    EXPECT_EQ(g_Env, c.want) << c.port << c.noJig << c.charger;
    EXPECT_EQ(s_env_DeviceStatus.v_Flags, c.status);
    EXPECT_EQ((v_hacd_AccessoryState & 0x08) != 0, c.charger);
    TearDown();
  }
}

// Covers a clean plug-in, a bounce and an unplug, each driven through the chip's interrupt.
TEST_F(Hacd, ChargerEdgesAreDebounced) {
  Init();
  ASSERT_TRUE(g_Env.empty());
  // Plugged: a fall edge, 11 quiet ticks, the reading shows the charger.
  hostpmic_PlugCharger(true);
  // May follow the edge, because the register is read only after the debounce time.
  hostpmic_Poke(38, 0x08);
  rtktest_RunFor(300 * MS);
  EXPECT_EQ(g_Env, (std::vector<Ind>{{HACD_PLUG_IN_IND, 0x01}}));
  EXPECT_TRUE(s_env_DeviceStatus.v_Flags & ENV_DEVICE_CHARGER);
  EXPECT_EQ(v_hacd_FirstStateCh, 0);
  // A fall then a rise within the window: reported, nothing to ENV.
  g_Env.clear();
  // Interrupt 9 is the second fall edge (0x200) and interrupt 8 the second rise edge (0x100). The
  // 30 ms between them fall within the window, so first and last edge disagree.
  hostpmic_Raise(9);
  rtktest_RunFor(30 * MS);
  hostpmic_Raise(8);
  rtktest_RunFor(300 * MS);
  EXPECT_TRUE(g_Env.empty());
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x4B000705));
  // Unplugged while the handset is off: plug-out, then no charger.
  env_SetMobileFlag(ENV_MOBILE_ON, false);
  hostpmic_PlugCharger(false);
  hostpmic_Poke(38, 0);
  rtktest_RunFor(300 * MS);
  // The order matters: the plug-out comes from the changed bit, the second message from the check
  // after it.
  EXPECT_EQ(g_Env, (std::vector<Ind>{{HACD_PLUG_OUT_IND, 0x01}, {HACD_OFFPLUGGED_NO_CHARGER_IND, 0}}));
  EXPECT_FALSE(s_env_DeviceStatus.v_Flags & ENV_DEVICE_CHARGER);
}

// The link's calls set and clear the headset flag at once, while ENV sees the messages only when
// the kernel runs. Operation 0x0B99 has no entry in s_hacd_Idle and ends in the default handler's
// report.
TEST_F(Hacd, HeadsetFromTheLinkAndUnexpectedMessages) {
  Init();
  hacd1_37SentPlugInToENV(HACD_HEADSET);
  rtktest_RunFor(10 * MS);
  EXPECT_EQ(hacd0_20HeadSetState(), 1);
  hacd1_38SentPlugOutToENV(HACD_HEADSET);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_HACD), 0x0B99);
  rtktest_RunFor(10 * MS);
  EXPECT_EQ(hacd0_20HeadSetState(), 0);
  EXPECT_EQ(g_Env, (std::vector<Ind>{{HACD_PLUG_IN_IND, 0x02}, {HACD_PLUG_OUT_IND, 0x02}}));
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x4BFF0B99));
}

}  // namespace
