// Class lookups.
#include "bid0int.h"

// Finds classes by a two-step lookup, the high byte choosing a block and the low byte an entry in
// it, so high bytes may share a block. The buffer functions call it once per character and pass
// the testing flag through.
BidiCharType GetBidiCharType(unsigned short c, int fUseTestingValues) {
  if (fUseTestingValues != 0 && c < 128) return TypesFromChar[c];
  return static_cast<BidiCharType>(a_bid_Classes[a_bid_ClassBlock[c >> 8]][c & 0xFF]);
}

BidiCharType StrongestBidiType(BidiCharType first_choice_type, BidiCharType fallback_type) {
  auto strong = [](BidiCharType t) {
    return t == BIDI_CT_L || t == BIDI_CT_R || t == BIDI_CT_AL || t == BIDI_CT_RLO || t == BIDI_CT_RLE ||
           t == BIDI_CT_LRO || t == BIDI_CT_LRE;
  };
  if (strong(first_choice_type)) return first_choice_type;
  return strong(fallback_type) ? fallback_type : first_choice_type;
}

BidiCharType GetBidiBuffType(const unsigned short* pTxtBuf, unsigned nBufLen, int fUseTestingValues,
                             BidiCharType nDefaultType) {
  for (unsigned i = 0; pTxtBuf != nullptr && i < nBufLen; ++i) {
    const BidiCharType t = GetBidiCharType(pTxtBuf[i], fUseTestingValues);
    // Holds for a strong t, and for ON because the first choice then comes back unchanged; EN or
    // WS yields ON, differs from t, and the scan goes on.
    if (StrongestBidiType(BIDI_CT_ON, t) == t) return t;
  }
  return nDefaultType;
}

void BuffToBidiTypes(BidiCharType* pBidiTypes, const unsigned short* pTxtBuf, unsigned nBufLen,
                     int fUseTestingValues) {
  for (unsigned i = 0; i < nBufLen; ++i) pBidiTypes[i] = GetBidiCharType(pTxtBuf[i], fUseTestingValues);
}

LineBreakCharType GetLineBreakCharType(unsigned short) { return LBRK_CT_AL; }
