// Constant tables of the editor process: the behaviour table by editor
// type, the digit characters and the multi-tap lines (GSM default-alphabet
// codes, 0x80 standing for the commercial at).
#include "edp0int.h"

namespace {
// The flags are ORed into a row and tested one by one through edp_Row, so a type gains or loses a
// behaviour by its row alone.
constexpr u32 STAR = EDP_STAR_ALLOWED, HASH = EDP_HASH_ALLOWED, SPEED = EDP_SPEED_MOVE_ALLOWED,
              CLR = EDP_CLEAR_ACTION, AUTO = EDP_DIGIT_AUTO_REPEAT, GSM = EDP_CHECK_GSM_STRING,
              DBG = EDP_CHECK_GSM_DEBUG_STRING, CALC = EDP_STATUS_CALC, REL = EDP_KEY_RELEASE,
              PAUSE = EDP_WAIT_PAUSE, INTL = EDP_INTERNATIONAL_IN_STR, POINT = EDP_ONLY_ONE_POINT;

// Phone rows differ only in flags, clear and left move. The restricted clear and the restricted
// left move belong together, as both compare the cursor with v_InitialLength.
constexpr t_edp_AllowedKeys k_Phone(u32 vp_Flags, t_edp_ClearFn pp_Clear, t_edp_MoveFn pp_Left) {
  return {vp_Flags, edp1_53InitPhoneEditorData, edp1_109AddPhoneDigitInEditedString, pp_Clear, pp_Left,
          edp1_151MoveRight};
}
// These rows have no digit or move handler, so code calling through a row must test the pointer
// first.
constexpr t_edp_AllowedKeys k_Predictive = {STAR | HASH | SPEED | CLR | AUTO, edp4_InitT9Row, nullptr,
                                            edp4_ClearCharT9Row, nullptr, nullptr};
constexpr t_edp_AllowedKeys k_None = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
}  // namespace

// Indexed by v_EditorType, so the order must follow the type values; a row put in the middle would
// shift every later type. Each row lists flags, init, digit, clear, left and right. The date and
// time rows have a null clear handler.
const t_edp_AllowedKeys ar_edp_EditorSpecif[EDP_MAX_EDITOR_TYPE] = {
    {SPEED | CLR, edp1_50InitNumericEditorData, edp1_106AddDigitInEditedString, edp1_126ClearNumericDigit,
     edp1_150MoveLeft, edp1_151MoveRight},
    k_Phone(STAR | HASH | SPEED | CLR | GSM | PAUSE, edp1_127ClearPhoneDigit, edp1_150MoveLeft),
    k_Phone(STAR | HASH | SPEED | CLR | GSM | PAUSE, edp1_132ClearPhoneRestrictedDigit,
            edp1_152MoveLeftForRestrictedPhoneEditor),
    k_Phone(STAR | HASH | SPEED | CLR | PAUSE | INTL, edp1_127ClearPhoneDigit, edp1_150MoveLeft),
    k_Phone(STAR | HASH | SPEED | CLR | PAUSE, edp1_132ClearPhoneRestrictedDigit,
            edp1_152MoveLeftForRestrictedPhoneEditor),
    k_Phone(STAR | HASH | SPEED | CLR | DBG | REL | PAUSE, edp1_127ClearPhoneDigit, edp1_150MoveLeft),
    {STAR | HASH | SPEED | CLR | AUTO, edp1_52InitAlphanumericEditorData, edp1_110AddCharInEditedString,
     edp1_128ClearChar, edp1_150MoveLeft, edp1_151MoveRight},
    {STAR | HASH | CLR, edp1_51InitPasswordEditorData, edp1_125PasswordDigitInEditedString,
     edp1_129ClearPasswordDigit, edp1_150MoveLeft, edp1_151MoveRight},
    {CLR | CALC, edp1_55InitDateEditorData, edp1_101AddDateDigitInEditedString, nullptr, edp1_MoveLeftDate,
     edp1_MoveRightDate},
    {CLR | CALC, edp1_54InitTimeEditorData, edp1_100AddTimeDigitInEditedString, nullptr, edp1_MoveLeftTime,
     edp1_MoveRightTime},
    {CLR | CALC, edp1_56InitTimeAutoIncDecEditorData, edp1_140AddTimeDigitInAutoIncDec, nullptr,
     edp1_156MoveLeftTimeInAutoIncDec, edp1_157MoveRightTimeInAutoIncDec},
    {STAR | HASH | CLR, edp1_InitCalculatorData, edp1_AddDigitInCalculator, edp1_ClearCalculator,
     edp1_CalculatorMoveLeft, edp1_CalculatorMoveRight},
    {STAR | HASH | CLR, edp1_InitConversionData, edp1_AddDigitInConversion, edp1_ClearConversion,
     edp1_ConversionMoveLeft, edp1_ConversionMoveRight},
    {HASH | SPEED | CLR | POINT, edp1_50InitNumericEditorData, edp1_147AddDigitInPuct, edp1_126ClearNumericDigit,
     edp1_150MoveLeft, edp1_151MoveRight},
    k_Phone(STAR | HASH | SPEED | CLR | INTL, edp1_127ClearPhoneDigit, edp1_150MoveLeft),
    {STAR | HASH | SPEED | CLR, edp1_50InitNumericEditorData, edp1_106AddDigitInEditedString,
     edp1_126ClearNumericDigit, edp1_150MoveLeft, edp1_151MoveRight},
    k_None,  // IP address: no row
    k_None,  // APN: no row
    k_Predictive, k_Predictive, k_Predictive, k_Predictive, k_Predictive, k_Predictive, k_Predictive,
    k_None,  // free slot
};

