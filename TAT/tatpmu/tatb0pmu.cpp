// Factory-test power-chip family: register access, interrupt sources, the
// ON-key and RECO tests and their interrupt routines.
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "tatpmu.h"

// Chip configuration: pins status in register 5, the on/off control
// register 3 (its bit 6 is the second receiver's mode).
u8 v_imheci_zmt7702x_pins_status_reg = 5, v_imheci_zmt7702x_control_reg = 3;
// The first four masks are tested against the pins status register; the last two are ORed into the
// control register.
u8 v_imheci_zmt7702x_onkey_status_mask = 0x01, v_imheci_zmt7702x_rec1_status_mask = 0x02,
   v_imheci_zmt7702x_rec2l_status_mask = 0x04, v_imheci_zmt7702x_rec2h_status_mask = 0x08,
   v_imheci_zmt7702x_tot_rst_mask = 0x10, v_imheci_zmt7702x_rec2_en_mask = 0x40;
// Set to 1 by Result when an interrupt has ended a test, put back to 0 by EndTest and by
// tatpmu_Reset.
u8 v_tat7702x_RespToInt;

// ---- Interface wrappers ----------------------------------------------------------

void imhecib0_00ReadRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  heci1_5ReadRegister(TAT_SEM_REQUESTER, PROCESS_TAT, vp_Register, pp_Buffer, vp_Count);
}
void imhecib0_01WriteRegister(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  heci1_6WriteRegister(TAT_SEM_REQUESTER, PROCESS_TAT, vp_Register, pp_Buffer, vp_Count);
}
void imhecib0_02EnableInt(u32 vp_Sources) { heci0_1EnableInterrupt(TAT_SEM_REQUESTER, PROCESS_TAT, vp_Sources); }
void imhecib0_03DisableInt(u32 vp_Sources) { heci0_2DisableInterrupt(TAT_SEM_REQUESTER, PROCESS_TAT, vp_Sources); }
u8 imhecib0_04ReadRegUnderInt(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  return heci1_2ReadAccess(vp_Register, pp_Buffer, vp_Count);
}
u8 imhecib0_05WriteRegUnderInt(u8 vp_Register, const u8* pp_Buffer, u8 vp_Count) {
  return heci1_3WriteAccess(vp_Register, pp_Buffer, vp_Count);
}

