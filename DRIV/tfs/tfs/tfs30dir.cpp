// File system names: directory entries and name sums, adding, removing and
// moving entries, and path resolution.
#include <cstring>

#include "tfs.h"
#include "tfs0dir.h"

// Maintains directories as dense arrays of fixed-size entries stored in cluster chains, and turns
// paths into a directory and a last name. Position 1 holds the number of positions in its ENT_SIZE
// field, position 2 refers to the parent, and positions divisible by NAME_SUM_SPAN hold one-byte
// name sums for the entries after them. Lookups go from find_file_dir through find_location to the
// sector cache. Adding therefore means taking a position, filling the entry, storing its sum and
// raising the count, while removal fills the gap with the last entry.
char resolvebuf[RESOLVE_LIMIT + 1];
char* nameptr[RESOLVE_LIMIT];

namespace {
char s_MyName[ENT_NAME_MAX + 1];
u8 s_Entry[FFS_ENTRY];
}  // namespace

u32 ent_get32(const u8* e, u32 at) {
  return u32{e[at]} << 24 | u32{e[at + 1]} << 16 | u32{e[at + 2]} << 8 | e[at + 3];
}

void ent_put32(u8* e, u32 at, u32 v) {
  e[at] = static_cast<u8>(v >> 24);
  e[at + 1] = static_cast<u8>(v >> 16);
  e[at + 2] = static_cast<u8>(v >> 8);
  e[at + 3] = static_cast<u8>(v);
}

// Adds the bytes modulo 256, so "AB" gives 65 + 66 = 131. Different names can share a sum; it only
// rules entries out.
u8 compute_name_sum(const char* pp_Name) {
  u8 s = 0;
  for (const char* p = pp_Name; *p != '\0'; ++p) s = static_cast<u8>(s + static_cast<u8>(*p));
  return s;
}

// Follows the FAT chain to the cluster holding the entry. If entries took 128 bytes, sectors 512
// and clusters 16384, entry 133 would start at byte 17024: the second cluster, sector 1, offset
// 128. On failure the outputs stay untouched.
bool find_location(u32 vp_Dir, u32 vp_EntryNo, u32* pp_Sec, u32* pp_Off) {
  const u64 vl_Byte = u64{vp_EntryNo} * FFS_ENTRY;
  const u64 vl_Cluster = vl_Byte / br->cluster_size;
  if (vl_Cluster >= br->num_clusters) return false;
  u32 c = vp_Dir;
  for (u64 k = 0; k < vl_Cluster; ++k) {
    if (!is_FAT_range_OK(c)) return false;
    c = FAT_read(c);
  }
  if (!is_FAT_range_OK(c)) return false;
  const u32 vl_In = static_cast<u32>(vl_Byte % br->cluster_size);
  *pp_Sec = c * br->sectors_in_cluster + vl_In / FFS_SECTOR;
  *pp_Off = vl_In % FFS_SECTOR;
  return true;
}

// Points into a cache buffer, so the address holds only until that buffer is recycled.
u8* get_dir_entry_with_sector(u32 vp_Sector, u32 vp_Off) { return getblk(static_cast<s32>(vp_Sector), 1) + vp_Off; }

u8* get_dir_entry_with_pos(u32 vp_Dir, u32 vp_EntryPos) {
  u32 s = 0, o = 0;
  if (!find_location(vp_Dir, vp_EntryPos, &s, &o)) return nullptr;
  return get_dir_entry_with_sector(s, o);
}

// The count includes the name sum positions, so it is also the number of the next position to be
// taken.
s32 get_num_files_in_dir(u32 vp_Dir) {
  const u8* e = get_dir_entry_with_pos(vp_Dir, 1);
  if (e == nullptr) return 0;
  const u32 n = ent_get32(e, ENT_SIZE);
  // No directory holds more positions than the volume has room for.
  const u32 vl_Max = br->num_clusters * (br->cluster_size / FFS_ENTRY);
  return n > vl_Max ? static_cast<s32>(vl_Max) : static_cast<s32>(n);
}

