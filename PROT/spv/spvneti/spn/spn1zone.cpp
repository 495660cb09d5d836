// Network supervisor: the homezone service. Up to four zones from the
// homezone file (centre, squared radius, label), the cell lists of the home
// zones kept on the SIM and cached here, a dynamic cache of the cells found
// in city zones, and the cell's coordinates from cell broadcast.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "sapi.h"
#include "spn0int.h"

// Works out which subscriber zone the current cell lies in and reports it with its label. At
// start-up the zone file is read, then the cell lists of the home zones, one record per request,
// with each answer leading to the next. Later a page of coordinates runs every listed zone against
// the cell, corrects the caches and ends in a registration indication. Both sequences use the same
// work list, whose first slot drives the loop, so they must not overlap. List sizes have to arrive
// through spn_ZoneListInfo before the zone file is read, because a list with a count of 0 is
// skipped.
t_spn_LineZonalLabel s_spn_LineZonalLabel[SPN_NB_ZONES];
// An entry holds the zone number in the high four bits and the zone type in the low four, so zone
// 1 as a city zone is 0x13. Slots may be 255 between used ones, so readers test Listed first.
u8 a_spn_ZeltaActivatedHomeZonesList[SPN_NB_ZONES];
u8 v_spn_Line2ZonalIndicator = SPN_NO_ZONE;
t_spn_PlmnWords s_spn_HomezonePlmn = {SPN_HOMEZONE_MCC, SPN_HOMEZONE_MNC};

