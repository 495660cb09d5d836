// The PC connection's requests on the phone-memory store and the media
// folders: the answers sent to ATPCTM (the kernel's send is recorded here)
// and what the store file, the index and the folders hold after them.
#include <algorithm>
#include <cstring>

#include "smstest.h"
#include "guf.h"
#include "rtkpool.h"
#include "settings.h"
#include "tffsal.h"
#include "tfsapp.h"
#include "tipc.h"

using namespace smstest;

namespace {

// One captured message. The bytes are a copy, so they stay readable after the block is released.
// They begin with the header, which puts an answer's first own field at offset 12: that is why the
// tests below look at bytes[12] and up.
struct SentMsg {
  u8 to;
  t_OperationType op;
  std::vector<u8> bytes;  // the whole message
};
// Filled by the send stub in sending order and emptied by Answer(). A test that expects two
// messages from one request must look here directly, because Answer() insists on exactly one.
std::vector<SentMsg> g_Sent;

// An erased store: a free record is 0xFF throughout, which is also the state a deleted record must
// return to.
std::vector<u8> Empty() { return std::vector<u8>(SMS_FILE_SIZE, 0xFF); }
// Slots count from 0 while the PC counts places from 1, so slot 9 is read back as place 10. The
// slot must be below SMS_ME_RECORDS, since the offset is not checked here.
void PutRec(std::vector<u8>& f, u16 slot, const std::vector<u8>& r) {
  std::memcpy(&f[slot * SMS_RECORD_SIZE], r.data(), r.size());
}

// Fixture for one request at a time: Request() fills the link buffer, the test calls the handler,
// the stub below catches the answer and Answer() takes it out.
class SmsPc : public SmsTest {
 protected:
  // The list is cleared after the base set-up, so that nothing sent while starting is counted as
  // an answer.
  void SetUp() override {
    SmsTest::SetUp();
    g_Sent.clear();
  }
  // The request's record as the link copies it: its bytes after the kernel header.
  template <class T>
  static void Request(const T& r) {
    // Both the length and the copy leave out t_MsgHeader, so T has to begin with that header. The
    // rest of the APPI header still travels with the body.
    gv_sms_LinkReqLength = static_cast<u16>(sizeof(T) - sizeof(t_MsgHeader));
    std::memcpy(ga_sms_LinkReq, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), gv_sms_LinkReqLength);
  }
  // A request with a four-byte body, the last two bytes zero. Delete takes the place in the first
  // byte; the status request takes the list in the first and the mask in the second.
  static void Short(u8 a, u8 b = 0) {
    struct {
      t_upv_AppiMsgHeader h;
      u8 body[4];
    } r{};
    r.body[0] = a;
    r.body[1] = b;
    Request(r);
  }
  // The single answer sent since the last call.
  static SentMsg Answer() {
    // A wrong count is reported but the test goes on, so the empty case has to be left before
    // back() is called on an empty vector.
    EXPECT_EQ(g_Sent.size(), 1u);
    if (g_Sent.empty()) return {};
    SentMsg m = g_Sent.back();
    // Without this the next call would count the old answer too and fail.
    g_Sent.clear();
    EXPECT_EQ(m.to, PROCESS_ATPCTM);
    return m;
  }
  // Reads a place, counted from 1, through the handler. The call is not neutral: an unread message
  // is marked read by it, so a second Read() of the same place can answer another status.
  static t_spm_AppiReadMsgCnf Read(u8 vp_Place) {
    t_spm_AppiReadMsgReq q{};
    q.v_MsgId = vp_Place;
    q.v_ListId = 15;
    Request(q);
    AppiSmsExecCMGRReq();
    const SentMsg m = Answer();
    EXPECT_EQ(m.op, APPI_SMS_MEREAD_MSG_CNF);
    t_spm_AppiReadMsgCnf c{};
    // The copy takes the smaller of the two sizes, so a short answer leaves the rest of c zero;
    // the size check after it then reports the mismatch.
    std::memcpy(static_cast<void*>(&c), m.bytes.data(), std::min(m.bytes.size(), sizeof c));
    EXPECT_EQ(m.bytes.size(), sizeof c);
    return c;
  }
};

}  // namespace

