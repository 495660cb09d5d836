// Service strings by keys in the booted handset on the default cell, the
// test playing the MSC: "*#100#" SEND goes out as a REGISTER carrying the
// USSD request, the network's RELEASE COMPLETE with its result brings
// "Information" with the answer; "*#21#" SEND interrogates forwarding and
// the three active services come as three pages. The screens are compared
// with their golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "din0state.h"
#include "fixture.h"
#include "handsetkeys.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8report.h"
#include "look.h"
#include "ssint.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;
using harness::Key;

enum : u8 { PD_SS = 0x0B, PD_MM = 0x05, PD_RR = 0x06 };
enum : u8 { SS_REGISTER = 0x3B, SS_RELEASE_COMPLETE = 0x2A, MM_CM_SERVICE_REQUEST = 0x24, MM_CM_SERVICE_ACCEPT = 0x21 };
enum : u8 { OP_USSD = 0x3B, OP_INTERROGATE = 0x0E };

std::string Golden(const char* name) { return std::string(SS_GOLDEN_DIR) + "/" + name + ".png"; }

// GSM 7-bit default alphabet, packed (the ASCII letters and digits map to
// themselves).
Bytes Pack7(const std::string& s) {
  Bytes out;
  u32 acc = 0;
  int bits = 0;
  for (char c : s) {
    acc |= static_cast<u32>(c & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      out.push_back(static_cast<u8>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(static_cast<u8>(acc));
  return out;
}

Bytes Tlv(u8 tag, const Bytes& v) {
  Bytes b = {tag, static_cast<u8>(v.size())};
  b.insert(b.end(), v.begin(), v.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

class SsKeys : public handsetkeys::OnIdle {
 protected:
  void ExpectScreen(const char* name) { EXPECT_EQ(handset->ExpectScreen(Golden(name)), "") << name; }
  // The string typed and sent; the REGISTER the handset sends for it.
  void Dial(const char* keys, Bytes* reg) {
    Type(keys);
    const size_t before = Count(PD_MM, MM_CM_SERVICE_REQUEST);
    ASSERT_TRUE(Press(Key::kSend));
    ASSERT_TRUE(handset->RunUntil([&] { return Count(PD_MM, MM_CM_SERVICE_REQUEST) > before; }, 15 * kSecond))
        << "no CM SERVICE REQUEST";
    ASSERT_TRUE(Exchange({PD_MM, MM_CM_SERVICE_ACCEPT}, PD_SS, SS_REGISTER, reg)) << "no REGISTER";
  }
  // RELEASE COMPLETE for the handset's transaction with a return result of
  // the operation; then the channel released.
  void Answer(const Bytes& reg, u8 op, const Bytes& result) {
    // The invoke: its id follows the component's tag and length.
    const auto inv = std::find(reg.begin() + 2, reg.end(), 0xA1);
    ASSERT_NE(inv, reg.end());
    ASSERT_GE(reg.end() - inv, 5);
    const u8 id = inv[4];
    const Bytes rr = Tlv(0xA2, Cat({{0x02, 0x01, id}, Tlv(0x30, Cat({{0x02, 0x01, op}, result}))}));
    Bytes down = {static_cast<u8>(PD_SS | 0x80 | (reg[0] & 0x70)), SS_RELEASE_COMPLETE};
    const Bytes fac = Tlv(0x1C, rr);
    down.insert(down.end(), fac.begin(), fac.end());
    handset->Inject([down] { hostair_NetSend(0, 0, down); });
    handset->RunFor(kSecond / 5);
    handset->Inject([] { hostair_NetSend(0, 0, {PD_RR, 0x0D, 0x00}); });
  }
};

TEST_F(SsKeys, UssdStringShowsTheNetworksAnswer) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#100#", &reg));
  // The invoke of processUnstructuredSS-Request with the packed string.
  const Bytes packed = Pack7("*#100#");
  EXPECT_NE(std::search(reg.begin(), reg.end(), packed.begin(), packed.end()), reg.end());
  const Bytes opcode = {0x02, 0x01, OP_USSD};
  EXPECT_NE(std::search(reg.begin(), reg.end(), opcode.begin(), opcode.end()), reg.end());
  handset->RunFor(kSecond / 2);
  ExpectScreen("ss-keys-ussd-wait");

  const std::string text = "Your extension is 1001";
  ASSERT_NO_FATAL_FAILURE(
      Answer(reg, OP_USSD, Tlv(0x30, Cat({{0x04, 0x01, 0x0F}, Tlv(0x04, Pack7(text))}))));
  ASSERT_TRUE(handset->RunUntil([] { return gs_look.s_me.v_State == MCC_REPORT_S; }, 10 * kSecond))
      << "no answer on the screen";
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), text.c_str());
  handset->RunFor(kSecond / 5);
  ExpectScreen("ss-keys-ussd-answer");
  ASSERT_TRUE(Press(Key::kEnd));
  EXPECT_TRUE(Idle(30 * kSecond));
  // One dialogue: REGISTER up, nothing after the network ended it.
  EXPECT_EQ(Count(PD_SS, SS_REGISTER), 1u);
  for (u32 i = 0; i < handset->GdCount(); ++i)
    EXPECT_NE(handset->Gd(i).v_Level, 1) << std::hex << handset->Gd(i).v_Code;
}

// "*#21#" SEND: an interrogation of unconditional forwarding; the
// network's list of voice (to 1002), data and synchronous data active,
// with fax, comes as three pages in turn (fax is never paged).
TEST_F(SsKeys, ForwardingInterrogationShowsAPageByService) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  Bytes reg;
  ASSERT_NO_FATAL_FAILURE(Dial("*#21#", &reg));
  const Bytes invoke = {0x02, 0x01, OP_INTERROGATE};
  EXPECT_NE(std::search(reg.begin(), reg.end(), invoke.begin(), invoke.end()), reg.end());
  const Bytes status = {0x84, 0x01, 0x07};
  const Bytes list = Tlv(0xA3, Cat({Tlv(0x30, Cat({{0x83, 0x01, 0x11}, status, {0x85, 0x03, 0x91, 0x01, 0x20}})),
                                    Tlv(0x30, Cat({{0x82, 0x01, 0x00}, status})),
                                    Tlv(0x30, Cat({{0x83, 0x01, 0x60}, status})),
                                    Tlv(0x30, Cat({{0x82, 0x01, 0x58}, status}))}));
  ASSERT_NO_FATAL_FAILURE(Answer(reg, OP_INTERROGATE, list));
  const char* pages[] = {"ss-keys-cf-page1", "ss-keys-cf-page2", "ss-keys-cf-page3"};
  const char* services[] = {"Voice calls", "Data calls", "Sync. Data"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(handset->RunUntil([i] { return gs_look.s_me.v_State == MCC_REPORT_S && gv_screen_num_indicator == i + 1; },
                                  10 * kSecond))
        << "no page " << i + 1;
    lk3_1SetEditBufferPosition(1);
    lk3_1SetEditBufferPosition(2);
    EXPECT_STREQ(lk3_3ReadEditBuffer(), services[i]);
    handset->RunFor(kSecond / 5);
    ExpectScreen(pages[i]);
    ASSERT_TRUE(Press(Key::kEnd));
  }
  EXPECT_EQ(gv_NumOfDsp_PopUp, 3);
  EXPECT_TRUE(Idle(30 * kSecond));
}

}  // namespace
