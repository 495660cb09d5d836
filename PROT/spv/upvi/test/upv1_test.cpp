// The SIM file table: initial rows, SELECT answers, the service table and
// CPHS information, the access tests and the requests they guard, and the
// copy of three rows for the master.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

#include "din3gd.h"
#include "sapi.h"
#include "spvtest.h"
#include "tipc.h"
#include "upvi.h"

namespace {

using Bytes = std::vector<u8>;

// Drives the upv1 functions against the global row table a_upv_StatusOfFile. A test first puts
// rows and access rights in place, then hands a built SELECT answer or service table to
// upv1_20FileStatusUpdate or upv1_6SmcSvcSetup and reads the same rows back. In a row status 0
// means not known, 1 no and 2 yes. The request tests look at the messages collected in got
// instead.
class FileTableTest : public spvtest::SpvTest {
 protected:
  // Returns a reference, so a test writes the live table through it. The index is not checked and
  // must stay below UPV_NB_FILES.
  static t_upv_FileStatus& Row(u8 i) { return a_upv_StatusOfFile[i]; }
  // The two flags say whether the code is already verified. They default to false, so Access(2)
  // alone gives a CHV1 row the answer 0x41 rather than 0x42.
  static void Access(u8 sim_access, bool chv1 = false, bool chv2 = false) {
    s_upv_SimAccessRights.v_SimAccess = sim_access;
    s_upv_SimAccessRights.v_Chv1Status = chv1;
    s_upv_SimAccessRights.v_Chv2Status = chv2;
  }
  // A row the SIM offers, not invalidated, with its conditions.
  static void Offered(u8 i, u8 read, u8 write) {
    // v_Invalidation runs against its name: UPV_STATUS_YES means that the file is usable and 1
    // that it is invalidated. v_InvBit3 keeps whatever the row had.
    Row(i).v_Activation = UPV_STATUS_YES;
    Row(i).v_Invalidation = UPV_STATUS_YES;
    Row(i).v_AccessRead = read;
    Row(i).v_AccessWrite = write;
  }
  // GSM 11.11 response to SELECT of an EF (byte 1 first).
  static Bytes Select(u16 size, u8 access, u8 status, u8 structure = 0, u8 record = 0) {
    // The size goes in high byte first. The access byte holds the read condition in its high
    // nibble and the write condition in its low one, so 0x12 reads 1 and writes 2. Bit 0 of the
    // status byte set means not invalidated; its 0x04 bit feeds v_InvBit3.
    Bytes r(15, 0);
    r[2] = static_cast<u8>(size >> 8), r[3] = static_cast<u8>(size);
    r[8] = access, r[11] = status, r[13] = structure, r[14] = record;
    return r;
  }
  // EF SST with the given services offered (both bits).
  static Bytes Sst(std::initializer_list<u8> services, size_t length = 13) {
    // Service s takes two bits of byte (s - 1) / 4, lowest pair first: service 7 lands in byte 1
    // with shift 4, value 0x30. A service whose byte lies past the length is dropped, so a short
    // file can be asked for without a write out of bounds.
    Bytes b(length, 0);
    for (u8 s : services)
      if (static_cast<size_t>((s - 1) / 4) < length) b[(s - 1) / 4] |= static_cast<u8>(3 << (2 * ((s - 1) % 4)));
    return b;
  }
  // Returns the whole set of row numbers, so a comparison also catches a row switched on by
  // mistake. Status 0 and status 1 are both left out.
  static std::set<u8> Available() {
    std::set<u8> rows;
    for (u8 i = 0; i < UPV_NB_FILES; ++i)
      if (a_upv_StatusOfFile[i].v_Activation == UPV_STATUS_YES) rows.insert(i);
    return rows;
  }
};

TEST_F(FileTableTest, InitialRows) {
  const std::set<u8> mandatory = {8, 9, 10, 25, 39, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 63, 64, 65, 66, 67, 68, 69};
  for (u8 i = 0; i < UPV_NB_FILES; ++i) {
    const t_upv_FileStatus& r = Row(i);
    EXPECT_EQ(r.v_MandatoryFile, mandatory.count(i)) << int(i);
    // Row 68 starts as not available; the others start as not known and wait for a SELECT answer
    // or a service table.
    EXPECT_EQ(r.v_Activation, i == 68 ? 1 : 0) << int(i);
    EXPECT_EQ(r.v_Invalidation, 0);
    EXPECT_EQ(r.v_InvBit3, 1);
    // Condition 4 is the starting value, before an answer has supplied one. AccessCodes shows that
    // it is then treated like condition 0.
    EXPECT_EQ(r.v_AccessRead, 4);
    EXPECT_EQ(r.v_AccessWrite, 4);
    // Rows from 70 on stand for services and not for files, so there is no identifier to select
    // them by.
    if (i >= 70) {
      EXPECT_EQ(r.v_FileId, 0);
    }
  }
  // Identifier 0x6F63 stands at rows 60 and 66, so an identifier does not name one row; the
  // functions take the row index.
  const std::pair<u8, u16> ids[] = {{0, 0x3F00}, {1, 0x7F10}, {6, 0x7F21}, {7, 0x5F30}, {12, 0x6F3B},
                                    {39, 0x6FB7}, {50, 0x6F07}, {60, 0x6F63}, {66, 0x6F63}, {69, 0x4F34}};
  for (const auto& [i, id] : ids) EXPECT_EQ(Row(i).v_FileId, id) << int(i);
  EXPECT_EQ(v_upv_SimPhase, 2);
}

TEST_F(FileTableTest, SelectAnswers) {
  // The last five values are the row expected after the call. With access byte 0x4F both nibbles,
  // 4 and 15, are above 2 and are stored as 3, the condition that refuses access.
  const struct {
    const char* name;
    u8 index, phase;
    Bytes answer;
    u8 activation, invalidation, invbit3, read, write;
  } cases[] = {
      {"conditions of byte 9", 13, 2, Select(176, 0x12, 0x01), 2, 2, 1, 1, 2},
      {"conditions above 2 read 3", 13, 2, Select(176, 0x4F, 0x01), 2, 2, 1, 3, 3},
      {"invalidated from phase 2", 13, 2, Select(176, 0x11, 0x00), 2, 1, 1, 1, 1},
      {"phase 1 never invalidated", 13, 0, Select(176, 0x11, 0x00), 2, 2, 1, 1, 1},
      {"bit 3 only above phase 2", 13, 2, Select(176, 0x11, 0x04), 2, 1, 1, 1, 1},
      {"bit 3 read above phase 2", 13, 3, Select(176, 0x11, 0x04), 2, 1, 2, 1, 1},
      {"bit 3 clear above phase 2", 13, 3, Select(176, 0x11, 0x01), 2, 2, 1, 1, 1},
      {"mandatory file becomes available", 50, 2, Select(9, 0x1F, 0x01), 2, 2, 1, 1, 3},
      {"size 0 not available", 50, 2, Select(0, 0x11, 0x01), 1, 1, 1, 1, 1},
      {"structured with record length 0", 13, 2, Select(176, 0x11, 0x01, 1, 0), 1, 1, 1, 1, 1},
      {"structured with records", 13, 2, Select(176, 0x11, 0x01, 1, 176), 2, 2, 1, 1, 1},
      {"short answer: missing bytes read 0", 13, 2, Bytes{0, 0, 0, 176, 0, 0, 0, 0}, 2, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTables();
    // Set after the reset, so that the phase of the case is in force during the call. The same
    // status byte 0x00 gives v_Invalidation 1 in phase 2 but 2 in phase 0.
    v_upv_SimPhase = c.phase;
    // EF SMS as the service table left it; EF IMSI not known yet.
    Row(c.index).v_Activation = c.index == 50 ? 0 : 2;
    // The length tells how far the answer may be read. In the eight-byte case the bytes at 8 and
    // 11 lie past it and count as 0, hence both conditions 0 and an invalidated row.
    upv1_20FileStatusUpdate(c.answer.data(), c.index, static_cast<u16>(c.answer.size()));
    const t_upv_FileStatus& r = Row(c.index);
    EXPECT_EQ(r.v_Activation, c.activation);
    EXPECT_EQ(r.v_Invalidation, c.invalidation);
    EXPECT_EQ(r.v_InvBit3, c.invbit3);
    EXPECT_EQ(r.v_AccessRead, c.read);
    EXPECT_EQ(r.v_AccessWrite, c.write);
  }
}

TEST_F(FileTableTest, MissingFilesAndDirectories) {
  // A null answer of length 0 stands for a file that was not found. The row goes from 0 to 1,
  // which keeps not asked yet and known to be missing apart.
  upv1_20FileStatusUpdate(nullptr, 33, 0);
  EXPECT_EQ(Row(33).v_Activation, 1);
  // A missing DF TELECOM takes its files with it at once.
  upv1_6SmcSvcSetup(UPV_EF_SST, Sst({2, 3, 4}).data(), 13);
  // Set by hand as a control: row 25 lies just past the rows 11 to 24 and must survive the loss of
  // the directory.
  Row(25).v_Activation = 2;
  upv1_20FileStatusUpdate(nullptr, UPV_DF_TELECOM, 0);
  EXPECT_EQ(Row(1).v_Activation, 1);
  EXPECT_EQ(Row(1).v_Invalidation, 1);
  for (u8 i = 11; i <= 24; ++i) EXPECT_EQ(Row(i).v_Activation, 1) << int(i);
  EXPECT_EQ(Row(25).v_Activation, 2);
  // Known directories keep their status; a found one is available.
  upv1_20FileStatusUpdate(Bytes(22, 0).data(), UPV_DF_TELECOM, 22);
  // The row was already 1, so a good answer does not bring it back, while the GSM directory below
  // was still 0 and becomes 2. The 22 zero bytes carry size 0, which would make an ordinary file
  // unavailable but does not count for a directory.
  EXPECT_EQ(Row(1).v_Activation, 1);
  // The temporary vector lives until the end of the full expression, so its data pointer is valid
  // for the whole call.
  upv1_20FileStatusUpdate(Bytes(22, 0).data(), UPV_DF_GSM, 22);
  EXPECT_EQ(Row(3).v_Activation, 2);
  EXPECT_EQ(Row(3).v_Invalidation, 2);
  // No directory 5F30 (row 7): its EF goes.
  upv1_20FileStatusUpdate(nullptr, 7, 0);
  EXPECT_EQ(Row(69).v_Activation, 1);
  // The MF is recorded like a directory (SIM access then passes it without
  // GET RESPONSE); the service rows are not SELECT answers.
  Row(70).v_Activation = 2;
  upv1_20FileStatusUpdate(Bytes(22, 0).data(), 0, 22);
  upv1_20FileStatusUpdate(nullptr, 70, 0);
  EXPECT_EQ(Row(0).v_Activation, 2);
  EXPECT_EQ(Row(0).v_Invalidation, 2);
  EXPECT_EQ(Row(70).v_Activation, 2);
}

TEST_F(FileTableTest, ServiceTableByBothBitsAndPhase) {
  // Each case compares complete sets and so also proves which rows stay off. Services 1 to 4 give
  // rows 70, 11, 12, 13 and 24 in phase 2, while phase 1 loses 12 and 24. In the one-bit case 0x01
  // is half of service 1 and 0x02 half of service 5, and neither counts.
  const struct {
    const char* name;
    u8 phase;
    Bytes sst;
    std::set<u8> rows;  // available besides row 53 and the mandatory rows SELECT has not seen
  } cases[] = {
      {"byte 1, phase 2", 2, Sst({1, 2, 3, 4}), {70, 11, 12, 13, 24}},
      {"byte 1, phase 1", 1, Sst({1, 2, 3, 4}), {70, 11, 13}},
      {"one bit of two is not enough", 2, Bytes{0x01, 0x02}, {}},
      {"byte 2", 2, Sst({5, 6, 7}), {80, 37, 38, 31, 14, 27}},
      {"byte 2, phase 1", 1, Sst({5, 6, 7}), {14, 27}},
      {"phase 2 services", 2, Sst({9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 37,
                                   38, 41, 42, 46, 51, 52}),
       {15, 18, 19, 23, 32, 29, 30, 33, 17, 20, 74, 34, 72, 73, 75, 71, 21, 22, 26, 28, 16, 77, 79, 35, 36, 76, 78,
        60, 61, 62}},
      {"the same in phase 1", 1, Sst({9, 18, 38, 52}), {}},
      {"bytes beyond the file", 2, Sst({2, 18, 52}, 2), {11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTables();
    v_upv_SimPhase = c.phase;
    // In the last case the two bytes are 0x0C and 0x00: service 2 fills bits 2 and 3 of byte 0,
    // while services 18 and 52 would need bytes 4 and 12.
    upv1_6SmcSvcSetup(UPV_EF_SST, c.sst.data(), static_cast<u16>(c.sst.size()));
    std::set<u8> want = c.rows;
    // Row 53 is the service table itself. Handing over its contents marks it available even when
    // it offers no service.
    want.insert(UPV_EF_SST);
    EXPECT_EQ(Available(), want);
    // No SELECT answer ever sets these two service rows, so the setup marks them not invalidated
    // in every case, whether their service is offered or not.
    EXPECT_EQ(Row(70).v_Invalidation, 2);
    EXPECT_EQ(Row(80).v_Invalidation, 2);
  }
}

TEST_F(FileTableTest, ServiceTableResetsItsGroupFirst) {
  // The rows start as available, so that one the setup fails to reset would show.
  for (u8 i : {11, 15, 38, 61, 70, 80}) Row(i).v_Activation = UPV_STATUS_YES;
  // The file is kept as read: its first 13 bytes, zeros past a short one.
  Bytes vl_Long(20, 0xFF);
  // Twenty bytes are given and 13 are kept. The 0xFF fill makes leftovers visible in the next
  // step.
  upv1_6SmcSvcSetup(UPV_EF_SST, vl_Long.data(), 20);
  EXPECT_EQ(Bytes(a_upv_SstBytes, a_upv_SstBytes + UPV_SST_BYTES), Bytes(13, 0xFF));
  const Bytes vl_Short = {0x33, 0x0C};
  upv1_6SmcSvcSetup(UPV_EF_SST, vl_Short.data(), 2);
  // The third byte reads 0, which proves that the 0xFF of the call before was cleared and does not
  // linger behind the two new bytes.
  EXPECT_EQ(Bytes(a_upv_SstBytes, a_upv_SstBytes + 3), Bytes({0x33, 0x0C, 0}));
  // Needed again because the calls above have rewritten the rows; the null table below must bring
  // all six down to 1 by itself.
  for (u8 i : {11, 15, 38, 61, 70, 80}) Row(i).v_Activation = UPV_STATUS_YES;
  upv1_6SmcSvcSetup(UPV_EF_SST, nullptr, 0);
  EXPECT_EQ(Bytes(a_upv_SstBytes, a_upv_SstBytes + UPV_SST_BYTES), Bytes(13, 0));
  for (u8 i : {11, 15, 38, 61, 70, 80}) EXPECT_EQ(Row(i).v_Activation, 1) << int(i);
  EXPECT_EQ(Row(53).v_Activation, 2);
  EXPECT_EQ(Row(70).v_Invalidation, 2);
  EXPECT_EQ(Row(80).v_Invalidation, 2);
}

TEST_F(FileTableTest, CphsInformationByItsPhase) {
  // Byte 0 is the phase and the bit pairs after it are services. 0xDD is 11 01 11 01 in binary, so
  // the first and third pair have one bit and fail, and 0x01 fails the fifth. Against the full
  // phase 2 case rows 41, 46 and 44 drop out.
  const struct {
    const char* name;
    Bytes data;
    std::set<u8> rows;
    u8 phase;
  } cases[] = {
      {"phase 1", {1, 0xFF, 0x03}, {40, 41, 42, 46, 48, 47, 45}, 1},
      {"phase 2", {2, 0xFF, 0x03}, {40, 41, 42, 46, 48, 47, 45, 43, 44}, 2},
      {"phase 2, services by both bits", {2, 0xDD, 0x01}, {40, 42, 48, 47, 45, 43}, 2},
      {"phase 0", {0, 0xFF, 0x03}, {40}, 0},
      {"information byte only", {2}, {40}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTables();
    upv1_6SmcSvcSetup(UPV_EF_CPHS_INFO, c.data.data(), static_cast<u16>(c.data.size()));
    EXPECT_EQ(Available(), c.rows);
    // The phase is taken even from a file of one byte, which then offers row 40 alone.
    EXPECT_EQ(v_upv_PhaseCPHS, c.phase);
  }
  ResetTables();
  // Preset so that the null file has something to reset: row 41 falls to 1, while row 40, the
  // information file itself, stays not known.
  Row(41).v_Activation = 2;
  upv1_6SmcSvcSetup(UPV_EF_CPHS_INFO, nullptr, 0);
  EXPECT_EQ(Row(41).v_Activation, 1);
  EXPECT_EQ(Row(40).v_Activation, 0);
}

TEST_F(FileTableTest, UnknownServiceGroupAndFile) {
  // Neither 8 as a group nor row 39 as a service file is recognised. The first leaves a blocking
  // report and the second a non-blocking one.
  upv1_7ServicesInit(8, 1);
  upv1_6SmcSvcSetup(39, nullptr, 0);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66010700, 0x66010600}));
  EXPECT_EQ(GdLevels(), (Bytes{DIN_GD_BLOCKING, DIN_GD_NON_BLOCKING}));
  upv1_7ServicesInit(UPV_ALL_FILES, 2);
  // The 81 rows run from 0 to 80, so this group reaches the service rows as well as the files.
  EXPECT_EQ(Available().size(), 81u);
}

TEST_F(FileTableTest, AccessCodes) {
  // Conditions are 0 for no code, 1 for CHV1, 2 for CHV2, 3 for never and 4 for not known. In the
  // expected code 0 means not known, 1 refused and 2 allowed; 0x41 and 0x81 say that CHV1 or CHV2
  // is still needed, 0x42 and 0x82 that it is verified.
  const struct {
    const char* name;
    u8 sim_access;
    bool chv1, chv2;
    u8 activation, invalidation, invbit3, read, write;
    // Bit 0x8000 of the index asks for the write condition and bit 0x4000 keeps the question to
    // the SIM; the rest is the row. In the status the top bit says that no SIM file answers: 49
    // gives 0x8002 and PROCESS_SMM, while 0x4000 | 49 gives 2 and PROCESS_SAP.
    u16 index;
    u16 status;
    u8 code, process;
  } cases[] = {
      {"always", 2, 0, 0, 2, 2, 1, 0, 3, 33, 2, 2, PROCESS_SAP},
      {"write uses the write condition", 2, 0, 0, 2, 2, 1, 0, 3, 0x8000 | 33, 2, 1, PROCESS_SAP},
      {"unknown condition as always", 2, 0, 0, 2, 2, 1, 4, 4, 33, 2, 2, PROCESS_SAP},
      {"CHV1 needed", 2, 0, 0, 2, 2, 1, 1, 1, 33, 2, 0x41, PROCESS_SAP},
      {"CHV1 verified", 2, 1, 0, 2, 2, 1, 1, 1, 33, 2, 0x42, PROCESS_SAP},
      {"CHV2 needed", 2, 1, 0, 2, 2, 1, 2, 2, 33, 2, 0x81, PROCESS_SAP},
      {"CHV2 verified", 2, 0, 1, 2, 2, 1, 2, 2, 33, 2, 0x82, PROCESS_SAP},
      {"invalidated and not readable", 2, 1, 1, 2, 1, 1, 0, 0, 33, 2, 1, PROCESS_SAP},
      {"invalidated but readable", 2, 1, 1, 2, 1, 2, 1, 0, 33, 2, 0x42, PROCESS_SAP},
      {"invalidation not known: offered file before SELECT", 2, 1, 1, 2, 0, 1, 0, 0, 33, 2, 0, PROCESS_SAP},
      {"not available", 2, 1, 1, 1, 2, 1, 0, 0, 33, 1, 1, PROCESS_SAP},
      {"not known", 2, 1, 1, 0, 2, 1, 0, 0, 33, 0, 0, PROCESS_SAP},
      {"no SIM access", 0, 1, 1, 2, 2, 1, 0, 0, 33, 0, 0, PROCESS_SAP},
      {"access to no file", 3, 1, 1, 2, 2, 1, 0, 0, 33, 1, 1, PROCESS_SAP},
      // Phone memory: EF LP is read and written there specially, EF ECC when
      // the SIM lacks it, EF CBMI also with access to no SIM file.
      {"EF LP from phone memory", 2, 0, 0, 2, 2, 1, 3, 3, 49, 0x8002, 2, PROCESS_SMM},
      {"EF LP without SIM access", 0, 0, 0, 2, 2, 1, 0, 0, 49, 0x8000, 0, PROCESS_SAP},
      {"EF LP on the SIM only", 2, 0, 0, 2, 2, 1, 1, 1, 0x4000 | 49, 2, 0x41, PROCESS_SAP},
      {"EF ECC on the SIM", 2, 0, 0, 2, 2, 1, 0, 3, 39, 2, 2, PROCESS_SAP},
      {"EF ECC missing: phone memory", 2, 0, 0, 1, 0, 1, 0, 0, 39, 0x8002, 2, PROCESS_SMM},
      {"EF ECC missing, write never", 2, 0, 0, 1, 0, 1, 0, 0, 0x8000 | 39, 0x8002, 1, PROCESS_SMM},
      {"EF ECC without SIM access", 0, 0, 0, 1, 0, 1, 0, 0, 39, 0, 0, PROCESS_SAP},
      {"EF CBMI with CHV1 while no file", 1, 1, 0, 0, 0, 1, 0, 0, 32, 0x8002, 1, PROCESS_SMM},
      {"EF CBMI with CHV1 on a phone file", 2, 1, 0, 1, 0, 1, 0, 0, 32, 0x8002, 0x42, PROCESS_SMM},
      {"EF SMSS read specially, written on the SIM", 2, 0, 0, 2, 2, 1, 3, 0, 0x8000 | 24, 2, 2, PROCESS_SAP},
      {"index beyond the table", 2, 0, 0, 2, 2, 1, 0, 0, 81, 0x8001, 1, PROCESS_SAP},
      {"index beyond the table without SIM access", 0, 0, 0, 2, 2, 1, 0, 0, 200, 0x8000, 0, PROCESS_SAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Access(c.sim_access, c.chv1, c.chv2);
    // Masks the two flags and stops at 80, so the cases with index 81 and 200 write to the last
    // row and not past the table. The functions still get the full index.
    const u8 row = static_cast<u8>(std::min<u16>(c.index & 0x3FFF, 80));
    // The whole row is replaced, so nothing of the case before survives. The identifier and the
    // mandatory flag are read into the new value before it is assigned.
    Row(row) = {Row(row).v_FileId, c.activation, c.invalidation, c.invbit3, 0, Row(row).v_MandatoryFile, c.read, c.write};
    EXPECT_EQ(upv1_8ActivationStatus(c.index), c.status);
    // Cleared for each case, so that the process found by the case before cannot pass for this
    // one.
    u8 process = 0;
    EXPECT_EQ(upv1_9TestSimAccessFile(c.index, &process), c.code);
    EXPECT_EQ(process, c.process);
    EXPECT_EQ(upv1_13TestAllAccessFiles(c.index), c.code);
    // The clear top bit is the whole condition: a row with status 0 or 1 counts as a SIM file too.
    EXPECT_EQ(upv1_19ExistingSimFile(c.index), c.status < 0x8000);
  }
  // None of the cases leaves a report, not even those with index 81 and 200.
  EXPECT_TRUE(Gd().empty());
}

TEST_F(FileTableTest, BadRowValuesAndIndexForTheSimOnly) {
  Access(2);
  // An invalidation of 3 is outside 0 to 2. The answer is then 0, not known, and a report is left.
  Row(33) = {Row(33).v_FileId, 2, 3, 1, 0, 0, 0, 0};
  EXPECT_EQ(upv1_13TestAllAccessFiles(33), 0);
  // The invalidation is made valid again before the activation is spoiled, so each bad field is
  // tested by itself.
  Row(33).v_Invalidation = 2, Row(33).v_Activation = 3;
  EXPECT_EQ(upv1_13TestAllAccessFiles(33), 0);
  EXPECT_EQ(upv1_8ActivationStatus(0x4000 | 90), 1);
  EXPECT_EQ(Gd(), (std::vector<u32>{0x66010900, 0x66010901, 0x66010800}));
}

TEST_F(FileTableTest, ChargingAndDiallingModes) {
  Access(2, true, false);
  // The row is still not known, so the answer is 0 although CHV1 is verified.
  EXPECT_EQ(upv1_10AcmFileIncrease(), 0);
  Offered(UPV_EF_ACM, 1, 1);
  EXPECT_EQ(upv1_10AcmFileIncrease(), 0x42);
  Access(2, false, false);
  EXPECT_EQ(upv1_10AcmFileIncrease(), 0x41);
  Row(UPV_EF_ACM).v_Invalidation = 1;
  EXPECT_EQ(upv1_10AcmFileIncrease(), 1);

  EXPECT_FALSE(upv1_11FdnRestrictedMode());
  EXPECT_EQ(upv1_14FdnChangeMode(), 0);
  Offered(UPV_EF_FDN, 1, 2);
  Row(UPV_EF_ADN).v_Activation = 1;
  // Restriction needs a usable FDN row and an unusable ADN row. ADN is missing here; further down
  // it is offered, which lifts the restriction, and then invalidated, which brings it back.
  EXPECT_TRUE(upv1_11FdnRestrictedMode());
  EXPECT_EQ(upv1_14FdnChangeMode(), 1);
  Offered(UPV_EF_ADN, 1, 1);
  EXPECT_FALSE(upv1_11FdnRestrictedMode());
  // The rights set for the charging part still hold, so CHV2 is not verified. The code follows
  // write condition 2 of the FDN row: 0x81 now, 0x82 once CHV2 is verified.
  EXPECT_EQ(upv1_14FdnChangeMode(), 0x81);
  Access(2, true, true);
  EXPECT_EQ(upv1_14FdnChangeMode(), 0x82);
  Row(UPV_EF_ADN).v_Invalidation = 1;
  EXPECT_TRUE(upv1_11FdnRestrictedMode());

  EXPECT_FALSE(upv1_12BdnRestrictedMode());
  Offered(UPV_EF_BDN, 1, 2);
  // The BDN answer turns with its own row: usable means restricted, and invalidating the row lifts
  // it.
  EXPECT_TRUE(upv1_12BdnRestrictedMode());
  Row(UPV_EF_BDN).v_Invalidation = 1;
  EXPECT_FALSE(upv1_12BdnRestrictedMode());
}

TEST_F(FileTableTest, GuardedRequestsGoToTheServingProcess) {
  Access(2, true, false);
  Offered(33, 0, 1);  // EF SPN
  Offered(13, 1, 2);  // EF SMS: writing needs CHV2
  Offered(49, 0, 0);  // EF LP: phone memory
  Offered(23, 1, 1);  // EF SMSP
  const u8 data[3] = {0x11, 0x22, 0x33};
  EXPECT_TRUE(upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, 33));
  EXPECT_TRUE(upv1_15SimAllowedBinaryReadReq(PROCESS_SPP, 49));
  EXPECT_TRUE(upv1_16SimAllowedBinaryUpdReq(PROCESS_SPN, 33, 3, data, 5));
  EXPECT_TRUE(upv1_17SimAllowedRecordReadReq(PROCESS_SPM, 13, 4));
  // Refused, as write condition 2 meets a CHV2 that is not verified. The read of the same row just
  // before passed under condition 1.
  EXPECT_FALSE(upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, 13, 4, 3, data, 176));
  EXPECT_TRUE(upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, 23, 2, 3, data, 28));
  // Row 34 was never offered, and a row that is not known refuses the request too.
  EXPECT_FALSE(upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, 34));
  // Seven calls less two refusals leave five messages. The assertion ends the test here rather
  // than let it index past the end of got.
  ASSERT_EQ(got.size(), 5u);

  EXPECT_EQ(got[0].receiver, rtk_MakeIdentity(0, PROCESS_SAP));
  EXPECT_EQ(got[0].from, rtk_MakeIdentity(0, PROCESS_SPN));
  EXPECT_EQ(got[0].op, 0x14C8);
  EXPECT_EQ(got[0].body(0), 33);

  // The phone memory file changes both the receiver and the operation: 0x2FC8 where the SIM read
  // has 0x14C8.
  EXPECT_EQ(got[1].process(), PROCESS_SMM);
  EXPECT_EQ(got[1].op, 0x2FC8);
  EXPECT_EQ(got[1].body(0), 49);

  const t_sap_BinaryUpdReq* u = reinterpret_cast<const t_sap_BinaryUpdReq*>(got[2].bytes.data());
  EXPECT_EQ(got[2].op, 0x14D0);
  EXPECT_EQ(u->v_IndexId, 33);
  EXPECT_EQ(u->v_LengthData, 5);
  // Three bytes were given with a declared length of 5. The sixth byte is 0xFF as well, so the
  // fill runs on past the declared length.
  EXPECT_EQ(Bytes(u->a_BinaryData, u->a_BinaryData + 6), (Bytes{0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF}));

  EXPECT_EQ(got[3].op, 0x14B0);
  EXPECT_EQ(got[3].body(0), 13);
  EXPECT_EQ(got[3].body(1), 4);

  const t_sap_RecordUpdReq* r = reinterpret_cast<const t_sap_RecordUpdReq*>(got[4].bytes.data());
  EXPECT_EQ(got[4].op, 0x14B8);
  EXPECT_EQ(got[4].from, rtk_MakeIdentity(0, PROCESS_SPM));
  EXPECT_EQ(r->v_IndexId, 23);
  EXPECT_EQ(r->v_RecordNumber, 2);
  EXPECT_EQ(r->v_LengthOfRecord, 28);
  EXPECT_EQ(Bytes(r->a_RecordData, r->a_RecordData + 4), (Bytes{0x11, 0x22, 0x33, 0xFF}));
  // Index 254 lies far behind the 28 bytes declared and still holds the fill, so no old memory
  // contents go out with the message.
  EXPECT_EQ(r->a_RecordData[254], 0xFF);
  // No message may stay held, neither after the five that were sent nor after the two refusals.
  EXPECT_EQ(Held(), 0);
}