// The kernel's send: what reaches ATPCTM is kept, the block given back.
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity sp_Receiver, t_OperationType vp_Op,
                            t_MsgHeader* pp_Msg) {
  // Messages to other processes are recorded as well, not just those to ATPCTM; the delete test
  // relies on it to see the one for PROCESS_CMR.
  const u8* p = reinterpret_cast<const u8*>(pp_Msg);
  // The bytes must be copied before the block is released on the next line, as p points into that
  // block.
  g_Sent.push_back({rtk_IdentityProcess(sp_Receiver), vp_Op, std::vector<u8>(p, p + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

// Two records are stored, one in status 1 and one in status 7, far enough apart that counting must
// run over the whole index.
TEST_F(SmsPc, StatusCountsPlacesAndUsedRecords) {
  auto f = Empty();
  PutRec(f, 0, MeRecord(1, "1002"));
  PutRec(f, 150, MeRecord(7, "1003"));
  PutFile(f);
  sms1_3MeInit();
  const struct {
    // Mask 31 answers the number of places, 15 counts both used records, and 1 matches neither of
    // the two stored statuses.
    u8 mask, count;
  } ka[] = {{31, 200}, {15, 2}, {1, 0}};
  for (const auto& c : ka) {
    Short(15, c.mask);
    AppiSmsReadCMGRReq();
    const SentMsg m = Answer();
    EXPECT_EQ(m.op, APPI_SMS_MESTATUS_MSG_LIST_CNF);
    // The test stops here on a wrong size, because the lines below index up to byte 14.
    ASSERT_EQ(m.bytes.size(), 16u);
    EXPECT_EQ(m.bytes[12], 15);
    EXPECT_EQ(m.bytes[13], c.mask);
    EXPECT_EQ(m.bytes[14], c.count) << int(c.mask);
  }
}

// Checks the mapping at both ends of the store, records 0 and 199, and one status report between
// them.
TEST_F(SmsPc, ReadGivesPlaceNAsRecordNMinusOne) {
  auto f = Empty();
  PutRec(f, 199, MeRecord(5, "1002", {}, {}, "last"));
  PutRec(f, 0, MeRecord(3, "+4912345", {}, {0x62, 0x21, 0x51, 0x01, 0x20, 0x30, 0x00}, "first"));
  // A status report: recipient, time stamps, status.
  auto sr = MeRecord(27, "1004");
  // Byte 14 is the first octet of the message: 0x06 has 2 in its two lowest bits, the type of a
  // status report. Byte 15 is its reference, the 42 that the read gives back in v_MsgRef.
  sr[14] = 0x06;
  sr[15] = 42;
  sr[185] = 0x00;
  PutRec(f, 9, sr);
  PutFile(f);
  sms1_3MeInit();
  auto c = Read(200);
  EXPECT_EQ(c.v_MessageStatus, SPM_SENT);
  EXPECT_EQ(c.v_MsgId, 200);
  EXPECT_STREQ(c.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002");
  // User data starts with its length, then the text: 4 and "last".
  EXPECT_EQ(c.u_MsgTPDU.s_Submit.a_UserData[0], 4);
  EXPECT_EQ(std::string(c.u_MsgTPDU.s_Submit.a_UserData + 1, 4), "last");
  c = Read(10);
  EXPECT_EQ(c.v_MessageStatus, SPM_SR_TO_BE_READ);
  EXPECT_EQ(c.u_MsgTPDU.s_StatusReport.v_MsgRef, 42);
  EXPECT_STREQ(c.u_MsgTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber, "1004");
  // Empty places and places outside 1-200 answer status 0.
  for (u8 n : {2, 0, 201, 255}) EXPECT_EQ(Read(n).v_MessageStatus, SPM_FREE) << int(n);
  // An unread message answers unread, and is read from then on.
  c = Read(1);
  EXPECT_EQ(c.v_MessageStatus, SPM_TO_BE_READ);
  EXPECT_STREQ(c.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "+4912345");
  // The answer still carried the old status, while the index in memory and the file have both
  // moved on to read.
  EXPECT_EQ(ga_sms_PhoneRecordImage[0].v_Status, SPM_READ);
  // Byte 1 of a record is its status, so File()[1] belongs to record 0.
  EXPECT_EQ(File()[1], SPM_READ);
  EXPECT_EQ(Read(1).v_MessageStatus, SPM_READ);
}

// Three writes: one that fits, one with an unusable status, and one into a store without a free
// record.
TEST_F(SmsPc, WriteTakesTheFirstFreePlaceOrSaysItCannot) {
  auto f = Empty();
  PutRec(f, 0, MeRecord(1, "1002"));
  PutFile(f);
  sms1_3MeInit();
  t_spm_AppiSaveMsgReq q{};
  q.v_MessageStatus = SPM_TO_BE_SENT;
  t_spm_SubmitMessageTPDU& m = q.u_MsgTPDU.s_Submit;
  // 0x10 announces a relative validity period, and 129 is 0x81, a number of unknown type in the
  // telephone numbering plan.
  m.v_BitFieldByte1 = 0x10;
  m.s_DestAdd.v_TonNpi = 129;
  std::strcpy(m.s_DestAdd.a_PhoneNumber, "1002");
  m.s_DCS.v_Alphabet = 0;
  // The length counts characters, not bytes. Here the two agree: five characters of 7 bits are 35
  // bits, which need 5 bytes.
  m.a_UserData[0] = 5;
  std::memcpy(m.a_UserData + 1, "\xE8\x32\x9B\xFD\x06", 5);  // "hello"
  Request(q);
  AppiSmsExecCMGWReq();
  SentMsg a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_CNF);
  EXPECT_EQ(a.bytes[12], 2);  // place 2: record 1
  EXPECT_EQ(ga_sms_PhoneRecordImage[1].v_Status, SPM_TO_BE_SENT);
  EXPECT_EQ(gv_NbOutboxList, 1);
  // Record 1 begins at SMS_RECORD_SIZE, and its status is one byte further on.
  EXPECT_EQ(File()[SMS_RECORD_SIZE + 1], SPM_TO_BE_SENT);
  EXPECT_EQ(Read(2).u_MsgTPDU.s_Submit.a_UserData[0], 5);
  // A status that is no message's writes nothing.
  q.v_MessageStatus = 9;
  Request(q);
  AppiSmsExecCMGWReq();
  a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_ERR);
  // Record 2 would have been the next one taken; status 0 shows that it is still free.
  EXPECT_EQ(ga_sms_PhoneRecordImage[2].v_Status, 0);
  // A full store: refused as full, nothing written.
  f = Empty();
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) PutRec(f, n, MeRecord(1, "1002"));
  PutFile(f);
  // The file was replaced underneath the module, so the lists are reset and the index is read
  // again. Otherwise the next request would work with the state of the old file.
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  q.v_MessageStatus = SPM_TO_BE_SENT;
  Request(q);
  AppiSmsExecCMGWReq();
  a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_ERR);
  EXPECT_EQ(a.bytes[12], 16);
  EXPECT_EQ(a.bytes[13], 91);  // memory full
  // The whole file is compared, so a partial write into some record would show up too.
  EXPECT_EQ(File(), f);
}

// Places are one higher than the slots used here: slots 3, 4 and 8 are deleted and read as places
// 4, 5 and 9.
TEST_F(SmsPc, DeleteRemovesOnlyThePlaceNamed) {
  auto f = Empty();
  PutRec(f, 3, MeRecord(1, "1002", {7, 2, 1}));
  PutRec(f, 4, MeRecord(1, "1002", {7, 2, 2}));
  PutRec(f, 8, MeRecord(5, "1003"));
  PutFile(f);
  sms1_3MeInit();
  // The two parts share reference 7 and form a single inbox entry. The steps below depend on that
  // starting point.
  ASSERT_EQ(gv_NbInboxList, 1);
  // One part of a chained message: the other stays listed.
  Short(4);
  AppiSmsExecCMGDReq();
  SentMsg a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MEDELETE_MSG_CNF);
  EXPECT_EQ(a.bytes[12], 4);
  EXPECT_EQ(ga_sms_PhoneRecordImage[3].v_Status, 0);
  EXPECT_EQ(ga_sms_PhoneRecordImage[4].v_Status, SPM_READ);
  // The entry lives as long as one of its parts does, so the count stays 1 after the first part is
  // gone.
  EXPECT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(Read(5).v_MessageStatus, SPM_READ);
  EXPECT_EQ(Read(4).v_MessageStatus, SPM_FREE);
  // A sent message: its list entry goes with it.
  Short(9);
  AppiSmsExecCMGDReq();
  EXPECT_EQ(Answer().bytes[12], 9);
  EXPECT_EQ(gv_NbOutboxList, 0);
  // Three records were stored and two deleted, which leaves the second part.
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 1);
  // Empty and impossible places are answered with their index, nothing changes.
  const auto g = File();
  // Place 1 is in range but empty, 0 lies below the range and 201 above it.
  for (u8 n : {1, 0, 201}) {
    Short(n);
    AppiSmsExecCMGDReq();
    EXPECT_EQ(Answer().bytes[12], n);
  }
  EXPECT_EQ(File(), g);
  // Record 3 spans the bytes from 3 to 4 times the record size and must be erased completely, not
  // just marked free.
  EXPECT_TRUE(std::all_of(g.begin() + 3 * SMS_RECORD_SIZE, g.begin() + 4 * SMS_RECORD_SIZE, [](u8 b) { return b == 0xFF; }));
}

