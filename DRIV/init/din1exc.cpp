// Illegal exceptions: the record of the exception and its report; the
// empty procedure of unused handler slots.
#include "din2ctl.h"
#include "din3gd.h"
#include "din5reg.h"
#include "rtke.h"

// Turns an illegal exception into a record and reports it through General Defense. Both entry
// points set the previous-mode LR and then share RecordException, which works on the single static
// record s_din1_Exception.
t_din1_Exception s_din1_Exception;
t_din1_Exception a_din_IllegalException[10];
u32 v_din_NbIllegalException;
u32 IllegalLrBuffer[10];
u8 IllegalLrBufferIndex;
bool IllegalLrBuffer_full;
t_din_StructureError s_din_StructureError;

void din0_5NullProcedure() {}

namespace {
void RecordException(u32 vp_Mode, u32 vp_Lr) {
  t_din1_Exception& s = s_din1_Exception;
  s.IER = din5_Rd16(DIN_REG_ICU_ENABLE);
  s.PIR = din5_Rd16(DIN_REG_ICU_PENDING_CLEAR);
  s.ICR = din5_Rd16(DIN_REG_ICU_TYPE);
  s.IMR = din5_Rd8(DIN_REG_ICU_LEVEL);
  s.IID_FIQ = din5_Rd8(DIN_REG_ICU_FIQ_SOURCE);
  s.IID_IRQ = din5_Rd8(DIN_REG_ICU_IRQ_SOURCE);
  // The enable register must be read before this call, which clears all sixteen enable bits.
  din2_11DisableInterrupt(0xFFFF);
  s.LR = vp_Lr;
  // Keeps the first ten addresses and then stops, whereas a_din_IllegalException below wraps round
  // and holds the latest ten.
  if (!IllegalLrBuffer_full) {
    IllegalLrBuffer[IllegalLrBufferIndex] = vp_Lr;
    if (++IllegalLrBufferIndex >= 10) IllegalLrBuffer_full = true;
  }
  s.CPSR = 0xC0u | vp_Mode;
  s.SPSR = 0x1F;
  volatile u8 vl_Here = 0;
  // The address of a local variable serves as the stack pointer value.
  s.SP = rtk_PtrToU32(const_cast<u8*>(&vl_Here));
  s.SSP = s.SP;
  s.SLR = 0;
  a_din_IllegalException[v_din_NbIllegalException % 10] = s;
  ++v_din_NbIllegalException;
  s_din_StructureError.v_Length = DIN_EXCEPTION_RECORD_SIZE;
  din1_EncodeException(&s, s_din_StructureError.a_BufferError);
  v_din_IllegalExceptionInfo = vp_Lr;
  // The mode ends up in the code: an abort with mode 0x17 reports 0x3D010017.
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3D010000u + (s.CPSR & 0x1F));
}
}  // namespace

void din1_0IllegalException(u32 vp_Mode, u32 vp_Lr) {
  s_din1_Exception.LRFromPreviousMode = 0;
  RecordException(vp_Mode & 0x1F, vp_Lr);
}

void din1_0bisIllegalExceptionPrefetchAbort(u32 vp_Lr) {
  din2_11DisableInterrupt(0xFFFF);
  s_din1_Exception.LRFromPreviousMode = vp_Lr;
  RecordException(0x17, vp_Lr);
}

// Writes 72 bytes: 15 words up to offset 59, three 16-bit registers up to 65, three single bytes
// and three zeros. pp_Out must have room for them.
void din1_EncodeException(const t_din1_Exception* pp_E, u8* pp_Out) {
  const u32 al_Words[15] = {pp_E->r0, pp_E->r1, pp_E->r2, pp_E->r3, pp_E->r4,  pp_E->r5,  pp_E->r6, pp_E->r7,
                            pp_E->CPSR, pp_E->SPSR, pp_E->LR, pp_E->SP, pp_E->SLR, pp_E->SSP,
                            pp_E->LRFromPreviousMode};
  for (int i = 0; i < 15; ++i) rtk_PutBe32(pp_Out + 4 * i, al_Words[i]);
  rtk_PutBe16(pp_Out + 60, pp_E->IER);
  rtk_PutBe16(pp_Out + 62, pp_E->PIR);
  rtk_PutBe16(pp_Out + 64, pp_E->ICR);
  pp_Out[66] = pp_E->IMR;
  pp_Out[67] = pp_E->IID_FIQ;
  pp_Out[68] = pp_E->IID_IRQ;
  pp_Out[69] = pp_Out[70] = pp_Out[71] = 0;
}
