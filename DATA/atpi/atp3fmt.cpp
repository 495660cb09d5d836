// Information responses: the formatting functions that write into
// a_atp_Result, and the read and test handlers of the settings,
// serial-link, fax, call, indicator, character-set and SMS-setting rows.
// Writing stops one byte before the end of the buffer (room for the NUL);
// a cut response is sent as far as it goes and answered ERROR.
#include <cstdio>
#include <cstring>

#include "atp9int.h"
#include "atp9sms.h"
#include "hfda.h"
#include "upvi.h"

// Builds responses in a_atp_Result by handing a write position from call to call: each formatting
// function appends at the position it gets and yields the next one. A handler starts with
// Header(), chains its values or fixed text, and finishes in Send(), with or without
// atp3_231CrlfSendString adding the line end first. When the buffer is full, atp3_PutChar raises
// v_atp_ResultCut; Send() turns that flag into ERROR and clears it. A response started at position
// 0 without Header() must clear the flag itself.
u8 v_atp_ResultCut;
u8 v_atp_BattChg, v_atp_FieldStrength;

namespace {

constexpr u16 k_Last = ATP_RESULT_SIZE - 1;

u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* pp_Text) { return atp3_PutText(pos, pp_Text); }
// Twelve bytes hold the longest u32, 4294967295, with its NUL.
u16 Number(u16 pos, u32 v) {
  char al[12];
  std::snprintf(al, sizeof al, "%u", static_cast<unsigned>(v));
  return Put(pos, al);
}

bool Verbose() { return atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_VERBOSE, 1) != 0; }
u8 Byte(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? *p : 0;
}

// Sends a_atp_Result up to vp_End; ERROR when the response was cut.
u8 Send(u16 vp_End) {
  atp3_200SendDataReq(vp_End);
  // Taken before the clear, since the result depends on it; a flag left set could turn a later
  // response into ERROR.
  const u8 vl_Cut = v_atp_ResultCut;
  v_atp_ResultCut = 0;
  return vl_Cut != 0 ? ATP_ERROR : ATP_OK;
}

// The header: with "+" for the extended rows, without it for "#CLS".
u16 Header() {
  v_atp_ResultCut = 0;
  return s_atp_CurrentCommandInfo.a_Command[0] == '#' ? atp3_218FillCmdResult(0) : atp3_214FillExtendedCmdResult(0);
}

// H then a fixed text, with the line end or without.
u8 Fixed(const char* pp_Text) { return atp3_231CrlfSendString(Put(Header(), pp_Text)); }
u8 FixedNoEnd(const char* pp_Text) { return Send(Put(Header(), pp_Text)); }

}  // namespace

// ---- Formatting ------------------------------------------------------------------------

u16 atp3_214FillExtendedCmdResult(u16 pos) {
  if (Verbose()) {
    pos = Put(pos, static_cast<char>(atp_S3()));
    pos = Put(pos, static_cast<char>(atp_S4()));
  }
  pos = Put(pos, '+');
  pos = Put(pos, s_atp_CurrentCommandInfo.a_Command);
  return Put(pos, ": ");
}

u16 atp3_218FillCmdResult(u16 pos) {
  if (Verbose()) {
    pos = Put(pos, static_cast<char>(atp_S3()));
    pos = Put(pos, static_cast<char>(atp_S4()));
  }
  pos = Put(pos, s_atp_CurrentCommandInfo.a_Command);
  return Put(pos, ": ");
}

// The value comes first and the position second, the reverse of atp3_207FillIntegerList; both are
// plain integers, so swapped arguments still compile.
u16 atp3_201IntegerToAscii(u32 vp_Value, u16 pos) { return Number(pos, vp_Value); }

u16 atp3_211FillIntegerAndComa(u32 vp_Value, u16 pos) { return Put(Number(pos, vp_Value), ','); }

// Commas go between values only: {1, 0, 2} gives 1,0,2, and an empty list leaves the position as
// it was.
u16 atp3_207FillIntegerList(u16 pos, std::initializer_list<u32> vp_Values) {
  bool vl_First = true;
  for (u32 v : vp_Values) {
    if (!vl_First) pos = Put(pos, ',');
    vl_First = false;
    pos = Number(pos, v);
  }
  return pos;
}

// With vp_Comma 0 the values are joined by '-', as a range: {0, 61} gives (0-61). Otherwise they
// are listed: {2400, 4800} gives (2400,4800). A single value shows no separator, so the flag does
// not matter then.
u16 atp3_203FillBracketedList(u8 vp_Comma, u16 pos, std::initializer_list<u32> vp_Values) {
  pos = Put(pos, '(');
  bool vl_First = true;
  for (u32 v : vp_Values) {
    if (!vl_First) pos = Put(pos, vp_Comma != 0 ? ',' : '-');
    vl_First = false;
    pos = Number(pos, v);
  }
  return Put(pos, ')');
}

