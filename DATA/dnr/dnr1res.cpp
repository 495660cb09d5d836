// The resolver's records: the query, the response parser, the cache and
// host entries in callers' buffers.
#include <cstring>

#include "dnr.h"
#include "trace.h"

namespace {

// Turns names into queries and responses into cache entries, and copies entries into callers'
// buffers. The stored query links these steps: dnr_build_query writes it into an entry,
// dnr_parse_response checks a response's identifier against it, and dnr_lookup_cache decodes the
// name from it to find the entry again. An entry is reserved by dnr_find_cache_entry, filled by
// the parser and can then be found until its TTL runs out or it is reused. Callers of
// dnr_reuse_cache_entry and dnr_invalidate_cache_entry must hold itsMutex, which those two do not
// take themselves.
enum : u32 { DNS_HEADER = 12, RR_FIXED = 10, MAX_HOPS = 1024 };
enum : u16 { FLAG_RD = 0x0100, FLAG_QR = 0x8000, RCODE_MASK = 0x000F };

// Reads a (possibly compressed) name at pos into out as dotted text
// (out may be null: the name is only walked). *next is the position after
// the name where it starts. Pointers must point backwards, so no name
// loops; DNR_BAD_NAME when the text would not fit in `size`.
u8 ReadName(const u8* msg, u32 len, u32 pos, char* out, u32 size, u32* next) {
  u32 vl_Out = 0;
  bool vl_Jumped = false;
  u32 vl_Limit = pos;  // a pointer must point before this
  for (u32 vl_Hops = 0; vl_Hops < MAX_HOPS; ++vl_Hops) {
    if (pos >= len) return DNR_MALFORMED;
    const u8 c = msg[pos];
    if ((c & 0xC0) == 0xC0) {
      if (pos + 1 >= len) return DNR_MALFORMED;
      const u32 vl_Target = static_cast<u32>(c & 0x3F) << 8 | msg[pos + 1];
      // Only the first pointer sets the resume position: a name at 40 that is just a pointer to 12
      // lets the record continue at 42.
      if (!vl_Jumped) *next = pos + 2;
      // Each target must lie below the one before, so the targets only fall and the walk ends:
      // after a pointer to 40, the next must point to 39 or lower.
      if (vl_Target >= vl_Limit) return DNR_MALFORMED;
      vl_Jumped = true;
      vl_Limit = vl_Target;
      pos = vl_Target;
      continue;
    }
    if (c & 0xC0) return DNR_MALFORMED;
    if (c == 0) {
      if (!vl_Jumped) *next = pos + 1;
      if (out) out[vl_Out] = 0;
      return DNR_DONE;
    }
    if (pos + 1 + c > len) return DNR_MALFORMED;
    if (out) {
      // Label, a dot before all but the first, and the terminator.
      if (vl_Out + (vl_Out ? 1u : 0u) + c + 1 > size) return DNR_BAD_NAME;
      if (vl_Out) out[vl_Out++] = '.';
      std::memcpy(out + vl_Out, msg + pos + 1, c);
      vl_Out += c;
    }
    pos += 1 + c;
  }
  return DNR_MALFORMED;
}

// Appends a name to the entry's name area: false when it does not fit.
bool AddName(TDNRHostent* he, const char* name) {
  const u32 n = static_cast<u32>(std::strlen(name)) + 1;
  if (he->itsNamesLen + n > DNR_NAME_MAX) return false;
  std::memcpy(he->itsNames + he->itsNamesLen, name, n);
  he->itsNamesLen = static_cast<u16>(he->itsNamesLen + n);
  return true;
}

// The host name becomes `name`; the previous one moves to the aliases.
void ReplaceName(TDNRHostent* he, const char* name) {
  char vl_Old[DNR_NAME_MAX];
  std::memcpy(vl_Old, he->itsNames, he->itsNamesLen);
  const u32 vl_OldLen = he->itsNamesLen;
  const u32 vl_FirstLen = vl_OldLen ? static_cast<u32>(std::strlen(vl_Old)) + 1 : 0;
  const u8 vl_Aliases = he->itsNbAliases;
  he->itsNamesLen = 0;
  he->itsNbAliases = 0;
  if (!AddName(he, name)) {
    // Does not fit: the entry stays as it was.
    std::memcpy(he->itsNames, vl_Old, vl_OldLen);
    he->itsNamesLen = static_cast<u16>(vl_OldLen);
    he->itsNbAliases = vl_Aliases;
    return;
  }
  if (vl_FirstLen && AddName(he, vl_Old)) ++he->itsNbAliases;
  u32 p = vl_FirstLen;
  for (u8 i = 0; i < vl_Aliases && p < vl_OldLen; ++i) {
    if (he->itsNbAliases < DNR_MAX_ALIASES && AddName(he, vl_Old + p)) ++he->itsNbAliases;
    p += static_cast<u32>(std::strlen(vl_Old + p)) + 1;
  }
}

}  // namespace

