// Proactive commands served by the MMI: SET UP MENU, SELECT ITEM, DISPLAY
// TEXT, GET INKEY, GET INPUT, PLAY TONE, SET UP CALL and SET UP IDLE MODE
// TEXT become the MMI's indications; its answers become the TERMINAL
// RESPONSE. A confirmed SET UP CALL is placed with the call supervisor.
#include <algorithm>
#include <cstring>

#include "rapi.h"
#include "spc.h"
#include "stk0int.h"

// Holds the proactive command being served, from the moment stk21_1ToMmi has parsed it until its
// response is built. Command() turns the parsed objects into an indication, stk21_9Sent picks the
// state to wait in, and stk21_2MmiAnswer or the call handlers finish through stk21_5Respond. That
// last step reads the raw bytes kept here to echo the command details, long after the received
// message was handled. The called number and the call identity are kept here too, since a call is
// placed only after the user has confirmed it.
t_stk_MmiCommand s_stk_MmiCommand;

namespace {

enum : u8 { MAX_ITEMS = 32, UCS2_FORM = 0x80, UCS2_BYTE_BASE = 0x81, UCS2_WORD_BASE = 0x82 };
// These are the values left once stk21_3TextToMmi has masked a data coding byte, and also the
// coding bytes AnswerText writes.
enum : u8 { DCS_PACKED = 0x00, DCS_8BIT = 0x04, DCS_UCS2 = 0x08 };
// The call type of a speech call in a call request.
enum : u8 { CALL_VOICE = 1 };
// Command qualifier bits.
enum : u8 { Q_ALPHABET = 0x01, Q_UCS2 = 0x02, Q_YES_NO = 0x04, Q_HIDE = 0x04, Q_PACKED = 0x08, Q_HELP = 0x80,
            // The same bit means different things in different commands: 0x04 asks for yes or no
            // in GET INKEY but hides the entry in GET INPUT.
            Q_PRIORITY = 0x01, Q_WAIT_USER = 0x80 };

// The item chain of the last SET UP MENU or SELECT ITEM, and its texts.
t_stk_ItemObject s_Items[MAX_ITEMS];
// The texts lie one behind another and s_Items points into them, so a new chain overwrites the
// texts of the old one.
u8 a_ItemText[MAX_ITEMS * 2 + 256];

// One simple-TLV object of a command.
struct Obj {
  // Points into the command's own bytes and owns nothing, so it must not be used once that buffer
  // is gone. An absent object has n = 0, which lets callers test the length alone.
  const u8* p = nullptr;
  u16 n = 0;
  bool found = false;
};

// The objects of a command by tag (the first of each; items and alpha
// identifiers in order). False when an object runs past the command.
struct Parsed {
  // Indexed by the tag without its top bit, so 0x80 entries cover each possible tag.
  Obj tags[0x80];
  Obj items[MAX_ITEMS];
  Obj alphas[2];
  u8 nItems = 0, nAlphas = 0;
  bool tooManyItems = false;
};

bool Parse(const u8* c, u16 len, Parsed& r) {
  // Only commands that open with 0xD0 are taken. The length is a single byte, or 0x81 and a byte;
  // any other form is refused.
  if (len < 2 || c[0] != 0xD0) return false;
  u16 p = 1, total = c[1];
  if (c[1] == 0x81) {
    if (len < 3) return false;
    total = c[2];
    p = 2;
  } else if (c[1] > 0x7F) {
    return false;
  }
  ++p;
  // Bytes after the announced length are tolerated and ignored, but a length that passes the
  // buffer fails.
  if (p + total > len) return false;
  const u16 end = static_cast<u16>(p + total);
  while (p < end) {
    if (p + 2 > end) return false;
    const u8 tag = c[p] & 0x7F;
    u16 n = c[p + 1], h = 2;
    if (n == 0x81) {
      if (p + 3 > end) return false;
      n = c[p + 2];
      h = 3;
    } else if (n > 0x7F) {
      return false;
    }
    // Header and value must end inside the command before a pointer to them is stored, so later
    // readers need only check n.
    if (p + h + n > end) return false;
    const Obj o{c + p + h, n, true};
    if (tag == STK_TAG_ITEM) {
      // Surplus items are noted instead of failing the parse, which lets Menu() answer with a
      // result of its own for them.
      if (r.nItems == MAX_ITEMS) r.tooManyItems = true;
      else r.items[r.nItems++] = o;
    } else if (tag == STK_TAG_ALPHA_ID && r.nAlphas < 2) {
      r.alphas[r.nAlphas++] = o;
    }
    if (!r.tags[tag].found) r.tags[tag] = o;
    p = static_cast<u16>(p + h + n);
  }
  return true;
}

// SIM alpha format into the MMI's: alphabet 2 with the 0x80 form given its
// character count, 0x81/0x82 as they are, else GSM. False when it does not fit.
bool AlphaField(const u8* v, u16 n, u8* pp_Alphabet, u8* f, u16 size) {
  // Clearing the whole field first leaves zeros behind a text shorter than the field.
  std::memset(f, 0, size);
  if (n > 0 && v[0] == UCS2_FORM) {
    // An unpaired last byte is dropped by the division, then trailing 0xFFFF characters are
    // trimmed. For 80 00 41 FF FF, n is 5 and chars starts at 2, falls to 1, and the field becomes
    // 80 01 00 41.
    u16 chars = static_cast<u16>((n - 1) / 2);
    while (chars > 0 && v[2 * chars - 1] == 0xFF && v[2 * chars] == 0xFF) --chars;
    if (2u + 2u * chars > size || chars > 0xFF) return false;
    f[0] = UCS2_FORM;
    f[1] = static_cast<u8>(chars);
    std::memcpy(f + 2, v + 1, 2u * chars);
    *pp_Alphabet = UPV_ALPHABET_UCS2;
    return true;
  }
  if (n > size) return false;
  std::memcpy(f, v, n);
  *pp_Alphabet = n > 0 && (v[0] == UCS2_BYTE_BASE || v[0] == UCS2_WORD_BASE) ? UPV_ALPHABET_UCS2 : UPV_ALPHABET_GSM;
  return true;
}

// The 7-bit characters packed in n bytes; false when they pass the field.
bool Unpack(const u8* v, u16 n, u8* f, u16 size, u16* pp_Count) {
  u16 k = 0;
  // Counts whole septets only: 5 bytes give 40 / 7 = 5 characters, and 7 bytes give 8.
  const u16 chars = static_cast<u16>(n * 8 / 7);
  if (chars > size) return false;
  for (u16 i = 0; i < chars; ++i) {
    const u16 bit = static_cast<u16>(i * 7);
    u16 w = v[bit / 8];
    // A septet may straddle two bytes: character 1 starts at bit 7, taking one bit from the first
    // byte and six from the second. The test avoids reading past the last byte.
    if (bit / 8 + 1 < n) w = static_cast<u16>(w | v[bit / 8 + 1] << 8);
    f[k++] = static_cast<u8>((w >> (bit % 8)) & 0x7F);
  }
  // A last septet of padding (CR or 0 in the spare bits) is dropped.
  if (k > 0 && n * 8 % 7 == 0 && (f[k - 1] == 0x0D || f[k - 1] == 0)) f[--k] = 0;
  *pp_Count = k;
  return true;
}

u16 Pack(const u8* pp_Chars, u16 n, u8* pp_Out) {
  // Rounds up to whole bytes: 8 characters need 56 bits and fill 7 bytes, while 5 need 35 bits and
  // also take 5 bytes.
  const u16 bytes = static_cast<u16>((n * 7 + 7) / 8);
  std::memset(pp_Out, 0, bytes);
  for (u16 i = 0; i < n; ++i) {
    const u16 bit = static_cast<u16>(i * 7);
    const u16 w = static_cast<u16>((pp_Chars[i] & 0x7F) << (bit % 8));
    pp_Out[bit / 8] = static_cast<u8>(pp_Out[bit / 8] | (w & 0xFF));
    // The high part of the shifted septet goes to the next byte. The bytes were cleared above
    // because both halves are merged with OR.
    if (bit / 8 + 1 < bytes) pp_Out[bit / 8 + 1] = static_cast<u8>(pp_Out[bit / 8 + 1] | w >> 8);
  }
  return bytes;
}

// Sends a copy of a body that the caller built on its stack. False means no message could be had
// and nothing was sent.
template <typename T>
bool ToMmi(t_OperationType vp_Op, const T& rp_Body) {
  auto* m = rtk_NewMsg<T>();
  if (m == nullptr) return false;
  // Only what follows the message header is copied, so the header of the new message is kept. T
  // must therefore begin with that header and be copyable byte by byte.
  std::memcpy(reinterpret_cast<u8*>(m) + sizeof(t_MsgHeader), reinterpret_cast<const u8*>(&rp_Body) + sizeof(t_MsgHeader),
              sizeof(T) - sizeof(t_MsgHeader));
  rap1_01SendAppiMessage(PROCESS_STK, 0, PROCESS_MMI, 0, vp_Op, &m->s_Header.s_FsmHeader);
  return true;
}

// The icon identifier is the second byte of its object; 0 stands for no icon or an object that is
// too short.
u8 Icon(const Parsed& r) { return r.tags[STK_TAG_ICON].n >= 2 ? r.tags[STK_TAG_ICON].p[1] : u8{0}; }

// The item chain from the parsed items; false when a text does not fit.
bool Items(const Parsed& r) {
  // The old chain goes first, so that it cannot be taken for the new one if an item is refused
  // halfway.
  stk21_6FreeItems();
  u16 used = 0;
  for (u8 i = 0; i < r.nItems; ++i) {
    const Obj& o = r.items[i];
    if (o.n == 0) return false;
    u8 alphabet = UPV_ALPHABET_GSM;
    u8* t = a_ItemText + used;
    const u16 room = static_cast<u16>(sizeof a_ItemText - used);
    const u16 textLength = static_cast<u16>(o.n - 1);
    // The field may be one byte longer than a text in the 0x80 form needs: the count byte makes 5
    // bytes of text into 6. The remaining byte stays zero.
    const u16 size = std::min<u16>(room, static_cast<u16>(textLength + 2));
    if (!AlphaField(o.p + 1, textLength, &alphabet, t, size)) return false;
    const u16 stored = alphabet == UPV_ALPHABET_UCS2 && textLength > 0 && o.p[1] == UCS2_FORM
                           ? static_cast<u16>(2 + 2 * t[1])
                           : textLength;
    used = static_cast<u16>(used + stored + 1);
    // The first word packs the identifier in the top byte, the alphabet in the next and the stored
    // length in the low half. Item 5 with 10 stored bytes gives 5 on top and 0x000A below.
    s_Items[i] = {static_cast<u32>(o.p[0]) << 24 | static_cast<u32>(alphabet) << 16 | stored, t, 0,
                  i + 1 < r.nItems ? &s_Items[i + 1] : nullptr};
  }
  p_stk_ItemObjects = r.nItems > 0 ? &s_Items[0] : nullptr;
  p_stk_TempItem = p_stk_ItemObjects;
  return true;
}

// Serves both SET UP MENU and SELECT ITEM; vp_Menu also makes the title mandatory. The result is
// STK21_SENT or the code for the card.
u8 Menu(const Parsed& r, u8 q, bool vp_Menu) {
  if (r.tooManyItems) return STK_RESULT_BEYOND_CAPABILITIES;
  if (r.nItems == 0 || (vp_Menu && !r.tags[STK_TAG_ALPHA_ID].found)) return STK_RESULT_VALUES_MISSING;
  // A menu whose single item is empty asks for the menu's removal. Emptying the chain here matters
  // later: Expected() then waits for the removal answer rather than the set-up answer.
  if (vp_Menu && r.nItems == 1 && r.items[0].n == 0) {
    stk21_6FreeItems();
    t_stk_AppiCommandInd m{};
    m.v_CommandNumber = s_stk_MmiCommand.v_Number;
    return ToMmi(STK_MMI_REMOVE_MENU_IND, m) ? STK21_SENT : STK_RESULT_ME_UNABLE;
  }
  t_stk_AppiSelectItemInd m{};
  if (r.tags[STK_TAG_ALPHA_ID].found &&
      !stk21_4AlphaToMmi(r.tags[STK_TAG_ALPHA_ID].p, r.tags[STK_TAG_ALPHA_ID].n, &m.s_AlphaId))
    return STK_RESULT_BEYOND_CAPABILITIES;
  if (!Items(r)) {
    // Items() may have filled part of the chain before it failed, so the remains are cleared.
    stk21_6FreeItems();
    return STK_RESULT_DATA_NOT_UNDERSTOOD;
  }
  m.v_CommandNumber = s_stk_MmiCommand.v_Number;
  m.v_NumberOfItem = r.nItems;
  m.v_HelpInfo = (q & Q_HELP) != 0 ? 1 : 0;
  m.v_IconId = Icon(r);
  // The object offers a preselected entry, which is used for SELECT ITEM only.
  if (!vp_Menu && r.tags[STK_TAG_ITEM_ID].n >= 1) m.v_DefaultItemId = r.tags[STK_TAG_ITEM_ID].p[0];
  return ToMmi(vp_Menu ? STK_MMI_SETUP_MENU_IND : STK_MMI_SELECT_ITEM_IND, m) ? STK21_SENT : STK_RESULT_ME_UNABLE;
}

// A text string object into a long text; the result of a failure.
u8 LongText(const Obj& o, t_upv_LongTextString* pp_Text) {
  if (o.n == 0) {
    pp_Text->v_Alphabet = STK_ALPHABET_NONE;
    return STK21_SENT;
  }
  return stk21_3TextToMmi(o.p, o.n, &pp_Text->v_Alphabet, reinterpret_cast<u8*>(pp_Text->a_Text),
                          sizeof pp_Text->a_Text)
             ? u8{STK21_SENT}
             : u8{STK_RESULT_BEYOND_CAPABILITIES};
}

// Unlike LongText this also takes an absent object, as the default text of GET INPUT is optional.
u8 ShortText(const Obj& o, t_stk_ShortText* pp_Text) {
  if (!o.found || o.n == 0) {
    pp_Text->v_Alphabet = STK_ALPHABET_NONE;
    return STK21_SENT;
  }
  return stk21_3TextToMmi(o.p, o.n, &pp_Text->v_Alphabet, pp_Text->a_Text, sizeof pp_Text->a_Text)
             ? u8{STK21_SENT}
             : u8{STK_RESULT_BEYOND_CAPABILITIES};
}

u8 Send(bool vp_Sent) { return vp_Sent ? STK21_SENT : STK_RESULT_ME_UNABLE; }

// Checks the objects a command needs, builds the indication and sends it. It returns STK21_SENT,
// STK21_NOT_MMI, or a result code that goes to the card at once.
u8 Command(const Parsed& r) {
  const u8 q = s_stk_MmiCommand.v_Qualifier, number = s_stk_MmiCommand.v_Number;
  const Obj& text = r.tags[STK_TAG_TEXT];
  switch (s_stk_MmiCommand.v_Type) {
    case STK_CMD_SET_UP_MENU:
      return Menu(r, q, true);
    case STK_CMD_SELECT_ITEM:
      return Menu(r, q, false);
    case STK_CMD_DISPLAY_TEXT: {
      if (!text.found) return STK_RESULT_VALUES_MISSING;
      t_stk_AppiDisplayTextInd m{};
      m.v_CommandNumber = number;
      m.v_Priority = q & Q_PRIORITY;
      m.v_Clear = (q & Q_WAIT_USER) != 0 ? 1 : 0;
      m.v_ImmediateResponse = r.tags[STK_TAG_IMMEDIATE_RESPONSE].found ? 1 : 0;
      m.v_IconId = Icon(r);
      // An empty text is passed on without an alphabet; only an absent one counts as a missing
      // value.
      if (const u8 e = LongText(text, &m.s_Text); e != STK21_SENT) return e;
      return Send(ToMmi(STK_MMI_DISPLAY_TEXT_IND, m));
    }
    case STK_CMD_IDLE_TEXT: {
      if (!text.found) return STK_RESULT_VALUES_MISSING;
      t_stk_AppiIdleTextInd m{};
      m.v_CommandNumber = number;
      m.v_IconId = Icon(r);
      if (const u8 e = LongText(text, &m.s_Text); e != STK21_SENT) return e;
      return Send(ToMmi(STK_MMI_IDLE_TEXT_IND, m));
    }
    case STK_CMD_GET_INKEY: {
      if (!text.found) return STK_RESULT_VALUES_MISSING;
      t_stk_AppiGetInkeyInd m{};
      m.v_CommandNumber = number;
      // The yes/no bit wins over the alphabet bit: a qualifier of 0x05 gives format 2, not 1.
      m.v_ResponseFormat = (q & Q_YES_NO) != 0 ? 2 : (q & Q_ALPHABET) != 0 ? 1 : 0;
      m.v_ResponseAlphabet = (q & Q_UCS2) != 0 ? UPV_ALPHABET_UCS2 : UPV_ALPHABET_GSM;
      m.v_HelpInfo = (q & Q_HELP) != 0 ? 1 : 0;
      m.v_IconId = Icon(r);
      if (const u8 e = ShortText(text, &m.s_Text); e != STK21_SENT) return e;
      return Send(ToMmi(STK_MMI_GET_INKEY_IND, m));
    }
    case STK_CMD_GET_INPUT: {
      const Obj& range = r.tags[STK_TAG_RESPONSE_LENGTH];
      if (!text.found || !range.found) return STK_RESULT_VALUES_MISSING;
      // The object holds the minimum and then the maximum length; equal values are allowed and ask
      // for an exact length.
      if (range.n < 2 || range.p[0] > range.p[1]) return STK_RESULT_DATA_NOT_UNDERSTOOD;
      t_stk_AppiGetInputInd m{};
      m.v_CommandNumber = number;
      m.v_ResponseFormat = (q & Q_ALPHABET) != 0 ? 1 : 0;
      m.v_ResponseAlphabet = (q & Q_UCS2) != 0 ? UPV_ALPHABET_UCS2 : UPV_ALPHABET_GSM;
      m.v_HelpInfo = (q & Q_HELP) != 0 ? 1 : 0;
      m.v_IconId = Icon(r);
      m.v_HideEntry = (q & Q_HIDE) != 0 ? 1 : 0;
      m.v_MinLength = range.p[0];
      m.v_MaxLength = range.p[1];
      if (const u8 e = ShortText(text, &m.s_Text); e != STK21_SENT) return e;
      if (const u8 e = ShortText(r.tags[STK_TAG_DEFAULT_TEXT], &m.s_DefaultText); e != STK21_SENT) return e;
      return Send(ToMmi(STK_MMI_GET_INPUT_IND, m));
    }
    case STK_CMD_PLAY_TONE: {
      t_stk_AppiPlayToneInd m{};
      m.v_CommandNumber = number;
      m.v_IconId = Icon(r);
      if (r.tags[STK_TAG_TONE].n >= 1) m.v_Tone = r.tags[STK_TAG_TONE].p[0];
      const Obj& d = r.tags[STK_TAG_DURATION];
      if (d.found) {
        if (d.n < 2 || d.p[0] > 2 || d.p[1] == 0) return STK_RESULT_DATA_NOT_UNDERSTOOD;
        static const u16 k_Tenths[] = {600, 10, 1};
        // The first byte picks the unit and the result is in tenths of a second: 3 in unit 1 gives
        // 30. The product is formed in 32 bits because 255 in unit 0 makes 153000, which is capped
        // at 65535.
        m.v_Duration = static_cast<u16>(std::min<u32>(u32{d.p[1]} * k_Tenths[d.p[0]], 0xFFFF));
      }
      m.s_AlphaId.v_Alphabet = STK_ALPHABET_NONE;
      const Obj& a = r.tags[STK_TAG_ALPHA_ID];
      if (a.found && !stk21_4AlphaToMmi(a.p, a.n, &m.s_AlphaId)) return STK_RESULT_BEYOND_CAPABILITIES;
      return Send(ToMmi(STK_MMI_PLAY_TONE_IND, m));
    }
    case STK_CMD_SET_UP_CALL: {
      const Obj& address = r.tags[STK_TAG_ADDRESS];
      if (!address.found) return STK_RESULT_VALUES_MISSING;
      if (q > 5) return STK_RESULT_DATA_NOT_UNDERSTOOD;
      // A number of more digits than the call request holds is refused.
      if (address.n < 2 || address.n > 21) return STK_RESULT_BEYOND_CAPABILITIES;
      // The converter takes the number with its length in front, so 22 bytes hold the largest
      // address accepted, 1 + 21.
      u8 bcd[22];
      bcd[0] = static_cast<u8>(address.n);
      std::memcpy(bcd + 1, address.p, address.n);
      // The number is converted straight into the kept command, because PlaceCall() reads it only
      // once the user has agreed.
      t_upv_PhoneNumber& called = s_stk_MmiCommand.s_Called;
      called = {};
      if (upv3_20BcdToPhoneNum(bcd, static_cast<u8>(address.n + 1), &called, sizeof called.a_PhoneNumber - 1) == 0)
        return STK_RESULT_DATA_NOT_UNDERSTOOD;
      t_stk_AppiSetupCallInd m{};
      m.v_CommandNumber = number;
      m.v_TypeOfCommand = STK_CMD_SET_UP_CALL;
      m.v_Confirmation = 1;
      m.v_SetupCallType = q;
      m.v_IconId = Icon(r);
      m.s_AlphaId1.v_Alphabet = m.s_AlphaId2.v_Alphabet = STK_ALPHABET_NONE;
      // The first alpha identifier goes to s_AlphaId1 and the second to s_AlphaId2; Parse() stores
      // no more than two.
      for (u8 i = 0; i < r.nAlphas; ++i)
        if (!stk21_4AlphaToMmi(r.alphas[i].p, r.alphas[i].n, i == 0 ? &m.s_AlphaId1 : &m.s_AlphaId2))
          return STK_RESULT_BEYOND_CAPABILITIES;
      return Send(ToMmi(STK_MMI_SETUP_CALL_IND, m));
    }
    case STK_CMD_SEND_SMS:
    case STK_CMD_SEND_SS:
    case STK_CMD_SEND_USSD:
    case STK_CMD_SEND_DTMF: {
      // Indexed by the distance from SEND SS, so the order must follow the command codes: SS,
      // USSD, short message, DTMF. Type 0x13 gives index 2, the short message.
      static const u8 k_Tags[] = {STK_TAG_SS_STRING, STK_TAG_USSD_STRING, STK_TAG_SMS_TPDU, STK_TAG_DTMF_STRING};
      const Obj& o = r.tags[k_Tags[s_stk_MmiCommand.v_Type - STK_CMD_SEND_SS]];
      const Obj& a = r.tags[STK_TAG_ADDRESS];
      const bool sms = s_stk_MmiCommand.v_Type == STK_CMD_SEND_SMS;
      // Preparation comes before the notification, so a command refused here is never shown. The
      // action itself starts when the MMI answers and stk21_2MmiAnswer calls stk23_2Start.
      if (const u8 e = stk23_1Prepare(s_stk_MmiCommand.v_Type, q, o.found ? o.p : nullptr, o.n,
                                      sms && a.found ? a.p : nullptr, a.n);
          e != STK21_SENT)
        return e;
      t_stk_AppiNotificationInd m{};
      m.v_CommandNumber = number;
      m.v_TypeOfCommand = s_stk_MmiCommand.v_Type;
      m.v_IconId = Icon(r);
      m.s_AlphaId.v_Alphabet = STK_ALPHABET_NONE;
      const Obj& alpha = r.tags[STK_TAG_ALPHA_ID];
      if (alpha.found && !stk21_4AlphaToMmi(alpha.p, alpha.n, &m.s_AlphaId)) return STK_RESULT_BEYOND_CAPABILITIES;
      return Send(ToMmi(STK_MMI_NOTIFICATION_IND, m));
    }
    case STK_CMD_REFRESH: {
      const Obj& files = r.tags[STK_TAG_FILE_LIST];
      // No answer follows this indication; stk21_9Sent starts the refresh as soon as it is sent.
      if (const u8 e = stk23_1Prepare(STK_CMD_REFRESH, q, files.found ? files.p : nullptr, files.n, nullptr, 0);
          e != STK21_SENT)
        return e;
      t_stk_AppiRefreshInd m{};
      m.v_CommandNumber = number;
      m.v_RefreshType = q;
      return Send(ToMmi(STK_MMI_REFRESH_IND, m));
    }
    case STK_CMD_LAUNCH_BROWSER: {
      const Obj& url = r.tags[STK_TAG_URL];
      if (!url.found) return STK_RESULT_VALUES_MISSING;
      t_stk_AppiLaunchBrowserInd m{};
      // A URL or bearer list the record cannot hold is not cut.
      if (url.n >= sizeof m.a_Url || r.tags[STK_TAG_BEARER].n > sizeof m.a_Bearer)
        return STK_RESULT_BEYOND_CAPABILITIES;
      m.v_CommandNumber = number;
      m.v_LaunchCondition = q;
      m.v_IconId = Icon(r);
      // The record was zeroed and the length check left at least one byte over, so the URL stays
      // terminated.
      if (url.n > 0) std::memcpy(m.a_Url, url.p, url.n);
      if (r.tags[STK_TAG_BEARER].n > 0) std::memcpy(m.a_Bearer, r.tags[STK_TAG_BEARER].p, r.tags[STK_TAG_BEARER].n);
      const Obj& gw = r.tags[STK_TAG_GATEWAY];
      u8 gwAlphabet = STK_ALPHABET_NONE;
      if (gw.found && !stk21_3TextToMmi(gw.p, gw.n, &gwAlphabet, m.a_GatewayIdentity, sizeof m.a_GatewayIdentity - 1))
        return STK_RESULT_BEYOND_CAPABILITIES;
      m.s_AlphaId.v_Alphabet = STK_ALPHABET_NONE;
      const Obj& alpha = r.tags[STK_TAG_ALPHA_ID];
      if (alpha.found && !stk21_4AlphaToMmi(alpha.p, alpha.n, &m.s_AlphaId)) return STK_RESULT_BEYOND_CAPABILITIES;
      return Send(ToMmi(STK_MMI_LAUNCH_BROWSER_IND, m));
    }
    default:
      return STK21_NOT_MMI;
  }
}

// Must list the same types as the switch in Command(): a type added there alone would be turned
// away before it got that far.
bool MmiType(u8 vp_Type) {
  switch (vp_Type) {
    case STK_CMD_SET_UP_MENU: case STK_CMD_SELECT_ITEM: case STK_CMD_DISPLAY_TEXT: case STK_CMD_IDLE_TEXT:
    case STK_CMD_GET_INKEY: case STK_CMD_GET_INPUT: case STK_CMD_PLAY_TONE: case STK_CMD_SET_UP_CALL:
    case STK_CMD_SEND_SMS: case STK_CMD_SEND_SS: case STK_CMD_SEND_USSD: case STK_CMD_SEND_DTMF:
    case STK_CMD_REFRESH: case STK_CMD_LAUNCH_BROWSER:
      return true;
    default:
      return false;
  }
}

// The MMI's answer op for the kept command.
t_OperationType Expected() {
  // 0 means that no answer is to be awaited, and stk21_9Sent relies on it. Both menu cases share a
  // command type, so the item chain tells them apart.
  switch (s_stk_MmiCommand.v_Type) {
    case STK_CMD_SET_UP_MENU: return p_stk_ItemObjects != nullptr ? STK_MMI_SETUP_MENU_RSP : STK_MMI_REMOVE_MENU_RSP;
    case STK_CMD_SELECT_ITEM: return STK_MMI_SELECT_ITEM_RSP;
    case STK_CMD_DISPLAY_TEXT: return STK_MMI_DISPLAY_TEXT_RSP;
    case STK_CMD_GET_INKEY: return STK_MMI_GET_INKEY_RSP;
    case STK_CMD_GET_INPUT: return STK_MMI_GET_INPUT_RSP;
    case STK_CMD_PLAY_TONE: return STK_MMI_PLAY_TONE_RSP;
    case STK_CMD_SET_UP_CALL: return STK_MMI_SETUP_CALL_RSP;
    case STK_CMD_SEND_SMS: case STK_CMD_SEND_SS: case STK_CMD_SEND_USSD: case STK_CMD_SEND_DTMF:
      return STK_MMI_NOTIFICATION_RSP;
    case STK_CMD_LAUNCH_BROWSER: return STK_MMI_LAUNCH_BROWSER_RSP;
    // SET UP IDLE MODE TEXT: the MMI keeps the text without an answer;
    // REFRESH: the MMI waits for the refresh to end.
    default: return 0;
  }
}

// The text string object of a GET INKEY or GET INPUT answer into pp_Out
// (at least 3 + 255 bytes); its size.
u16 AnswerText(const t_stk_AppiGetInputRsp& rp_Rsp, u16 vp_Field, bool vp_Single, u8* pp_Out) {
  const u8* f = reinterpret_cast<const u8*>(rp_Rsp.s_Text.a_Text);
  u8 value[256];
  u16 n = 0;
  // A yes/no answer is just the coding byte and the first byte of the field.
  if (vp_Single) {
    value[0] = DCS_8BIT;
    value[1] = f[0];
    n = 2;
  } else if (rp_Rsp.s_Text.v_Alphabet == UPV_ALPHABET_UCS2 && f[0] == UCS2_FORM) {
    // The count comes from the MMI and is limited to what the field can hold after its two leading
    // bytes.
    const u16 chars = std::min<u16>(f[1], static_cast<u16>((vp_Field - 2) / 2));
    value[0] = DCS_UCS2;
    // At most 254 bytes, or 127 characters, are taken, so that the value with its coding byte fits
    // a one-byte length.
    n = static_cast<u16>(1 + std::min<u16>(static_cast<u16>(2 * chars), 254));
    std::memcpy(value + 1, f + 2, n - 1);
  } else {
    u16 chars = 0;
    while (chars < vp_Field && chars < 254 && f[chars] != 0 && f[chars] != 0xFF) ++chars;
    // Packing is asked for by a qualifier bit that is honoured for GET INPUT only; a GET INKEY
    // character goes out as 8-bit data.
    if ((s_stk_MmiCommand.v_Qualifier & Q_PACKED) != 0 && s_stk_MmiCommand.v_Type == STK_CMD_GET_INPUT) {
      value[0] = DCS_PACKED;
      n = static_cast<u16>(1 + Pack(f, chars, value + 1));
    } else {
      value[0] = DCS_8BIT;
      std::memcpy(value + 1, f, chars);
      n = static_cast<u16>(1 + chars);
    }
  }
  // One byte means a coding byte without text; unless the flag asks to keep it, the object is sent
  // with length 0.
  if (n == 1 && !stk_Flag(STK_EMPTY_WITH_DCS)) n = 0;
  u16 k = 0;
  pp_Out[k++] = stk_Tag(STK_TAG_TEXT);
  // Lengths from 0x80 need the 0x81 prefix: a value of 0x90 bytes is announced as 81 90.
  if (n >= 0x80) pp_Out[k++] = 0x81;
  pp_Out[k++] = static_cast<u8>(n);
  std::memcpy(pp_Out + k, value, n);
  return static_cast<u16>(k + n);
}

// The call of a confirmed SET UP CALL; false when it could not be asked.
// It is not passed to the card's call control: the card asked for it.
bool PlaceCall() {
  t_spc_AppiMoSetupReq r{};
  r.v_CallType = CALL_VOICE;
  r.s_CalledNumber = s_stk_MmiCommand.s_Called;
  r.v_CugIndex = 0xFFFF;
  return rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_MO_SETUP_REQ, r);
}

}  // namespace

