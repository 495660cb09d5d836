// Stand-in for the baseband chip's two UARTs, the four DMA units that serve
// them and the UART clock controls, with the outside end of each line.
//
// Registers (chip addresses, as the drivers use them):
//   UART n block at 0xFFFF9000 + 0x100 * n, 8-bit registers:
//     0x02 uscon2  0 parity on, 1 even, 3 overrun int on, 4 framing int on,
//                  5 framing error, 6 overrun, 7 parity error (flags cleared
//                  by writing 0; writing 1 keeps them)
//     0x03 uscon1  0 byte received, 1 byte sent (cleared by writing 0; reading
//                  usbuf also clears 0), 3 ninth bit, 4 receiver on,
//                  6-7 frame length (0xC0 = 9-bit characters)
//     0x06 uscon4  1 match on, 2 match seen, 5 second match on, 6 second seen
//     0x07 uscon3  0 two stop bits, 1 break, 5 flow control, 6 hardware flow,
//                  7 IrDA
//     0x0B ubcon   1 baud generator on, 2 CTS input (1 = peer says stop),
//                  3 RTS output (1 = flow off), 4-7 divisor fraction
//     0x0E/0x0F ubregh/ubregl reload, 0x13 usbuf, 0x17 urm, 0x1B urma
//   DMA unit u at 0xFFFF8200 + 0x10 * u, 16-bit registers: 0x02 dmcon,
//     0x06 dmcount, 0x08/0x0A address high/low. dmcon: 0 transfer complete,
//     1 half reached, 2 error, 3 transmission complete (cleared by writing 0),
//     4 ring, 5-6 ring size (16, 64, 256, 1024), 9 run, 10 memory to UART.
//     Units 0/1 serve UART0 transmit/receive, 2/3 UART1 (units 4 and 5 are
//     the SIM interface's and the I2C controller's). The address registers
//     advance while a unit runs.
//   cguc 0xFFFF9512 (16-bit): bits 0-1 operating clock, 2-3 UART0 prescaler,
//     4-5 UART1 prescaler.
//
// UART clock: base 26 MHz (operating clock 0, 1), 13 MHz (2), 6.5 MHz (3),
// divided by 2^t with t = {1,2,3,4}[UART0 prescaler] or {0,0,1,4}[UART1
// prescaler]. Character time = bits x 16 x divisor / clock with divisor =
// (65536 - reload) + fraction / 16, bits = start + 8 or 9 + 1 or 2 stops.
//
// Lines: bytes from the outside wait on the host side until the receiver is
// on and RTS allows them (flow control on and RTS set holds them; hardware
// flow holds them while a received byte is not yet taken), then arrive one
// character time apart. A byte arriving while the previous one is not taken
// and no DMA runs sets the overrun flag. Once the receive DMA unit has been
// started, the UART is in DMA reception until its receiver is switched off:
// it raises no byte interrupt, and bytes wait on the host side while the
// unit is stopped (between two transfers). A byte the UART sends leaves one
// character time after it was written (or fetched by DMA); in hardware flow
// mode a set CTS holds the next byte.
//
// Interrupt requests go to the platform's raise hook with the controller's
// source numbers: UART1 status 5, transmit 6, receive 7, transmit DMA 22,
// receive DMA 23; UART0 status 8, transmit 9, receive 10, transmit DMA 25,
// receive DMA 26. While a DMA unit serves a direction, that direction raises
// only its DMA source. Once the transmit DMA unit has been started, the UART
// is in DMA transmission until its reload is written again: bytes the CPU
// writes then raise no transmit interrupt either.
//
// Time: nanoseconds of virtual time. Without a platform the stand-in keeps a
// clock of its own, moved by hostuart_RunUntil and by polls. Each read of
// uscon1 is a poll and costs HOSTUART_POLL_NS.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "rtkgener.h"

enum : u32 {
  HOSTUART_UART0_BASE = 0xFFFF9000,
  HOSTUART_UART1_BASE = 0xFFFF9100,
  HOSTUART_DMA_BASE = 0xFFFF8200,
  HOSTUART_CGUC = 0xFFFF9512,
};
enum { HOSTUART_COUNT = 2, HOSTUART_DMA_UNITS = 4 };
constexpr u64 HOSTUART_POLL_NS = 1000;
constexpr u64 HOSTUART_NEVER = ~0ull;
constexpr size_t HOSTUART_TCP_HELD = 64 * 1024;

// Interrupt sources of UART n (index 0 status, 1 transmit, 2 receive,
// 3 transmit DMA, 4 receive DMA).
constexpr u8 hostuart_Source(u8 vp_Uart, u8 vp_Kind) {
  constexpr u8 k_Sources[2][5] = {{8, 9, 10, 25, 26}, {5, 6, 7, 22, 23}};
  return k_Sources[vp_Uart][vp_Kind];
}

// How the stand-in meets the clock and the interrupt controller. Every hook
// is optional.
struct t_hostuart_Platform {
  std::function<u64()> now;             // current virtual time
  std::function<void(u64)> wake_at;     // call hostuart_RunUntil at this time
  std::function<void(u8)> raise;        // interrupt request on a source
  std::function<void()> poll;           // a busy-wait poll: advance the clock
};

