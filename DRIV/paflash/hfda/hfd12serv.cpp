// Service-tool programming of sections: a PC's modify, read and reset
// requests. Each request is checked against its record's length before a
// byte of it is used; reads give password fields as zeros.
#include "hfd12serv.h"

#include <cstring>

#include "din3gd.h"
#include "hfd0int.h"
#include "hfda.h"
#include "tffsal.h"
#include "tfsapp.h"

namespace {

constexpr t_ProcessIdentity kFmm = rtk_MakeIdentity(0, PROCESS_FMM);
constexpr t_ProcessIdentity kMis = rtk_MakeIdentity(0, PROCESS_MIS);
enum : u16 { WAP_PROFILE = 0x1401, MMS_PROFILE = 0x1406, BOOKMARKS = 0x130B, PRESET = 0x0F5D };
enum : u16 { BOOKMARK_BYTES = 180, SECTION_BYTES = 68 };

struct t_Request {
  u16 v_Index;
  u8 a_Head[HFD12_HEAD];  // as received, padding cleared
  u8 v_Option1, v_Option2, v_Option3, v_Option4;
  const u8* p_Record;
  u16 v_RecordBytes;
};

u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
u32 Be32(const u8* p) { return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | p[2] << 8 | p[3]; }
void PutBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

bool Parse(const t_MsgHeader* m, t_Request* r) {
  *r = {};
  const u8* p = reinterpret_cast<const u8*>(m);
  const u16 n = m->v_Length;
  std::memcpy(r->a_Head, p, n < HFD12_HEAD ? n : HFD12_HEAD);
  r->a_Head[10] = r->a_Head[11] = 0;
  if (n < HFD12_HEAD) return false;
  r->v_Index = Be16(p + 8);
  r->v_Option1 = p[12];
  r->v_Option2 = p[13];
  r->v_Option3 = p[14];
  r->v_Option4 = p[15];
  r->p_Record = p + HFD12_HEAD;
  r->v_RecordBytes = static_cast<u16>(n - HFD12_HEAD);
  return true;
}

void Answer(t_OperationType vp_Op, const u8* pp_Head, const u8* pp_Tail, u16 vp_TailBytes) {
  const u16 vl_Length = static_cast<u16>(HFD12_HEAD + vp_TailBytes);
  u8* m = static_cast<u8*>(RtkGetMemory(vl_Length));
  if (m == nullptr) return;
  std::memcpy(m, pp_Head, HFD12_HEAD);
  if (vp_TailBytes != 0) std::memcpy(m + HFD12_HEAD, pp_Tail, vp_TailBytes);
  reinterpret_cast<t_MsgHeader*>(m)->v_Length = vl_Length;
  Rtk05_2SendMsgToProcess(kFmm, kMis, vp_Op, reinterpret_cast<t_MsgHeader*>(m));
}

void AnswerError(t_OperationType vp_Op, const u8* pp_Head, u16 vp_Error) {
  const u8 e[4] = {static_cast<u8>(vp_Error >> 8), static_cast<u8>(vp_Error), 0, 0};
  Answer(vp_Op, pp_Head, e, sizeof e);
}

// The bytes of a field in its block, or none when the block is not in a
// RAM image or too short for it.
u8* Place(const t_hfd12_Field& f, u16 vp_Base, u16 vp_Entry, u16* pp_Block) {
  const u16 vl_Block = f.v_Block != 0 ? f.v_Block : vp_Base;
  const u32 vl_Offset = f.v_BlockOffset + vp_Entry;
  const u32 vl_Bytes = f.v_Kind == HFD12_BITS ? 4 : f.v_Length;
  if (hfd_Section(vl_Block) >= HEE_NB_SECTIONS || !hfd_HasRamImage(hfd_Section(vl_Block)) ||
      hfd_Row(vl_Block) >= a_hee_Sections[hfd_Section(vl_Block)].v_Rows ||
      hfd_RowOf(vl_Block).v_BlockLength < vl_Offset + vl_Bytes)
    return nullptr;
  u8* p = hfd2_30ReadBlockNameInRamImage(vl_Block);
  *pp_Block = vl_Block;
  return p != nullptr ? p + vl_Offset : nullptr;
}

u32 Mask(const t_hfd12_Field& f) {
  const u32 w = f.v_High - f.v_Low + 1;
  return (w >= 32 ? 0xFFFFFFFFu : (1u << w) - 1) << f.v_Low;
}

void Store(const t_hfd12_Record& r, const u8* pp_Rec, u16 vp_Base, u16 vp_Entry) {
  u16 a_Blocks[16];
  u8 vl_Blocks = 0;
  for (u8 i = 0; i < r.v_Count; ++i) {
    const t_hfd12_Field& f = r.p_Fields[i];
    u16 b = 0;
    u8* p = Place(f, vp_Base, vp_Entry, &b);
    if (p == nullptr) continue;
    if (f.v_Kind == HFD12_BITS) {
      const u32 m = Mask(f);
      PutBe32(p, (Be32(p) & ~m) | ((static_cast<u32>(pp_Rec[f.v_RecordOffset]) << f.v_Low) & m));
    } else {
      std::memcpy(p, pp_Rec + f.v_RecordOffset, f.v_Length);
    }
    bool vl_Known = false;
    for (u8 k = 0; k < vl_Blocks; ++k) vl_Known = vl_Known || a_Blocks[k] == b;
    if (!vl_Known && vl_Blocks < 16) a_Blocks[vl_Blocks++] = b;
  }
  for (u8 k = 0; k < vl_Blocks; ++k) hfd2_31SaveBlockNameInRamImage(a_Blocks[k], hfd2_30ReadBlockNameInRamImage(a_Blocks[k]));
}

bool Differs(const t_hfd12_Field& f, const u8* pp_Rec, const u8* p) {
  const u8* r = pp_Rec + f.v_RecordOffset;
  switch (f.v_Kind) {
    case HFD12_BITS: return ((Be32(p) & Mask(f)) >> f.v_Low) != r[0];
    case HFD12_BYTES: return std::memcmp(p, r, f.v_Length) != 0;
    default:
      for (u16 i = 0; i < f.v_Length; ++i) {
        if (p[i] != r[i]) return true;
        if (p[i] == 0) break;
      }
      return false;
  }
}

// 0, the first differing code, or (vp_Or) all differing codes or-ed.
u16 Check(const t_hfd12_Record& r, const u8* pp_Rec, u16 vp_Base, u16 vp_Entry, bool vp_Or = false) {
  u16 vl_Result = 0;
  for (u8 i = 0; i < r.v_Count; ++i) {
    const t_hfd12_Field& f = r.p_Fields[i];
    if (f.v_Code == 0) continue;
    u16 b = 0;
    const u8* p = Place(f, vp_Base, vp_Entry, &b);
    if (p != nullptr && !Differs(f, pp_Rec, p)) continue;
    if (!vp_Or) return f.v_Code;
    vl_Result = static_cast<u16>(vl_Result | f.v_Code);
  }
  return vl_Result;
}

void Load(const t_hfd12_Record& r, u8* pp_Rec, u16 vp_Base, u16 vp_Entry) {
  std::memset(pp_Rec, 0, r.v_Size);
  for (u8 i = 0; i < r.v_Count; ++i) {
    const t_hfd12_Field& f = r.p_Fields[i];
    u16 b = 0;
    const u8* p = Place(f, vp_Base, vp_Entry, &b);
    if (p == nullptr || f.v_Kind == HFD12_SECRET) continue;
    if (f.v_Kind == HFD12_BITS) {
      pp_Rec[f.v_RecordOffset] = static_cast<u8>((Be32(p) & Mask(f)) >> f.v_Low);
    } else {
      std::memcpy(pp_Rec + f.v_RecordOffset, p, f.v_Length);
    }
  }
}

// The record of a request and its place; false with the error to answer.
struct t_Target {
  const t_hfd12_Record* p_Record = nullptr;
  u16 v_Base = 0, v_Entry = 0;
  bool v_Or = false;
  u16 v_Error = 0;         // answered as is
  bool v_Nothing = false;  // confirmed without a record
};

t_Target Select(const t_Request& q, bool vp_Read) {
  t_Target t;
  switch (q.v_Index) {
    case 2: {
      const t_hfd12_Record* k[] = {&k_hfd12_Settings, &k_hfd12_Settings2, &k_hfd12_BtAddr, &k_hfd12_Settings3};
      if (q.v_Option1 > 3) {
        t.v_Nothing = true;
      } else {
        t.p_Record = k[q.v_Option1];
        t.v_Or = q.v_Option1 == 3;
      }
      return t;
    }
    case 3: t.p_Record = &k_hfd12_Organizer; return t;
    case 4:
    case 12: {
      const bool vl_Wap = q.v_Index == 4;
      if (q.v_Option1 != 1 && q.v_Option1 != 2) {
        t.v_Error = 1;
      } else if (q.v_Option2 < 1 || q.v_Option2 > 5) {
        t.v_Error = 2;
      } else if (vl_Wap) {
        t.p_Record = q.v_Option1 == 2 ? &k_hfd12_WapGprs : q.v_Option3 == 0 ? &k_hfd12_WapGsm0 : &k_hfd12_WapGsm1;
      } else if (q.v_Option3 > 1) {
        // An MMS GPRS part outside 0 and 1 is refused with 3 (its block
        // saved unchanged); a GSM one changes nothing.
        t.v_Error = q.v_Option1 == 2 || vp_Read ? 3 : 0;
        t.v_Nothing = t.v_Error == 0;
        if (q.v_Option1 == 2 && !vp_Read) {
          const u16 b = static_cast<u16>(MMS_PROFILE + q.v_Option2);
          if (u8* p = hfd2_30ReadBlockNameInRamImage(b)) hfd2_31SaveBlockNameInRamImage(b, p);
        }
      } else if (q.v_Option1 == 1) {
        t.p_Record = q.v_Option3 == 0 ? &k_hfd12_MmsGsm0 : &k_hfd12_MmsGsm1;
      } else {
        t.p_Record = q.v_Option3 == 0 ? &k_hfd12_MmsGprs0 : &k_hfd12_MmsGprs1;
      }
      t.v_Base = static_cast<u16>((vl_Wap ? WAP_PROFILE : MMS_PROFILE) + q.v_Option2);
      return t;
    }
    case 5:
      if (q.v_Option1 == 4) {
        t.v_Nothing = true;  // reserved data: stored nowhere, read as zeros
      } else if (q.v_Option1 != 3) {
        t.v_Error = vp_Read ? HFD12_ERR_UNKNOWN : 1;
      } else if (q.v_Option2 < 1 || q.v_Option2 > 10) {
        t.v_Error = 2;
      } else {
        t.p_Record = &k_hfd12_Bookmark;
        t.v_Base = BOOKMARKS;
        t.v_Entry = static_cast<u16>((q.v_Option2 - 1) * BOOKMARK_BYTES);
      }
      return t;
    case 9: t.p_Record = &k_hfd12_FacFlag; return t;
    case 10: t.p_Record = &k_hfd12_GprsAppli; return t;
    case 11:
      if (q.v_Option2 < 1 || q.v_Option2 > 10) {
        t.v_Error = 0xFF;
      } else {
        t.p_Record = &k_hfd12_PresetMsg;
        t.v_Base = static_cast<u16>(PRESET + q.v_Option2);
      }
      return t;
    case 13:
      if (q.v_Option1 == 1) t.p_Record = &k_hfd12_MmsSend;
      else if (q.v_Option1 == 2) t.p_Record = &k_hfd12_MmsReceive;
      else t.v_Error = 1;
      return t;
    case 14: t.p_Record = vp_Read ? &k_hfd12_BtRf : nullptr; t.v_Error = vp_Read ? 0 : HFD12_ERR_UNKNOWN; return t;
    case 15: t.p_Record = vp_Read ? &k_hfd12_Ltrst : nullptr; t.v_Nothing = !vp_Read; return t;
    case 7:
    case 8: t.v_Nothing = !vp_Read; return t;
    default: t.v_Error = HFD12_ERR_UNKNOWN; return t;
  }
}

// The number of call records in use: blocks 0x1C01..0x1C3C whose byte 46 is set.
u32 hfd12_5DGetCalllogNb() {
  u32 n = 0;
  for (u16 b = 0x1C01; b <= 0x1C3C; ++b) {
    if (hfd_Row(b) >= a_hee_Sections[hfd_Section(b)].v_Rows || hfd_RowOf(b).v_BlockLength <= 46) continue;
    const u8* p = hfd2_30ReadBlockNameInRamImage(b);
    if (p != nullptr && p[46] != 0) ++n;
  }
  return n;
}

u32 ResetStatus() {
  u32 v = 0;
  const u16 k_Blocks[] = {0x0F0C, 0x0F0D, 0x0F0E, 0x0F0F, 0x0F12, 0x0F13};
  for (u8 i = 0; i < 6; ++i) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(k_Blocks[i]);
    if (p != nullptr && hfd_RowOf(k_Blocks[i]).v_BlockLength >= 4 && Be32(p) != 0) v |= 1u << (23 - i);
  }
  if (hfd12_5DGetCalllogNb() != 0) v |= 1u << 16;
  return v;
}

}  // namespace

