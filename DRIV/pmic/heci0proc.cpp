// The HECI process: register requests, interrupt masks and the dispatch
// of the chip's interrupt sources.
#include "din3gd.h"
#include "heci.h"

// Serves one message or event at a time through s_heci_Idle. A request handler does its I2C
// transfers, reports a failure and then produces the requester's semaphore, so the caller is
// released either way but gets no status. The chip's interrupt arrives as an event: the flags are
// read, masked ones dropped and the rest dispatched. This copy of the chip's masks, where a set
// bit means masked, decides what is dispatched and answers status queries without a bus access.
u8 v_heci_InterruptMaskRegisterCopy[3] = {0xFF, 0xFF, 0xFF};
u8 v_heci_OwnTaskNbr;

namespace {

enum : u32 {
  GD_WRITE = 0x2E010000, GD_READ = 0x2E010100, GD_EVENT_READ = 0x2E010400,
  GD_EVENT_OTHER = 0x2E010401, GD_ENABLE_READ = 0x2E010700, GD_ENABLE_WRITE = 0x2E010701,
  GD_DISABLE_WRITE = 0x2E010800, GD_MODIFY_READ = 0x2E010A00, GD_MODIFY_WRITE = 0x2E010A01,
  GD_UNKNOWN = 0x2E016300,
};
// Both name the first of three consecutive registers, one byte for 8 sources.
enum : u8 { REG_FLAGS = 0, REG_MASKS = 15 };

template <typename T>
const T* Body(t_RtkObject* pp_Object) {
  // The cast is unchecked: the table entry that selects a handler must match the structure the
  // sender used.
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}

// Silences only failed plain reads and writes; the bit change and mask handlers report regardless.
bool FactoryTestStart() { return s_din_InitStatus[0] & 0x02; }

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

u8 WriteMasks() {
  return heci1_3WriteAccess(REG_MASKS, v_heci_InterruptMaskRegisterCopy, 3);
}

void DropMasked(u8* pp_Flags) {
  for (u8 i = 0; i < 3; ++i) pp_Flags[i] = static_cast<u8>(pp_Flags[i] & ~v_heci_InterruptMaskRegisterCopy[i]);
}

const t_OperationDescriptor* heci0_10WriteReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_heci_Write_Req>(pp_Object);
  if (!heci1_3WriteAccess(pl_Req->v_Addr_Register, pl_Req->p_Addr_Data, pl_Req->v_NbData) &&
      !FactoryTestStart())
    Report(GD_WRITE);
  // This comes last because the data belongs to the caller, who may drop it once released.
  RtkSemProduce(pl_Req->v_SemaphoreId);
  return nullptr;
}

const t_OperationDescriptor* heci0_11ReadReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_heci_Read_Req>(pp_Object);
  if (!heci1_2ReadAccess(pl_Req->v_Addr_Register, pl_Req->p_Addr_Data, pl_Req->v_NbData) &&
      !FactoryTestStart())
    Report(GD_READ);
  RtkSemProduce(pl_Req->v_SemaphoreId);
  return nullptr;
}

const t_OperationDescriptor* heci0_12ModifyBitReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_heci_Modify_Bit_Req>(pp_Object);
  u8 vl_Value = 0;
  // Read and write happen within one message, so no other request to HECI slips in between. With
  // 0x41 in the register, setting 0x02 gives 0x43. A failed read skips the write.
  if (!heci1_2ReadAccess(pl_Req->v_Register, &vl_Value, 1)) {
    Report(GD_MODIFY_READ);
  } else {
    if (pl_Req->v_SetBit == 1) {
      vl_Value = static_cast<u8>(vl_Value | pl_Req->v_NumBit);
    } else {
      vl_Value = static_cast<u8>(vl_Value & ~pl_Req->v_NumBit);
    }
    if (!heci1_3WriteAccess(pl_Req->v_Register, &vl_Value, 1)) Report(GD_MODIFY_WRITE);
  }
  RtkSemProduce(pl_Req->v_SemaphoreId);
  return nullptr;
}

const t_OperationDescriptor* heci0_13DisableReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_heci_Disable_Req>(pp_Object);
  for (u8 i = 0; i < 3; ++i)
    v_heci_InterruptMaskRegisterCopy[i] =
        static_cast<u8>(v_heci_InterruptMaskRegisterCopy[i] | (pl_Req->v_InterruptsToDisable >> (8 * i)));
  if (!WriteMasks()) Report(GD_DISABLE_WRITE);
  RtkSemProduce(pl_Req->v_SemaphoreId);
  return nullptr;
}