// The pointers and the array are cleared together, so no reader can follow a link into an emptied
// chain.
void stk21_6FreeItems() {
  p_stk_ItemObjects = p_stk_TempItem = nullptr;
  std::memset(s_Items, 0, sizeof s_Items);
}

bool stk21_3TextToMmi(const u8* v, u16 n, u8* pp_Alphabet, u8* f, u16 size) {
  std::memset(f, 0, size);
  if (n == 0) {
    *pp_Alphabet = STK_ALPHABET_NONE;
    return true;
  }
  // General data coding (uncompressed) or the data coding/message class group.
  u8 dcs;
  // Bits 2 and 3 select the alphabet in the first group, but only bit 2 does in the second: 0xF4
  // gives 8-bit and 0xF0 packed. A remaining 0x0C passes here and is refused further down.
  if ((v[0] & 0xE0) == 0x00) dcs = v[0] & 0x0C;
  else if ((v[0] & 0xF0) == 0xF0) dcs = v[0] & 0x04;
  else return false;
  const u8* d = v + 1;
  const u16 k = static_cast<u16>(n - 1);
  if (dcs == DCS_UCS2) {
    // Needs whole 16-bit characters, room for the two leading bytes and a count that fits one
    // byte.
    if (k % 2 != 0 || 2u + k > size || k / 2 > 0xFF) return false;
    f[0] = UCS2_FORM;
    f[1] = static_cast<u8>(k / 2);
    std::memcpy(f + 2, d, k);
    *pp_Alphabet = UPV_ALPHABET_UCS2;
    return true;
  }
  if (dcs == DCS_8BIT) {
    if (k > size) return false;
    std::memcpy(f, d, k);
    *pp_Alphabet = UPV_ALPHABET_8BIT;
    return true;
  }
  if (dcs != DCS_PACKED) return false;
  u16 chars = 0;
  if (!Unpack(d, k, f, size, &chars)) return false;
  *pp_Alphabet = UPV_ALPHABET_GSM;
  return true;
}