TEST_F(FileTableTest, PlainRequestsBoundTheirCopies) {
  // No rights or rows are prepared here: these functions send without an access test, which is
  // left to the caller.
  const Bytes pattern(20, 0x5A);
  upv1_0SimFileEnquireReq(PROCESS_SPE, 11, 20, pattern.data());
  const Bytes big(300, 0x77);
  upv1_2SimBinaryUpdReq(PROCESS_SPE, PROCESS_SAP, MOBI_SAP_BINARY_UPDATE_REQ, 36, 300, big.data(), 300);
  ASSERT_EQ(got.size(), 2u);
  const t_sap_FileEnquireReq* e = reinterpret_cast<const t_sap_FileEnquireReq*>(got[0].bytes.data());
  EXPECT_EQ(got[0].op, 0x14A0);
  EXPECT_EQ(e->v_IndexId, 11);
  // The pattern had 20 bytes; its length is cut to 16.
  EXPECT_EQ(e->v_LengthPattern, 16);
  const t_sap_BinaryUpdReq* u = reinterpret_cast<const t_sap_BinaryUpdReq*>(got[1].bytes.data());
  // Length and copy are cut together: 300 becomes 255, and index 254 is the last byte copied.
  EXPECT_EQ(u->v_LengthData, 255);
  EXPECT_EQ(u->a_BinaryData[254], 0x77);
}