u8 dnr_encode_qname(const char* name, u8* out, u32 size, u32* length) {
  u32 o = 0;
  const char* p = name;
  while (*p) {
    const char* e = std::strchr(p, '.');
    const u32 n = e ? static_cast<u32>(e - p) : static_cast<u32>(std::strlen(p));
    // An empty label would end the name early.
    if (n > 63 || (n == 0 && e && e[1] != 0) || (n == 0 && p == name)) return DNR_BAD_NAME;
    if (o + 1 + n + 1 > size) return DNR_NAME_TOO_LONG;
    out[o++] = static_cast<u8>(n);
    std::memcpy(out + o, p, n);
    o += n;
    if (!e) break;
    p = e + 1;
  }
  if (o + 1 > size) return DNR_NAME_TOO_LONG;
  out[o++] = 0;
  *length = o;
  return DNR_DONE;
}

u8 dnr_build_query(TDNRCacheEntry* e, const char* name, u16 type) {
  u8* q = e->itsQueryBuffer + 2;
  u32 vl_NameLen = 0;
  // Encoding comes first, so a refused name uses up no query identifier.
  const u8 r = dnr_encode_qname(name, q + DNS_HEADER, DNR_NAME_MAX, &vl_NameLen);
  if (r != DNR_DONE) return r;
  os_get_mutex(GDNR->itsMutex);
  const u16 vl_ID = GDNR->itsQueryID++;
  os_release_mutex(GDNR->itsMutex);
  std::memset(q, 0, DNS_HEADER);
  c_write_u16(q, vl_ID);
  c_write_u16(q + 2, FLAG_RD);
  c_write_u16(q + 4, 1);
  u8* t = q + DNS_HEADER + vl_NameLen;
  c_write_u16(t, type);
  c_write_u16(t + 2, 1);
  c_write_u16(e->itsQueryBuffer, static_cast<u16>(DNS_HEADER + vl_NameLen + 4));
  e->itsFlags = static_cast<u8>((e->itsFlags & ~DNR_CACHE_TYPE) | (type & DNR_CACHE_TYPE));
  return DNR_DONE;
}