const t_OperationDescriptor* heci0_14EnableReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_heci_Enable_Req>(pp_Object);
  u8 al_Flags[3] = {0, 0, 0};
  // The flags are read before the masks open, so that a flag raised while its source was masked
  // can be told apart and dropped.
  if (!heci1_2ReadAccess(REG_FLAGS, al_Flags, 3)) {
    Report(GD_ENABLE_READ);
    // Nothing was read: nothing to dispatch.
    al_Flags[0] = al_Flags[1] = al_Flags[2] = 0;
  }
  for (u8 i = 0; i < 3; ++i) {
    const u8 vl_Enabled = static_cast<u8>(pl_Req->v_InterruptsToEnable >> (8 * i));
    v_heci_InterruptMaskRegisterCopy[i] = static_cast<u8>(v_heci_InterruptMaskRegisterCopy[i] & ~vl_Enabled);
    // Enabling source 8 while 14 is enabled: the mask byte goes from 0xBF to 0xBE, and flags 0x41
    // shrink to 0x40. Only 14 is dispatched.
    al_Flags[i] = static_cast<u8>(al_Flags[i] & ~v_heci_InterruptMaskRegisterCopy[i] & ~vl_Enabled);
  }
  if (!WriteMasks()) Report(GD_ENABLE_WRITE);
  DropMasked(al_Flags);
  heci0_7CallInterruptTreatmentFunction(al_Flags);
  RtkSemProduce(pl_Req->v_SemaphoreId);
  return nullptr;
}

const t_OperationDescriptor* heci0_15ChipInterrupt(t_RtkObject* pp_Object) {
  if (!(pp_Object->u_ReceivedObj.v_UserEvent & 1)) {
    Report(GD_EVENT_OTHER);
    return nullptr;
  }
  u8 al_Flags[3] = {0, 0, 0};
  if (!heci1_2ReadAccess(REG_FLAGS, al_Flags, 3)) {
    Report(GD_EVENT_READ);
    return nullptr;
  }
  DropMasked(al_Flags);
  heci0_7CallInterruptTreatmentFunction(al_Flags);
  return nullptr;
}

const t_OperationDescriptor* heci0_16Unknown(t_RtkObject*) {
  // The layout of an unknown message is not known either, so no semaphore is produced.
  Report(GD_UNKNOWN);
  return nullptr;
}

}  // namespace

const t_OperationDescriptor s_heci_Idle[] = {
    {{heci0_10WriteReq}, nullptr, HECI_WRITE_REQ},
    {{heci0_11ReadReq}, nullptr, HECI_READ_REQ},
    {{heci0_14EnableReq}, nullptr, HECI_ENABLE_REQ},
    {{heci0_13DisableReq}, nullptr, HECI_DISABLE_REQ},
    {{heci0_12ModifyBitReq}, nullptr, HECI_MODIFY_BIT_REQ},
    {{heci0_15ChipInterrupt}, nullptr, RTK_OP_USER_EVENT},
    {{heci0_16Unknown}, nullptr, RTK_OP_DEFAULT},
};

void heci0_7CallInterruptTreatmentFunction(const u8* pp_Flags) {
  const u32 vl_Flags = static_cast<u32>(pp_Flags[0]) | static_cast<u32>(pp_Flags[1]) << 8 |
                       static_cast<u32>(pp_Flags[2]) << 16;
  // Procedures run in HECI's own task; one that waited for a HECI request would block the process
  // that has to serve it. Empty slots hold heci1_98NullProc, so no null test is needed.
  for (u8 vl_Bit = 0; vl_Bit < HECI_NB_SOURCES; ++vl_Bit)
    if (vl_Flags >> vl_Bit & 1) v_heci_InterruptTreatmentFunction[vl_Bit]();
}

u32 heci0_31GetInterruptStatus(u32 vp_Sources) {
  const u32 vl_Masks = static_cast<u32>(v_heci_InterruptMaskRegisterCopy[0]) |
                       static_cast<u32>(v_heci_InterruptMaskRegisterCopy[1]) << 8 |
                       static_cast<u32>(v_heci_InterruptMaskRegisterCopy[2]) << 16;
  // Mask bytes 0xFF, 0xBE, 0xFF leave 0x004100, sources 8 and 14. Bits above 23 are cut off.
  return vp_Sources & ~vl_Masks & 0xFFFFFF;
}

// The flag read has to wait for the bus, so the interrupt only wakes the task that does it.
void heci0_29InterruptFct() { RtkSetEvent(v_heci_OwnTaskNbr, 0); }