namespace {

u8 Byte(const t_MsgHeader* m, u16 vp_Offset) { return reinterpret_cast<const u8*>(m)[vp_Offset]; }

// Both divisions truncate, and the added 1 keeps the count at 1 or more, even for a time-out of 0.
// For 500 ms: 500000 / 4615 = 108, 108 / 2 = 54, plus 1 gives 55. The largest product, 65535 *
// 1000, still fits 32 bits.
constexpr u32 Ticks(u16 vp_Ms) { return (static_cast<u32>(vp_Ms) * 1000u / 4615u) / 2u + 1u; }
t_TimerID Timer(u16 vp_Timer) { return rtk_TimerIdentity(0, PROCESS_TAT, vp_Timer); }

// Puts a routine in the interface's table for every source of the mask.
void Route(u32 vp_Sources, t_heci_InterruptFct pp_Routine) {
  // Interrupts stay off for the whole loop, so that none can find the table with only some of the
  // mask's sources changed.
  const u32 vl_Status = mc_rtk_save_disable_int();
  // Each set bit selects the entry of the same index: the mask 0x30 changes entries 4 and 5 and
  // leaves the others as they were.
  for (u8 b = 0; b < HECI_NB_SOURCES; ++b)
    if (vp_Sources >> b & 1) v_heci_InterruptTreatmentFunction[b] = pp_Routine;
  // Puts back the saved state instead of simply enabling, so a caller that already had interrupts
  // off keeps them off.
  mc_rtk_restore_int(vl_Status);
}

// The register range of an access: at least one byte, inside the chip.
bool Range(u32 vp_Register, u16 vp_Count) {
  // The register is bounded before the sum is formed, so a huge 32-bit register number cannot wrap
  // round and pass. Register 255 with 1 byte gives 256 and is accepted, with 2 bytes 257 and is
  // refused. Callers rely on this when they narrow the register to u8.
  return vp_Count != 0 && vp_Register < TATPMU_NB_REGISTERS && vp_Register + vp_Count <= TATPMU_NB_REGISTERS;
}

// ---- Register access --------------------------------------------------------------

u8 Read(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Count = Byte(m, TATPMU_LENGTH);
  const u32 vl_Register = tattop_Get32(m, TATPMU_REGISTER);
  if (!Range(vl_Register, vl_Count)) {
    // Read is an asynchronous entry, so this path too must clear the flag and send the error
    // answer itself.
    tattop_Release(&s_tat7702x_ressources, TAT_RES_HECI_READ);
    tattop_Answer12(m, TATPMU_READ, TAT_ERR_UNKNOWN);
    return TAT_ERR_UNKNOWN;
  }
  t_MsgHeader* pl_Answer = tattop_NewMsg(static_cast<u16>(TATTOP_ANSWER_LENGTH + vl_Count));
  if (pl_Answer != nullptr)
    imhecib0_00ReadRegister(static_cast<u8>(vl_Register), tattop_Bytes(pl_Answer) + TATPMU_READ_DATA, vl_Count);
  // Released even when no answer could be allocated; otherwise the flag would stay set after the
  // command is over.
  tattop_Release(&s_tat7702x_ressources, TAT_RES_HECI_READ);
  if (pl_Answer != nullptr) tat0_01InstanceManagement(m, TATPMU_READ, pl_Answer);
  return TAT_ERR_NONE;
}

u8 WriteBytes(const t_MsgHeader* m) {
  const u8 vl_Count = Byte(m, TATPMU_LENGTH);
  const u32 vl_Register = tattop_Get32(m, TATPMU_REGISTER);
  // The message must really hold the announced bytes: a count of 4 needs a length of at least 20 +
  // 4 = 24. Nothing is written to the chip when either check fails.
  if (!Range(vl_Register, vl_Count) || m->v_Length < TATPMU_DATA + vl_Count) return TAT_ERR_UNKNOWN;
  // The count comes from one byte, so at most 255 bytes are copied into these 256.
  u8 al_Data[TATPMU_NB_REGISTERS];
  std::memcpy(al_Data, reinterpret_cast<const u8*>(m) + TATPMU_DATA, vl_Count);
  imhecib0_01WriteRegister(static_cast<u8>(vl_Register), al_Data, vl_Count);
  return TAT_ERR_NONE;
}

// A synchronous entry: the returned code is left to the dispatcher, which answers with it.
u8 Write(const t_MsgHeader* m, t_MsgHeader*) { return WriteBytes(m); }

// Answered by nothing but the busy answer.
u8 WriteSilent(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Error = WriteBytes(m);
  // Released whether or not the write was accepted; a refused write stays silent as well.
  tattop_Release(&s_tat7702x_ressources, TAT_RES_HECI_WRITE);
  return vl_Error;
}

u8 ModifyBit(const t_MsgHeader* m, t_MsgHeader*) {
  const u8 vl_Bit = Byte(m, TATPMU_LENGTH), vl_State = Byte(m, TATPMU_STATE_BIT);
  const u32 vl_Register = tattop_Get32(m, TATPMU_REGISTER);
  // The length field carries the bit number here. The limit of 7 keeps the shifted mask inside a
  // u8: bit 7 gives 0x80.
  if (vl_Bit > 7 || vl_State > 1 || !Range(vl_Register, 1)) return TAT_ERR_UNKNOWN;
  heci1_9ModifyBitRegister(TAT_SEM_REQUESTER, PROCESS_TAT, static_cast<u8>(vl_Register), static_cast<u8>(1u << vl_Bit),
                           vl_State);
  return TAT_ERR_NONE;
}

u8 EnableInt(const t_MsgHeader* m, t_MsgHeader*) {
  const u32 vl_Sources = tattop_Get32(m, TATPMU_REGISTER);
  // Sources are bits 0 to 23. One bit above them refuses the whole request, so no part of the mask
  // is applied.
  if (vl_Sources & ~u32{TATPMU_SOURCES}) return TAT_ERR_UNKNOWN;
  imhecib0_02EnableInt(vl_Sources);
  return TAT_ERR_NONE;
}

u8 DisableInt(const t_MsgHeader* m, t_MsgHeader*) {
  const u32 vl_Sources = tattop_Get32(m, TATPMU_REGISTER);
  if (vl_Sources & ~u32{TATPMU_SOURCES}) return TAT_ERR_UNKNOWN;
  imhecib0_03DisableInt(vl_Sources);
  return TAT_ERR_NONE;
}

// ---- Interrupt tests ------------------------------------------------------------

struct Test {
  u16 v_Timer;
  // Command code that the final answer carries; for the RECO tests it is also the identity by
  // which RecoResult finds the test again.
  u16 v_Answer;
  // Set for as long as the test runs; EndTest takes a clear flag to mean that the test is already
  // over.
  u32 v_Flag;
  u32 v_Sources;
  // Where StartTest keeps the requester, since neither the time-out nor the interrupt carries the
  // original message.
  t_ProcessIdentity* p_Transmitter;
};
const Test a_tatpmu_Tests[] = {
    {TAT_TIMER_PMU_ONKEY, TATPMU_ONKEY, TAT_RES_PMU_ONKEY, TATPMU_SRC_ONKEY | TATPMU_SRC_ONKEY_1S,
     &v_tat7702x_OnkeyTransmitter},
    {TAT_TIMER_PMU_RECO1, TATPMU_RECO1, TAT_RES_PMU_RECO_1, TATPMU_SRC_RECO1, &v_tat7702x_Reco1Transmitter},
    {TAT_TIMER_PMU_RECO2, TATPMU_RECO2, TAT_RES_PMU_RECO_2, TATPMU_SRC_RECO2_LOW | TATPMU_SRC_RECO2_HIGH,
     &v_tat7702x_Reco2Transmitter},
};
// Indexes into a_tatpmu_Tests, so the order must follow the rows of that table.
enum { ONKEY_TEST, RECO1_TEST, RECO2_TEST };

void StartTest(const t_MsgHeader* m, const Test& t) {
  *t.p_Transmitter = m->s_Transmitter;
  // Stopped first so that the test begins with its full time-out, whatever state the timer was
  // left in.
  RtkStopTimer(Timer(t.v_Timer));
  RtkStartTimer(Timer(t.v_Timer), Rtk06_3DetermineTaskNumber(PROCESS_TAT), Ticks(tattop_Get16(m, TATPMU_TIMEOUT)),
                RTK_TIMER_ONE_SHOT, 0);
}

u8 Onkey(const t_MsgHeader* m, t_MsgHeader*) {
  StartTest(m, a_tatpmu_Tests[ONKEY_TEST]);
  // The routines go into the table before the sources are enabled, so that the first interrupt
  // already finds them.
  Route(TATPMU_SRC_ONKEY, tatb1_00MainOnkey);
  Route(TATPMU_SRC_ONKEY_1S, tatb1_01MainOnkey1s);
  imhecib0_02EnableInt(TATPMU_SRC_ONKEY | TATPMU_SRC_ONKEY_1S);
  return TAT_ERR_NONE;
}

u8 Reco1(const t_MsgHeader* m, t_MsgHeader*) {
  StartTest(m, a_tatpmu_Tests[RECO1_TEST]);
  Route(TATPMU_SRC_RECO1, tatb1_03Reco1ITTreatment);
  imhecib0_02EnableInt(TATPMU_SRC_RECO1);
  return TAT_ERR_NONE;
}

u8 Reco2(const t_MsgHeader* m, t_MsgHeader*) {
  StartTest(m, a_tatpmu_Tests[RECO2_TEST]);
  u8 vl_Control = 0;
  imhecib0_00ReadRegister(v_imheci_zmt7702x_control_reg, &vl_Control, 1);
  // Only the enable bit is added; the other control bits are written back as read, for example
  // 0x10 becomes 0x50.
  vl_Control = static_cast<u8>(vl_Control | v_imheci_zmt7702x_rec2_en_mask);
  imhecib0_01WriteRegister(v_imheci_zmt7702x_control_reg, &vl_Control, 1);
  u8 vl_Flags = 0;
  imhecib0_00ReadRegister(1, &vl_Flags, 1);
  imhecib0_00ReadRegister(1, &vl_Flags, 1);
  Route(TATPMU_SRC_RECO2_LOW, tatb1_04Reco2LITTreatment);
  Route(TATPMU_SRC_RECO2_HIGH, tatb1_05Reco2HITTreatment);
  imhecib0_02EnableInt(TATPMU_SRC_RECO2_LOW | TATPMU_SRC_RECO2_HIGH);
  return TAT_ERR_NONE;
}

// A test's end: answered once, by its result or its time-out, whichever
// comes first; the other finds the flag clear and does nothing.
void EndTest(const Test& t, u8 vp_Response) {
  if ((s_tat7702x_ressources & t.v_Flag) == 0) return;
  RtkStopTimer(Timer(t.v_Timer));
  // The sources themselves are not disabled here; a later interrupt simply reaches the null
  // routine. After an interrupt result this repeats what Result did, but on a time-out it is the
  // only place that does it.
  Route(t.v_Sources, heci1_98NullProc);
  t_MsgHeader* pl_Answer = tattop_NewMsg(TATTOP_ANSWER_LENGTH);
  // Comes before the null check, so a failed allocation still ends the test and only the answer is
  // lost.
  tattop_Release(&s_tat7702x_ressources, t.v_Flag);
  v_tat7702x_RespToInt = 0;
  if (pl_Answer == nullptr) return;
  tattop_Bytes(pl_Answer)[TATPMU_RESPONSE] = vp_Response;
  tattop_AnswerTo(*t.p_Transmitter, t.v_Answer, pl_Answer);
}

u8 OnkeyResult(const t_MsgHeader* m, t_MsgHeader*) {
  EndTest(a_tatpmu_Tests[ONKEY_TEST], Byte(m, TATPMU_RESULT_RESPONSE));
  return TAT_ERR_NONE;
}

u8 RecoResult(const t_MsgHeader* m, t_MsgHeader*) {
  const u16 vl_Identity = tattop_Get16(m, TATPMU_RECO_IDENTITY);
  const u8 vl_Response = Byte(m, TATPMU_RECO_RESPONSE);
  // The identity is the test's own command code, as Result stored it from v_Answer. Any other
  // value ends no test and is reported.
  if (vl_Identity == TATPMU_RECO1)
    EndTest(a_tatpmu_Tests[RECO1_TEST], vl_Response);
  else if (vl_Identity == TATPMU_RECO2)
    EndTest(a_tatpmu_Tests[RECO2_TEST], vl_Response);
  else
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATPMU_GD_HANDLER);
  return TAT_ERR_NONE;
}