// The identifier is marked present even if the text is refused; on false the callers drop the
// whole indication.
bool stk21_4AlphaToMmi(const u8* v, u16 n, t_upv_AlphaId* pp_Alpha) {
  pp_Alpha->v_Presence = 1;
  return AlphaField(v, n, &pp_Alpha->v_Alphabet, reinterpret_cast<u8*>(pp_Alpha->a_AlphaId),
                    sizeof pp_Alpha->a_AlphaId);
}

u8 stk21_1ToMmi(const u8* pp_Cmd, u16 vp_Length) {
  if (!MmiType(v_stk_SimCommandType)) return STK21_NOT_MMI;
  // Static, so this large table does not sit on the stack. It must be emptied for each command,
  // since Parse() keeps the first object of a tag and would hold on to old ones.
  static Parsed r;
  r = Parsed{};
  if (!Parse(pp_Cmd, vp_Length, r)) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  // Command details are number, type and qualifier: the response echoes
  // them and must keep room for its result and text.
  const Obj& d = r.tags[STK_TAG_COMMAND_DETAILS];
  if (!d.found) return STK_RESULT_VALUES_MISSING;
  if (d.n != 3) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  t_stk_MmiCommand& c = s_stk_MmiCommand;
  // The raw command is kept before Command() runs, which reads number, type and qualifier from
  // here and not from its arguments.
  std::memcpy(c.a_Command, pp_Cmd, vp_Length);
  c.v_Length = vp_Length;
  c.v_Number = d.p[0];
  c.v_Type = d.p[1];
  c.v_Qualifier = d.p[2];
  // The type is checked again because the one inside the command details is read separately from
  // the one tested on entry, and Command() goes by this one.
  if (!MmiType(c.v_Type)) return STK21_NOT_MMI;
  return Command(r);
}