namespace {

enum : u8 { CACHE_RECORDS = 21, KEY_SIZE = 4, DYNAMIC_ENTRIES = 5, LABEL_BYTES = 12, COORDINATE_DIGITS = 6 };
enum : u16 { ZONE_FIRST = 18, ZONE_STEP = 26, ZONE_BYTES = 25, ZONE_TAG = 12, ZONE_LABEL = 13 };
enum : u8 { TAG_NONE = 0, TAG_HOME = 1, TAG_CITY = 3 };
constexpr u32 AXIS_MAX = 10000;
constexpr u32 GD_SMSCB_PAGE = 0x6A012A00;

// The cell list file of zones 0-3.
constexpr u8 a_spn_HomeZoneNbTransform[SPN_NB_ZONES] = {64, 65, 66, 67};
// The page header of the coordinates: serial number 0x0010, message
// identifier 221, coding scheme 0, page 1 of 1.
constexpr u8 sr_spn_HomeZoneSmscbMsgHeader[6] = {0x00, 0x10, 0x00, 0xDD, 0x00, 0x11};

// SPV_NET_LISTEN_FILTER_REQ and SPV_NET_SMSCB_DATA_IND (text NUL-terminated).
struct t_spn_ListenFilterReq {
  t_upv_SpvMsgHeader s_Header;
  u8 a_SmscbMsgHeader[6];
};
struct t_spn_SmscbDataInd {
  t_upv_SpvMsgHeader s_Header;
  u8 a_SmscbMsgHeader[6];
  u8 a_Data[13];
};

struct t_spn_SimHomeZoneCoordinates {
  u32 v_Xcoordinate, v_Ycoordinate, v_RaduisSquare;
};
// LAC high, LAC low, cell identity high, cell identity low.
struct t_spn_LacCellId {
  u8 a_Key[KEY_SIZE];
};
// The count is the one reported for the SIM file and may exceed the array, so loops go through
// CachedRecords. A count of 0 also marks a cache that could not be read.
struct t_spn_CachexSimInfos {
  t_spn_LacCellId s_RecordData[CACHE_RECORDS];
  u8 v_NumberOfRecord, v_LengthOfRecord;
};
struct t_spn_DynamicCache {
  u16 v_LacIdentity, v_CellIdentity;
  u8 v_ZoneNb;  // 255: free
};

t_spn_SimHomeZoneCoordinates s_spn_SimHomeZoneCoordinates[SPN_NB_ZONES];
t_spn_CachexSimInfos s_spn_CachexSimInfos[SPN_NB_ZONES];
t_spn_DynamicCache a_spn_DynamicCache[DYNAMIC_ENTRIES];
u32 v_spn_Xcoordinate, v_spn_Ycoordinate;
// Zones still to read or update, in list order (255: none).
u8 a_spn_TempZeltaActivatedHomeZonesList[SPN_NB_ZONES];
// Counts from 1 as SIM records do, so its place in the cache array is one less.
u8 v_spn_RecordNbToRead;
// The cache record being written: its zone, record and new contents.
u8 v_ZoneWritten, v_RecordWritten;
t_spn_LacCellId s_spn_TempLacCellIdentity;

u8 ZoneOf(u8 vp_Entry) { return vp_Entry >> 4; }
u8 TypeOf(u8 vp_Entry) { return vp_Entry & 0x0F; }
bool Listed(u8 vp_Entry) { return vp_Entry != SPN_NO_ZONE; }
bool HasType(u8 vp_Type) {
  for (u8 e : a_spn_ZeltaActivatedHomeZonesList)
    if (Listed(e) && TypeOf(e) == vp_Type) return true;
  return false;
}
bool ZoneActive() { return HasType(SPN_ZONE_HOME) || HasType(SPN_ZONE_CITY); }
bool Roaming() { return spn_Get(SPN_ROAMING) != 0; }
bool FullService() { return v_spn_CurrRegState == ACC_REG_NORMAL && !Roaming(); }

void ClearLabels() {
  for (t_spn_LineZonalLabel& l : s_spn_LineZonalLabel) {
    std::memset(&l, 0, sizeof l);
    l.v_Line1Alphabet = l.v_Line2Alphabet = SPN_NO_ZONE;
  }
  std::fill(std::begin(a_spn_ZeltaActivatedHomeZonesList), std::end(a_spn_ZeltaActivatedHomeZonesList), SPN_NO_ZONE);
}

// High bytes first, to match the record layout: LAC 0x1234 with cell 0x002A gives 12 34 00 2A.
t_spn_LacCellId CurrentKey() {
  return {{static_cast<u8>(v_spn_LacIdentity >> 8), static_cast<u8>(v_spn_LacIdentity),
           static_cast<u8>(v_spn_CellIdentity >> 8), static_cast<u8>(v_spn_CellIdentity)}};
}

u8 CachedRecords(const t_spn_CachexSimInfos& c) { return std::min<u8>(c.v_NumberOfRecord, CACHE_RECORDS); }

// The cached record (from 0) whose first bytes are the key, or -1.
int CachedAt(const t_spn_CachexSimInfos& c, const t_spn_LacCellId& rp_Key) {
  // Records shorter than the key are compared on their own length only; with two-byte records the
  // LAC alone decides.
  const u8 vl_Length = std::min<u8>(c.v_LengthOfRecord, KEY_SIZE);
  // A comparison over zero bytes would match the first record for any cell.
  if (vl_Length == 0) return -1;
  for (u8 r = 0; r < CachedRecords(c); ++r)
    if (std::memcmp(c.s_RecordData[r].a_Key, rp_Key.a_Key, vl_Length) == 0) return r;
  return -1;
}

int DynamicAt(u8 vp_Zone) {
  for (u8 i = 0; i < DYNAMIC_ENTRIES; ++i) {
    const t_spn_DynamicCache& d = a_spn_DynamicCache[i];
    if (d.v_ZoneNb == vp_Zone && d.v_LacIdentity == v_spn_LacIdentity && d.v_CellIdentity == v_spn_CellIdentity)
      return i;
  }
  return -1;
}

// The first city zone of the list whose dynamic cache holds the cell, or 0.
u8 CityZoneOfCell() {
  for (u8 e : a_spn_ZeltaActivatedHomeZonesList)
    if (Listed(e) && TypeOf(e) == SPN_ZONE_CITY && DynamicAt(ZoneOf(e)) >= 0) return e;
  return 0;
}

void ShiftWork() {
  std::copy(std::begin(a_spn_TempZeltaActivatedHomeZonesList) + 1, std::end(a_spn_TempZeltaActivatedHomeZonesList),
            std::begin(a_spn_TempZeltaActivatedHomeZonesList));
  a_spn_TempZeltaActivatedHomeZonesList[SPN_NB_ZONES - 1] = SPN_NO_ZONE;
}
void ClearWork() {
  std::fill(std::begin(a_spn_TempZeltaActivatedHomeZonesList), std::end(a_spn_TempZeltaActivatedHomeZonesList),
            SPN_NO_ZONE);
}
bool WorkLeft() { return Listed(a_spn_TempZeltaActivatedHomeZonesList[0]); }
// The work list: the activated zones of one type, or of both (0), in order.
bool StartWork(u8 vp_Type) {
  ClearWork();
  u8 k = 0;
  for (u8 e : a_spn_ZeltaActivatedHomeZonesList)
    if (Listed(e) && (vp_Type == 0 || TypeOf(e) == vp_Type)) a_spn_TempZeltaActivatedHomeZonesList[k++] = e;
  return k != 0;
}

void IndicateAndPass() {
  // The first pass before normal registration sends nothing and only sets the flag; later passes
  // always send the indication.
  if (spn_Get(SPN_ZONAL_INIT_PASSED) != 0 || v_spn_CurrRegState == ACC_REG_NORMAL) spn1_108SendRegistrationInd();
  spn_Set(SPN_ZONAL_INIT_PASSED, 1);
}

// Zone n of the homezone file, when the file holds all of it.
void StoreZone(u8 n, const u8* z) {
  t_spn_SimHomeZoneCoordinates& c = s_spn_SimHomeZoneCoordinates[n];
  c.v_Xcoordinate = rtk_GetBe32(z);
  c.v_Ycoordinate = rtk_GetBe32(z + 4);
  c.v_RaduisSquare = rtk_GetBe32(z + 8);
  t_spn_LineZonalLabel& l = s_spn_LineZonalLabel[n];
  l.v_Line1Alphabet = spn_DecodeAlpha(z + ZONE_LABEL, LABEL_BYTES, l.a_Line1ZonalLabel, sizeof l.a_Line1ZonalLabel);
}

// ---------------------------------------------------------------- cache reading

void EndCacheReading() {
  ClearWork();
  // The caches are complete only now, so this is the earliest point at which the home zones can be
  // searched for the cell.
  v_spn_Line1ZonalIndicator = FullService() ? spn1_121GetLine1ZonalIndicator() : 0;
  if (spn_Get(SPN_ZONAL_INIT_PASSED) != 0 || v_spn_CurrRegState == ACC_REG_NORMAL) {
    spn1_108SendRegistrationInd();
    if (!Roaming() && ZoneActive()) spn1_114SendListenFilterReq();
  }
  spn_Set(SPN_ZONAL_INIT_PASSED, 1);
}

// The next cache record of the first zone of the work list, or the next
// zone; a read that cannot be sent empties that cache.
const t_OperationDescriptor* spn1_118GetNextRecordToRead() {
  // The zone stays at the head of the list until all its records are in, because the answer
  // handlers take the zone from there. With a reported count of 30 the reads stop after record 21;
  // with a count of 0 the zone is passed over at once.
  while (WorkLeft()) {
    const u8 z = ZoneOf(a_spn_TempZeltaActivatedHomeZonesList[0]);
    t_spn_CachexSimInfos& c = s_spn_CachexSimInfos[z];
    if (v_spn_RecordNbToRead <= CachedRecords(c)) {
      if (upv1_17SimAllowedRecordReadReq(PROCESS_SPN, a_spn_HomeZoneNbTransform[z], v_spn_RecordNbToRead))
        return a_spn_WaitInitZeltaHZ;
      // Drops the records already read too, so a half-filled cache is never searched. It stays
      // unused until spn_ZoneListInfo supplies a count again.
      c.v_NumberOfRecord = 0;
    }
    ShiftWork();
    v_spn_RecordNbToRead = 1;
  }
  EndCacheReading();
  return a_spn_Idle;
}

// ---------------------------------------------------------------- zone updates

// Writes a cache record of zone z; true while the update runs.
bool WriteCache(u8 z, u8 vp_Record, const t_spn_LacCellId& rp_Contents) {
  const t_spn_CachexSimInfos& c = s_spn_CachexSimInfos[z];
  v_ZoneWritten = z;
  v_RecordWritten = vp_Record;
  s_spn_TempLacCellIdentity = rp_Contents;
  return upv1_18SimAllowedRecordUpdReq(PROCESS_SPN, a_spn_HomeZoneNbTransform[z], vp_Record,
                                       std::min<u8>(c.v_LengthOfRecord, KEY_SIZE), rp_Contents.a_Key,
                                       c.v_LengthOfRecord);
}

// One zone of the work list against the cell; true while a cache record
// update runs.
bool spn1_115UpdateCachesAutoma(u8 vp_Entry) {
  const bool vl_In = spn_Get(SPN_OUT_OF_ALL_HZ) == 0 && spn1_117MobileInHomeZone(vp_Entry);
  const u8 z = ZoneOf(vp_Entry);
  if (TypeOf(vp_Entry) == SPN_ZONE_CITY) {
    const int d = DynamicAt(z);
    if (!vl_In && d >= 0) {
      a_spn_DynamicCache[d] = {0xFFFF, 0xFFFF, SPN_NO_ZONE};
    } else if (vl_In && d < 0) {
      // When all five entries are taken, f stays 0 and the first entry is overwritten.
      int f = 0;
      for (u8 i = 0; i < DYNAMIC_ENTRIES; ++i)
        if (a_spn_DynamicCache[i].v_ZoneNb == SPN_NO_ZONE) {
          f = i;
          break;
        }
      a_spn_DynamicCache[f] = {v_spn_LacIdentity, v_spn_CellIdentity, z};
    }
    return false;
  }
  const t_spn_CachexSimInfos& c = s_spn_CachexSimInfos[z];
  // Without a count or a record length there is no record to write to.
  if (c.v_NumberOfRecord == 0 || c.v_LengthOfRecord == 0) return false;
  const t_spn_LacCellId k = CurrentKey();
  const int p = CachedAt(c, k);
  constexpr t_spn_LacCellId kl_Free = {{0xFF, 0xFF, 0xFF, 0xFF}};
  // The cache index counts from 0 and the SIM from 1, so a cell found at index 1 frees record 2. A
  // cell that is not cached needs no write.
  if (!vl_In) return p >= 0 && WriteCache(z, static_cast<u8>(p + 1), kl_Free);
  if (p >= 0) return false;
  // Record 1 is overwritten when no record is free.
  u8 vl_Record = 1;
  for (u8 r = 0; r < CachedRecords(c); ++r)
    if (std::memcmp(c.s_RecordData[r].a_Key, kl_Free.a_Key, KEY_SIZE) == 0) {
      vl_Record = static_cast<u8>(r + 1);
      break;
    }
  return WriteCache(z, vl_Record, k);
}

// The zones of the work list in order, then the indication.
const t_OperationDescriptor* NextZoneUpdate() {
  while (WorkLeft()) {
    const u8 e = a_spn_TempZeltaActivatedHomeZonesList[0];
    // The entry leaves the list before the update starts, so that the SIM's answer, good or bad,
    // carries on with the following zone.
    ShiftWork();
    if (spn1_115UpdateCachesAutoma(e)) return a_spn_UpdateCacheSimFile;
  }
  ClearWork();
  spn1_108SendRegistrationInd();
  return a_spn_Idle;
}

// Six decimal digits.
bool Coordinate(const u8* pp_Text, u32* pp_Value) {
  u32 v = 0;
  for (u8 i = 0; i < COORDINATE_DIGITS; ++i) {
    if (pp_Text[i] < '0' || pp_Text[i] > '9') return false;
    v = v * 10 + (pp_Text[i] - '0');
  }
  *pp_Value = v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- for the other files

void spn_ResetZones() {
  ClearLabels();
  ClearWork();
  // The start-up request handler clears labels and work list but not the two caches; this function
  // empties those as well.
  for (t_spn_DynamicCache& d : a_spn_DynamicCache) d = {0xFFFF, 0xFFFF, SPN_NO_ZONE};
  for (t_spn_CachexSimInfos& c : s_spn_CachexSimInfos) c.v_NumberOfRecord = c.v_LengthOfRecord = 0;
  v_spn_Line1ZonalIndicator = v_spn_Line2ZonalIndicator = SPN_NO_ZONE;
}

bool spn_HomezoneNetwork() {
  u16 vl_Mcc = 0, vl_Mnc = 0;
  spn1_112GetDefaultPlmn(&vl_Mcc, &vl_Mnc);
  // A missing default PLMN never counts as a match, whatever value the homezone PLMN holds.
  return vl_Mcc != SPN_NO_PLMN && vl_Mcc == s_spn_HomezonePlmn.v_MccValue && vl_Mnc == s_spn_HomezonePlmn.v_MncValue;
}

// Index identifiers other than the four cell list files are ignored. Only the sizes are taken
// here; the records follow when the zone file has been read.
void spn_ZoneListInfo(u8 vp_IndexId, u8 vp_Records, u8 vp_Length) {
  for (u8 z = 0; z < SPN_NB_ZONES; ++z)
    if (a_spn_HomeZoneNbTransform[z] == vp_IndexId) {
      s_spn_CachexSimInfos[z].v_NumberOfRecord = vp_Records;
      s_spn_CachexSimInfos[z].v_LengthOfRecord = vp_Length;
    }
}

void spn_EvaluateHomezone(bool vp_CircuitSwitched) {
  // Set first, so that every early return leaves both lines at 255, not at a zone of the previous
  // cell.
  v_spn_Line1ZonalIndicator = v_spn_Line2ZonalIndicator = SPN_NO_ZONE;
  if (!FullService() || !spn_HomezoneNetwork() || !ZoneActive()) return;
  v_spn_Line1ZonalIndicator = spn1_121GetLine1ZonalIndicator();
  if (vp_CircuitSwitched) spn1_114SendListenFilterReq();
}

void spn_FillZonal(t_spn_AppiRegistrationInd& rp_Ind) {
  rp_Ind.v_Line1ZonalIndicator = rp_Ind.v_Line2ZonalIndicator = SPN_NO_ZONE;
  rp_Ind.v_AlphabetLine1 = rp_Ind.v_AlphabetLine2 = SPN_NO_ZONE;
  if (!FullService()) return;
  // Applications get the zone type alone, so 0x13 becomes 3. The values 0 and 255 pass unchanged,
  // since masking 255 would turn it into 15.
  auto Indicator = [](u8 e) { return e == 0 || !Listed(e) ? e : TypeOf(e); };
  rp_Ind.v_Line1ZonalIndicator = Indicator(v_spn_Line1ZonalIndicator);
  rp_Ind.v_Line2ZonalIndicator = Indicator(v_spn_Line2ZonalIndicator);
  if (v_spn_Line1ZonalIndicator != 0 && Listed(v_spn_Line1ZonalIndicator)) {
    const t_spn_LineZonalLabel& l = s_spn_LineZonalLabel[ZoneOf(v_spn_Line1ZonalIndicator) % SPN_NB_ZONES];
    std::memcpy(rp_Ind.a_Line1ZonalLabel, l.a_Line1ZonalLabel, sizeof rp_Ind.a_Line1ZonalLabel);
    rp_Ind.v_AlphabetLine1 = l.v_Line1Alphabet;
  }
  if (v_spn_Line2ZonalIndicator != 0 && Listed(v_spn_Line2ZonalIndicator)) {
    const t_spn_LineZonalLabel& l = s_spn_LineZonalLabel[ZoneOf(v_spn_Line2ZonalIndicator) % SPN_NB_ZONES];
    std::memcpy(rp_Ind.a_Line2ZonalLabel, l.a_Line2ZonalLabel, sizeof rp_Ind.a_Line2ZonalLabel);
    rp_Ind.v_AlphabetLine2 = l.v_Line2Alphabet;
  }
}

u8 spn1_121GetLine1ZonalIndicator() {
  const t_spn_LacCellId k = CurrentKey();
  // Home zones are searched before any city zone, so a cell cached for both shows the home zone
  // even if the city zone is listed earlier.
  for (u8 e : a_spn_ZeltaActivatedHomeZonesList)
    if (Listed(e) && TypeOf(e) == SPN_ZONE_HOME && CachedAt(s_spn_CachexSimInfos[ZoneOf(e)], k) >= 0) return e;
  return CityZoneOfCell();
}

void spn1_114SendListenFilterReq() {
  t_spn_ListenFilterReq r{};
  std::memcpy(r.a_SmscbMsgHeader, sr_spn_HomeZoneSmscbMsgHeader, sizeof r.a_SmscbMsgHeader);
  spn_Direct(PROCESS_ACC, SPV_NET_LISTEN_FILTER_REQ, r);
}

bool spn1_117MobileInHomeZone(u8 vp_Entry) {
  const t_spn_SimHomeZoneCoordinates& z = s_spn_SimHomeZoneCoordinates[ZoneOf(vp_Entry) % SPN_NB_ZONES];
  // The values are unsigned, so the smaller is taken from the larger to avoid wrapping.
  const u32 dx = z.v_Xcoordinate > v_spn_Xcoordinate ? z.v_Xcoordinate - v_spn_Xcoordinate
                                                     : v_spn_Xcoordinate - z.v_Xcoordinate;
  const u32 dy = z.v_Ycoordinate > v_spn_Ycoordinate ? z.v_Ycoordinate - v_spn_Ycoordinate
                                                     : v_spn_Ycoordinate - z.v_Ycoordinate;
  // The axis limits come first and keep the sum of squares at 200,000,000 or less, which fits 32
  // bits. Offsets 3 and 4 give 25, inside a squared radius of 25 because the edge counts; 4 and 4
  // give 32, outside.
  if (dx > AXIS_MAX || dy > AXIS_MAX || dx * dx + dy * dy > z.v_RaduisSquare) return false;
  const u8 l = v_spn_Line1ZonalIndicator;
  const bool vl_HoldsHome = l != 0 && Listed(l) && TypeOf(l) != SPN_ZONE_CITY;
  if (!vl_HoldsHome) v_spn_Line1ZonalIndicator = vp_Entry;
  return true;
}

// ---------------------------------------------------------------- handlers

SPN_HANDLER(spn1_38ZonalZeltaStartInitReq) {
  const bool vl_Confirm = upv_Body<t_acc_SpvStartInitReq>(spn_Msg(pp_Object)).v_Confirmation == ACC_CONFIRMATION;
  upv0_30StoreRcvMsg(pp_Object, &s_spn_CurrCtxt);
  // Remembered because the file's answer arrives in another handler, which needs to know whether a
  // confirmation was asked for.
  spn_Set(SPN_CONF_HZ, vl_Confirm ? 1 : 0);
  v_spn_Line1ZonalIndicator = v_spn_Line2ZonalIndicator = SPN_NO_ZONE;
  ClearLabels();
  ClearWork();
  // On another network, or when the read cannot be requested, the step ends at once with no zones
  // listed.
  if (spn_HomezoneNetwork() && upv1_15SimAllowedBinaryReadReq(PROCESS_SPN, SPN_EF_HZ)) return a_spn_WaitInitZeltaHZ;
  IndicateAndPass();
  spn_EndOfInit(vl_Confirm, SPN_INIT_HZ);
  return nullptr;
}

SPN_HANDLER(spn1_39HzSimBinaryReadCnf) {
  // Start-up is answered as soon as the zone file is in and does not wait for the cell lists.
  spn_EndOfInit(spn_Get(SPN_CONF_HZ) != 0, SPN_INIT_HZ);
  const t_upv_SimData d = upv_BinaryReadData(spn_Msg(pp_Object));
  u8 vl_Slots = 0;
  for (u8 n = 0; n < SPN_NB_ZONES && vl_Slots < SPN_NB_ZONES; ++n) {
    const u16 vl_At = static_cast<u16>(ZONE_FIRST + ZONE_STEP * n);
    // Zone 3 starts at 18 + 3 * 26 = 96 and needs 25 bytes, so the file must hold at least 121 for
    // it to count.
    if (d.v_Length < vl_At + ZONE_BYTES) break;  // a zone cut short counts as tag 0, and so do those after it
    const u8* z = d.a_Data + vl_At;
    const u8 vl_Tag = z[ZONE_TAG];
    // An empty zone takes no slot. A tag that is neither home nor city does take one, which stays
    // 255, and its data is stored all the same.
    if (vl_Tag == TAG_NONE) continue;
    if (vl_Tag == TAG_HOME) a_spn_ZeltaActivatedHomeZonesList[vl_Slots] = static_cast<u8>(n << 4 | SPN_ZONE_HOME);
    if (vl_Tag == TAG_CITY) a_spn_ZeltaActivatedHomeZonesList[vl_Slots] = static_cast<u8>(n << 4 | SPN_ZONE_CITY);
    ++vl_Slots;
    StoreZone(n, z);
  }
  // Only home zones have cell lists on the SIM; with city zones alone the indicator can be worked
  // out at once from the dynamic cache.
  if (StartWork(SPN_ZONE_HOME)) {
    v_spn_RecordNbToRead = 1;
    return spn1_118GetNextRecordToRead();
  }
  v_spn_Line1ZonalIndicator = FullService() && HasType(SPN_ZONE_CITY) ? CityZoneOfCell() : 0;
  spn1_114SendListenFilterReq();
  IndicateAndPass();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_40HzSimBinaryReadErr) {
  ClearWork();
  spn_IncorrectInit(spn_Get(SPN_CONF_HZ) != 0, SPN_INIT_HZ, spn_Msg(pp_Object));
  IndicateAndPass();
  return a_spn_Idle;
}

SPN_HANDLER(spn1_54CacheRecordReadCnf) {
  // An empty work list has 255 in its first slot, which would give zone 15, beyond the four
  // caches.
  if (!WorkLeft()) return nullptr;  // no cache read asked for
  const t_upv_SimData r = upv_RecordReadData(spn_Msg(pp_Object));
  t_spn_CachexSimInfos& c = s_spn_CachexSimInfos[ZoneOf(a_spn_TempZeltaActivatedHomeZonesList[0])];
  t_spn_LacCellId& k = c.s_RecordData[v_spn_RecordNbToRead - 1];
  // Filled first, so that a record shorter than four bytes ends in 0xFF and leaves nothing of the
  // previous contents.
  std::memset(k.a_Key, 0xFF, KEY_SIZE);
  std::memcpy(k.a_Key, r.a_Data, std::min<u16>(r.v_Length, KEY_SIZE));
  ++v_spn_RecordNbToRead;
  return spn1_118GetNextRecordToRead();
}

SPN_HANDLER(spn1_55CacheRecordReadErr) {
  if (!WorkLeft()) return nullptr;
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  // One failed record gives up the whole list, and reading goes on with record 1 of the next zone.
  s_spn_CachexSimInfos[ZoneOf(a_spn_TempZeltaActivatedHomeZonesList[0])].v_NumberOfRecord = 0;
  ShiftWork();
  v_spn_RecordNbToRead = 1;
  return spn1_118GetNextRecordToRead();
}

SPN_HANDLER(spn1_44RecordUpdateCnf) {
  // The SIM now holds the new contents, so the RAM copy may follow.
  s_spn_CachexSimInfos[v_ZoneWritten].s_RecordData[v_RecordWritten - 1] = s_spn_TempLacCellIdentity;
  return NextZoneUpdate();
}

SPN_HANDLER(spn1_45RecordUpdateErr) {
  acc2_101ForwSimError(PROCESS_SPN, spn_Msg(pp_Object), 0);
  // The RAM copy is left as it was, matching a SIM record that was not changed, and the remaining
  // zones are still handled.
  return NextZoneUpdate();
}

SPN_HANDLER(spn1_42SpvNetSmscbDataInd) {
  const auto r = upv_Body<t_spn_SmscbDataInd>(spn_Msg(pp_Object));
  // The comparison skips the two serial number bytes, so pages that differ only there are
  // accepted.
  if (std::memcmp(r.a_SmscbMsgHeader + 2, sr_spn_HomeZoneSmscbMsgHeader + 2, 4) != 0) {
    v_spn_Line1ZonalIndicator = 0;
    spn1_108SendRegistrationInd();
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SMSCB_PAGE);
    return nullptr;
  }
  spn_Set(SPN_OUT_OF_ALL_HZ, 0);
  // Both types are queued even if the text proves unreadable; the run then takes the cell out of
  // the caches that hold it.
  StartWork(0);
  const size_t vl_Text = strnlen(reinterpret_cast<const char*>(r.a_Data), sizeof r.a_Data);
  // The text holds X then Y, six digits each; anything else leaves the cell out of every zone.
  u32 x = 0, y = 0;
  // The length must be exactly 12; a text filling all 13 bytes is refused as well. Both numbers
  // are parsed into locals first, so a bad Y does not leave a new X beside the old Y.
  if (vl_Text == 2 * COORDINATE_DIGITS && ZoneActive() && Coordinate(r.a_Data, &x) &&
      Coordinate(r.a_Data + COORDINATE_DIGITS, &y)) {
    v_spn_Xcoordinate = x;
    v_spn_Ycoordinate = y;
  } else {
    spn_Set(SPN_OUT_OF_ALL_HZ, 1);
  }
  // Cleared before the run because the zone test only ever sets it and would keep a home zone from
  // the previous page.
  v_spn_Line1ZonalIndicator = 0;
  return NextZoneUpdate();
}
