// Supervisor conventions: builders, the default row, GSM text and PCC,
// number checks, coding schemes, SIM error causes and languages.
#include <cstring>
#include <string>

#include "din3gd.h"
#include "sapi.h"
#include "spvtest.h"
#include "upvi.h"

// A supervisor of two states whose default rows report unexpected events.
const t_OperationDescriptor* upvtest_Keep(t_RtkObject* pp_Object);
const t_OperationDescriptor* upvtest_Unexpected(t_RtkObject* pp_Object);
// The Idle table names the Wait table before that one is defined, so both need declaring first;
// extern also gives these const arrays external linkage.
extern const t_OperationDescriptor ka_upvtest_Idle[], ka_upvtest_Wait[];
// 0x2B08 is kept and leads to Wait. Other operations fall to the default row, whose null next
// state leaves the state as it is.
const t_OperationDescriptor ka_upvtest_Idle[] = {{{upvtest_Keep}, ka_upvtest_Wait, 0x2B08},
                                                 {{upvtest_Unexpected}, nullptr, RTK_OP_DEFAULT}};
const t_OperationDescriptor ka_upvtest_Wait[] = {{{upvtest_Unexpected}, nullptr, RTK_OP_DEFAULT}};
// The position in this list is the state index that goes into a report: Idle is 0, Wait is 1. The
// null entry ends the search.
const t_upv_FsmTable ka_upvtest_States[] = {{ka_upvtest_Idle}, {ka_upvtest_Wait}, {nullptr}};
t_upv_RcvObject gs_upvtest_Kept;

const t_OperationDescriptor* upvtest_Keep(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &gs_upvtest_Kept);
  return nullptr;
}
const t_OperationDescriptor* upvtest_Unexpected(t_RtkObject* pp_Object) {
  // 43 is 0x2B, the top byte of the codes the test expects.
  upv0_70UnexpectedEvent(43, PROCESS_SPS, ka_upvtest_States, pp_Object);
  return nullptr;
}

