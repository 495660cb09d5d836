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
