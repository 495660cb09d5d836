// The MMS detail screens: the lines of a message's properties (date,
// correspondents cut into lines of 120 pixels, size, priority, class, and
// for the outbox the first delivery state set as a ticked check box) and of
// a notification, five lines drawn from the first one shown, and their
// scrolling; the line counter that cuts texts into display lines.
#include <cstdio>
#include <cstring>

#include "dscr.h"
#include "kdx.h"
#include "lk5menu.h"
#include "look.h"
#include "mmsbox.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmstext.h"

// Turns the header of the selected message into an array of styled text lines and draws a window
// of them. An init function clears the screen and appends lines through Label, Value and Add;
// mms1_4DisplayMultimediaDetail then draws from v_MmsDetailCurrentLine, which mms1_4_1ScrollDetail
// moves without redrawing. Lines from v_MmsDetailOnlyTextLineEnd on get a check box, those before
// it are plain text. Value depends on gp_TextLinePointer, which the next count overwrites.
t_MmsDetailScreen gs_MmsDetailScreen;
t_MmsDetailScreen* gp_MmsDetailScreen = &gs_MmsDetailScreen;
// Line starts inside the text counted last, not copies: they hold only while that text lives and
// until the next call of mms1_00CountTextLineNumber.
const char* gp_TextLinePointer[MMS_TEXT_LINES];

namespace {

enum : u8 { LINE_FONT = 7, SHOWN = 5, LINE_H = 18, CHECKED = 27, UNCHECKED = 28 };
enum : u16 { VALUE_WIDTH = 120, TEXT_BAND = 0x8 };
enum : u16 {
  TX_DATE = 3707, TX_FROM = 3708, TX_SIZE = 3709, TX_CLASS = 3710, TX_PERSONAL = 3711, TX_ADVERTISEMENT = 3712,
  TX_INFORMATIONAL = 3713, TX_AUTO = 3714, TX_NO_NAME = 3715, TX_DEFERRED = 3716, TX_REJECTED = 3717,
  TX_EXPIRED = 3718, TX_DELIVERED = 3719, TX_TO = 3219, TX_CC = 3220, TX_BCC = 3221, TX_SUBJECT = 3258,
  TX_LOW = 3313, TX_NORMAL = 3314, TX_HIGH = 3315, TX_PRIORITY = 3317, TX_VALIDITY = 3318,
};

// A missing text becomes an empty string, so callers can take its length without a check.
const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}

