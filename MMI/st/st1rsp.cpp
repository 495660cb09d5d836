// Toolkit screens: card texts into UTF-8, and the GET INKEY and GET INPUT
// answers built from the edit buffer.
#include <algorithm>
#include <cstring>
#include <string.h>

#include "look.h"
#include "rtke.h"
#include "stint.h"
#include "unicode.h"

namespace {
// Turns text between the toolkit card's encodings and the MMI's UTF-8, in both directions. Card
// texts go through UCS2 characters into a caller's buffer. Answers take the edit buffer back to
// UCS2, then pack it as GSM or as the 0x80 form into a zeroed message, which is copied into Rtk
// memory and sent from the MMI process to the STK process. The alphabet is stored last, because a
// text that GSM cannot express switches the answer to UCS2.
enum : u8 { UCS2_FORM = 0x80, UCS2_FORM_BYTE_BASE = 0x81, UCS2_FORM_WORD_BASE = 0x82 };
enum : u16 { MAX_CHARS = STK_TEXT_LONG };

// One byte is kept back for the terminator, so vp_OutSize must be at least 1: with 0 the
// subtraction would wrap to 65535.
u16 Utf8(const ucs2* pp_Chars, u16 n, char* pp_Out, u16 vp_OutSize) {
  const u16 k = UCS2toUTF8byLen(pp_Chars, n, reinterpret_cast<utf8*>(pp_Out), static_cast<u16>(vp_OutSize - 1));
  pp_Out[k] = 0;
  return k;
}

// The edit buffer's first entry as UCS2; the character count.
u16 Entry(ucs2* pp_Out, u16 vp_Max) {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  if (t == nullptr) return 0;
  // A UCS2 character takes at most three bytes in UTF-8, so the scan stops at 3 * vp_Max bytes.
  const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(t), static_cast<u16>(strnlen(t, 3 * vp_Max)),
                                pp_Out, vp_Max);
  // The clamp lets callers put a terminator at index n of an array of vp_Max + 1.
  return std::min<u16>(n, vp_Max);
}

// 0x80, the count, the characters big-endian; the rest of the field 0xFF.
void Ucs2Form(u8* pp_Field, u16 vp_Size, const ucs2* pp_Chars, u16 n) {
  std::memset(pp_Field, 0xFF, vp_Size);
  // Two bytes go to the form and the count, two to each character; a 20-byte field holds 9, and
  // further characters are dropped.
  n = std::min<u16>(n, static_cast<u16>((vp_Size - 2) / 2));
  pp_Field[0] = UCS2_FORM;
  pp_Field[1] = static_cast<u8>(n);
  for (u16 i = 0; i < n; ++i) {
    pp_Field[2 + 2 * i] = static_cast<u8>(pp_Chars[i] >> 8);
    pp_Field[3 + 2 * i] = static_cast<u8>(pp_Chars[i]);
  }
}

// The message is released here only when sending fails; after RTK_OK it must not be touched.
// Without memory nothing is sent.
void Send(t_OperationType vp_Op, const t_upv_AppiMsgHeader* pp_Body, u16 vp_Size) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Size));
  if (m == nullptr) return;
  std::memcpy(static_cast<void*>(m), pp_Body, vp_Size);
  m->v_Length = vp_Size;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_STK), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}
}  // namespace

// False means a malformed or unsupported text; an absent or empty one gives true and an empty
// string.
bool st1_DecodeText(const u8* pp_In, u16 vp_Length, u8 vp_Alphabet, char* pp_Out, u16 vp_OutSize) {
  if (vp_OutSize == 0) return false;
  pp_Out[0] = 0;
  if (vp_Alphabet == STK_ALPHABET_NONE || vp_Alphabet == UPV_ALPHABET_NONE || vp_Length == 0) return true;
  ucs2 al_Chars[MAX_CHARS + 1];
  if (vp_Alphabet == UPV_ALPHABET_UCS2) {
    const u8 f = pp_In[0];
    if (f == UCS2_FORM) {
      // The count is checked against the length before any character is read: 3 characters need 8
      // bytes.
      if (vp_Length < 2 || 2u + 2u * pp_In[1] > vp_Length) return false;
      const u16 n = pp_In[1];
      for (u16 i = 0; i < n; ++i) al_Chars[i] = static_cast<ucs2>(pp_In[2 + 2 * i] << 8 | pp_In[3 + 2 * i]);
      Utf8(al_Chars, n, pp_Out, vp_OutSize);
      return true;
    }
    if (f == UCS2_FORM_BYTE_BASE || f == UCS2_FORM_WORD_BASE) {
      // The base pointer follows the count, as one byte for 0x81 and two for 0x82, so 0x81 with
      // count 5 needs 8 bytes.
      const u16 vl_Head = f == UCS2_FORM_BYTE_BASE ? 3 : 4;
      if (vp_Length < vl_Head || vl_Head + pp_In[1] > vp_Length) return false;
      const u16 n = UI_ConvertUCS2ToUnicode(al_Chars, pp_In, MAX_CHARS, static_cast<u16>(vl_Head + pp_In[1]));
      Utf8(al_Chars, std::min<u16>(n, MAX_CHARS), pp_Out, vp_OutSize);
      return true;
    }
    return false;
  }
  if (vp_Alphabet != UPV_ALPHABET_GSM && vp_Alphabet != UPV_ALPHABET_8BIT) return false;
  // The text ends at the first 0x00 or 0xFF, at its length or at MAX_CHARS, whichever comes first.
  u16 n = 0;
  while (n < vp_Length && n < MAX_CHARS && pp_In[n] != 0 && pp_In[n] != 0xFF) ++n;
  if (n == 0) return true;
  const u16 k = UI_GsmToUnicode(al_Chars, pp_In, MAX_CHARS, n);
  Utf8(al_Chars, std::min<u16>(k, MAX_CHARS), pp_Out, vp_OutSize);
  return true;
}