TEST_F(SmsPc, ReadOfAnUnreadableStoreAnswersEmpty) {
  auto f = Empty();
  PutRec(f, 4, MeRecord(3, "1002"));
  PutFile(f);
  sms1_3MeInit();
  // The file goes away after the index was built, so the index still knows an unread message there
  // and the failure comes from reading the file.
  ASSERT_EQ(TFFS_FRemove("/app/sms.dat"), 0);
  EXPECT_EQ(Read(5).v_MessageStatus, SPM_FREE);
  EXPECT_EQ(ga_sms_PhoneRecordImage[4].v_Status, SPM_TO_BE_READ);  // not marked read
  // The failed read has not created the file anew either.
  EXPECT_TRUE(File().empty());
}

TEST_F(SmsPc, DeleteOfAListedMessageTellsTheNetworkThereIsRoom) {
  auto f = Empty();
  PutRec(f, 0, MeRecord(1, "1002"));
  PutFile(f);
  sms1_3MeInit();
  // Both flags are set by hand, as if a message had been turned away for lack of room.
  g_spm.v_MemCapaExceeded = 1;
  gv_MeMemCapaExceeded = 1;
  Short(2);  // empty: nothing to tell
  AppiSmsExecCMGDReq();
  EXPECT_EQ(Answer().bytes[12], 2);
  Short(1);
  AppiSmsExecCMGDReq();
  // The notice and the answer are both in the list now, so they are checked by position: the
  // notice goes out before the answer to the PC.
  ASSERT_EQ(g_Sent.size(), 2u);
  EXPECT_EQ(g_Sent[0].to, PROCESS_CMR);
  EXPECT_EQ(g_Sent[0].op, CAPI_SMS_MEMORY_AVAIL_REQ);
  EXPECT_EQ(g_Sent[1].op, APPI_SMS_MEDELETE_MSG_CNF);
  EXPECT_EQ(gv_MeMemCapaExceeded, 0);
}

