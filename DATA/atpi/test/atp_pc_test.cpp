// The PC companion's file, organiser and call-log commands; the test plays
// the MMI's executors: it reads the requests and sends the confirmations.
#include <cstring>
#include <string>
#include <vector>

#include "atp9int.h"
#include "atptest.h"
#include "din3gd.h"
#include "dirint.h"
#include "orgpc.h"
#include "rtkpool.h"
#include "sms.h"

namespace {

using atptest::AtpTest;
using atptest::Seen;

const std::string OK = "\r\nOK\r\n";
std::string Cme(int n) { return "\r\n+CME ERROR: " + std::to_string(n) + "\r\n"; }
// A refused extended command (ERROR with +CMEE 1).
const std::string ERR = Cme(3);

// Strips the t_MsgHeader from the front of r, so anything a test puts into the header is lost;
// Answer passes the operation separately. The rest is copied octet by octet, so a pointer member
// such as data travels as an address, not as the text or file behind it.
template <class T>
std::vector<u8> BodyOf(const T& r) {
  return std::vector<u8>(reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), reinterpret_cast<const u8*>(&r) + sizeof r);
}
// Copies the smaller of the two sizes into a zeroed T. A message shorter than T therefore leaves
// the remaining fields at 0, and a longer one is cut, so neither case reads or writes out of
// bounds.
template <class T>
T As(const Seen& s) {
  T r{};
  std::memcpy(static_cast<void*>(&r), s.a_Msg.data(), std::min(sizeof r, s.a_Msg.size()));
  return r;
}
std::string Text(const u8* p) { return reinterpret_cast<const char*>(p); }

// Fixture for the exchange PC, interpreter, MMI. Ask, FromPc and Answer each empty the output
// first, so the text they return belongs to that one step. The recorded requests are not emptied
// in this way: Count and Syncs grow through a test, which is why the tests compare with an earlier
// count or expect running totals.
class AtpPc : public AtpTest {
 protected:
  void SetUp() override {
    AtpTest::SetUp();
    g_Drain = true;
    // With +CMEE at 1 a refusal carries its number, and the strings built by Cme and the constant
    // ERR rely on that.
    atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2, 1);
    Output();
  }
  // Appends the CR that ends a command line. An empty result means that the command was accepted
  // and now waits for the MMI's confirmation; a refusal shows up here at once.
  static std::string Ask(const std::string& vp_Line) {
    Output();
    Line(vp_Line + "\r");
    return Output();
  }
  // Sends the octets as they are, with no CR added, so a test can split a prompt or send file
  // data. In command mode the result includes the echo: "AT\r" gives "AT\r" followed by OK.
  static std::string FromPc(const std::string& vp_Bytes) {
    Output();
    Pc(vp_Bytes);
    return Output();
  }
  // Plays the MMI's confirmation vp_Op and returns what the PC gets for it. The type of r has to
  // be the structure belonging to vp_Op, since only its raw octets are passed on.
  template <class T>
  static std::string Answer(u16 vp_Op, const T& r) {
    Output();
    To53(PROCESS_MMI, static_cast<t_OperationType>(vp_Op), BodyOf(r));
    return Output();
  }
  // The last request of vp_Op that reached the MMI; fails when none did.
  template <class T>
  static T Req(u16 vp_Op) {
    const std::vector<Seen> v = Sent(PROCESS_MMI, static_cast<t_OperationType>(vp_Op));
    // ASSERT_FALSE can only be used in a function returning void, so the failure is recorded here
    // and a zeroed T is returned. That keeps back() from being called on an empty vector.
    EXPECT_FALSE(v.empty()) << std::hex << vp_Op;
    return v.empty() ? T{} : As<T>(v.back());
  }
  static size_t Count(u16 vp_Op) { return Sent(PROCESS_MMI, static_cast<t_OperationType>(vp_Op)).size(); }
  // Counts the sync indications to the MMI so far. Tests take the number before a command and
  // expect exactly one more after it.
  static size_t Syncs() { return Count(APPI_KVRPL_SYNC_IND); }
};

// ---- Information, folders, delete, lock ----------------------------------------------------