// With a span of 10, the sum of entry 23 would be byte 2 of entry 20. Multiples of the span have
// no sum and must not be passed.
u8 read_name_sum(u32 vp_Dir, u32 vp_Entry) {
  const u8* b = get_dir_entry_with_pos(vp_Dir, vp_Entry / NAME_SUM_SPAN * NAME_SUM_SPAN);
  return b == nullptr ? 0 : b[vp_Entry % NAME_SUM_SPAN - 1];
}

void set_name_sum(u32 vp_Dir, u32 vp_Entry, u8 vp_NameSum) {
  u32 s = 0, o = 0;
  if (vp_Entry % NAME_SUM_SPAN == 0 || !find_location(vp_Dir, vp_Entry / NAME_SUM_SPAN * NAME_SUM_SPAN, &s, &o)) return;
  getblk(static_cast<s32>(s), 1)[o + vp_Entry % NAME_SUM_SPAN - 1] = vp_NameSum;
  buf_modified(static_cast<s32>(s));
}

s32 find_file_dir(u32 vp_Dir, const char* pp_Name, u8 vp_Type) {
  const s32 n = get_num_files_in_dir(vp_Dir);
  // Without a name the result is the number of positions.
  if (pp_Name == nullptr) return n;
  const u8 vl_Sum = compute_name_sum(pp_Name);
  for (s32 p = 1; p < n; ++p) {
    // Comparing sums first avoids loading the sectors of entries that cannot match.
    if (p % NAME_SUM_SPAN == 0 || read_name_sum(vp_Dir, static_cast<u32>(p)) != vl_Sum) continue;
    const u8* e = get_dir_entry_with_pos(vp_Dir, static_cast<u32>(p));
    if (e == nullptr) return -1;
    if (std::strncmp(pp_Name, reinterpret_cast<const char*>(e + ENT_NAME), ENT_NAME_MAX) == 0 &&
        (vp_Type == ST_ANY || e[ENT_STATUS] == vp_Type)) {
      return p;
    }
  }
  return -1;
}

namespace {
// Position n of a directory, with a new cluster when it starts one.
s32 take_position(u32 vp_Dir, u32 n, u32* pp_Sector, u32* pp_Offset) {
  // The position opens a new cluster when its byte offset is a multiple of the cluster size. Level
  // 1 leaves the last free cluster untouched.
  if (u64{n} * FFS_ENTRY % br->cluster_size == 0) {
    const s32 c = alloc_cluster(1);
    if (c < 0) return FFS_FULL;
    add_new_cluster(vp_Dir, static_cast<u32>(c));
  }
  return find_location(vp_Dir, n, pp_Sector, pp_Offset) ? FFS_SUCCESS : FFS_FULL;
}
}  // namespace

// Only finds room; the count in position 1 stays as it is until the caller raises it.
s32 alloc_free_entry(u32 vp_Dir, u32* pp_Sector, u32* pp_Offset) {
  return take_position(vp_Dir, static_cast<u32>(get_num_files_in_dir(vp_Dir)), pp_Sector, pp_Offset);
}

// For when the next position is due to hold name sums: takes that one and the one after, and
// returns the location of the second.
s32 alloc_free_entry2(u32 vp_Dir, u32* pp_Sector, u32* pp_Offset) {
  const u32 n = static_cast<u32>(get_num_files_in_dir(vp_Dir));
  const s32 r = take_position(vp_Dir, n, pp_Sector, pp_Offset);
  return r != FFS_SUCCESS ? r : take_position(vp_Dir, n + 1, pp_Sector, pp_Offset);
}

void init_dir_entry(u8* e, u8 vp_Status, u32 vp_FirstClu, u32 vp_Attr, u32 vp_Date, u32 vp_Size, const char* pp_Name) {
  std::memset(e, 0, FFS_ENTRY);
  e[ENT_STATUS] = vp_Status;
  ent_put32(e, ENT_FIRST_CLUSTER, vp_FirstClu);
  ent_put32(e, ENT_ATTR, vp_Attr);
  ent_put32(e, ENT_DATE, vp_Date);
  ent_put32(e, ENT_SIZE, vp_Size);
  std::strncpy(reinterpret_cast<char*>(e + ENT_NAME), pp_Name, ENT_NAME_MAX);
  // strncpy does not terminate a name that fills the field, so the last byte is forced to zero
  // before the sum is taken.
  e[FFS_ENTRY - 1] = 0;
  e[ENT_NAME_SUM] = compute_name_sum(reinterpret_cast<const char*>(e + ENT_NAME));
}

