// The callback-URL scheme, the same on the sending and the receiving side:
//   "//CBURL " <field> SEP <field> ... TAG_MESSAGE <message> ";"
// A field is its two-character tag and its value written with the table:
// character c stands for entry c - '0'. The message is plain text.
//   "//CBURL #Uhhpp|#T0|#E...|#Mhello;"
#pragma once

#include "rtkgener.h"

namespace smscburl {
inline constexpr char kHeader[] = "//CBURL ";
inline constexpr u8 kHeaderLen = 8;
// 72 entries: lower-case letters, digits, upper-case letters, ten signs.
inline constexpr char kTable[] =
    "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.:/-_?=&%~";
static_assert(sizeof kTable - 1 == 72);
inline constexpr char kTagUrl[] = "#U";
inline constexpr char kTagType[] = "#T";
inline constexpr char kTagExpiry[] = "#E";
inline constexpr char kTagMessage[] = "#M";
inline constexpr char kSeparator = '|';
inline constexpr char kMessageEnd = ';';
inline constexpr char kTitle[] = "Callback URL";
inline constexpr char kExpired[] = " [ Expired ! ] ";
inline constexpr char kNotCallback[] = "Not a callback message";
}  // namespace smscburl