TEST_F(AtpPc, FileCommandsAskTheMmiAndAnswerItsConfirmation) {
  // Fields left at zero still appear in the answer, as 0 or as "", because the PC tells the values
  // apart by position alone. Setting only some of them shows that each value lands in its own
  // place.
  t_spm_AppiImgMelReadFsifCnf fsif{};
  fsif.StartIndex = 1;
  fsif.TotalSize = 4096000;
  fsif.BytePerPacket = 512;
  fsif.filename_len = 256;
  fsif.CodingSchema = 3;
  fsif.LockLevle = 1;
  fsif.DirSeparatorChar = 1;
  fsif.err = SMS_FS_OK;
  EXPECT_EQ(Ask("AT+FSIF"), "");
  EXPECT_EQ(Count(APPI_IMGMEL_READ_FSIF_REQ), 1u);
  EXPECT_EQ(Answer(APPI_IMGMEL_READ_FSIF_CNF, fsif), "\r\n+FSIF: 1,4096000,512,256,0,\"\",3,0,1,0,1,0,0,0,\"\"\r\n" + OK);

  EXPECT_EQ(Ask("AT+FSCD=\"/Downloaded images\""), "");
  EXPECT_EQ(Text(Req<t_spm_AppiImgMelPath>(APPI_IMGMEL_EXEC_FSCD_REQ).DirectoryPath), "/Downloaded images");
  t_spm_AppiImgMelErr e{};
  e.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSCD_CNF, e), OK);
  // A folder the phone has not: its error, not OK.
  Ask("AT+FSCD=\"/Nowhere\"");
  e.err = SMS_FS_NO_DIR;
  // The command has already been accepted and the request sent, so the refusal comes only with the
  // confirmation: SMS_FS_NO_DIR reaches the PC as error 20.
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSCD_CNF, e), Cme(20));

  // The read form and the test form both ask the MMI for the current folder and give the same
  // answer, hence the two READ requests counted after the loop.
  for (const char* q : {"AT+FSCD?", "AT+FSCD=?"}) {
    EXPECT_EQ(Ask(q), "") << q;
    t_spm_AppiImgMelPath p{};
    std::strcpy(reinterpret_cast<char*>(p.DirectoryPath), "/Sounds/My sounds");
    p.err = SMS_FS_OK;
    EXPECT_EQ(Answer(APPI_IMGMEL_READ_FSCD_CNF, p), "\r\n+FSCD: \"/Sounds/My sounds\"\r\n" + OK) << q;
  }
  EXPECT_EQ(Count(APPI_IMGMEL_READ_FSCD_REQ), 2u);

  EXPECT_EQ(Ask("AT+FSDI=\"/\""), "");
  t_spm_AppiImgMelExecFsdiCnf d{};
  // NumOfDir decides how many entries are printed, one +FSDI line each, with a single OK after the
  // last. The second entry leaves most fields at zero, and its line still has every position
  // filled.
  d.NumOfDir = 2;
  std::strcpy(reinterpret_cast<char*>(d.p_fsdi[0].FullPath), "Downloaded images");
  std::strcpy(reinterpret_cast<char*>(d.p_fsdi[0].LimitedFileTypes), "106;109;110;112");
  d.p_fsdi[0].DirSize = 4096;
  d.p_fsdi[0].LimitedSize = 112640;
  d.p_fsdi[0].MaxFilenameLength = 36;
  d.p_fsdi[0].Attribute = 2;
  std::strcpy(reinterpret_cast<char*>(d.p_fsdi[1].FullPath), "Sounds");
  d.p_fsdi[1].Attribute = 3;
  d.p_fsdi[1].Reserved1 = 31457920;
  d.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDI_CNF, d),
            "\r\n+FSDI: 0,\"Downloaded images\",0,\"\",4096,112640,0,\"106;109;110;112\",36,0,0,\"\",\"\",\"\",2,0,\"\"\r\n"
            "\r\n+FSDI: 0,\"Sounds\",0,\"\",0,0,0,\"\",0,0,0,\"\",\"\",\"\",3,31457920,\"\"\r\n" + OK);

  // Deleting a file also sends the MMI one sync indication. It is counted at the command itself,
  // before the confirmation, so it comes even though the delete then fails with error 11.
  const size_t vl_Syncs = Syncs();
  EXPECT_EQ(Ask("AT+FSFE=0,\"a.png\""), "");
  EXPECT_EQ(Syncs(), vl_Syncs + 1);
  EXPECT_EQ(Text(Req<t_spm_AppiImgMelFileReq>(APPI_IMGMEL_EXEC_FSFE_REQ).FileName), "a.png");
  e.err = 11;  // no such file
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFE_CNF, e), Cme(11));

  EXPECT_EQ(Ask("AT+FSSL=3,\"a.png\",1,2,\"secret\""), "");
  const auto l = Req<t_spm_AppiImgMelExecFsslReq>(APPI_IMGMEL_EXEC_FSSL_REQ);
  // The five parameters keep their order: 3 is the file, 1 the attribute, 2 the lock status, then
  // the password. The different numbers would reveal two swapped fields.
  EXPECT_EQ(l.FileID, 3);
  EXPECT_EQ(l.Attribute, 1);
  EXPECT_EQ(l.LockStatus, 2);
  EXPECT_EQ(Text(l.Password), "secret");
  e.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSSL_CNF, e), OK);

  EXPECT_EQ(Ask("AT+FSCI=\"/Sounds\""), "");
  EXPECT_EQ(std::string(Req<t_spm_AppiImgMelExecFsciReq>(APPI_IMGMEL_EXEC_FSCI_REQ).DirectoryPath), "/Sounds");
  t_spm_AppiImgMelExecFsciCnf c{};
  std::strcpy(reinterpret_cast<char*>(c.DirName), "/Sounds");
  c.DirSize = 4096;
  c.LimitedSize = 245760;
  c.MaxFilenameLength = 36;
  c.LockStatus = 1;
  c.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSCI_CNF, c),
            "\r\n+FSCI: 0,\"/Sounds\",0,\"\",4096,245760,0,\"\",36,0,1,\"\",\"\",\"\"\r\n" + OK);
}

