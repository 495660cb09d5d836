// Phonebook supervisor: satellite lists, link checks, the client's record
// from the cache and back, and the choice of satellite records.
#include <algorithm>

#include "din3gd.h"
#include "spd0int.h"

// Maps a main list to the satellite list that holds its extension records. SPD_MSISDN and
// SPD_MBOXN are decided at call time: they share SPD_EXT1 when their SIM file exists and use
// SPD_EXTE otherwise. Any list without extensions gives SPD_NO_LIST, which callers must test
// before using the result as an index into a_spd_ListConfig.
u8 spd4_72ExtListAssociated(u8 vp_List) {
  switch (vp_List) {
    case SPD_ADN:
    case SPD_INFNB: return SPD_EXT1;
    case SPD_FDN: return SPD_EXT2;
    case SPD_SDN: return SPD_EXT3;
    case SPD_BDN: return SPD_EXT4;
    case SPD_MSISDN:
    case SPD_MBOXN: return acc3_5ExistingSimFile(ar_spd_ListTypeToIndexId[vp_List]) ? SPD_EXT1 : SPD_EXTE;
    default: return SPD_NO_LIST;
  }
}

// Makes the same split as spd4_72ExtListAssociated for the bearer records: SPD_CCPE stands in for
// SPD_CCP when the SIM file of SPD_MSISDN or SPD_MBOXN does not exist.
u8 spd4_75CcpListAssociated(u8 vp_List) {
  if (!spd_IsMain(vp_List)) return SPD_NO_LIST;
  if ((vp_List == SPD_MSISDN || vp_List == SPD_MBOXN) && !acc3_5ExistingSimFile(ar_spd_ListTypeToIndexId[vp_List]))
    return SPD_CCPE;
  return SPD_CCP;
}

namespace {
bool Readable(u8 vp_List) { return upv_AccessGranted(upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[vp_List])); }
}  // namespace

// Classifies an extension link: 6 for no link (0xFF), 7 for usable, 8 for an id outside
// 1..v_VisibleSize or a list without extensions, 9 when access to the extension file is not
// granted. Ids count from 1, so record id - 1 is the one to read after a 7.
u8 spd4_71TestRecExtCorrect(u8 vp_List, u8 vp_ExtId) {
  if (vp_ExtId == 0xFF) return 6;
  const u8 e = spd4_72ExtListAssociated(vp_List);
  // SPD_NO_LIST has to be ruled out first, because the last operand indexes a_spd_ListConfig with
  // e.
  if (e == SPD_NO_LIST || vp_ExtId == 0 || vp_ExtId > a_spd_ListConfig[e].v_VisibleSize) return 8;
  if (!Readable(e)) return 9;
  return 7;
}

// Bearer counterpart of spd4_71TestRecExtCorrect, with codes 2 to 5. Here a list that has no
// bearer satellite counts as "no link" (2) and not as a bad id (4).
u8 spd4_70TestRecCcpCorrect(u8 vp_List, u8 vp_CcpId) {
  const u8 c = spd4_75CcpListAssociated(vp_List);
  if (vp_CcpId == 0xFF || c == SPD_NO_LIST) return 2;
  if (vp_CcpId == 0 || vp_CcpId > a_spd_ListConfig[c].v_VisibleSize) return 4;
  if (!Readable(c)) return 5;
  return 3;
}

// Each kind of record has its own empty mark: the flags byte for SPD_INFNB, the first byte for
// satellites. A main record is empty only when both its number and its name are missing, so an
// entry with just a name still counts as used.
bool spd4_35SimRecordEmpty(u8 vp_List, u8 vp_Index) {
  if (vp_List == SPD_INFNB) return reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(vp_List, vp_Index))->v_Flags == 0xFF;
  if (!spd_IsMain(vp_List)) return spd_Record(vp_List, vp_Index)[0] == 0xFF;
  const t_spd_RecordRAM& r = *spd_Ram(vp_List, vp_Index);
  const u8 L = r.a_PhoneNum[0];
  return (L == 0 || L == 0xFF) && (r.v_NameBits == 0xFF || spd_NameInfo(r) == SPD_NAMEINFO_EMPTY);
}

