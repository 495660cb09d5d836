// Content evaluators of the decoder: CC's information elements, with the
// fields CC reads later, and MM's identity, identity type and key sequence.
// LV and TLV evaluators get the length octet and read nothing beyond it.
#include <initializer_list>

#include "guf.h"

// Judges the content of one IE at a time, returning 1 for incorrect and 0 for acceptable. The
// decoder calls the evaluators through a_guf_CheckIeFunc once it knows that the IE fits in the
// message, so the only bound they keep is the IE's own length octet; V and TV evaluators get the
// octet holding the value. Longer IEs are read through Octets, in groups that end with a set top
// bit. Some evaluators store fields in the globals below, partly before the verdict is known, so a
// rejected IE can leave its values there.
u8 v_cc_bear_cap_oct3_ext, v_cc_bear_cap_oct3_transfer_mode, v_cc_bear_cap_oct3_info_tra_cap;
u8 v_cc_cause_oct4_cause_value;
u8 v_cm_cause_oct4_cause_value;
u8 v_cc_progr_indicat_oct3_ext, v_cc_progr_indicat_oct3_location, v_cc_progr_indicat_oct3_cod_std,
    v_cc_progr_indicat_oct4_ext, v_cc_progr_indicat_oct4_progr_descr;
bool v_cc_progr_indicat_IE_received;
// Total of octets taken through Octets. It runs on from one IE to the next until
// cc24_25InitLocalData clears it.
u16 v_cc_actual_octet;
u8 v_cc_info_element_start;
u8 v_cc_received_call_state;

namespace {

enum : u8 { INCORRECT = 1, ACCEPTABLE = 0 };
enum : u8 { MI_IMEISV = 3 };  // identity type

bool In(u8 vp_Value, std::initializer_list<u8> pp_Set) {
  for (u8 v : pp_Set) {
    if (v == vp_Value) return true;
  }
  return false;
}
bool Ext(u8 vp_Octet) { return (vp_Octet & 0x80) != 0; }
// vp_Low counts from 1, so Bits(0xB4, 5, 3) shifts by 4, masks with 7 and gives 3.
u8 Bits(u8 vp_Octet, u8 vp_Low, u8 vp_Count) { return static_cast<u8>(vp_Octet >> (vp_Low - 1) & ((1u << vp_Count) - 1)); }

// The octets of an LV/TLV IE after its length octet, read one at a time.
struct Octets {
  const u8* p;
  u8 n, i = 0;
  bool More() const { return i < n; }
  // Does not test for the end, so callers must ask More first. The 1 + skips the length octet at
  // p[0].
  u8 Take() {
    ++v_cc_actual_octet;
    return p[1 + i++];
  }
  // Skips the rest of a group whose last octet has ext 1; the last octet.
  u8 SkipGroup(u8 vp_Octet) {
    while (!Ext(vp_Octet) && More()) vp_Octet = Take();
    // A top bit still clear here means that the IE ended inside the group.
    return vp_Octet;
  }
};

bool SpeechCodec(u8 vp_Octet) { return In(Bits(vp_Octet, 1, 5), {6, 8, 9, 10, 11, 12}); }

// Bearer capability octets 4 to 7 of a non-speech bearer.
bool DataOctetsBad(Octets& rp_O, u8* pp_Last) {
  u8 o = rp_O.Take();
  *pp_Last = o;
  // 0x88 passes, for example: bits 5 and 6 are 0, and bits 1 and 3 are clear.
  if (!In(Bits(o, 5, 2), {0, 3}) || (o & 0x01) != 0 || (o & 0x04) != 0) return true;
  if (!rp_O.More()) return false;
  o = rp_O.Take();
  *pp_Last = o;
  if (Bits(o, 4, 2) > 2 || Bits(o, 1, 3) < 1 || Bits(o, 1, 3) > 6) return true;
  *pp_Last = o = rp_O.SkipGroup(o);
  if (!rp_O.More()) return false;
  o = rp_O.Take();
  *pp_Last = o;
  if (Bits(o, 2, 4) != 0) return true;
  // Octets 6a to 6f, each only when the one before has ext 0.
  for (u8 vl_Sub = 0; vl_Sub < 6 && !Ext(o) && rp_O.More(); ++vl_Sub) {
    o = rp_O.Take();
    *pp_Last = o;
    bool vl_Bad = false;
    switch (vl_Sub) {
      case 0: vl_Bad = Bits(o, 6, 1) != 0 || Bits(o, 1, 4) < 1 || Bits(o, 1, 4) > 7; break;
      case 1: vl_Bad = !In(Bits(o, 1, 3), {0, 2, 3, 4, 5}); break;
      case 2: vl_Bad = Bits(o, 1, 5) > 8; break;
      case 3: vl_Bad = !In(Bits(o, 6, 2), {0, 2}) || Bits(o, 1, 5) > 8; break;
      case 4: break;
      default: vl_Bad = Bits(o, 5, 3) > 4 || Bits(o, 1, 4) > 12 || Bits(o, 1, 4) == 4; break;
    }
    if (vl_Bad) return true;
  }
  // One octet left over after the group is judged as a codec octet; anything behind it is not
  // looked at.
  if (rp_O.More()) {
    o = rp_O.Take();
    *pp_Last = o;
    if (!SpeechCodec(o)) return true;
  }
  return false;
}

}  // namespace

