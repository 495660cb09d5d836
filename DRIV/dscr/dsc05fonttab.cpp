// Font ids: size, style and height of each; MMI size/style to font id.
#include "dscr.h"

#define N KRE_FONTSTYLE_NORMAL
#define B KRE_FONTSTYLE_BOLD
#define I KRE_FONTSTYLE_ITALIC

// This table, FontStyleTable and aFontHeight share the font id as index, so an id has to be added
// or moved in all three. Id 5, for example, reads as size 14, bold, 14 rows. kreFontIdTable leads
// back from size and style to the id and must follow any change.
const u8 FontSizeTable[DSC0_FONT_IDS] = {
    KRE_FONTSIZE_8,
    KRE_FONTSIZE_12, KRE_FONTSIZE_12, KRE_FONTSIZE_12,
    KRE_FONTSIZE_14, KRE_FONTSIZE_14, KRE_FONTSIZE_14,
    KRE_FONTSIZE_16, KRE_FONTSIZE_16, KRE_FONTSIZE_16,
    KRE_FONTSIZE_18, KRE_FONTSIZE_18, KRE_FONTSIZE_18,
    KRE_FONTSIZE_20, KRE_FONTSIZE_20, KRE_FONTSIZE_20,
    KRE_FONTSIZE_24, KRE_FONTSIZE_24, KRE_FONTSIZE_24,
    KRE_FONTSIZE_28, KRE_FONTSIZE_28, KRE_FONTSIZE_28,
    KRE_FONTSIZE_32, KRE_FONTSIZE_HUGE, KRE_FONTSIZE_CLOCK,
    KRE_FONTSIZE_DIAL_SMALL, KRE_FONTSIZE_DIAL_MEDIUM, KRE_FONTSIZE_DIAL_LARGE,
};

const u8 FontStyleTable[DSC0_FONT_IDS] = {
    N, N, B, I, N, B, I, N, B, I, N, B, I, N, B, I, N, B, I, N, B, I, N, N, N, N, N, N,
};

const u8 aFontHeight[DSC0_FONT_IDS] = {
    8, 12, 12, 12, 14, 14, 14, 16, 16, 16, 18, 18, 18, 20,
    20, 20, 24, 24, 24, 28, 28, 28, 32, 32, 26, 22, 30, 42,
};

// Bold-italic takes the italic id; sizes with one style give it for all four.
const u8 kreFontIdTable[KRE_FONTSIZE_COUNT][KRE_FONTSTYLE_COUNT] = {
    {0, 0, 0, 0},     {1, 2, 3, 3},     {4, 5, 6, 6},     {7, 8, 9, 9},     {10, 11, 12, 12},
    {13, 14, 15, 15}, {16, 17, 18, 18}, {19, 20, 21, 21}, {22, 22, 22, 22}, {23, 23, 23, 23},
    {24, 24, 24, 24}, {25, 25, 25, 25}, {26, 26, 26, 26}, {27, 27, 27, 27},
};

// Indexed by size, not by font id, and has to agree with aFontHeight: size row 10 leads to id 24,
// and both tables give 26.
const u8 kreFontHeight[KRE_FONTSIZE_COUNT] = {8, 12, 14, 16, 18, 20, 24, 28, 32, 32, 26, 22, 30, 42};