namespace {

void add_to_count(u32 vp_Dir, s32 vp_Delta) {
  u32 s = 0, o = 0;
  if (!find_location(vp_Dir, 1, &s, &o)) return;
  u8* e = get_dir_entry_with_sector(s, o);
  ent_put32(e, ENT_SIZE, static_cast<u32>(static_cast<s32>(ent_get32(e, ENT_SIZE)) + vp_Delta));
  buf_modified(static_cast<s32>(s));
}

// Removes entry e by moving the last entry into its place. With 10 positions and e = 4, entry 9
// goes to 4 and the count becomes 9. Returns the first cluster of the removed entry, or 0xFFFFFFFF
// on failure or when it had none, a value free_chain ignores.
u32 remove_f_internal2(u32 d, u32 e) {
  const u32 n = static_cast<u32>(get_num_files_in_dir(d));
  u32 es = 0, eo = 0, ls = 0, lo = 0;
  if (n == 0 || e >= n || !find_location(d, e, &es, &eo)) return 0xFFFFFFFF;
  const u32 L = n - 1;
  // Keeps the target sector cached while the last entry and its name sum are loaded.
  buflock(static_cast<s32>(es));
  // Read now, because the move overwrites this entry.
  const u32 vl_First = ent_get32(get_dir_entry_with_sector(es, eo), ENT_FIRST_CLUSTER);
  if (e != L && find_location(d, L, &ls, &lo)) {
    std::memcpy(s_Entry, get_dir_entry_with_sector(ls, lo), FFS_ENTRY);
    const u8 vl_Sum = read_name_sum(d, L);
    std::memcpy(get_dir_entry_with_sector(es, eo), s_Entry, FFS_ENTRY);
    buf_modified(static_cast<s32>(es));
    for (OFILE_T& of : ofile) {
      // An open file whose entry was moved must follow it to the new position.
      if (of.used == 1 && of.fh != nullptr && of.fh->dir == d && of.fh->entry_off == L) of.fh->entry_off = e;
    }
    if (e % NAME_SUM_SPAN != 0) set_name_sum(d, e, vl_Sum);
  }
  bufunlock(static_cast<s32>(es));
  add_to_count(d, -1);
  // When the removed position was the first of its cluster, that cluster is now empty and leaves
  // the chain.
  if (u64{L} * FFS_ENTRY % br->cluster_size == 0) free_last_cluster(d);
  return vl_First == 0 ? 0xFFFFFFFF : vl_First;
}

}  // namespace

u32 remove_f_internal(u32 vp_Dir, u32 vp_EntOff) {
  const u32 r = remove_f_internal2(vp_Dir, vp_EntOff);
  const s32 n = get_num_files_in_dir(vp_Dir);
  // A remainder of 1 means the last position holds name sums for no entries, so it goes too. With
  // a span of 10 and 21 positions left, that is position 20.
  if (n % static_cast<s32>(NAME_SUM_SPAN) == 1) remove_f_internal2(vp_Dir, static_cast<u32>(n - 1));
  return r;
}

