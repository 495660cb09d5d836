// GSM 11.11 commands through T=0 exchanges with the default card.
#include <cstdio>
#include <unistd.h>

#include "hsim_terminal.h"

namespace hostsim::test {
namespace {

// P3 is the length of what follows the header, so the 02 stands for the two bytes of a file
// identifier.
const Bytes kSelect = {0xA0, 0xA4, 0x00, 0x00, 0x02};

// Pads a code with FF to the eight bytes a card expects: "1234" becomes 31 32 33 34 FF FF FF FF.
// Nothing checks the length, so a caller must not pass more than eight digits.
Bytes Code(const char* digits) {
  Bytes v(8, 0xFF);
  for (size_t i = 0; digits[i] != 0; ++i) v[i] = static_cast<u8>(digits[i]);
  return v;
}

// The first argument is taken by value and extended, so the caller's bytes stay as they are. Two
// codes joined make the 16 bytes (P3 = 10) that UNBLOCK CHV and CHANGE CHV take.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The default card with CHV1 enabled, as the code tests need it.
SimProfile Chv1Enabled() {
  // EXPECT and not ASSERT, because an ASSERT can only return from a void function.
  SimProfile p;
  ProfileError err;
  EXPECT_TRUE(DefaultProfileWith({{"chv1 \"1234\" disabled", "chv1 \"1234\""}}, p, err)) << err.text;
  return p;
}

// Each test gets a new fixture, so tries used up or records written in one test do not reach the
// next. The card must stay declared before the terminal, which is built from it.
class SimCardTest : public testing::Test {
 protected:
  SimCard card{Chv1Enabled()};
  Terminal t{card};

  // The answer to reset is read away here; otherwise it would stand in front of the first
  // command's transcript.
  void SetUp() override {
    t.Activate();
    t.ReadAll();
  }
  // The identifier goes out high byte first, 7F20 as 7F 20. What comes back is the whole
  // transcript, with any procedure byte before the status words.
  Bytes Select(u16 id) { return t.Command(kSelect, {static_cast<u8>(id >> 8), static_cast<u8>(id)}); }
  // P2 is the number of the code, 1 or 2. A try that reaches the comparison shows the procedure
  // byte 20 before the status words, since the card has to ask for the data first.
  Bytes Verify(u8 n, const char* code) { return t.Command({0xA0, 0x20, 0x00, n, 0x08}, Code(code)); }
  // Asks for 22 bytes. The tests index the result as 1 + offset to step over the procedure byte,
  // so offset 18 of the response is at 19.
  Bytes Status() { return t.Command({0xA0, 0xF2, 0x00, 0x00, 0x16}); }
  // The status words of a transcript.
  static u16 Sw(const Bytes& b) { return static_cast<u16>(b[b.size() - 2] << 8 | b.back()); }
};

TEST_F(SimCardTest, SelectGetResponseAndReadImsi) {
  // A4 is the procedure byte, and 9F 16 says that 22 bytes wait for GET RESPONSE.
  EXPECT_EQ(Select(0x7F20), (Bytes{0xA4, 0x9F, 0x16}));
  // Of the 22 bytes, the first 13 end with the length 09 of the part that follows. In its tail 83
  // 8A 83 8A, bit 80 is set and the low half counts the tries left: 3 for a CHV and 10 for its
  // unblocking code.
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x16}),
            (Bytes{0xC0, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x20, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x09, 0x31, 0x00, 0x13, 0x04, 0x00, 0x83, 0x8A, 0x83, 0x8A, 0x90, 0x00}));
  EXPECT_EQ(Select(0x6F07), (Bytes{0xA4, 0x9F, 0x0F}));
  // Asking for more than there is gives the right length; the response stays.
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x20}), (Bytes{0x67, 0x0F}));
  // The size is 0009 and the access bytes start with 14: reading needs level 1 (CHV1) and updating
  // level 4 (the administrator). The refusals further down follow from these two digits.
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x0F}),
            (Bytes{0xC0, 0x00, 0x00, 0x00, 0x09, 0x6F, 0x07, 0x04, 0x00, 0x14, 0xF0, 0x44, 0x01,
                   0x02, 0x00, 0x00, 0x90, 0x00}));
  // The successful read used the response up, so a second one finds nothing.
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x0F}), (Bytes{0x6F, 0x00}));

  const Bytes readImsi = {0xA0, 0xB0, 0x00, 0x00, 0x09};
  // Refused at the header, so no procedure byte B0 comes before the status words.
  EXPECT_EQ(t.Command(readImsi), (Bytes{0x98, 0x04}));
  EXPECT_EQ(Verify(1, "1234"), (Bytes{0x20, 0x90, 0x00}));
  EXPECT_EQ(t.Command(readImsi),
            (Bytes{0xB0, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x90, 0x00}));
  // Offset 7 of a nine-byte file leaves two bytes. Asking for three is answered with the length
  // that would fit, 67 02, while an offset of 9 lies outside the file and gives 94 02.
  EXPECT_EQ(t.Command({0xA0, 0xB0, 0x00, 0x07, 0x02}), (Bytes{0xB0, 0x00, 0x10, 0x90, 0x00}));
  EXPECT_EQ(t.Command({0xA0, 0xB0, 0x00, 0x07, 0x03}), (Bytes{0x67, 0x02}));
  EXPECT_EQ(t.Command({0xA0, 0xB0, 0x00, 0x09, 0x01}), (Bytes{0x94, 0x02}));
  // IMSI is updated by the administrator only.
  EXPECT_EQ(t.Command({0xA0, 0xD6, 0x00, 0x00, 0x01}, {0x00}), (Bytes{0x98, 0x04}));
}

