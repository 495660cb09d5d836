// Text scanners of the SMS module: phone numbers, URL headers and bodies,
// e-mail addresses; the URL and e-mail lists cut out of a message; the
// callback-URL messages. Texts are 8-bit; every scanner stays inside the
// length it is given.
#pragma once

#include <cstddef>

#include "rtkgener.h"

// ---------------------------------------------------------------- numbers

enum : u8 { SMS_CUT_NUM_MAX = 20, SMS_CUT_NUM_LEN = 40 };
extern char ga_CutNumList[SMS_CUT_NUM_MAX][SMS_CUT_NUM_LEN + 1];

enum IntNBResult : u8 {
  INT_NB_RESULT_MERGE = 0, INT_NB_RESULT_CONDITIONAL_MERGE = 1, INT_NB_RESULT_SEPARATE = 2,
};

// The first number of the text: start and end index (inclusive).
bool FindNumberString(const char* text, u16 text_len, u16* start_idx, u16* end_idx);
// The gap between two numbers.
IntNBResult InterNumberString(const char* text, u16 text_len);
bool IsValidNumberString(const char* NBString);
// Fills ga_CutNumList (the number of p_oa_da first); returns the entries.
u8 smsCutNumFromSmsText(const char* smsText, const char* p_oa_da, u8 v_TonNpi);

// ---------------------------------------------------------------- URLs and e-mail

enum : u8 { ALLOWED_CHARACTER_FOR_EMAIL = 0, ALLOWED_CHARACTER_FOR_URL = 1 };
bool IsAllowedCharacter(u8 src_char, u8 flag);
// Null index pointers are allowed.
bool FindURLHeaderString(const char* text, u16 text_len, u16* start_idx, u16* end_idx);
bool IsValidURLString(const char* URLString, u16 str_len);
bool FindURLString(const char* text, u16 text_len, u16* start_idx, u16* end_idx);
bool FindEmailString(const char* text, u16 text_len, u16* start_idx, u16* end_idx);

// The cut-out list: strings one after another, each ended by a 0.
enum : u16 { SMS_CUT_LIST_SIZE = 1921, SMS_CUT_TEXT_MAX = 1920 };
enum : u8 { SMS_CUT_URL_MAX = 20, SMS_CUT_EMAIL_LEN = 50 };
// pp_Text ends with a 0 within SMS_CUT_TEXT_MAX + 1 bytes (longer texts
// are scanned to that length); pp_List holds SMS_CUT_LIST_SIZE bytes.
u8 sms5_07ExtractUrl(const char* pp_Text, char* pp_List);
u8 sms5_07ExtractEmail(const char* pp_Text, char* pp_List);
// The n-th string of a list (from 0); null past the last one.
const char* sms5_08GetCutURL(u8 vp_N, const char* pp_List);

// 0 when the text starts so (letters in either case), else 1.
u8 sms5_01UrlComapareWww(const char* pp_Text);
u8 sms5_01UrlComapareWap(const char* pp_Text);
u8 sms5_02UrlCompareHttp(const char* pp_Text);
u8 sms5_16UrlCompareHttps(const char* pp_Text);
// A leading "http://" or "https://" in lower case.
void sms5_03UrlHttpLower(char* pp_Url);
// Whether the character at pp_Pos may belong to a URL (or an address in
// e-mail mode); runs of "@" or "." after it collapse into one, and in URL
// mode an "@" right after "!" becomes a blank. The string ends with a 0.
bool sms5_09CheckURLAlphabet(char* pp_Pos, bool vp_EmailMode);

// ---------------------------------------------------------------- callback URL

typedef struct st_SmsCallbackUrlFlag {
  char a_URL[81];
  u8 v_ContentType;
  bool s_ExpireDate;  // set: expired
  char a_Message[39];
} t_SmsCallbackUrlFlag;
extern t_SmsCallbackUrlFlag gs_SmsCallbackUrlFlag;

// The display text of a callback message (title, message or kind, expiry).
enum : u16 { SMS_CBURL_TEXT = 128 };
// User data in the supervisor's basic form; alphabet 0 7-bit, 1 8-bit,
// other UCS2. Declared in sms.h as well.
bool sms5_13CheckCallbackUrl(const char* pp_UserData, u8 vp_Alphabet);
// 1 when the text (vp_Length bytes, or up to a 0) is a callback URL.
u8 sms5_10GetURLComponent(const char* pp_Text, u16 vp_Length, t_SmsCallbackUrlFlag* pp_Flag);
// Decodes vp_Length characters of the callback scheme into pp_Out
// (vp_Room bytes with the 0); false, with an empty text, for a character
// outside the table or a value that does not fit.
bool sms5_15ConvStr(const char* pp_Encoded, u16 vp_Length, char* pp_Out, u16 vp_Room);
// The message at vp_Position of box 0 (inbox) or 1 (outbox): 1 and its
// display text (SMS_CBURL_TEXT bytes) when it is a callback URL; 0 and an
// empty text after a fault.
u8 sms5_14DecodeCallbackUrlData(u8 vp_Box, u16 vp_Position, char* pp_Text, t_SmsCallbackUrlFlag* pp_Flag);
// The current date and time as the expiry field writes it; a hook so that
// tests set the clock ("%04d-%02d-%02dT%02d:%02d:%02dZ").
extern void (*gp_sms_NowText)(char* pp_Out, size_t vp_Room);
