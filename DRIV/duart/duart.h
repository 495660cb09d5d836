// UART driver: opens UART0 and UART1 for one user each and moves bytes by
// linear or ring DMA, by interrupt or by polling. What other modules may call.
#pragma once

#include "rtkgener.h"

enum t_duart_UartID : u8 { UART0 = 0, UART1 = 1 };
enum t_duart_NbBits : u8 { DataBits8 = 8, DataBits9 = 9 };
enum t_duart_Parity : u8 { Odd = 0, Even = 1, None = 2 };
enum t_duart_StopBits : u8 { One = 0, Two = 1 };
enum t_duart_Mode : u8 { DMA_Linear = 0, DMA_Ring = 1, IT = 2, Polling = 3 };
enum t_duart_BufferSize : u8 { Buffer16 = 0, Buffer64 = 1, Buffer256 = 2, Buffer1024 = 3 };
enum t_duart_FlowControlType : u8 { NoFlowControl = 0, Software = 1, Hardware = 2 };
enum t_duart_IO_Identifier : u8 { RTS = 0, CTS = 1, DCD = 2, DTR = 3 };

// Callbacks run in interrupt context.
typedef void (*t_duart_CallBack)();

struct t_duart_UartConfig {
  bool v_Irda;
  t_duart_NbBits v_NbBits;
  t_duart_Parity v_Parity;
  t_duart_StopBits v_Stop;
};
struct t_duart_MatchConfig {
  u8 v_MatchChar;
  t_duart_CallBack p_CallBackUart0Matching;
  t_duart_CallBack p_CallBackUart1Matching;
};
struct t_duart_AltMatchConfig {
  u8 v_AltMatchChar;
  t_duart_CallBack p_CallBackAltMatching;
};
struct t_duart_RingParameter {
  t_duart_BufferSize v_BufferSize;
  u8* p_AddressBuffer;
};
struct t_duart_EndOfRxCallBacks {
  t_duart_CallBack p_CallBackFIQUart0EndOfRx;
  t_duart_CallBack p_CallBackIRQUart0EndOfRx;
  t_duart_CallBack p_CallBackFIQUart1EndOfRx;
  t_duart_CallBack p_CallBackIRQUart1EndOfRx;
};
// The ring parameters serve ring reception, the callbacks the other modes.
struct t_duart_RxModeParameter {
  t_duart_RingParameter v_Ring;
  t_duart_EndOfRxCallBacks v_CallBacks;
};
struct t_duart_RxMode {
  t_duart_Mode v_Mode;
  t_duart_RxModeParameter v_RxModeParameter;
};
struct t_duart_TxMode {
  t_duart_Mode v_Mode;  // DMA_Linear, IT or Polling
  t_duart_CallBack p_CallBackUart0EndOfTx;
  t_duart_CallBack p_CallBackUart1EndOfTx;
};
struct t_duart_FlowControlConfig {
  t_duart_FlowControlType v_FlowMode;
  u8 v_MarginTimeAfterFlowOff;  // ms during which bytes may still arrive after flow off
};
struct t_duart_ErrorConfig {
  bool v_FramingEnabled;
  bool v_OverrunEnabled;
  t_duart_CallBack p_CallBackErrorMngt;
};
struct t_duart_IO_Config {
  u8 v_RTS_Default;
  u8 v_DCD_Default;
};
// v_IT_Type 0 = fast interrupt, 1 = standard interrupt; v_IT_Level 0..7.
struct t_duart_IT_Config {
  u8 v_IT_Type;
  u8 v_IT_Level;
};

struct t_duart_configuration {
  t_duart_UartID v_UartID;
  t_duart_UartConfig v_UartConfig;
  u32 v_Speed;
  t_duart_MatchConfig v_MatchConfig;
  t_duart_AltMatchConfig v_AltMatchConfig;
  t_duart_RxMode v_RxMode;
  t_duart_TxMode v_TxMode;
  t_duart_FlowControlConfig v_FlowControlConfig;
  t_duart_ErrorConfig v_ErrorConfig;
  t_duart_IO_Config v_IO_Config;
  t_duart_IT_Config v_IT_Stat;
  t_duart_IT_Config v_IT_Rx;
  t_duart_IT_Config v_IT_Tx;
};

// Service record of an open UART (a kernel pool block).
struct t_duart_services;
struct t_duart_services {
  void (*p_Close)(t_duart_services* pp_Services);
  u16 (*p_ReadStatus)();
  void (*p_Read)(u16 vp_Count, u8* pp_Buffer);
  void (*p_Write)(u16 vp_Count, const u8* pp_Buffer);
  void (*p_ActivateMatching)();
  void (*p_ActivateAltMatching)();
  u8 (*p_InputGet)(t_duart_IO_Identifier vp_Line);
  void (*p_OutputSet)(t_duart_IO_Identifier vp_Line, u8 vp_Level);
  void (*p_CtsUart0WakeUp)();
};

// Kernel semaphore that serialises opening and closing.
enum : u8 { DUA_SEM_OPEN_CLOSE = 51 };

// Open (null when the UART is taken or the configuration is invalid) and
// close; both from task code.
t_duart_services* dua1Init_1Open(const t_duart_configuration* pp_Config);
void dua1Init_2Close(t_duart_services* pp_Services);

// Calls through the record.
u16 dua2Rx_1ReadStatus(t_duart_services* pp_Services);
void dua2Rx_2Read(t_duart_services* pp_Services, u16 vp_Count, u8* pp_Buffer);
void dua3Tx_1Write(t_duart_services* pp_Services, u16 vp_Count, const u8* pp_Buffer);
void dua4Misc_1ActivateMatching(t_duart_services* pp_Services);
void dua4Misc_2ActivateAltMatching(t_duart_services* pp_Services);
u8 dua4Misc_3InputGet(t_duart_services* pp_Services, t_duart_IO_Identifier vp_Line);
void dua4Misc_4OutputSet(t_duart_services* pp_Services, t_duart_IO_Identifier vp_Line, u8 vp_Level);

// UART0 flow control at run time, break, modem input.
void dua4Misc_0FlowControl(t_duart_FlowControlType vp_Type);
void dua4Misc_17ControlBreak(bool vp_On);
void dua4Misc_18InputGetUart0(t_duart_IO_Identifier vp_Line, u8* pp_Out);

// One byte by polling: write it and wait until it is sent.
void dua3Tx_12Uart0WritePolling(u8 vp_Byte);
void dua3Tx_13Uart1WritePolling(u8 vp_Byte);

// The routine installed in the interrupt slots that a mode must not use.
void dua4Misc_12BlockingError();

// Framing errors on UART1 are reported only once this is set.
extern bool v_dua_U1FEDefenseActivated;
// 1 = free, per UART.
extern bool v_UartAvailable[2];