// Indexed by digit code: 1 to 9 are themselves, 10 is '0', 11 the star and 12 the hash. The 14
// bytes are 13 characters and the terminator.
const char ar_edp_ASCIINum[14] = " 1234567890*#";
// The first 13 entries match ar_edp_ASCIINum, so plain key codes work in both. The five after them
// are reached through special codes such as EDP_DIGIT_INTERNATIONAL, and their order must agree
// with those.
const char ar_edp_PhoneChar[19] = " 1234567890*#WP/+?";

// A variadic macro, so that the commas of a line pass through into one braced list.
#define L(...) {__VA_ARGS__}
// Indexed by case, digit code less one, and tap position. Both cases must keep a letter at the
// same position, because edp1_111ChangeUpperLowercase swaps only the table: 'B' is [0][1][1] and
// 'b' is [1][1][1]. 0xFF ends a line shorter than EDP_MT_LINE and cannot be a character. A record
// holds the position in four bits, so a line with records may not exceed 16 entries.
const u8 ar_edp_ASCIIChar[2][EDP_MT_LINES][EDP_MT_LINE] = {
    {
        // upper case
        L(' ', '1', 0x80, 0x11, '#', '=', '<', '>', '(', ')', '&', 0x01, 0x02, 0x03),
        L('A', 'B', 'C', '2', 'A', 0x5B, 0x0E, 0x1C, 0x09, 0xFF),
        L('D', 'E', 'F', '3', 0x1F, 'E', 0x10, 0x12, 0xFF),
        L('G', 'H', 'I', '4', 0x13, 'I', 0xFF),
        L('J', 'K', 'L', '5', 0x14, 0xFF),
        L('M', 'N', 'O', '6', 0x5D, 0x08, 0x5C, 0x0B, 0xFF),
        L('P', 'Q', 'R', 'S', '7', 0x1E, 0x16, 0x19, 0x18, 0xFF),
        L('T', 'U', 'V', '8', 0x5E, 0x06, 0xFF),
        L('W', 'X', 'Y', 'Z', '9', 0x15, 0x1A, 0x17, 0xFF),
        L('.', '0', '"', '\'', '?', '!', ',', ':', ';', 0x40, 0x60, 0xFF),
        L('*', '+', '-', '/', '%', 0xFF),
    },
    {
        // lower case
        L(' ', '1', 0x80, 0x11, '#', '=', '<', '>', '(', ')', '&', 0x01, 0x02, 0x03),
        L('a', 'b', 'c', '2', 0x7F, 0x7B, 0x0F, 0x1D, 0x09, 0xFF),
        L('d', 'e', 'f', '3', 0x05, 0x04, 0x10, 0x12, 0xFF),
        L('g', 'h', 'i', '4', 0x13, 0x07, 0xFF),
        L('j', 'k', 'l', '5', 0x14, 0xFF),
        L('m', 'n', 'o', '6', 0x7D, 0x08, 0x7C, 0x0C, 0xFF),
        L('p', 'q', 'r', 's', '7', 0x1E, 0x16, 0x19, 0x18, 0xFF),
        L('t', 'u', 'v', '8', 0x7E, 0x06, 0xFF),
        L('w', 'x', 'y', 'z', '9', 0x15, 0x1A, 0x17, 0xFF),
        L('.', '0', '"', '\'', '?', '!', ',', ':', ';', 0x40, 0x60, 0xFF),
        L('*', '+', '-', '/', '%', 0xFF),
    },
};
#undef L