// Maps particular maximum lengths to smaller entry limits, such as 140 to 70; other values stay,
// and the field's capacity bounds them all.
u16 st1_InputCap(u16 vp_MaxLength, bool vp_Ucs2) {
  u16 c = vp_MaxLength;
  switch (vp_MaxLength) {
    case 90: case 118: c = 82; break;
    case 70: c = 42; break;
    case 100: case 140: c = 70; break;
    case 158: c = 80; break;
    case 30: c = 29; break;
    case 40: c = vp_Ucs2 ? 40 : 39; break;
    default: break;
  }
  // What the answer's field holds.
  return std::min<u16>(c, vp_Ucs2 ? (STK_TEXT_LONG - 2) / 2 : STK_TEXT_LONG);
}

void st1_7SendGetInkeyRsp(u8 vp_Type, u8 vp_Alphabet, u8 vp_CommandNumber, u8 vp_IconId, u8 vp_HelpRequest) {
  t_stk_AppiGetInkeyRsp r{};
  r.v_CommandNumber = vp_CommandNumber;
  r.v_IconDisplay = vp_IconId != 0 ? 2 : 0;
  r.v_HelpRequest = vp_HelpRequest;
  u8* f = r.s_Character.a_Text;
  if (vp_Type == ST_INKEY_YES || vp_Type == ST_INKEY_NO) {
    f[0] = vp_Type == ST_INKEY_YES ? 0x01 : 0x00;
  } else {
    ucs2 al_Chars[STK_TEXT_SHORT + 1];
    const u16 n = Entry(al_Chars, STK_TEXT_SHORT);
    al_Chars[n] = 0;
    if (vp_Alphabet == UPV_ALPHABET_UCS2) {
      Ucs2Form(f, STK_TEXT_SHORT, al_Chars, n);
    } else if (n > 0 && UI_UnicodeToGsm(f, al_Chars, STK_TEXT_SHORT, n) == UI_NOT_GSM) {
      // The whole field is rewritten, which also clears whatever the GSM attempt left there.
      Ucs2Form(f, STK_TEXT_SHORT, al_Chars, n);
      vp_Alphabet = UPV_ALPHABET_UCS2;
    }
  }
  r.s_Character.v_Alphabet = vp_Alphabet;
  Send(ST_GET_INKEY_RSP, &r.s_Header, sizeof r);
}

void st1_8SendGetInputRsp(u16 vp_MaxLength, u8 vp_Alphabet, u8 vp_CommandNumber, u8 vp_IconId, u8 vp_HelpRequest) {
  t_stk_AppiGetInputRsp r{};
  r.v_CommandNumber = vp_CommandNumber;
  r.v_IconDisplay = vp_IconId != 0 ? 2 : 0;
  r.v_HelpRequest = vp_HelpRequest;
  u8* f = reinterpret_cast<u8*>(r.s_Text.a_Text);
  ucs2 al_Chars[STK_TEXT_LONG + 1];
  const bool vl_Ucs2 = vp_Alphabet == UPV_ALPHABET_UCS2;
  // The entry is cut to the cap before conversion, so both encodings start from the same
  // characters.
  u16 n = std::min(Entry(al_Chars, STK_TEXT_LONG), st1_InputCap(vp_MaxLength, vl_Ucs2));
  al_Chars[n] = 0;
  if (vl_Ucs2) {
    Ucs2Form(f, STK_TEXT_LONG, al_Chars, n);
  } else if (n > 0 && UI_UnicodeToGsm(f, al_Chars, STK_TEXT_LONG, n) == UI_NOT_GSM) {
    if (vp_MaxLength == 40) n = std::min<u16>(n, 19);
    if (vp_MaxLength == 30) n = std::min<u16>(n, 15);
    // In UCS2 a character costs two bytes, so half the maximum applies too: for 100 the cap of 70
    // falls to 50, while for 40 the 19 set above stays below 20.
    n = std::min<u16>(n, static_cast<u16>(vp_MaxLength / 2));
    std::memset(f, 0, STK_TEXT_LONG);
    Ucs2Form(f, STK_TEXT_LONG, al_Chars, n);
    vp_Alphabet = UPV_ALPHABET_UCS2;
  }
  r.s_Text.v_Alphabet = vp_Alphabet;
  Send(ST_GET_INPUT_RSP, &r.s_Header, sizeof r);
}
