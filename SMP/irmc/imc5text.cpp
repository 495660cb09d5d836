// Synchronisation state (change counters, change logs, LUIDs, the
// sync-info file) and the texts answered to the PC.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "din7idle.h"
#include "hfda.h"
#include "imc.h"

// Keeps the change history of two databases and turns it into bytes and text. The array below is
// the shared state: its first element numbers the phonebook's records, its second the calendar's.
// A change to a record is logged with imc5_03UpdateSyncInfo, and imc5_10EncodeSyncFile and
// imc5_11DecodeSyncFile carry the state to and from a byte image. The log builders print from the
// same state, while imc5_20ObjectCode maps a requested object name to the code of what is asked
// for. A builder returns the text's length, or 0 when the text did not fit.
t_imc_SyncInfo a_imc_SyncInfo[2];

namespace {

constexpr u32 kGdLuid = 0x52055B00u;

void Put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}
void Put16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
u32 Get32(const u8* p) {
  // The bytes are widened to u32 before the shift; as a plain int, a first byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
u16 Get16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

// Appends formatted text; remembers when something did not fit.
struct Text {
  char* p;
  u16 size;
  u16 n = 0;
  bool full = false;
  // vsnprintf returns the length it wanted to write, so a result equal to the room left already
  // means a cut, because the zero needs a byte. With size 10 and n 6, a piece of 4 characters sets
  // full. Later pieces are then ignored, so no text continues after a gap.
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (full) return;
    va_list a;
    va_start(a, fmt);
    const int w = std::vsnprintf(p + n, size - n, fmt, a);
    va_end(a);
    if (w < 0 || w >= size - n) {
      full = true;
      return;
    }
    n = static_cast<u16>(n + w);
  }
  // The length leaves out the terminating zero. A text that was cut counts as 0, so callers can't
  // send half of it.
  u16 Done() const { return full ? 0 : n; }
};

// The handset serial: the 14 digits of the identity, low semi-octet of
// each byte first, and "0".
void Serial(char* pp_Out) {
  t_hee_Imei sl_Imei;
  hee2_01ImeiReturn(&sl_Imei);
  const u8* b = reinterpret_cast<const u8*>(&sl_Imei);
  for (u8 i = 0; i < 7; ++i) {
    // A byte of 0x21 gives "12". The remainder keeps the output numeric even for a half-byte above
    // 9: 0xA becomes '0'.
    pp_Out[2 * i] = static_cast<char>('0' + (b[i] & 0x0F) % 10);
    pp_Out[2 * i + 1] = static_cast<char>('0' + (b[i] >> 4) % 10);
  }
  // Fifteen characters and the zero: the caller's buffer must hold 16 bytes.
  pp_Out[14] = '0';
  pp_Out[15] = 0;
}

// Leaves the result untouched when a character is not a digit or the number is too big. An empty
// string also returns false.
bool Digits(const char* s, size_t n, u32* pp_Value) {
  u32 v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const u32 d = static_cast<u32>(s[i] - '0');
    // Tested before multiplying, so v can't wrap. The largest number accepted is 4294967294;
    // 4294967295 is refused.
    if (v > (0xFFFFFFFEu - d) / 10) return false;
    v = v * 10 + d;
  }
  *pp_Value = v;
  return n > 0;
}

bool Starts(const char* s, const char* p) { return std::strncmp(s, p, std::strlen(p)) == 0; }
bool Ends(const char* s, const char* e) {
  const size_t n = std::strlen(s), m = std::strlen(e);
  return n >= m && std::strcmp(s + n - m, e) == 0;
}

}  // namespace

void imc5_00ResetSyncInfo(u8 vp_Database) {
  t_imc_SyncInfo& s = a_imc_SyncInfo[vp_Database & 1];
  // Saved first because the next statement clears the whole structure. The new id is one higher
  // and wraps from 65535 to 0.
  const u16 vl_Id = s.v_DatabaseId;
  s = {};
  s.v_DatabaseId = static_cast<u16>(vl_Id + 1);
  // The start values make imc5_91GetDatabaseLuid begin its series afresh: 0 leads to 2 for the
  // phonebook, 0xFFFF leads to 1 for the calendar.
  s.v_LastLUIDUsed = vp_Database == IMC_DB_PHONEBOOK ? 0 : 0xFFFF;
}