u8 dnr_parse_response(TDNRCacheEntry* e, const u8* msg, u32 len) {
  const u8* q = e->itsQueryBuffer + 2;
  if (len < DNS_HEADER || c_read_u16(msg) != c_read_u16(q)) return DNR_MALFORMED;
  const u16 vl_Flags = c_read_u16(msg + 2);
  if (!(vl_Flags & FLAG_QR)) return DNR_MALFORMED;
  switch (vl_Flags & RCODE_MASK) {
    case 0: break;
    case 2: return DNR_SERVER_FAILURE;
    case 3: return DNR_NAME_ERROR;
    default: return DNR_NO_USABLE_ANSWER;
  }
  const u16 vl_QdCount = c_read_u16(msg + 4), vl_AnCount = c_read_u16(msg + 6);
  if (vl_AnCount == 0) return DNR_NO_USABLE_ANSWER;
  u32 pos = DNS_HEADER;
  for (u16 i = 0; i < vl_QdCount; ++i) {
    u32 vl_Next = 0;
    const u8 r = ReadName(msg, len, pos, nullptr, 0, &vl_Next);
    if (r != DNR_DONE) return r;
    pos = vl_Next + 4;
    if (pos > len) return DNR_MALFORMED;
  }
  if (pos >= len) return DNR_NO_USABLE_ANSWER;
  TDNRHostent* he = &e->itsDNRHE;
  const u8 vl_Type = e->itsFlags & DNR_CACHE_TYPE;
  // An address query keeps the asked name that dnr_query stored. A reverse query starts empty, so
  // that the first name in the answer becomes the host name.
  if (vl_Type != DNR_QTYPE_A) {
    he->itsNamesLen = 0;
    he->itsNbAliases = 0;
  }
  // Counted afresh, since a retry parses another response into the same entry.
  he->itsNbAddr = 0;
  e->itsCacheTime = os_get_tick_count();
  e->itsTTL = 0xFFFFFFFFu;
  bool vl_Replaced = false;
  for (u16 i = 0; i < vl_AnCount; ++i) {
    u32 vl_Next = 0;
    const u8 r = ReadName(msg, len, pos, nullptr, 0, &vl_Next);
    if (r != DNR_DONE) return r;
    pos = vl_Next;
    if (len - pos < RR_FIXED) return DNR_MALFORMED;
    const u16 vl_RType = c_read_u16(msg + pos), vl_Class = c_read_u16(msg + pos + 2);
    const u32 vl_TTL = c_read_u32(msg + pos + 4);
    const u16 vl_RdLen = c_read_u16(msg + pos + 8);
    pos += RR_FIXED;
    if (len - pos < vl_RdLen) return DNR_MALFORMED;
    const u32 vl_RData = pos;
    pos += vl_RdLen;
    if (vl_Class != 1) continue;
    bool vl_Kept = false;
    if (vl_RType == DNR_QTYPE_A) {
      if (vl_RdLen != 4) return DNR_MALFORMED;
      if (he->itsNbAddr < DNR_MAX_ADDRS) {
        he->itsAddr[he->itsNbAddr++] = c_read_u32(msg + vl_RData);
        vl_Kept = true;
      }
    } else if (vl_RType == 5 || vl_RType == DNR_QTYPE_PTR) {
      if (vl_RdLen < 1) return DNR_MALFORMED;
      char vl_Name[DNR_NAME_MAX];
      u32 vl_After = 0;
      const u8 r2 = ReadName(msg, len, vl_RData, vl_Name, sizeof vl_Name, &vl_After);
      if (r2 == DNR_MALFORMED) return r2;
      // A name too long for the buffer is passed over without failing the response, as is one
      // running past its record's data.
      if (r2 == DNR_DONE && vl_After <= pos) {
        if (he->itsNamesLen == 0) {
          vl_Kept = AddName(he, vl_Name);
        } else if (vl_RType == 5 && !vl_Replaced) {
          // Type 5 is CNAME: its first target becomes the host name and the asked name an alias.
          // Further names are added as aliases while there is room.
          ReplaceName(he, vl_Name);
          vl_Replaced = vl_Kept = true;
        } else if (he->itsNbAliases < DNR_MAX_ALIASES && AddName(he, vl_Name)) {
          ++he->itsNbAliases;
          vl_Kept = true;
        }
      }
    }
    // The shortest nonzero TTL among the kept records wins, multiplied by 1000 to compare with
    // os_get_tick_count: 300 gives 300000. The product is formed in 64 bits because from 4294968
    // on it no longer fits 32; such a value leaves itsTTL unchanged.
    if (vl_Kept && vl_TTL != 0 && u64{vl_TTL} * 1000 < e->itsTTL) e->itsTTL = vl_TTL * 1000;
  }
  // An address query answered without an address has not been answered.
  if (vl_Type == DNR_QTYPE_A && he->itsNbAddr == 0) return DNR_NO_USABLE_ANSWER;
  return DNR_DONE;
}

// ---- Host entries in callers' buffers ------------------------------------------

