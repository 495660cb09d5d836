// Drawing the displayed slide's text, cursor and guard band into the
// device's off-screen buffer, clearing, showing the screen, the title bar
// and the scroll bar.
#pragma once

#include "evlayout.h"

// What each object of the slide needs: drawn or started, nothing, or
// cleared or stopped; EInactive once drawn.
enum E_OBJ_STATE : u8 { EInactive = 0, EActive = 1, ERemove = 2 };

struct VM_S_STATE {
  E_OBJ_STATE textState, imageState, soundState, cursorState;
  MBool bScreenCleared;  // the off-screen buffer is clear
  u16 curFrameNum = 0;        // picture frame to draw (0: the first)
  MBool bFirstFrame = MFalse;  // the first frame whatever curFrameNum says (stopped)
  MUint frameDelay = 0;        // out: the frame's delay, hundredths of a second
  MBool bRendered = MFalse;    // out: the picture itself was drawn, not a placeholder
  u8 clears = 0;               // out: client area clears
};

V3_ESTATUS VM_DrawText(DM_S_DISPLAY* apDisp, VM_S_STATE* apState);
// Draws the slide's picture into its region (a placeholder where it cannot
// be shown: 2 for a protected picture in the editor, 3 for one without a
// usable type, 4 when decoding fails). Videos are left to the video
// drawing. Retrieval errors end the drawing with the error.
V3_ESTATUS VM_DrawImage(DM_S_DISPLAY* apDisp, VM_S_STATE* apState);
V3_ESTATUS VM_DrawCursor(DM_S_DISPLAY* apDisp, VM_S_STATE* apState);
V3_ESTATUS VM_DrawGuardBand(DM_S_DISPLAY* apDisp);
// Clears the client area.
V3_ESTATUS VM_ClearOffScreenBuffer(DM_S_DISPLAY* apDisp, VM_S_STATE* apState);
V3_ESTATUS VM_RefreshScreen(DM_S_DISPLAY* apDisp);
// Shows the region's rows within the client area.
void VM_UpdateRegion(DM_S_DISPLAY* apDisp, const V3_MRegion* apRegion);
V3_ESTATUS VM_UpdateTitleBar(DM_S_DISPLAY* apDisp);
V3_ESTATUS VM_SetScrollBarInfo(DM_S_DISPLAY* apDisp);
// The image region shows on the screen.
MBool DM_IsImageVisible(const DM_S_DISPLAY* apDisp);
// Draws the slide's video in the play mode when its region is visible
// (decoder state into *apCodec, its type into *apType); a placeholder when
// it cannot be decoded.
V3_ESTATUS VM_DrawVideo(DM_S_DISPLAY* apDisp, VM_S_STATE* apState, u8 aPlayMode, void** apCodec, u16* apType);