// Back to reset state: registers cleared (cguc 0), queues emptied, back ends
// closed, platform hooks removed, own clock at 0.
void hostuart_Reset();
// The register bus: the UART blocks, DMA units 0-3 and cguc. Power-on and
// warm reset clear the registers and what is on the lines inside the chip;
// the back ends, what waits in them and the modem lines of the outside end
// stay; then the stand-in runs on the processor (hostuart_AttachCpu).
bool hostuart_AttachBus();
void hostuart_PowerOn();
void hostuart_SetPlatform(t_hostuart_Platform vp_Platform);
// The platform of the processor stand-in: its clock and event queue, its
// interrupt lines (the source numbers above) and its busy poll. Call after
// hostcpu_Reset. From then on a reader thread watches the pty and TCP back
// ends and posts their input to the firmware thread (hostcpu_Post), which
// also wakes a real-time wait; hostuart_PollInput may still be called.
void hostuart_AttachCpu();

// Register access (chip addresses above; others read 0 and ignore writes).
u8 hostuart_Read8(u32 vp_Address);
void hostuart_Write8(u32 vp_Address, u8 vp_Value);
u16 hostuart_Read16(u32 vp_Address);
void hostuart_Write16(u32 vp_Address, u16 vp_Value);
// Register contents without side effects (for tests and dumps).
u8 hostuart_Peek8(u32 vp_Address);
u16 hostuart_Peek16(u32 vp_Address);

// Clock: the time of the next line event, and running the lines up to t.
u64 hostuart_Now();
u64 hostuart_NextEventTime();
void hostuart_RunUntil(u64 vp_Time);
// Nanoseconds per character with the UART's present settings (0 when its
// baud generator is off).
u64 hostuart_CharTimeNs(u8 vp_Uart);

// Back ends. Test is the default: bytes sent are kept for hostuart_TestTake.
bool hostuart_AttachTest(u8 vp_Uart);
// Pseudo-terminal in raw mode; *pp_Path gets the name of its terminal side.
// DTR is on while a program has that side open, as a PC program raises it
// when it opens a serial port and drops it when it closes it.
bool hostuart_AttachPty(u8 vp_Uart, std::string* pp_Path);
// Listens on 127.0.0.1 (vp_Port 0 = any free port, returned in *pp_Port);
// one peer at a time; bytes sent with no peer connected wait for the next
// one (as on a pty: at most HOSTUART_TCP_HELD, the oldest are dropped).
bool hostuart_AttachTcp(u8 vp_Uart, u16 vp_Port, u16* pp_Port);
// Bytes sent are appended to the output file; the input file, when given,
// is queued as received bytes.
bool hostuart_AttachFile(u8 vp_Uart, const char* pp_Output, const char* pp_Input);
// Loop-back plug on the outside end (off by default): every byte sent comes
// back on receive one character time later and the back end gets nothing.
// Kept across power-on and back-end changes, removed by hostuart_Reset.
void hostuart_SetLoopPlug(u8 vp_Uart, bool vp_In);
bool hostuart_LoopPlug(u8 vp_Uart);
// Why the last attach failed: what was being opened and the system's reason.
const std::string& hostuart_AttachError();
// Blocks until a peer is on a pty or TCP back end (its terminal opened, a
// client connected) or *pp_Stop becomes true; false then, or when the
// back end is neither.
bool hostuart_WaitPeer(u8 vp_Uart, const std::atomic<bool>* pp_Stop);
// Reads what the pty, TCP and file back ends have received (never blocks).
bool hostuart_PollInput();
// Descriptors a real-time wait should watch for input.
void hostuart_InputFds(std::vector<int>* pp_Fds);

// Test back end: the peer's side of the line.
void hostuart_TestSend(u8 vp_Uart, const u8* pp_Data, size_t vp_Len);
void hostuart_TestSend(u8 vp_Uart, const std::string& vp_Data);
// A byte that arrives with a line error: vp_Flag 5 framing, 6 overrun,
// 7 parity.
void hostuart_TestSendWithError(u8 vp_Uart, u8 vp_Byte, u8 vp_Flag);
std::vector<u8> hostuart_TestTake(u8 vp_Uart);
size_t hostuart_RxWaiting(u8 vp_Uart);  // bytes not yet delivered to the UART
// A DMA unit fails: error flag set and its interrupt raised.
void hostuart_TestDmaError(u8 vp_Unit);

// Modem lines of the outside end.
void hostuart_SetCts(u8 vp_Uart, bool vp_Stop);  // reflected in ubcon bit 2
bool hostuart_RtsFlowOff(u8 vp_Uart);            // true when the UART holds the peer
void hostuart_SetDtr(u8 vp_Uart, bool vp_On);
// DTR held off whatever the peer does (a PC tool that keeps it low), until
// released; kept across back ends, cleared by hostuart_Reset.
void hostuart_HoldDtrOff(u8 vp_Uart, bool vp_Held);
bool hostuart_Dtr(u8 vp_Uart);
void hostuart_OnDtrChange(std::function<void(u8, bool)> vp_Listener);
bool hostuart_Break(u8 vp_Uart);
