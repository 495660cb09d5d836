// UART driver internals shared by its files.
#pragma once

#include "duart.h"
#include "kid.h"

// Driver state of one UART.
struct t_dua_Uart {
  t_duart_Mode v_RxMode, v_TxMode;
  t_duart_FlowControlType v_FlowControlTypeSelected;
  u16 v_MarginBytesAfterFlowOff;
  u8 v_BitsPerChar;
  u8* p_RxDmaRingBufferBaseAdr;
  u8* p_RxDmaRingBufferEndAdr;
  u8* p_RxDmaRingBufferHalfAdr;
  u8* p_RxDmaRingBufferReadPtr;
  const u8* p_TxBufferReadPtr;  // interrupt mode: next byte; DMA: current chunk
  u16 v_TxNbBytes;              // bytes not yet handed to the UART or the DMA
  u16 v_TxDmaChunk;             // DMA: length of the chunk being sent
  u8* p_RxBufferWritePtr;
  u16 v_RxNbBytes;
  t_duart_CallBack p_CallBackMatching, p_CallBackAltMatching, p_CallBackEndOfTx;
  t_duart_CallBack p_CallBackIRQEndOfRx, p_CallBackFIQEndOfRx, p_CallBackErrorMngt;
  u8 v_Slots;  // interrupt slots installed at open (bit per t_dua_Slot)
};
extern t_dua_Uart s_dua_Uart[2];

// Interrupt slots of a UART.
enum t_dua_Slot : u8 { DUA_STAT, DUA_TX, DUA_TX_DMA, DUA_RX, DUA_RX_FIQ, DUA_RX_DMA, DUA_RX_DMA_FIQ, DUA_NB_SLOTS };
typedef void (*t_dua_Routine)();
void dua1Init_20SetSlot(u8 vp_Uart, t_dua_Slot vp_Slot, t_dua_Routine pp_Routine);
void dua1Init_21RestoreSlots(u8 vp_Uart);

// Interrupt sources of a UART.
enum t_dua_Source : u8 { DUA_SRC_STAT, DUA_SRC_TX, DUA_SRC_RX };
constexpr u8 dua_Source(u8 vp_Uart, t_dua_Source vp_Kind) {
  return static_cast<u8>((vp_Uart == 0 ? 8 : 5) + vp_Kind);
}
void dua1Init_22EnableSource(u8 vp_Uart, t_dua_Source vp_Kind);
void dua1Init_23DisableSources(u8 vp_Uart);

inline const t_UART& dua_Regs(u8 vp_Uart) { return *aUART_TableOfInstances[vp_Uart].pThisInstance; }
inline const t_DMAU& dua_TxDma(u8 vp_Uart) { return aDMAU_TableOfInstances[2 * vp_Uart]; }
inline const t_DMAU& dua_RxDma(u8 vp_Uart) { return aDMAU_TableOfInstances[2 * vp_Uart + 1]; }
u32 dua_DmaAddress(const t_DMAU& pp_Dma);
void dua_DmaLoad(const t_DMAU& pp_Dma, const u8* pp_Data, u16 vp_Count);

// uscon1
enum : u8 { DUA_RECEIVED = 0x01, DUA_SENT = 0x02, DUA_NINTH = 0x08, DUA_RX_ON = 0x10, DUA_FRAME8 = 0x40, DUA_FRAME9 = 0xC0 };
// uscon2
enum : u8 { DUA_PARITY_ON = 0x01, DUA_PARITY_EVEN = 0x02, DUA_OVERRUN_IT = 0x08, DUA_FRAMING_IT = 0x10, DUA_ERR5 = 0x20, DUA_ERR6 = 0x40, DUA_ERR7 = 0x80 };
// uscon4
enum : u8 { DUA_MATCH_ON = 0x02, DUA_MATCH_SEEN = 0x04, DUA_ALT_ON = 0x20, DUA_ALT_SEEN = 0x40 };
// uscon3
enum : u8 { DUA_TWO_STOPS = 0x01, DUA_BREAK = 0x02, DUA_FLOW_ON = 0x20, DUA_FLOW_HW = 0x40, DUA_IRDA = 0x80 };
// ubcon
enum : u8 { DUA_NO_HW_FLOW = 0x01, DUA_BAUD_ON = 0x02, DUA_CTS = 0x04, DUA_RTS = 0x08 };

void dua1Init_24SetFlowControl(t_duart_FlowControlType vp_Type, u8 vp_RtsDefault);

// Reception and transmission set-up at open, by mode; the read and write
// slots of the service record.
void dua2Rx_10Setup(u8 vp_Uart, const t_duart_configuration* pp_Config, t_duart_services* pp_Services);
void dua3Tx_10Setup(u8 vp_Uart, const t_duart_configuration* pp_Config, t_duart_services* pp_Services);
void dua4Misc_10Setup(u8 vp_Uart, t_duart_services* pp_Services);
