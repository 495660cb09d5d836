// T=0 command exchange: header, procedure bytes, data and status words.
#include "hsmcint.h"
#include "rtkpool.h"

namespace {

// Runs one T=0 command from header to status words. hsmc4_01SendHeaderCommand sizes the answer
// buffer and sends five header bytes after a pause; from then on each procedure byte read by
// hsmc4_11ACKReceived decides whether data are received, sent whole or singly, or a status
// follows. The callbacks share the length and pointer globals, and each one arms the next transfer
// or ends the exchange.
enum : u8 { NULL_DIRECT = 0x60, NULL_INVERSE = 0xF9 };

u8 Logical(u8 vp_Byte) { return v_hsmc_DirectConvention ? vp_Byte : a_hsmc_InvertConv[vp_Byte]; }
bool IsSW1(u8 vp_Value) { return (vp_Value >> 4) == 6 || (vp_Value >> 4) == 9; }

void ReceiveOne(u8* pp_At, t_dsmc_Callback pp_Next) {
  p_dsmc_CallbackAddr = pp_Next;
  dsmc1_13RecvData(1, pp_At);
}

}  // namespace

u8 hsmc_CurrentInstruction() {
  // The phase is tested first because p_hsmc_AuxiliaryPtr points into other buffers during
  // activation and negotiation.
  return v_hsmc_CurrentPhase == HSMC_PHASE_COMMAND && p_hsmc_ReceivedMessage ? p_hsmc_AuxiliaryPtr[1] : 0;
}

void hsmc4_02SendDelayed(u16 vp_Count, u8* pp_Data, t_dsmc_Callback pp_Next) {
  // Interrupts stay off so that hsmc1_17SendDelayedData cannot run with only some of the three
  // values replaced.
  const u32 s = mc_rtk_save_disable_all_int();
  v_hsmc_LengthToTransmitDelayed = vp_Count;
  p_hsmc_DataToTransmitDelayed = pp_Data;
  p_FunctionPointer = pp_Next;
  dsmc1_17ArmDelayedTransmission(v_hsmc_6ETU_LengthInTimerSteps);
  mc_rtk_restore_all_int(s);
}

void hsmc1_17SendDelayedData() {
  p_dsmc_CallbackAddr = p_FunctionPointer;
  dsmc1_12SendData(v_hsmc_LengthToTransmitDelayed, p_hsmc_DataToTransmitDelayed);
}

void hsmc4_01SendHeaderCommand() {
  u8* c = p_hsmc_AuxiliaryPtr;
  // Read before the bytes are converted in place below.
  v_hsmc_P3Parameter = c[4];
  if (v_hsmc_Direction == 0) {
    // On a read, P3 = 0 asks for 256 bytes, so the buffer becomes 258 with the status words.
    v_hsmc_LengthToReceive = v_hsmc_P3Parameter ? v_hsmc_P3Parameter : 256;
    v_hsmc_LengthToTransmit = 0;
  } else {
    v_hsmc_LengthToReceive = 0;
    v_hsmc_LengthToTransmit = v_hsmc_P3Parameter;
  }
  hsmc_Release(&p_hsmc_ReceptionBuffer);
  p_hsmc_ReceptionBuffer = static_cast<u8*>(RtkGetMemory(static_cast<u16>(v_hsmc_LengthToReceive + 2)));
  if (!p_hsmc_ReceptionBuffer) {
    dsmc1_7EndExchange(DSMC_CAUSE_FROM_STATUS);
    return;
  }
  if (!v_hsmc_DirectConvention) {
    // Data begin at offset 8, so a P3 of 8 converts 16 bytes; a read has just the header.
    hsmc_Convert(c, v_hsmc_Direction ? static_cast<u16>(v_hsmc_P3Parameter + HSMC_DATA_OFFSET) : 5);
  }
  v_hsmc_FirstDataSent = 0;
  p_hsmc_DataToTransmit = c + HSMC_DATA_OFFSET;
  hsmc4_02SendDelayed(5, c, hsmc4_10HeaderSent);
}

// ---- In interrupt context --------------------------------------------------------

void hsmc4_10HeaderSent() { ReceiveOne(p_hsmc_ReceptionBuffer, hsmc4_11ACKReceived); }

void hsmc4_11ACKReceived() {
  u8* buf = p_hsmc_ReceptionBuffer;
  const u8 b = buf[0];
  const u8 ins = p_hsmc_AuxiliaryPtr[1];
  if (b == NULL_DIRECT || b == NULL_INVERSE) {
    ReceiveOne(buf, hsmc4_11ACKReceived);
    return;
  }
  if (v_hsmc_Direction == 0 && b == ins) {
    p_dsmc_CallbackAddr = hsmc4_13SW1Received;
    // Data and SW1 together, starting over the procedure byte: for 9 bytes it receives 10, with
    // SW1 at buf[9].
    dsmc1_13RecvData(static_cast<u16>(v_hsmc_LengthToReceive + 1), buf);
    return;
  }
  if (v_hsmc_Direction == 1) {
    const bool one = (b & 0xFE) == ((ins ^ 0xFF) & 0xFE);
    // Bit 0 is ignored. In direct convention, instruction 0xA4 is answered by 0xA4 or 0xA5 for all
    // remaining data and by 0x5B or 0x5A for a single byte.
    const bool all = (b & 0xFE) == (ins & 0xFE);
    if (one || all) {
      v_hsmc_FirstDataSent = 1;
      if (v_hsmc_LengthToTransmit == 0) {
        ReceiveOne(buf + v_hsmc_LengthToReceive, hsmc4_13SW1Received);
      } else if (one) {
        hsmc4_02SendDelayed(1, p_hsmc_DataToTransmit, hsmc4_15OneDataProcessed);
      } else {
        hsmc4_02SendDelayed(v_hsmc_LengthToTransmit, p_hsmc_DataToTransmit, hsmc4_12DataProcessed);
      }
      return;
    }
  }
  if (!IsSW1(Logical(b))) {
    dsmc1_7EndExchange(DSMC_CAUSE_PROCEDURE);
    return;
  }
  // A status came instead of data, so hsmc2_06SendAnswerCnf must look for it at the start of the
  // buffer.
  v_hsmc_LengthToReceive = 0;
  ReceiveOne(buf + 1, hsmc4_14SW2Received);
}

void hsmc4_12DataProcessed() {
  v_hsmc_LengthToTransmit = 0;
  ReceiveOne(p_hsmc_ReceptionBuffer + v_hsmc_LengthToReceive, hsmc4_13SW1Received);
}

void hsmc4_15OneDataProcessed() {
  ++p_hsmc_DataToTransmit;
  --v_hsmc_LengthToTransmit;
  // While data remain, the card sends another procedure byte; after the last one, SW1 follows.
  ReceiveOne(p_hsmc_ReceptionBuffer, v_hsmc_LengthToTransmit ? hsmc4_11ACKReceived : hsmc4_13SW1Received);
}

void hsmc4_13SW1Received() {
  u8* at = p_hsmc_ReceptionBuffer + v_hsmc_LengthToReceive;
  const u8 v = Logical(*at);
  // Tested before IsSW1, which would take 0x60 for a status byte.
  if (v == NULL_DIRECT) {
    ReceiveOne(at, hsmc4_13SW1Received);
  } else if (IsSW1(v)) {
    ReceiveOne(at + 1, hsmc4_14SW2Received);
  } else {
    dsmc1_7EndExchange(DSMC_CAUSE_PROCEDURE);
  }
}

void hsmc4_14SW2Received() { dsmc1_7EndExchange(DSMC_CAUSE_DONE); }