// Holds at most one entry per LUID, in ascending order of change counter: an older entry of the
// same LUID is taken out and the new one goes to the end. imc5_98BuildChangeLog relies on entry 0
// being the oldest.
u32 imc5_03UpdateSyncInfo(u8 vp_Database, u16 vp_LUID, u8 vp_Kind) {
  t_imc_SyncInfo& s = a_imc_SyncInfo[vp_Database & 1];
  u8 n = s.v_DatabaseChangesNb > IMC_LOG_ENTRIES ? static_cast<u8>(IMC_LOG_ENTRIES) : s.v_DatabaseChangesNb;
  u8 i = 0;
  while (i < n && s.a_DatabaseChanges[i].v_LUID != vp_LUID) ++i;
  if (i == n && n == IMC_LOG_ENTRIES) i = 0;  // full: the oldest goes
  // Closes the gap at i. With 5 entries and i = 1, three entries move down, n becomes 4 and the
  // new entry lands at index 4.
  if (i < n) {
    std::memmove(&s.a_DatabaseChanges[i], &s.a_DatabaseChanges[i + 1],
                 sizeof(t_imc_DatabaseChanges) * static_cast<size_t>(n - i - 1));
    --n;
  }
  ++s.v_ChangeCounter;
  // A kind other than 'D' is stored as 'M', since imc5_11DecodeSyncFile rejects a file holding
  // another letter.
  s.a_DatabaseChanges[n] = {s.v_ChangeCounter, vp_LUID, vp_Kind == 'D' ? static_cast<u8>('D') : static_cast<u8>('M')};
  s.v_DatabaseChangesNb = static_cast<u8>(n + 1);
  return s.v_ChangeCounter;
}

// Phonebook LUIDs are even and calendar LUIDs odd, so the two series can't overlap. The number
// handed out is stored as the last one used.
u16 imc5_91GetDatabaseLuid(u8 vp_Database, u8 vp_CardType) {
  if (vp_Database == IMC_DB_PHONEBOOK) {
    u16& l = a_imc_SyncInfo[0].v_LastLUIDUsed;
    // Runs 2, 4, ... 65532 and then starts again at 2. An odd stored value also restarts the
    // series.
    l = l >= 65532 || (l & 1) != 0 ? 2 : static_cast<u16>(l + 2);
    return l;
  }
  if (vp_Database == IMC_DB_CALENDAR) {
    // These two card types get no number and, unlike the unknown ones below, raise no defence.
    if (vp_CardType == 0x40 || vp_CardType == 0x80) return 0xFFFF;
    if (vp_CardType == 0x01 || vp_CardType == 0x04 || vp_CardType == 0x08 || vp_CardType == 0x10 ||
        vp_CardType == 0x20) {
      u16& l = a_imc_SyncInfo[1].v_LastLUIDUsed;
      // Runs 1, 3, ... 65533 and then starts again at 1; an even stored value restarts it too.
      l = l >= 65533 || (l & 1) == 0 ? 1 : static_cast<u16>(l + 2);
      return l;
    }
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdLuid);
  return 0xFFFF;
}

void imc5_10EncodeSyncFile(u8* pp_Out) {
  // pp_Out must have room for the full IMC_SYNC_FILE_BYTES. Clearing it gives the bytes not
  // written below, such as the eighth of each log entry, a fixed value.
  std::memset(pp_Out, 0, IMC_SYNC_FILE_BYTES);
  std::memcpy(pp_Out, "IRMC", 4);
  for (u8 d = 0; d < 2; ++d) {
    const t_imc_SyncInfo& s = a_imc_SyncInfo[d];
    u8* p = pp_Out + 4 + d * IMC_SYNC_INFO_BYTES;
    for (u8 i = 0; i < IMC_LOG_ENTRIES; ++i) {
      // An entry takes 8 bytes: counter, LUID, kind and one unused byte, high byte first. Entry 2
      // therefore starts at p + 16. The decoder uses the same offsets, so both must change
      // together.
      Put32(p + 8 * i, s.a_DatabaseChanges[i].v_ChangeCounter);
      Put16(p + 8 * i + 4, s.a_DatabaseChanges[i].v_LUID);
      p[8 * i + 6] = s.a_DatabaseChanges[i].v_Change;
    }
    Put32(p + 240, s.v_ChangeCounter);
    Put16(p + 244, s.v_LastLUIDUsed);
    Put16(p + 246, s.v_DatabaseId);
    p[248] = s.v_DatabaseChangesNb;
  }
}