void (*p_hfd12_ChipSwitchOff)();

u8 BCDHex(u8 v) { return static_cast<u8>(10 * (v >> 4) + (v & 0x0F)); }

void hfd12_1ModifySection_ImeiProgram(const t_MsgHeader* pp_Msg) {
  t_Request q;
  if (!Parse(pp_Msg, &q)) {
    AnswerError(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, q.a_Head, HFD12_ERR_UNKNOWN);
    return;
  }
  const t_Target t = Select(q, false);
  if (t.p_Record != nullptr && q.v_RecordBytes < t.p_Record->v_Size) {
    AnswerError(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, q.a_Head, HFD12_ERR_UNKNOWN);
    return;
  }
  u16 vl_Result = t.v_Error;
  if (t.p_Record != nullptr) {
    u8 al_Rec[HFD12_RECORD_MAX] = {};
    std::memcpy(al_Rec, q.p_Record, t.p_Record->v_Size);
    if (t.p_Record == &k_hfd12_MmsSend) al_Rec[7] = 0;
    Store(*t.p_Record, al_Rec, t.v_Base, t.v_Entry);
    if (t.p_Record == &k_hfd12_MmsSend || t.p_Record == &k_hfd12_MmsReceive) {
      u8* p = hfd2_30ReadBlockNameInRamImage(t.p_Record == &k_hfd12_MmsSend ? 0x0F72 : 0x0F73);
      if (p != nullptr) {
        if (t.p_Record == &k_hfd12_MmsSend) p[7] = 0;
        else p[5] = p[6] = 0;
      }
    }
    if (t.p_Record == &k_hfd12_Settings) {
      const u8* p = hfd2_30ReadBlockNameInRamImage(0x0F6B);
      if (p != nullptr && hfd_RowOf(0x0F6C).v_BlockLength >= SECTION_BYTES) {
        u8 al_Copy[SECTION_BYTES];
        std::memcpy(al_Copy, p, SECTION_BYTES);
        if (u8* c = hfd2_30ReadBlockNameInRamImage(0x0F6C)) {
          std::memcpy(c, al_Copy, SECTION_BYTES);
          hfd2_31SaveBlockNameInRamImage(0x0F6C, c);
        }
      }
    }
    vl_Result = Check(*t.p_Record, al_Rec, t.v_Base, t.v_Entry, t.v_Or);
    if (vl_Result != 0 && t.p_Record == &k_hfd12_PresetMsg) vl_Result = q.v_Option2;
    if (vl_Result != 0 && t.p_Record == &k_hfd12_GprsAppli) vl_Result = 1;
  }
  if (vl_Result == 0) {
    Answer(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF, q.a_Head, nullptr, 0);
  } else {
    AnswerError(MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR, q.a_Head, vl_Result);
  }
}