// Paths and names that do not fit their fields: +CME ERROR: 24 and no request.
TEST_F(AtpPc, TextsLongerThanTheirFieldsAreRefused) {
  // The lengths sit on both sides of a limit: 66 and 67 for +FSCD, 39 and 40 for +FSDL, 19 and 20
  // for +FSCI, 87 and 88 for +FSFE. The longer of each pair must be refused whole, not cut to fit.
  const std::string k66(66, 'a'), k67(67, 'a'), k39(39, 'a'), k40(40, 'a'), k87(87, 'n'), k88(88, 'n');
  struct Case {
    std::string line;
    u16 op;
    bool sent;
  } const cases[] = {
      {"AT+FSCD=\"" + k66 + "\"", APPI_IMGMEL_EXEC_FSCD_REQ, true},
      {"AT+FSCD=\"" + k67 + "\"", APPI_IMGMEL_EXEC_FSCD_REQ, false},
      {"AT+FSDI=\"" + k67 + "\"", APPI_IMGMEL_EXEC_FSDI_REQ, false},
      {"AT+FSDL=\"" + k39 + "\"", APPI_IMGMEL_EXEC_FSDL_REQ, true},
      {"AT+FSDL=\"" + k40 + "\"", APPI_IMGMEL_EXEC_FSDL_REQ, false},
      {"AT+FSCI=\"" + std::string(19, 'a') + "\"", APPI_IMGMEL_EXEC_FSCI_REQ, true},
      {"AT+FSCI=\"" + std::string(20, 'a') + "\"", APPI_IMGMEL_EXEC_FSCI_REQ, false},
      {"AT+FSFE=0,\"" + k87 + "\"", APPI_IMGMEL_EXEC_FSFE_REQ, true},
      {"AT+FSFE=0,\"" + k88 + "\"", APPI_IMGMEL_EXEC_FSFE_REQ, false},
      {"AT+FSFR=0,\"" + k88 + "\"", APPI_IMGMEL_EXEC_FSFR_REQ, false},
      {"AT+FSFW=0,\"" + std::string(50, 'n') + "\",106,\"\",10,1", APPI_IMGMEL_EXEC_FSFW_REQ, false},
      {"AT+FSFW=0,\"a\",106,\"0123456789\",10,1", APPI_IMGMEL_EXEC_FSFW_REQ, false},
      {"AT+FSSL=0,\"a\",0,0,\"" + std::string(15, 'p') + "\"", APPI_IMGMEL_EXEC_FSSL_REQ, false},
  };
  for (const Case& c : cases) {
    // Several rows use the same operation, so the count is taken afresh for each row. A refused
    // row must leave it unchanged, an accepted one adds exactly one.
    const size_t vl_Before = Count(c.op);
    const std::string a = Ask(c.line);
    EXPECT_EQ(Count(c.op), vl_Before + (c.sent ? 1 : 0)) << c.line;
    if (!c.sent) {
      EXPECT_EQ(a, Cme(24)) << c.line;
    }
    if (c.sent) {  // the MMI's answer ends the command
      EXPECT_EQ(a, "") << c.line;
      // +FSDL has its own confirmation structure. Zero files with Is_Last set is an empty folder,
      // which ends the command with OK and leaves no list running that would swallow the next
      // row's line.
      if (c.op == APPI_IMGMEL_EXEC_FSDL_REQ) {
        t_spm_AppiImgMelExecFsdlCnf l{};
        l.Is_Last = 1;
        l.err = SMS_FS_OK;
        EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDL_CNF, l), OK);
      } else if (c.op == APPI_IMGMEL_EXEC_FSCI_REQ) {
        t_spm_AppiImgMelExecFsciCnf e{};
        e.err = 2000;
        EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSCI_CNF, e), Cme(2000));
      } else {
        t_spm_AppiImgMelErr e{};
        e.err = 2000;
        // Relies on the confirmation's number being the request's number plus one; here that is
        // used for +FSCD and +FSFE.
        EXPECT_EQ(Answer(static_cast<u16>(c.op + 1), e), Cme(2000)) << c.line;
      }
    }
  }
  // Bad numbers: plain ERROR, nothing sent.
  for (const char* q : {"AT+FSFW=0,\"a\",106,\"\",0,1", "AT+FSFW=0,\"a\",106,\"\",10,4294967296",
                        "AT+FSFE=65536,\"a\"", "AT+FSSL=0,\"a\",x,0,\"\""})
    EXPECT_EQ(Ask(q), ERR) << q;
  // Covers the whole test: the +FSFW rows of the table and the two bad numbers above. 4294967296
  // is one more than a u32 holds, 65536 one more than a u16, and a file size of 0 is refused as
  // well. These give error 3, while a text that is too long gives 24.
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 0u);
}

// ---- The file list --------------------------------------------------------------------------

t_spm_ParamFsdl File(const char* pp_Name, u32 vp_Size) {
  // Type and creation date are fixed and the unset fields stay zero, so an expected +FSDL line can
  // be built from the name and the size alone.
  t_spm_ParamFsdl f{};
  std::strcpy(reinterpret_cast<char*>(f.FileName), pp_Name);
  f.FileType = 109;
  f.FileSize = vp_Size;
  std::strcpy(reinterpret_cast<char*>(f.CreateDate), "2026:12:17 08:00:00");
  return f;
}

// The list runs as a dialogue. Each confirmation becomes one batch closed by "#OK#", the PC asks
// for more with "##>", and only the prompt after the last batch brings the final OK and returns
// the line to command mode.
TEST_F(AtpPc, FileListComesInBatchesPacedByThePc) {
  EXPECT_EQ(Ask("AT+FSDL=\"/Downloaded images\""), "");
  auto q = Req<t_spm_AppiImgMelPath>(APPI_IMGMEL_EXEC_FSDL_REQ);
  EXPECT_EQ(Text(q.DirectoryPath), "/Downloaded images");
  EXPECT_EQ(q.Is_First, 1);
  t_spm_AppiImgMelExecFsdlCnf c{};
  c.NumofFile = 5;
  // The names p0.png to p4.png go with the sizes 100 to 104, so an entry out of order or printed
  // twice would not match vl_Batch.
  for (int i = 0; i < 5; ++i) c.p_fsdl[i] = File(("p" + std::to_string(i) + ".png").c_str(), 100u + i);
  c.err = SMS_FS_OK;
  std::string vl_Batch;
  for (int i = 0; i < 5; ++i)
    vl_Batch += "\r\n+FSDL: 0,\"p" + std::to_string(i) + ".png\",109,\"\",0,0," + std::to_string(100 + i) +
                ",0,\"2026:12:17 08:00:00\",\"\",\"\"";
  // Is_Last is 0 here, so the batch closes with "#OK#" alone. No further request goes out until
  // the PC prompts for it.
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDL_CNF, c), vl_Batch + "#OK#\r\n");
  // No echo and no command parsing while the list runs; other text is reported and dropped.
  din3_GdClearReports();
  EXPECT_EQ(FromPc("AT\r"), "");
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x74063701u);
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSDL_REQ), 1u);
  // "##>" split across two indications asks for the next batch.
  EXPECT_EQ(FromPc("##"), "");
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSDL_REQ), 1u);
  EXPECT_EQ(FromPc(">"), "");
  ASSERT_EQ(Count(APPI_IMGMEL_EXEC_FSDL_REQ), 2u);
  q = Req<t_spm_AppiImgMelPath>(APPI_IMGMEL_EXEC_FSDL_REQ);
  // The follow-up request repeats the folder but clears Is_First, which is how the executor can
  // tell a continuation from a new listing of the same folder.
  EXPECT_EQ(q.Is_First, 0);
  EXPECT_EQ(Text(q.DirectoryPath), "/Downloaded images");
  c = {};
  c.NumofFile = 1;
  // Is_Last with a file in the batch does not yet end the command: the entry still closes with
  // "#OK#", and OK waits for the PC's next prompt.
  c.Is_Last = 1;
  c.p_fsdl[0] = File("last.gif", 7);
  c.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDL_CNF, c),
            "\r\n+FSDL: 0,\"last.gif\",109,\"\",0,0,7,0,\"2026:12:17 08:00:00\",\"\",\"\"#OK#\r\n");
  // The CR LF behind the prompt is neither echoed nor taken as a command. No third request is
  // sent, because the interpreter remembers that the last batch has gone out.
  EXPECT_EQ(FromPc("##>\r\n"), OK);  // the last batch was sent
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSDL_REQ), 2u);
  EXPECT_EQ(FromPc("AT\r"), "AT\r" + OK);  // commands again

  // An empty folder ends at once; an error ends with it.
  Ask("AT+FSDL=\"/Sounds/My sounds\"");
  c = {};
  c.Is_Last = 1;
  c.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDL_CNF, c), OK);
  Ask("AT+FSDL=\"/x\"");
  // c still has Is_Last set from the empty folder, but the error takes precedence and is the only
  // thing printed.
  c.err = 2000;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSDL_CNF, c), Cme(2000));
  EXPECT_EQ(gv_atp_FileListDownCheck, 0);
}