// Writes out each value, both ends included: 0 to 3 gives (0,1,2,3). With vp_From above vp_To only
// "()" appears. vp_To must stay below the largest u32, since the loop ends when v passes it.
u16 atp3_216FillParameterList(u16 pos, u32 vp_From, u32 vp_To) {
  pos = Put(pos, '(');
  for (u32 v = vp_From; v <= vp_To; ++v) {
    if (v != vp_From) pos = Put(pos, ',');
    pos = Number(pos, v);
  }
  return Put(pos, ')');
}

u16 atp3_212ConvertMEToTE(u16 pos, const u8* pp_Text, u8 vp_Alphabet) {
  pos = Put(pos, '"');
  // The converter writes straight into the buffer, so it is given the room left before the NUL
  // position, and its end pointer is turned back into an index. If it stops at k_Last, the closing
  // quote finds no room and marks the response as cut.
  if (pos < k_Last) {
    char* pl_End = atp1_134CharSetConvertMEtoTE(a_atp_Result + pos, pp_Text, vp_Alphabet,
                                                static_cast<u16>(k_Last - pos));
    pos = static_cast<u16>(pl_End - a_atp_Result);
  }
  return Put(pos, '"');
}

u16 atp3_213ConvertMEToTEWithComa(u16 pos, const u8* pp_Text, u8 vp_Alphabet) {
  return Put(atp3_212ConvertMEToTE(pos, pp_Text, vp_Alphabet), ',');
}

// Moves the caller's position in place instead of returning it. S3 and S4 are written whatever
// their values, so changing those registers changes the line end.
void atp3_215AddCRLF(u16* pp_Pos) {
  *pp_Pos = Put(*pp_Pos, static_cast<char>(atp_S3()));
  *pp_Pos = Put(*pp_Pos, static_cast<char>(atp_S4()));
}

u16 atp5_115FormatString(u8 vp_Digits, u32 vp_Value, u16 pos) {
  // Fixed width with leading zeros: for 3 digits the scale starts at 100, and 43 gives 0, 4, 3.
  // Ten digits is the limit, as the next power of ten does not fit a u32.
  u32 vl_Scale = 1;
  for (u8 k = 1; k < vp_Digits; ++k) vl_Scale *= 10;
  for (; vl_Scale != 0; vl_Scale /= 10) {
    const u32 d = vp_Value / vl_Scale;
    // A value too wide for the digits writes nothing: 1000 in 3 digits gives d = 10 at once. After
    // a first digit the remainder is below the scale, so this cannot happen halfway.
    if (d > 9) break;
    pos = Put(pos, static_cast<char>('0' + d));
    vp_Value -= d * vl_Scale;
  }
  return pos;
}

u8 atp3_202FillSendListOfParameters(std::initializer_list<u32> vp_Values) {
  return Send(atp3_207FillIntegerList(Header(), vp_Values));
}

u8 atp3_231CrlfSendString(u16 vp_End) {
  atp3_215AddCRLF(&vp_End);
  return Send(vp_End);
}

// ---- Read and test handlers ------------------------------------------------------------

u8 atp3_1CRLPTestCmd() {
  // The list reads (0-61),(0-61),(44-255),(1-255),(0). The ranges repeat ka_Range of
  // atp5_4SetCRLPParameter and have to change with it.
  u16 n = atp3_203FillBracketedList(0, Header(), {0, 61});
  n = atp3_203FillBracketedList(0, Put(n, ','), {0, 61});
  n = atp3_203FillBracketedList(0, Put(n, ','), {44, 255});
  n = atp3_203FillBracketedList(0, Put(n, ','), {1, 255});
  return atp3_231CrlfSendString(atp3_203FillBracketedList(1, Put(n, ','), {0}));
}
u8 atp3_2CRLPReadCmd() {
  return atp3_202FillSendListOfParameters({Byte(0x1106), Byte(0x1107), Byte(0x1108), Byte(0x1109), Byte(0x1104)});
}

// One request for the whole list (the list is not repeated).
u8 atp3_3IPRTestCmd() { return atp3_231CrlfSendString(atp3_203FillBracketedList(1, Header(), {2400, 4800, 9600, 19200})); }
u8 atp3_4IPRReadCmd() { return FixedNoEnd("0"); }

u8 atp3_5FCLASSTestCmd() { return Fixed("(0)"); }
u8 atp3_6FCLASSReadCmd() {
  return atp3_231CrlfSendString(Number(Header(), atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_FCLASS, 1)));
}
u8 atp3_7FRH_FTHReadTestCmd() { return FixedNoEnd("3"); }
u8 atp3_8FRM_FTMTestCmd() { return Fixed("(24,48,72,96)"); }
u8 atp3_9FRM_FTMReadCmd() { return FixedNoEnd("96"); }