void hfd12_3ReadSection_ImeiProgram(const t_MsgHeader* pp_Msg) {
  t_Request q;
  if (!Parse(pp_Msg, &q)) {
    AnswerError(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_ERR, q.a_Head, HFD12_ERR_UNKNOWN);
    return;
  }
  u8 al_Rec[HFD12_RECORD_MAX] = {};
  u16 vl_Size = 0;
  u16 vl_Error = 0;
  switch (q.v_Index) {
    case 6: {
      t_hee_Imei sl_Imei{};
      hee2_01ImeiReturn(&sl_Imei);
      std::memcpy(al_Rec, sl_Imei.v_hee_Tac, 3);
      al_Rec[3] = sl_Imei.v_hee_Fac;
      std::memcpy(al_Rec + 4, sl_Imei.v_hee_Snr, 3);
      vl_Size = 8;
      break;
    }
    case 7: {
      static const char k_SwVersion[] = "HS1.0";
      std::memcpy(al_Rec, k_SwVersion, sizeof k_SwVersion);
      if (const u8* p = hfd2_81ReadSlaveHWVersion()) std::memcpy(al_Rec + 16, p, 9);
      vl_Size = 28;
      break;
    }
    case 8: vl_Size = 8; break;  // no time source of BCD bytes: the record reads as zeros
    case 100:
      if (q.v_Option1 == 1) {
        PutBe32(al_Rec, ResetStatus());
        vl_Size = 4;
      } else if (q.v_Option1 == 2) {
        const bool vl_Known = q.v_Option2 >= 1 && q.v_Option2 <= 5;
        PutBe32(al_Rec, vl_Known ? 0 : 0xFFFFFFFF);
        vl_Size = 8;
      } else {
        vl_Error = 1;
      }
      break;
    default: {
      const t_Target t = Select(q, true);
      vl_Error = t.v_Error;
      if (t.p_Record != nullptr && vl_Error == 0) {
        Load(*t.p_Record, al_Rec, t.v_Base, t.v_Entry);
        vl_Size = t.p_Record->v_Size;
      } else if (q.v_Index == 5 && t.v_Nothing) {
        vl_Size = 196;  // reserved data: zeros
      }
      break;
    }
  }
  if (vl_Error != 0) {
    AnswerError(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_ERR, q.a_Head, vl_Error);
    return;
  }
  if (vl_Size == 196) {
    u8 al_Zero[196] = {};
    Answer(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_CNF, q.a_Head, al_Zero, sizeof al_Zero);
    return;
  }
  Answer(MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_CNF, q.a_Head, al_Rec, vl_Size);
}