// ---- Download --------------------------------------------------------------------------------

std::vector<u8> Pattern(u32 n) {
  std::vector<u8> v(n);
  // The octets climb by 7, and i >> 8 shifts each block of 256 by one more: octet 0 is 0, octet
  // 256 is 1, octet 512 is 2. Packets therefore differ from one another, so a repeated or
  // misplaced one is noticed. Neighbouring octets are never equal, so the data cannot contain
  // "##>" by chance.
  for (u32 i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 7 + (i >> 8));
  return v;
}
// The common CRC-32, worked out bit by bit: start with all ones, reflected polynomial 0xEDB88320,
// complement at the end. An empty vector gives 0. Being separate from the interpreter's own
// calculation, it serves as a check on it.
u32 Crc(const std::vector<u8>& v) {
  u32 c = 0xFFFFFFFFu;
  for (u8 b : v) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

class AtpPcDownload : public AtpPc {
 protected:
  // FSFR asked; the executor's answer with the file in a pool-27 block.
  static std::string Start(const std::vector<u8>& vp_File) {
    EXPECT_EQ(Ask("AT+FSFR=0,\"f.png\""), "");
    EXPECT_EQ(Text(Req<t_spm_AppiImgMelFileReq>(APPI_IMGMEL_EXEC_FSFR_REQ).FileName), "f.png");
    t_spm_AppiImgMelExecFsfrCnf c{};
    std::strcpy(reinterpret_cast<char*>(c.FileName), "f.png");
    c.FileType = 106;
    c.FileSize = static_cast<u32>(vp_File.size());
    // The file lies in a pool block and the confirmation carries only its address. The test does
    // not release the block itself after handing it over.
    c.data = static_cast<u8*>(Rtk50_11GetDynMemory(27, c.FileSize));
    EXPECT_NE(c.data, nullptr);
    std::memcpy(c.data, vp_File.data(), vp_File.size());
    c.err = SMS_FS_OK;
    return Answer(APPI_IMGMEL_EXEC_FSFR_CNF, c);
  }
  // The expected packet: the size padded to six places, the number to four, then the raw octets.
  // For the first full packet the header reads "   512,   0,". The data is built from iterators
  // because it contains zero octets, at which a C string would end.
  static std::string Packet(const std::vector<u8>& f, u32 vp_From, u32 vp_Size, int vp_Number) {
    char al[32];
    std::snprintf(al, sizeof al, "%6u,%4d,", vp_Size, vp_Number);
    return "\r\n+FSFR: " + std::string(al) + std::string(f.begin() + vp_From, f.begin() + vp_From + vp_Size) +
           "#OK#\r\n";
  }
};

TEST_F(AtpPcDownload, FileGoesOutIn512OctetPackets) {
  // 1024 is two full packets with no remainder, 100 a single short one, and 1300 gives 512, 512
  // and 276. The exact multiple checks that no empty packet follows.
  for (u32 vl_Size : {1024u, 100u, 1300u}) {
    const std::vector<u8> f = Pattern(vl_Size);
    // The confirmation brings only the description line, with the file's CRC as its last value.
    // The data waits for the first prompt, so packet numbers start at 0 after this line.
    EXPECT_EQ(Start(f), "\r\n+FSFR: 0,\"f.png\",106,\"\",0," + std::to_string(vl_Size) + ",0,\"\",\"\",\"\"," +
                            std::to_string(Crc(f)) + "#OK#\r\n");
    int k = 0;
    for (u32 vl_At = 0; vl_At < vl_Size; vl_At += 512, ++k) {
      const u32 n = vl_Size - vl_At < 512 ? vl_Size - vl_At : 512;
      const size_t vl_Syncs = Syncs();
      EXPECT_EQ(FromPc("##>"), Packet(f, vl_At, n, k)) << vl_Size << " packet " << k;
      // Every packet is accompanied by one sync indication to the MMI, not just the start of the
      // download.
      EXPECT_EQ(Syncs(), vl_Syncs + 1);
    }
    // The file is finished only when the PC prompts once more after the last packet; that prompt
    // gets OK instead of data.
    EXPECT_EQ(FromPc("##>"), OK) << vl_Size;
    EXPECT_EQ(gv_atp_FileUpDownCheck, 0);
  }
}

TEST_F(AtpPcDownload, EndOtherTextAndRefusalEndTheDownload) {
  const std::vector<u8> f = Pattern(2000);
  // Four prompts arriving in one indication are not taken as four requests. They count as other
  // text and end the download just as "#END>" and "hello" do.
  for (const char* vl_Text : {"#END>", "hello", "##>##>##>##>"}) {
    Start(f);
    // Moves on to the first data packet, so the download is broken off with three of its four
    // packets still to come.
    FromPc("##>");
    EXPECT_EQ(FromPc(vl_Text), OK) << vl_Text;
    EXPECT_EQ(gv_atp_FileUpDownCheck, 0);
    EXPECT_EQ(FromPc("AT\r"), "AT\r" + OK);
  }
  Ask("AT+FSFR=0,\"none\"");
  t_spm_AppiImgMelExecFsfrCnf c{};
  // A refusal prints no +FSFR line and never enters the download, so the check flag has to be 0
  // without any further prompt.
  c.err = SMS_FS_FAIL;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFR_CNF, c), Cme(2000));
  EXPECT_EQ(gv_atp_FileUpDownCheck, 0);
}