TEST_F(SimCardTest, SelectionFollowsTheDirectoryTree) {
  // After activation the MF is the current directory, so its own EF is found without selecting a
  // directory first.
  EXPECT_EQ(Sw(Select(0x2FE2)), 0x9F0F);  // EF under the MF
  EXPECT_EQ(Sw(Select(0x7F10)), 0x9F16);
  EXPECT_EQ(Sw(Select(0x6F07)), 0x9404);  // EF of DF GSM, not of DF TELECOM
  EXPECT_EQ(Sw(Select(0x2FE2)), 0x9404);  // EF of the parent
  EXPECT_EQ(Sw(Select(0x6F3A)), 0x9F0F);
  EXPECT_EQ(Sw(Select(0x7F20)), 0x9F16);  // DF beside the current one
  EXPECT_EQ(Sw(Select(0x3F00)), 0x9F16);
  // A failed SELECT must leave the current directory alone: the STATUS below still answers for the
  // MF chosen one line earlier.
  EXPECT_EQ(Sw(Select(0x1234)), 0x9404);
  // STATUS answers for the current directory (the MF: 1 EF, 3 DFs).
  const Bytes s = Status();
  // ASSERT, because the checks below index into the answer and must not run on a shorter one.
  ASSERT_EQ(s.size(), 1u + 22 + 2);
  // Offset 4 is the high byte of the identifier, 6 the type of file (01 for the MF), 14 the number
  // of DFs and 15 the number of EFs.
  EXPECT_EQ(s[1 + 4], 0x3F);
  EXPECT_EQ(s[1 + 6], 0x01);
  EXPECT_EQ(s[1 + 14], 3);
  EXPECT_EQ(s[1 + 15], 1);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xF2, 0x00, 0x00, 0x17})), 0x6716);
}

TEST_F(SimCardTest, Chv1BlocksAfterThreeFailuresAndUnblocks) {
  // Each wrong code costs one try: from 83 the count goes to 82 and then 81. The third failure
  // reaches zero and is answered 98 40 at once, not 98 04.
  EXPECT_EQ(Verify(1, "0000"), (Bytes{0x20, 0x98, 0x04}));
  EXPECT_EQ(Verify(1, "0000"), (Bytes{0x20, 0x98, 0x04}));
  EXPECT_EQ(Status()[1 + 18], 0x81);
  EXPECT_EQ(Verify(1, "0000"), (Bytes{0x20, 0x98, 0x40}));
  EXPECT_EQ(Verify(1, "1234"), (Bytes{0x20, 0x98, 0x40}));  // blocked
  EXPECT_EQ(Status()[1 + 18], 0x80);
  // Selecting the IMSI is still possible with CHV1 blocked; only reading it is refused. The
  // selection also serves the read after the unblocking.
  Select(0x7F20);
  Select(0x6F07);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x09})), 0x9804);

  // UNBLOCK takes the unblocking code and then the new CHV, eight bytes each. P2 = 00 means CHV1
  // here, not 01.
  const Bytes unblock = {0xA0, 0x2C, 0x00, 0x00, 0x10};
  EXPECT_EQ(t.Command(unblock, Cat(Code("11111111"), Code("4321"))), (Bytes{0x2C, 0x98, 0x04}));
  // A wrong unblocking code is counted on its own, from 8A to 89, and leaves CHV1 blocked.
  EXPECT_EQ(Status()[1 + 19], 0x89);
  EXPECT_EQ(t.Command(unblock, Cat(Code("12345678"), Code("4321"))), (Bytes{0x2C, 0x90, 0x00}));
  // Success puts both counts back to their full values, 3 and 10.
  EXPECT_EQ(Status()[1 + 18], 0x83);
  EXPECT_EQ(Status()[1 + 19], 0x8A);
  // Unblocking counts as a presentation of CHV1, so the read works without a VERIFY.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x09})), 0x9000);
  // The new code is the one stored, also after a power cycle.
  card.PowerOff();
  t.Activate();
  t.ReadAll();
  // The old code now fails and uses up a try, which leaves enough for the right one.
  EXPECT_EQ(Sw(Verify(1, "1234")), 0x9804);
  EXPECT_EQ(Sw(Verify(1, "4321")), 0x9000);
}

TEST_F(SimCardTest, UnblockCodeBlocksForGood) {
  const Bytes unblock2 = {0xA0, 0x2C, 0x00, 0x02, 0x10};
  // The unblocking code has ten tries. Nine failures give 98 04, and the tenth, below the loop,
  // takes the last one and gives 98 40.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(Sw(t.Command(unblock2, Cat(Code("00000000"), Code("1111")))), 0x9804);
  }
  EXPECT_EQ(Sw(t.Command(unblock2, Cat(Code("00000000"), Code("1111")))), 0x9840);
  // With the count at zero a different code is turned away as well, and offset 21 stays at 80.
  EXPECT_EQ(Sw(t.Command(unblock2, Cat(Code("87654321"), Code("1111")))), 0x9840);
  EXPECT_EQ(Status()[1 + 21], 0x80);
}

TEST_F(SimCardTest, ChangeDisableAndEnableChv1) {
  const Bytes change = {0xA0, 0x24, 0x00, 0x01, 0x10};
  // CHANGE carries the old code and then the new one. The wrong old code must leave 1234 in force,
  // or the next change would fail.
  EXPECT_EQ(Sw(t.Command(change, Cat(Code("9999"), Code("2468")))), 0x9804);
  EXPECT_EQ(Sw(t.Command(change, Cat(Code("1234"), Code("2468")))), 0x9000);
  // Enabling a code that is enabled already contradicts its state and gives 98 08, even though the
  // code presented is right. VERIFY on a disabled code below is answered the same way.
  EXPECT_EQ(Sw(t.Command({0xA0, 0x28, 0x00, 0x01, 0x08}, Code("2468"))), 0x9808);  // enabled
  EXPECT_EQ(Sw(t.Command({0xA0, 0x26, 0x00, 0x01, 0x08}, Code("2468"))), 0x9000);
  // Bit 80 of offset 13 is set while CHV1 is disabled and cleared when it is enabled again.
  EXPECT_EQ(Status()[1 + 13] & 0x80, 0x80);
  EXPECT_EQ(Sw(Verify(1, "2468")), 0x9808);  // disabled
  // CHV1 files are open without a presentation after a power cycle.
  card.PowerOff();
  t.Activate();
  t.ReadAll();
  Select(0x7F20);
  Select(0x6F07);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x09})), 0x9000);
  EXPECT_EQ(Sw(t.Command({0xA0, 0x28, 0x00, 0x01, 0x08}, Code("2468"))), 0x9000);
  EXPECT_EQ(Status()[1 + 13] & 0x80, 0x00);
  // CHV2 guards its own files.
  Select(0x6F37);
  // CHV1 was presented with the enabling, but this file asks for CHV2 to be updated, so the same
  // command fails before VERIFY 2 and succeeds after it.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xD6, 0x00, 0x00, 0x03}, {0, 0, 1})), 0x9804);
  EXPECT_EQ(Sw(Verify(2, "5678")), 0x9000);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xD6, 0x00, 0x00, 0x03}, {0, 0, 1})), 0x9000);
}