u8 atp3_10CBSTTestCmd() { return Fixed("(0,4,7,68,71),(0),(0,1)"); }
u8 atp3_11CBSTReadCmd() {
  // The pairing mirrors atp5_10SetCBSTParameter: capability 2 or 5 with rate 3 is speed 4, 2 with
  // rate 5 is 7, 5 with rate 5 is 0; the other capabilities give 68 or 71. A different rate
  // answers ERROR before anything is written.
  const u32 vl_Rate = atp_GetField(ATP_BLOCK_BITS, 19, 4);
  const u32 vl_Trans = atp_GetField(ATP_BLOCK_BITS, 14, 3);
  u32 vl_Speed;
  if (vl_Trans == 2 || vl_Trans == 5) {
    if (vl_Rate == 3) vl_Speed = 4;
    else if (vl_Rate == 5) vl_Speed = vl_Trans == 2 ? 7 : 0;
    else return ATP_ERROR;
  } else {
    if (vl_Rate == 3) vl_Speed = 68;
    else if (vl_Rate == 5) vl_Speed = 71;
    else return ATP_ERROR;
  }
  // Bit 17 adds 2, and bit 18 counts inverted, adding 1 when clear: both bits set give 2, both
  // clear give 1.
  const u32 vl_Name = (atp_GetField(ATP_BLOCK_BITS, 17, 1) != 0 ? 2 : 0) + (atp_GetField(ATP_BLOCK_BITS, 18, 1) == 0 ? 1 : 0);
  return atp3_202FillSendListOfParameters({vl_Speed, vl_Name, atp_GetField(ATP_BLOCK_BITS, 12, 2)});
}

u8 atp3_12SReadCmd() {
  v_atp_ResultCut = 0;
  const char* pl_Name = s_atp_CurrentCommandInfo.a_Command;
  // A bare "S" keeps the register selected earlier; "S7" selects register 7 and leaves it selected
  // for later reads.
  if (pl_Name[0] == 'S' && pl_Name[1] != 0) v_atp_SCurrentRegister = atp5_SRegisterOfName(pl_Name);
  u8 v = 0;
  switch (v_atp_SCurrentRegister) {
    case 0: v = atp_SReg(ATP_S0); break;
    case 1: v = atp_SReg(ATP_S1); break;
    case 2: v = 43; break;
    case 3: v = atp_SReg(ATP_S3); break;
    case 4: v = atp_SReg(ATP_S4); break;
    case 5: v = atp_SReg(ATP_S5); break;
    case 7: v = atp_SReg(ATP_S7); break;
    case 8: v = atp_SReg(ATP_S8); break;
    case 10: v = atp_SReg(ATP_S10); break;
    default: break;
  }
  u16 n = 0;
  if (Verbose()) atp3_215AddCRLF(&n);
  return atp3_231CrlfSendString(atp5_115FormatString(3, v, n));
}

