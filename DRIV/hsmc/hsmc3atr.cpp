// Activation, answer to reset and speed negotiation.
#include "din3gd.h"
#include "hsmcint.h"
#include "rtkpool.h"

namespace {

// Brings the card up, collects its answer to reset and agrees on a speed. hsmc3_01ActivateCard
// arms reception of the first two bytes; from there callbacks in interrupt context chain from one
// group of bytes to the next, using p_hsmc_ReceptionBuffer with its length in byte 0, until
// dsmc1_7EndExchange hands over to the task. hsmc3_02ATRParser then checks the whole answer and
// says whether hsmc3_03SendPPSRequest must follow. The reply to that request is collected by a
// second callback chain and judged by hsmc3_04PPSParser. Bytes stay in line form until a parser
// converts them.
enum : u8 { TS_DIRECT = 0x3B, TS_INVERSE = 0x03 };
enum : u16 { ST_TS = 0x0040 };
enum : u8 { CTL_ACTIVATE_3V = 0x1D, CTL_ACTIVATE_1V8 = 0x1C };

u8 Logical(u8 vp_Byte) { return v_hsmc_DirectConvention ? vp_Byte : a_hsmc_InvertConv[vp_Byte]; }

// Receives the next bytes of the answer to reset behind those already
// held; an answer longer than the buffer ends as a bad answer to reset.
void ReceiveAtr(u8 vp_Count, t_dsmc_Callback pp_Next) {
  // Byte 0 counts the bytes held behind it, so a total of HSMC_ATR_MAX still fits the buffer's
  // last index.
  if (p_hsmc_ReceptionBuffer[0] + vp_Count > HSMC_ATR_MAX) {
    dsmc1_7EndExchange(DSMC_CAUSE_BAD_TS);
    return;
  }
  // The callback adds this to the length and pointer once the bytes have arrived.
  v_hsmc_ExpectedNbrOfByte = vp_Count;
  p_dsmc_CallbackAddr = pp_Next;
  dsmc1_13RecvData(vp_Count, p_hsmc_AuxiliaryPtr);
}

// The historical bytes and the check byte, when there are any.
void ReceiveHistorical() {
  // T0 was already converted in hsmc3_10ATRHeader. Its low nibble gives the historical bytes: a
  // nibble of 11 with a check byte makes 12.
  const u8 k = static_cast<u8>((p_hsmc_ReceptionBuffer[2] & 0x0F) + (v_hsmc_PresenceTCK ? 1 : 0));
  if (k == 0) {
    dsmc1_7EndExchange(DSMC_CAUSE_DONE);
    return;
  }
  ReceiveAtr(k, hsmc3_13EndATR);
}

}  // namespace

bool hsmc3_01ActivateCard() {
  hsmc_Release(&p_hsmc_ReceptionBuffer);
  p_hsmc_ReceptionBuffer = static_cast<u8*>(RtkGetMemory(HSMC_ATR_BUFFER));
  if (!p_hsmc_ReceptionBuffer) return false;
  p_hsmc_ReceptionBuffer[0] = 0;
  // Direct convention holds until the first byte of the answer says otherwise.
  v_hsmc_DirectConvention = 1;
  v_hsmc_CurrentPhase = HSMC_PHASE_ATR;
  // Without a card the user gets an error indication and the caller gets false, with the buffer
  // freed and the phase back at none.
  if (dsmc1_8GetPresenceLineState() != 2) {
    hsmc2_15DeactivateCard();
    hsmc2_08SendErrorInd(HSMC_ERR_NO_CARD);
    hsmc_Release(&p_hsmc_ReceptionBuffer);
    v_hsmc_CurrentPhase = HSMC_PHASE_NONE;
    return false;
  }
  dsmc1_24SetSleepVeto(true);
  dsmc1_3WriteInterfaceControl(DSMC_CHIP_SIM_STATUS);
  if (v_hsmc_CurrentVoltage == HSMC_VOLT_1V8) {
    v_dsmc_InterfaceControl = CTL_ACTIVATE_1V8;
  } else if (v_hsmc_CurrentVoltage == HSMC_VOLT_3V) {
    v_dsmc_InterfaceControl = CTL_ACTIVATE_3V;
  } else {
    hsmc_Report(DIN_GD_BLOCKING, 0x39030100);
    return false;
  }
  dsmc1_23PrepareActivation();
  // Reception is armed before the chip is told to activate, since the card may answer straight
  // afterwards. Data start at index 1, leaving byte 0 for the length.
  p_dsmc_CallbackAddr = hsmc3_10ATRHeader;
  dsmc1_13RecvData(2, p_hsmc_ReceptionBuffer + 1);
  dsmc1_3WriteInterfaceControl(DSMC_CHIP_SIM_CONTROL);
  return true;
}