// Asynchronous entries send their own answer (or none) and clear their flag.
const t_tattop_Command a_tatpmu_Commands[] = {
    {TATPMU_READ, TAT_RES_HECI_READ, TATPMU_ACCESS_LENGTH, TATTOP_ANSWER_LENGTH, true, Read},
    {TATPMU_WRITE, TAT_RES_HECI_WRITE, TATPMU_ACCESS_LENGTH, TATTOP_ANSWER_LENGTH, false, Write},
    {TATPMU_WRITE_SILENT, TAT_RES_HECI_WRITE, TATPMU_ACCESS_LENGTH, TATTOP_ANSWER_LENGTH, true, WriteSilent},
    {TATPMU_MODIFY_BIT, 0, TATPMU_ACCESS_LENGTH, TATTOP_ANSWER_LENGTH, false, ModifyBit},
    {TATPMU_ENABLE_INT, TAT_RES_HECI_ENABLE_INT, TATPMU_INT_LENGTH, TATTOP_ANSWER_LENGTH, false, EnableInt},
    {TATPMU_DISABLE_INT, TAT_RES_HECI_DISABLE_INT, TATPMU_INT_LENGTH, TATTOP_ANSWER_LENGTH, false, DisableInt},
    {TATPMU_ONKEY, TAT_RES_PMU_ONKEY, TATPMU_TEST_LENGTH, TATTOP_ANSWER_LENGTH, true, Onkey},
    {TATPMU_RECO1, TAT_RES_PMU_RECO_1, TATPMU_TEST_LENGTH, TATTOP_ANSWER_LENGTH, true, Reco1},
    {TATPMU_RECO2, TAT_RES_PMU_RECO_2, TATPMU_TEST_LENGTH, TATTOP_ANSWER_LENGTH, true, Reco2},
    {TATPMU_ONKEY_RESULT, 0, TATPMU_RESULT_LENGTH, TATTOP_ANSWER_LENGTH, true, OnkeyResult},
    {TATPMU_RECO_RESULT, 0, TATPMU_RECO_RESULT_LENGTH, TATTOP_ANSWER_LENGTH, true, RecoResult},
};
const t_tattop_Family s_tatpmu_Family = {&s_tat7702x_ressources, a_tatpmu_Commands,
                                         sizeof a_tatpmu_Commands / sizeof a_tatpmu_Commands[0], TATPMU_GD_HANDLER};