// The fields these handlers take from ATP_BLOCK_BITS lie side by side: bits 9-10 here, then 11,
// 12-13, 14-16, 17, 18, 19-22, 23-30 and 31. Widening one runs into its neighbour.
u8 atp3_13CMODReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, 9, 2)}); }
u8 atp3_14CMODTestCmd() { return Fixed("(0)"); }
u8 atp3_15BooleanTestCmd() { return Fixed("(0,1)"); }
u8 atp3_16CRCReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, 11, 1)}); }
u8 atp3_17CRReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, 31, 1)}); }
u8 atp3_18CSTATestCmd() { return Fixed("(129,145)"); }
u8 atp3_19CSTAReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, 23, 8)}); }
u8 atp3_20CPBSTestCmd() { return Fixed("(\"DC\",\"EN\",\"FD\",\"MC\",\"ON\",\"RC\",\"ME\",\"SM\")"); }
u8 atp3_25CMEETestCmd() { return Fixed("(0-2)"); }
u8 atp3_26CMEEReadCmd() {
  return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2)});
}
u8 atp3_27CREGTestCmd() { return Fixed("(0-2)"); }
u8 atp3_31CBCTestCmd() { return Fixed("(0-3),(0-100)"); }
u8 atp3_32ICFTestCmd() { return Fixed("(3),(3)"); }
u8 atp3_33ICFReadCmd() { return FixedNoEnd("3,3"); }
u8 atp3_34IFCTestCmd() { return Fixed("(0,1),(0-1)"); }
u8 atp3_35IFCReadCmd() {
  return atp3_202FillSendListOfParameters(
      {atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DCE_BY_DTE, 2), atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTE_BY_DCE, 2)});
}
u8 atp3_36CSQTestCmd() { return Fixed("(0-31,99),(99)"); }
u8 atp3_37CINDTestCmd() { return Fixed("(\"battchg\",(0-5)),(\"signal\",(0-4))"); }
u8 atp3_38CINDReadCmd() {
  // Same order as in atp3_37CINDTestCmd, since the PC can tell the two values apart only by
  // position.
  return atp3_231CrlfSendString(atp3_207FillIntegerList(Header(), {v_atp_BattChg, v_atp_FieldStrength}));
}
u8 atp3_39CMERTestCmd() { return Fixed("(0-1),(0),(0),(0-2),(0)"); }
u8 atp3_40CMERReadCmd() {
  return atp3_231CrlfSendString(atp3_207FillIntegerList(
      Header(), {atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_MODE, 3), 0, 0,
                 atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_IND, 2), 0}));
}
u8 atp3_41CMECTestCmd() { return Fixed("(0),(0),(0)"); }
u8 atp3_42CMECReadCmd() { return Fixed("0,0,0"); }
u8 atp3_44CSCSTestCmd() { return Fixed("(\"GSM\")"); }
u8 atp3_45CSCSReadCmd() {
  // Only the sets of a_atp_CharSet have a name to show.
  const u32 vl_Set = atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2);
  if (vl_Set >= ATP_NB_CHARSETS) return ATP_ERROR;
  u16 n = Put(Header(), '"');
  return atp3_231CrlfSendString(Put(Put(n, a_atp_CharSet[vl_Set]), '"'));
}
u8 atp3_46CMGLTestCmd() {
  if (atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1) != 0)
    return Fixed("(\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
  return Fixed("(0-4)");
}
u8 atp3_49CSMSTestCmd() { return Fixed("(0)"); }
u8 atp3_50CSMSReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS, 2, 1), 1, 1, 1}); }
u8 atp3_51CPMSTestCmd() {
  // A block never written is the SIM, as for the other SMS commands.
  u16 n = Header();
  const char* pl_Name = nullptr;
  if (atp5_SmsStorageIs("ME")) pl_Name = "(\"ME\")";
  if (atp5_SmsStorageIs("SM")) pl_Name = "(\"SM\")";
  if (pl_Name != nullptr) n = Put(Put(Put(Put(Put(n, pl_Name), ','), pl_Name), ','), pl_Name);
  return Send(n);
}
u8 atp3_53CPASTestCmd() { return Fixed("(0,2,3,4)"); }
u8 atp3_54CMGFTestCmd() { return Fixed("1"); }
u8 atp3_55CMGFReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1)}); }
u8 atp3_56CSCAReadCmd() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(0x1118);
  if (p == nullptr) return ATP_ERROR;
  // {length of what follows, type of number, digits}; the reader stays
  // within the block.
  t_upv_PhoneNumber sl_Number{};
  upv3_20BcdToPhoneNum(p, ATP_SCA_SIZE, &sl_Number, 21);
  u16 n = Put(Header(), '"');
  n = Put(Put(n, sl_Number.a_PhoneNumber), "\",");
  // A type byte of 0xFF is shown as 129; other values go out as stored, for example 0x91 as 145.
  return atp3_231CrlfSendString(Number(n, p[1] == 0xFF ? 129 : p[1]));
}
u8 atp3_58CSDHTestCmd() { return Fixed("(0,1)"); }
u8 atp3_59CSDHReadCmd() { return atp3_202FillSendListOfParameters({atp_GetField(ATP_BLOCK_BITS2, 8, 1)}); }
u8 atp3_60SettingsTetCmd() { return Fixed("(0,1)"); }
u8 atp3_62CProtCmd() { return Fixed("0,"); }
u8 atp3_63CNMITestCmd() { return Fixed("(0,1,2),(0,1,2),(0,2),(0),(0,1)"); }
u8 atp3_64CNMIReadCmd() {
  // The fields are read from the highest bits down, which is the order of the parameters.
  return atp3_202FillSendListOfParameters({atp_GetField(0x1103, 14, 2), atp_GetField(0x1103, 12, 2),
                                           atp_GetField(0x1103, 10, 2), atp_GetField(0x1103, 8, 2),
                                           atp_GetField(0x1103, 7, 1)});
}

u16 atp3_PutChar(u16 pos, char c) {
  // A NUL follows each character, so the highest index a character may take is ATP_RESULT_SIZE -
  // 2. When the buffer is full the position stays put, and later calls drop their characters and
  // leave the flag raised.
  if (pos >= ATP_RESULT_SIZE - 1) {
    v_atp_ResultCut = 1;
    return pos;
  }
  a_atp_Result[pos++] = c;
  a_atp_Result[pos] = 0;
  return pos;
}

u16 atp3_PutText(u16 pos, const char* pp_Text) {
  while (*pp_Text != 0) pos = atp3_PutChar(pos, *pp_Text++);
  return pos;
}