namespace {

using Bytes = std::vector<u8>;

class ConventionsTest : public spvtest::SpvTest {};

std::string Str(const u8* p) { return reinterpret_cast<const char*>(p); }
const u8* Pcc(const char* s) { return reinterpret_cast<const u8*>(s); }

TEST_F(ConventionsTest, BuildersLayTheArgumentsAfterTheirHeaders) {
  // Each argument is cut to its low byte, so 0x101 is stored as 0x01 and 0xFF3 as 0xF3. The length
  // is the 8-byte header plus 3.
  t_MsgHeader* m = upv0_1BuildFsmMessage(3, 0x101, 2, 0xFF3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->v_Length, 11);
  EXPECT_EQ(Bytes(reinterpret_cast<u8*>(m) + 8, reinterpret_cast<u8*>(m) + 11), (Bytes{0x01, 0x02, 0xF3}));
  RtkReleaseMemory(m);
  m = upv0_1BuildFsmMessage(258, 7, 8);  // n taken modulo 256
  EXPECT_EQ(m->v_Length, 10);
  RtkReleaseMemory(m);

  // Five arguments after the 12-byte header make 17 bytes, yet the expected length is 20, and the
  // three bytes over must be 0.
  t_upv_AppiMsgHeader* a = upv0_2BuildSpvMessage(5, 1, 2, 3, 4, 5);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->s_FsmHeader.v_Length, 20);
  const u8* b = reinterpret_cast<u8*>(a);
  EXPECT_EQ(Bytes(b + 8, b + 20), (Bytes{0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
  RtkReleaseMemory(a);
  a = upv0_2BuildSpvMessage(0);
  EXPECT_EQ(a->s_FsmHeader.v_Length, 12);
  RtkReleaseMemory(a);
  EXPECT_EQ(Held(), 0);
}

TEST_F(ConventionsTest, DefaultRowReportsStateIndexAndOperationAndKeepsTheState) {
  static t_FsmCtx ctx;
  // The context is static because the descriptors and the task body, which captures nothing, refer
  // to it; it is cleared here so that a repeated run starts afresh.
  ctx = {};
  static const t_ProcessDescriptor procs[] = {{{.p_FsmPointer = &ctx}, ka_upvtest_Idle, RTK_PROCESS_FSM, PROCESS_SPS}};
  static const t_TaskDescriptor task = {procs, 29, 29, 1};
  // Takes PROCESS_SPS away from the recorder that set-up placed there, so that its messages reach
  // the state tables above.
  s_ProcessImplementationTable[PROCESS_SPS] = {&task, 0};
  upv0_4CreateInstance(PROCESS_SPS);
  StartTask(29, 100, [] { Rtk05_1RunProcess(&task); });
  auto send = [](t_OperationType op) {
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(2, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPS), op, NewMsg(12));
  };
  send(0x2B10);
  // The code reads as 0x2B for the 43, then 0x80 plus the state index 0, then the operation type
  // 0x2B10.
  EXPECT_EQ(Gd(), std::vector<u32>{0x2B802B10});
  send(0x2B08);  // kept, and the state changes
  EXPECT_EQ(gs_upvtest_Kept.v_OperationType, 0x2B08);
  EXPECT_EQ(gs_upvtest_Kept.v_ProcessName, PROCESS_MMI);
  EXPECT_EQ(gs_upvtest_Kept.v_ProcessInst, 2);
  EXPECT_EQ(gs_upvtest_Kept.v_Broadcast, 0);
  // The stored state is the one the message arrived in, as the row's change to Wait comes after
  // its function.
  EXPECT_EQ(gs_upvtest_Kept.a_CurrentState, ka_upvtest_Idle);
  // Wait has no row for 0x2B08, so the operation accepted before is now reported, with 0x81 for
  // state index 1.
  send(0x2B08);
  send(0x2B18);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x2B802B10, 0x2B812B08, 0x2B812B18}));
  EXPECT_EQ(GdLevels(), Bytes(3, DIN_GD_NON_BLOCKING));
  // The index counts from the entry passed in: starting at Wait gives 0, and starting at the null
  // entry, where the state cannot be found, gives 255.
  EXPECT_EQ(upv0_71GetIndexFsmTable(PROCESS_SPS, ka_upvtest_States), 1);
  EXPECT_EQ(upv0_71GetIndexFsmTable(PROCESS_SPS, ka_upvtest_States + 1), 0);
  EXPECT_EQ(upv0_71GetIndexFsmTable(PROCESS_SPS, ka_upvtest_States + 2), 255);
  // A timer expiry reports its operation type.
  t_RtkObject timer{};
  timer.v_TypeOfObj = RTK_OBJ_TIMER;
  // A timer object carries no message, so the operation type has to come out of the timer
  // identity. The state is still Wait, hence 0x81 again.
  timer.u_ReceivedObj.v_TimerID = rtk_TimerIdentity(0, PROCESS_SPS, 0x2B0C);
  upv0_70UnexpectedEvent(43, PROCESS_SPS, ka_upvtest_States, &timer);
  EXPECT_EQ(Gd().back(), 0x2B812B0Cu);
  EXPECT_EQ(Held(), 1);  // the instance
}

TEST_F(ConventionsTest, PoolStringsAndTokens) {
  char* s = upv0_20CopyString(nullptr, "abc");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abc");
  // Copying an empty text gives null instead of a block, and the old copy passed in goes back to
  // the pool, as the count of 0 below confirms.
  s = upv0_20CopyString(s, "");
  EXPECT_EQ(s, nullptr);
  s = upv0_20CopyString(nullptr, "x");
  upv0_22FreeBuffer(&s);
  EXPECT_EQ(s, nullptr);
  // The first call has set the pointer to null, so a second one must do nothing.
  upv0_22FreeBuffer(&s);
  EXPECT_EQ(Held(), 0);

  char text[] = ",a,,bc;d";
  char* save = nullptr;
  std::vector<std::string> tokens;
  // The first call gets the text and later ones null, going on from save. Leading and doubled
  // separators yield no empty tokens: \",a,,bc;d\" gives three.
  for (char* t = upv0_100StrTok_r(text, ",;", &save); t != nullptr; t = upv0_100StrTok_r(nullptr, ",;", &save))
    tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bc", "d"}));
}

// ---------------------------------------------------------------- GSM text