namespace {
// The BCD number (length, TON/NPI, digits) of a cached record with its
// extension digits when the main number fills its 10 bytes.
u8 NumberBytes(u8 vp_List, u8 vp_Index, u8* pp_Out, u8* pp_Valid) {
  // pp_Out must hold 22 bytes. The result is the number of bytes after the length byte, or 0 when
  // there is no number. *pp_Valid is written only when something is wrong, so the caller has to
  // set it to 0 first.
  const u8* vl_Main;
  u8 vl_ExtId;
  if (vp_List == SPD_INFNB) {
    const auto* r = reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(vp_List, vp_Index));
    vl_Main = r->a_DigitSection;
    vl_ExtId = r->v_ExtensionID;
  } else {
    const t_spd_RecordRAM& r = *spd_Ram(vp_List, vp_Index);
    vl_Main = r.a_PhoneNum;
    vl_ExtId = r.v_EXTId;
  }
  std::memset(pp_Out, 0xFF, 22);
  const u8 L = vl_Main[0];
  if (L == 0 || L == 0xFF) return 0;
  // 11 is one TON/NPI byte plus 10 digit bytes. Clamping keeps a larger stored length from
  // claiming more than the 12 bytes copied next.
  const u8 vl_Length = std::min<u8>(L, 11);
  std::memcpy(pp_Out, vl_Main, 12);
  pp_Out[0] = vl_Length;
  const u8 vl_Link = spd4_71TestRecExtCorrect(vp_List, vl_ExtId);
  // A bad link is reported even for a short number that does not need its extension.
  if (vl_Link == 8 || vl_Link == 9) *pp_Valid = vl_Link;
  if (vl_Length == 11 && vl_Link == 7) {
    const u8 e = spd4_72ExtListAssociated(vp_List);
    // The link is good but the extension list is not in SPD_STATE_P, so its cached record is not
    // read: the number stays cut at 11 bytes and 1 is reported.
    if (a_spd_ListConfig[e].v_InitFlag != SPD_STATE_P) {
      *pp_Valid = 1;
    } else {
      const auto* x = reinterpret_cast<const t_spd_RecordExt*>(spd_Record(e, static_cast<u8>(vl_ExtId - 1)));
      if (x->v_Type == 2) {
        // At most 10 bytes are added after the first 12, which exactly fills the 22 of pp_Out.
        // With an extension length of 3 the total becomes 11 + 3 = 14, held in pp_Out[1] to
        // pp_Out[14].
        const u8 n = x->a_Data[0] == 0xFF ? 0 : std::min<u8>(x->a_Data[0], 10);
        std::memcpy(pp_Out + 12, x->a_Data + 1, n);
        pp_Out[0] = static_cast<u8>(11 + n);
      }
    }
  }
  return pp_Out[0];
}
}  // namespace

void spd_RecordNumber(u8 vp_List, u8 vp_Index, t_upv_PhoneNumber* pp_Number) {
  u8 b[22], v = 0;
  // The reset comes first so that a record without a number leaves a reset result and not the
  // caller's old contents. The link state collected in v is dropped here.
  upv3_70ResetPhoneNumber(pp_Number);
  if (NumberBytes(vp_List, vp_Index, b, &v) == 0) return;
  upv3_20BcdToPhoneNum(b, sizeof b, pp_Number, 41);
}