// The evaluator sets the received flag but does not clear it, so without this call an earlier
// indication would still count as received.
void cc24_18InitProgIndData() {
  v_cc_progr_indicat_oct3_ext = v_cc_progr_indicat_oct3_location = 0;
  v_cc_progr_indicat_oct4_ext = v_cc_progr_indicat_oct4_progr_descr = 0;
  v_cc_progr_indicat_IE_received = false;
}

void cc24_25InitLocalData() {
  v_cc_actual_octet = 0;
  v_cc_bear_cap_oct3_ext = v_cc_bear_cap_oct3_transfer_mode = v_cc_bear_cap_oct3_info_tra_cap = 0;
  v_cc_info_element_start = 2;
}

u8 cc24_02EvalBearerCapab(const u8* pp_Ie) {
  Octets o{pp_Ie, pp_Ie[0]};
  if (!o.More()) return INCORRECT;
  const u8 vl_O3 = o.Take();
  v_cc_bear_cap_oct3_ext = Bits(vl_O3, 8, 1);
  v_cc_bear_cap_oct3_transfer_mode = Bits(vl_O3, 4, 1);
  v_cc_bear_cap_oct3_info_tra_cap = Bits(vl_O3, 1, 3);
  const u8 vl_Itc = v_cc_bear_cap_oct3_info_tra_cap;
  bool vl_Bad = Bits(vl_O3, 5, 1) != 0 || !In(vl_Itc, {0, 1, 2, 3, 6});
  u8 vl_Last = vl_O3;
  // Capabilities 0 and 6 may be followed by codec octets, the other accepted ones by the data
  // octets of DataOctetsBad.
  if (vl_Itc == 0 || vl_Itc == 6) {
    if (Ext(vl_O3) && o.More()) {
      vl_Last = o.Take();
      vl_Bad = !SpeechCodec(vl_Last);
    } else {
      vl_Last = o.SkipGroup(vl_O3);
    }
  } else if (!vl_Bad && o.More()) {
    vl_Last = o.SkipGroup(vl_O3);
    if (o.More() && DataOctetsBad(o, &vl_Last)) return INCORRECT;
  }
  // The last octet read must close its group. A lone 0xA0 passes, with capability 0 and the top
  // bit set, while a lone 0x20 is incorrect.
  return vl_Bad || !Ext(vl_Last) ? INCORRECT : ACCEPTABLE;
}

u8 cc24_03EvalCause(const u8* pp_Ie) {
  Octets o{pp_Ie, pp_Ie[0]};
  if (!o.More()) return INCORRECT;
  const u8 vl_O3 = o.Take();
  if (!In(Bits(vl_O3, 1, 4), {0, 1, 2, 3, 4, 5, 7, 10})) return INCORRECT;
  if (!Ext(vl_O3) && o.More()) {
    const u8 vl_O3a = o.Take();
    if (!In(Bits(vl_O3a, 1, 7), {0, 1, 3, 4}) || !Ext(vl_O3a)) return INCORRECT;
  }
  // An IE without a cause value is acceptable and leaves the stored cause values as they were.
  if (!o.More()) return ACCEPTABLE;
  const u8 vl_Value = o.Take();
  // 0x90 gives cause 16. Both copies are written before the top bit is tested.
  v_cc_cause_oct4_cause_value = v_cm_cause_oct4_cause_value = Bits(vl_Value, 1, 7);
  return Ext(vl_Value) ? ACCEPTABLE : INCORRECT;
}

// Takes the low six bits, so 0xCA is state 10. An unlisted state is refused and the stored one
// kept.
u8 cc24_04EvalCallState(const u8* pp_Ie) {
  const u8 vl_State = Bits(pp_Ie[0], 1, 6);
  if (!In(vl_State, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 19, 26, 27})) return INCORRECT;
  v_cc_received_call_state = vl_State;
  return ACCEPTABLE;
}

// Judges only the octet after the length, not the digits. 0x91 gives 1 in bits 5 to 7 and 1 in
// bits 1 to 4, and passes.
u8 cc24_05EvalCdPtyBcdNbr(const u8* pp_Ie) {
  if (pp_Ie[0] < 1) return INCORRECT;
  const u8 vl_O3 = pp_Ie[1];
  return Bits(vl_O3, 5, 3) <= 4 && In(Bits(vl_O3, 1, 4), {0, 1, 3, 4, 8, 9}) ? ACCEPTABLE : INCORRECT;
}