struct GsmCase {
  const char* name;
  Bytes gsm;
  // Counts septets when packed and bytes when unpacked, with an escape and its pair as two. The
  // case of 5 holds the septets 41 00 1B 65 42 and gives four characters, since 1B 65 is the euro.
  u16 characters;
  // 0 stands for packed septets, 4 for one character per byte.
  u8 dcs;
  Bytes pcc;
};

TEST(GsmText, ToPcc) {
  // Eight septets are 56 bits and fill 7 bytes exactly, so the eighth lies wholly in the last
  // byte: 0x91 >> 1 is 0x48, 'H'. Ten septets spill over into a ninth byte.
  const GsmCase cases[] = {
      {"packed 8 septets in 7 bytes", {0x41, 0xE1, 0x90, 0x58, 0x34, 0x1E, 0x91}, 8, 0, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
      {"packed 10", {0xE8, 0x32, 0x9B, 0xFD, 0x46, 0x97, 0xD9, 0xEC, 0x37}, 10, 0,
       Bytes{'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'}},
      {"packed at sign and euro", {0x41, 0xC0, 0xA6, 0x2C, 0x04}, 5, 0, Bytes{'A', 0x80, 0xE5, 'B'}},
      {"at sign", {0x00, 0x41}, 2, 4, Bytes{0x80, 'A'}},
      {"two escapes read as one space", {0x1B, 0x1B, 0x41}, 3, 4, Bytes{' ', 'A'}},
      {"extension pairs", {0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x2F, 0x1B, 0x40, 0x1B, 0x0A}, 10, 4,
       Bytes{0x94, 0xA8, 0xAF, 0xC0, ' '}},
      {"escape without a pair", {0x1B, 0x41, 0x1B, 0x00}, 4, 4, Bytes{'A', 0x80}},
      {"padding ends the text", {0x41, 0xFF, 0x42}, 3, 4, Bytes{'A'}},
      {"length counts characters", {0x41, 0x42, 0x43}, 2, 4, Bytes{'A', 'B'}},
  };
  for (const GsmCase& c : cases) {
    u8 out[32];
    // The filler is not 0, so the comparison over one byte more than the text proves that the
    // converter wrote the closing 0 itself.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(upv0_12AllGsmFormatsToPCCFormat(c.gsm.data(), c.characters, out, 30, c.dcs), c.pcc.size()) << c.name;
    EXPECT_EQ(Bytes(out, out + c.pcc.size() + 1), [&] { Bytes b = c.pcc; b.push_back(0); return b; }()) << c.name;
  }
  // The output holds at most the maximum and the 0.
  u8 out[4];
  const Bytes abc = {0x41, 0x42, 0x43, 0x44};
  EXPECT_EQ(upv0_14GsmToAsciiFormat(abc.data(), 4, out, 3), 3);
  EXPECT_EQ(Str(out), "ABC");
}

TEST(GsmText, FromPcc) {
  const struct {
    const char* name;
    Bytes pcc;
    u16 max;
    u8 dcs;
    Bytes gsm;  // the whole output
    // Leaves out the 0xFF padding: in the unpacked case 0x80 takes one byte, the two extension
    // characters two each and 'A' one, so 6 of the 8 bytes count.
    u16 written;
  } cases[] = {
      {"packed 8 septets in 7 bytes", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 7, 0,
       {0x41, 0xE1, 0x90, 0x58, 0x34, 0x1E, 0x91}, 7},
      {"packed at sign and euro", {'A', 0x80, 0xE5, 'B'}, 5, 0, {0x41, 0xC0, 0xA6, 0x2C, 0x04}, 5},
      {"unpacked, padded", {0x80, 0xE5, 0xBC, 'A'}, 8, 4, {0x00, 0x1B, 0x65, 0x1B, 0x3C, 0x41, 0xFF, 0xFF}, 6},
  };
  for (const auto& c : cases) {
    Bytes pcc = c.pcc;
    pcc.push_back(0);
    u8 out[32];
    EXPECT_EQ(upv0_13PCCFormattoAllGsmFormats(pcc.data(), out, c.max, c.dcs), c.written) << c.name;
    EXPECT_EQ(Bytes(out, out + c.max), c.gsm) << c.name;
    // With a null output nothing is written, but the count must equal that of the real conversion,
    // so a caller can size a buffer first.
    EXPECT_EQ(upv0_13PCCFormattoAllGsmFormats(pcc.data(), nullptr, c.max, c.dcs), c.written) << "count " << c.name;
  }
}

TEST_F(ConventionsTest, PccCharacterWithoutRoomOrPairBecomesASpace) {
  struct Case {
    const char* name;
    const char* pcc;
    u16 max;
    u8 dcs;
    Bytes gsm;
    u32 gd;
  } cases[] = {
      {"unpacked pair at the end", "AB\xE5", 3, 4, {0x41, 0x42, 0x20}, 0x66006501},
      {"unpacked pair fits", "AB\xE5", 4, 4, {0x41, 0x42, 0x1B, 0x65}, 0},
      {"packed pair at the end", "ABCDEFG\xE5", 7, 0, {0x41, 0xE1, 0x90, 0x58, 0x34, 0x1E, 0x41}, 0x66006501},
      {"packed pair fits", "ABCDEF\xE5", 7, 0, {0x41, 0xE1, 0x90, 0x58, 0x34, 0x6E, 0xCA}, 0},
      {"no pair", "A\x81", 4, 4, {0x41, 0x20, 0xFF, 0xFF}, 0x66006500},
  };
  for (const Case& c : cases) {
    din3_GdClearReports();
    u8 out[16];
    upv0_13PCCFormattoAllGsmFormats(Pcc(c.pcc), out, c.max, c.dcs);
    EXPECT_EQ(Bytes(out, out + c.gsm.size()), c.gsm) << c.name;
    EXPECT_EQ(Gd(), c.gd ? std::vector<u32>{c.gd} : std::vector<u32>{}) << c.name;
  }
  // A text longer than the output stops at a whole septet.
  u8 out[2];
  // Two bytes are 16 bits, enough for two septets: 0x42 << 7 | 0x41 is 0x2141, stored low byte
  // first. The two bits left over stay 0 and 'C' is dropped.
  EXPECT_EQ(upv0_17CodingAsciiTo7Bits(Pcc("ABC"), out, 2), 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x41, 0x21}));
}