// ---- Interrupt routines (the interface's context) ----------------------------------

u8 PinsStatus() {
  u8 vl_Status = 0;
  // Uses the under-interrupt access because the callers are interrupt routines running in the
  // interface's context.
  imhecib0_04ReadRegUnderInt(v_imheci_zmt7702x_pins_status_reg, &vl_Status, 1);
  return vl_Status;
}

// Stops the test's timer, puts the null routine back and hands the result
// to TAT as a command of the stored transmitter.
void Result(const Test& t, u16 vp_Code, u8 vp_Response) {
  // The test's flag is left set here: it is cleared in EndTest, once TAT has handled the result
  // command.
  RtkStopTimer(Timer(t.v_Timer));
  Route(t.v_Sources, heci1_98NullProc);
  v_tat7702x_RespToInt = 1;
  const bool vl_Reco = vp_Code == TATPMU_RECO_RESULT;
  t_MsgHeader* pl_Msg = tattop_NewMsg(vl_Reco ? u16{TATPMU_RECO_RESULT_LENGTH} : u16{TATPMU_RESULT_LENGTH});
  if (pl_Msg == nullptr) return;
  tattop_Put16(pl_Msg, TATTOP_COMMAND, vp_Code);
  if (vl_Reco) {
    tattop_Put16(pl_Msg, TATPMU_RECO_IDENTITY, t.v_Answer);
    tattop_Bytes(pl_Msg)[TATPMU_RECO_RESPONSE] = vp_Response;
  } else {
    tattop_Bytes(pl_Msg)[TATPMU_RESULT_RESPONSE] = vp_Response;
  }
  // The message comes back through a_tatpmu_Commands, so the answer is built in the TAT process
  // and not in the interrupt routine. Its memory is released here only when sending fails; after a
  // successful send it is no longer this routine's to free.
  if (Rtk05_2SendMsgToProcess(*t.p_Transmitter, rtk_MakeIdentity(0, PROCESS_TAT), TAT_PMU_REQ, pl_Msg) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

}  // namespace

const t_OperationDescriptor* tatb0_00SemZmt7702xMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tatpmu_Family);
}