TEST_F(SimCardTest, LinearFixedRecordsAndSeek) {
  Verify(1, "1234");
  Select(0x7F10);
  EXPECT_EQ(Select(0x6F3A), (Bytes{0xA4, 0x9F, 0x0F}));
  const Bytes r = t.Command({0xA0, 0xC0, 0x00, 0x00, 0x0F});
  // Offsets 2 and 3 hold the size of the whole file, 012C = 300 bytes. Offset 13 is the structure,
  // 01 for linear fixed, and 14 the length of one record.
  EXPECT_EQ(Bytes(r.begin() + 1 + 2, r.begin() + 1 + 4), (Bytes{0x01, 0x2C}));  // 10 x 30
  EXPECT_EQ(r[1 + 13], 0x01);
  EXPECT_EQ(r[1 + 14], 30);

  // P1 is the record number and P2 the mode: 2 next, 3 previous, 4 by number. With P1 = 0, mode 4
  // means the current record. 1E is the full record length of 30.
  auto read = [&](u8 p1, u8 p2) { return t.Command({0xA0, 0xB2, p1, p2, 0x1E}); };
  // Reading by number does not make the record current: the read of the current record below still
  // finds none.
  const Bytes bob = read(2, 4);
  ASSERT_EQ(bob.size(), 1u + 30 + 2);
  EXPECT_EQ(Bytes(bob.begin() + 1, bob.begin() + 4), (Bytes{'B', 'o', 'b'}));
  EXPECT_EQ(Sw(read(0, 4)), 0x9402);  // no current record yet
  EXPECT_EQ(read(0, 2)[1], 'A');      // next from nothing: the first
  EXPECT_EQ(read(0, 2)[1], 'B');
  EXPECT_EQ(read(0, 4)[1], 'B');      // current
  EXPECT_EQ(read(0, 3)[1], 'A');      // previous
  EXPECT_EQ(Sw(read(0, 3)), 0x9402);  // before the first
  // The file has ten records, so number 11 is out of range. The two reads after it are wrong in
  // their parameters instead: a number given with mode 2, and a mode 5 that is not accepted.
  EXPECT_EQ(Sw(read(11, 4)), 0x9402);
  EXPECT_EQ(Sw(read(1, 2)), 0x6B00);
  EXPECT_EQ(Sw(read(1, 5)), 0x6B00);
  // A record is read whole; 29 bytes are refused with the right length, 1E = 30.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB2, 0x01, 0x04, 0x1D})), 0x671E);

  // Record 5 gets a first byte that the searches below can find in one place only.
  Bytes rec(30, 0xFF);
  rec[0] = 'Z';
  EXPECT_EQ(t.Command({0xA0, 0xDC, 0x05, 0x04, 0x1E}, rec), (Bytes{0xDC, 0x90, 0x00}));
  EXPECT_EQ(read(5, 4)[1], 'Z');

  const Bytes seek1 = {0xA0, 0xA2, 0x00, 0x00, 0x03};  // type 1, from the start
  // Type 1 only moves the current record and has no response, hence 90 00. The read after it, with
  // P1 = 0, shows that the record found became current.
  EXPECT_EQ(t.Command(seek1, {'B', 'o', 'b'}), (Bytes{0xA2, 0x90, 0x00}));
  EXPECT_EQ(read(0, 4)[1], 'B');
  // The high half of P2 is 1 for type 2, which also returns the record number. The low half picks
  // the start: 0 from the first, 1 from the last backwards, 2 after the current, 3 before it. From
  // record 2, Z is found in 5.
  EXPECT_EQ(t.Command({0xA0, 0xA2, 0x00, 0x12, 0x01}, {'Z'}), (Bytes{0xA2, 0x9F, 0x01}));  // next
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x01}), (Bytes{0xC0, 0x05, 0x90, 0x00}));
  // A search that finds nothing must leave the current record at 5, since the next one goes
  // backwards from there and finds record 1.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x12, 0x01}, {'Z'})), 0x9404);  // nothing after 5
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x13, 0x01}, {'A'})), 0x9F01);  // backwards from 5
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x01}), (Bytes{0xC0, 0x01, 0x90, 0x00}));
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x11, 0x01}, {'V'})), 0x9F01);  // from the end
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x04, 0x01})), 0x6B00);
  // A pattern of 31 bytes cannot fit in a record of 30, so the answer names 1E as the limit.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x00, 0x1F})), 0x671E);
}