// Builds the application form of a cached record. The result is 0 when no link problem was met,
// otherwise the code from NumberBytes or the bearer check; the record is filled in either case,
// with the parts that could be read.
u8 spd4_15BuildRecordAppiWithName(u8 vp_List, u8 vp_Index, t_spd_RecordAppi* pp_Record) {
  std::memset(pp_Record, 0xFF, sizeof *pp_Record);
  u8 v = 0;
  const u8* vl_Name;
  u8 vl_NameLength;
  u8 vl_CcpId = 0xFF;
  if (vp_List == SPD_INFNB) {
    const auto* r = reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(vp_List, vp_Index));
    vl_Name = r->a_Alphatag;
    vl_NameLength = SPD_NAME_MAX;
  } else {
    const t_spd_RecordRAM& r = *spd_Ram(vp_List, vp_Index);
    vl_Name = r.a_Name;
    vl_NameLength = a_spd_ListConfig[vp_List].v_NameLength;
    vl_CcpId = r.v_CCPId;
  }
  // Name.
  std::memset(pp_Record->a_Name, 0, sizeof pp_Record->a_Name);
  // A first byte of 0x80 to 0x82 marks one of the SIM's UCS2 codings; other names are converted as
  // GSM text.
  if (vl_NameLength != 0 && vl_Name[0] >= 0x80 && vl_Name[0] <= 0x82) {
    pp_Record->v_Alphabet = UPV_ALPHABET_UCS2;
    pp_Record->a_Name[0] = static_cast<char>(vl_Name[0]);
    // At most 19 characters in the application form.
    upv5_3Ucs2RecStrToUcs2AppiStr(reinterpret_cast<u8*>(pp_Record->a_Name), vl_Name + 1,
                                  static_cast<u16>(vl_Name[0] == 0x80 ? 2 + 2 * 19 : sizeof pp_Record->a_Name),
                                  static_cast<u16>(vl_NameLength - 1), vl_Name[0]);
    // Written again after the conversion, so that the coding byte is in place whatever the call
    // stored there.
    pp_Record->a_Name[0] = static_cast<char>(vl_Name[0]);
  } else {
    pp_Record->v_Alphabet = UPV_ALPHABET_NONE;
    upv0_14GsmToAsciiFormat(vl_Name, vl_NameLength, reinterpret_cast<u8*>(pp_Record->a_Name), SPD_NAME_MAX);
  }
  // Number.
  u8 b[22];
  upv3_70ResetPhoneNumber(&pp_Record->s_PhoneNum);
  if (NumberBytes(vp_List, vp_Index, b, &v) != 0) upv3_20BcdToPhoneNum(b, sizeof b, &pp_Record->s_PhoneNum, 41);
  // Bearer.
  upv3_72ResetBearer(&pp_Record->s_Bearer);
  const u8 vl_Ccp = spd4_70TestRecCcpCorrect(vp_List, vl_CcpId);
  // A bearer problem replaces a code already set by the number, so a caller sees one problem at
  // most.
  if (vl_Ccp == 4 || vl_Ccp == 5) v = vl_Ccp;
  const u8 c = spd4_75CcpListAssociated(vp_List);
  if (vl_Ccp == 3 && a_spd_ListConfig[c].v_InitFlag == SPD_STATE_P) {
    const u8* x = spd_Record(c, static_cast<u8>(vl_CcpId - 1));
    const u8 n = x[0] == 0xFF ? 0 : std::min<u8>(x[0], 8);
    pp_Record->s_Bearer.v_Length = n;
    std::memcpy(pp_Record->s_Bearer.a_Contents, x + 1, n);
  } else if (vl_Ccp == 3) {
    // A good link into a bearer list that is not in SPD_STATE_P is reported like an unreadable
    // one, and the bearer stays reset.
    v = 5;
  }
  std::memset(pp_Record->a_Datation, 0xFF, sizeof pp_Record->a_Datation);
  return v;
}

// ---------------------------------------------------------------- a save

bool spd4_74ExtractCCPAndExt(const t_spd_RecordAppi& rp_Appi, t_spd_Split* pp_Split) {
  // Splits a client record into main, extension and bearer parts. All bytes start as 0xFF, so both
  // link ids read as "no link" until the caller enters the ids of the satellite records it
  // obtained. v_NeedExt and v_NeedCcp tell which ones are needed.
  std::memset(&pp_Split->s_Ram, 0xFF, sizeof pp_Split->s_Ram);
  std::memset(&pp_Split->s_Ext, 0xFF, sizeof pp_Split->s_Ext);
  std::memset(&pp_Split->s_Ccp, 0xFF, sizeof pp_Split->s_Ccp);
  pp_Split->v_NeedExt = pp_Split->v_NeedCcp = false;
  t_upv_PhoneNumber n = rp_Appi.s_PhoneNum;
  // Works on a copy and forces a terminator, since the client's string may fill the whole array.
  n.a_PhoneNumber[sizeof n.a_PhoneNumber - 1] = 0;
  u8 b[22];
  const u8 L = upv3_21PhoneNumToBcd(&n, b, sizeof b);
  std::memcpy(pp_Split->s_Ram.a_PhoneNum, b, SPD_NUMBER_BYTES);
  if (L == 0) pp_Split->s_Ram.a_PhoneNum[0] = 0xFF;
  // For L = 14 the main record states 11 and the extension states 3, followed by the three
  // remaining bytes. NumberBytes joins them again to 14.
  if (L != 0 && L + 1 > SPD_NUMBER_BYTES) {
    pp_Split->s_Ram.a_PhoneNum[0] = 11;
    pp_Split->v_NeedExt = true;
    pp_Split->s_Ext.v_Type = 2;
    pp_Split->s_Ext.a_Data[0] = static_cast<u8>(L - 11);
    std::memcpy(pp_Split->s_Ext.a_Data + 1, b + SPD_NUMBER_BYTES, static_cast<u8>(L - 11));
  }
  const u8 vl_Bearer = rp_Appi.s_Bearer.v_Length;
  if (vl_Bearer != 0 && vl_Bearer != 0xFF) {
    // By now the number part of the split is already written, so after a false result the caller
    // must not use pp_Split.
    if (vl_Bearer > 8) return false;
    pp_Split->v_NeedCcp = true;
    pp_Split->s_Ccp.a_Bytes[0] = vl_Bearer;
    std::memcpy(pp_Split->s_Ccp.a_Bytes + 1, rp_Appi.s_Bearer.a_Contents, vl_Bearer);
  }
  return true;
}