// The length of a UTF-8 character, judged by its first byte alone: 0x41 gives 1, 0xC3 gives 2,
// 0xE2 gives 3.
u8 CharBytes(u8 c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

// One line, cut at a whole character within the line's field.
void Add(t_MmsDetailScreen& s, const char* pp_Text, size_t vp_Bytes, u16 vp_Style) {
  // Once the array is full, further lines are dropped silently.
  if (s.v_MmsDetailTotalLine >= MMS_DETAIL_LINES) return;
  char* d = s.a_MmsDetailScreenString[s.v_MmsDetailTotalLine];
  size_t n = 0;
  while (n < vp_Bytes && pp_Text[n] != 0) {
    const u8 w = CharBytes(static_cast<u8>(pp_Text[n]));
    // Stops before a character that would pass the given bytes or the field, or that the end of
    // the text cuts short; strnlen keeps the copy from running over the terminator.
    if (n + w > vp_Bytes || n + w > MMS_DETAIL_CHARS || strnlen(pp_Text + n, w) < w) break;
    n += w;
  }
  std::memcpy(d, pp_Text, n);
  d[n] = 0;
  s.a_MmsDetailScreenStringStatus[s.v_MmsDetailTotalLine++] = vp_Style;
}
void Label(t_MmsDetailScreen& s, u16 vp_Text) {
  const char* t = T(vp_Text);
  Add(s, t, std::strlen(t), MMS_DETAIL_LABEL);
}
// A value cut into lines of 120 pixels.
void Value(t_MmsDetailScreen& s, const char* pp_Text) {
  const char* t = pp_Text != nullptr ? pp_Text : "";
  // The count is at least 1, so an empty value still takes one blank line below its label.
  const u16 n = mms1_00CountTextLineNumber(t, LINE_FONT, VALUE_WIDTH);
  for (u16 k = 0; k < n; ++k) {
    const char* b = gp_TextLinePointer[k];
    // A line ends where the next begins; the last one takes all the remaining text, which Add cuts
    // to the field.
    const char* e = k + 1 < n ? gp_TextLinePointer[k + 1] : b + std::strlen(b);
    Add(s, b, static_cast<size_t>(e - b), MMS_DETAIL_VALUE);
  }
}

void Address(char* pp_Out, size_t vp_Room, const UCS2* pp_Address) {
  // Emptied first, so a null address shows as a blank value.
  pp_Out[0] = 0;
  if (pp_Address != nullptr) mms3_14GetAddressExceptType(pp_Address, pp_Out, static_cast<u16>(vp_Room));
}
bool TypeSuffixAt(const UCS2* pp_At) {
  static const char k_Type[] = "/TYPE";
  for (u8 i = 0; i < sizeof k_Type - 1; ++i)
    if (pp_At[i] != static_cast<u8>(k_Type[i])) return false;
  return true;
}
// A comma-separated UCS-2 address list as UTF-8 within vp_Room - 1 bytes,
// whole characters, each address without its type suffix.
void AddressList(char* pp_Out, size_t vp_Room, const UCS2* pp_List) {
  size_t n = 0;
  bool vl_Suffix = false;
  // Characters are dropped from "/TYPE" up to the next comma, which is kept: "+123/TYPE=PLMN,+456"
  // becomes "+123,+456".
  for (const UCS2* p = pp_List; p != nullptr && *p != 0; ++p) {
    if (*p == ',') {
      vl_Suffix = false;
    } else if (vl_Suffix || TypeSuffixAt(p)) {
      vl_Suffix = true;
      continue;
    }
    const UCS2 al_One[2] = {*p, 0};
    // One UCS-2 unit takes at most three bytes in UTF-8, which leaves the fourth for the
    // terminator.
    char al_Bytes[4];
    mms1_Ucs2ToUtf8(al_One, al_Bytes, 3);
    const size_t w = std::strlen(al_Bytes);
    if (n + w > vp_Room - 1) break;
    std::memcpy(pp_Out + n, al_Bytes, w);
    n += w;
  }
  pp_Out[n] = 0;
}
void Size(t_MmsDetailScreen& s, u32 vp_Bytes) {
  char al_Size[24];
  mms1_3_1SizeText(vp_Bytes, al_Size, sizeof al_Size);
  Label(s, TX_SIZE);
  Value(s, al_Size);
}

void Date(t_MmsDetailScreen& s, u16 vp_Label, const MM_S_TIME_STAMP& rp_Stamp) {
  MM_S_TIME_STAMP sl_Now{};
  mmsdal1_14GetCurrentDateAndTime(&sl_Now);
  char al_Date[MMS_DATE_TIME_CHARS + 1] = {};
  mms1_20ComputeDateAndTimeToString(al_Date, &rp_Stamp, &sl_Now);
  Label(s, vp_Label);
  // Goes through Add rather than Value, so a date stays on one line and is not cut at 120 pixels.
  Add(s, al_Date, sizeof al_Date - 1, MMS_DETAIL_VALUE);
}

// Both 128 and 1 count as set; other values, such as 0 or 129, do not.
bool IsSet(MBool vp_Flag) { return vp_Flag == 128 || vp_Flag == 1; }

}  // namespace

// Walks the text once, adding up glyph widths, and stores the start of each line in
// gp_TextLinePointer. Returns the number of lines, at least 1 and at most MMS_TEXT_LINES; a null
// text gives 1 with a null start, so callers must not read through it.
u16 mms1_00CountTextLineNumber(const char* pp_Text, u8 vp_Font, u16 vp_Width) {
  gp_TextLinePointer[0] = pp_Text;
  if (pp_Text == nullptr) return 1;
  u16 vl_Lines = 1;
  u32 vl_Sum = 0;
  for (const char* p = pp_Text; *p != 0 && vl_Lines < MMS_TEXT_LINES;) {
    const u8 w = CharBytes(static_cast<u8>(*p));
    if (strnlen(p, w) < w) break;
    u8 al_Char[5] = {};
    std::memcpy(al_Char, p, w);
    const u32 vl_Glyph = kreGetTextWidth(FontSizeTable[vp_Font], FontStyleTable[vp_Font], al_Char, 0, 0);
    vl_Sum += vl_Glyph;
    // With width 120 and glyphs of 50, the third brings the sum to 150 and starts line two with a
    // sum of 50. With glyphs of 40 the third hits 120 exactly, so the fourth starts the line and
    // the sum returns to 0.
    if (vl_Sum >= vp_Width) {
      // At the width the next character starts the line; past it this one.
      const char* vl_Next = vl_Sum == vp_Width ? p + w : p;
      vl_Sum = vl_Sum == vp_Width ? 0 : vl_Glyph;
      // A text that fills its last line exactly gets no empty line after it.
      if (*vl_Next == 0) break;
      // A glyph wider than the whole line already stands at its start; the test avoids recording
      // the same start twice.
      if (vl_Next != gp_TextLinePointer[vl_Lines - 1]) gp_TextLinePointer[vl_Lines++] = vl_Next;
    }
    p += w;
  }
  return vl_Lines;
}

