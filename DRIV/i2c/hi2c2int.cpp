// Controller operations, the status and DMA interrupt entries, and the
// polled routines of the start-up.
#include "din3gd.h"
#include "hi2c.h"
#include "hi2chw.h"
#include "hi2cint.h"

namespace {

enum : u32 { GD_DMA_ERROR = 0x3F020800 };
// DMA_TRANSMIT and DMA_RECEIVE differ in bit 0x0400 alone, so DMA_WAS_TRANSMITTING lets the
// completion interrupt recover the direction from the control word itself.
enum : u16 {
  DMA_DONE = 0x0001, DMA_ERROR = 0x0004, DMA_TX_END = 0x0008, DMA_RECEIVE = 0x0200,
  DMA_TRANSMIT = 0x0600, DMA_WAS_TRANSMITTING = 0x0400,
};
enum : u8 {
  ST_START = 0x08, ST_ADDR_W_ACK = 0x18, ST_ADDR_W_NACK = 0x20, ST_DATA_SENT = 0x28,
  ST_ADDR_R_ACK = 0x40, ST_ADDR_R_NACK = 0x48, ST_DATA_RECEIVED = 0x50,
  // This controller's code for a byte received and not acknowledged.
  ST_DATA_RECEIVED_NACK = 0x58, ST_IDLE = 0xF8,
};
enum : u8 { POLLED_CONTROL = 0x53 };
enum : u16 { WRITE_POLLS = 255, READ_POLLS = 512 };

void SetControl(u8 vp_Bits) { hi2c_Wr8(HI2C_CONTROL, static_cast<u8>(hi2c_Rd8(HI2C_CONTROL) | vp_Bits)); }
void ClearControl(u8 vp_Bits) {
  hi2c_Wr8(HI2C_CONTROL, static_cast<u8>(hi2c_Rd8(HI2C_CONTROL) & ~vp_Bits));
}

void Signal() { RtkSetEvent(v_hi2c_TaskNumber, 0); }

// DMA start with interrupts locked; the processor's interrupt-enable bits
// are cleared around the start.
void StartDma(u16 vp_Start) {
  // The lock spans the whole sequence, so no interrupt that it masks can run between stopping the
  // unit, loading address and length, and starting it.
  const u32 vl_Status = mc_rtk_save_disable_int();
  hi2c_Wr16(HI2C_DMA_CONTROL, 0);
  const u32 vl_Address = rtk_PtrToU32(pp_hi2c_Data);
  // The unit takes the address as two halves: 0x00123456 is written as 0x0012 here and 0x3456
  // below.
  hi2c_Wr16(HI2C_DMA_ADDR_HIGH, static_cast<u16>(vl_Address >> 16));
  hi2c_Wr16(HI2C_DMA_ADDR_LOW, static_cast<u16>(vl_Address));
  hi2c_Wr16(HI2C_DMA_LENGTH, v_hi2c_Length);
  const u16 vl_IntControl = hi2c_Rd16(HI2C_INT_CONTROL);
  hi2c_Wr16(HI2C_INT_CONTROL, static_cast<u16>(vl_IntControl & ~0x0003));
  hi2c_Wr16(HI2C_DMA_CONTROL, vp_Start);
  // Puts back the saved word rather than setting both bits, so an enable bit that was clear before
  // stays clear.
  hi2c_Wr16(HI2C_INT_CONTROL, vl_IntControl);
  mc_rtk_restore_int(vl_Status);
}

void PresenceAnswer(u8 vp_Result) {
  *pp_hi2c_Status = vp_Result;
  hi2c2_3GenerateStop();
  Signal();
}

void AbortTransfer() {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  hi2c_Wr16(HI2C_DMA_CONTROL, static_cast<u16>(hi2c_Rd16(HI2C_DMA_CONTROL) & ~0x0009));
  mc_rtk_restore_all_int(vl_Status);
  hi2c2_3GenerateStop();
  hi2c2_1InitController();
  hi2c2_4InitDma();
  v_hi2c_Defense = 1;
  Signal();
  *pp_hi2c_Status = 0;
}

// Polled wait for the interrupt flag, then the status check.
bool Expect(u16 vp_Polls, u8 vp_Status) {
  // Leaves the loop on the flag or after vp_Polls turns. A timeout has no result of its own; the
  // status comparison decides.
  for (u16 i = 0; i < vp_Polls && !(hi2c_Rd8(HI2C_CONTROL) & HI2C_CR_SI); ++i) hi2c_PollTurn();
  return hi2c_Rd8(HI2C_STATUS) == vp_Status;
}

bool ExpectIdle(u16 vp_Polls) {
  for (u16 i = 0; i < vp_Polls && hi2c_Rd8(HI2C_STATUS) != ST_IDLE; ++i) hi2c_PollTurn();
  return hi2c_Rd8(HI2C_STATUS) == ST_IDLE;
}

void PolledStart() {
  SetControl(HI2C_CR_STA);
  ClearControl(HI2C_CR_SI);
}

void PolledSend(u8 vp_Byte) {
  hi2c_Wr8(HI2C_DATA, vp_Byte);
  // The byte is loaded before the flag is cleared, because clearing it lets the controller go on.
  // The start bit goes too, or another start would be requested.
  ClearControl(HI2C_CR_STA | HI2C_CR_SI);
}

void PolledEnd(u16 vp_Polls) {
  hi2c2_3GenerateStop();
  // Plain reads: a hundred of them cost one poll of the clock.
  for (u16 i = 0; i < vp_Polls; ++i) {
    (void)hi2c_Rd8(HI2C_CONTROL);
    // With 255 reads this is reached at i = 99 and 199, so the clock is polled twice.
    if (i % 100 == 99) hi2c_PollTurn();
  }
  ClearControl(HI2C_CR_ENA);
  hi2c_Wr8(HI2C_CONTROL, 0);
}

}  // namespace