void hfd12_4ResetSection_ImeiProgram(const t_MsgHeader* pp_Msg) {
  const u8* p = reinterpret_cast<const u8*>(pp_Msg);
  u8 al_Head[HFD12_HEAD] = {};
  std::memcpy(al_Head, p, pp_Msg->v_Length < 12 ? pp_Msg->v_Length : 12);
  al_Head[10] = al_Head[11] = 0;
  auto Reply = [&](u16 vp_Status) {
    u8* m = static_cast<u8*>(RtkGetMemory(12));
    if (m == nullptr) return;
    std::memcpy(m, al_Head, 12);
    m[10] = static_cast<u8>(vp_Status >> 8);
    m[11] = static_cast<u8>(vp_Status);
    reinterpret_cast<t_MsgHeader*>(m)->v_Length = 12;
    Rtk05_2SendMsgToProcess(kFmm, kMis,
                            vp_Status == 0 ? MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_CNF
                                           : MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_ERR,
                            reinterpret_cast<t_MsgHeader*>(m));
  };
  if (pp_Msg->v_Length < 12) {
    Reply(HFD12_ERR_UNKNOWN);
    return;
  }
  static const u8 k_Full[] = {2, 16, 13, 4, 3, 7, 10, 23, 24, 9, 11, 15, 17, 25, 26, 28, 27, 19, 20, 21, 22};
  static const u8 k_Custom[] = {9, 11, 15, 17, 25, 26, 28, 27};
  static const u8 k_FullReset[] = {9, 11, 15, 17, 25, 26, 28, 27, 4, 19, 20, 21, 22};
  static const u8 k_Wap[] = {19, 20, 21, 22};
  u8 vl_Status = 0;
  auto Sections = [&](const u8* s, size_t n, bool vp_Voice) {
    for (size_t i = 0; i < n; ++i) {
      hfd2_7SetDefaultValues(s[i]);
      vl_Status = hfd2_1GetSectionStatus(s[i]);
      if (vp_Voice) hfd2_92VoiceClarityReset();
    }
  };
  auto Files = [] {
    TAT_Mode = 1;
    hfd2_800Delete_SmpbOnTffsAppVol();
    tfs_DeleteSMSFile();
    TAT_Mode = 0;
  };
  switch (Be16(p + 8)) {
    case 1: Sections(k_Full, sizeof k_Full, false); break;
    case 3: Sections(k_Custom, sizeof k_Custom, true); break;
    case 4: case 5: case 6: Sections(k_FullReset, sizeof k_FullReset, false); Files(); break;
    case 7:
      if (p_hfd12_ChipSwitchOff != nullptr) p_hfd12_ChipSwitchOff();
      return;
    case 8: Sections(k_Wap, sizeof k_Wap, false); break;
    case 9:
      Sections(k_FullReset, sizeof k_FullReset, false);
      tfs_DeleteSMSFile();
      break;
    case 10: tfs_DeleteMmsFiles(); break;
    case 15:
      Sections(k_Custom, sizeof k_Custom, false);
      Sections(k_Wap, sizeof k_Wap, false);
      Files();
      break;
    default: break;
  }
  Reply(vl_Status);
}

// The rows of s_FMM_Idle and s_FMM_Tat: the state does not change.
const t_OperationDescriptor* hfd12_0ModifyRow(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) hfd12_1ModifySection_ImeiProgram(pp_Object->u_ReceivedObj.p_MessageAddress);
  return nullptr;
}
const t_OperationDescriptor* hfd12_0ReadRow(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) hfd12_3ReadSection_ImeiProgram(pp_Object->u_ReceivedObj.p_MessageAddress);
  return nullptr;
}
const t_OperationDescriptor* hfd12_0ResetRow(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) hfd12_4ResetSection_ImeiProgram(pp_Object->u_ReceivedObj.p_MessageAddress);
  return nullptr;
}