TEST_F(ConventionsTest, UnknownCodingOfTheConvertersIsAnInternalError) {
  u8 out[8];
  EXPECT_EQ(upv0_12AllGsmFormatsToPCCFormat(Pcc("A"), 1, out, 4, 1), 0);
  EXPECT_EQ(upv0_13PCCFormattoAllGsmFormats(Pcc("A"), out, 4, 2), 0);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66006400, 0x66006400}));
  EXPECT_EQ(GdLevels(), (Bytes{DIN_GD_BLOCKING, DIN_GD_BLOCKING}));
}

TEST_F(ConventionsTest, SimAlphaFields) {
  const struct {
    Bytes first;
    // The first byte decides: 0x80 to 0x82 give 2 for UCS2, a plain character or the 0xFF of an
    // empty field gives 4, and 0x90 gives 255 for unknown.
    u8 coding;
  } codings[] = {{{0x80}, 2}, {{0x81}, 2}, {{0x82}, 2}, {{0xFF}, 4}, {{0x41}, 4}, {{0x90}, 255}};
  for (const auto& c : codings) EXPECT_EQ(upv0_7DecodGsmCoding(c.first.data()), c.coding) << int(c.first[0]);
  EXPECT_EQ(upv0_7DecodGsmCoding(nullptr), 4);

  u8 text[16];
  // The 0x00 is the at sign and does not end the field; the 0xFF does.
  const Bytes name = {0x41, 0x00, 0x42, 0xFF, 0xFF};
  EXPECT_EQ(upv0_8DecodGsmFormat(name.data(), 5, text, 15), 4);
  // The literal is split because \"\\x80B\" would read the B as another hex digit.
  EXPECT_EQ(Str(text), "A\x80" "B");
  const Bytes ucs2 = {0x80, 0x04, 0x10, 0xFF};
  // A UCS2 field is copied with its 0x80 marker rather than converted, and filled with 0xFF up to
  // the 6 bytes given.
  EXPECT_EQ(upv0_8DecodGsmFormat(ucs2.data(), 4, text, 6), 2);
  EXPECT_EQ(Bytes(text, text + 6), (Bytes{0x80, 0x04, 0x10, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(upv0_8DecodGsmFormat(name.data(), 0, text, 15), 4);  // an empty field
  EXPECT_EQ(Str(text), "");

  u8 field[6];
  EXPECT_EQ(upv0_9DecodStringFormat(4, Pcc("AB"), 2, field, 6), 2);
  EXPECT_EQ(Bytes(field, field + 6), (Bytes{0x41, 0x42, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The marker 0x80 is written ahead of the text, so two bytes of text count as 3.
  EXPECT_EQ(upv0_9DecodStringFormat(0x80, Pcc("\x04\x10"), 2, field, 6), 3);
  EXPECT_EQ(Bytes(field, field + 6), (Bytes{0x80, 0x04, 0x10, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Gd().empty());
  EXPECT_EQ(upv0_9DecodStringFormat(1, Pcc("AB"), 2, field, 6), 0);
  // The result is the length asked for, 8, although 6 bytes were copied. The cut is also reported,
  // as the second code in the list below.
  EXPECT_EQ(upv0_10CompleteEndString(Pcc("ABCDEFGH"), 8, field, 6), 8);  // cut at the field
  EXPECT_EQ(Bytes(field, field + 6), (Bytes{'A', 'B', 'C', 'D', 'E', 'F'}));
  EXPECT_EQ(upv0_6CodingStructuredString(3, name.data(), 5, text, 15), 0);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66000900, 0x66000A00, 0x66000600}));
}

// ---------------------------------------------------------------- numbers

TEST(PhoneNumberChecks, FormatRules) {
  const std::string d40(40, '5');
  // 0 accepts and 255 refuses. The network check is the stricter one: P, W and ? pass the format
  // but not the network. At most 40 digits pass, and a leading + is not counted among them.
  const struct {
    std::string number;
    u8 format, network;
  } cases[] = {
      {"", 255, 255},        {"0", 0, 0},          {"5", 255, 255},        {"12", 0, 0},
      {"00", 0, 0},          {"08", 0, 0},         {"09", 255, 255},       {"*1", 0, 0},
      {"*#", 255, 255},      {"#1", 0, 0},         {"#*", 255, 255},       {"##", 255, 255},
      {"+4412", 0, 0},       {"0123#", 255, 255},  {"0123#P1", 0, 255},    {"012?4", 0, 255},
      {"0W12", 0, 255},      {"01A3", 255, 255},   {d40, 0, 0},            {d40 + "5", 255, 255},
      {"+" + d40, 0, 0},     {"+" + d40 + "5", 255, 255}, {d40 + "P1", 255, 255}, {"5555P1", 0, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(upv0_61CheckPhoneNumFormat(c.number.c_str()), c.format) << c.number;
    EXPECT_EQ(upv0_62CheckPhoneNumToNetwork(c.number.c_str()), c.network) << c.number;
  }
  EXPECT_EQ(upv0_61CheckPhoneNumFormat(nullptr), 255);
  // A star passes among the tones after the P, but not at the end of the digits before it.
  EXPECT_EQ(upv0_60CheckDigitFormat("123P4*"), 0);
  EXPECT_EQ(upv0_60CheckDigitFormat("12*"), 255);
  // A size of 6 admits four digits with or without the +. Five digits are refused although they
  // and their closing 0 would fill 6 bytes exactly.
  EXPECT_TRUE(upv0_64CheckPhoneNumSize("+1234", 6));
  EXPECT_FALSE(upv0_64CheckPhoneNumSize("12345", 6));
  EXPECT_TRUE(upv0_64CheckPhoneNumSize("1234", 6));
  EXPECT_EQ(upv0_65GetBsCode(nullptr), 255);
}

TEST(PhoneNumberChecks, ClirPrefixAndDtmf) {
  const struct {
    const char* input;
    u8 clir;
    const char* number;
    const char* dtmf;
  } cases[] = {{"*31#0123", 0xA1, "0123", ""}, {"#31#", 0xA2, "", ""}, {"12P34", 0, "12", "P34"},
               {"#31#5P6", 0xA2, "5", "P6"}};
  for (const auto& c : cases) {
    t_upv_PhoneNumberAndDtmf in{};
    in.v_TonNpi = 0x81;
    in.v_Config = 7;
    std::strcpy(in.a_PhoneNumAndDtmf, c.input);
    // 99 is none of the expected results, so an input without a prefix proves that 0 is really
    // written.
    u8 clir = 99;
    t_upv_PhoneNumber number{};
    char dtmf[45];
    upv0_63PhoneNumAndDtmfStringToDecodedFormat(&in, &clir, &number, dtmf);
    EXPECT_EQ(clir, c.clir) << c.input;
    EXPECT_STREQ(number.a_PhoneNumber, c.number) << c.input;
    EXPECT_STREQ(dtmf, c.dtmf) << c.input;
    EXPECT_EQ(number.v_TonNpi, 0x81);
    EXPECT_EQ(number.v_Config, 7);
  }
}

TEST(SmallConversions, BcdWordsRecordsAndUssdSchemes) {
  // Digits are read from the high byte down, low half first: 0x21 gives 1, 2 and 0x43 gives 3, 4.
  // An F fills an unused place, so 0x21F3 is 123.
  EXPECT_EQ(upv0_40BcdToDecimal(0x2143), 1234);
  EXPECT_EQ(upv0_40BcdToDecimal(0x21F3), 123);
  EXPECT_EQ(upv0_42ConvDecimalToBcd(4, 1234), 0x2143u);
  EXPECT_EQ(upv0_42ConvDecimalToBcd(3, 123), 0x21F3u);
  // Short values get leading zeros, not F: 12 in four digits is 0, 0, 1, 2 and packs to 0x0021.
  EXPECT_EQ(upv0_42ConvDecimalToBcd(4, 12), 0x0021u);
  EXPECT_EQ(upv0_40BcdToDecimal(0x0021), 12);

  const u8 in[2] = {0x12, 0xA5};
  u8 out[2];
  upv0_18SwapBytes(in, out, 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x21, 0x5A}));

  Bytes select(15, 0);
  select[2] = 0x00, select[3] = 0xB0, select[14] = 0x1C;  // 176 bytes of 28-byte records
  // Bytes 2 and 3 hold the file size, high byte first. 176 / 28 leaves a remainder of 8, and the
  // part record is not counted.
  EXPECT_EQ(upv0_101GetNumberOfRecords(select.data(), 15), 6);
  EXPECT_EQ(upv0_101GetNumberOfRecords(select.data(), 14), 0);  // record length missing
  // A record length of 0 must give 0 records instead of a division by zero.
  select[14] = 0;
  EXPECT_EQ(upv0_101GetNumberOfRecords(select.data(), 15), 0);

  const u8 schemes[][2] = {{0, 0x0F}, {2, 0x48}, {3, 0x68}, {1, 0x44}, {4, 0x44}};
  for (const auto& s : schemes) {
    u8 dcs = 0;
    upv0_102ConvertAlphabetToDcs(&dcs, s[0]);
    EXPECT_EQ(dcs, s[1]) << int(s[0]);
  }
}

TEST(CodingSchemes, GroupsOfGsm0338) {
  const struct {
    u8 dcs, alphabet, cls, language;
  } cases[] = {
      {0x00, 0, 4, 0},    {0x0E, 0, 4, 0x0E}, {0x0F, 0, 4, 255},  {0x20, 0, 4, 0x20},  {0x21, 0, 4, 255},
      {0x10, 0, 4, 48},   {0x11, 2, 4, 48},   {0x15, 0, 4, 255},  {0x48, 2, 4, 255},   {0x44, 1, 4, 255},
      {0x52, 0, 2, 255},  {0x4C, 0, 4, 255},  {0x7B, 2, 3, 255},  {0xF0, 0, 4, 255},   {0xF1, 0, 1, 255},
      {0xF6, 1, 2, 255},  {0x80, 0, 4, 255},
  };
  for (const auto& c : cases) {
    // The fields start at 9, which no case expects, so a field the decoder left unwritten would
    // show. In 0x7B bits 3 and 2 give alphabet 2 and bits 1 and 0 class 3; 0x48 has bit 4 clear,
    // so its class is 4.
    t_upv_DataCodingScheme s{9, 9, 9, 9};
    upv0_83DcsDecoding(c.dcs, &s);
    EXPECT_EQ(s.v_Alphabet, c.alphabet) << std::hex << int(c.dcs);
    EXPECT_EQ(s.v_Class, c.cls) << std::hex << int(c.dcs);
    EXPECT_EQ(s.v_Language, c.language) << std::hex << int(c.dcs);
  }
}

TEST_F(ConventionsTest, SimErrorCauses) {
  // The file takes part in the result: status 6F 00 gives 7 for file 13 but 135, which is 7 with
  // bit 0x80, for file 11. Unlisted status words give cause 0 and a report whose last digit
  // depends on the first status byte. With select 0x48 the cause comes from sw1 itself: 0x03 gives
  // 0x83.
  const struct {
    u8 file, select, sw1, sw2, cause;
    u32 gd;
  } cases[] = {
      {50, 0x47, 0x98, 0x40, 10 | 0x80, 0}, {55, 0x47, 0x94, 0x04, 2 | 0x80, 0}, {13, 0x47, 0x6F, 0x00, 7, 0},
      {24, 0x47, 0x6F, 0x12, 7, 0},         {11, 0x47, 0x6F, 0x00, 135, 0},     {11, 0x47, 0x6B, 0x00, 135, 0},
      {11, 0x47, 0x92, 0x40, 1, 0},         {11, 0x47, 0x93, 0x00, 13, 0},      {11, 0x47, 0x98, 0x02, 3, 0},
      {11, 0x47, 0x98, 0x04, 10, 0},        {11, 0x47, 0x98, 0x08, 4, 0},       {11, 0x47, 0x98, 0x10, 5, 0},
      {11, 0x47, 0x98, 0x50, 6, 0},         {11, 0x47, 0x92, 0x41, 0, 0x66005A00},
      {11, 0x47, 0x93, 0x01, 0, 0x66005A01}, {11, 0x47, 0x94, 0x08, 0, 0x66005A02},
      {11, 0x47, 0x98, 0x62, 0, 0x66005A03}, {11, 0x47, 0x90, 0x00, 0, 0x66005A04},
      {11, 0x48, 0x03, 0x00, 0x83, 0},
  };
  for (const auto& c : cases) {
    din3_GdClearReports();
    t_sap_MobiErr e{};
    e.s_Header.v_Length = sizeof e;
    e.v_IndexId = c.file, e.v_CauseSelect = c.select, e.v_Sw1 = c.sw1, e.v_Sw2 = c.sw2;
    EXPECT_EQ(upv0_90DecodeSimErrorCause(&e.s_Header), c.cause) << std::hex << int(c.sw1) << " " << int(c.sw2);
    EXPECT_EQ(Gd(), c.gd ? std::vector<u32>{c.gd} : std::vector<u32>{});
  }
}

TEST_F(ConventionsTest, LanguagesByFirstMatch) {
  const struct {
    const char* code;
    u8 language;
  } from_sim[] = {{"de", 0}, {"fo", 45}, {"cs", 32}, {"zu", 136}, {"zz", 255}};
  for (const auto& c : from_sim) {
    // The first letter goes in the high byte, so \"de\" is 0x6465 whatever the byte order of the
    // machine.
    u16 sim = static_cast<u16>(c.code[0] << 8 | c.code[1]);
    u8 user = 0;
    upv0_91DecodLanguage(&sim, &user, UPV_LANG_FROM_SIM);
    EXPECT_EQ(user, c.language) << c.code;
  }
  // 70 is written as \"fo\", yet reading \"fo\" above gives 45: two languages share the code and
  // the first match wins, so the way to the SIM and back need not return the same number.
  const struct {
    u8 language;
    u16 code;
  } to_sim[] = {{70, 'f' << 8 | 'o'}, {32, 'c' << 8 | 's'}, {1, 'e' << 8 | 'n'}};
  for (const auto& c : to_sim) {
    u16 sim = 0;
    u8 user = c.language;
    upv0_91DecodLanguage(&sim, &user, UPV_LANG_TO_SIM);
    EXPECT_EQ(sim, c.code) << int(c.language);
  }
  EXPECT_TRUE(Gd().empty());
  u16 sim = 0;
  u8 user = 15;
  // A language without a code gives 0xFFFF and a report, whereas the unknown code \"zz\" from the
  // SIM gave 255 silently.
  upv0_91DecodLanguage(&sim, &user, UPV_LANG_TO_SIM);
  EXPECT_EQ(sim, 0xFFFF);
  EXPECT_EQ(Gd(), std::vector<u32>{0x66005A01});
}

}  // namespace