TEST_F(SimCardTest, CyclicRecordsAndIncrease) {
  Verify(1, "1234");
  Select(0x7F20);
  EXPECT_EQ(Select(0x6F39), (Bytes{0xA4, 0x9F, 0x0F}));
  const Bytes r = t.Command({0xA0, 0xC0, 0x00, 0x00, 0x0F});
  // Offset 7 says whether INCREASE is allowed, 9 holds its access condition, and 13 is 03 for a
  // cyclic file.
  EXPECT_EQ(r[1 + 7], 0x40);  // INCREASE allowed
  EXPECT_EQ(r[1 + 9], 0x10);  // INCREASE under CHV1
  EXPECT_EQ(r[1 + 13], 0x03);

  const Bytes increase = {0xA0, 0x32, 0x00, 0x00, 0x03};
  // The six waiting bytes are the new value and then the amount added. They are equal this first
  // time because the counter started at zero.
  EXPECT_EQ(t.Command(increase, {0x00, 0x01, 0x05}), (Bytes{0x32, 0x9F, 0x06}));
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x06}),
            (Bytes{0xC0, 0x00, 0x01, 0x05, 0x00, 0x01, 0x05, 0x90, 0x00}));
  EXPECT_EQ(Sw(t.Command(increase, {0x00, 0x00, 0xFF})), 0x9F06);
  auto read = [&](u8 n) { return t.Command({0xA0, 0xB2, n, 0x04, 0x03}); };
  // 000105 + 0000FF = 000204. Each INCREASE writes its sum as a new record 1 and moves the older
  // ones down, so the starting zero is now record 3.
  EXPECT_EQ(read(1), (Bytes{0xB2, 0x00, 0x02, 0x04, 0x90, 0x00}));
  EXPECT_EQ(read(2), (Bytes{0xB2, 0x00, 0x01, 0x05, 0x90, 0x00}));
  EXPECT_EQ(read(3), (Bytes{0xB2, 0x00, 0x00, 0x00, 0x90, 0x00}));
  // Next wraps round a cyclic file.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB2, 0x00, 0x03, 0x03})), 0x9000);  // record 5
  // Index 2 is the second data byte, the 02 of 00 02 04; index 0 is the procedure byte.
  EXPECT_EQ(t.Command({0xA0, 0xB2, 0x00, 0x02, 0x03})[2], 0x02);    // record 1

  // 000204 + FFFE00 = 1000004, which needs more than three bytes. The increase is refused and
  // record 1 keeps its value; adding FFFDFB gives exactly FFFFFF and still fits.
  EXPECT_EQ(Sw(t.Command(increase, {0xFF, 0xFE, 0x00})), 0x9850);  // past FFFFFF
  EXPECT_EQ(read(1), (Bytes{0xB2, 0x00, 0x02, 0x04, 0x90, 0x00}));
  EXPECT_EQ(Sw(t.Command(increase, {0xFF, 0xFD, 0xFB})), 0x9F06);  // exactly FFFFFF
  // The amount must be as long as the record, three bytes.
  EXPECT_EQ(Sw(t.Command({0xA0, 0x32, 0x00, 0x00, 0x02}, {0, 1})), 0x6703);

  // A cyclic file is written in PREVIOUS mode only; the new record is record 1.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xDC, 0x01, 0x04, 0x03}, {1, 2, 3})), 0x6B00);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xDC, 0x00, 0x03, 0x03}, {1, 2, 3})), 0x9000);
  EXPECT_EQ(read(1), (Bytes{0xB2, 0x01, 0x02, 0x03, 0x90, 0x00}));
  // The FFFFFF that was record 1 before the update has moved down to record 2.
  EXPECT_EQ(read(2)[1], 0xFF);

  // INCREASE needs a cyclic file.
  Select(0x6F07);
  EXPECT_EQ(Sw(t.Command(increase, {0, 0, 1})), 0x9408);
}