// Read answers: the data is cut to the declared length and to what the
// message holds, whichever is shorter.
TEST_F(FileTableTest, ReadAnswerDataStaysInsideTheMessage) {
  struct Case {
    u16 declared, held, want;
  } cases[] = {{4, 4, 4}, {2, 6, 2}, {200, 5, 5}, {0xFFFF, 300, 256}, {3, 0, 0}};
  for (const Case& c : cases) {
    t_sap_BinaryReadCnf b{};
    b.v_LengthData = c.declared;
    // Byte i holds i + 1, so the last byte kept equals the length as a u8: length 5 ends in 5, and
    // 256 wraps to 0 on both sides of the check.
    for (u16 i = 0; i < sizeof b.a_BinaryData; ++i) b.a_BinaryData[i] = static_cast<u8>(i + 1);
    // The message length covers the fields before the data plus the bytes held. It is capped at
    // the size of the object, since the case with 300 would claim more than exists.
    b.s_Header.v_Length = static_cast<u16>(std::min<size_t>(offsetof(t_sap_BinaryReadCnf, a_BinaryData) + c.held, sizeof b));
    const t_upv_SimData d = upv_BinaryReadData(&b.s_Header);
    EXPECT_EQ(d.v_Length, c.want) << c.declared << " " << c.held;
    // With length 0 the index below would be -1.
    if (d.v_Length != 0) {
      EXPECT_EQ(d.a_Data[d.v_Length - 1], static_cast<u8>(d.v_Length));
    }
    // A full buffer of 256 bytes has no byte behind the data to look at.
    if (d.v_Length < sizeof d.a_Data) {
      EXPECT_EQ(d.a_Data[d.v_Length], 0) << "nothing past it";
    }

    t_sap_RecordReadCnf r{};
    r.v_RecordNumber = 7;
    // The record length is a single byte, so 0xFFFF becomes 255 before it is stored.
    r.v_LengthOfRecord = static_cast<u8>(std::min<u16>(c.declared, 255));
    std::memset(r.a_RecordData, 0x44, sizeof r.a_RecordData);
    r.s_Header.v_Length = static_cast<u16>(std::min<size_t>(offsetof(t_sap_RecordReadCnf, a_RecordData) + c.held, sizeof r));
    const t_upv_SimData e = upv_RecordReadData(&r.s_Header);
    EXPECT_EQ(e.v_RecordNumber, 7);
    EXPECT_EQ(e.v_Length, std::min<u16>({r.v_LengthOfRecord, c.held, 255}));
    // Needs no guard: a record is at most 255 bytes, which leaves room for the zero behind it.
    EXPECT_EQ(e.a_Data[e.v_Length], 0);
  }
}

