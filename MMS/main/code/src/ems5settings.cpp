// The UI settings and personal details records, kept as files 1 and 2 of
// the file store in their stored byte layout.
#include "ems0int.h"

namespace {

// Holds the settings and the personal details in two static records, which the getters and setters
// work on directly. Reading fetches a file from the store, decodes it into a temporary record and
// takes it over only if it is valid; the initialise calls fall back to defaults otherwise. Writing
// encodes the record and replaces the file in the store's memory image, so it reaches persistent
// memory only with the store's own flash write. A setter's change is therefore lost unless the
// matching write or terminate call follows.
struct ServerEntry {
  MByte used;
  MByte address[SMS_ADDRESS];
};
// servers must equal the number of entries whose used byte is 1, because DecodeIni refuses a
// record where they differ. The reserved bytes are carried through unchanged from read to write.
struct IniRecord {
  u32 systemFlags;
  u16 messageReference;
  MByte ownNumber[INI_OWN_NUMBER];
  MByte reserved[INI_RESERVED];
  u16 localeCode;
  u16 servers;
  ServerEntry server[INI_SERVERS];
};
IniRecord fIniSettings;

struct PIRecord {
  MByte forename[PI_FORENAME];
  MByte surname[PI_SURNAME];
  MByte house[PI_HOUSE];
  MByte postcode[PI_POSTCODE];
};
PIRecord fPISettings;

// A stored text field must end within itself.
bool Terminated(const MByte* f, u32 size) {
  for (u32 i = 0; i < size; i++)
    if (f[i] == 0) return true;
  return false;
}

// Writes field by field instead of copying the struct, whose padding and byte order need not match
// the stored layout. The order must stay the same as in DecodeIni.
void EncodeIni(MByte out[INI_RECORD]) {
  MByte* p = out;
  ems_Put32(p, fIniSettings.systemFlags);
  ems_Put16(p + 4, fIniSettings.messageReference);
  p += 6;
  MEM_CPY(p, fIniSettings.ownNumber, INI_OWN_NUMBER);
  p += INI_OWN_NUMBER;
  MEM_CPY(p, fIniSettings.reserved, INI_RESERVED);
  p += INI_RESERVED;
  ems_Put16(p, fIniSettings.localeCode);
  ems_Put16(p + 2, fIniSettings.servers);
  p += 4;
  for (u32 i = 0; i < INI_SERVERS; i++, p += INI_SERVER_ENTRY) {
    p[0] = fIniSettings.server[i].used;
    MEM_CPY(p + 1, fIniSettings.server[i].address, SMS_ADDRESS);
  }
}

// Decodes into a local record and assigns it at the end, so a refused file leaves the current
// settings as they were.
bool DecodeIni(const MByte* in, u32 size) {
  if (size != INI_RECORD) return false;
  IniRecord r{};
  const MByte* p = in;
  r.systemFlags = ems_Get32(p);
  r.messageReference = ems_Get16(p + 4);
  p += 6;
  MEM_CPY(r.ownNumber, p, INI_OWN_NUMBER);
  p += INI_OWN_NUMBER;
  MEM_CPY(r.reserved, p, INI_RESERVED);
  p += INI_RESERVED;
  r.localeCode = ems_Get16(p);
  r.servers = ems_Get16(p + 2);
  p += 4;
  u16 used = 0;
  for (u32 i = 0; i < INI_SERVERS; i++, p += INI_SERVER_ENTRY) {
    r.server[i].used = p[0];
    MEM_CPY(r.server[i].address, p + 1, SMS_ADDRESS);
    // Only the value 1 marks an entry as used, as in the server functions below.
    if (p[0] == 1) used++;
  }
  if (r.servers != used || !Terminated(r.ownNumber, INI_OWN_NUMBER)) return false;
  fIniSettings = r;
  return true;
}

// Each settings file is a message of one part, so the fixed key makes a later write replace the
// earlier file.
FileInfo SettingsKey(MByte type) {
  FileInfo k{};
  k.Type = type;
  k.Match = 3;
  k.Sequence = 1;
  k.Total = 1;
  return k;
}

ESTATUS ReadFile(MByte type, bool (*decode)(const MByte*, u32)) {
  FileInfo k = SettingsKey(type);
  ESTATUS r = FS_RetrieveFile(&k);
  if (r != ENoError) return r;
  bool ok = decode(k.pData, k.Size);
  // The retrieved copy belongs to this function and is released whether or not decoding succeeded.
  MemMgr_Deallocate(k.pData);
  // An invalid file is reported like a missing one, so callers need only one fallback.
  return ok ? ENoError : EFileNotFound;
}

// The store copies the bytes, so callers may pass a local array.
ESTATUS WriteFile(MByte type, MByte* bytes, u32 size) {
  FileInfo k = SettingsKey(type);
  k.Size = size;
  k.pData = bytes;
  return FS_StoreFile(&k);
}

bool DecodePI(const MByte* in, u32 size) {
  if (size != PI_RECORD) return false;
  PIRecord r;
  MEM_CPY(&r.forename, in, PI_FORENAME);
  MEM_CPY(&r.surname, in + PI_FORENAME, PI_SURNAME);
  MEM_CPY(&r.house, in + PI_FORENAME + PI_SURNAME, PI_HOUSE);
  MEM_CPY(&r.postcode, in + PI_FORENAME + PI_SURNAME + PI_HOUSE, PI_POSTCODE);
  // The getters return plain pointers into these fields, so a field without a zero would let a
  // reader run on into the next one.
  if (!Terminated(r.forename, PI_FORENAME) || !Terminated(r.surname, PI_SURNAME) || !Terminated(r.house, PI_HOUSE) ||
      !Terminated(r.postcode, PI_POSTCODE))
    return false;
  fPISettings = r;
  return true;
}

// Turns an empty field into null. Otherwise the pointer leads into the live record and shows later
// changes.
const MByte* FieldOrNull(const MByte* f) { return f[0] == 0 ? nullptr : f; }

// The string as UTF-8 with its zero in the field; refused when it holds more
// than `chars` characters or its bytes do not fit.
MBool SetField(MByte* field, u32 size, u32 chars, const UCS2* s) {
  // No field passed in may be larger than this buffer, as the size test below is against the field
  // and not against out.
  MByte out[32];
  u32 n = 0;
  u16 count = GetStringChars(s);
  if (count > chars) return 0;
  for (u16 i = 0; i < count; i++) {
    UCS2 c = s[i];
    MByte enc[3];
    u32 k;
    // One byte below 0x80, two below 0x800, otherwise three: 0xE9 becomes C3 A9 and 0x20AC becomes
    // E2 82 AC.
    if (c < 0x80) {
      enc[0] = (MByte)c;
      k = 1;
    } else if (c < 0x800) {
      enc[0] = (MByte)(0xC0 | c >> 6);
      enc[1] = (MByte)(0x80 | (c & 0x3F));
      k = 2;
    } else {
      enc[0] = (MByte)(0xE0 | c >> 12);
      enc[1] = (MByte)(0x80 | (c >> 6 & 0x3F));
      enc[2] = (MByte)(0x80 | (c & 0x3F));
      k = 3;
    }
    // The extra 1 reserves the closing zero. Nothing has been written to the field yet, so a
    // refusal keeps the old text.
    if (n + k + 1 > size) return 0;
    MEM_CPY(out + n, enc, k);
    n += k;
  }
  // Clearing the whole field provides the closing zero and keeps remains of a longer old text out
  // of the stored file.
  MEM_SET(field, 0, size);
  MEM_CPY(field, out, n);
  return 1;
}

}  // namespace