// ---- Answer to reset, in interrupt context -----------------------------------

void hsmc3_10ATRHeader() {
  u8* b = p_hsmc_ReceptionBuffer;
  b[0] = 2;
  p_hsmc_AuxiliaryPtr = b + 3;
  v_hsmc_PresenceTCK = 0;
  // 0x03 is how the inverse convention's 0x3F looks when read as direct: bits reversed give 0xFC,
  // inverted 0x03.
  if (!(dsmc1_21ReadStatus() & ST_TS) || (b[1] != TS_DIRECT && b[1] != TS_INVERSE)) {
    dsmc1_7EndExchange(DSMC_CAUSE_BAD_TS);
    return;
  }
  if (b[1] == TS_INVERSE) {
    v_hsmc_DirectConvention = 0;
    // Only T0 is converted here, because its nibbles are needed at once. The parser converts from
    // index 3 on, so T0 is not converted twice.
    b[2] = a_hsmc_InvertConv[b[2]];
  }
  const u8 n = a_hsmc_RetrieveLength[b[2] >> 4];
  if (n == 0) {
    ReceiveHistorical();
    return;
  }
  // T0 stands in for the first indicator byte: its bit 7 likewise announces a TD byte at the end
  // of the next group.
  v_hsmc_TDi = b[2];
  ReceiveAtr(n, hsmc3_11ATRBody);
}

void hsmc3_11ATRBody() {
  p_hsmc_ReceptionBuffer[0] = static_cast<u8>(p_hsmc_ReceptionBuffer[0] + v_hsmc_ExpectedNbrOfByte);
  p_hsmc_AuxiliaryPtr += v_hsmc_ExpectedNbrOfByte;
  if (v_hsmc_TDi & 0x80) {
    // TD comes last in its group, so it sits just before the advanced pointer.
    const u8 td = Logical(p_hsmc_AuxiliaryPtr[-1]);
    v_hsmc_TDi = td;
    // Gathers the protocol numbers. Any value other than 0 means that a check byte ends the
    // answer.
    v_hsmc_PresenceTCK = static_cast<u8>(v_hsmc_PresenceTCK | (td & 0x0F));
    const u8 n = a_hsmc_RetrieveLength[td >> 4];
    if (n != 0) {
      ReceiveAtr(n, hsmc3_11ATRBody);
      return;
    }
  }
  ReceiveHistorical();
}

void hsmc3_13EndATR() {
  p_hsmc_ReceptionBuffer[0] = static_cast<u8>(p_hsmc_ReceptionBuffer[0] + v_hsmc_ExpectedNbrOfByte);
  dsmc1_7EndExchange(DSMC_CAUSE_DONE);
}

// ---- Answer-to-reset check, in task context ------------------------------------

u8 hsmc3_02ATRParser() {
  u8* b = p_hsmc_ReceptionBuffer;
  const u8 count = b[0] <= HSMC_ATR_MAX ? b[0] : static_cast<u8>(HSMC_ATR_MAX);
  v_hsmc_AvailableProtocol = 0;
  v_hsmc_ATRInfo = t_hsmc_ATRInfo{0x11, 0x11, 0, 0, 3};
  if (count < 2) return HSMC_ATR_REJECTED;
  // With a length of 10, this converts the 8 bytes at indices 3 to 10.
  if (!v_hsmc_DirectConvention) hsmc_Convert(b + 3, static_cast<u16>(count - 2));
  const u8 t0 = b[2];
  u16 pos = 3;
  const u16 end = static_cast<u16>(count + 1);
  auto take = [&](u8& v) {
    if (pos >= end) return false;
    v = b[pos++];
    return true;
  };
  bool negotiate = false;
  u8 v = 0;
  if (t0 & 0x10) {
    if (!take(v)) return HSMC_ATR_REJECTED;
    v_hsmc_ATRInfo.FD = v;
    // 0x11 and 0x01 already match the starting speed; a value such as 0x94 calls for negotiation.
    negotiate = v != 0x11 && v != 0x01;
  }
  if (t0 & 0x20) {
    if (!take(v) || v != 0) return HSMC_ATR_REJECTED;
  }
  if (t0 & 0x40) {
    if (!take(v)) return HSMC_ATR_REJECTED;
    v_hsmc_ATRInfo.N = v;
    if (v != 0 && v != 255) return HSMC_ATR_REJECTED;
  }
  if (!(t0 & 0x80)) {
    v_hsmc_AvailableProtocol = 1;
    return negotiate ? HSMC_ATR_NEGOTIATE : HSMC_ATR_ACCEPTED;
  }
  u8 td = 0;
  if (!take(td)) return HSMC_ATR_REJECTED;
  for (bool first = true;; first = false) {
    // One bit for each protocol named: a TD of 0x81 sets bit 1.
    v_hsmc_AvailableProtocol = static_cast<u16>(v_hsmc_AvailableProtocol | 1u << (td & 0x0F));
    if ((td & 0x10) && !take(v)) return HSMC_ATR_REJECTED;
    if ((td & 0x20) && !take(v)) return HSMC_ATR_REJECTED;
    if (td & 0x40) {
      if (!take(v)) return HSMC_ATR_REJECTED;
      // A waiting integer of 0 is reserved: the waiting time stays bounded.
      if (first && v != 0) dsmc1_22SetWaitingTime(v);
    }
    if (!(td & 0x80)) break;
    if (!take(td)) return HSMC_ATR_REJECTED;
  }
  // A check byte exists only when a protocol other than T=0 was named. The XOR from T0 through the
  // check byte must then be 0; the first byte is left out.
  if (v_hsmc_AvailableProtocol & ~1u) {
    u8 x = 0;
    for (u16 i = 2; i < end; ++i) x = static_cast<u8>(x ^ b[i]);
    if (x != 0) return HSMC_ATR_REJECTED;
  }
  return negotiate ? HSMC_ATR_NEGOTIATE : HSMC_ATR_ACCEPTED;
}