// ---- Upload ---------------------------------------------------------------------------------

class AtpPcUpload : public AtpPc {
 protected:
  // FSFW of n octets with this CRC; the executor has room.
  static void Start(u32 n, u32 vp_Crc) {
    const size_t vl_Syncs = Syncs();
    EXPECT_EQ(Ask("AT+FSFW=0,\"up.png\",109,\"c\"," + std::to_string(n) + "," + std::to_string(vp_Crc)), "");
    EXPECT_EQ(Syncs(), vl_Syncs + 1);
    const auto q = Req<t_spm_AppiImgMelExecFsfwReq>(APPI_IMGMEL_EXEC_FSFW_REQ);
    // The first of two +FSFW requests only asks whether there is room: the size stands in
    // COMP_MaxSize, while FileSize is 0 and data is null. The second one, sent when all octets are
    // in, carries the file.
    EXPECT_EQ(q.FileSize, 0u);
    EXPECT_EQ(q.COMP_MaxSize, n);
    EXPECT_EQ(q.data, nullptr);
    t_spm_AppiImgMelErr e{};
    e.err = SMS_FS_READY;
    // The first prompt has no CR LF in front, unlike the prompts between packets.
    EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFW_CNF, e), "##>\r\n");
  }
  static std::string Chunk(const std::vector<u8>& f, u32 vp_From, u32 n) {
    return FromPc(std::string(f.begin() + vp_From, f.begin() + vp_From + n));
  }
};

TEST_F(AtpPcUpload, DataIsPromptedChecksummedAndSaved) {
  const std::string kPrompt = "\r\n##>\r\n";
  const std::vector<u8> f = Pattern(1300);
  Start(1300, Crc(f));
  // The running total decides: 300 brings nothing, 512 brings a prompt, 1112 has passed 1024 and
  // brings one prompt, and 1300 completes the file and starts the save instead of another prompt.
  // Where an indication is split does not matter.
  EXPECT_EQ(Chunk(f, 0, 300), "");
  EXPECT_EQ(Chunk(f, 300, 212), kPrompt);  // 512
  EXPECT_EQ(Chunk(f, 512, 600), kPrompt);  // past 1024 in one go
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 1u);
  EXPECT_EQ(Chunk(f, 1112, 188), "");
  ASSERT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 2u);
  const auto q = Req<t_spm_AppiImgMelExecFsfwReq>(APPI_IMGMEL_EXEC_FSFW_REQ);
  EXPECT_EQ(q.FileSize, 1300u);
  EXPECT_EQ(Text(q.FileName), "up.png");
  EXPECT_EQ(q.FileType, 109);
  EXPECT_EQ(Text(q.Comment), "c");
  EXPECT_EQ(q.CRC, Crc(f));
  ASSERT_NE(q.data, nullptr);
  // The buffer is compared before the confirmation is played, while the save request is still
  // open.
  EXPECT_EQ(std::vector<u8>(q.data, q.data + 1300), f);
  t_spm_AppiImgMelErr e{};
  e.err = SMS_FS_OK;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFW_CNF, e), OK);
  EXPECT_EQ(gv_atp_FileUpDownCheck, 0);

  // Exactly one packet: no prompt in between, the save follows.
  const std::vector<u8> g = Pattern(512);
  Start(512, Crc(g));
  EXPECT_EQ(Chunk(g, 0, 512), "");
  // Two requests from the first upload and two from this one: the question for room and the save.
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 4u);
  e.err = 2007;  // no room after all
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFW_CNF, e), Cme(2007));
}

TEST_F(AtpPcUpload, BadCrcExcessDataEndNoRoomAndNoBuffer) {
  const std::vector<u8> f = Pattern(700);
  // One flipped bit in the announced CRC. All 700 octets arrive, and the mismatch is found only
  // then, so error 105 comes in place of the save.
  Start(700, Crc(f) ^ 1);
  Chunk(f, 0, 512);
  EXPECT_EQ(Chunk(f, 512, 188), Cme(105));
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 1u) << "nothing saved";

  // More than announced: nothing kept.
  Start(700, Crc(f));
  Chunk(f, 0, 600);
  // 600 and 200 make 800 octets where 700 were announced. The upload ends with error 24, and the
  // request count shows only the two questions for room.
  EXPECT_EQ(FromPc(std::string(200, 'x')), Cme(24));
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 2u);

  Start(700, Crc(f));
  Chunk(f, 0, 100);
  EXPECT_EQ(FromPc("#END>"), OK);
  EXPECT_EQ(Count(APPI_IMGMEL_EXEC_FSFW_REQ), 3u);
  EXPECT_EQ(FromPc("AT\r"), "AT\r" + OK);

  Ask("AT+FSFW=0,\"big.png\",109,\"\",9000000,1");
  t_spm_AppiImgMelErr e{};
  e.err = SMS_FS_NO_ROOM;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFW_CNF, e), Cme(2007));
  // Room, but no block of that size in the pool.
  Ask("AT+FSFW=0,\"big.png\",109,\"\",4000000000,1");
  e.err = SMS_FS_READY;
  EXPECT_EQ(Answer(APPI_IMGMEL_EXEC_FSFW_CNF, e), Cme(20));
  EXPECT_EQ(gv_atp_FileUpDownCheck, 0);
}

