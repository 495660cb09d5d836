// String conversion through the routes of dmn2tab.cpp.
#include <cstring>

#include "dmn.h"
#include "rtke.h"

namespace {

// A zeroed text buffer of the pools: at least two bytes, so an empty text
// reads as a NUL (or a zero count) whatever its format. Callers ask for one
// byte more than the text, so a one-byte text ends with a NUL.
u8* NewText(u32 vp_Size) {
  // The floor is applied before the request and the memset, so both work with the same size.
  if (vp_Size < 2) vp_Size = 2;
  // The cast to u16 relies on the length limit: the largest block dmn2_00ConvertString asks for is
  // 4096 two-byte characters, a count and the spare byte, 8195 bytes.
  auto* p = static_cast<u8*>(RtkGetMemory(static_cast<u16>(vp_Size)));
  if (p != nullptr) std::memset(p, 0, vp_Size);
  return p;
}

// The high byte goes first, the order of the UCS2 characters themselves, so 258 is stored as 1, 2.
void PutCount(u8* p, u16 n) {
  p[0] = static_cast<u8>(n >> 8);
  p[1] = static_cast<u8>(n);
}

}  // namespace

u8 dmn2_102CharacterLength(u8 vp_Format) {
  // An unknown format, 7 for example, counts as two bytes wide, so a same-format copy of it reads
  // two bytes per character.
  return (vp_Format == DMN_FORMAT_NONE || vp_Format == DMN_GSM || vp_Format == DMN_ASCII_IRV) ? 1 : 2;
}

u8 dmn2_100SearchCharacter(const u8* pp_Char, u8* pp_Out, u8 vp_KeyWidth, u8 vp_ValueWidth,
                           const t_dmn_ElementaryTable* pp_Table, u8 vp_ReadAccess) {
  // Rows are packed without padding. With columns of 2 and 1 bytes, reading by the first finds the
  // key at 0 and the value at 2; reading by the second finds the key at 2 and the value at 0.
  const u8 vl_Row = static_cast<u8>(pp_Table->v_FirstFormat + pp_Table->v_SecondFormat);
  const u8 vl_KeyAt = vp_ReadAccess == DMN_READ_FIRST ? 0 : pp_Table->v_FirstFormat;
  const u8 vl_ValueAt = vp_ReadAccess == DMN_READ_FIRST ? pp_Table->v_FirstFormat : 0;
  const u8 vl_KeyWidth = vp_ReadAccess == DMN_READ_FIRST ? pp_Table->v_FirstFormat : pp_Table->v_SecondFormat;
  const u8 vl_ValueWidth = vp_ReadAccess == DMN_READ_FIRST ? pp_Table->v_SecondFormat : pp_Table->v_FirstFormat;
  // Widths that disagree with the table count as not found, which keeps the key reads and the copy
  // within the caller's buffers.
  if (vl_KeyWidth != vp_KeyWidth || vl_ValueWidth != vp_ValueWidth) return 255;
  const u8* r = pp_Table->p_Table;
  for (u16 k = 0; k < pp_Table->v_NumberOfElements; ++k, r += vl_Row) {
    // The second key byte is read only for two-byte keys, since a one-byte key may be the last
    // byte of its text. The first matching row wins, and on a miss pp_Out stays untouched, so a
    // caller can preset a default in it.
    if (r[vl_KeyAt] != pp_Char[0] || (vp_KeyWidth == 2 && r[vl_KeyAt + 1] != pp_Char[1])) continue;
    std::memcpy(pp_Out, r + vl_ValueAt, vp_ValueWidth);
    return 1;
  }
  return 255;
}

u8 dmn2_101CharacterConversion(const u8* pp_Char, u8* pp_Out, u8 vp_Route) {
  // The route's index holds what searching its tables in order gives.
  const t_dmn_IndexEntry* e = dmn2_105LookUpCharacter(vp_Route, pp_Char);
  pp_Out[0] = e->a_Out[0];
  // The second byte is written only for a two-byte output format; one-byte callers must not rely
  // on it.
  if (dmn2_102CharacterLength(ar_dmn_ConversionTable[vp_Route].v_OutputFormat) == 2) pp_Out[1] = e->a_Out[1];
  return e->v_Status;
}