u8 cc24_06EvalCgPtyBcdNbr(const u8* pp_Ie) {
  if (cc24_05EvalCdPtyBcdNbr(pp_Ie) == INCORRECT) return INCORRECT;
  // A clear top bit announces one more octet before the digits, whose bits 6 and 7 must not both
  // be set. The length is tested first so that this octet is not read from outside the IE.
  return pp_Ie[0] >= 2 && !Ext(pp_Ie[1]) && Bits(pp_Ie[2], 6, 2) == 3 ? INCORRECT : ACCEPTABLE;
}

u8 cc24_07EvalPtySubadd(const u8* pp_Ie) {
  return pp_Ie[0] >= 1 && In(Bits(pp_Ie[1], 5, 3), {0, 2}) ? ACCEPTABLE : INCORRECT;
}

// The octet is the tag itself with the value in its low half: 0xD1 gives 1.
u8 cc24_08EvalRepeatInd(const u8* pp_Ie) { return In(Bits(pp_Ie[0], 1, 4), {1, 3}) ? ACCEPTABLE : INCORRECT; }

// Faults collect in vl_Bad while reading goes on, because the IE may end after several of the
// octets. Returning the bool works since true converts to 1, the value of INCORRECT.
u8 cc24_09EvalLowLayerComp(const u8* pp_Ie) {
  Octets o{pp_Ie, pp_Ie[0]};
  if (!o.More()) return INCORRECT;
  u8 x = o.Take();
  bool vl_Bad = !In(Bits(x, 1, 5), {0, 8, 9, 16, 17, 24});
  if (!Ext(x) && o.More()) o.Take();  // octet 3a
  if (!o.More()) return vl_Bad;
  x = o.Take();  // octet 4
  vl_Bad |= !In(Bits(x, 6, 2), {0, 2}) || !In(Bits(x, 1, 5), {0, 16, 17, 19, 21, 23});
  if (!Ext(x) && o.More()) {
    x = o.Take();
    vl_Bad |= !In(Bits(x, 5, 3), {0, 1, 4, 7}) || Bits(x, 1, 4) != 0;
    if (!Ext(x) && o.More()) {
      x = o.Take();
      vl_Bad |= Bits(x, 6, 2) != 0;
    }
  }
  if (!o.More()) return vl_Bad;
  x = o.Take();  // octet 5, layer 1
  // Bits 6 and 7 carry the layer number: 0xA3 gives layer 1 with protocol 3 and passes.
  vl_Bad |= Bits(x, 6, 2) != 1 || Bits(x, 1, 5) < 1 || Bits(x, 1, 5) > 9;
  for (u8 vl_Sub = 0; vl_Sub < 4 && !Ext(x) && o.More(); ++vl_Sub) {
    x = o.Take();
    if (vl_Sub == 0) vl_Bad |= !In(Bits(x, 1, 5), {0, 15, 21, 31});
    if (vl_Sub == 2) vl_Bad |= !In(Bits(x, 1, 3), {0, 2, 3, 4, 5});
  }
  if (!o.More()) return vl_Bad;
  x = o.Take();  // octet 6, layer 2
  // 0xC2 gives layer 2 with protocol 2 and passes; protocols 3 to 5 fall in the gap and are
  // refused.
  vl_Bad |= Bits(x, 6, 2) != 2 || !(Bits(x, 1, 5) <= 2 || (Bits(x, 1, 5) >= 6 && Bits(x, 1, 5) <= 13));
  if (!Ext(x) && o.More()) o.Take();
  if (!o.More()) return vl_Bad;
  x = o.Take();  // octet 7, layer 3
  const u8 vl_L3 = Bits(x, 1, 5);
  if (vl_L3 == 2 || (vl_L3 >= 6 && vl_L3 <= 10)) return INCORRECT;
  return Bits(x, 6, 2) != 2 ? u8{INCORRECT} : vl_Bad;
}

// The whole octet is compared, so a digit with its top bit set is refused.
u8 cc24_10EvalKeypadFacility(const u8* pp_Ie) {
  const u8 c = pp_Ie[0];
  return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D') ? ACCEPTABLE : INCORRECT;
}