// ---- Organiser --------------------------------------------------------------------------------

TEST_F(AtpPc, OrganiserWritesCarryTheRecordAndAnswerTheIndex) {
  const size_t vl_Syncs = Syncs();
  // The record runs weekday, day, month, year and then the time with the minute ahead of the hour,
  // so 0,30,9 is half past nine. The alarm flag follows, then the alarm in the same order.
  EXPECT_EQ(Ask("AT+SCXW=4,17,12,2026,0,30,9,1,4,17,12,2026,0,15,9,\"Dentist\""), "");
  EXPECT_EQ(Syncs(), vl_Syncs + 1);
  auto s = Req<t_org_AppiSchExecScxwReq>(APPI_SCH_EXEC_SCXW_REQ).s_Record;
  EXPECT_EQ(s.dayOfWeek, 4);
  EXPECT_EQ(s.day, 17);
  EXPECT_EQ(s.year, 2026);
  EXPECT_EQ(s.hour, 9);
  EXPECT_EQ(s.alarmFlag, 1);
  EXPECT_EQ(s.alarmYear, 2026);
  EXPECT_EQ(s.alarmMinute, 15);
  EXPECT_EQ(Text(s.memo), "Dentist");
  t_org_AppiSchWriteCnf w{};
  w.index = 7;
  w.Err = ORG_PC_OK;
  EXPECT_EQ(Answer(APPI_SCH_EXEC_SCXW_CNF, w), "\r\n+SCXW: 7\r\n" + OK);
  // No memo: an empty one; the organiser's refusal: its Err only.
  EXPECT_EQ(Ask("AT+SCXW=4,17,12,2026,0,30,9,0,0,0,0,0,0,0,0"), "");
  s = Req<t_org_AppiSchExecScxwReq>(APPI_SCH_EXEC_SCXW_REQ).s_Record;
  EXPECT_EQ(s.memo[0], 0);
  w.Err = 610;
  // w still holds index 7, but with Err set no +SCXW line is printed.
  EXPECT_EQ(Answer(APPI_SCH_EXEC_SCXW_CNF, w), Cme(610));

  // The alarm comes ahead of the due date here: 4,17,12,2026,0,0,8 is the alarm, then seven values
  // unused in this test, then 5,19,12,2026,0,0,18 for the date itself.
  EXPECT_EQ(Ask("AT+TOXW=1,0,2,0,1,4,17,12,2026,0,0,8,0,0,0,0,0,0,0,5,19,12,2026,0,0,18,\"Buy milk\""), "");
  const auto t = Req<t_org_AppiSchExecToxwReq>(APPI_SCH_EXEC_TOXW_REQ).s_Record;
  EXPECT_EQ(t.enable, 1);
  EXPECT_EQ(t.level, 2);
  EXPECT_EQ(t.alarmYear, 2026);
  EXPECT_EQ(t.alarmHour, 8);
  EXPECT_EQ(t.day, 19);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.hour, 18);
  EXPECT_EQ(Text(t.memo), "Buy milk");
  // w still has Err 610, and the text is not checked. The confirmation is played so that the
  // command is finished before the next line.
  Answer(APPI_SCH_EXEC_TOXW_CNF, w);

  // An anniversary has a date but no time of its own, so the alarm flag follows the year directly
  // and only the alarm carries an hour.
  EXPECT_EQ(Ask("AT+ANXW=3,1,5,1990,1,3,1,5,2027,0,0,9,\"Ann\""), "");
  const auto a = Req<t_org_AppiSchExecAnxwReq>(APPI_SCH_EXEC_ANXW_REQ).s_Record;
  EXPECT_EQ(a.year, 1990);
  EXPECT_EQ(a.alarmFlag, 1);
  EXPECT_EQ(a.alarmYear, 2027);
  EXPECT_EQ(a.alarmHour, 9);
  EXPECT_EQ(Text(a.memo), "Ann");
  Answer(APPI_SCH_EXEC_ANXW_CNF, w);

  EXPECT_EQ(Ask("AT+RCXW=4,17,12,2026,0,0,10,1,4,17,12,2026,0,55,9,\"+4912345\",\"Bob\",\"call back\""), "");
  const auto r = Req<t_org_AppiSchExecRcxwReq>(APPI_SCH_EXEC_RCXW_REQ).s_Record;
  EXPECT_EQ(r.hour, 10);
  EXPECT_EQ(r.alarmMinute, 55);
  EXPECT_EQ(Text(r.number), "+4912345");
  EXPECT_EQ(Text(r.name), "Bob");
  EXPECT_EQ(Text(r.memo), "call back");
  w.Err = ORG_PC_OK;
  w.index = 2;
  EXPECT_EQ(Answer(APPI_SCH_EXEC_RCXW_CNF, w), "\r\n+RCXW: 2\r\n" + OK);
}

