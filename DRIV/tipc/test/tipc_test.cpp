// The dual-port RAM driver on the area stand-in (index copies and their
// votes, publication, rings, interrupt words, the reports for the master)
// and the shared-memory record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "din3gd.h"
#include "hfda.h"
#include "hostbus.h"
#include "hostdpram.h"
#include "rtktest.h"
#include "tipc.h"
#include "tipc1dpram.h"

// The parameter store as the record reads it.
u8 g_Imsi[8];
// Knows only the block that holds the IMSI; any other number gets nullptr. The tests change g_Imsi
// directly to choose what the link reads.
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) { return vp_Block == 0x0F4B ? g_Imsi : nullptr; }
u8 g_HwVersion[32] = "HW-REV-C3-LONGER-THAN-TWELVE";
u8* hfd2_81ReadSlaveHWVersion() { return g_HwVersion; }
// Only section 3 counts as still holding its defaults, so the calibration byte checked in
// SharedRecord becomes 1 only if that section is asked for.
u8 hfd2_80IsCalSectionDefaultValue(u8 vp_Which) { return vp_Which == 3 ? 1 : 0; }

namespace {

using hostdpram::TheMaster;

// Level and code must match in the same report; the position among the reports does not matter.
bool Reported(u8 vp_Level, u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == vp_Level && din3_GdReport(i).v_Code == vp_Code) return true;
  return false;
}

class Dpram : public RtkTest {
 protected:
  // The area is reset and attached before pdpram points at it and the local indices are reset.
  // Reports are cleared last, so that a test counts only its own.
  void SetUp() override {
    RtkTest::SetUp();
    hostbus_Reset();
    hostdpram_Reset();
    ASSERT_TRUE(hostdpram_AttachBus());
    hostdpram_SetRaise([] {});
    pdpram = DPRAM_BUS_ADDRESS;
    dpram_reset_local();
    din3_GdClearReports();
  }
  // Writes six consecutive 16-bit words, which the driver reads as two triples: a to c, then d to
  // f.
  static void Copies(u16 vp_Base, u16 a, u16 b, u16 c, u16 d, u16 e, u16 f) {
    const u16 v[6] = {a, b, c, d, e, f};
    for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(vp_Base + 2 * i), v[i]);
  }
};

TEST_F(Dpram, MasterIndicesByVoteOwnIndicesChecked) {
  const u16 kAIn = DPRAM_FMT_RXQ + DPRAM_FQ_A_IN;
  hostdpram_Poke16(DPRAM_FMT_RXQ + DPRAM_FQ_IN, 7);  // the primary copy
  Copies(kAIn, 100, 100, 100, 100, 100, 101);
  u16 in = 0, out = 0;
  ASSERT_TRUE(dpram_get_rxqueue_ptr(RAW_Q, &in, &out));
  EXPECT_EQ(in, 100);                // first triple agrees
  EXPECT_EQ(v_InIndexToggle, 1);     // the next read takes the other
  // The toggle now selects the second triple. Its copies disagree, so the result is the 7 poked
  // into the primary word and not the majority value 100.
  ASSERT_TRUE(dpram_get_rxqueue_ptr(RAW_Q, &in, &out));
  EXPECT_EQ(in, 7);                  // 100, 100, 101: the primary word
  EXPECT_EQ(gv_InBackUp2, 101);
  EXPECT_EQ(gv_InBackUp3, 7);
  EXPECT_EQ(din3_GdReportCount(), 0u);

  // This side's own index in the area differs from the local copy.
  dqptr.raw_rxq.out = 5;
  hostdpram_Poke16(DPRAM_RAW_RXQ + DPRAM_RQ_OUT, 6);
  // A mismatch in this side's own index is reported but does not fail the call: the local 5 is
  // returned, not the 6 from the area.
  ASSERT_TRUE(dpram_get_rxqueue_ptr(RAW_Q, &in, &out));
  EXPECT_EQ(out, 5);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF40B0800));
  dqptr.raw_txq.in = 9;
  ASSERT_TRUE(dpram_get_txqueue_ptr(RAW_Q, &in, &out));
  EXPECT_EQ(in, 9);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF40B0600));

  // A master's index outside its ring is refused, the local copy kept.
  Copies(kAIn, 3064, 3064, 3064, 3064, 3064, 3064);
  // The raw ring has 3064 bytes, so 3063 is the last valid index and 3064 the first one refused.
  // Six equal copies show that agreement alone is not enough.
  EXPECT_FALSE(dpram_get_rxqueue_ptr(RAW_Q, &in, &out));
  // A value unlike the refused one, so that the check below can tell a kept local index from an
  // overwritten one.
  dqptr.raw_rxq.in = 12;
  din3_GdClearReports();
  EXPECT_FALSE(dpram_refresh_local_qptr(RAW_Q));
  EXPECT_EQ(dqptr.raw_rxq.in, 12);
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF40B0C02));
  // The same limit for the format ring, whose valid indices end at 479.
  hostdpram_Poke16(DPRAM_FMT_RXQ + DPRAM_FQ_IN, 480);
  EXPECT_FALSE(dpram_get_rxqueue_ptr(FORMAT_Q, &in, &out));
}