// Called only after an indication was sent. Commands with an MMI answer wait for it, REFRESH
// starts its work, and SET UP IDLE MODE TEXT is answered with success at once.
const t_OperationDescriptor* stk21_9Sent() {
  if (Expected() != 0) return a_stk_MmiWait;
  if (s_stk_MmiCommand.v_Type == STK_CMD_REFRESH) return stk23_2Start();
  stk21_5Respond(STK_RESULT_OK, -1);
  return a_stk_SIMWait;
}

// A negative vp_Info means no additional information and a result object of one byte; otherwise
// the low byte of vp_Info follows the result. pp_Extra holds objects already encoded.
void stk21_5Respond(u8 vp_Result, int vp_Info, const u8* pp_Extra, u16 vp_Extra) {
  u8 al_Response[255];
  const t_stk_MmiCommand& c = s_stk_MmiCommand;
  // At most 10 bytes: the details are three bytes long (stk21_1ToMmi).
  u16 k = stk20_17FillHead(c.a_Command, c.v_Length, al_Response);
  al_Response[k++] = stk_Tag(STK_TAG_RESULT);
  al_Response[k++] = vp_Info >= 0 ? 2 : 1;
  al_Response[k++] = vp_Result;
  if (vp_Info >= 0) al_Response[k++] = static_cast<u8>(vp_Info);
  vp_Extra = std::min<u16>(vp_Extra, static_cast<u16>(sizeof al_Response - k));
  if (vp_Extra > 0) std::memcpy(al_Response + k, pp_Extra, vp_Extra);
  stk20_15SendTerminalResponse(al_Response, static_cast<u16>(k + vp_Extra));
}