// ---- UI settings ------------------------------------------------------------
void IniSettings_SetDefault() {
  fIniSettings = IniRecord{};
  // The counter is raised before use, so the first reference handed out after a reset is 0.
  fIniSettings.messageReference = 0xFFFF;
  fIniSettings.localeCode = Locale_CurrentIndex();
}

ESTATUS IniSettings_Read() { return ReadFile(FS_TYPE_SETTINGS, DecodeIni); }

// Returns ENoError even when the defaults had to be used. The store must already be readable, or
// stored settings are passed over.
ESTATUS IniSettings_Initialise() {
  if (IniSettings_Read() != ENoError) IniSettings_SetDefault();
  return ENoError;
}

ESTATUS IniSettings_Write() {
  MByte bytes[INI_RECORD];
  EncodeIni(bytes);
  return WriteFile(FS_TYPE_SETTINGS, bytes, INI_RECORD);
}

ESTATUS IniSettings_Terminate() { return IniSettings_Write(); }

u32 IniSettings_SystemFlags() { return fIniSettings.systemFlags; }
void IniSettings_SetSystemFlags(u32 flags) { fIniSettings.systemFlags = flags; }

// Wraps from 0xFFFF to 0. The new value survives a restart only if the settings are written
// afterwards.
u16 IniSettings_MessageReference() { return ++fIniSettings.messageReference; }

const MByte* IniSettings_PhoneNumber() { return FieldOrNull(fIniSettings.ownNumber); }
u16 IniSettings_LocaleCode() { return fIniSettings.localeCode; }
void IniSettings_SetLocaleCode(u16 code) { fIniSettings.localeCode = code; }
u16 IniSettings_NumberOfServers() { return fIniSettings.servers; }