void dmn2_104ConversionTable(u8 vp_From, u8 vp_To, t_dmn_StatusTable* pp_Status) {
  *pp_Status = {DMN_NO_ROUTE, DMN_NO_TABLE, DMN_NO_TABLE};
  // Direct routes are tried first, so a pair that has one never takes the detour that could add an
  // approximation.
  for (u8 k = 0; k < DMN_NB_ROUTES; ++k) {
    if (ar_dmn_ConversionTable[k].v_InputFormat == vp_From && ar_dmn_ConversionTable[k].v_OutputFormat == vp_To) {
      *pp_Status = {0, k, DMN_NO_TABLE};
      return;
    }
  }
  // The output of route k must be the input of route j: UCS2 to ASCII IRV becomes 1 then 3,
  // through GSM. Chains stop at two steps. Equal formats would match a round trip here, so
  // dmn2_00ConvertString copies those before it asks.
  for (u8 k = 0; k < DMN_NB_ROUTES; ++k) {
    if (ar_dmn_ConversionTable[k].v_InputFormat != vp_From) continue;
    for (u8 j = 0; j < DMN_NB_ROUTES; ++j) {
      if (ar_dmn_ConversionTable[j].v_InputFormat == ar_dmn_ConversionTable[k].v_OutputFormat &&
          ar_dmn_ConversionTable[j].v_OutputFormat == vp_To) {
        *pp_Status = {0, k, j};
        return;
      }
    }
  }
}

namespace {

// One step: the source by one route into pp_Result (vp_Size bytes).
void OneStep(const t_dmn_String* pp_Source, t_dmn_ConvertedString* pp_Result, u32 vp_Size, u8 vp_Route,
             u8 vp_Mode) {
  const t_dmn_ConversionTables& r = ar_dmn_ConversionTable[vp_Route];
  const u8 vl_In = dmn2_102CharacterLength(r.v_InputFormat);
  const u8 vl_Out = dmn2_102CharacterLength(r.v_OutputFormat);
  const bool vl_Counted = vp_Mode == DMN_MODE_COUNTED;
  const u8* s = pp_Source->p_String;
  // A non-zero count is stepped over and its value is not used; v_Length alone drives the loop.
  // The two bytes are read without a length check, so the source must hold at least one character
  // or a count.
  if (vl_Counted && r.v_InputFormat == DMN_UCS2 && (s[0] != 0 || s[1] != 0)) s += 2;
  u32 w = 0;
  if (vl_Counted && r.v_OutputFormat == DMN_UCS2) w = 2;
  pp_Result->v_Length = 0;
  pp_Result->v_Format = r.v_OutputFormat;
  // The bound is tested before each write, so a character that would not fit whole is left out.
  // Two characters to counted UCS2 have 6 bytes: w goes 2, 4, 6 and fills them exactly.
  for (u16 k = 0; k < pp_Source->v_Length && w + vl_Out <= vp_Size; ++k, s += vl_In) {
    u8 al_Char[2];
    const u8 vl_Status = dmn2_101CharacterConversion(s, al_Char, vp_Route);
    // The status only rises from the value already in pp_Result, so the caller has to set it
    // before the call.
    if (vl_Status > pp_Result->v_Status) pp_Result->v_Status = vl_Status;
    std::memcpy(pp_Result->p_String + w, al_Char, vl_Out);
    w += vl_Out;
    ++pp_Result->v_Length;
  }
  // Written last because the number of characters stored is known only after the loop.
  if (vl_Counted && r.v_OutputFormat == DMN_UCS2) PutCount(pp_Result->p_String, pp_Result->v_Length);
  if (vl_Counted && r.v_OutputFormat == DMN_GSM && w < vp_Size) pp_Result->p_String[w] = 0;
}

}  // namespace

void dmn2_103StringConversion(const t_dmn_String* pp_Source, t_dmn_ConvertedString* pp_Result, u32 vp_Size,
                              u8 vp_Table1, u8 vp_Table2, u8 vp_Mode) {
  if (vp_Table2 == DMN_NO_TABLE) {
    OneStep(pp_Source, pp_Result, vp_Size, vp_Table1, vp_Mode);
    return;
  }
  // Two steps through the first route's output; the status is the worse
  // of the two, so an approximation in the first step is not lost.
  const u8 vl_Mid = ar_dmn_ConversionTable[vp_Table1].v_OutputFormat;
  // The extra character leaves room for the NUL or count that the first step may add: two
  // characters through GSM take 3 bytes.
  const u32 vl_MidSize = (static_cast<u32>(pp_Source->v_Length) + 1) * dmn2_102CharacterLength(vl_Mid);
  t_dmn_ConvertedString sl_Mid = {NewText(vl_MidSize), 0, vl_Mid, pp_Result->v_Status};
  if (sl_Mid.p_String == nullptr) {
    pp_Result->v_Status = DMN_NO_ROUTE;
    pp_Result->v_Length = 0;
    return;
  }
  // Both steps get the same mode: the first skips the source's count, the second writes the
  // result's. A NUL after the middle GSM text lies outside its length and is not converted.
  OneStep(pp_Source, &sl_Mid, vl_MidSize, vp_Table1, vp_Mode);
  const t_dmn_String sl_Next = {sl_Mid.p_String, sl_Mid.v_Length, vl_Mid};
  // Must come before the second step, which can only raise the status it finds.
  pp_Result->v_Status = sl_Mid.v_Status;
  OneStep(&sl_Next, pp_Result, vp_Size, vp_Table2, vp_Mode);
  // sl_Next borrows this block, so it is released only after the second step.
  RtkReleaseMemory(sl_Mid.p_String);
}

