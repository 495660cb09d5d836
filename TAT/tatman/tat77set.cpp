// Engineering settings and resets: switches of the parameter store, bands,
// codec priorities, data deletions and the section resets.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "mateng.h"
#include "rtke.h"
#include "tatman.h"

namespace {

constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);

// Setup section (block 0x700): the GPRS features word at 20 (operation mode
// bits 0-2, multislot class bits 9-13), the codec priorities at 48; the GPRS
// application block's attach flag (bit 0 of its third word).
enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_GPRS_APPLI = 0x1500 };
enum : u16 { SETUP_GPRS_WORD = 20, SETUP_CODECS = 48, GPRS_ATTACH_WORD = 8 };
enum : u32 { OPERATION_MODE_MASK = 0x7, MULTISLOT_SHIFT = 9, MULTISLOT_MASK = 0x1Fu << MULTISLOT_SHIFT };
enum : u8 { CODEC_FR = 0, CODEC_EFR = 2, CODEC_NONE = 9 };
enum : u16 {
  TEXT_ERROR = 0, TEXT_CLASS_C_GSM = 24, TEXT_CLASS_B = 26, TEXT_SLOT_1 = 27, TEXT_SLOT_4 = 28, TEXT_ATTACH_ON = 29,
  TEXT_ATTACH_OFF = 30, TEXT_RESET = 31, TEXT_MMS_DELETED = 92,
};
enum : t_OperationType { SMS_DELETE_REQ = 0x2768, MEA_FORMAT_REQ = 0x4728, MMS_DELETE_BOX_REQ = 0x4DB0 };
enum : u8 { RESET_PHONE_LOCK = 13, SMS_RECORDS = 100, SMS_DELETE_LENGTH = 16, MMS_DELETE_LENGTH = 12, PROCESS_MMS_CONTROLLER = 77 };

// A block of the store changed in its RAM image and saved.
template <class F>
bool Change(u16 vp_Block, F vp_Edit) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return false;
  vp_Edit(p);
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
  return true;
}

void SetGprsWord(u32 vp_Mask, u32 vp_Value) {
  Change(BLOCK_SETUP, [=](u8* p) {
    rtk_PutBe32(p + SETUP_GPRS_WORD, (rtk_GetBe32(p + SETUP_GPRS_WORD) & ~vp_Mask) | (vp_Value & vp_Mask));
  });
}

// A page of fixed lines from line 0.
void Lines(std::initializer_list<const char*> vp_Lines) {
  tat71_91ClrScreenBuffer(0);
  u8 l = 0;
  for (const char* t : vp_Lines) tat71_92WriteLine(0, l++, t);
  tat71_91ClrScreenBuffer(1);
  tat71_86DisplayString(a_mat_DisplayScreen, MAT_PAGE_BYTES);
}

void Reset(u16 vp_Text, u8 vp_Kind) {
  tat71_88DisplayResultString(vp_Text);
  hfd2_730MCE2pSectionResetInFlash(vp_Kind);
}

}  // namespace

void tat71_108SetClassCGSM(s32) {
  SetGprsWord(OPERATION_MODE_MASK, 0);
  tat71_88DisplayResultString(TEXT_CLASS_C_GSM);
}
void tat71_109Set_C_GPRS(s32) { tat71_88DisplayResultString(TEXT_ERROR); }
void tat71_110Set_B_GPRS(s32) {
  SetGprsWord(OPERATION_MODE_MASK, 2);
  tat71_88DisplayResultString(TEXT_CLASS_B);
}
void tat71_111Set_1_GPRS(s32) {
  SetGprsWord(MULTISLOT_MASK, 1u << MULTISLOT_SHIFT);
  tat71_88DisplayResultString(TEXT_SLOT_1);
}
void tat71_112Set_4_GPRS(s32) {
  SetGprsWord(MULTISLOT_MASK, 4u << MULTISLOT_SHIFT);
  tat71_88DisplayResultString(TEXT_SLOT_4);
}

void tat71_113ActClr_AutoAttach(s32 vp_On) {
  Change(BLOCK_GPRS_APPLI, [=](u8* p) {
    u32 w;
    std::memcpy(&w, p + GPRS_ATTACH_WORD, sizeof w);
    w = (w & ~1u) | (vp_On != 0 ? 1u : 0u);
    std::memcpy(p + GPRS_ATTACH_WORD, &w, sizeof w);
  });
  tat71_88DisplayResultString(vp_On != 0 ? TEXT_ATTACH_ON : TEXT_ATTACH_OFF);
}

void tat71_114ResEEPsection(s32) {
  tat71_88DisplayResultString(TEXT_RESET);
  hfd2_700MCResetSectionsInFlash();
}

void tat71_136DeleteAllSMS(s32) {
  for (u8 r = 1; r <= SMS_RECORDS; ++r) {
    t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(SMS_DELETE_LENGTH));
    if (m == nullptr) break;
    std::memset(m, 0, SMS_DELETE_LENGTH);
    m->v_Length = SMS_DELETE_LENGTH;
    reinterpret_cast<u8*>(m)[12] = r;  // the record in the SIM
    if (Rtk05_2SendMsgToProcess(kMat, rtk_MakeIdentity(0, PROCESS_SPM), SMS_DELETE_REQ, m) != RTK_OK)
      RtkReleaseMemory(m);
  }
  Lines({"All SMS", "DELETED"});
}