// Renames within a directory or moves an entry to another one. A rename needs a new name, while a
// move may keep the old one by passing null.
s32 move_to_dir(u32 vp_OldDir, u32 vp_OldOff, u32 vp_NewDir, const char* pp_NewName) {
  u32 os = 0, oo = 0;
  if (!find_location(vp_OldDir, vp_OldOff, &os, &oo)) return FFS_INVALIDPATH;
  if (vp_OldDir == vp_NewDir) {
    if (pp_NewName == nullptr) return FFS_INVALIDPATH;
    // Another entry of that name stays the only one.
    const s32 vl_Existing = find_file_dir(vp_NewDir, pp_NewName, ST_ANY);
    // Finding the entry itself is allowed, so renaming to the same name succeeds.
    if (vl_Existing >= 0 && static_cast<u32>(vl_Existing) != vp_OldOff) return FFS_FILEEXIST;
    ffs_begin_tr(0, 0);
    u8* e = get_dir_entry_with_sector(os, oo);
    std::memset(e + ENT_NAME, 0, FFS_ENTRY - ENT_NAME);
    std::strncpy(reinterpret_cast<char*>(e + ENT_NAME), pp_NewName, ENT_NAME_MAX);
    e[ENT_NAME_SUM] = compute_name_sum(reinterpret_cast<const char*>(e + ENT_NAME));
    buf_modified(static_cast<s32>(os));
    // The sum is kept twice, in the entry and in the name sum position; lookups use the latter.
    set_name_sum(vp_OldDir, vp_OldOff, e[ENT_NAME_SUM]);
    ffs_end_tr();
    return FFS_SUCCESS;
  }
  u8* e = get_dir_entry_with_sector(os, oo);
  // A directory cannot be moved into itself.
  if (ent_get32(e, ENT_FIRST_CLUSTER) == vp_NewDir) return FFS_INVALIDPATH;
  buflock(static_cast<s32>(os));
  std::memcpy(s_Entry, e, FFS_ENTRY);
  const char* vl_Name = pp_NewName != nullptr ? pp_NewName : reinterpret_cast<const char*>(s_Entry + ENT_NAME);
  // vl_Name may point into s_Entry, whose name area is cleared below, so the name is kept
  // separately.
  char vl_Copy[ENT_NAME_MAX + 1] = {};
  std::strncpy(vl_Copy, vl_Name, ENT_NAME_MAX);
  if (find_file_dir(vp_NewDir, vl_Copy, ST_ANY) >= 0) {
    bufunlock(static_cast<s32>(os));
    return FFS_FILEEXIST;
  }
  ffs_begin_tr(0, 0);
  const s32 n = get_num_files_in_dir(vp_NewDir);
  // If the next position is a multiple of the span it must hold name sums, so the entry goes one
  // further and the count rises by 2.
  const bool vl_Two = n % static_cast<s32>(NAME_SUM_SPAN) == 0;
  u32 ns = 0, no = 0;
  if ((vl_Two ? alloc_free_entry2(vp_NewDir, &ns, &no) : alloc_free_entry(vp_NewDir, &ns, &no)) != FFS_SUCCESS) {
    bufunlock(static_cast<s32>(os));
    return FFS_FULL;
  }
  std::memset(s_Entry + ENT_NAME, 0, FFS_ENTRY - ENT_NAME);
  std::strncpy(reinterpret_cast<char*>(s_Entry + ENT_NAME), vl_Copy, ENT_NAME_MAX);
  s_Entry[ENT_NAME_SUM] = compute_name_sum(vl_Copy);
  std::memcpy(get_dir_entry_with_sector(ns, no), s_Entry, FFS_ENTRY);
  buf_modified(static_cast<s32>(ns));
  const u32 vl_NewPos = static_cast<u32>(n) + (vl_Two ? 1u : 0u);
  set_name_sum(vp_NewDir, vl_NewPos, s_Entry[ENT_NAME_SUM]);
  if (s_Entry[ENT_STATUS] == ST_DIR) {
    u32 ps = 0, po = 0;
    // A moved directory's position 2 has to refer to its new parent.
    if (find_location(ent_get32(s_Entry, ENT_FIRST_CLUSTER), 2, &ps, &po)) {
      ent_put32(get_dir_entry_with_sector(ps, po), ENT_FIRST_CLUSTER, vp_NewDir);
      buf_modified(static_cast<s32>(ps));
    }
  }
  bufunlock(static_cast<s32>(os));
  add_to_count(vp_NewDir, vl_Two ? 2 : 1);
  // Comes last because it overwrites s_Entry and may shift other entries of the old directory. It
  // shares the transaction with the new entry.
  remove_f_internal(vp_OldDir, vp_OldOff);
  ffs_end_tr();
  return FFS_SUCCESS;
}