bool imc5_11DecodeSyncFile(const u8* pp_Data, u32 vp_Length) {
  if (pp_Data == nullptr || vp_Length < IMC_SYNC_FILE_BYTES || std::memcmp(pp_Data, "IRMC", 4) != 0) return false;
  // Both databases are decoded into this local copy. The live state is replaced only after the
  // last check, so a bad file leaves it as it was.
  t_imc_SyncInfo in[2] = {};
  for (u8 d = 0; d < 2; ++d) {
    const u8* p = pp_Data + 4 + d * IMC_SYNC_INFO_BYTES;
    t_imc_SyncInfo& s = in[d];
    s.v_DatabaseChangesNb = p[248];
    // Must come before the loop, which uses this count to index the fixed-size log.
    if (s.v_DatabaseChangesNb > IMC_LOG_ENTRIES) return false;
    for (u8 i = 0; i < s.v_DatabaseChangesNb; ++i) {
      s.a_DatabaseChanges[i] = {Get32(p + 8 * i), Get16(p + 8 * i + 4), p[8 * i + 6]};
      if (s.a_DatabaseChanges[i].v_Change != 'M' && s.a_DatabaseChanges[i].v_Change != 'D') return false;
    }
    s.v_ChangeCounter = Get32(p + 240);
    s.v_LastLUIDUsed = Get16(p + 244);
    s.v_DatabaseId = Get16(p + 246);
  }
  a_imc_SyncInfo[0] = in[0];
  a_imc_SyncInfo[1] = in[1];
  return true;
}

// The fixed names are compared first because "telecom/pb/luid/cc.log" would also match the
// numbered ".log" pattern below and be refused for its non-numeric part.
u8 imc5_20ObjectCode(const char* n, u32* pp_Number) {
  *pp_Number = IMC_NO_NUMBER;
  if (std::strcmp(n, "telecom/devinfo.txt") == 0) return IMC_OBJ_DEVINFO;
  if (std::strcmp(n, "telecom/pb/luid/cc.log") == 0) return IMC_OBJ_PB_CC;
  if (std::strcmp(n, "telecom/pb/info.log") == 0) return IMC_OBJ_PB_INFO;
  if (std::strcmp(n, "telecom/pb.vcf") == 0) return IMC_OBJ_PB_ALL;
  if (std::strcmp(n, "telecom/cal/luid/cc.log") == 0) return IMC_OBJ_CAL_CC;
  if (std::strcmp(n, "telecom/cal/info.log") == 0) return IMC_OBJ_CAL_INFO;
  if (std::strcmp(n, "telecom/cal.vcs") == 0) return IMC_OBJ_CAL_ALL;
  const struct {
    const char* folder;
    const char* ext;
    u8 code;
  } kNumbered[] = {{"telecom/pb/luid/", ".log", IMC_OBJ_PB_LOG},   {"telecom/cal/luid/", ".log", IMC_OBJ_CAL_LOG},
                   {"telecom/pb/luid/", ".vcf", IMC_OBJ_PB_CARD},  {"telecom/cal/luid/", ".vcs", IMC_OBJ_CAL_CARD}};
  for (const auto& k : kNumbered) {
    if (!Starts(n, k.folder) || !Ends(n, k.ext)) continue;
    const size_t a = std::strlen(k.folder), len = std::strlen(n) - a - 4;
    // The subtraction above is unsigned and would wrap for a shorter name, so len is used only
    // past this check. For "telecom/pb/luid/12.vcf" a is 16, len is 2 and the number is 12.
    if (std::strlen(n) < a + 4) continue;
    u32 v;
    if (Digits(n + a, len, &v)) {
      *pp_Number = v;
    } else if (len != 0 || k.code == IMC_OBJ_PB_LOG || k.code == IMC_OBJ_CAL_LOG) {
      // A change log needs a valid number. A card does not: an empty number keeps IMC_NO_NUMBER,
      // and one that can't be read becomes 0xFFFF.
      if (k.code == IMC_OBJ_PB_LOG || k.code == IMC_OBJ_CAL_LOG) return IMC_TYPE_UNKNOWN;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdLuid + 1);
      *pp_Number = 0xFFFF;
    }
    return k.code;
  }
  // Reached by card names outside the folder expected for their extension.
  // "telecom/cal/luid/5.vcf" ends here as a phonebook card with number 0xFFFF.
  if (Ends(n, ".vcf") || Ends(n, ".vcs")) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdLuid + 1);
    *pp_Number = 0xFFFF;
    return Ends(n, ".vcf") ? IMC_OBJ_PB_CARD : IMC_OBJ_CAL_CARD;
  }
  return IMC_TYPE_UNKNOWN;
}