// An answer of the MMI to the command it was given (another one, or one
// for another command number, is reported and changes nothing).
const t_OperationDescriptor* stk21_2MmiAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_OperationType op = m->v_OperationType;
  const t_stk_MmiCommand& c = s_stk_MmiCommand;
  const auto rsp = upv_Body<t_stk_AppiRsp>(m);
  // A rejection is accepted for any command, but it too must carry the current command number.
  if ((op != STK_MMI_COMMAND_RJT && op != Expected()) || rsp.v_CommandNumber != c.v_Number)
    return stk5_9SemEvtDefault(pp_Object);
  if (op == STK_MMI_COMMAND_RJT) {
    const auto j = upv_Body<t_stk_AppiCommandRjt>(m);
    // The top bit marks the additional information as a network cause: cause 0x11 is sent as 0x91.
    if (j.v_CauseSelect == STK_RJT_NETWORK) stk21_5Respond(STK_RESULT_NETWORK_UNABLE, 0x80 | j.v_Cause);
    else if (j.v_CauseSelect == STK_RJT_BROWSER) stk21_5Respond(0x26, j.v_Cause);
    // Screen busy and busy on call are additional information of "unable".
    else if (j.v_CauseSelect != STK_RJT_RESULT || j.v_Cause <= 2 || j.v_Cause == STK_RESULT_ME_UNABLE)
      stk21_5Respond(STK_RESULT_ME_UNABLE, j.v_CauseSelect == STK_RJT_RESULT && j.v_Cause <= 2 ? j.v_Cause : 0);
    else stk21_5Respond(j.v_Cause, -1);
    return a_stk_SIMWait;
  }
  switch (op) {
    case STK_MMI_SELECT_ITEM_RSP: {
      const u8 al_Item[] = {stk_Tag(STK_TAG_ITEM_ID), 1, rsp.v_ItemIdentifier};
      // The chosen item is reported even when the user asked for help, so the card knows which
      // entry it concerns.
      stk21_5Respond(rsp.v_HelpRequest == 1 ? STK_RESULT_HELP : u8{STK_RESULT_OK}, -1, al_Item, sizeof al_Item);
      return a_stk_SIMWait;
    }
    case STK_MMI_GET_INKEY_RSP:
    case STK_MMI_GET_INPUT_RSP: {
      // A help request carries no text object.
      if (rsp.v_HelpRequest == 1) {
        stk21_5Respond(STK_RESULT_HELP, -1);
        return a_stk_SIMWait;
      }
      // The GET INKEY answer's text field is the shorter one; both start
      // at the same place.
      t_stk_AppiGetInputRsp r{};
      const bool inkey = op == STK_MMI_GET_INKEY_RSP;
      // The shorter answer is copied into the longer record, so that AnswerText() serves both; the
      // field size passed to it still bounds the read.
      if (inkey) {
        const auto k = upv_Body<t_stk_AppiGetInkeyRsp>(m);
        r.s_Text.v_Alphabet = k.s_Character.v_Alphabet;
        std::memcpy(r.s_Text.a_Text, k.s_Character.a_Text, sizeof k.s_Character.a_Text);
      } else {
        r = upv_Body<t_stk_AppiGetInputRsp>(m);
      }
      u8 al_Text[3 + 256];
      const bool single = inkey && (c.v_Qualifier & Q_YES_NO) != 0;
      const u16 n = AnswerText(r, inkey ? STK_TEXT_SHORT : STK_TEXT_LONG, single, al_Text);
      stk21_5Respond(STK_RESULT_OK, -1, al_Text, n);
      return a_stk_SIMWait;
    }
    case STK_MMI_NOTIFICATION_RSP:
      return stk23_2Start();
    case STK_MMI_SETUP_CALL_RSP:
      // 0 stands for no call known yet; the identity arrives later through stk21_10CallStarted.
      s_stk_MmiCommand.v_CallId = 0;
      if (PlaceCall()) return a_stk_CallWait;
      stk21_5Respond(STK_RESULT_ME_UNABLE, 0);
      return a_stk_SIMWait;
    default:
      stk21_5Respond(STK_RESULT_OK, -1);
      return a_stk_SIMWait;
  }
}

