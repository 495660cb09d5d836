// Bidirectional character classes of 16-bit characters (no reordering).
#pragma once

#include "rtkgener.h"

typedef enum : u8 {
  BIDI_CT_ON = 0,
  BIDI_CT_N = 0,
  BIDI_CT_L = 1,
  BIDI_CT_R = 2,
  BIDI_CT_AN = 3,
  BIDI_CT_EN = 4,
  BIDI_CT_AL = 5,
  BIDI_CT_NSM = 6,
  BIDI_CT_CS = 7,
  BIDI_CT_ES = 8,
  BIDI_CT_ET = 9,
  BIDI_CT_BN = 10,
  BIDI_CT_S = 11,
  BIDI_CT_WS = 12,
  BIDI_CT_B = 13,
  BIDI_CT_RLO = 14,
  BIDI_CT_RLE = 15,
  BIDI_CT_LRO = 16,
  BIDI_CT_LRE = 17,
  BIDI_CT_PDF = 18,
  BIDI_CT_RLM = 19,
  BIDI_CT_LRM = 20,
} BidiCharType;

typedef enum : u8 {
  LBRK_CT_OP = 0,
  LBRK_CT_CL = 1,
  LBRK_CT_QU = 2,
  LBRK_CT_GL = 3,
  LBRK_CT_NS = 4,
  LBRK_CT_EX = 5,
  LBRK_CT_SY = 6,
  LBRK_CT_IS = 7,
  LBRK_CT_PR = 8,
  LBRK_CT_PO = 9,
  LBRK_CT_NU = 10,
  LBRK_CT_AL = 11,
  LBRK_CT_ID = 12,
  LBRK_CT_IN = 13,
  LBRK_CT_HY = 14,
  LBRK_CT_BA = 15,
  LBRK_CT_BB = 16,
  LBRK_CT_B2 = 17,
  LBRK_CT_ZW = 18,
  LBRK_CT_CM = 19,
  LBRK_CT_CR = 20,
  LBRK_CT_LF = 21,
  LBRK_CT_CB = 22,
  LBRK_CT_SG = 23,
  LBRK_CT_AI = 24,
  LBRK_CT_XX = 25,
  LBRK_CT_SA = 26,
  LBRK_CT_SP = 27,
  LBRK_CT_BK = 28,
} LineBreakCharType;

// Testing classes of the ASCII codes.
extern const BidiCharType TypesFromChar[128];

// The class of c; with fUseTestingValues and c below 128 its testing class.
BidiCharType GetBidiCharType(unsigned short c, int fUseTestingValues);
// first_choice_type when it is strong (L, R, AL, RLO, RLE, LRO, LRE), else
// fallback_type when that is, else first_choice_type.
BidiCharType StrongestBidiType(BidiCharType first_choice_type, BidiCharType fallback_type);
// Class of the first character that is strong or ON; nDefaultType if none.
BidiCharType GetBidiBuffType(const unsigned short* pTxtBuf, unsigned nBufLen, int fUseTestingValues,
                             BidiCharType nDefaultType);
// The class of each character, one byte each.
void BuffToBidiTypes(BidiCharType* pBidiTypes, const unsigned short* pTxtBuf, unsigned nBufLen,
                     int fUseTestingValues);
// LBRK_CT_AL for every character.
LineBreakCharType GetLineBreakCharType(unsigned short c);