bool imc5_21NameAscii(char* pp_Out, u16 vp_Size) {
  const t_imc_ObjectName& s = s_imc_ObjectFields.s_Name;
  u16 k = 0;
  for (u16 i = 0; i + 1 < s.v_Length && i + 1 < IMC_NAME_BYTES; i += 2) {
    const u16 c = static_cast<u16>(s.a_Buffer[i] << 8 | s.a_Buffer[i + 1]);
    if (c == 0) break;
    // One place is held back for the terminating zero. A character outside printable ASCII refuses
    // the whole name instead of being replaced.
    if (c > 0x7E || c < 0x20 || k + 1 >= vp_Size) return false;
    pp_Out[k++] = static_cast<char>(c);
  }
  pp_Out[k] = 0;
  return k > 0;
}

u16 imc5_95BuildDeviceInfo(char* pp_Out, u16 vp_Size) {
  char sn[16];
  Serial(sn);
  Text t{pp_Out, vp_Size};
  t.Add("MANU:%s\r\nMOD:%s\r\nIRMC-VERSION:1.1\r\nSN:%s\r\n", GetManufacturerId(), GetModelId(), sn);
  t.Add("PB-TYPE-TX:VCARD2.1\r\nPB-TYPE-RX:VCARD2.1\r\nCAL-TYPE-TX:VCAL1.0\r\nCAL-TYPE-RX:VCAL1.0\r\n");
  t.Add("MSG-TYPE-TX:NONE\r\nMSG-TYPE-RX:NONE\r\nNOTE-TYPE-TX:NONE\r\nNOTE-TYPE-RX:NONE\r\n");
  t.Add("INBOX:SINGLE\r\nMSG-SENT-BOX:NO\r\n");
  return t.Done();
}