TEST_F(SimCardTest, RunGsmAlgorithm) {
  // The same key as in the default profile, so the card's answer below can be held against the
  // values computed directly here.
  const u8 ki[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Bytes rand = {0x2c, 0xfa, 0x49, 0x83, 0xfe, 0x23, 0x8c, 0xf2,
                      0xa9, 0xcd, 0xc4, 0x88, 0x75, 0x6d, 0x6c, 0xb9};
  u8 sres[4], kc[8];
  RunTestAlgorithm(ki, rand.data(), sres, kc);
  // Both results can be checked by hand. RAND XOR key starts 2c fb 4b 80 fa 26 8a f5, which is Kc.
  // XORing its four words, 2cfb4b80, fa268af5, a1c4ce83 and 796062b6, gives SRES 0e796d40.
  EXPECT_EQ(Bytes(sres, sres + 4), (Bytes{0x0e, 0x79, 0x6d, 0x40}));
  EXPECT_EQ(Bytes(kc, kc + 8), (Bytes{0x2c, 0xfb, 0x4b, 0x80, 0xfa, 0x26, 0x8a, 0xf5}));

  const Bytes run = {0xA0, 0x88, 0x00, 0x00, 0x10};
  // The directory is checked before the code: 94 08 under the MF, and 98 04 only once DF GSM is
  // current.
  EXPECT_EQ(Sw(t.Command(run, rand)), 0x9408);  // DF GSM not selected
  Select(0x7F20);
  EXPECT_EQ(Sw(t.Command(run, rand)), 0x9804);  // CHV1 not presented
  Verify(1, "1234");
  // The next two commands get 6F 00 without a procedure byte, and the third runs normally. A
  // command sent in between would use up one of the two failures.
  card.FailNextCommands(2, 0x6F00);
  EXPECT_EQ(t.Command(run, rand), (Bytes{0x6F, 0x00}));
  EXPECT_EQ(t.Command(run, rand), (Bytes{0x6F, 0x00}));
  // 0C is 12 bytes: four of SRES followed by eight of Kc.
  EXPECT_EQ(t.Command(run, rand), (Bytes{0x88, 0x9F, 0x0C}));
  EXPECT_EQ(t.Command({0xA0, 0xC0, 0x00, 0x00, 0x0C}),
            (Bytes{0xC0, 0x0e, 0x79, 0x6d, 0x40, 0x2c, 0xfb, 0x4b, 0x80, 0xfa, 0x26, 0x8a, 0xf5,
                   0x90, 0x00}));
}

TEST_F(SimCardTest, MalformedCommands) {
  // The cases run in order on one card. None of them may select an EF or leave a response waiting,
  // as the 94 00 and 6F 00 cases depend on there being none. For a wrong P3, the second status
  // byte is the length that would be right.
  struct Case {
    Bytes header;
    u16 sw;
  } cases[] = {
      {{0x00, 0xA4, 0x00, 0x00, 0x02}, 0x6E00},  // class
      {{0xFF, 0xA4, 0x00, 0x00, 0x02}, 0x6E00},  // PPSS after the first exchange
      {{0xA0, 0x12, 0x00, 0x00, 0x00}, 0x6F00},  // FETCH: nothing pending
      {{0xA0, 0x16, 0x00, 0x00, 0x00}, 0x6D00},
      {{0xA0, 0x61, 0x00, 0x00, 0x00}, 0x6D00},
      {{0xA0, 0xA4, 0x01, 0x00, 0x02}, 0x6B00},
      {{0xA0, 0xA4, 0x00, 0x00, 0x03}, 0x6702},
      {{0xA0, 0xA4, 0x00, 0x00, 0x00}, 0x6702},
      {{0xA0, 0xF2, 0x00, 0x01, 0x16}, 0x6B00},
      {{0xA0, 0xF2, 0x00, 0x00, 0x00}, 0x6716},  // 256 bytes asked for
      {{0xA0, 0xB0, 0x00, 0x00, 0x01}, 0x9400},  // no EF selected
      {{0xA0, 0xB2, 0x01, 0x04, 0x1E}, 0x9400},
      {{0xA0, 0xC0, 0x00, 0x00, 0x01}, 0x6F00},  // nothing to get
      {{0xA0, 0x20, 0x00, 0x03, 0x08}, 0x6B00},  // no CHV3
      {{0xA0, 0x20, 0x00, 0x01, 0x04}, 0x6708},
      {{0xA0, 0x24, 0x00, 0x01, 0x08}, 0x6710},
      {{0xA0, 0x26, 0x00, 0x02, 0x08}, 0x6B00},  // only CHV1 can be disabled
      {{0xA0, 0x2C, 0x00, 0x01, 0x10}, 0x6B00},  // UNBLOCK CHV1 is P2 = 00
      {{0xA0, 0x88, 0x00, 0x00, 0x08}, 0x6710},
  };
  for (const Case& k : cases) {
    // Names the header in a failure message, as the cases share one check.
    SCOPED_TRACE(testing::PrintToString(k.header));
    // Refused at the header: the status words come at once, no data taken.
    EXPECT_EQ(t.Command(k.header), (Bytes{static_cast<u8>(k.sw >> 8), static_cast<u8>(k.sw)}));
  }
  // Reading a record file as transparent and the other way round.
  Verify(1, "1234");
  Select(0x7F20);
  Select(0x6F07);
  // The wrong kind of file is reported as 94 08 although CHV1 has been presented and an EF is
  // selected.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB2, 0x01, 0x04, 0x09})), 0x9408);
  Select(0x6F39);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x01})), 0x9408);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xA2, 0x00, 0x00, 0x01}, {0})), 0x9408);  // SEEK: linear only
}

TEST_F(SimCardTest, DataOneByteAtATime) {
  card.SetAckEachByte(true);
  // 20 XOR FF is DF. Acknowledging with the complement asks for a single byte, so it appears eight
  // times, once for each byte of the code.
  Bytes want(8, 0xDF);  // INS XOR FF before each byte
  want.push_back(0x90);
  want.push_back(0x00);
  EXPECT_EQ(Verify(1, "1234"), want);
}

TEST_F(SimCardTest, UpdatesOutliveAPowerCycleAndSessionsDoNot) {
  Verify(1, "1234");
  Select(0x7F20);
  Select(0x6F7E);
  // The write is made under CHV1 in the first session; what is checked after the power cycle is
  // the data, the selection and the presentation, each on its own.
  EXPECT_EQ(Sw(t.Command({0xA0, 0xD6, 0x00, 0x00, 0x04}, {1, 2, 3, 4})), 0x9000);
  card.PowerOff();
  t.Activate();
  t.ReadAll();
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x04})), 0x9400);  // selection forgotten
  Select(0x7F20);
  Select(0x6F7E);
  EXPECT_EQ(Sw(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x04})), 0x9804);  // CHV1 forgotten
  Verify(1, "1234");
  EXPECT_EQ(t.Command({0xA0, 0xB0, 0x00, 0x00, 0x04}), (Bytes{0xB0, 1, 2, 3, 4, 0x90, 0x00}));
  // Updating changes the contents of files and must not add or drop any.
  EXPECT_EQ(card.Profile().files.size(), DefaultProfile().files.size());
}

