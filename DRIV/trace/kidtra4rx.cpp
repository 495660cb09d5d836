// Trace transport's receive path: frames from the PC on UART1 become kernel
// messages to the trace process (to any hosted process during a
// factory-test start).
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "trace.h"
#include "tra9int.h"

namespace {

// a_Message takes the message and its checksum byte, hence the upper limit of TRA_RX_AREA - 1. The
// lower limit is the four 16-bit fields at the start of each message: length, transmitter,
// receiver, operation.
enum : u32 { HEADER = 4, MIN_LENGTH = 8, MAX_LENGTH = TRA_RX_AREA - 1 };

struct t_tra04_Msg {
  u8 a_Header[HEADER];
  u8 a_Message[TRA_RX_AREA];
};
t_tra04_Msg tTra04_Msg;
t_IORB kidTra04_ReceiveHdr;
t_IORB kidTra04_ReceiveMsg;

void Drop() { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TRA_ERR_RX_DROPPED); }

// Header read: a length outside 8..1023 re-arms the header read.
t_kidError HeaderDone(t_IORB* pp_Iorb) {
  const u16 vl_Length = rtk_GetBe16(tTra04_Msg.a_Header + 2);
  if (vl_Length < MIN_LENGTH || vl_Length > MAX_LENGTH) {
    // Chained to itself, the request takes the next four bytes as a header.
    pp_Iorb->ptIorbChain = pp_Iorb;
    return KIDERR_OK;
  }
  // One byte more than the length, for the checksum.
  kidTra04_ReceiveMsg.ssLen = static_cast<s16>(vl_Length + 1);
  pp_Iorb->ptIorbChain = &kidTra04_ReceiveMsg;
  return KIDERR_OK;
}

t_kidError MessageDone(t_IORB*) {
  tra9_TreatReceived(tTra04_Msg.a_Header, tTra04_Msg.a_Message);
  return KIDERR_OK;
}

}  // namespace

void tra9_TreatReceived(const u8* pp_Header, const u8* pp_Message) {
  const u16 vl_Length = rtk_GetBe16(pp_Header + 2);
  if (vl_Length < MIN_LENGTH || vl_Length > MAX_LENGTH) return;
  // Byte 0 stays out of the sum, as on the transmit side; with the trailing checksum the total
  // must be 0.
  u8 vl_Sum = static_cast<u8>(pp_Header[1] + pp_Header[2] + pp_Header[3]);
  for (u32 i = 0; i <= vl_Length; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Message[i]);
  const t_ProcessIdentity vl_Receiver = rtk_GetBe16(pp_Message + 4);
  const u8 vl_Process = rtk_IdentityProcess(vl_Receiver);
  const bool vl_Allowed = vl_Process == PROCESS_TD_SC || (v_din_TATInProgress() && vl_Process < v_NbProcessInSys);
  if (vl_Sum != 0 || rtk_GetBe16(pp_Message) != vl_Length || !vl_Allowed) {
    Drop();
    return;
  }
  void* pl_Block = RtkGetMemory(vl_Length);
  if (!pl_Block) return;
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(pl_Block);
  pl_Msg->v_Length = vl_Length;
  pl_Msg->s_Transmitter = rtk_GetBe16(pp_Message + 2);
  pl_Msg->s_Receiver = vl_Receiver;
  pl_Msg->v_OperationType = rtk_GetBe16(pp_Message + 6);
  // The header fields were converted one by one from big-endian; the rest is copied as bytes. The
  // subtraction needs sizeof(t_MsgHeader) to be at most MIN_LENGTH.
  std::memcpy(static_cast<u8*>(pl_Block) + sizeof(t_MsgHeader), pp_Message + sizeof(t_MsgHeader),
              vl_Length - sizeof(t_MsgHeader));
  // The block is released here only if the send failed.
  if (Rtk05_10SendFilledMsgToProcess(pl_Msg) != RTK_OK) RtkReleaseMemory(pl_Block);
}

void tra9_StartReceive() {
  kidTra04_ReceiveHdr = t_IORB{};
  kidTra04_ReceiveMsg = t_IORB{};
  kidTra04_ReceiveHdr.pucDataStart = tTra04_Msg.a_Header;
  kidTra04_ReceiveHdr.ssLen = HEADER;
  kidTra04_ReceiveHdr.ucDirection = 1;
  kidTra04_ReceiveHdr.pfnWhenDone = HeaderDone;
  kidTra04_ReceiveHdr.ptIorbChain = &kidTra04_ReceiveMsg;
  kidTra04_ReceiveMsg.pucDataStart = tTra04_Msg.a_Message;
  kidTra04_ReceiveMsg.ssLen = 1;
  kidTra04_ReceiveMsg.ucDirection = 1;
  kidTra04_ReceiveMsg.pfnWhenDone = MessageDone;
  // The two requests form a loop, so a single read call keeps reception going. HeaderDone sets the
  // message request's real length before it is used.
  kidTra04_ReceiveMsg.ptIorbChain = &kidTra04_ReceiveHdr;
  UART2_02Read(UART, 1, &kidTra04_ReceiveHdr);
}