TEST_F(AtpPc, OrganiserValuesThatDoNotFitAreRefusedWithNothingSent) {
  const std::string kMemo199(199, 'm'), kMemo200(200, 'm');
  // 300 does not fit the day's field and is refused while the line is parsed, with error 3. An
  // over-long name further down gives 24 instead, so the two refusals can be told apart.
  EXPECT_EQ(Ask("AT+SCXW=4,300,12,2026,0,30,9,1,4,17,12,2026,0,15,9"), ERR);  // a day of 300
  EXPECT_EQ(Ask("AT+ANXW=3,1,5,1990,1,3,1,5,2027,0,0,9,\"" + kMemo200 + "\""), ERR);  // the table's 199
  EXPECT_EQ(Count(APPI_SCH_EXEC_SCXW_REQ) + Count(APPI_SCH_EXEC_ANXW_REQ), 0u);
  EXPECT_EQ(Ask("AT+RCXW=4,17,12,2026,0,0,10,1,4,17,12,2026,0,55,9,\"1\",\"" + std::string(132, 'b') + "\""),
            Cme(24));
  EXPECT_EQ(Count(APPI_SCH_EXEC_RCXW_REQ), 0u);
  // The longest memo fits.
  EXPECT_EQ(Ask("AT+ANXW=3,1,5,1990,1,3,1,5,2027,0,0,9,\"" + kMemo199 + "\""), "");
  EXPECT_EQ(Text(Req<t_org_AppiSchExecAnxwReq>(APPI_SCH_EXEC_ANXW_REQ).s_Record.memo), kMemo199);
  t_org_AppiSchWriteCnf w{};
  w.Err = ORG_PC_OK;
  Answer(APPI_SCH_EXEC_ANXW_CNF, w);
}

TEST_F(AtpPc, OrganiserReadsStatusAndDeletes) {
  t_org_AppiSchExecScxrCnf s{};
  s.index = 3;
  // Filled by position, in the order in which +SCXW takes the values. The memo starts empty and is
  // copied in afterwards.
  s.s_Record = {4, 17, 12, 2026, 0, 30, 9, 1, 4, 17, 12, 2026, 0, 15, 9, {}};
  std::strcpy(reinterpret_cast<char*>(s.s_Record.memo), "Dentist");
  s.Err = ORG_PC_OK;
  EXPECT_EQ(Ask("AT+SCXR=3"), "");
  EXPECT_EQ(Req<t_org_AppiSchIndexReq>(APPI_SCH_EXEC_SCXR_REQ).index, 3);
  EXPECT_EQ(Answer(APPI_SCH_EXEC_SCXR_CNF, s), "\r\n+SCXR: 3,4,17,12,2026,0,30,9,1,4,17,12,2026,0,15,9,\"Dentist\"\r\n" + OK);
  // The record is still filled in; Err alone has to keep it from being printed.
  s.Err = 621;
  Ask("AT+SCXR=9");
  EXPECT_EQ(Answer(APPI_SCH_EXEC_SCXR_CNF, s), Cme(621));

  t_org_AppiSchExecToxrCnf t{};
  t.index = 1;
  t.s_Record.enable = 1;
  t.s_Record.year = 2027;
  t.s_Record.hour = 18;
  t.Err = ORG_PC_OK;
  Ask("AT+TOXR=1");
  // The index comes first, then the record in the order of +TOXW. An empty memo is still printed,
  // as "".
  EXPECT_EQ(Answer(APPI_SCH_EXEC_TOXR_CNF, t),
            "\r\n+TOXR: 1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2027,0,0,18,\"\"\r\n" + OK);

  t_org_AppiSchExecAnxrCnf a{};
  a.index = 2;
  a.s_Record.year = 1990;
  a.s_Record.alarmYear = 2027;
  std::strcpy(reinterpret_cast<char*>(a.s_Record.memo), "Ann");
  a.Err = ORG_PC_OK;
  Ask("AT+ANXR=2");
  EXPECT_EQ(Answer(APPI_SCH_EXEC_ANXR_CNF, a), "\r\n+ANXR: 2,0,0,0,1990,0,0,0,0,2027,0,0,0,\"Ann\"\r\n" + OK);

  t_org_AppiSchExecRcxrCnf r{};
  r.index = 5;
  r.s_Record.hour = 10;
  std::strcpy(reinterpret_cast<char*>(r.s_Record.number), "+4912345");
  std::strcpy(reinterpret_cast<char*>(r.s_Record.name), "Bob");
  std::strcpy(reinterpret_cast<char*>(r.s_Record.memo), "call back");
  r.Err = ORG_PC_OK;
  Ask("AT+RCXR=5");
  EXPECT_EQ(Answer(APPI_SCH_EXEC_RCXR_CNF, r),
            "\r\n+RCXR: 5,0,0,0,0,0,0,10,0,0,0,0,0,0,0,0,\"+4912345\",\"Bob\",\"call back\"\r\n" + OK);

  struct Status {
    const char* line;
    u16 op, cnf;
    std::string answer;
  } const statuses[] = {
      {"AT+SCXR?", APPI_SCH_READ_SCXR_REQ, APPI_SCH_READ_SCXR_CNF, "\r\n+SCXR: 4,100,300\r\n" + OK},
      {"AT+TOXR=?", APPI_SCH_READ_TOXR_REQ, APPI_SCH_READ_TOXR_CNF, "\r\n+TOXR: 4,100,300\r\n" + OK},
      {"AT+ANXR?", APPI_SCH_READ_ANXR_REQ, APPI_SCH_READ_ANXR_CNF, "\r\n+ANXR: 4,100,300\r\n" + OK},
  };
  for (const Status& st : statuses) {
    EXPECT_EQ(Ask(st.line), "") << st.line;
    EXPECT_EQ(Count(st.op), 1u) << st.line;
    t_org_AppiSchReadCnf c{};
    c.used = 4;
    c.maximum = 100;
    c.memosize = 300;
    c.Err = ORG_PC_OK;
    EXPECT_EQ(Answer(st.cnf, c), st.answer) << st.line;
  }
  Ask("AT+RCXR?");
  // This status has a structure of its own, since the name and number sizes are reported between
  // the maximum and the memo size.
  t_org_AppiSchReadRcxrCnf rc{};
  rc.used = 1;
  rc.maximum = 50;
  rc.namesize = 132;
  rc.numbersize = 44;
  rc.memosize = 300;
  rc.Err = ORG_PC_OK;
  EXPECT_EQ(Answer(APPI_SCH_READ_RCXR_CNF, rc), "\r\n+RCXR: 1,50,132,44,300\r\n" + OK);

  struct Delete {
    const char* line;
    u16 op;
  } const deletes[] = {{"AT+SCXD=3", APPI_SCH_EXEC_SCXD_REQ},
                       {"AT+TOXD=3", APPI_SCH_EXEC_TOXD_REQ},
                       {"AT+ANXD=3", APPI_SCH_EXEC_ANXD_REQ},
                       {"AT+RCXD=3", APPI_SCH_EXEC_RCXD_REQ}};
  for (const Delete& d : deletes) {
    const size_t vl_Syncs = Syncs();
    EXPECT_EQ(Ask(d.line), "") << d.line;
    EXPECT_EQ(Syncs(), vl_Syncs + 1) << d.line;
    EXPECT_EQ(Req<t_org_AppiSchIndexReq>(d.op).index, 3) << d.line;
    t_org_AppiSchDeleteCnf c{};
    c.Err = ORG_PC_OK;
    // Deletes print no index, just OK. The confirmation is again the request's number plus one.
    EXPECT_EQ(Answer(static_cast<u16>(d.op + 1), c), OK) << d.line;
  }
  Ask("AT+SCXD=99");
  t_org_AppiSchDeleteCnf c{};
  c.Err = 604;
  EXPECT_EQ(Answer(APPI_SCH_EXEC_SCXD_CNF, c), Cme(604));
}