// ---------------------------------------------------------------- media folders

namespace {

// Fixture for the folder requests. Each request helper builds its request, calls one handler and
// returns the decoded answer. The chosen folder (gv_ApplicationId) and the lock byte outlast a
// call, so the order of calls within a test matters.
class SmsFs : public SmsPc {
 protected:
  // Lock() comes before SetDir() because it empties g_Sent, and SetDir() expects exactly one
  // answer there. The result of SetDir("") is not looked at.
  void SetUp() override {
    SmsPc::SetUp();
    TFFS_101TFFSMakeBaseTFFSDir();
    PutFile(Empty());
    Lock(0);
    SetDir("");
  }
  // Settings item 17 (its save's messages are not the answers looked at).
  static void Lock(u8 vp_Bits) {
    set1_1write_eeprom(SET_ITEM_PRIVACY, &vp_Bits);
    g_Sent.clear();
  }
  // Decodes the single answer. Operation and size must both match T; a missing or short answer
  // leaves the remaining fields zero.
  template <class T>
  static T Cnf(u16 vp_Op) {
    const SentMsg m = Answer();
    EXPECT_EQ(m.op, vp_Op);
    T c{};
    EXPECT_EQ(m.bytes.size(), sizeof c);
    std::memcpy(static_cast<void*>(&c), m.bytes.data(), std::min(m.bytes.size(), sizeof c));
    return c;
  }
  // The path is cut to the field. A shorter one ends in a zero because q starts out zeroed; one
  // that fills the field has no end mark, and the handler must cope with it.
  static u16 SetDir(const std::string& p) {
    t_spm_AppiImgMelPath q{};
    std::memcpy(q.DirectoryPath, p.data(), std::min(p.size(), sizeof q.DirectoryPath));
    Request(q);
    AppiImgMelExecFSCDReq();
    return Cnf<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSCD_CNF).err;
  }
  static t_spm_AppiImgMelExecFsdiCnf Dirs(const char* p) {
    t_spm_AppiImgMelPath q{};
    std::strcpy(reinterpret_cast<char*>(q.DirectoryPath), p);
    Request(q);
    AppiImgMelExecFSDIReq();
    return Cnf<t_spm_AppiImgMelExecFsdiCnf>(APPI_IMGMEL_EXEC_FSDI_CNF);
  }
  // strncpy fills the rest of the field with zeros, but leaves no end mark if the path fills it.
  static t_spm_AppiImgMelExecFsciCnf Details(const char* p) {
    t_spm_AppiImgMelExecFsciReq q{};
    std::strncpy(q.DirectoryPath, p, sizeof q.DirectoryPath);
    Request(q);
    AppiImgMelExecFSCIReq();
    return Cnf<t_spm_AppiImgMelExecFsciCnf>(APPI_IMGMEL_EXEC_FSCI_CNF);
  }
  // First set to 1 starts a listing and 0 fetches the next batch of the one under way, so a call
  // with 0 makes sense only after one with 1.
  static t_spm_AppiImgMelExecFsdlCnf List(const char* p, u8 vp_First) {
    t_spm_AppiImgMelPath q{};
    std::strcpy(reinterpret_cast<char*>(q.DirectoryPath), p);
    q.Is_First = vp_First;
    Request(q);
    AppiImgMelExecFSDLReq();
    return Cnf<t_spm_AppiImgMelExecFsdlCnf>(APPI_IMGMEL_EXEC_FSDL_CNF);
  }
  // Shared by delete and read. A name of the field's full length goes out without an end mark,
  // which the test of refused names makes use of.
  static t_spm_AppiImgMelFileReq FileReq(const std::string& n) {
    t_spm_AppiImgMelFileReq q{};
    std::memcpy(q.FileName, n.data(), std::min(n.size(), sizeof q.FileName));
    return q;
  }
  static u16 Remove(const std::string& n) {
    Request(FileReq(n));
    AppiImgMelExecFSFEReq();
    return Cnf<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSFE_CNF).err;
  }
  // The file read; its data, copied and given back to the pool.
  static t_spm_AppiImgMelExecFsfrCnf Fetch(const std::string& n, std::string* pp_Data = nullptr) {
    Request(FileReq(n));
    AppiImgMelExecFSFRReq();
    auto c = Cnf<t_spm_AppiImgMelExecFsfrCnf>(APPI_IMGMEL_EXEC_FSFR_CNF);
    // Emptied first, so that an answer without data does not leave the caller with old contents.
    if (pp_Data != nullptr) pp_Data->clear();
    if (c.data != nullptr) {
      if (pp_Data != nullptr) pp_Data->assign(reinterpret_cast<const char*>(c.data), c.FileSize);
      // The answer hands over a pool block that its receiver must release. After this c.data may
      // be compared with nullptr but no longer read.
      RtkReleaseMemory(c.data);
    }
    return c;
  }
  // Serves two steps: size 0 without data asks whether vp_Max bytes would fit, and a call with
  // data writes the file. The request holds just the pointer, so the data must stay alive during
  // the call.
  static u16 Store(const std::string& n, u32 vp_Size, u32 vp_Max, const u8* pp_Data) {
    t_spm_AppiImgMelExecFsfwReq q{};
    std::memcpy(q.FileName, n.data(), std::min(n.size(), sizeof q.FileName));
    q.FileSize = vp_Size;
    q.COMP_MaxSize = vp_Max;
    q.data = pp_Data;
    Request(q);
    AppiImgMelExecFSFWReq();
    return Cnf<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSFW_CNF).err;
  }
  static std::string Str(const u8* p) { return reinterpret_cast<const char*>(p); }
};

}  // namespace