void hi2c2_1InitController() {
  SetControl(HI2C_CR_ENA | HI2C_CR_STO);
  ClearControl(HI2C_CR_STA | HI2C_CR_SI | HI2C_CR_AA);
}

void hi2c2_2GenerateStart() {
  SetControl(HI2C_CR_STA);
  ClearControl(HI2C_CR_SI);
}

void hi2c2_3GenerateStop() {
  SetControl(HI2C_CR_STO);
  ClearControl(HI2C_CR_SI);
}

void hi2c2_4InitDma() { hi2c_Wr16(HI2C_DMA_CONTROL, 0); }

// Each status advances the transfer by one step: start sends the address, and an acknowledged
// address either answers a presence test or hands the data to the DMA. Cases that break out of the
// switch reach the abort at the end.
void hi2c2_7InterruptTreatment() {
  switch (hi2c_Rd8(HI2C_STATUS)) {
    case ST_START:
      // The direction occupies the low bit of the address byte: slave 0x50 goes out as 0x51 for a
      // read.
      hi2c_Wr8(HI2C_DATA, static_cast<u8>(v_hi2c_Slave | v_hi2c_Direction));
      ClearControl(HI2C_CR_STA);
      ClearControl(HI2C_CR_SI);
      return;
    case ST_ADDR_W_ACK:
      if (v_hi2c_TestSlave) {
        PresenceAnswer(1);
        return;
      }
      StartDma(DMA_TRANSMIT);
      // Cleared only once the DMA is armed, so the unit is ready when the controller moves on.
      ClearControl(HI2C_CR_SI);
      return;
    case ST_ADDR_R_ACK:
      if (v_hi2c_TestSlave) {
        PresenceAnswer(1);
        return;
      }
      // Acknowledge is chosen once for the whole read: a length of 1 refuses its only byte, while
      // a length of 3 acknowledges all three.
      if (v_hi2c_Length == 1) {
        ClearControl(HI2C_CR_AA);
      } else {
        SetControl(HI2C_CR_AA);
      }
      StartDma(DMA_RECEIVE);
      ClearControl(HI2C_CR_SI);
      return;
    case ST_ADDR_W_NACK:
    case ST_ADDR_R_NACK:
      // For a presence test a refusal is a valid answer, so it reports 0 and skips the abort.
      if (v_hi2c_TestSlave) {
        PresenceAnswer(0);
        return;
      }
      break;
    case ST_DATA_SENT:
    case ST_DATA_RECEIVED:
    case ST_IDLE:
      return;
    default:
      break;
  }
  // An unexpected status outside a transfer is ignored; there is no client to release.
  if (v_hi2c_TransfertInProgress) AbortTransfer();
}