// ---- Speed negotiation ---------------------------------------------------------------

void hsmc3_03SendPPSRequest() {
  v_hsmc_CurrentPhase = HSMC_PHASE_PPS;
  const u8 fd = v_hsmc_ATRInfo.FD;
  u8 requested = 0x11;
  // Offers from 0x94 to 0x9F are all requested as 0x94, 0x93 stays as it is, and the rest fall
  // back to 0x11.
  if ((fd >> 4) == 9 && fd >= 0x93) requested = fd == 0x93 ? 0x93 : 0x94;
  v_hsmc_ATRInfo.FDUsed = requested;
  hsmc_Release(&p_hsmc_PPSBlock);
  u8* p = static_cast<u8*>(RtkGetMemory(HSMC_PPS_BLOCK));
  if (!p) {
    dsmc1_7EndExchange(DSMC_CAUSE_FROM_STATUS);
    return;
  }
  p_hsmc_PPSBlock = p;
  p_hsmc_AuxiliaryPtr = p;
  u8 n;
  p[0] = 0xFF;
  if (requested != 0x11 && v_hsmc_PPSControl != 1) {
    p[1] = 0x10;
    p[2] = requested;
    // The check byte makes the XOR of the block 0: 0xFF ^ 0x10 = 0xEF, and with 0x94 it becomes
    // 0x7B.
    p[3] = static_cast<u8>(requested ^ 0xEF);
    p[4] = p[5] = 0;
    n = 4;
  } else {
    v_hsmc_ATRInfo.FDUsed = 0x11;
    p[1] = 0x00;
    p[2] = 0xFF;
    p[3] = p[4] = p[5] = 0;
    n = 3;
  }
  if (!v_hsmc_DirectConvention) hsmc_Convert(p, HSMC_PPS_BLOCK);
  // Gives 702 / 20 = 35 timer steps for the pause before the request.
  v_hsmc_6ETU_LengthInTimerSteps = 6 * 117 / 20;
  hsmc4_02SendDelayed(n, p, hsmc3_14StartPPSReception);
}

void hsmc3_14StartPPSReception() {
  p_dsmc_CallbackAddr = hsmc3_15EndPPS0;
  // The reply overwrites the request, which has already been sent; the requested speed stays in
  // FDUsed for the comparison.
  dsmc1_13RecvData(2, p_hsmc_PPSBlock);
}

void hsmc3_15EndPPS0() {
  const u8 pps0 = Logical(p_hsmc_PPSBlock[1]);
  p_dsmc_CallbackAddr = hsmc3_16EndPCK;
  // Bits 4 to 6 announce the optional bytes; the extra one is the check byte.
  dsmc1_13RecvData(static_cast<u16>(a_hsmc_RetrieveLength[(pps0 >> 4) & 7] + 1), p_hsmc_PPSBlock + 2);
}

void hsmc3_16EndPCK() { dsmc1_7EndExchange(DSMC_CAUSE_DONE); }

// Accepts only a T=0 reply without the second and third optional bytes. A speed byte must equal
// the one requested; if it is absent, the card stays at 0x11.
bool hsmc3_04PPSParser() {
  u8* p = p_hsmc_PPSBlock;
  if (!p) return false;
  if (!v_hsmc_DirectConvention) hsmc_Convert(p, HSMC_PPS_BLOCK);
  if (p[0] != 0xFF || (p[1] & 0x0F) != 0 || (p[1] & 0x60) != 0) return false;
  if (p[1] & 0x10) {
    if (p[2] != v_hsmc_ATRInfo.FDUsed) return false;
  } else {
    v_hsmc_ATRInfo.FDUsed = 0x11;
  }
  return true;
}