TEST_F(SmsFs, InformationAndFolderDetails) {
  AppiImgMelReadFSIFReq();
  const auto i = Cnf<t_spm_AppiImgMelReadFsifCnf>(APPI_IMGMEL_READ_FSIF_CNF);
  EXPECT_EQ(i.StartIndex, 1);
  // 4000 times 1024 bytes.
  EXPECT_EQ(i.TotalSize, 4096000u);
  EXPECT_EQ(i.BytePerPacket, 512u);
  EXPECT_EQ(i.filename_len, 256);
  EXPECT_EQ(i.CodingSchema, 3);
  EXPECT_EQ(i.LockLevle, 1);
  EXPECT_EQ(i.DirSeparatorChar, 1);
  EXPECT_EQ(i.err, SMS_FS_OK);
  // Details by path, the lock bits of settings item 17 (3 pictures, 4 sounds).
  Lock(0x10);
  // Bit 4 is set, so the two sound paths are locked and the pictures are not. "/Pictures" is no
  // known folder: it answers with its name, zeros and no error.
  const struct {
    const char* path;
    u32 limit;
    const char* types;
    u8 lock;
  } ka[] = {{"/Sounds", 245760, "", 1},
            {"/Sounds/My sounds", 245760, "302;303;306", 1},
            {"/Downloaded images", 112640, "106;109;110;112", 0},
            {"/Pictures", 0, "", 0}};
  for (const auto& k : ka) {
    const auto c = Details(k.path);
    EXPECT_EQ(Str(c.DirName), k.path);
    EXPECT_EQ(c.LimitedSize, k.limit) << k.path;
    // A limit of 0 in the table marks the unknown folder, for which size and name length are zero
    // as well.
    EXPECT_EQ(c.DirSize, k.limit != 0 ? 4096 : 0) << k.path;
    EXPECT_EQ(c.MaxFilenameLength, k.limit != 0 ? 36 : 0) << k.path;
    EXPECT_EQ(Str(c.LimitedFileTypes), k.types) << k.path;
    EXPECT_EQ(c.LockStatus, k.lock) << k.path;
    EXPECT_EQ(c.FileNumber, 0);
    EXPECT_EQ(c.err, SMS_FS_OK);
  }
}