TEST_F(Dpram, PublicationWritesEveryCopy) {
  // An index of the raw queue goes to six copies and a primary word in the format queue's header
  // as well as to the raw queue's own header.
  ASSERT_TRUE(dpram_set_txqueue_ptr(RAW_Q, 0x0123));
  for (u16 i = 0; i < 6; ++i) EXPECT_EQ(hostdpram_Peek16(static_cast<u16>(DPRAM_FMT_TXQ + DPRAM_FQ_A_IN + 2 * i)), 0x0123);
  EXPECT_EQ(hostdpram_Peek16(DPRAM_RAW_TXQ + DPRAM_RQ_IN), 0x0123);
  EXPECT_EQ(hostdpram_Peek16(DPRAM_FMT_TXQ + DPRAM_FQ_IN), 0x0123);
  // The high byte of 0x0123 lies at the lower address.
  EXPECT_EQ(hostdpram_Peek(DPRAM_RAW_TXQ + DPRAM_RQ_IN), 0x01);  // big-endian
  ASSERT_TRUE(dpram_set_rxqueue_ptr(RAW_Q, 0x0456));
  for (u16 i = 0; i < 6; ++i) EXPECT_EQ(hostdpram_Peek16(static_cast<u16>(DPRAM_FMT_RXQ + DPRAM_FQ_A_OUT + 2 * i)), 0x0456);
  EXPECT_EQ(hostdpram_Peek16(DPRAM_RAW_RXQ + DPRAM_RQ_OUT), 0x0456);
  EXPECT_EQ(hostdpram_Peek16(DPRAM_FMT_RXQ + DPRAM_FQ_OUT), 0x0456);
  // Publishing for the format queue replaces the primary word that the raw queue wrote above, but
  // leaves the raw queue's own header at 0x0123.
  ASSERT_TRUE(dpram_set_txqueue_ptr(FORMAT_Q, 17));
  EXPECT_EQ(hostdpram_Peek16(DPRAM_FMT_TXQ + DPRAM_FQ_IN), 17);
  EXPECT_EQ(hostdpram_Peek16(DPRAM_RAW_TXQ + DPRAM_RQ_IN), 0x0123);
}