TEST_F(FileTableTest, MasterCopyOfFdnSdnAndChv1Rows) {
  // A reference and not a copy, so each check below sees the shared memory as it is at that
  // moment.
  const tipc_SecInitSharedMemory_t& shared = *p_TipcSecInitSharedMemory;
  // Reads nine bytes from the identifier on, across the fields behind it, which relies on a layout
  // without gaps. The identifier comes high byte first, then activation, invalidation and bit 3;
  // the read and write conditions are last.
  auto bytes = [](const t_Dpram_FileStatus& f) { return Bytes(f.a_FileId, f.a_FileId + 9); };
  // The group takes in the FDN and SDN rows, whose activation becomes 2. The CHV1 row is outside
  // it and stays 0.
  upv1_7ServicesInit(UPV_DF_TELECOM, 2);
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexFDN), (Bytes{0x6F, 0x3B, 2, 0, 1, 0, 0, 4, 4}));
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexSDN), (Bytes{0x6F, 0x49, 2, 0, 1, 0, 0, 4, 4}));
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexCHV1), (Bytes{0x00, 0x00, 0, 0, 1, 0, 0, 4, 4}));
  // The SIM's answers reach the copy as they arrive.
  const Bytes answer = Select(30, 0x21, 0x05);
  // Access 0x21 gives read 2 and write 1. Status 0x05 also has the 0x04 bit set, but in phase 2
  // that bit is not taken over and the fifth byte stays 1.
  upv1_20FileStatusUpdate(answer.data(), UPV_EF_FDN, 15);
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexFDN), (Bytes{0x6F, 0x3B, 2, 2, 1, 0, 0, 2, 1}));
  upv1_6SmcSvcSetup(UPV_EF_SST, Sst({1}).data(), 13);
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexCHV1), (Bytes{0x00, 0x00, 2, 2, 1, 0, 0, 4, 4}));
  // A table that offers service 1 alone resets the other rows it governs, so the FDN copy falls
  // from 2 to 1.
  EXPECT_EQ(bytes(shared.a_upv_StatusOfFile_Slave_IndexFDN)[2], 1);
}

}  // namespace
