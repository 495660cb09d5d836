// The power and status module: the status indication (levels kept,
// bounded, ignored when unknown), the conditions of the icon and
// low-battery scripts, the accessory tones, the service profile and the
// requests.
#include <cstring>

#include "hacd.h"
#include "lk8screen.h"
#include "look.h"
#include "net.h"
#include "papint.h"
#include "settest.h"

using namespace settest;

namespace {

class PapTest : public SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
    smafplaying2 = 0;
    v_hacd_BackchargingState = 0;
    gv_RegState = 2;
    gv_RegStart = 2;
  }
};

bool If(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_PAP, vp_Code, a3);
  return pap0_4if(0, &m);
}
void Ind(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(SG_PAP, vp_Code);
  pap0_3ip(vp_Msg, &m);
}
void Reply(u16 vp_Code, u8 vp_Kind, u32 vp_Msg) {
  const t_mcc m = Op(SG_PAP, vp_Code);
  pap0_2rp(vp_Msg, vp_Kind, &m);
}
void Request(u16 vp_Code, u16 a3 = 0) {
  const t_mcc m = Op(SG_PAP, vp_Code, a3);
  pap0_1bs(&m);
}
// Level, charging, low, field, cipher, type, full charge, plugged at power-on.
u32 Status(u8 level, u8 charge, u8 low, u8 field, u8 cipher = 0, u8 full = 0) {
  return Msg(0x290B, {level, charge, low, field, cipher, 0, full, 0});
}
u32 Connection(u8 event, u32 kind) {
  Bytes b(8, 0);
  b[0] = event;
  std::memcpy(b.data() + 4, &kind, 4);
  return Msg(0x2913, b);
}

TEST_F(PapTest, StatusIndicationKeepsTheReportedState) {
  EXPECT_EQ(gv_BatLevel, 255);
  Ind(0, Status(15, 0, 0, 30, 1));
  EXPECT_EQ(gv_BatLevel, 15);
  EXPECT_EQ(gv_FieldStrength, 30);
  EXPECT_EQ(gv_Cipher, 1);
  EXPECT_EQ(v_newBatt_chk, 1);
  // An unknown level changes charging and the field, not the level.
  Ind(0, Status(255, 1, 0, 12));
  EXPECT_EQ(gv_BatLevel, 15);
  EXPECT_EQ(gv_InCharge, 1);
  EXPECT_EQ(gv_FieldStrength, 12);
  // Out of range: the level counts as full, the field as no signal.
  Ind(0, Status(200, 0, 0, 250));
  EXPECT_EQ(gv_BatLevel, 20);
  EXPECT_EQ(gv_FieldStrength, 64);
  // A message too short for its fields changes nothing.
  Ind(0, Msg(0x290B, {1, 1}));
  EXPECT_EQ(gv_BatLevel, 20);
  EXPECT_EQ(gv_InCharge, 0);
}

TEST_F(PapTest, ChargingEndsWithANewLevel) {
  Ind(0, Status(2, 1, 0, 30));
  EXPECT_EQ(v_Pre_Incharge, 1);
  EXPECT_TRUE(If(12, 0) == false) << "charging: no new-level test";
  Ind(0, Status(2, 0, 1, 30));
  EXPECT_EQ(v_Pre_Incharge, 0);
  EXPECT_EQ(v_newBatt_chk, 1);
  // Condition 12 marks the low battery as alerted and consumes the new level.
  EXPECT_TRUE(If(12, 1));
  EXPECT_EQ(gv_LowBattery, 99);
  EXPECT_EQ(v_newBatt_chk, 0);
  EXPECT_TRUE(If(12, 0));
  EXPECT_TRUE(If(3, 99));
}

TEST_F(PapTest, LowBatteryAlertAlternates) {
  g_LowInfo = true;
  v_lowAlert_chk = 1;
  EXPECT_TRUE(If(8, 1));
  EXPECT_FALSE(If(8, 1));
  EXPECT_TRUE(If(8, 1));
  g_LowInfo = false;
  EXPECT_TRUE(If(8, 1)) << "not low";
  g_PowerOn = true;
  v_lowAlert_chk = 1;
  EXPECT_TRUE(If(16));
  EXPECT_EQ(v_lowAlert_chk, 0);
  gv_LowBattery = 0;
  EXPECT_TRUE(If(14, 0));
  EXPECT_EQ(gv_LowBattery, 1);
}