TEST_F(Dpram, RingSizesAndCopies) {
  // Free space is out - in - 1, plus 3064 when negative: for in 100 and out 50 that is -51 + 3064
  // = 3013. One byte always stays unused, because equal indices mean an empty ring.
  const struct {
    u16 in, out, free;
  } k_Cases[] = {{0, 0, 3063}, {3063, 0, 0}, {10, 11, 0}, {11, 10, 3062}, {100, 50, 3013}};
  for (const auto& c : k_Cases) {
    dqptr.raw_txq = {c.in, c.out};
    EXPECT_EQ(dpram_empty_size(RAW_Q), c.free) << c.in << "," << c.out;
  }
  dqptr.raw_rxq = {5, 3060};
  // The data wraps: 5 - 3060 + 3064 = 9 bytes wait.
  EXPECT_EQ(dpram_data_size(RAW_Q), 9);

  // 10 bytes at 3060: 4 at the end, 6 at the start.
  dqptr.raw_txq = {3060, 100};
  const u8 k_Bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(dpram_write(RAW_Q, k_Bytes, 10), 10);
  EXPECT_EQ(dqptr.raw_txq.in, 6);
  const u16 kBuf = DPRAM_RAW_TXQ + DPRAM_RQ_BUFFER;
  EXPECT_EQ(hostdpram_Peek(kBuf + 3060), 1);
  EXPECT_EQ(hostdpram_Peek(kBuf + 3063), 4);
  EXPECT_EQ(hostdpram_Peek(kBuf + 0), 5);
  EXPECT_EQ(hostdpram_Peek(kBuf + 5), 10);

  // A format write stops at the free space and never passes its buffer.
  std::vector<u8> big(600, 0xAB);
  dqptr.fmt_txq = {470, 0};
  // From in 470 with out 0, the 480-byte ring has 480 - 470 - 1 = 9 bytes free, so 9 of the 600
  // are taken.
  EXPECT_EQ(dpram_write(FORMAT_Q, big.data(), 600), 9);
  // Covers everything from the end of the format buffer through the first four bytes of the raw
  // queue, which an overlong copy would fill with 0xAB.
  for (u16 o = DPRAM_FMT_TXQ + DPRAM_FQ_BUFFER + 480; o < DPRAM_RAW_TXQ + 4; ++o) EXPECT_EQ(hostdpram_Peek(o), 0) << o;

  // Reading takes what waits, in order, across the ring's end.
  const u16 kRx = DPRAM_RAW_RXQ + DPRAM_RQ_BUFFER;
  hostdpram_Poke(kRx + 3062, 1);
  hostdpram_Poke(kRx + 3063, 2);
  hostdpram_Poke(kRx + 0, 3);
  hostdpram_Poke(kRx + 1, 4);
  dqptr.raw_rxq = {2, 3062};
  u8 got[8] = {};
  // Eight bytes are asked for but only 2 - 3062 + 3064 = 4 wait. Afterwards out equals in and the
  // ring is empty.
  EXPECT_EQ(dpram_read(RAW_Q, got, 8), 4);
  EXPECT_EQ(dqptr.raw_rxq.out, 2);
  EXPECT_EQ(std::vector<u8>(got, got + 4), (std::vector<u8>{1, 2, 3, 4}));
}

TEST_F(Dpram, InterruptWordsAndReports) {
  TheMaster().Reset();
  // The low byte goes first: the master sees the whole word.
  dpram_initialize();
  dpram_set_intr(DATA_INT, 0x15);
  dpram_send_SIM_NO(2);
  // Each word has bit 0x80 set: data 0x15 becomes 0x95. Commands add 0x40 as well, so command 5
  // goes out as 0xC5 and command 9, further down, as 0xC9.
  EXPECT_EQ(TheMaster().Words(), (std::vector<u16>{0xC1, 0x95, 0xC5}));
  EXPECT_EQ(TheMaster().Shared8(312), 0x02);
  EXPECT_EQ(dpram_get_SIM_Init(), 1);
  dpram_send_BDCause(0xF40C1401);
  EXPECT_EQ(TheMaster().Shared32(308), 0xF40C1401u);
  EXPECT_EQ(Tipc7_25GetBDCause(), 0xF40C1401u);
  EXPECT_EQ(TheMaster().Words().back(), 0xC9);
  // Index 3 is the fourth word raised, after 0xC1, 0x95 and 0xC5.
  EXPECT_EQ(a_SetInt_History[3].intValue, 0xC9);

  u16 w = 0;
  hostdpram_Poke16(DPRAM_GET_INTR, 0x0081);
  EXPECT_TRUE(dpram_get_intr(&w));
  EXPECT_EQ(w, 0x81);
  // 0x41 lacks the bit 0x80 that 0x81 had, and the word is refused.
  hostdpram_Poke16(DPRAM_GET_INTR, 0x0041);
  EXPECT_FALSE(dpram_get_intr(&w));

  hostdpram_Poke16(DPRAM_MAGIC, 0x55AA);
  // The magic word alone is not enough; the access word must be set too.
  EXPECT_FALSE(dpram_is_init_completed());
  hostdpram_Poke16(DPRAM_ACCESS_ENABLE, 1);
  EXPECT_TRUE(dpram_is_init_completed());
  // Before the link maps the area nothing is written.
  pdpram = 0;
  dpram_send_BDCause(1);
  // Still the four words from before, so the call with pdpram at 0 raised nothing.
  EXPECT_EQ(TheMaster().Words().size(), 4u);
}

