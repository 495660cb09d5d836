// Character-set conversion between the phone and the PC: strings between
// UCS2 (2), unpacked GSM (4) and ASCII IRV (6) through tables of character
// pairs, exactly where a character exists in both sets and by
// approximation otherwise, with a status that says how faithful the result
// is. Results come from the kernel's pools and belong to the caller.
#pragma once

#include "rtkgener.h"

// Character formats.
enum : u8 { DMN_FORMAT_NONE = 0, DMN_UCS2 = 2, DMN_GSM = 4, DMN_ASCII_IRV = 6 };
// Conversion status (the worst character's).
enum : u8 { DMN_EXACT = 0, DMN_APPROXIMATED = 1, DMN_DEFAULT_USED = 2, DMN_NO_ROUTE = 255 };
// Modes: plain strings; counted strings (a UCS2 string carries its
// character count in its first two bytes, a GSM result ends with a NUL).
enum : u8 { DMN_MODE_PLAIN = 1, DMN_MODE_COUNTED = 2 };
// Longest source converted (characters); a longer one gives DMN_NO_ROUTE and
// an empty text.
enum : u16 { DMN_MAX_LENGTH = 4096 };

typedef struct st_dmn_String {
  u8* p_String;
  u16 v_Length;  // characters
  u8 v_Format;
} t_dmn_String;

typedef struct st_dmn_ConvertedString {
  u8* p_String;  // owned; a zero byte follows the text
  u16 v_Length;  // characters
  u8 v_Format;
  u8 v_Status;
} t_dmn_ConvertedString;

// Rows of character pairs, each column v_FirstFormat / v_SecondFormat bytes
// wide (most significant byte first).
typedef struct st_dmn_ElementaryTable {
  const u8* p_Table;
  u16 v_NumberOfElements;
  u8 v_FirstFormat;
  u8 v_SecondFormat;
} t_dmn_ElementaryTable;

enum : u8 { DMN_READ_FIRST = 1, DMN_READ_SECOND = 2 };
typedef struct st_dmn_ConvertTable {
  const t_dmn_ElementaryTable* p_Table;
  u8 v_ReadAccess;        // 1: key in the first column, 2: in the second
  u8 v_ConversionStatus;  // 0 exact, 1 approximate
} t_dmn_ConvertTable;

typedef struct st_dmn_ConversionTables {
  const t_dmn_ConvertTable* p_ConversionTables;
  u8 v_InputFormat;
  u8 v_OutputFormat;
  u8 v_NumberOfTables;
  u8 v_DefaultChar;
} t_dmn_ConversionTables;

typedef struct st_dmn_StatusTable {
  u8 v_Status;  // 0 found, 255 none
  u8 v_Table1;
  u8 v_Table2;  // 255: one step
} t_dmn_StatusTable;

enum : u8 { DMN_NB_ROUTES = 4, DMN_NO_TABLE = 255 };
extern const t_dmn_ConversionTables ar_dmn_ConversionTable[DMN_NB_ROUTES];
extern const t_dmn_ElementaryTable ar_dmn_Ucs2Gsm, ar_dmn_AsciiIRVToGsm, ar_dmn_AsciiIRVToApproGsm,
    ar_dmn_GsmToApproAsciiIRV, ar_dmn_UCS2ToApproGsm;

// A route's answer for one source character.
typedef struct st_dmn_IndexEntry {
  u8 a_Out[2];  // the output character (its first byte for a one-byte output)
  u8 v_Status;  // 0, 1 or 2
} t_dmn_IndexEntry;
// The route's direct index (built from its tables at compile time): the
// same answer as searching the tables in order, without the search.
const t_dmn_IndexEntry* dmn2_105LookUpCharacter(u8 vp_Route, const u8* pp_Char);

// Converts a string; null only when the pools have no room for the record.
t_dmn_ConvertedString* dmn2_00ConvertString(const t_dmn_String* pp_Source, u8 vp_TargetFormat, u8 vp_Mode);
// Releases the text and the record; null is accepted.
void dmn2_01DesallocConvertString(t_dmn_ConvertedString* pp_Result);

// The route between two formats, in one or two steps.
void dmn2_104ConversionTable(u8 vp_From, u8 vp_To, t_dmn_StatusTable* pp_Status);
// Fills pp_Result->p_String (vp_Size bytes) from the source by the route
// table(s); sets the length and status.
void dmn2_103StringConversion(const t_dmn_String* pp_Source, t_dmn_ConvertedString* pp_Result, u32 vp_Size,
                              u8 vp_Table1, u8 vp_Table2, u8 vp_Mode);
// Bytes per character of a format.
u8 dmn2_102CharacterLength(u8 vp_Format);
// One character by one route -> its status (0, 1 or 2).
u8 dmn2_101CharacterConversion(const u8* pp_Char, u8* pp_Out, u8 vp_Route);
// Linear search of one table -> 1 found, 255 not.
u8 dmn2_100SearchCharacter(const u8* pp_Char, u8* pp_Out, u8 vp_KeyWidth, u8 vp_ValueWidth,
                           const t_dmn_ElementaryTable* pp_Table, u8 vp_ReadAccess);