// Takes the first unused entry and returns its index, or 0xFFFF for a null address or a full
// table. It copies SMS_ADDRESS bytes whatever the address length, so the caller's buffer must be
// that large. An address already present is added again.
u16 IniSettings_AddServer(const MByte* address) {
  if (address == nullptr) return 0xFFFF;
  for (u16 i = 0; i < INI_SERVERS; i++) {
    ServerEntry& e = fIniSettings.server[i];
    if (e.used == 1) continue;
    e.used = 1;
    MEM_CPY(e.address, address, SMS_ADDRESS);
    fIniSettings.servers++;
    return i;
  }
  return 0xFFFF;
}

// Clears the entry without shifting the others, so their indexes stay valid and the gap is used by
// the next addition.
MBool IniSettings_DeleteServer(u16 index) {
  if (index >= INI_SERVERS || fIniSettings.server[index].used != 1) return 0;
  fIniSettings.server[index] = ServerEntry{};
  fIniSettings.servers--;
  return 1;
}

// The pointer leads into the table, so its content changes if the entry is deleted or reused.
const MByte* IniSettings_GetServerNumber(u16 index) {
  if (index >= INI_SERVERS || fIniSettings.server[index].used != 1) return nullptr;
  return fIniSettings.server[index].address;
}

// The first two bytes must agree, then only the digit bytes in use are compared, so leftovers
// behind a shorter number do not matter.
MBool CompareSMSAddresses(const MByte* a, const MByte* b) {
  if (a[0] != b[0] || a[1] != b[1]) return 0;
  // Rounds digits up to bytes: 11 and 12 digits both give 6. Zero is handled apart because
  // subtracting 1 would wrap.
  u32 digits = a[0] == 0 ? 0 : (a[0] - 1u) / 2 + 1;
  if (digits > SMS_ADDR_BYTES) digits = SMS_ADDR_BYTES;
  // MEM_CMP's result is used as the number of equal bytes, so equality means it reaches the full
  // count.
  return MEM_CMP(a + 2, b + 2, digits) == digits;
}

// Returns the lowest matching index, or 0xFFFF if there is none.
u16 IniSettings_GetServerIndex(const MByte* address) {
  if (address == nullptr) return 0xFFFF;
  for (u16 i = 0; i < INI_SERVERS; i++)
    if (fIniSettings.server[i].used == 1 && CompareSMSAddresses(fIniSettings.server[i].address, address)) return i;
  return 0xFFFF;
}

// ---- Personal details -------------------------------------------------------
void PISettings_SetDefault() { fPISettings = PIRecord{}; }
ESTATUS PISettings_Read() { return ReadFile(FS_TYPE_PERSONAL, DecodePI); }

// A missing or invalid file gives empty details rather than an error.
ESTATUS PISettings_Initialise() {
  if (PISettings_Read() != ENoError) PISettings_SetDefault();
  return ENoError;
}

// The fields are laid end to end in the order DecodePI expects; changing one side alone would make
// stored files unreadable.
ESTATUS PISettings_Write() {
  MByte bytes[PI_RECORD];
  MEM_CPY(bytes, fPISettings.forename, PI_FORENAME);
  MEM_CPY(bytes + PI_FORENAME, fPISettings.surname, PI_SURNAME);
  MEM_CPY(bytes + PI_FORENAME + PI_SURNAME, fPISettings.house, PI_HOUSE);
  MEM_CPY(bytes + PI_FORENAME + PI_SURNAME + PI_HOUSE, fPISettings.postcode, PI_POSTCODE);
  return WriteFile(FS_TYPE_PERSONAL, bytes, PI_RECORD);
}

ESTATUS PISettings_Terminate() { return PISettings_Write(); }

const MByte* PISettings_Forename() { return FieldOrNull(fPISettings.forename); }
const MByte* PISettings_Surname() { return FieldOrNull(fPISettings.surname); }
const MByte* PISettings_HouseNumber() { return FieldOrNull(fPISettings.house); }
const MByte* PISettings_PostCode() { return FieldOrNull(fPISettings.postcode); }

// The limit passed here counts characters, while the field size counts UTF-8 bytes. Accented text
// can therefore be refused before it reaches the character limit.
MBool PISettings_SetForename(const UCS2* s) { return SetField(fPISettings.forename, PI_FORENAME, 15, s); }
MBool PISettings_SetSurname(const UCS2* s) { return SetField(fPISettings.surname, PI_SURNAME, 25, s); }
MBool PISettings_SetHouseNumber(const UCS2* s) { return SetField(fPISettings.house, PI_HOUSE, 15, s); }
MBool PISettings_SetPostCode(const UCS2* s) { return SetField(fPISettings.postcode, PI_POSTCODE, 10, s); }
