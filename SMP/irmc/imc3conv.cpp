// Conversions between phonebook cards and vCard exchange records.
#include <cstring>

#include "charset.h"
#include "din3gd.h"
#include "imc.h"
#include "smpb.h"
#include "vfp.h"

namespace {

// vCard telephone type -> phonebook type, and back.
u8 ToStore(u8 t) {
  static constexpr u8 k[8] = {0, 6, 7, 4, 2, 5, 3, 1};
  return t < 8 ? k[t] : 0;
}
u8 ToVcard(u8 t) {
  static constexpr u8 k[8] = {0, 7, 4, 6, 3, 5, 1, 2};
  return t < 8 ? k[t] : 0;
}

// Slot of a converted main type (slots beyond the card's three are
// placed in the first free one).
u8 Slot(u8 vp_Main) {
  switch (vp_Main) {
    case 4: return 0;
    case 6: return 1;
    case 7: return 2;
    case 2: return 3;
    default: return 4;
  }
}

bool Zoom(const u8* f, u8 vp_Max) {
  u16 n = static_cast<u16>(f[0] << 8 | f[1]);
  if (n > vp_Max) n = vp_Max;
  if (n == 0) return false;
  u16 a[SMPB_NOTE_CHARS];
  for (u16 i = 0; i < n; ++i) a[i] = static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
  return str08_Ucs2StringNeedZoom(a, static_cast<u16>(n * 2)) == 1;
}

}  // namespace

void imc3_80SMPBToVFPRecord(const t_smb_RecordSmartMapi& c, t_PhoneBookExchange* r) {
  const t_ContextInfo ctx = r->s_ctxtInfo;
  std::memset(r, 0, sizeof *r);
  r->s_ctxtInfo = ctx;
  std::memcpy(r->a_lastNameUcs2, c.a_Name, VFP_NAME_BYTES);
  std::memcpy(r->a_firstNameUcs2, c.a_FirstName, VFP_NAME_BYTES);
  for (u8 i = 0; i < 3; ++i) {
    const t_smb_Number& n = c.a_Number[i];
    std::memcpy(r->a_telIdentifier[i].a_telValue, n.s_PhoneNum.a_PhoneNumber, VFP_TEL_BYTES - 1);
    r->a_telIdentifier[i].a_telValue[VFP_TEL_BYTES - 1] = 0;
    r->a_telIdentifier[i].v_telTypeMain = ToVcard(n.v_Type >> 4);
    r->a_telIdentifier[i].v_telTypeSecond = ToVcard(n.v_Type & 0x0F);
  }
  r->v_defaultNumber = c.v_Defaultnumber >= 1 && c.v_Defaultnumber <= 3 ? static_cast<u8>(c.v_Defaultnumber - 1)
                                                                        : static_cast<u8>(VFP_NO_DEFAULT);
  // The store and the MMI keep e-mail addresses as ASCII: copied as they
  // are (a GSM '@' is the byte 0, which would end the address).
  std::strncpy(r->a_email, c.a_EmailAdress, VFP_EMAIL_BYTES - 1);
  std::memcpy(r->a_noteUcs2, c.a_Note, VFP_TEXT_BYTES);
  r->v_luid = c.v_LUID;
}

void imc3_82VFPToSMPBRecord(const t_PhoneBookExchange& r, t_smb_RecordSmartMapi* c) {
  std::memset(c, 0, sizeof *c);
  for (t_smb_Number& n : c->a_Number) n.s_PhoneNum.v_TonNpi = 0xFF;
  c->v_LUID = r.v_luid;
  std::memcpy(c->a_Name, r.a_lastNameUcs2, SMPB_NAME_SIZE);
  std::memcpy(c->a_FirstName, r.a_firstNameUcs2, SMPB_NAME_SIZE);
  if (vfp_Ucs2Count(r.a_lastNameUcs2) == 0 && vfp_Ucs2Count(r.a_firstNameUcs2) == 0)
    std::memcpy(c->a_Name, r.a_formattedNameUcs2, SMPB_NAME_SIZE);
  // The first three numbers of the vCard, each in its type's slot when
  // that is one of the card's three and free, else in the first free slot.
  bool used[3] = {};
  u8 where[3] = {0xFF, 0xFF, 0xFF};
  for (u8 i = 0; i < 3; ++i) {
    const t_TelId& t = r.a_telIdentifier[i];
    if (t.a_telValue[0] == 0) continue;
    const u8 m = ToStore(t.v_telTypeMain), s2 = ToStore(t.v_telTypeSecond);
    u8 s = Slot(m);
    if (s > 2 || used[s]) {
      s = 0;
      while (s < 3 && used[s]) ++s;
    }
    used[s] = true;
    where[i] = s;
    t_smb_Number& n = c->a_Number[s];
    std::memcpy(n.s_PhoneNum.a_PhoneNumber, t.a_telValue, VFP_TEL_BYTES - 1);
    n.s_PhoneNum.a_PhoneNumber[VFP_TEL_BYTES - 1] = 0;
    n.s_PhoneNum.v_TonNpi = t.a_telValue[0] == '+' ? 0x91 : 0x81;
    n.s_PhoneNum.v_Config = 0;
    n.v_Type = static_cast<u8>((m == 0 ? 5 : m) << 4 | (s2 & 0x0F));
  }
  // A record holds three numbers: the vCard's others are dropped, traced.
  for (u8 i = 3; i < VFP_TEL_SLOTS; ++i)
    if (r.a_telIdentifier[i].a_telValue[0] != 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, IMC_GD_NUMBER_DROPPED);
      break;
    }
  c->v_Defaultnumber = r.v_defaultNumber < 3 && where[r.v_defaultNumber] != 0xFF
                           ? static_cast<u8>(where[r.v_defaultNumber] + 1)
                           : 0;
  std::strncpy(c->a_EmailAdress, r.a_email, SMPB_EMAIL_SIZE - 1);
  std::memcpy(c->a_Note, r.a_noteUcs2, SMPB_NOTE_SIZE);
  c->v_NameNeedZoom = Zoom(c->a_Name, SMPB_NAME_CHARS);
  c->v_FirstNameNeedZoom = Zoom(c->a_FirstName, SMPB_NAME_CHARS);
  c->v_NoteNeedZoom = Zoom(c->a_Note, SMPB_NOTE_CHARS);
  // No caller group, melody or picture.
  c->v_CallerGroupSetting = c->v_MelodySetting = c->v_GraphicSetting = 0xFF;
  c->v_MelodyApplicationId = c->v_GraphicApplicationId = 0xFFFF;
}
