// LCD controller stand-in: the 128 x 128 colour panel behind its controller
// on the external bus, as the display driver drives it.
//
//  - Command port 0x02000000: command bytes and their parameters (low 8 bits).
//    0x43 x0 x1 sets the column window, 0x42 y0 y1 the row window, in
//    controller memory coordinates (the panel shows columns and rows 2..129);
//    either resets the write position to the window's top left corner.
//    0x2A v sets the contrast; 0x2C leaves and 0x2D enters standby; 0x51
//    switches the panel on and 0x50 off. Other commands are logged; their
//    parameter counts are those of the controller's command set.
//  - Data port 0x02000002: one RGB565 pixel per write at the write position,
//    which then moves right, wrapping to the next row of the window and from
//    its last row back to its first.
//  - The frame buffer holds what has been written, whatever the panel state.
//  - Change notice: after the first pixel written since the last notice the
//    stand-in waits HOSTLCD_SETTLE_NS of virtual time (so that one transfer
//    gives one notice) and then calls the change hook.
#pragma once

#include <string>
#include <vector>

#include "rtkgener.h"

enum : u32 { HOSTLCD_CMD_PORT = 0x02000000, HOSTLCD_DATA_PORT = 0x02000002 };
enum : int { HOSTLCD_W = 128, HOSTLCD_H = 128, HOSTLCD_OFFSET = 2, HOSTLCD_RAM = 132 };
enum : u64 { HOSTLCD_SETTLE_NS = 1'000'000 };
enum : u32 { HOSTLCD_LOG_BYTES = 4096 };

// Power-on state: memory black, window the whole memory, panel off, no log
// (the change hook stays). Takes the log's room from the heap once.
void hostlcd_Reset();
// The two ports on the register bus; power-on is hostlcd_Reset. The
// controller sits outside the processor: a warm reset leaves it as it is.
bool hostlcd_AttachBus();

void hostlcd_Write16(u32 vp_Address, u16 vp_Value);
// The words written in turn to one port, as many hostlcd_Write16 calls.
void hostlcd_Write16Block(u32 vp_Address, const u16* pp_Values, u32 vp_Count);
u16 hostlcd_Read16(u32 vp_Address);  // the bus reads 0

// Visible pixel (x, y), 0..127 each.
u16 hostlcd_Pixel(int vp_X, int vp_Y);
// The visible 128 x 128 frame, row by row.
std::vector<u16> hostlcd_Frame();

struct t_hostlcd_State {
  bool v_On;          // 0x51 seen after the last 0x50
  bool v_Standby;     // 0x2D seen after the last 0x2C
  u8 v_Contrast;      // last 0x2A parameter
  u8 v_Col0, v_Col1;  // window, memory coordinates
  u8 v_Row0, v_Row1;
  u32 v_PixelWrites;  // data-port writes since reset
};
t_hostlcd_State hostlcd_GetState();

// The bytes written to the command port since reset or the last clear, the
// newest HOSTLCD_LOG_BYTES at most: a full log drops its older half.
const std::vector<u8>& hostlcd_CommandLog();
void hostlcd_ClearCommandLog();

// Writes the visible frame as an 8-bit RGB PNG; false on an I/O error. An
// existing file is written over and cut to the picture's length (a failed
// write can leave the old file's end). Nothing from the heap.
bool hostlcd_WritePng(const std::string& vp_Path);

typedef void (*t_hostlcd_ChangeHook)(void* pp_Arg);
void hostlcd_SetChangeHook(t_hostlcd_ChangeHook pp_Hook, void* pp_Arg);
// Notices given since reset.
u32 hostlcd_ChangeCount();

// Makes every notice write a snapshot: to vp_Path itself, or numbered
// (vp_Path-0001.png, -0002.png, ...). Replaces the change hook; an empty
// path stops it. Snapshots that could not be written are counted.
void hostlcd_SnapshotOnChange(const std::string& vp_Path, bool vp_Numbered);
u32 hostlcd_SnapshotFailures();