u8 cc24_11EvalHighLayerComp(const u8* pp_Ie) {
  static constexpr std::initializer_list<u8> kCharacteristics = {1, 4, 33, 36, 40, 49, 50, 53, 56, 65, 94, 95};
  Octets o{pp_Ie, pp_Ie[0]};
  if (!o.More()) return INCORRECT;
  const u8 vl_O3 = o.Take();
  // 0x91 passes this test, with 4 in bits 3 to 5 and 1 in bits 1 and 2. A further octet must
  // follow.
  if (Bits(vl_O3, 3, 3) != 4 || Bits(vl_O3, 1, 2) != 1 || !o.More()) return INCORRECT;
  const u8 vl_O4 = o.Take();
  const u8 vl_Ch = Bits(vl_O4, 1, 7);
  if (!In(vl_Ch, kCharacteristics)) return INCORRECT;
  // With the top bit clear, 94 and 95 need a further octet, which is checked against the same
  // list.
  if ((vl_Ch == 94 || vl_Ch == 95) && !Ext(vl_O4)) {
    if (!o.More()) return INCORRECT;
    if (!In(Bits(o.Take(), 1, 7), kCharacteristics)) return INCORRECT;
  }
  return ACCEPTABLE;
}

u8 cc24_12EvalNotifIndicat(const u8* pp_Ie) { return Bits(pp_Ie[0], 1, 7) <= 2 ? ACCEPTABLE : INCORRECT; }

u8 cc24_13EvalProgIndicat(const u8* pp_Ie) {
  const u8 vl_L = pp_Ie[0];
  if (vl_L < 1) return INCORRECT;
  const u8 vl_O3 = pp_Ie[1];
  v_cc_progr_indicat_oct3_ext = Bits(vl_O3, 8, 1);
  v_cc_progr_indicat_oct3_cod_std = Bits(vl_O3, 6, 2);
  v_cc_progr_indicat_oct3_location = Bits(vl_O3, 1, 4);
  bool vl_Bad = v_cc_progr_indicat_oct3_cod_std != 3 || !Ext(vl_O3) ||
                !In(v_cc_progr_indicat_oct3_location, {0, 1, 2, 4, 5, 10});
  if (vl_L >= 2) {
    v_cc_progr_indicat_oct4_ext = Bits(pp_Ie[2], 8, 1);
    v_cc_progr_indicat_oct4_progr_descr = Bits(pp_Ie[2], 1, 7);
    // The description must have its top bit set only when it is the last octet of the IE.
    if (vl_L == 2 && !Ext(pp_Ie[2])) vl_Bad = true;
  }
  // The single fields are stored even for a refused IE, so this flag is what marks an accepted
  // one.
  if (!vl_Bad) v_cc_progr_indicat_IE_received = true;
  return vl_Bad ? INCORRECT : ACCEPTABLE;
}

u8 cc24_14EvalSignal(const u8* pp_Ie) {
  return pp_Ie[0] <= 8 || pp_Ie[0] == 0x3F || pp_Ie[0] == 0x4F ? ACCEPTABLE : INCORRECT;
}

u8 cc24_15EvalUserUser(const u8* pp_Ie) {
  if (pp_Ie[0] < 1) return INCORRECT;
  const u8 vl_Pd = pp_Ie[1];
  return In(vl_Pd, {0, 1, 2, 3, 4, 7, 8}) || (vl_Pd >= 16 && vl_Pd <= 63) ? ACCEPTABLE : INCORRECT;
}

// Tag and value share the octet, hence the low half only: 0xBF gives level 15.
u8 cc24_62EvalCongestionLevel(const u8* pp_Ie) { return In(Bits(pp_Ie[0], 1, 4), {0, 15}) ? ACCEPTABLE : INCORRECT; }

u8 mma3_37EvalMobileIdentity(const u8* pp_Ie) {
  if (pp_Ie[0] < 1) return INCORRECT;
  const u8 vl_O = pp_Ie[1];
  const u8 vl_Type = Bits(vl_O, 1, 3);
  if (vl_Type > 4) return INCORRECT;
  // Type 4 carries no digit in the upper half, which must be the filler 0xF: 0xF4 passes.
  if (vl_Type == 4) return (vl_O >> 4) != 0x0F ? INCORRECT : ACCEPTABLE;
  // IMSI and IMEI have an odd number of digits; an IMEISV has 16.
  if (vl_Type >= 1 && vl_Type != MI_IMEISV && Bits(vl_O, 4, 1) == 0) return INCORRECT;
  return ACCEPTABLE;
}

// Identity type fills only the low half of its octet; the upper half belongs to the next row of
// IDENTITY REQUEST and is not judged here.
u8 mma3_38EvalIdentityType(const u8* pp_Ie) {
  const u8 vl_Type = Bits(pp_Ie[0], 1, 3);
  return vl_Type >= 1 && vl_Type <= 4 ? ACCEPTABLE : INCORRECT;
}

// Looks at the low three bits alone, as the upper half of the octet is a separate row. Values 0 to
// 6 pass and 7 is refused.
u8 mma3_39EvalCiphKeySequenceNb(const u8* pp_Ie) { return Bits(pp_Ie[0], 1, 3) == 7 ? INCORRECT : ACCEPTABLE; }