// The page comes with the application manager's answer.
void tat71_175FormatVolume(s32) { rtk_SendMsg(kMat, rtk_MakeIdentity(0, PROCESS_MEA), MEA_FORMAT_REQ); }

const t_OperationDescriptor* tat71_175FormatAnswer(t_RtkObject* pp_Object) {
  const bool vl_Ok = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
                     pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == MEA_FORMAT_REQ + 1;
  if (vl_Ok) {
    Lines({"Flash volume", "formated"});
  } else {
    tat71_87DisplayError(TEXT_ERROR);
  }
  return s_mat_INIT;
}

void tat71_321MmsMsgboxDelete(s32) {
  tat71_88DisplayResultString(TEXT_MMS_DELETED);
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(MMS_DELETE_LENGTH));
  if (m == nullptr) return;
  std::memset(m, 0, MMS_DELETE_LENGTH);
  m->v_Length = MMS_DELETE_LENGTH;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_TAT), rtk_MakeIdentity(0, PROCESS_MMS_CONTROLLER),
                              MMS_DELETE_BOX_REQ, m) != RTK_OK)
    RtkReleaseMemory(m);
}

// Row 174: EFR on (2, 0, 9, 0) when the first priority is FR, else off (0, 9, 0, 0).
void tat71_174ToggleEfr(s32) {
  bool vl_On = false;
  Change(BLOCK_SETUP, [&](u8* p) {
    u8* c = p + SETUP_CODECS;
    vl_On = c[0] == CODEC_FR;
    const u8 al_On[4] = {CODEC_EFR, CODEC_FR, CODEC_NONE, CODEC_FR}, al_Off[4] = {CODEC_FR, CODEC_NONE, CODEC_FR, CODEC_FR};
    std::memcpy(c, vl_On ? al_On : al_Off, 4);
  });
  Lines({vl_On ? "  EFR : ENABLE" : "EFR :DISABLE  "});
}

// Row 178: 0 the state, 1 to 5 a band inverted, 6 and 7 the default
// (EGSM and DCS); 7 sends no page.
void tat71_209BandSelection(s32 vp_Choice) {
  u8* pl_Word = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
  if (pl_Word == nullptr) return;
  const char* pl_Title = "BAND-STATUS   ";
  static const char* const k_Names[5] = {"PCS", "850", "GSM", "EGSM", "DCS"};
  char al_Title[MAT_LINE_BYTES];
  u32 w = rtk_GetBe32(pl_Word);
  if (vp_Choice >= 1 && vp_Choice <= 5) {
    const bool vl_WasSet = (w >> (MATENG_BIT_PCS1900 + vp_Choice - 1) & 1) != 0;
    w = rtk_GetBe32(pl_Word) ^ (1u << (MATENG_BIT_PCS1900 + vp_Choice - 1));
    std::snprintf(al_Title, sizeof al_Title, "%s %s", k_Names[vp_Choice - 1], vl_WasSet ? "disable" : "enable");
    pl_Title = al_Title;
  } else if (vp_Choice == 6 || vp_Choice == 7) {
    w &= ~(1u << MATENG_BIT_PCS1900 | 1u << MATENG_BIT_GSM850 | 1u << MATENG_BIT_GSM);
    w |= 1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS;
    pl_Title = "Default Settin";  // "Default Setting" cut to the line
  }
  rtk_PutBe32(pl_Word, w);
  hfd2_31SaveBlockNameInRamImage(MATENG_BLOCK_BANDS, pl_Word);
  if (vp_Choice == 7) return;
  char al_Lines[5][MAT_LINE_BYTES];
  const char* const k_Formats[5] = {"1900 : %d ", "850  : %d ", "GSM  : %d ", "EGSM : %d ", "DCS  : %d "};
  for (u8 b = 0; b < 5; ++b)
    std::snprintf(al_Lines[b], sizeof al_Lines[b], k_Formats[b], static_cast<int>(w >> (MATENG_BIT_PCS1900 + b) & 1));
  Lines({pl_Title, al_Lines[0], al_Lines[1], al_Lines[2], al_Lines[3], al_Lines[4]});
}

void tat71_201ResetFullRow(s32) {
  tat71_209BandSelection(7);
  Reset(82, HFD_RESET_FULL);
}
void tat71_202ResetCustomerRow(s32) { Reset(83, HFD_RESET_CUSTOMER); }
void tat71_203ResetWapRow(s32) { Reset(84, HFD_RESET_WAP); }
void tat71_205MassResEEPsection(s32) {
  tat71_209BandSelection(7);
  Reset(85, HFD_RESET_MASS);
}
void tat71_222SvcResEEPsection(s32) { Reset(86, HFD_RESET_SERVICE); }
void tat71_404MulmiResEEPsection(s32) { Reset(87, HFD_RESET_MULTIMEDIA); }
void tat71_350MmsResEEPsection(s32) { Reset(88, HFD_RESET_MMS); }
void tat71_351ConnResEEPsection(s32) { Reset(89, HFD_RESET_CONNECTIVITY); }
void tat71_352PhoneLockResEEPsection(s32) { Reset(90, RESET_PHONE_LOCK); }