namespace {
// Each part starts where the one before ends: 16 + 5 * 4 = 36, 36 + 4 * 4 = 52, 52 + 3 * 4 = 64,
// and 64 + 300 = 364 is DNR_HOSTENT_BYTES.
enum : u32 { OFF_ADDR_LIST = 16, OFF_ADDRS = 36, OFF_ALIAS_LIST = 52, OFF_NAMES = 64 };
u8* Bytes(bsd_hostent* h) { return reinterpret_cast<u8*>(h); }
const u8* Bytes(const bsd_hostent* h) { return reinterpret_cast<const u8*>(h); }
void PutPtr(u8* at, const void* p) {
  const u32 v = rtk_PtrToU32(p);
  std::memcpy(at, &v, 4);
}
u32 GetU32(const u8* at) {
  u32 v;
  std::memcpy(&v, at, 4);
  return v;
}
}  // namespace

// The pointers written are absolute, so a copy of the buffer made elsewhere still points into the
// original.
void dnr_fill_user_buffer(const TDNRHostent* he, bsd_hostent* host) {
  u8* b = Bytes(host);
  // Clearing gives both pointer lists their closing null, which dnr_HostAddr tests for.
  std::memset(b, 0, DNR_HOSTENT_BYTES);
  const u32 n = he->itsNamesLen <= DNR_NAME_MAX ? u32{he->itsNamesLen} : u32{DNR_NAME_MAX};
  std::memcpy(b + OFF_NAMES, he->itsNames, n);
  host->h_addrtype = 1;
  host->h_length = 4;
  host->h_name = rtk_PtrToU32(b + OFF_NAMES);
  host->h_addr_list = rtk_PtrToU32(b + OFF_ADDR_LIST);
  host->h_aliases = rtk_PtrToU32(b + OFF_ALIAS_LIST);
  for (u32 i = 0; i < he->itsNbAddr && i < DNR_MAX_ADDRS; ++i) {
    c_write_u32(b + OFF_ADDRS + 4 * i, he->itsAddr[i]);
    PutPtr(b + OFF_ADDR_LIST + 4 * i, b + OFF_ADDRS + 4 * i);
  }
  // p is the offset of the first alias: after host.example.com, 16 characters, it is 17, so the
  // alias lies at byte 64 + 17 = 81.
  u32 p = n ? static_cast<u32>(strnlen(he->itsNames, n)) + 1 : 0;
  for (u32 i = 0; i < he->itsNbAliases && i < DNR_MAX_ALIASES && p < n; ++i) {
    PutPtr(b + OFF_ALIAS_LIST + 4 * i, b + OFF_NAMES + p);
    p += static_cast<u32>(strnlen(he->itsNames + p, n - p)) + 1;
  }
}

const char* dnr_HostName(const bsd_hostent* he) { return rtk_U32ToPtr<const char>(he->h_name); }

u32 dnr_HostAddr(const bsd_hostent* he, u32 i) {
  if (i >= DNR_MAX_ADDRS || !he->h_addr_list) return 0;
  const u32 a = GetU32(Bytes(he) + OFF_ADDR_LIST + 4 * i);
  return a ? c_read_u32(rtk_U32ToPtr<const u8>(a)) : 0;
}

const char* dnr_HostAlias(const bsd_hostent* he, u32 i) {
  if (i >= DNR_MAX_ALIASES || !he->h_aliases) return nullptr;
  return rtk_U32ToPtr<const char>(GetU32(Bytes(he) + OFF_ALIAS_LIST + 4 * i));
}

// ---- Cache -----------------------------------------------------------------------

namespace {

// Shifts the entries between the old and the new rank by one: with the order 0, 1, 2, moving entry
// 2 to rank 0 gives 2, 0, 1. An entry not in the list changes nothing.
void MoveTo(u8 entry, u32 rank) {
  u8* mru = GDNR->itsCacheMRU;
  u32 at = 0;
  while (at < DNR_NB_CACHE && mru[at] != entry) ++at;
  if (at == DNR_NB_CACHE) return;
  while (at > rank) {
    mru[at] = mru[at - 1];
    --at;
  }
  while (at < rank) {
    mru[at] = mru[at + 1];
    ++at;
  }
  mru[rank] = entry;
  for (u32 i = 0; i < DNR_NB_CACHE; ++i) GDNR->itsCache[mru[i]].itsMRUIndex = static_cast<u8>(i);
}

u8 IndexOf(const TDNRCacheEntry* e) { return static_cast<u8>(e - GDNR->itsCache); }

}  // namespace