void mms1_3InitMultimediaDetail(t_MmsDetailScreen* pp_Screen) {
  if (pp_Screen == nullptr) return;
  t_MmsDetailScreen& s = *pp_Screen;
  s = {};
  // The recipient names are cleared even when no message is selected.
  for (auto& n : gs_Recipients.s_RecipientsName) n[0] = 0;
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return;
  const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  Date(s, TX_DATE, h->timestamp);
  char al_Text[MMS_DETAIL_TEXT];
  // The inbox shows sender, To and Cc; the other boxes leave out the sender and show To, Cc and
  // Bcc.
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_INBOX) {
    Address(al_Text, MMS_ADDRESS_LEN, m.pFrom);
    Label(s, TX_FROM), Value(s, al_Text);
    AddressList(al_Text, sizeof al_Text, m.pToList);
    Label(s, TX_TO), Value(s, al_Text);
    AddressList(al_Text, sizeof al_Text, m.pCcList);
    Label(s, TX_CC), Value(s, al_Text);
  } else {
    AddressList(al_Text, sizeof al_Text, m.pToList);
    Label(s, TX_TO), Value(s, al_Text);
    AddressList(al_Text, sizeof al_Text, m.pCcList);
    Label(s, TX_CC), Value(s, al_Text);
    AddressList(al_Text, sizeof al_Text, m.pBccList);
    Label(s, TX_BCC), Value(s, al_Text);
  }
  Size(s, m.size);
  Label(s, TX_PRIORITY);
  // Values other than 128 and 130 are shown as normal priority.
  Value(s, T(m.priority == 128 ? TX_LOW : m.priority == 130 ? TX_HIGH : TX_NORMAL));
  Label(s, TX_CLASS);
  switch (m.mmsClass) {
    case 128: Value(s, T(TX_PERSONAL)); break;
    case 129: Value(s, T(TX_ADVERTISEMENT)); break;
    case 130: Value(s, T(TX_INFORMATIONAL)); break;
    case 131: Value(s, T(TX_AUTO)); break;
    default: Value(s, T(TX_NO_NAME)); break;
  }
  // Must be set before the delivery line is added, since the display draws a check box from this
  // index on.
  s.v_MmsDetailOnlyTextLineEnd = s.v_MmsDetailTotalLine;
  if (gv_MmsMsgBoxLocation == MMS_MSGBOX_OUTBOX) {
    const std::pair<MBool, u16> ka_Flags[] = {
        {m.setDeferred, TX_DEFERRED}, {m.setRejected, TX_REJECTED}, {m.expired, TX_EXPIRED}, {m.delivered, TX_DELIVERED}};
    // The order is the precedence: a message both deferred and delivered shows only the deferred
    // line.
    for (const auto& f : ka_Flags) {
      if (!IsSet(f.first)) continue;
      // Taken before Add raises the total, so it is the index of the new line's check box, here 0.
      const u8 k = static_cast<u8>(s.v_MmsDetailTotalLine - s.v_MmsDetailOnlyTextLineEnd);
      const char* t = T(f.second);
      Add(s, t, std::strlen(t), MMS_DETAIL_CHECK);
      if (k < sizeof s.a_MmsDetailScreenCheckBox) s.a_MmsDetailScreenCheckBox[k] = 1;
      break;
    }
  }
}

