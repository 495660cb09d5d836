// The dialling-code directory: Chinese city area codes with their
// province and the international country codes, browsed by line or found by
// a typed code, name or Chinese text. Every state variable has one element
// for the idle screen (0) and one for a call (1).
#pragma once

#include "rtkgener.h"

enum : u16 { DIR_CODE_CITY_ROWS = 430, DIR_CODE_PROVINCES = 29, DIR_CODE_COUNTRY_ROWS = 187 };
enum : u8 { DIR_CODE_LINES = 4, DIR_CODE_TEXT = 30 };

// Chinese names are big-endian UCS-2 ending in a zero pair, read by
// pairs; the names with a zero byte in a character also come whole from
// especial_character_process.
struct t_CityCode {
  const char* a_Code;
  const char* a_English;
  const char* a_Simplified;
  const char* a_Traditional;
  u8 v_Province;
};
struct t_ProvinceName {
  u8 v_Index;
  const char* a_English;
  const char* a_Simplified;
  const char* a_Traditional;
};
struct t_EnglishCountry {
  const char* a_Code;
  const char* a_English;
};
struct t_ChineseCountry {
  const char* a_Code;
  const char* a_Pinyin;
  const char* a_Simplified;
  const char* a_Traditional;
};

extern const t_CityCode EnglAndChin_City_Name[DIR_CODE_CITY_ROWS];
extern const t_ProvinceName Province_Name_table[DIR_CODE_PROVINCES];
extern const t_EnglishCountry English_Country_Code[DIR_CODE_COUNTRY_ROWS];
extern const t_ChineseCountry Chinese_Country_Code[DIR_CODE_COUNTRY_ROWS];

extern u8 gv_CodeMaxDspLine[2];
extern u16 gv_CurrPosiInArray[2], gv_CodeNbTotalDspIndex[2], gv_CodeSaveNbTotalDspIndex[2];
extern char ga_BrowseListCode[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseListName[DIR_CODE_LINES][DIR_CODE_TEXT],
    ga_BrowseProvince[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseListCodeIncall[DIR_CODE_LINES][DIR_CODE_TEXT],
    ga_BrowseListNameIncall[DIR_CODE_LINES][DIR_CODE_TEXT], ga_BrowseProvinceIncall[DIR_CODE_LINES][DIR_CODE_TEXT];

// Row texts for the context's table and the display language; names and
// provinces in a Chinese language are UCS-2 as stored.
const char* Get_Code_String(u16 vp_Index);
const char* Get_Name_String(u16 vp_Index);
const char* Get_Province_String(u16 vp_Index);
// The whole name of the cursor line's row when the table cannot hold it.
bool especial_character_process();

// Conditions 160, 162, 163 and actions 257-265 of the module.
bool dir8_CodeIf(u16 vp_Code, u16 vp_A3, bool* pp_Result);
bool dir8_CodeTask(u16 vp_Code);