t_dmn_ConvertedString* dmn2_00ConvertString(const t_dmn_String* pp_Source, u8 vp_TargetFormat, u8 vp_Mode) {
  auto* pl_Result = static_cast<t_dmn_ConvertedString*>(RtkGetMemory(sizeof(t_dmn_ConvertedString)));
  if (pl_Result == nullptr) return nullptr;
  *pl_Result = {nullptr, 0, vp_TargetFormat, DMN_EXACT};
  // A null text counts as empty whatever length the caller gives.
  const u16 vl_Length = pp_Source->p_String != nullptr ? pp_Source->v_Length : 0;
  const bool vl_Counted = vp_Mode == DMN_MODE_COUNTED;
  const u8 vl_Width = dmn2_102CharacterLength(vp_TargetFormat);
  if (vl_Length > DMN_MAX_LENGTH) {
    pl_Result->v_Status = DMN_NO_ROUTE;
    pl_Result->p_String = NewText(2);
    return pl_Result;
  }
  // Empty texts leave here before the route lookup, so they report DMN_EXACT even for formats with
  // no route between them.
  if (pp_Source->v_Format == vp_TargetFormat || vl_Length == 0) {
    // Copied whole: a counted UCS2 text with its count, a counted GSM text
    // with its NUL.
    u32 vl_Bytes = static_cast<u32>(vl_Length) * dmn2_102CharacterLength(pp_Source->v_Format);
    u32 vl_Size = vl_Bytes;
    if (vl_Counted && vp_TargetFormat == DMN_UCS2) vl_Bytes = vl_Size = vl_Bytes + 2;
    if (vl_Counted && vp_TargetFormat == DMN_GSM) vl_Size = vl_Bytes + 1;
    // An empty source is not read at all, not even its count; the zeroed block supplies the zero
    // count or NUL.
    if (vl_Length == 0) vl_Bytes = 0;
    pl_Result->p_String = NewText(vl_Size + 1);
    if (pl_Result->p_String == nullptr) {
      pl_Result->v_Status = DMN_NO_ROUTE;
      return pl_Result;
    }
    if (vl_Bytes != 0) std::memcpy(pl_Result->p_String, pp_Source->p_String, vl_Bytes);
    pl_Result->v_Length = vl_Length;
    return pl_Result;
  }
  t_dmn_StatusTable sl_Route;
  dmn2_104ConversionTable(pp_Source->v_Format, vp_TargetFormat, &sl_Route);
  // A found route gives 0, which equals DMN_EXACT and so is the starting value for the
  // worst-status rule.
  pl_Result->v_Status = sl_Route.v_Status;
  // The extra unit holds the count or the NUL: "Hi" to counted UCS2 needs (2 + 1) * 2 = 6 bytes,
  // to counted GSM 3.
  const u32 vl_Size = static_cast<u32>(vl_Length + ((vl_Counted && (vp_TargetFormat == DMN_UCS2 ||
                                                                    vp_TargetFormat == DMN_GSM))
                                                        ? 1
                                                        : 0)) *
                      vl_Width;
  // The spare byte is not part of the vl_Size passed on, so the conversion cannot overwrite the
  // closing zero.
  pl_Result->p_String = NewText(sl_Route.v_Status == DMN_NO_ROUTE ? 2 : vl_Size + 1);
  if (pl_Result->p_String == nullptr) {
    pl_Result->v_Status = DMN_NO_ROUTE;
    return pl_Result;
  }
  if (sl_Route.v_Status == DMN_NO_ROUTE) return pl_Result;
  const t_dmn_String sl_Source = {pp_Source->p_String, vl_Length, pp_Source->v_Format};
  dmn2_103StringConversion(&sl_Source, pl_Result, vl_Size, sl_Route.v_Table1, sl_Route.v_Table2, vp_Mode);
  return pl_Result;
}

void dmn2_01DesallocConvertString(t_dmn_ConvertedString* pp_Result) {
  if (pp_Result == nullptr) return;
  // The text goes first because the record holds its only pointer; it is null when the pools had
  // no room for it.
  if (pp_Result->p_String != nullptr) RtkReleaseMemory(pp_Result->p_String);
  RtkReleaseMemory(pp_Result);
}