TEST(SimCardScript, AnswersFromTheScriptAndFallsSilentWhenItEnds) {
  SimProfile p = DefaultProfile();
  // The script's answer to reset starts with 3F, the mark of the inverse convention, so card and
  // terminal are both set to it.
  p.convention = Convention::Inverse;
  SimCard card(p);
  // The turn in each pair only labels the row; the callback plays the bytes in order, and the
  // turns really taken are compared at the end.
  std::vector<std::pair<SimCard::Turn, Bytes>> script = {
      {SimCard::Turn::Atr, {0x3F, 0x10, 0x94}},
      {SimCard::Turn::Pps, {0xFF, 0x10, 0x94, 0x7B}},
      {SimCard::Turn::Header, {0x60, 0xD6}},  // NULL, then ACK: the data follow
      {SimCard::Turn::Data, {0x91}},          // SW1 only: the card stops mid-answer
  };
  std::vector<SimCard::Turn> turns;
  size_t next = 0;
  // The turn is noted before the end of the script is tested, so the last Header appears in the
  // list although it got no answer. Returning false keeps the card silent.
  card.SetScript([&](SimCard::Turn turn, std::vector<u8>& out) {
    turns.push_back(turn);
    if (next == script.size()) return false;
    out = script[next++].second;
    return true;
  });
  Terminal t(card, Convention::Inverse);
  t.Activate();
  EXPECT_EQ(t.ReadAll(), (Bytes{0x3F, 0x10, 0x94}));
  // A PPS request; its last byte makes the XOR of all four zero: FF ^ 10 ^ 94 = 7B.
  t.Send({0xFF, 0x10, 0x94, 0x7B});
  EXPECT_EQ(t.ReadAll(), (Bytes{0xFF, 0x10, 0x94, 0x7B}));
  // 94 selects F = 512 and D = 8, so one etu is 512 / 8 = 64 clock cycles. The terminal has to
  // change over as well before it sends again, or the two would run at different speeds.
  EXPECT_EQ(card.EtuCycles(), 64u);  // PPS1 echoed
  t.etu = 64;
  t.Send({0xA0, 0xD6, 0x00, 0x00, 0x02});
  EXPECT_EQ(t.ReadAll(), (Bytes{0x60, 0xD6}));
  // P3 was 2, so the Data turn comes only after the second byte.
  t.Send({0x01});
  EXPECT_FALSE(t.CardSending());  // one more byte awaited
  t.Send({0x02});
  EXPECT_EQ(t.ReadAll(), (Bytes{0x91}));
  // The script is used up, so this header gets no answer at all.
  t.Send({0xA0, 0xF2, 0x00, 0x00, 0x16});
  EXPECT_FALSE(t.CardSending());
  EXPECT_EQ(turns, (std::vector<SimCard::Turn>{SimCard::Turn::Atr, SimCard::Turn::Pps, SimCard::Turn::Header,
                                               SimCard::Turn::Data, SimCard::Turn::Header}));
  EXPECT_EQ(card.Stats().speedMismatches, 0u);
  EXPECT_EQ(card.Stats().collisions, 0u);
}

}  // namespace
}  // namespace hostsim::test

namespace hostsim::test {
namespace {

// The toolkit's commands, invalidation and the behaviours of a profile, at
// the APDU level; and the same APDUs as the line carries them.
class SimAppTest : public testing::Test {
 protected:
  // Enables CHV1 in the text of the default profile and appends the extra statements. The disabled
  // line must be present in that text: if it were not found, replace would throw.
  static SimProfile Parse(const std::string& extra) {
    SimProfile p;
    ProfileError e;
    std::string text(DefaultProfileText());
    const std::string disabled = "chv1 \"1234\" disabled";
    text.replace(text.find(disabled), disabled.size(), "chv1 \"1234\"");
    EXPECT_TRUE(ParseProfile(text + extra, p, e)) << e.line << ": " << e.text;
    return p;
  }
  // Hands over header and data directly, without the line, so answers carry no procedure byte and
  // start with the data or the status words. The header must hold all five bytes.
  static Bytes X(SimCard& c, Bytes h, const Bytes& data = {}) { return c.Exchange(h.data(), data); }
  // An identifier that is not found gives the first file, so the list must not be empty.
  static const SimFile& File(const SimCard& c, u16 id) {
    for (const SimFile& f : c.Profile().files)
      if (f.id == id) return f;
    return c.Profile().files[0];
  }
};

TEST_F(SimAppTest, ToolkitCommandsAndTheirRecords) {
  SimCard c(Parse("envelope 9F02 0102\nenvelope 9300\n"));
  std::vector<SimCard::Apdu> seen;
  c.OnApdu([&](const SimCard::Apdu& a) { seen.push_back(a); });
  EXPECT_EQ(X(c, {0xA0, 0x10, 0, 0, 3}, {1, 2, 3}), (Bytes{0x90, 0x00}));
  // Envelopes take the queued answers in order. The third finds the queue empty and gets a plain
  // 90 00.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD3, 0}), (Bytes{0x9F, 0x02}));
  EXPECT_EQ(X(c, {0xA0, 0xC0, 0, 0, 2}), (Bytes{1, 2, 0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 1}, {0xD3}), (Bytes{0x93, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 1}, {0xD4}), (Bytes{0x90, 0x00}));
  c.QueueProactive({0xD0, 0x01, 0x81});
  // A waiting proactive command turns a normal ending into 91 and its length, 3 bytes.
  EXPECT_EQ(X(c, {0xA0, 0x14, 0, 0, 2}, {0x81, 0x03}), (Bytes{0x91, 0x03}));
  // A FETCH of the wrong length names the right one and leaves the command waiting. The next FETCH
  // takes it, and the one after that finds nothing.
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 2}), (Bytes{0x67, 0x03}));
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 3}), (Bytes{0xD0, 0x01, 0x81, 0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 3}), (Bytes{0x6F, 0x00}));
  EXPECT_EQ(c.Profile().terminalProfiles, (std::vector<Bytes>{{1, 2, 3}}));
  EXPECT_EQ(c.Profile().envelopes.size(), 3u);
  EXPECT_EQ(c.Profile().terminalResponses, (std::vector<Bytes>{{0x81, 0x03}}));
  // All nine exchanges are reported, the refused ones too. A record keeps the data sent, without
  // the header, and the response apart from its status words.
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[1].command, (Bytes{0xD3, 0}));
  EXPECT_EQ(seen[2].response, (Bytes{1, 2}));
  EXPECT_EQ(seen[2].sw, 0x9000);
}

