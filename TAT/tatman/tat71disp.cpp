// Engineering pages: the screen buffer, the result-text composer, the
// number texts and the page messages to the MMI.
#include <cstdio>
#include <cstring>

#include "rtke.h"
#include "tatman.h"

// Composes page texts and sends them to the MMI process. Pages come in two layouts:
// a_mat_DisplayScreen holds fixed-width lines, while result pages are packed strings, one NUL
// after each line, padded with empty lines. Both leave through SendPage, and the refresh state set
// before an action decides the message type. The number and result texts are returned in static
// buffers that the next call of the same function overwrites.
char a_mat_DisplayScreen[MAT_SCREEN_BYTES];

namespace {

char a_mat_ResultBuffer[MAT_PAGE_BYTES];
char a_mat_SignedText[MAT_NUM_TEXT_BYTES];
char a_mat_UnsignedText[MAT_NUM_TEXT_BYTES];
char a_mat_ArrayText[MAT_ARRAY_TEXT_BYTES];

bool Hosted(u8 vp_Process) {
  return vp_Process < RTK_NB_PROCESS_IN_SYS && s_ProcessImplementationTable[vp_Process].p_TaskDescriptors != nullptr;
}

void SendPage(t_OperationType vp_Op, const char* pp_Text, u16 vp_Length) {
  if (!Hosted(PROCESS_MMI)) return;
  t_tatman_ActionOvr_Cnf* pl_Msg = rtk_NewMsg<t_tatman_ActionOvr_Cnf>();
  if (pl_Msg == nullptr) return;
  const u16 vl_Copy = vp_Length < MAT_PAGE_BYTES ? vp_Length : u16{MAT_PAGE_BYTES};
  // Without text the message still carries the length, which is how TAT_DisplayString uses it.
  if (pp_Text != nullptr && vl_Copy != 0) std::memcpy(pl_Msg->a_DispParam, pp_Text, vl_Copy);
  pl_Msg->v_BuffLength = vl_Copy;
  // The message is released here only when sending fails; after RTK_OK it is no longer this
  // function's to free.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MAT), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op,
                              &pl_Msg->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

bool Refreshing() {
  return v_tatman_refreshFkt < MAT_END_ROW && a_MAT_ManFunc[v_tatman_refreshFkt].v_displayMode != MAT_DISPLAY_ONCE;
}

// The code text of a row as error and echo pages name it (the end row's
// for a row past the table).
const char* CodeOf(u16 vp_Row) { return a_MAT_ManFunc[vp_Row < MAT_END_ROW ? vp_Row : u16{MAT_END_ROW}].a_Command; }

// Appends the lines of result text vp_Index to a packed page of vp_Length
// bytes; returns the new length (lines that would pass the page are left out).
u16 AppendResult(char* pp_Page, u16 vp_Length, u16 vp_Index, u16* pp_Lines) {
  // An unknown index falls back to text 0, the general error line.
  if (vp_Index >= MAT_NB_RESULT_STRINGS) vp_Index = 0;
  const t_MAT_ResultStrings& r = a_MAT_ResultStrings[vp_Index];
  const char* t = r.a_Text;
  for (u16 i = 0; i < r.v_NumberLines && *pp_Lines < MAT_PAGE_LINES; ++i) {
    // The lines of one text lie behind each other in a single literal, so the NUL is counted in.
    // Text 2 on an empty page takes 15 bytes for "Invalid Number" and 14 for "of Parameters",
    // giving length 29. v_NumberLines must match the strings in the literal, or the walk would run
    // past its end.
    const u16 n = static_cast<u16>(std::strlen(t) + 1);
    if (vp_Length + n > MAT_PAGE_BYTES) break;
    std::memcpy(pp_Page + vp_Length, t, n);
    vp_Length = static_cast<u16>(vp_Length + n);
    ++*pp_Lines;
    t += n;
  }
  return vp_Length;
}

}  // namespace

void tat71_86DisplayString(const char* pp_Text, u16 vp_Length) {
  // A page of a refreshed or kept row goes out as an indication, a one-time page as the response
  // to the request.
  SendPage(Refreshing() ? MATMAN_ACTION_REFRESH_IND : MATMAN_ACTION_OVR_RSP, pp_Text, vp_Length);
}

void tat71_79DisplayStringWithCNF(const char* pp_Text, u16 vp_Length) {
  SendPage(MATMAN_ACTION_OVR_RSP, pp_Text, vp_Length);
}

void TAT_DisplayString(const char*, u16 vp_Length) {
  SendPage(Refreshing() ? MATMAN_ACTION_OK_IND : MATMAN_ACTION_NOFRESH_RSP, nullptr, vp_Length);
}

// Built in a local buffer: other tasks call it.
void tat71_88DisplayResultString(u16 vp_Index) {
  char al_Page[MAT_PAGE_BYTES];
  u16 vl_Lines = 0;
  u16 vl_Length = AppendResult(al_Page, 0, vp_Index, &vl_Lines);
  vl_Length = tat71_84FillUpWithEmptyLines(al_Page, vl_Length, vl_Lines);
  tat71_86DisplayString(al_Page, vl_Length);
}

void tat71_87DisplayError(u16 vp_Index) {
  char al_Page[MAT_PAGE_BYTES];
  const int n = std::snprintf(al_Page, MAT_PAGE_BYTES, "Command %s", CodeOf(v_MAT_LastCMD));
  // snprintf returns the length without the NUL, and the full length even when it cuts the text.
  // "Command #*1500" gives 14, so 15 bytes are used; a cut text counts as a full page.
  u16 vl_Length = static_cast<u16>(n < MAT_PAGE_BYTES ? n + 1 : MAT_PAGE_BYTES);
  u16 vl_Lines = 1;
  vl_Length = AppendResult(al_Page, vl_Length, vp_Index, &vl_Lines);
  vl_Length = tat71_84FillUpWithEmptyLines(al_Page, vl_Length, vl_Lines);
  tat71_86DisplayString(al_Page, vl_Length);
}

void tat71_69DummyMMISend() {
  tat71_91ClrScreenBuffer(0);
  char al_Code[7];
  // Six characters and the NUL fit, as in "#*0800"; a longer code is cut.
  std::snprintf(al_Code, sizeof al_Code, "%s", CodeOf(v_MAT_LastCMD));
  tat71_92WriteLine(0, 0, "Command");
  tat71_92WriteLine(0, 1, al_Code);
  tat71_92WriteLine(0, 2, "Executed");
  // Mode 1 turns the NULs left by tat71_92WriteLine back into spaces, so the lines keep their full
  // width.
  tat71_91ClrScreenBuffer(1);
  tat71_86DisplayString(a_mat_DisplayScreen, MAT_PAGE_BYTES);
}

const char* tat71_85AddNumStringToResString(u16 vp_Index, const char* pp_Text) {
  char* b = a_mat_ResultBuffer;
  u16 vl_Lines = 0;
  u16 vl_Length = AppendResult(b, 0, vp_Index, &vl_Lines);
  // The digits are written at vl_Length - 1, so the page needs at least one byte, here an empty
  // line.
  if (vl_Length == 0) {
    b[0] = 0;
    vl_Length = 1;
    vl_Lines = 1;
  }
  // The digits take the place of the last line's NUL.
  const size_t n = pp_Text != nullptr ? std::strlen(pp_Text) : 0;
  if (vl_Length + n < MAT_PAGE_BYTES) {
    // Text 5 is "IMEI:" and an empty line, 7 bytes. Appending "123" writes at offset 6, makes the
    // length 10 and puts the new NUL at offset 9.
    std::memcpy(b + vl_Length - 1, pp_Text, n);
    vl_Length = static_cast<u16>(vl_Length + n);
    b[vl_Length - 1] = 0;
  } else {
    b[vl_Length - 1] = '#';
  }
  tat71_84FillUpWithEmptyLines(b, vl_Length, vl_Lines);
  return b;
}

const char* tat71_81SignedNum2Text(s32 vp_Value) {
  std::snprintf(a_mat_SignedText, sizeof a_mat_SignedText, "%ld", static_cast<long>(vp_Value));
  return a_mat_SignedText;
}

const char* tat71_82UnsignedNum2Text(u32 vp_Value) {
  std::snprintf(a_mat_UnsignedText, sizeof a_mat_UnsignedText, "%lu", static_cast<unsigned long>(vp_Value));
  return a_mat_UnsignedText;
}

// The numbers are joined without a separator, so the bytes 1, 2, 3 give "123". A null array, a
// zero count or an element size other than 1, 2 or 4 returns null, which callers must expect.
const char* tat71_83Array2Text(const void* pp_Array, u16 vp_Count, u8 vp_Size, u8 vp_Signed) {
  if (pp_Array == nullptr || vp_Count == 0 || (vp_Size != 1 && vp_Size != 2 && vp_Size != 4)) return nullptr;
  const u8* p = static_cast<const u8*>(pp_Array);
  size_t vl_Used = 0;
  a_mat_ArrayText[0] = 0;
  for (u16 i = 0; i < vp_Count; ++i, p += vp_Size) {
    s64 v = 0;
    if (vp_Size == 1) {
      v = vp_Signed ? s64{static_cast<s8>(*p)} : s64{*p};
    } else if (vp_Size == 2) {
      u16 w;
      // memcpy reads the element without requiring pp_Array to be aligned.
      std::memcpy(&w, p, 2);
      v = vp_Signed ? s64{static_cast<s16>(w)} : s64{w};
    } else {
      u32 w;
      std::memcpy(&w, p, 4);
      v = vp_Signed ? s64{static_cast<s32>(w)} : s64{w};
    }
    char al_Digits[MAT_NUM_TEXT_BYTES];
    const int n = std::snprintf(al_Digits, sizeof al_Digits, "%lld", static_cast<long long>(v));
    // Stops before a number that would not fit whole with its NUL, so the text ends after a
    // complete number.
    if (vl_Used + n + 1 > MAT_ARRAY_TEXT_BYTES) break;
    std::memcpy(a_mat_ArrayText + vl_Used, al_Digits, static_cast<size_t>(n) + 1);
    vl_Used += static_cast<size_t>(n);
  }
  return a_mat_ArrayText;
}

u16 tat71_80GetResultStringLength(const char* pp_Text, u16 vp_Lines) {
  u16 vl_Length = 0;
  for (u16 i = 0; i < vp_Lines && vl_Length < MAT_PAGE_BYTES; ++i) {
    while (vl_Length < MAT_PAGE_BYTES && pp_Text[vl_Length] != 0) ++vl_Length;
    if (vl_Length < MAT_PAGE_BYTES) ++vl_Length;
  }
  return vl_Length;
}

u16 tat71_84FillUpWithEmptyLines(char* pp_Text, u16 vp_Length, u16 vp_Lines) {
  // An empty line is a single NUL, so the length grows by one for each line added.
  for (u16 i = vp_Lines; i < MAT_PAGE_LINES && vp_Length < MAT_PAGE_BYTES; ++i) pp_Text[vp_Length++] = 0;
  return vp_Length;
}

void tat71_91ClrScreenBuffer(u8 vp_Mode) {
  for (u16 l = 0; l < MAT_SCREEN_PAGES * MAT_PAGE_LINES; ++l) {
    char* pl_Line = a_mat_DisplayScreen + l * MAT_LINE_BYTES;
    if (vp_Mode == 1) {
      for (u16 c = 0; c < MAT_LINE_CHARS; ++c)
        if (pl_Line[c] == 0) pl_Line[c] = ' ';
      pl_Line[MAT_LINE_CHARS] = 0;
    } else {
      std::memset(pl_Line, ' ', MAT_LINE_CHARS);
      // Outside mode 1 the mode value itself becomes the byte after the line's characters, so mode
      // 0 ends the line with NUL.
      pl_Line[MAT_LINE_CHARS] = static_cast<char>(vp_Mode);
    }
  }
}

void tat71_92WriteLine(u8 vp_Page, u8 vp_Line, const char* pp_Text) {
  if (vp_Page >= MAT_SCREEN_PAGES || vp_Line >= MAT_PAGE_LINES) return;
  char* pl_Line = a_mat_DisplayScreen + vp_Page * MAT_PAGE_BYTES + vp_Line * MAT_LINE_BYTES;
  const size_t n = std::strlen(pp_Text);
  if (n <= MAT_LINE_CHARS) {
    std::memcpy(pl_Line, pp_Text, n + 1);
  } else {
    // A text that is too long is not cut but replaced by "#", so a partial number cannot pass for
    // a real one.
    pl_Line[0] = '#';
    pl_Line[1] = 0;
  }
}