TEST_F(SmsFs, FolderTreeHasTwoRootEntriesAndMySounds) {
  auto c = Dirs("/");
  ASSERT_EQ(c.NumOfDir, 2);
  EXPECT_EQ(Str(c.p_fsdi[0].FullPath), "Downloaded images");
  EXPECT_EQ(Str(c.p_fsdi[0].LimitedFileTypes), "106;109;110;112");
  // The attribute is 2 for a folder without subfolders and 3 for "Sounds", which contains one.
  EXPECT_EQ(c.p_fsdi[0].Attribute, 2);
  EXPECT_EQ(c.p_fsdi[0].LimitedSize, 112640u);
  EXPECT_EQ(Str(c.p_fsdi[1].FullPath), "Sounds");
  EXPECT_EQ(Str(c.p_fsdi[1].LimitedFileTypes), "");
  EXPECT_EQ(c.p_fsdi[1].Attribute, 3);
  EXPECT_EQ(c.p_fsdi[1].Reserved1, 31457920u);
  for (const auto& e : {c.p_fsdi[0], c.p_fsdi[1]}) {
    EXPECT_EQ(e.DirSize, 4096);
    EXPECT_EQ(e.MaxFilenameLength, 36);
    EXPECT_EQ(e.LockStatus, 0);
  }
  c = Dirs("/Sounds");
  ASSERT_EQ(c.NumOfDir, 1);
  EXPECT_EQ(Str(c.p_fsdi[0].FullPath), "My sounds");
  EXPECT_EQ(Str(c.p_fsdi[0].LimitedFileTypes), "302;303;306");
  EXPECT_EQ(c.p_fsdi[0].LimitedSize, 245760u);
  EXPECT_EQ(c.p_fsdi[0].Attribute, 2);
  // The first two paths have no subfolders. "/sounds" shows that case counts, and an empty path is
  // not taken for the root.
  for (const char* p : {"/Downloaded images", "/Sounds/My sounds", "/sounds", ""}) EXPECT_EQ(Dirs(p).NumOfDir, 0) << p;
  // Lock byte: bit 0 locks both folders, bits 3 and 4 one each.
  const struct {
    u8 bits, images, sounds;
  } ka[] = {{0x01, 1, 1}, {0x08, 1, 0}, {0x10, 0, 1}};
  for (const auto& k : ka) {
    Lock(k.bits);
    c = Dirs("/");
    EXPECT_EQ(c.p_fsdi[0].LockStatus, k.images) << int(k.bits);
    EXPECT_EQ(c.p_fsdi[1].LockStatus, k.sounds) << int(k.bits);
  }
}

TEST_F(SmsFs, CurrentFolderIsSetAndRead) {
  EXPECT_EQ(SetDir("/Downloaded images"), SMS_FS_OK);
  // The folder choice is kept as a number: 16 for the images and 18 for the sounds.
  EXPECT_EQ(gv_ApplicationId, 16);
  AppiImgMelReadFSCDReq();
  auto r = Cnf<t_spm_AppiImgMelPath>(APPI_IMGMEL_READ_FSCD_CNF);
  EXPECT_EQ(Str(r.DirectoryPath), "/Downloaded images");
  EXPECT_EQ(r.err, SMS_FS_OK);
  EXPECT_EQ(SetDir("/Sounds/My sounds"), SMS_FS_OK);
  EXPECT_EQ(gv_ApplicationId, 18);
  // An unknown folder is refused and the current one stays.
  for (const std::string& p : {std::string("/Sounds/My sounds/x"), std::string(80, 'a')}) {
    // The first path begins with a known one, so only a match of the whole path may be accepted;
    // the second is far too long.
    EXPECT_EQ(SetDir(p), SMS_FS_NO_DIR);
    EXPECT_EQ(gv_ApplicationId, 18);
    AppiImgMelReadFSCDReq();
    r = Cnf<t_spm_AppiImgMelPath>(APPI_IMGMEL_READ_FSCD_CNF);
    EXPECT_EQ(Str(r.DirectoryPath), "/Sounds/My sounds");
  }
  // The read gives the path's first 22 bytes.
  EXPECT_EQ(SetDir("/Downloaded images"), SMS_FS_OK);
  AppiImgMelReadFSCDReq();
  // The path has 18 characters, so 22 bytes hold it together with its final zero.
  EXPECT_EQ(Str(Cnf<t_spm_AppiImgMelPath>(APPI_IMGMEL_READ_FSCD_CNF).DirectoryPath), "/Downloaded images");
}

