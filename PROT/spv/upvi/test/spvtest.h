// Supervisor-layer tests on the kernel fixture. Test task 30 hosts
// recorders for the applications and the processes that the supervisor
// library sends to; each keeps what it receives (the parameter store's
// recorder also releases the block image a save hands it). The test is task 0: a
// message it sends reaches the recorders at once.
//
//   class MyTest : public spvtest::SpvTest {};
//   TEST_F(MyTest, X) {
//     upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, 33);
//     ASSERT_EQ(got.size(), 1u);
//     EXPECT_EQ(got[0].op, 0x14C8);
//   }
//
// Set-up also brings the router's and the file table's RAM back to what
// every start finds.
#pragma once

#include <functional>
#include <vector>

#include "rtkmsgtest.h"

namespace spvtest {

// What the call supervisor gives as the current country code and the
// network supervisor as the visited one (spies of both; 0 and 0xFFFF at
// set-up).
extern u32 g_CurrentMcc;
extern u16 g_VisitedMcc;

struct Received {
  t_ProcessIdentity receiver;
  t_ProcessIdentity from;
  t_OperationType op;
  const void* block;
  std::vector<u8> bytes;  // the whole message, header included
  u8 body(size_t i) const { return bytes.at(sizeof(t_MsgHeader) + i); }
  // Byte i after the 12-byte APPI_/SPV_ header; n bytes from there.
  u8 appi(size_t i) const { return bytes.at(12 + i); }
  std::vector<u8> appi(size_t i, size_t n) const {
    return std::vector<u8>(bytes.begin() + 12 + i, bytes.begin() + 12 + i + n);
  }
  u16 appi16(size_t i) const { return static_cast<u16>(appi(i) | appi(i + 1) << 8); }
  u32 appi32(size_t i) const { return static_cast<u32>(appi16(i) | appi16(i + 2) << 16); }
  u8 process() const { return rtk_IdentityProcess(receiver); }
};

// Processes with a recorder.
inline constexpr u8 ka_Recorders[] = {PROCESS_SAP,    PROCESS_SPE,  PROCESS_SPC,  PROCESS_SMM,
                                      PROCESS_DCM,    PROCESS_MMI,  PROCESS_ATPCTM, PROCESS_STK,
                                      PROCESS_MAT,    PROCESS_IRMC, PROCESS_SMO,  PROCESS_SMPB,
                                      PROCESS_MMSNET, PROCESS_ACC,  PROCESS_RR,   PROCESS_ENV,
                                      PROCESS_MM,     PROCESS_GMM,  PROCESS_FMM, PROCESS_TIPC,
                                      PROCESS_SMR,    PROCESS_SN,   PROCESS_SPD,  PROCESS_SPN,
                                      PROCESS_SPS,    PROCESS_SPP,  PROCESS_SPM,  PROCESS_HAU};

class SpvTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The router's and the file table's RAM (and the placeholders') as at start.
  static void ResetTables();
  // A message of vp_Length bytes whose body bytes count up from vp_First.
  static t_MsgHeader* NewMsg(u16 vp_Length, u8 vp_First = 1);
  // General Defense codes reported since the set-up.
  static std::vector<u32> Gd();
  static std::vector<u8> GdLevels();
  // Pool blocks held now beyond those held at set-up.
  int Held() const;
  // A message from one process to another, vp_Body after the kernel header
  // (Appi: after the 12-byte APPI_/SPV_ header).
  static void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, std::vector<u8> vp_Body);
  static void Appi(u8 vp_From, u8 vp_To, t_OperationType vp_Op, std::vector<u8> vp_Body = {});
  // The last message a recorder got with this operation type (null: none),
  // and how many it got.
  const Received* Last(u8 vp_Process, t_OperationType vp_Op) const;
  size_t Count(u8 vp_Process, t_OperationType vp_Op) const;

 public:
  std::vector<Received> got;
  // Runs in the recorder after a message is kept.
  std::function<void(t_MsgHeader*)> on_receive;

 protected:
  // The process a SpvProcessTest hosts: no recorder takes its messages.
  u8 hosted = RTK_PROCESS_NONE;

 private:
  int held_at_start = 0;
};

// A supervisor process hosted in its task 14 over the fixture, with SIM
// access normal and CHV1 verified; the test answers for SIM access, SMM and
// the other peers. Pool blocks held at the end must be those held after the
// process's start.
//
//   class MyTest : public spvtest::SpvProcessTest {
//    public:
//     MyTest() : SpvProcessTest(PROCESS_SPP, a_spp_Init) {}
//     void InitProcess() override { spp0_0InitProcess(); }
//   };
class SpvProcessTest : public SpvTest {
 protected:
  SpvProcessTest(u8 vp_Process, const t_OperationDescriptor* pp_Initial) : process(vp_Process), initial(pp_Initial) {
    hosted = vp_Process;
  }
  void SetUp() override;
  void TearDown() override;
  virtual void InitProcess() = 0;

 public:
  using Bytes = std::vector<u8>;
  // A message to the process: the body after the kernel header, or after
  // the 12-byte APPI_/SPV_ header.
  void ToProc(t_OperationType vp_Op, Bytes vp_Body, u8 vp_From) const { Send(vp_From, process, vp_Op, vp_Body); }
  void AppiToProc(t_OperationType vp_Op, Bytes vp_Body = {}, u8 vp_From = PROCESS_MMI) const {
    Appi(vp_From, process, vp_Op, vp_Body);
  }
  // A start-up step from ACC (confirmation asked unless said).
  void Step(t_OperationType vp_Op, u8 vp_InitId, bool vp_Confirm = true) const {
    Appi(PROCESS_ACC, process, vp_Op, {vp_InitId, vp_Confirm ? u8{255} : u8{0}});
  }
  // SIM access's (or SMM's) answers: a binary read, an update, a record
  // read, and an error.
  void ReadCnf(u8 vp_IndexId, const Bytes& vp_Data, u8 vp_From = PROCESS_SAP) const;
  void UpdateCnf(u8 vp_IndexId, u8 vp_From = PROCESS_SAP) const;
  void RecordCnf(u8 vp_IndexId, u8 vp_Record, const Bytes& vp_Data) const;
  void SimErr(t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Sw1 = 0x94, u8 vp_Sw2 = 0x04) const;
  // A file the SIM offers (read and write after CHV1), or not at all.
  static void Offer(u8 vp_IndexId, bool vp_Offered = true);
  // Parameter blocks: bytes over the start of a block, and what it holds.
  static void Block(u16 vp_Block, const Bytes& vp_Bytes);
  static Bytes Stored(u16 vp_Block, size_t vp_Count);
  const t_OperationDescriptor* State() const;
  // The data of the last request to SIM access or SMM with this primitive.
  Bytes Requested(t_OperationType vp_Op) const;

  const u8 process;
  const t_OperationDescriptor* const initial;
  int held_base = 0;
};

}  // namespace spvtest