namespace {
// The main lists that share a satellite list.
u8 Sharers(u8 vp_Satellite, u8* pp_Lists) {
  // Asks the two association functions about each main list, so the answer follows whether the SIM
  // files of SPD_MSISDN and SPD_MBOXN exist. pp_Lists needs room for every list up to SPD_BDN.
  u8 n = 0;
  for (u8 l = 0; l <= SPD_BDN; ++l) {
    const bool vl_Shares = vp_Satellite == SPD_CCP || vp_Satellite == SPD_CCPE ? spd4_75CcpListAssociated(l) == vp_Satellite
                                                                                : spd4_72ExtListAssociated(l) == vp_Satellite;
    if (vl_Shares) pp_Lists[n++] = l;
  }
  return n;
}

// Relies on the extension lists having consecutive values from SPD_EXTE to SPD_EXT4.
bool IsExt(u8 vp_Satellite) { return vp_Satellite >= SPD_EXTE && vp_Satellite <= SPD_EXT4; }

// The link a record of a main list holds to this kind of satellite.
u8 LinkOf(u8 vp_List, u8 vp_Index, bool vp_Ext) {
  if (vp_List == SPD_INFNB)
    return vp_Ext ? reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(vp_List, vp_Index))->v_ExtensionID : 0xFF;
  const t_spd_RecordRAM& r = *spd_Ram(vp_List, vp_Index);
  return vp_Ext ? r.v_EXTId : r.v_CCPId;
}

u8 MainLength(u8 vp_List, u8 vp_Index) {
  if (vp_List == SPD_INFNB)
    return reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(vp_List, vp_Index))->a_DigitSection[0];
  return spd_Ram(vp_List, vp_Index)->a_PhoneNum[0];
}

// Free means filled with 0xFF; an extension record may also carry 0 in its first byte.
bool FreeSatellite(u8 vp_Satellite, u8 vp_Index) {
  const u8* r = spd_Record(vp_Satellite, vp_Index);
  const u16 n = ka_spd_RamRecordSize[vp_Satellite];
  for (u16 i = IsExt(vp_Satellite) && r[0] == 0 ? 1 : 0; i < n; ++i)
    if (r[i] != 0xFF) return false;
  return true;
}

// The entry about to be overwritten does not count as a user, nor do links left in empty records.
// For extensions, a link from another occupied extension record counts too, because chains may
// share a record.
bool UsedElsewhere(u8 vp_Satellite, u8 vp_Id, u8 vp_MainList, u8 vp_MainIndex) {
  u8 al_Lists[SPD_NB_LISTS];
  const u8 n = Sharers(vp_Satellite, al_Lists);
  const bool vl_Ext = IsExt(vp_Satellite);
  for (u8 k = 0; k < n; ++k)
    for (u8 i = 0; i < a_spd_ListConfig[al_Lists[k]].v_VisibleSize; ++i) {
      if (al_Lists[k] == vp_MainList && i == vp_MainIndex) continue;
      if (LinkOf(al_Lists[k], i, vl_Ext) == vp_Id && !spd4_35SimRecordEmpty(al_Lists[k], i)) return true;
    }
  if (vl_Ext)
    for (u8 i = 0; i < a_spd_ListConfig[vp_Satellite].v_VisibleSize; ++i)
      if (reinterpret_cast<const t_spd_RecordExt*>(spd_Record(vp_Satellite, i))->v_EXTId == vp_Id &&
          !FreeSatellite(vp_Satellite, i))
        return true;
  return false;
}
}  // namespace