void tatb0_05SemMainTimeoutInterruptManagement(u16 vp_Timer) {
  // Each test has its own timer, so the timer number alone identifies the row.
  for (const Test& t : a_tatpmu_Tests)
    if (t.v_Timer == vp_Timer) {
      EndTest(t, TATPMU_NO_EVENT);
      return;
    }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TATPMU_GD_TIMEOUT);
}

// This and the next two entries differ only in the timer they name; the received object is not
// looked at.
const t_OperationDescriptor* tatb0_04SemTimeoutOnkeyInterruptManagement(t_RtkObject*) {
  tatb0_05SemMainTimeoutInterruptManagement(TAT_TIMER_PMU_ONKEY);
  return nullptr;
}
const t_OperationDescriptor* tatb0_02SemTimeoutReco1InterruptManagement(t_RtkObject*) {
  tatb0_05SemMainTimeoutInterruptManagement(TAT_TIMER_PMU_RECO1);
  return nullptr;
}
const t_OperationDescriptor* tatb0_03SemTimeoutReco2InterruptManagement(t_RtkObject*) {
  tatb0_05SemMainTimeoutInterruptManagement(TAT_TIMER_PMU_RECO2);
  return nullptr;
}

void tatb1_00MainOnkey() {
  // The pin reads 1 when the key is up. Sources 4 and 5 both lead here, and the level read now,
  // not the source, decides between up (0) and down (1).
  const u8 vl_Response = (PinsStatus() & v_imheci_zmt7702x_onkey_status_mask) ? TATPMU_ONKEY_UP : TATPMU_ONKEY_DOWN;
  Result(a_tatpmu_Tests[ONKEY_TEST], TATPMU_ONKEY_RESULT, vl_Response);
}