TEST_F(SmsFs, ListPagesFiveFilesWithTypesSizesAndDates) {
  // 2026-12-17 10:32:46 as the file layer stamps it.
  tffsal_SetClock([](t_ClkDateTime* t) {
    *t = {};
    // The year counts from 2000, and v_dummy carries the seconds, the 46 in the expected dates.
    t->v_Year = 26, t->v_Month = 12, t->v_Date = 17, t->v_Hour = 10, t->v_Minute = 32, t->v_dummy = 46;
  });
  // Case does not matter for the extension: "b.Png" is 109. A file whose extension is unknown or
  // absent takes the type of the file before it, so "c.xyz" gets 109 and "f" gets 110.
  const std::vector<std::pair<std::string, u16>> ka = {
      {"a.jpg", 106}, {"b.Png", 109}, {"c.xyz", 109}, {"d.wbmp", 112}, {"e.gif", 110}, {"f", 110}, {"g.tiff-f", 113}};
  // Sizes run from 10 to 16 bytes, so a size mixed up between two entries would be noticed.
  for (size_t i = 0; i < ka.size(); ++i)
    ASSERT_TRUE(Put(("/app/mms/mmsimage/" + ka[i].first).c_str(), std::string(10 + i, 'x')));
  tffsal_SetClock(nullptr);
  auto c = List("/Downloaded images", 1);
  ASSERT_EQ(c.NumofFile, 5);
  EXPECT_EQ(c.Is_Last, 0);
  EXPECT_EQ(c.err, SMS_FS_OK);
  EXPECT_EQ(gv_ApplicationId, 16);
  // Kept aside, because c is overwritten by the next batch.
  std::vector<t_spm_ParamFsdl> all(c.p_fsdl, c.p_fsdl + 5);
  c = List("/Downloaded images", 0);
  ASSERT_EQ(c.NumofFile, 2);
  EXPECT_EQ(c.Is_Last, 1);
  all.insert(all.end(), c.p_fsdl, c.p_fsdl + 2);
  for (size_t i = 0; i < ka.size(); ++i) {
    EXPECT_EQ(Str(all[i].FileName), ka[i].first);
    EXPECT_EQ(all[i].FileType, ka[i].second) << ka[i].first;
    EXPECT_EQ(all[i].FileSize, 10 + i);
    EXPECT_EQ(Str(all[i].CreateDate), "2026:12:17 10:32:46");
    EXPECT_EQ(Str(all[i].ModifyDate), "");
    EXPECT_EQ(all[i].FileID, 0);
  }
  // Again from the start; the first file of a list has no previous type.
  ASSERT_TRUE(Put("/app/mms/mmssound/0.bin", "12"));
  ASSERT_TRUE(Put("/app/mms/mmssound/1.imy", "123"));
  c = List("/Sounds/My sounds", 1);
  ASSERT_EQ(c.NumofFile, 2);
  EXPECT_EQ(c.Is_Last, 1);
  // "0.bin" has no known extension and nothing before it. The 0 shows that the type of the last
  // image listed is not carried over into a new listing.
  EXPECT_EQ(c.p_fsdl[0].FileType, 0);
  EXPECT_EQ(c.p_fsdl[1].FileType, 303);
  // Exactly five files end in one batch; an empty or unknown folder in none.
  ASSERT_TRUE(Put("/app/mms/mmssound/2.mid", "1"));
  ASSERT_TRUE(Put("/app/mms/mmssound/3.mmf", "1"));
  ASSERT_TRUE(Put("/app/mms/mmssound/4.wav", "1"));
  c = List("/Sounds/My sounds", 1);
  EXPECT_EQ(c.NumofFile, 5);
  // A full batch does not by itself mean that more follows: seven files gave 0 here, five give 1.
  EXPECT_EQ(c.Is_Last, 1);
  ASSERT_EQ(TFFS_105TFFSDeleteAllFileInFullDirPathWithSub("/app/mms/mmssound", 0), 0);
  for (const char* p : {"/Sounds/My sounds", "/Sounds", "/"}) {
    c = List(p, 1);
    EXPECT_EQ(c.NumofFile, 0) << p;
    EXPECT_EQ(c.Is_Last, 1) << p;
  }
}

