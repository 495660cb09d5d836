// SNDCP's layer-3 XID blocks: the answer to the network's proposals and
// the check of the network's answer. No user gets compression, so no
// entity is ever proposed or accepted: every proposed entity is refused.
#include "sn0int.h"

namespace {

enum : u8 { SN_XID_P = 0x80, SN_XID_ENTITY = 0x1F, SN_XID_ALGO = 0x1F, SN_REFUSAL_LGTH = 6 };

// Allowed value lengths of an entity: new (P = 1) or existing.
bool LengthOk(u8 vp_Type, bool vp_New, u8 vp_Lgth) {
  const u8 vl_Max = vp_Type == SN_XID_PROTOCOL ? 4 : 7;
  return vp_New ? vp_Lgth >= 1 && vp_Lgth <= vl_Max : vp_Lgth <= vl_Max - 1;
}

u8 EntityState(const t_sn_Sapi& s, u8 vp_Type, u8 vp_Number) {
  const u8 vl_Kind = vp_Type == SN_XID_PROTOCOL ? 1 : 0;
  return static_cast<u8>(s.a_EntityState[vl_Kind][vp_Number / 4] >> (2 * (vp_Number % 4)) & 3);
}

enum : u8 { UNASSIGNED = 0, SELECTED = 1, ASSIGNED = 2 };

// One entity of a compression parameter, read from v[*pp_At] within l
// octets: number, P, the value's offset and length. False when it runs
// past the parameter.
struct t_Entity {
  u8 v_Number;
  bool v_New;
  u8 v_Algorithm;
  u8 v_ValueAt;
  u8 v_Lgth;
};
bool NextEntity(const u8* v, u8 l, u8* pp_At, t_Entity* e) {
  u8 j = *pp_At;
  e->v_New = (v[j] & SN_XID_P) != 0;
  e->v_Number = v[j] & SN_XID_ENTITY;
  ++j;
  e->v_Algorithm = 0;
  if (e->v_New) {
    if (j >= l) return false;
    e->v_Algorithm = v[j++] & SN_XID_ALGO;
  }
  if (j >= l) return false;
  e->v_Lgth = v[j++];
  if (e->v_Lgth > l - j) return false;
  e->v_ValueAt = j;
  *pp_At = static_cast<u8>(j + e->v_Lgth);
  return true;
}

}  // namespace

u8 sn5_14ProcessXidInd(u8 vp_Sapi, const u8* pp_In, u8 vp_InLgth, u8* pp_Out) {
  if (vp_InLgth == 0) return 0;
  u8 o = 0;
  pp_Out[o++] = SN_XID_VERSION;
  pp_Out[o++] = 1;
  pp_Out[o++] = 0;
  bool vl_Refused = false;
  for (u16 i = 0; i < vp_InLgth && !vl_Refused;) {
    if (vp_InLgth - i < 2 || pp_In[i + 1] > vp_InLgth - i - 2) {
      vl_Refused = true;
      break;
    }
    const u8 t = pp_In[i], l = pp_In[i + 1];
    const u8* v = pp_In + i + 2;
    i = static_cast<u16>(i + 2 + l);
    if (t == SN_XID_VERSION) {
      if (l != 1) vl_Refused = true;
      continue;
    }
    if (t != SN_XID_DATA && t != SN_XID_PROTOCOL) continue;
    for (u8 j = 0; j < l;) {
      t_Entity e;
      if (!NextEntity(v, l, &j, &e) || e.v_Algorithm != 0 || !LengthOk(t, e.v_New, e.v_Lgth)) {
        vl_Refused = true;
        break;
      }
      // The entity would take no NSAPI: refused.
      if (o + SN_REFUSAL_LGTH > LL_L3XID_MAX) {
        sn0_02Report(false, SN_GD(2, 14, 1));
        vl_Refused = true;
        break;
      }
      const u8 al_Refusal[SN_REFUSAL_LGTH] = {t, 4, e.v_Number, 2, 0, 0};
      for (u8 k : al_Refusal) pp_Out[o++] = k;
    }
  }
  if (vl_Refused) {
    sn0_04StatusReq(sn0_12NsapisOf(vp_Sapi, false), SN_SELECT_SNDCP, SN_CAUSE_INVALID_XID);
    return LL_NO_L3XID;
  }
  return o;
}

bool sn5_37CheckXidCnf(const u8* pp_L3, u8 vp_L3Lgth, u8 vp_Activated, u8 vp_Deactivated) {
  if (vp_L3Lgth == LL_NO_L3XID) return true;
  const u8 vl_Sapi = sn_Exists(vp_Activated)     ? sn_Nsapi(vp_Activated).v_Sapi
                     : sn_Exists(vp_Deactivated) ? sn_Nsapi(vp_Deactivated).v_Sapi
                                                 : u8{SN_NO_SAPI};
  for (u16 i = 0; i < vp_L3Lgth;) {
    if (vp_L3Lgth - i < 2 || pp_L3[i + 1] > vp_L3Lgth - i - 2) return false;
    const u8 t = pp_L3[i], l = pp_L3[i + 1];
    const u8* v = pp_L3 + i + 2;
    i = static_cast<u16>(i + 2 + l);
    if (t == SN_XID_VERSION) {
      if (l != 1 || v[0] != 0) return false;
      continue;
    }
    if (t != SN_XID_DATA && t != SN_XID_PROTOCOL) return false;
    for (u8 j = 0; j < l;) {
      t_Entity e;
      if (!NextEntity(v, l, &j, &e) || !LengthOk(t, e.v_New, e.v_Lgth)) return false;
      if (e.v_New) {
        if (e.v_Algorithm != 0) return false;
        if (vl_Sapi != SN_NO_SAPI && EntityState(a_sn_Sapi[sn_SapiIndex(vl_Sapi)], t, e.v_Number) == ASSIGNED)
          return false;
      }
      // Applicable NSAPIs: behind the PCOMP/DCOMP octet of a new entity.
      const u8 vl_At = static_cast<u8>(e.v_ValueAt + (e.v_New ? 1 : 0));
      if (e.v_Lgth < (e.v_New ? 3 : 2)) continue;
      const u16 vl_Nsapis = static_cast<u16>(v[vl_At] << 8 | v[vl_At + 1]);
      for (u8 k = 0; k < 16; ++k) {
        if ((vl_Nsapis & 1u << k) == 0) continue;
        // No NSAPI holds an entity: only the one being activated may be named.
        if (k == vp_Deactivated || k != vp_Activated) return false;
      }
    }
  }
  return true;
}