TEST_F(Dpram, SharedRecord) {
  // The IMSI holds its digits low nibble first, after a leading nibble that is not a digit. 29 80
  // 30 gives 2, 0, 8, 0, 3: the MCC word packs 2 and 0 as 02 and 8 with a filler as F8, and the
  // two-digit MNC 03 becomes 0030. A three-digit MNC fills both bytes: 260 becomes 62F0.
  const struct {
    u8 imsi[4];
    u16 mcc, mnc;
  } k_Cases[] = {
      {{0x29, 0x80, 0x30, 0x45}, 0x02F8, 0x0030},  // 208 03
      {{0x39, 0x01, 0x62, 0xF0}, 0x13F0, 0x62F0},  // 310 260
      {{0x09, 0x10, 0x01, 0xF1}, 0x00F1, 0x01F1},  // 001, digit 5 = 0, digit 6 = 1: three digits
      {{0x09, 0x10, 0x10, 0xF0}, 0x00F1, 0x0010},  // 001 01
      {{0x39, 0x20, 0x54, 0xF1}, 0x03F2, 0x54F1},  // 302: three digits (MNC 451)
  };
  for (const auto& c : k_Cases) {
    std::memset(g_Imsi, 0xFF, sizeof g_Imsi);
    std::memcpy(g_Imsi, c.imsi, 4);
    // Clearing the flag first proves that the 1 read below was set by tipc_04GetSlaveImsiMccMnc in
    // this round.
    tipc_20_SetSlaveImsiWriteFalse();
    tipc_04GetSlaveImsiMccMnc();
    EXPECT_EQ(tipc_17GetSimPlmnByMcc(), c.mcc) << std::hex << int{c.imsi[0]} << int{c.imsi[1]};
    EXPECT_EQ(tipc_17GetSimPlmnByMnc(), c.mnc) << std::hex << int{c.imsi[0]} << int{c.imsi[1]};
    EXPECT_EQ(TheMaster().Shared16(342), c.mcc);  // big-endian
    EXPECT_EQ(tipc_20_GetSlaveImsiWriteVariable(), 1);
    u8 copy[8];
    tipc_18_GetSimSlaveImsi(copy);
    EXPECT_EQ(0, std::memcmp(copy, g_Imsi, 8));
  }
  tipc_19Set_SlaveIMSI_Read(1);
  EXPECT_EQ(TheMaster().Shared8(352), 1);

  // Phonebook settings by index; others write nothing and read 0.
  for (u8 i = 0; i < 6; ++i) Tipc4_03DirSetSharedVar(i, static_cast<u8>(0x10 + i));
  // The settings lie at bytes 20 to 23 of the phonebook record at share 28. Shares 52 and 53
  // already belong to the SMS record, so the writes with index 4 and 5 must leave them 0.
  EXPECT_EQ(TheMaster().SharedBytes(48, 6), (std::vector<u8>{0x10, 0x11, 0x12, 0x13, 0, 0}));
  EXPECT_EQ(Tipc4_03DirGetSharedVar(3), 0x13);
  EXPECT_EQ(Tipc4_03DirGetSharedVar(5), 0);

  TheMaster().SetShared16(72, 137);
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 137);
  std::vector<u8> store(TIPC_SMS_ME_RECORDS * TIPC_SMS_ME_RECORD_SIZE, 0);
  // Marks records 0, 5 and 199, so both ends of the store are counted.
  store[0] = store[67 * 5] = store[67 * 199] = 1;
  store[1] = 1;  // not a record's first byte
  Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(store.data());
  EXPECT_EQ(TheMaster().Shared16(72), 3);

  // The master's L1 fields.
  TheMaster().SetShared8(288 + 26, 4);
  TheMaster().SetShared8(288 + 27, 1);
  TheMaster().SetShared8(288 + 28, 1);
  EXPECT_EQ(Tipc7_21GetStartType(), 4);
  EXPECT_EQ(Tipc7_23GetRamumpOn(), 1);
  EXPECT_EQ(Tipc7_27GetJackInitState(), 1);

  // IMEI and version record.
  const t_Ipc_ImeiParam imei = {{0x35, 0x12, 0x34}, 0x56, {0x78, 0x9A, 0xBC}, 0x05, {1, 2, 3, 4, 5, 6, 7, 8}};
  Tipc10_06SetSlaveImei(&imei);
  EXPECT_EQ(TheMaster().SharedBytes(100, 4), (std::vector<u8>{0x35, 0x12, 0x34, 0x56}));
  // The 16-byte IMEI record fills shares 100 to 115; its last byte is the last one of
  // v_hee_CryptedIMEI.
  EXPECT_EQ(TheMaster().Shared8(115), 8);
  // Bytes 49 to 51 hold the line name, 52 and 53 the PC number with its high byte first, and 54 to
  // 58 the production time.
  s_hee_ProductionParam[49] = 'L';
  s_hee_ProductionParam[50] = '0';
  s_hee_ProductionParam[51] = '7';
  s_hee_ProductionParam[52] = 0x12;
  s_hee_ProductionParam[53] = 0x34;
  for (int i = 0; i < 5; ++i) s_hee_ProductionParam[54 + i] = static_cast<u8>(0xA0 + i);
  Tipc10_SetSwHwVersion();
  Tipc10_SetCalCheck();
  const u16 v = 116;
  EXPECT_EQ(TheMaster().SharedText(v, 20), a_MAT_Version[1]);
  EXPECT_EQ(TheMaster().SharedText(v + 20, 20), a_MAT_Version[2]);
  EXPECT_EQ(TheMaster().SharedText(v + 40, 12), "HW-REV-C3");  // cut to its field
  EXPECT_EQ(TheMaster().SharedText(v + 52, 12), std::string(a_MAT_Version[3]));
  EXPECT_EQ(TheMaster().SharedText(v + 64, 16), std::string(a_MAT_Version[4]));
  // Share 196, which is byte 120 of the settings record that starts at 76.
  EXPECT_EQ(TheMaster().Shared8(v + 80), 1);
  EXPECT_EQ(TheMaster().SharedBytes(v + 81, 3), (std::vector<u8>{'L', '0', '7'}));
  EXPECT_EQ(TheMaster().SharedBytes(v + 84, 5), (std::vector<u8>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
  EXPECT_EQ(TheMaster().Shared16(v + 89), 0x1234);
  EXPECT_EQ(TheMaster().Shared8(v + 91), 0);  // padding

  // The security record carries the remembered CHV1: no dump shows it.
  EXPECT_TRUE(din3_IsSecret(p_TipcSecInitSharedMemory->a_spe_ReconfValue));
}

}  // namespace