const char* find_my_name_in_par_dir(u32 vp_ParDir, u32 vp_Dir) {
  const s32 n = get_num_files_in_dir(vp_ParDir);
  // Starts at 3, past the name sums, the directory's own entry and the one for its parent.
  for (s32 p = 3; p < n; ++p) {
    if (p % NAME_SUM_SPAN == 0) continue;
    const u8* e = get_dir_entry_with_pos(vp_ParDir, static_cast<u32>(p));
    if (e == nullptr) return nullptr;
    if (ent_get32(e, ENT_FIRST_CLUSTER) == vp_Dir) {
      std::memcpy(s_MyName, e + ENT_NAME, ENT_NAME_MAX);
      s_MyName[ENT_NAME_MAX] = '\0';
      // A static buffer, overwritten by the next successful call.
      return s_MyName;
    }
  }
  return nullptr;
}

// Appends pp_From back to front: "ab" and "cd" give "abdc". pp_To needs room for REVERSE_LIMIT
// characters and the terminator; a longer result is refused with pp_To unchanged.
s32 reverse_strcat(char* pp_To, const char* pp_From) {
  const size_t t = std::strlen(pp_To), f = std::strlen(pp_From);
  if (t + f > REVERSE_LIMIT) return FFS_MEMORYERR;
  for (size_t i = 0; i < f; ++i) pp_To[t + i] = pp_From[f - 1 - i];
  pp_To[t + f] = '\0';
  return FFS_SUCCESS;
}

// Splits a path into names stored one after another in resolvebuf: "/a b /c.txt" gives "/", "a b"
// and "c.txt" and returns 3. A blank path gives -1, one that reaches RESOLVE_LIMIT gives 0. The
// pointers hold until the next call.
s32 resolve_name(const char* pp_Name, char** pp_Arg) {
  u32 i = 0, w = 0;
  s32 n = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto sep = [](char c) { return c == '/' || c == '\\'; };
  while (pp_Name[i] != '\0' && blank(pp_Name[i])) {
    if (++i >= RESOLVE_LIMIT) return 0;
  }
  if (pp_Name[i] == '\0') return -1;
  // A leading separator becomes a name of its own, which is how path_resolve recognises an
  // absolute path.
  if (sep(pp_Name[i])) {
    resolvebuf[w] = pp_Name[i];
    resolvebuf[w + 1] = '\0';
    pp_Arg[n++] = &resolvebuf[w];
    w += 2;
    if (++i >= RESOLVE_LIMIT) return 0;
  }
  for (;;) {
    while (pp_Name[i] != '\0' && (blank(pp_Name[i]) || sep(pp_Name[i]))) {
      if (++i >= RESOLVE_LIMIT) return 0;
    }
    if (pp_Name[i] == '\0') return n;
    const u32 vl_Start = w;
    while (pp_Name[i] != '\0' && !sep(pp_Name[i])) {
      resolvebuf[w++] = pp_Name[i];
      if (++i >= RESOLVE_LIMIT) return 0;
    }
    while (w > vl_Start && resolvebuf[w - 1] == ' ') --w;
    resolvebuf[w++] = '\0';
    pp_Arg[n++] = &resolvebuf[vl_Start];
  }
}

// Walks all names but the last, which is returned without being looked up and so need not exist. A
// relative path starts at cur_dir. Returns 1 on success, 0 on failure.
s32 path_resolve(const char* pp_Path, u32* pp_Dir, char** pp_LastName) {
  const s32 n = resolve_name(pp_Path, nameptr);
  if (n < 1) return 0;
  s32 k = 0;
  u32 d;
  if (nameptr[0][0] == '/' || nameptr[0][0] == '\\') {
    d = br->root_start;
    if (n == 1) {
      // The root alone has no last name, so "." stands in for it.
      nameptr[0][0] = '.';
      *pp_Dir = d;
      *pp_LastName = nameptr[0];
      return 1;
    }
    k = 1;
  } else {
    d = static_cast<u32>(p_fs->cur_dir);
  }
  for (; k < n - 1; ++k) {
    const s32 p = find_file_dir(d, nameptr[k], ST_DIR);
    if (p < 0) return 0;
    const u8* e = get_dir_entry_with_pos(d, static_cast<u32>(p));
    // Checks the cluster number from the entry before the walk goes on from it.
    if (e == nullptr || !is_FAT_range_OK(ent_get32(e, ENT_FIRST_CLUSTER))) return 0;
    d = ent_get32(e, ENT_FIRST_CLUSTER);
  }
  *pp_Dir = d;
  *pp_LastName = nameptr[n - 1];
  return 1;
}