void dnr_reuse_cache_entry(TDNRCacheEntry* e) { MoveTo(IndexOf(e), 0); }

// The last rank makes dnr_find_cache_entry look at this entry first, and a TTL of 0 counts as
// expired at any time.
void dnr_invalidate_cache_entry(TDNRCacheEntry* e) {
  e->itsTTL = 0;
  e->itsFlags &= static_cast<u8>(~DNR_CACHE_VALID);
  MoveTo(IndexOf(e), DNR_NB_CACHE - 1);
}

TDNRCacheEntry* dnr_lookup_cache(const char* name, u8 type) {
  if (!GDNR || !GDNR->itsCache) return nullptr;
  TDNRCacheEntry* hit = nullptr;
  os_get_mutex(GDNR->itsMutex);
  const u32 now = os_get_tick_count();
  // Goes by position rather than by rank, because invalidating an entry reorders the ranks during
  // the loop.
  for (u32 i = 0; i < DNR_NB_CACHE && !hit; ++i) {
    TDNRCacheEntry* e = &GDNR->itsCache[i];
    if ((e->itsFlags & DNR_CACHE_IN_USE) || !(e->itsFlags & DNR_CACHE_VALID) || (e->itsFlags & DNR_CACHE_TYPE) != type)
      continue;
    char vl_Name[DNR_NAME_MAX];
    u32 vl_Next = 0;
    const u32 vl_Len = c_read_u16(e->itsQueryBuffer);
    // The unsigned difference holds when the tick count wraps: stored at 0xFFFFFFFB and read at 5,
    // the age is 10.
    if (now - e->itsCacheTime >= e->itsTTL || vl_Len > DNR_QUERY_MAX ||
        ReadName(e->itsQueryBuffer + 2, vl_Len, DNS_HEADER, vl_Name, sizeof vl_Name, &vl_Next) != DNR_DONE) {
      dnr_invalidate_cache_entry(e);
      continue;
    }
    // Case counts here, and decoded names have no trailing dot, so a name asked with one misses
    // and is queried.
    if (std::strcmp(vl_Name, name) == 0) hit = e;
  }
  if (hit) {
    dnr_reuse_cache_entry(hit);
    tra1_3trace(PROCESS_DNR, "dnr_lookup_cache(): Query [%s] found in cache.", name);
  }
  os_release_mutex(GDNR->itsMutex);
  return hit;
}

TDNRCacheEntry* dnr_find_cache_entry() {
  os_get_mutex(GDNR->itsMutex);
  TDNRCacheEntry* found = nullptr;
  // Searches from the least recently used end for an entry that holds nothing, so a cached result
  // is given up only when there is none.
  for (u32 r = DNR_NB_CACHE; r-- > 0 && !found;) {
    TDNRCacheEntry* e = &GDNR->itsCache[GDNR->itsCacheMRU[r]];
    if (!(e->itsFlags & (DNR_CACHE_IN_USE | DNR_CACHE_VALID))) found = e;
  }
  // Now the least recently used result may go. With all three entries in use the result is null,
  // so at most three requests can wait at a time although there are five slots.
  for (u32 r = DNR_NB_CACHE; r-- > 0 && !found;) {
    TDNRCacheEntry* e = &GDNR->itsCache[GDNR->itsCacheMRU[r]];
    if (!(e->itsFlags & DNR_CACHE_IN_USE)) found = e;
  }
  if (found) {
    // Reserved under the same lock as the search, so two callers cannot get one entry. Clearing
    // DNR_CACHE_VALID hides the old result from lookups.
    found->itsFlags = static_cast<u8>((found->itsFlags | DNR_CACHE_IN_USE) & ~DNR_CACHE_VALID);
    found->itsDNRHE = TDNRHostent{};
  }
  os_release_mutex(GDNR->itsMutex);
  return found;
}