TEST_F(SmsFs, FileWrittenReadBackAndDeleted) {
  ASSERT_EQ(SetDir("/Downloaded images"), SMS_FS_OK);
  // 1300 is more than two packets of 512 and no multiple of them. The pattern contains zero bytes,
  // for example at 256, so a copy that stopped at a zero would be found out.
  std::string d(1300, '\0');
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(i * 7);
  const auto* p = reinterpret_cast<const u8*>(d.data());
  // The space check, then the file.
  EXPECT_EQ(Store("pic.png", 0, 1300, nullptr), SMS_FS_READY);
  EXPECT_EQ(Store("pic.png", 0, 0x7FFFFFFF, nullptr), SMS_FS_NO_ROOM);
  EXPECT_EQ(Store("pic.png", 1300, 1300, p), SMS_FS_OK);
  EXPECT_EQ(Get("/app/mms/mmsimage/pic.png"), d);
  // An existing file is not overwritten, even with the same contents.
  EXPECT_EQ(Store("pic.png", 1300, 1300, p), TFS_FILE_EXIST);
  std::string back;
  auto r = Fetch("pic.png", &back);
  EXPECT_EQ(r.err, SMS_FS_OK);
  EXPECT_EQ(r.FileSize, 1300u);
  EXPECT_EQ(r.FileType, 106);
  EXPECT_EQ(Str(r.FileName), "pic.png");
  EXPECT_EQ(back, d);
  EXPECT_EQ(Remove("pic.png"), SMS_FS_OK);
  // For a missing file Get() returns a text that starts with '<', so the first character tells the
  // two apart.
  EXPECT_EQ(Get("/app/mms/mmsimage/pic.png").front(), '<');
  EXPECT_EQ(Fetch("pic.png").err, SMS_FS_FAIL);
  EXPECT_NE(Remove("pic.png"), SMS_FS_OK);
  // An empty file is read without a buffer.
  ASSERT_TRUE(Put("/app/mms/mmsimage/empty.gif", ""));
  r = Fetch("empty.gif");
  EXPECT_EQ(r.err, SMS_FS_OK);
  EXPECT_EQ(r.FileSize, 0u);
  // No data is not an error by itself; err has to decide between an empty file and a failed read.
  EXPECT_EQ(r.data, nullptr);
  // With no folder chosen nothing is read, written or deleted.
  ASSERT_TRUE(Put("/app/mms/mmsimage/keep.gif", "k"));
  EXPECT_EQ(SetDir("/Other"), SMS_FS_NO_DIR);
  EXPECT_EQ(gv_ApplicationId, 16);  // refused: the folder stays
  EXPECT_EQ(List("/Other", 1).NumofFile, 0);  // a list of an unknown folder chooses none
  // The three requests refuse in different ways: a read answers SMS_FS_FAIL, delete and write
  // answer TFS_INVALID_PATH.
  EXPECT_EQ(Fetch("keep.gif").err, SMS_FS_FAIL);
  EXPECT_EQ(Remove("keep.gif"), TFS_INVALID_PATH);
  EXPECT_EQ(Store("keep.gif", 1, 1, p), TFS_INVALID_PATH);
  EXPECT_EQ(Get("/app/mms/mmsimage/keep.gif"), "k");
}

TEST_F(SmsFs, NamesThatWouldReachAnotherFileAreRefused) {
  ASSERT_EQ(SetDir("/Downloaded images"), SMS_FS_OK);
  // The two names differ only in the 44th character.
  const std::string k43(43, 'n'), k44 = k43 + "x";
  ASSERT_TRUE(Put(("/app/mms/mmsimage/" + k43).c_str(), "43"));
  const u8 d[] = {1, 2, 3};
  // 44 characters: cut, it would be the file of 43.
  EXPECT_EQ(Remove(k44), TFS_INVALID_PATH);
  EXPECT_EQ(Fetch(k44).err, SMS_FS_FAIL);
  EXPECT_EQ(Store(k44, 3, 3, d), TFS_INVALID_PATH);
  EXPECT_EQ(Get(("/app/mms/mmsimage/" + k43).c_str()), "43");
  // A path in place of a name, and a name filling its field unended.
  for (const std::string& n : {std::string("../../sms.dat"), std::string(".."), std::string(SMS_FS_NAME, 'z')}) {
    // From the image folder "../../sms.dat" leads to /app/sms.dat, the message store itself; its
    // size is checked after the loop.
    EXPECT_NE(Remove(n), SMS_FS_OK) << n;
    EXPECT_EQ(Fetch(n).err, SMS_FS_FAIL) << n;
    EXPECT_NE(Store(n, 3, 3, d), SMS_FS_OK) << n;
  }
  EXPECT_EQ(File().size(), SMS_FILE_SIZE);
  // A write with a size and no data writes nothing.
  EXPECT_EQ(Store("nodata.gif", 3, 3, nullptr), SMS_FS_FAIL);
  EXPECT_EQ(Get("/app/mms/mmsimage/nodata.gif").front(), '<');
}

TEST_F(SmsFs, ReadWithoutABufferAnswersFailAndKeepsThePool) {
  ASSERT_EQ(SetDir("/Sounds/My sounds"), SMS_FS_OK);
  ASSERT_TRUE(Put("/app/mms/mmssound/big.mid", std::string(4000, 'm')));
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(27);
  // The hog and its header leave 3000 bytes of the pool, too few for the 4000 of the file.
  void* pl_Hog = Rtk50_11GetDynMemory(27 | RTK_DYN_NO_TRAP, vl_Free - 3000 - RTK_DYN_HEADER);
  ASSERT_NE(pl_Hog, nullptr);
  // Measured with the hog in place, so the comparison after the read shows whether the failed
  // request kept a block.
  const u32 vl_Left = Rtk50_13AvailableDynPoolSize(27);
  const auto r = Fetch("big.mid");
  EXPECT_EQ(r.err, SMS_FS_FAIL);
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(27), vl_Left);
  RtkReleaseMemory(pl_Hog);
  std::string back;
  EXPECT_EQ(Fetch("big.mid", &back).err, SMS_FS_OK);
  EXPECT_EQ(back, std::string(4000, 'm'));
}