void mms1_7InitMsgNotification(t_MmsDetailScreen* pp_Screen) {
  if (pp_Screen == nullptr) return;
  t_MmsDetailScreen& s = *pp_Screen;
  s = {};
  const MM_S_MESSAGE_HEADER* h = gs_MmsContext.p_MM_SelectedMessageHeader;
  if (h == nullptr) return;
  const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  char al_Text[MMS_DETAIL_TEXT];
  // The subject is limited to 64 bytes before it is cut into lines.
  mms1_Ucs2ToUtf8(m.pSubject, al_Text, 65 - 1);
  Label(s, TX_SUBJECT);
  Value(s, al_Text);
  Size(s, m.size);
  Address(al_Text, MMS_ADDRESS_LEN, m.pFrom);
  Label(s, TX_FROM), Value(s, al_Text);
  Date(s, TX_DATE, h->timestamp);
  // A notification without an expiry has no validity to show.
  if (m.expiryTime.type != ETimestampNull) Date(s, TX_VALIDITY, m.expiryTime);
  // Equal to the total, so a notification draws no check boxes.
  s.v_MmsDetailOnlyTextLineEnd = s.v_MmsDetailTotalLine;
}

void mms1_4DisplayMultimediaDetail(const t_MmsDetailScreen* pp_Screen) {
  if (pp_Screen == nullptr) return;
  const t_MmsDetailScreen& s = *pp_Screen;
  FillBoxColorInvalid(0, 21, 128, 90, ListNormalColor);
  for (u8 k = 0; k < SHOWN; ++k) {
    const u16 i = static_cast<u16>(s.v_MmsDetailCurrentLine + k);
    if (i >= s.v_MmsDetailTotalLine || i >= MMS_DETAIL_LINES) break;
    // Five rows of 18 pixels start at 21, 39, 57, 75 and 93 and fill the area down to 111.
    const s16 y = static_cast<s16>(21 + LINE_H * k);
    u16 vl_Style = s.a_MmsDetailScreenStringStatus[i];
    // TEXT_BAND only asks for the highlighted background; it is taken out before the style reaches
    // the text call.
    if (vl_Style & TEXT_BAND) {
      FillBoxColorInvalid(0, y, 124, LINE_H, ListActiveColor);
      vl_Style = static_cast<u16>(vl_Style & ~TEXT_BAND);
    } else {
      vl_Style = lk_ListLineFormat(vl_Style);
    }
    s16 x = 0;
    if (i >= s.v_MmsDetailOnlyTextLineEnd) {
      const u16 c = i - s.v_MmsDetailOnlyTextLineEnd;
      // Comes before the drawing call, which takes the icon's size and bitmap from the I...
      // globals.
      lk_GetIconInfo(c < sizeof s.a_MmsDetailScreenCheckBox && s.a_MmsDetailScreenCheckBox[c] == 1 ? CHECKED
                                                                                                   : UNCHECKED);
      lk4_8GraphicWindow(0, 0, static_cast<s16>(y + 1), Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
      x = static_cast<s16>(Iwidth + 1);
    }
    // Within its field: cut to the line's width.
    char t[MMS_DETAIL_CHARS + 1];
    // A local copy is needed because the shortening writes into its text and the screen is const
    // here.
    std::memcpy(t, s.a_MmsDetailScreenString[i], sizeof t);
    t[MMS_DETAIL_CHARS] = 0;
    // The text gets what the icon leaves: an icon 14 wide puts x at 15 and the width at 109.
    mms1_00ReduceStringToFitWidth(t, LINE_FONT, static_cast<u16>(124 - x));
    lk4_10WriteWindow1(x, static_cast<s16>(y + 1), static_cast<s16>(124 - x), 16, LINE_FONT, t,
                       static_cast<int>(std::strlen(t)), vl_Style, 0, 0, 0, 0);
  }
  DispScrollBarNew(static_cast<u16>(s.v_MmsDetailCurrentLine + 1), s.v_MmsDetailTotalLine, SHOWN, 21, 89);
  lk4_9LcdInvalidate(0, 21, 128, 90, 0, 0);
}

void mms1_4_1ScrollDetail(t_MmsDetailScreen* pp_Screen, bool vp_Down) {
  if (pp_Screen == nullptr) return;
  t_MmsDetailScreen& s = *pp_Screen;
  if (!vp_Down) {
    if (s.v_MmsDetailCurrentLine > 0) --s.v_MmsDetailCurrentLine;
  } else if (s.v_MmsDetailTotalLine >= s.v_MmsDetailCurrentLine + SHOWN + 1) {
    ++s.v_MmsDetailCurrentLine;
  }
}