// Returns the 1-based id of a satellite record that may be written, or 0 when there is none.
// *pp_Purged tells that unused records were wiped on the way. A vp_MainIndex beyond the visible
// records skips the first step.
u8 spd4_82GetAvailRecord(u8 vp_Satellite, u8 vp_MainList, u8 vp_MainIndex, bool* pp_Purged) {
  *pp_Purged = false;
  const bool vl_Ext = IsExt(vp_Satellite);
  const u8 vl_Size = a_spd_ListConfig[vp_Satellite].v_VisibleSize;
  // 1. The record the overwritten entry links, when nobody else uses it.
  if (vp_MainIndex < a_spd_ListConfig[vp_MainList].v_VisibleSize) {
    const u8 vl_Own = LinkOf(vp_MainList, vp_MainIndex, vl_Ext);
    if (vl_Own != 0 && vl_Own <= vl_Size && !spd4_35SimRecordEmpty(vp_MainList, vp_MainIndex) &&
        !UsedElsewhere(vp_Satellite, vl_Own, vp_MainList, vp_MainIndex))
      return vl_Own;
  }
  // 2. The first free record.
  for (u8 i = 0; i < vl_Size; ++i)
    if (FreeSatellite(vp_Satellite, i)) return static_cast<u8>(i + 1);
  // 3. Purge: only when every list sharing the file is cached whole.
  u8 al_Lists[SPD_NB_LISTS];
  // A list that is cached in part could hold links that are not visible here, and its satellites
  // would be wiped as unused. A list with a real size of 0 has no links and does not block the
  // purge.
  const u8 n = Sharers(vp_Satellite, al_Lists);
  if (vl_Size != a_spd_ListConfig[vp_Satellite].v_RealSize) return 0;
  for (u8 k = 0; k < n; ++k) {
    const t_spd_ListConfig& c = a_spd_ListConfig[al_Lists[k]];
    if (c.v_VisibleSize != c.v_RealSize || (c.v_RealSize != 0 && c.v_InitFlag != SPD_STATE_P)) return 0;
  }
  bool al_Used[256] = {};
  for (u8 k = 0; k < n; ++k)
    for (u8 i = 0; i < a_spd_ListConfig[al_Lists[k]].v_VisibleSize; ++i) {
      if (spd4_35SimRecordEmpty(al_Lists[k], i)) continue;
      u8 id = LinkOf(al_Lists[k], i, vl_Ext);
      if (id == 0 || id > vl_Size) continue;
      if (vl_Ext) {
        // A first extension behind a short number counts only when it
        // chains on.
        const auto* x = reinterpret_cast<const t_spd_RecordExt*>(spd_Record(vp_Satellite, static_cast<u8>(id - 1)));
        const u8 L = MainLength(al_Lists[k], i);
        // With 10 extension records, a 7-byte number linking record 3, whose own link is 0xFF,
        // leaves record 3 unmarked and open to the purge.
        if (L != 0xFF && L < 11 && x->v_Type == 2 && (x->v_EXTId == 0 || x->v_EXTId > vl_Size)) continue;
      }
      // The al_Used test also ends a chain that loops back on itself or joins one already
      // followed.
      while (id != 0 && id <= vl_Size && !al_Used[id]) {
        al_Used[id] = true;
        if (!vl_Ext) break;
        id = reinterpret_cast<const t_spd_RecordExt*>(spd_Record(vp_Satellite, static_cast<u8>(id - 1)))->v_EXTId;
      }
    }
  u8 vl_First = 0;
  for (u8 i = 0; i < vl_Size; ++i) {
    if (al_Used[i + 1]) continue;
    // Step 2 found nothing free, so each record wiped here did hold data. All unused ones are
    // cleared in the cache and sent for update at once; the first is returned and the others serve
    // later calls in step 2.
    std::memset(spd_Record(vp_Satellite, i), 0xFF, ka_spd_RamRecordSize[vp_Satellite]);
    spd5_32SendMsgMinorSimUpdReq(vp_Satellite, static_cast<u8>(i + 1), 0, nullptr);
    if (vl_First == 0) vl_First = static_cast<u8>(i + 1);
    *pp_Purged = true;
  }
  return vl_First;
}