void hi2c2_8DmaInterruptTreatment() {
  const u16 vl_Status = hi2c_Rd16(HI2C_DMA_CONTROL);
  if (vl_Status & DMA_ERROR) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DMA_ERROR);
    return;
  }
  // A transmission needs both end bits: 0x0401 returns and waits, 0x0409 is over. A reception
  // needs DMA_DONE alone.
  const bool vl_Over = (vl_Status & DMA_WAS_TRANSMITTING)
                           ? (vl_Status & (DMA_DONE | DMA_TX_END)) == (DMA_DONE | DMA_TX_END)
                           : (vl_Status & DMA_DONE) != 0;
  if (!vl_Over) return;
  hi2c_Wr16(HI2C_DMA_CONTROL, 0);
  Signal();
}

u8 hi2c2_11WriteByPolling(u8 vp_Slave, u8 vp_Length, const u8* pp_Data) {
  hi2c_Wr8(HI2C_CONTROL, POLLED_CONTROL);
  PolledStart();
  bool vl_Ok = Expect(WRITE_POLLS, ST_START);
  if (vl_Ok) {
    PolledSend(vp_Slave);
    vl_Ok = Expect(WRITE_POLLS, ST_ADDR_W_ACK);
  }
  // The first refused byte ends the loop. A length of 0 sends only the address and succeeds if it
  // is acknowledged.
  for (u8 i = 0; vl_Ok && i < vp_Length; ++i) {
    PolledSend(pp_Data[i]);
    vl_Ok = Expect(WRITE_POLLS, ST_DATA_SENT);
  }
  PolledEnd(WRITE_POLLS);
  return vl_Ok ? 1 : 0;
}

u8 hi2c2_12ReadByPolling(u8 vp_Slave, u8 vp_Register, u8* pp_Out) {
  hi2c_Wr8(HI2C_CONTROL, POLLED_CONTROL);
  PolledStart();
  bool vl_Ok = Expect(READ_POLLS, ST_START);
  if (vl_Ok) {
    PolledSend(vp_Slave);
    vl_Ok = Expect(READ_POLLS, ST_ADDR_W_ACK);
  }
  if (vl_Ok) {
    PolledSend(vp_Register);
    vl_Ok = Expect(READ_POLLS, ST_DATA_SENT);
  }
  if (vl_Ok) {
    // The register number is closed with a full stop, and the bus must be idle before the second
    // start opens the read.
    hi2c2_3GenerateStop();
    vl_Ok = ExpectIdle(READ_POLLS);
  }
  if (vl_Ok) {
    PolledStart();
    vl_Ok = Expect(READ_POLLS, ST_START);
  }
  if (vl_Ok) {
    PolledSend(static_cast<u8>(vp_Slave | 1));
    vl_Ok = Expect(READ_POLLS, ST_ADDR_R_ACK);
  }
  if (vl_Ok) {
    // One byte is wanted, so acknowledge is off before the flag is cleared; hence the NACK status
    // below counts as success.
    ClearControl(HI2C_CR_SI | HI2C_CR_AA);
    vl_Ok = Expect(READ_POLLS, ST_DATA_RECEIVED_NACK);
    *pp_Out = hi2c_Rd8(HI2C_DATA);
  }
  hi2c2_3GenerateStop();
  // Only a bounded wait for the stop to finish before the controller is disabled; its result does
  // not change vl_Ok.
  ExpectIdle(READ_POLLS);
  ClearControl(HI2C_CR_ENA);
  hi2c_Wr8(HI2C_CONTROL, 0);
  return vl_Ok ? 1 : 0;
}
