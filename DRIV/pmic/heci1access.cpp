// Register accesses over I2C and the synchronous services of the chip
// interface.
#include "din2ctl.h"
#include "din3gd.h"
#include "hi2c.h"
#include "heci.h"
#include "rtke.h"

namespace {

// Holds two layers that meet in HECI. The synchronous services pack a request, post it and wait;
// HECI's handlers then call the direct accesses, which run the I2C transfers in whichever task
// calls them. Buffers are passed by address and stay the caller's, so they must remain valid until
// the service returns. Treatment procedures are also installed here, using the same services to
// mask a source around the change.
enum : u32 { GD_SLOT_FILLED = 0x2E001E00 };
enum : u8 { ATTEMPTS = 2 };
enum : u16 { CHIP_LINE_SOURCE = 0x0800 };

struct t_Requester {
  u8 v_Semaphore;
  u8 v_Process;
};

// The I2C semaphore and requester of the running task.
t_Requester RequesterOfTask() {
  // Tasks 5, 11 and 15 wait on semaphores of their own when they access the chip directly. The
  // others share HECI's 33.
  switch (RtkCurrentTask()) {
    case 5: return {40, PROCESS_HACD};
    case 11: return {35, PROCESS_CLK};
    case 15: return {36, PROCESS_MMI};
    default: return {33, PROCESS_HECI};
  }
}

u8 Write(const u8* pp_Data, u16 vp_Length) {
  const t_Requester sl_Who = RequesterOfTask();
  u8 vl_Status = 0;
  for (u8 i = 0; i < ATTEMPTS && vl_Status == 0; ++i)
    hi2c3_1SendWriteReq(sl_Who.v_Semaphore, sl_Who.v_Process, HECI_SLAVE, vp_Length, pp_Data, &vl_Status);
  return vl_Status;
}

u8 Read(u8* pp_Buffer, u16 vp_Length) {
  const t_Requester sl_Who = RequesterOfTask();
  u8 vl_Status = 0;
  // Only the read is repeated here; the register number sent before it is not sent again.
  for (u8 i = 0; i < ATTEMPTS && vl_Status == 0; ++i)
    hi2c3_0SendReadReq(sl_Who.v_Semaphore, sl_Who.v_Process, HECI_SLAVE, vp_Length, pp_Buffer, &vl_Status);
  return vl_Status;
}

// Posts the request and waits on the caller's semaphore until HECI has
// served it.
template <typename T>
void Post(u8 vp_Semaphore, u8 vp_Process, t_OperationType vp_Op, const T& vp_Req) {
  // If the message was not sent, nobody would produce the semaphore, so the wait is skipped.
  if (rtk_SendMsg(rtk_MakeIdentity(0, vp_Process), rtk_MakeIdentity(0, PROCESS_HECI), vp_Op, vp_Req))
    RtkSemConsume(vp_Semaphore);
}

void RegisterRequest(t_OperationType vp_Op, u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Buffer,
                     u8 vp_Count) {
  t_heci_Write_Req sl_Req{};
  sl_Req.p_Addr_Data = pp_Buffer;
  sl_Req.v_Addr_Register = vp_Register;
  sl_Req.v_NbData = vp_Count;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  Post(vp_Semaphore, vp_Process, vp_Op, sl_Req);
}

void EnableChipLine() { din2_2EnableInterrupt(CHIP_LINE_SOURCE); }

}  // namespace

u8 heci1_3WriteAccess(u8 vp_Register, const u8* pp_Data, u8 vp_Count) {
  const u16 vl_Length = static_cast<u16>(vp_Count + 1);
  // Register number and data must go out as one transfer, hence the joined copy: 0x5A, 0xA5 for
  // register 28 become 28, 0x5A, 0xA5. No memory returns 0, like a failed transfer.
  u8* pl_Buffer = static_cast<u8*>(RtkGetMemory(vl_Length));
  if (pl_Buffer == nullptr) return 0;
  pl_Buffer[0] = vp_Register;
  for (u8 i = 0; i < vp_Count; ++i) pl_Buffer[i + 1] = pp_Data[i];
  const u8 vl_Status = Write(pl_Buffer, vl_Length);
  RtkReleaseMemory(pl_Buffer);
  return vl_Status;
}

