// Painting of the test device's off-screen buffer and screen (used by the
// drawing calls when Record::paint is set).
#pragma once

#include "mmsdevtest.h"

namespace mmsdevtest {

void PaintFill(int x, int y, int w, int h, u16 colour);
void PaintInvert(int x, int y, int w, int h);
void PaintText(int x, int y, const UCS2* text, MUint count, u8 style, u16 colour);
void PaintBits(const V3_MPoint& at, const V3_M_MMS_BitStruct& bits);
void PaintTitle(const EV_S_TITLE_INFO& title);
void PaintScroll(const EV_S_SCROLL_INFO& info);
// Copies rows [top, bottom) and columns [left, right) to the screen.
void ShowRect(int left, int top, int right, int bottom);

}  // namespace mmsdevtest