void tatb1_01MainOnkey1s() {
  u8 vl_Control = 0;
  imhecib0_04ReadRegUnderInt(v_imheci_zmt7702x_control_reg, &vl_Control, 1);
  // Adds the mask 0x10 to the control register and keeps its other bits; the write is made before
  // the result is sent.
  vl_Control = static_cast<u8>(vl_Control | v_imheci_zmt7702x_tot_rst_mask);
  imhecib0_05WriteRegUnderInt(v_imheci_zmt7702x_control_reg, &vl_Control, 1);
  // The response is fixed at 4, without reading the pins.
  Result(a_tatpmu_Tests[ONKEY_TEST], TATPMU_ONKEY_RESULT, TATPMU_ONKEY_HELD);
}

void tatb1_03Reco1ITTreatment() {
  Result(a_tatpmu_Tests[RECO1_TEST], TATPMU_RECO_RESULT, (PinsStatus() & v_imheci_zmt7702x_rec1_status_mask) ? 1 : 0);
}

void tatb1_04Reco2LITTreatment() {
  // Response 5 when the status bit reads 0, 6 when it reads 1: a status of 0x04 gives 5 + 1 = 6.
  const u8 vl_High = (PinsStatus() & v_imheci_zmt7702x_rec2l_status_mask) ? 1 : 0;
  Result(a_tatpmu_Tests[RECO2_TEST], TATPMU_RECO_RESULT, static_cast<u8>(TATPMU_RECO2_LOW + vl_High));
}

void tatb1_05Reco2HITTreatment() {
  // The same scheme from base 7, with mask 0x08: a status of 0x04 leaves the bit at 0 and gives 7,
  // 0x08 gives 8.
  const u8 vl_High = (PinsStatus() & v_imheci_zmt7702x_rec2h_status_mask) ? 1 : 0;
  Result(a_tatpmu_Tests[RECO2_TEST], TATPMU_RECO_RESULT, static_cast<u8>(TATPMU_RECO2_HIGH + vl_High));
}

void tatpmu_Reset() {
  v_tat7702x_RespToInt = 0;
}