u8 heci1_2ReadAccess(u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  u8 vl_Status = Write(&vp_Register, 1);
  // If the register number was not accepted, the read is skipped and the buffer stays as it was.
  if (vl_Status) vl_Status = Read(pp_Buffer, vp_Count);
  return vl_Status;
}

void heci1_5ReadRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  RegisterRequest(HECI_READ_REQ, vp_Semaphore, vp_Process, vp_Register, pp_Buffer, vp_Count);
}

void heci1_6WriteRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8* pp_Buffer, u8 vp_Count) {
  RegisterRequest(HECI_WRITE_REQ, vp_Semaphore, vp_Process, vp_Register, pp_Buffer, vp_Count);
}

void heci1_9ModifyBitRegister(u8 vp_Semaphore, u8 vp_Process, u8 vp_Register, u8 vp_Mask, u8 vp_Set) {
  t_heci_Modify_Bit_Req sl_Req{};
  sl_Req.v_Register = vp_Register;
  // The mask may hold several bits; they are all set or all cleared together.
  sl_Req.v_NumBit = vp_Mask;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  sl_Req.v_SetBit = vp_Set;
  Post(vp_Semaphore, vp_Process, HECI_MODIFY_BIT_REQ, sl_Req);
}

void heci0_1EnableInterrupt(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources) {
  t_heci_Enable_Req sl_Req{};
  sl_Req.v_InterruptsToEnable = vp_Sources;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  Post(vp_Semaphore, vp_Process, HECI_ENABLE_REQ, sl_Req);
}

void heci0_2DisableInterrupt(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources) {
  t_heci_Disable_Req sl_Req{};
  sl_Req.v_InterruptsToDisable = vp_Sources;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  Post(vp_Semaphore, vp_Process, HECI_DISABLE_REQ, sl_Req);
}

void heci0_30SetInterruptFunction(u8 vp_Semaphore, u8 vp_Process, u32 vp_Sources,
                                  t_heci_InterruptFct pp_Procedure) {
  vp_Sources &= 0xFFFFFF;
  // An empty mask must leave here, since the search below would find no bit to stop at. That
  // search takes the highest source only: 0x00800100 fills slot 23 and leaves 8 alone.
  if (vp_Sources == 0 || pp_Procedure == nullptr) return;
  u8 vl_Bit = HECI_NB_SOURCES - 1;
  while (!(vp_Sources >> vl_Bit & 1)) --vl_Bit;
  // A slot can be filled once; a later procedure is reported and ignored.
  if (v_heci_InterruptTreatmentFunction[vl_Bit] != heci1_98NullProc) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SLOT_FILLED);
    return;
  }
  const u32 vl_Source = 1u << vl_Bit;
  const bool vl_Enabled = heci0_31GetInterruptStatus(vl_Source) != 0;
  // An enabled source is masked while its slot changes. Enabling it again drops a flag raised
  // meanwhile, so the new procedure starts with fresh events.
  if (vl_Enabled) heci0_2DisableInterrupt(vp_Semaphore, vp_Process, vl_Source);
  v_heci_InterruptTreatmentFunction[vl_Bit] = pp_Procedure;
  if (vl_Enabled) heci0_1EnableInterrupt(vp_Semaphore, vp_Process, vl_Source);
}

void heci0_0InitReq(u8 vp_Semaphore, u8 vp_Process) {
  u8 al_Masks[3] = {0xFF, 0xFF, 0xFF};
  heci1_6WriteRegister(vp_Semaphore, vp_Process, 15, al_Masks, 3);
  for (u8& m : v_heci_InterruptMaskRegisterCopy) m = 0xFF;
  // The line opens last, when the masks have been requested and the copy shows all sources masked.
  EnableChipLine();
}

// Its address also marks a free slot for heci0_30SetInterruptFunction.
void heci1_98NullProc() {}