// ---- Call logs --------------------------------------------------------------------------------

TEST_F(AtpPc, CallLogCommands) {
  EXPECT_EQ(Ask("AT+LOXR=1,2"), "");
  auto q = Req<t_phb_AppiPbExecLoxReq>(APPI_PB_EXEC_LOXR_REQ);
  EXPECT_EQ(q.type, 1);
  EXPECT_EQ(q.index, 2);
  t_phb_AppiPbExecLoxrCnf r{};
  r.type = 1;
  r.day = 17;
  r.month = 12;
  r.year = 26;
  r.hour = 8;
  r.minute = 5;
  std::strcpy(r.number, "+4930123");
  r.callseconds = 12;
  r.callcost = 300;
  r.Err = 3;  // answered OK whatever it says
  // The time again runs with the minute ahead of the hour, 0,5,8 for five past eight, and Err is
  // printed as the last value.
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXR_CNF, r), "\r\n+LOXR: 1,17,12,26,0,5,8,\"+4930123\",12,0,0,300,3\r\n" + OK);

  for (const char* vl_Line : {"AT+LOXR?", "AT+LOXR=?"}) {
    EXPECT_EQ(Ask(vl_Line), "");
    t_phb_AppiPbReadLoxrCnf s{};
    s.missed = 2;
    s.maxmissed = s.maxreceived = s.maxdialed = 20;
    s.dialed = 5;
    // Used and maximum come in pairs for missed, received and dialled calls; the received count
    // was left at 0.
    EXPECT_EQ(Answer(APPI_PB_READ_LOXR_CNF, s), "\r\n+LOXR: 2,20,0,20,5,20\r\n" + OK) << vl_Line;
  }
  EXPECT_EQ(Count(APPI_PB_READ_LOXR_REQ), 2u);

  size_t vl_Syncs = Syncs();
  EXPECT_EQ(Ask("AT+LOXD=3,4"), "");
  EXPECT_EQ(Syncs(), vl_Syncs + 1);
  q = Req<t_phb_AppiPbExecLoxReq>(APPI_PB_EXEC_LOXD_REQ);
  EXPECT_EQ(q.type, 3);
  EXPECT_EQ(q.index, 4);
  // The confirmation has no result fields, so its arrival alone is what brings OK.
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXD_CNF, t_upv_AppiMsgHeader{}), OK);
  vl_Syncs = Syncs();
  EXPECT_EQ(Ask("AT+LOXE=2"), "");
  EXPECT_EQ(Syncs(), vl_Syncs + 1);
  EXPECT_EQ(Req<t_phb_AppiPbExecLoxReq>(APPI_PB_EXEC_LOXE_REQ).type, 2);
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXE_CNF, t_upv_AppiMsgHeader{}), OK);

  EXPECT_EQ(Ask("AT+LOXT"), "");
  EXPECT_EQ(Count(APPI_PB_EXEC_LOXT_REQ), 1u);
  t_phb_AppiPbExecLoxtCnf t{};
  t.totaltime = 100;
  t.totalsendtime = 60;
  t.totalreceivedtime = 40;
  t.lasttime = 7;
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXT_CNF, t), "\r\n+LOXT: 100,60,40,7\r\n" + OK);

  EXPECT_EQ(Ask("AT+LOXC"), "");
  t_phb_AppiPbExecLoxcCnf c{};
  c.totalcost = 500;
  c.lastcost = 20;
  c.maxcost = 1000;
  std::strcpy(c.unitprice, "0.25");
  std::strcpy(c.currency, "EUR");
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXC_CNF, c), "\r\n+LOXC: 500,20,1000,\"0.25\",\"EUR\"\r\n" + OK);
  // The whole price field is 0xFF with no terminating zero, so the answer must recognise the unset
  // value rather than print up to a zero. It gives "" for both texts.
  std::memset(c.unitprice, 0xFF, sizeof c.unitprice);  // not set
  std::memset(c.currency, 0xFF, 4);
  c.currency[4] = 0;
  Ask("AT+LOXC");
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXC_CNF, c), "\r\n+LOXC: 500,20,1000,\"\",\"\"\r\n" + OK);

  // The call log's refusal (a list or index it has not): invalid index.
  Ask("AT+LOXR=9,1");
  // The refusal has its own operation, one above the confirmation, and carries no error number;
  // the 21 is chosen by the interpreter.
  EXPECT_EQ(Answer(APPI_PB_EXEC_LOXR_CNF + 1, t_upv_AppiMsgHeader{}), Cme(21));
  // 256 is one past what an octet holds, so this is refused while parsing, without asking the call
  // log.
  EXPECT_EQ(Ask("AT+LOXR=1,256"), ERR);
}

}  // namespace