// The call supervisor has the call: its identity, and the wait goes on
// until it is connected or cleared.
const t_OperationDescriptor* stk21_10CallStarted(t_RtkObject* pp_Object) {
  s_stk_MmiCommand.v_CallId = upv_Body<t_spc_AppiMoSetupCnf>(pp_Object->u_ReceivedObj.p_MessageAddress).v_CallId;
  return nullptr;
}

// Another call's indications change nothing.
const t_OperationDescriptor* stk21_7CallConnected(t_RtkObject* pp_Object) {
  const auto c = upv_Body<t_spc_AppiMoConnectInd>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // The test for 0 keeps an indication with identity 0 from matching before the call has its own
  // identity.
  if (s_stk_MmiCommand.v_CallId == 0 || c.v_CallId != s_stk_MmiCommand.v_CallId) return nullptr;
  stk21_5Respond(STK_RESULT_OK, -1);
  return a_stk_SIMWait;
}

const t_OperationDescriptor* stk21_8CallFailed(t_RtkObject* pp_Object) {
  const auto e = upv_Body<t_spc_AppiMoSetupErr>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // A cause of 0 is sent as plain 0, without the network bit.
  stk21_5Respond(STK_RESULT_NETWORK_UNABLE, e.v_Cause != 0 ? 0x80 | e.v_Cause : 0);
  return a_stk_SIMWait;
}

// Cleared before it was connected: by the network (its cause) or by the
// user (the release the MMI asked for).
const t_OperationDescriptor* stk21_11CallCleared(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 id = s_stk_MmiCommand.v_CallId;
  // The two messages have different bodies, so the operation decides which is read; in both cases
  // a foreign or still unknown call is ignored.
  if (m->v_OperationType == APPI_CALL_ASYNC_DISCONNECT_IND) {
    const auto d = upv_Body<t_spc_AppiAsyncDisconnectInd>(m);
    if (id == 0 || d.v_CallId != id) return nullptr;
    stk21_5Respond(STK_RESULT_NETWORK_UNABLE, d.v_Cause != 0 ? 0x80 | d.v_Cause : 0);
  } else {
    const auto d = upv_Body<t_spc_AppiDisconnectCnf>(m);
    if (id == 0 || d.v_CallId != id) return nullptr;
    // A release the user asked for is no network failure, so it has its own result and no cause.
    stk21_5Respond(STK_RESULT_USER_CLEARED, -1);
  }
  return a_stk_SIMWait;
}