TEST_F(SimAppTest, EnvelopeAnswersByTagAndResponsesWithTheirCommands) {
  SimCard c(Parse("envelope tag=D4 9F03 020106\nenvelope 9E02 AB\n"));
  // A call control takes its own answer although another is queued first.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD4, 0}), (Bytes{0x9F, 0x03}));
  EXPECT_EQ(X(c, {0xA0, 0xC0, 0, 0, 3}), (Bytes{0x02, 0x01, 0x06, 0x90, 0x00}));
  // A tag without an answer of its own takes the one given without a tag.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD1, 0}), (Bytes{0x9E, 0x02}));
  // An answer is used once, so the second D4 gets 90 00.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD4, 0}), (Bytes{0x90, 0x00}));
  // The third field is the tag. The D4 envelope passes this answer by, and it waits for a D5.
  c.QueueEnvelopeAnswer({0x6F00, {}, 0xD5});
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD4, 0}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 2}, {0xD5, 0}), (Bytes{0x6F, 0x00}));
  // A response before any command, then one to the command fetched.
  EXPECT_EQ(X(c, {0xA0, 0x14, 0, 0, 1}, {0x81}), (Bytes{0x90, 0x00}));
  c.QueueProactive({0xD0, 0x01, 0x81});
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 3}), (Bytes{0xD0, 0x01, 0x81, 0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0x14, 0, 0, 2}, {0x81, 0x03}), (Bytes{0x90, 0x00}));
  // Each terminal response is kept with the command fetched before it, and the first one has an
  // empty command.
  ASSERT_EQ(c.Profile().answered.size(), 2u);
  EXPECT_TRUE(c.Profile().answered[0].command.empty());
  EXPECT_EQ(c.Profile().answered[1].command, (Bytes{0xD0, 0x01, 0x81}));
  EXPECT_EQ(c.Profile().answered[1].response, (Bytes{0x81, 0x03}));
  // A tag needs two hex digits and may not be 00, and a status word must follow it.
  const char* bad[] = {"envelope tag=D 9000\n", "envelope tag=00 9000\n", "envelope tag=D4\n"};
  for (const char* b : bad) {
    SimProfile p;
    ProfileError e;
    EXPECT_FALSE(ParseProfile(b, p, e)) << b;
  }
}

TEST_F(SimAppTest, MenuSelectionQueuesTheCommandsOfItsItem) {
  // The statements for item 2 stand on both sides of the one for item 1; its commands must still
  // come out in file order, 81 and then 83.
  SimCard c(Parse("on-menu 02 D0 01 81\non-menu 01 D0 01 82\non-menu 02 D0 01 83\n"));
  // Item 2, with the help request after it: its two commands in order.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 9}, {0xD3, 0x07, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01, 0x02}), (Bytes{0x91, 0x03}));
  // The next is announced only when the one fetched is answered.
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 3}), (Bytes{0xD0, 0x01, 0x81, 0x90, 0x00}));
  // The second command is queued already, but until the first is answered the card must not
  // announce it, so STATUS ends in 90 00.
  const Bytes status = X(c, {0xA0, 0xF2, 0, 0, 0x16});
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(Bytes(status.end() - 2, status.end()), (Bytes{0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0x14, 0, 0, 2}, {0x81, 0x03}), (Bytes{0x91, 0x03}));
  EXPECT_EQ(X(c, {0xA0, 0x12, 0, 0, 3}), (Bytes{0xD0, 0x01, 0x83, 0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0x14, 0, 0, 2}, {0x81, 0x03}), (Bytes{0x90, 0x00}));
  // An item without commands, an envelope of another kind, a cut one.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 9}, {0xD3, 0x07, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01, 0x05}), (Bytes{0x90, 0x00}));
  // The same bytes under tag D4 are no menu selection, and so queue nothing. In the line after it
  // the length says 7 but only 6 bytes follow.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 9}, {0xD4, 0x07, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01, 0x02}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 8}, {0xD3, 0x07, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01}), (Bytes{0x90, 0x00}));
  // The script stays: item 2 again.
  EXPECT_EQ(X(c, {0xA0, 0xC2, 0, 0, 5}, {0xD3, 0x03, 0x10, 0x01, 0x02}), (Bytes{0x91, 0x03}));
  // Refused are item 00, an item of one digit, an item without a command and an item given as
  // quoted text.
  const char* bad[] = {"on-menu 00 D0 01 81\n", "on-menu 1 D0\n", "on-menu 01\n", "on-menu \"1\" D0\n"};
  for (const char* b : bad) {
    SimProfile p;
    ProfileError e;
    EXPECT_FALSE(ParseProfile(b, p, e)) << b;
  }
}

TEST_F(SimAppTest, ToolkitCardOffersItsServicesAndMenu) {
  SimProfile p;
  ProfileError e;
  ASSERT_TRUE(ToolkitProfile(p, e)) << e.line << ": " << e.text;
  SimCard c(std::move(p));
  EXPECT_EQ(File(c, 0x6FAE).data, (Bytes{0x03}));
  const SimFile& sst = File(c, 0x6F38);
  ASSERT_GE(sst.data.size(), 8u);
  // Each service has two bits, four services to a byte. Service 27 is in byte 26 / 4 = 6 at bit 2
  // * (26 % 4) = 4, mask 30; service 29 opens byte 7, mask 03.
  EXPECT_EQ(sst.data[6] & 0x30, 0x30) << "menu selection (27)";
  EXPECT_EQ(sst.data[7] & 0x03, 0x03) << "proactive SIM (29)";
  ASSERT_EQ(c.Profile().proactive.size(), 1u);
  // Index 5 is the type of the command: D0 and a length come first, then the tag, length and
  // number of the command details.
  EXPECT_EQ(c.Profile().proactive.front()[5], 0x25) << "SET UP MENU first";
  size_t perItem[4] = {};
  // The mask keeps the index inside the four counters, whatever the item number.
  for (const SimMenuCommand& m : c.Profile().menuCommands) ++perItem[m.item & 3];
  EXPECT_EQ(perItem[1], 4u);
  EXPECT_EQ(perItem[2], 3u);
  EXPECT_EQ(perItem[3], 1u);
}