// The master's four bytes of the security record come in; its other bytes
// and this side's stay as they are.
TEST_F(Dpram, MasterSecurityFields) {
  // Eight different values are laid out although only the first four may come in, so a copy that
  // runs too far shows up as 0x44 or higher.
  for (u8 i = 0; i < 8; ++i) TheMaster().SetShared8(static_cast<u16>(208 + 20 + i), static_cast<u8>(0x40 + i));
  std::memset(p_TipcSecInitSharedMemory, 0x11, sizeof *p_TipcSecInitSharedMemory);
  Tipc10_ReadMasterSecurityRecord();
  const tipc_SecInitSharedMemory_t& s = *p_TipcSecInitSharedMemory;
  EXPECT_EQ((std::vector<u8>{s.gv_PhoneLock_Master, s.gv_Pin1Status_Master, s.gv_Puk1Status_Master,
                             s.gv_ReceivedCheckEndInd}),
            (std::vector<u8>{0x40, 0x41, 0x42, 0x43}));
  // These are the bytes right behind and right before the copied four, at offsets 24 and 19; the
  // fill value 0x11 shows that neither was touched.
  EXPECT_EQ(s.a_Reserved24[0], 0x11);
  EXPECT_EQ(s.a_name[19], 0x11);
  EXPECT_EQ(s.gv_Pin1Status_Slave, 0x11);
}