u16 imc5_97BuildInformationLog(u8 vp_Database, u16 vp_Total, u32 vp_FreeBytes, u16 vp_FreeRows, char* pp_Out,
                               u16 vp_Size) {
  const bool pb = vp_Database == IMC_DB_PHONEBOOK;
  // Estimates the free records from the free bytes, at 555 bytes a phonebook card or 200
  // otherwise. 111,000 bytes give 200 phonebook records; 200,000 give 360, which is above 302, so
  // the free row count is reported instead.
  u32 vl_Free = vp_FreeBytes / (pb ? 555 : 200);
  if (vl_Free > 302) vl_Free = vp_FreeRows;
  Text t{pp_Out, vp_Size};
  t.Add("Total-Records:%u\r\nMaximum-Records:*\r\nFree-Records:%lu\r\n", vp_Total, static_cast<unsigned long>(vl_Free));
  t.Add("IEL:0x08\r\nHD:NO\r\nSAT:CC\r\nDID:%u\r\nX-IRMC-FIELDS:\r\n<Begin>\r\n",
        a_imc_SyncInfo[vp_Database & 1].v_DatabaseId);
  if (pb) {
    t.Add("VERSION:2.1\r\nN[1=20;2=20]:\r\nX-TEL-FIELDS:5\r\n");
    t.Add("TEL;TYPE=WORK;VOICE:(5){1,10,18,25,32}\r\nTEL;TYPE=HOME;VOICE:(5){2,11,19,26,33}\r\n");
    t.Add("TEL;TYPE=CELL:(5){3,12,20,27,34}\r\nTEL;TYPE=WORK;FAX:(5){4,13,21,28,35}\r\n");
    t.Add("TEL;TYPE=MODEM:(1){5}\r\nTEL;TYPE=FAX:(5){6,14,22,29,36}\r\nTEL;TYPE=HOME;FAX:(5){7,15,23,30,37}\r\n");
    t.Add("TEL:(5){8,16,24,31,38}\r\nTEL;TYPE=PAGER:(2){9,17}\r\n");
    t.Add("EMAIL:=50\r\nNOTE:=50\r\nX-IRMC-LUID:=5\r\n<End>\r\nICL:NO\r\nOCL:NO\r\nMCL:NO\r\n");
  } else {
    t.Add("VERSION:1.0\r\nCATEGORIES;TYPE=MEETING;HOLIDAY;MISCELLANEOUS:\r\nDTSTART:\r\nDTEND:\r\nDUE:\r\n");
    t.Add("RRULE;TYPE=D1;W1;MD1;YD1:\r\nDALARM:\r\nAALARM:\r\nSUMMARY:=50\r\nX-IRMC-LUID:=5\r\n<End>\r\n");
  }
  return t.Done();
}

u16 imc5_98BuildChangeLog(u8 vp_Database, u32 vp_Since, u16 vp_Total, char* pp_Out, u16 vp_Size) {
  const t_imc_SyncInfo& s = a_imc_SyncInfo[vp_Database & 1];
  char sn[16];
  Serial(sn);
  Text t{pp_Out, vp_Size};
  t.Add("SN:%s\r\nDID:%u\r\nTotal-Records:%u\r\nMaximum-Records:*\r\n", sn, s.v_DatabaseId, vp_Total);
  const u8 n = s.v_DatabaseChangesNb > IMC_LOG_ENTRIES ? static_cast<u8>(IMC_LOG_ENTRIES) : s.v_DatabaseChangesNb;
  // "*" replaces the list when changes may have dropped out of a full log. If the oldest entry has
  // counter 41, a peer at 40 still gets the list, but one at 39 gets "*".
  if (vp_Since == 0 || (n == IMC_LOG_ENTRIES && s.a_DatabaseChanges[0].v_ChangeCounter - 1 > vp_Since)) {
    t.Add("*\r\n");
    return t.Done();
  }
  for (u8 i = 0; i < n; ++i) {
    const t_imc_DatabaseChanges& e = s.a_DatabaseChanges[i];
    // Only changes newer than the peer's counter are listed, for example "M:41::6" for a modified
    // record with LUID 6.
    if (e.v_ChangeCounter > vp_Since)
      t.Add("%c:%lu::%u\r\n", e.v_Change, static_cast<unsigned long>(e.v_ChangeCounter), e.v_LUID);
  }
  return t.Done();
}

// Writes two tag, length and value groups with the numbers as decimal digits and no zero. LUID 12
// and counter 345 give 01 02 "12" 02 03 "345", 9 bytes. pp_Out needs up to 19 bytes: 5 digits, 10
// digits and 4 bytes of tags and lengths.
u8 imc5_99BuildAppParams(u16 vp_LUID, u32 vp_Counter, u8* pp_Out) {
  char l[8], c[12];
  const u8 nl = static_cast<u8>(std::snprintf(l, sizeof l, "%u", vp_LUID));
  const u8 nc = static_cast<u8>(std::snprintf(c, sizeof c, "%lu", static_cast<unsigned long>(vp_Counter)));
  u8 k = 0;
  pp_Out[k++] = 0x01;
  pp_Out[k++] = nl;
  std::memcpy(pp_Out + k, l, nl);
  k = static_cast<u8>(k + nl);
  pp_Out[k++] = 0x02;
  pp_Out[k++] = nc;
  std::memcpy(pp_Out + k, c, nc);
  return static_cast<u8>(k + nc);
}