TEST_F(SimAppTest, ServicesOfTheSstAreSetAndTheFileGrows) {
  SimProfile p = Parse("");
  ASSERT_TRUE(SetSimService(p, 29, true));   // proactive SIM
  // Service 41 belongs in byte 40 / 4 = 10, so the file has to grow to 11 bytes, and its size
  // field with its data.
  ASSERT_TRUE(SetSimService(p, 41, true));   // USSD in call control
  ASSERT_TRUE(SetSimService(p, 2, false));   // ADN
  SimCard c(std::move(p));
  const SimFile& sst = File(c, 0x6F38);
  ASSERT_EQ(sst.data.size(), 11u);
  EXPECT_EQ(sst.size, 11u);
  // C3 has services 1 and 4 on; clearing service 2 must leave its neighbours in the byte as they
  // were.
  EXPECT_EQ(sst.data[0], 0xC3);
  EXPECT_EQ(sst.data[7], 0x03);
  EXPECT_EQ(sst.data[10], 0x03);
  // An empty profile has no service table to change, so the call reports failure.
  SimProfile none;
  EXPECT_FALSE(SetSimService(none, 29, true));
}

TEST_F(SimAppTest, InvalidateRehabilitateAndTheProfileBehaviours) {
  SimCard c(Parse("phase 1\nforgets-selection\nretries 2\n"));
  const Bytes sel = {0xA0, 0xA4, 0, 0, 2};
  X(c, sel, {0x7F, 0x10});
  X(c, sel, {0x6F, 0x3A});
  EXPECT_EQ(X(c, {0xA0, 0x04, 0, 0, 0}), (Bytes{0x98, 0x04}));  // ADM
  EXPECT_EQ(X(c, {0xA0, 0x20, 0, 1, 8}, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(X(c, {0xA0, 0xA2, 0, 0x10, 1}, {0xFF}), (Bytes{0x6B, 0x00}));  // no type 2 on phase 1
  EXPECT_EQ(X(c, {0xA0, 0xA2, 0, 0x00, 1}, {0xFF}), (Bytes{0x90, 0x00}));
  // The update is done, and 92 02 says it took two internal retries, the number set in the
  // profile.
  EXPECT_EQ(X(c, {0xA0, 0xDC, 1, 4, 30}, Bytes(30, 0x41)), (Bytes{0x92, 0x02}));
  const Bytes status = X(c, {0xA0, 0xF2, 0, 0, 0x16});
  EXPECT_EQ(status[4], 0x3F);  // the MF, whatever was selected
  EXPECT_EQ(status[5], 0x00);
  SimProfile adm = Parse("");
  // Opens both commands on this one file to everyone, so a second card can run them without the
  // administrator's rights.
  for (SimFile& f : adm.files)
    if (f.id == 0x6F3A) f.invalidate = f.rehabilitate = kAlw;
  SimCard d(adm);
  X(d, sel, {0x7F, 0x10});
  X(d, sel, {0x6F, 0x3A});
  EXPECT_EQ(X(d, {0xA0, 0x04, 0, 0, 0}), (Bytes{0x90, 0x00}));
  // Bit 0 of the status is 0 while the file is invalidated and 1 again after REHABILITATE.
  EXPECT_EQ(File(d, 0x6F3A).status & 0x01, 0);
  EXPECT_EQ(X(d, {0xA0, 0x44, 0, 0, 0}), (Bytes{0x90, 0x00}));
  EXPECT_EQ(File(d, 0x6F3A).status & 0x01, 1);
}

TEST_F(SimAppTest, PcapRecordsApdusWithoutTheirCodes) {
  // The process number keeps test runs at the same time from writing the same file.
  const std::string path = testing::TempDir() + "sim-apdus." + std::to_string(getpid()) + ".pcap";
  ApduPcap pcap;
  std::string error;
  ASSERT_TRUE(pcap.Open(path, error)) << error;
  SimCard c(Chv1Enabled());
  // The clock counts nanoseconds, and its fixed value makes the time in the record known.
  pcap.Attach(c, [] { return u64{1'500'000'000}; });
  X(c, {0xA0, 0x20, 0, 1, 8}, {'1', '2', '3', '4', 0xFF, 0xFF, 0xFF, 0xFF});
  X(c, {0xA0, 0xF2, 0, 0, 0x16});
  // Closed before it is read back, so that the records are in the file.
  pcap.Close();
  EXPECT_EQ(pcap.Records(), 2u);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes all(4096);
  all.resize(std::fread(all.data(), 1, all.size(), f));
  std::fclose(f);
  ASSERT_GT(all.size(), 24u + 16u + 42u + 15u);
  // First record: pcap header 16, Ethernet 14, IPv4 20, UDP 8, GSMTAP 16.
  const size_t apdu = 24 + 16 + 14 + 20 + 8 + 16;
  EXPECT_EQ(all[24], 1);  // 1.5 s
  EXPECT_EQ(all[apdu - 16], 2);  // GSMTAP version
  EXPECT_EQ(all[apdu - 14], 4);  // SIM
  // VERIFY succeeded with the real code, but the eight bytes recorded are all FF. The header and
  // the status words are kept: 5 + 8 + 2 = 15 bytes.
  EXPECT_EQ(Bytes(all.begin() + apdu, all.begin() + apdu + 15),
            (Bytes{0xA0, 0x20, 0, 1, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x00}));
  std::remove(path.c_str());
}

TEST_F(SimAppTest, NewProfileStatementsAreChecked) {
  const char* bad[] = {"phase 0\n", "phase 4\n", "retries 16\n", "forgets-selection yes\n", "envelope 90\n",
                       "proactive\n", "envelope 9000 " /* + 257 bytes */};
  for (const char* b : bad) {
    std::string text = std::string(DefaultProfileText()) + b;
    // 514 hex digits are 257 bytes, one more than the 256 a response can hold.
    if (std::string(b) == "envelope 9000 ") text += std::string(514, 'A') + "\n";
    SimProfile p;
    ProfileError e;
    EXPECT_FALSE(ParseProfile(text, p, e)) << b;
    EXPECT_NE(e.line, 0u) << b;
  }
}

}  // namespace
}  // namespace hostsim::test