TEST_F(PapTest, FieldAndRegistrationConditions) {
  gv_FieldStrength = 20;
  EXPECT_FALSE(If(0, 20));
  EXPECT_TRUE(If(0, 25));
  EXPECT_FALSE(If(0, 0));
  gv_RegState = 1;
  EXPECT_TRUE(If(0, 0)) << "emergency only: six bars";
  gv_RegState = 0;
  gv_RegStart = 1;
  EXPECT_TRUE(If(17));
  for (u8 cause : {66, 194}) {
    g_StartCause = cause;
    EXPECT_TRUE(If(9));
  }
  g_StartCause = 0;
  EXPECT_FALSE(If(9));
  EXPECT_FALSE(If(18));
  EXPECT_FALSE(If(255));
}

TEST_F(PapTest, AccessoryTones) {
  struct Case {
    u8 event;
    u32 kind;
    bool in_call, backcharging, file_playing;
    int melody, level;  // -1: none
  } cases[] = {
      {0, 1, false, false, false, 71, 4},
      {0, 1, true, false, false, 71, 1},
      {0, 2, true, false, false, 71, 4},
      {255, 128, true, false, false, 72, 1},
      {255, 2, false, false, false, 72, 4},
      {255, 1, false, true, false, -1, 0},
      {0, 1, false, true, false, 71, 4},
      {0, 1, false, false, true, -1, 0},
      {0, 8, false, false, false, -1, 0},
      {7, 1, false, false, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.event} << "/" << c.kind);
    g_Melodies.clear();
    g_InCall = c.in_call;
    v_hacd_BackchargingState = c.backcharging ? 1 : 0;
    smafplaying2 = c.file_playing ? 1 : 0;
    Ind(4, Connection(c.event, c.kind));
    if (c.melody < 0) {
      EXPECT_TRUE(g_Melodies.empty());
    } else {
      ASSERT_EQ(g_Melodies.size(), 1u);
      EXPECT_EQ(g_Melodies[0].v_Id, c.melody);
      EXPECT_EQ(g_Melodies[0].v_Level, c.level);
      EXPECT_EQ(g_Melodies[0].v_Priority, 2);
    }
  }
  Ind(4, Connection(0, 2));
  EXPECT_EQ(gv_Headset_flag, 2);
  Ind(4, Connection(255, 1));
  EXPECT_EQ(gv_Charger_Flag, 1);
}

TEST_F(PapTest, ServiceProfile) {
  for (u8 group : {0, 1, 5, 9, 0xC0, 0xD5, 0xFF})
    for (u8 mask : {0, 1, 0x80, 0xFF}) EXPECT_TRUE(pap1_1GetCspTable(group, mask));
  Bytes services(20, 0);
  services[5] = 0x42;  // byte 17 of the message
  Ind(2, Msg(0x2943, services));
  EXPECT_TRUE(If(13));
  EXPECT_TRUE(Pap1_3AlsAvailable());
  Ind(2, Msg(0x2943, {1, 2}));  // too short for byte 17
  EXPECT_EQ(gv_CspAccessCondition, 0x42);
  // The profile: kept from the confirmation, an error keeps it.
  Bytes csp(15, 0);
  csp[0] = 11;
  csp[4] = 0xA5;
  Reply(2, 1, Msg(0x2919, csp));
  EXPECT_EQ(gv_CspTable.a_Services[0], 0xA5);
  Reply(2, 2, Msg(0x291A, {0, 0, 0, 0, 0x11}));
  EXPECT_EQ(gv_CspTable.a_Services[0], 0xA5);
  // The status confirmation's level; 255 keeps it.
  Reply(0, 1, Msg(0x2909, {10}));
  EXPECT_EQ(gv_BatLevel, 10);
  Reply(0, 1, Msg(0x2909, {255}));
  EXPECT_EQ(gv_BatLevel, 10);
}

TEST_F(PapTest, Requests) {
  Request(0);
  Request(1, 1);
  Request(2);
  Request(3);
  ASSERT_EQ(g_Sent.size(), 3u);
  EXPECT_EQ(g_Sent[0].v_To, PROCESS_SPP);
  EXPECT_EQ(g_Sent[0].v_Op, 0x2908);
  EXPECT_EQ(g_Sent[0].v_Length, 12);
  EXPECT_EQ(g_Sent[1].v_To, PROCESS_ENV);
  EXPECT_EQ(g_Sent[1].v_Op, 0x0A11);
  EXPECT_EQ(g_Sent[1].v_Length, 12);
  EXPECT_EQ(g_Sent[1].At(8), 1);
  EXPECT_EQ(g_Sent[2].v_Op, 0x2918);
  pap0_icon_onoff(1);
  EXPECT_TRUE(If(10, 1));
  pap0_icon_onoff(0);
  EXPECT_TRUE(If(10, 0));
}

}  // namespace
