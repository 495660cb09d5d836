// The directory tree inside a volume: the path walk, directories and their
// streams, the current directory, attributes, times and file identifiers.
#include <cstdarg>
#include <cstring>

#include "tff0glob.h"

namespace {

// An entry holds only its name and its place in the tree; owner, mode, times and size sit in a
// separate comm entry. Names made by create_link point to one comm entry, so a change made through
// one of them shows through the others.
FCOM_T& commOf(FFSEnt* e) {
  return (e->type == FT_DIR ? e->entry.dir.comm : e->entry.file.comm)->entry.comm;
}
FFSEnt* parentOf(FFSEnt* e) {
  return e->type == FT_DIR ? e->entry.dir.parent_dir : e->entry.file.parent_dir;
}
// Compares user ids only; the group id is fetched because FsGetId delivers both, and is then
// ignored.
bool isOwner(const FCOM_T& c) {
  u16 vl_User, vl_Group;
  FsGetId(&vl_User, &vl_Group);
  return c.user_id == vl_User;
}

// The record's volume field must be set before this pair is used, since it alone selects the lock.
void recAcquire(FILE_FFS* f, int) { FfsLockVolume(f->volume); }
void recRelease(FILE_FFS* f, int) { FfsUnlockVolume(f->volume); }

// The child of d named by the first vp_Len characters of pp_Name.
FFSEnt* childNamed(FlashGlob* v, FFSEnt* d, const char* pp_Name, size_t vp_Len) {
  // The count ends the walk after about total_ent steps, so a damaged chain that loops back on
  // itself can't hang the search.
  u32 vl_Guard = 0;
  for (FFSEnt* e = d->entry.dir.first; e && e != FFS_REMOVED && vl_Guard <= v->total_ent;
       e = e->entry.dir.next, ++vl_Guard) {
    const char* n = e->entry.dir.name;
    // The name must also end at vp_Len. For the path part "abc", strncmp alone would accept an
    // entry "abcd"; its fourth character is not the terminator, so it is passed over.
    if (std::strncmp(n, pp_Name, vp_Len) == 0 && n[vp_Len] == '\0') return e;
  }
  return nullptr;
}

// Removes trailing '/' into a bounded copy; -1 with error 38 when too long.
s32 cutSlashes(const char* pp_Name, char (&a_Out)[256]) {
  size_t n = std::strlen(pp_Name);
  while (n > 0 && pp_Name[n - 1] == '/') --n;
  // 255 characters plus the terminator fill a_Out exactly. A name made up only of slashes passes
  // and gives an empty string, which the callers have to handle themselves.
  if (n > 255) {
    ffs_Fail(FFS_ENAMETOOLONG);
    return -1;
  }
  std::memcpy(a_Out, pp_Name, n);
  a_Out[n] = '\0';
  return 0;
}

// Climbs the parent pointers from d, testing d itself first, so a directory counts as part of its
// own subtree. The step limit keeps a looped parent chain from running on.
bool inSubtree(FFSEnt* pp_Top, FFSEnt* d) {
  for (u32 vl_Guard = 0; d && d != FFS_REMOVED && vl_Guard < 256; ++vl_Guard) {
    if (d == pp_Top) return true;
    d = d->entry.dir.parent_dir;
  }
  return false;
}

// Turns a pointer into the word form kept for the task's current directory. A directory word of 0
// means that none is set.
u32 cwdWord(const void* p) { return p ? rtk_PtrToU32(p) : 0; }
}  // namespace

FFSEnt* ffs_ParentOf(FFSEnt* e) { return parentOf(e); }

// Leaves f->volume alone: the lock callbacks bound here use whatever volume the record already
// carries.
void ffs_BindPath(FILE_FFS* f) {
  f->ioctl = FlashIoctl;
  f->acquire = recAcquire;
  f->release = recRelease;
}

// Looks up one name directly in d. The permissions in vp_Perms are tested on d, not on the entry
// found, and *pp_Entry stays null on every failure. An empty name or one ending in '/' is refused
// with FFS_EINVAL before any permission test.
s32 ffs_FindName(FFSEnt* d, const char* pp_Name, int vp_Perms, FFSEnt** pp_Entry) {
  *pp_Entry = nullptr;
  size_t n = pp_Name ? std::strlen(pp_Name) : 0;
  if (n == 0 || pp_Name[n - 1] == '/') {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  if (CheckPermFFS(&commOf(d), vp_Perms) != 0) return -1;
  *pp_Entry = find_file(d, pp_Name);
  if (*pp_Entry == nullptr) {
    ffs_Fail(FFS_ENOENT);
    return -1;
  }
  return 0;
}

// The directory bit 0x4000 comes from the entry's type, and only the low 12 bits are taken from
// the stored mode. Directories report size 0.
void statistics(struct tffs::stat* pp_Buf, FFSEnt* e) {
  const FCOM_T& c = commOf(e);
  bool vl_Dir = e->type == FT_DIR;
  *pp_Buf = {};
  pp_Buf->st_ino = c.filenoFFS;
  pp_Buf->st_nlink = c.links;
  pp_Buf->st_size = vl_Dir ? 0 : static_cast<s32>(c.size);
  pp_Buf->st_atime = c.ac_time;
  pp_Buf->st_mtime = c.mod_time;
  pp_Buf->st_mode = static_cast<u16>((c.mode & 0xFFF) | (vl_Dir ? 0x4000 : 0));
  pp_Buf->st_uid = c.user_id;
  pp_Buf->st_gid = c.group_id;
}

// ---- Path walk ------------------------------------------------------------------

// Resolves the rest of FSPathFFS in the record's volume. 1 with the entry
// reached, 0 when ".." climbed above the volume's root (FSPathFFS then holds
// the rest), -1 on failure.
s32 ffs_Search(FILE_FFS* f, int vp_Lookup, int vp_AtCwd, FFSEnt** pp_Out) {
  FlashGlob* v = f->volume;
  FFSEnt* r = FfsRootDir(v);
  FFSEnt* d = r;
  // The current directory is a valid start only if it lies on this volume; otherwise the walk
  // begins at the root.
  if (vp_AtCwd) {
    u32 vl_Vol, vl_Dir;
    FsReadCWD(&vl_Vol, &vl_Dir);
    if (vl_Dir != 0 && vl_Vol == cwdWord(v)) d = rtk_U32ToPtr<FFSEnt>(vl_Dir);
  }
  const char* p = FSPathFFS;
  for (;;) {
    // Strips "." parts repeatedly, so "././a" becomes "a". A name that merely starts with a dot
    // matches neither test and is left as it is.
    for (;;) {
      if (p[0] == '.' && p[1] == '/') {
        p += 2;
        while (*p == '/') ++p;
      } else if (p[0] == '.' && p[1] == '\0') {
        ++p;
      } else {
        break;
      }
    }
    // Requiring '/' or the end after the two dots keeps a name such as "..x" an ordinary one.
    if (p[0] == '.' && p[1] == '.' && (p[2] == '/' || p[2] == '\0')) {
      p += 2;
      while (*p == '/') ++p;
      // p already stands behind the ".." here, so the rest left in FSPathFFS can be resolved from
      // above this volume without that step being taken twice.
      if (d == r) {
        FSPathFFS = p;
        return 0;
      }
      d = d->entry.dir.parent_dir;
      continue;
    }
    if (*p == '\0') {
      // Lookup 2 wants the parent of a final name that the caller will use itself. A path that is
      // used up, such as "a/..", leaves no such name and fails.
      if (vp_Lookup == 2) {
        ffs_Fail(FFS_ENOENT);
        return -1;
      }
      break;
    }
    u32 vl_Incr = 0;
    bool vl_Last = IsLastFFS(p, &vl_Incr) == 0;
    // Stops before the last name, which stays in FSPathFFS while d is its parent. For "x/../b" the
    // walk enters x, returns to the start and ends with "b" unresolved.
    if (vl_Last && vp_Lookup == 2) break;
    size_t vl_Len = std::strcspn(p, "/");
    if (vl_Len > 255) {
      ffs_Fail(FFS_ENAMETOOLONG);
      return -1;
    }
    // Search permission is tested in each directory before a name is looked up in it, so the walk
    // can't pass through a closed directory, even to find out whether a name exists.
    if (CheckPermFFS(&commOf(d), FFS_PERM_SEARCH) != 0) return -1;
    FFSEnt* c = childNamed(v, d, p, vl_Len);
    if (c == nullptr) {
      ffs_Fail(FFS_ENOENT);
      return -1;
    }
    if (c->type != FT_DIR) {
      // Only lookup 4 accepts a file, and only as the last part. Leaving the loop at once keeps d
      // a directory in every further round.
      if (vp_Lookup == 4 && vl_Last) {
        d = c;
        p += vl_Incr;
        break;
      }
      ffs_Fail(FFS_ENOTDIR);
      return -1;
    }
    d = c;
    p += vl_Incr;
  }
  ffs_BindPath(f);
  FSPathFFS = p;
  *pp_Out = d;
  return 1;
}

// ---- Directories ------------------------------------------------------------------

static s32 ffs_Mkdir(const char* pp_Name, u32 vp_Mode, FFSEnt* pp_Parent, u32 vp_Reserve,
                     u32 vp_Quota) {
  // Checks that can refuse the request come first, then the allocations, and the entry joins the
  // tree last. An early return therefore leaves the directory tree and the space accounts
  // unchanged.
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (CheckPermFFS(&commOf(pp_Parent), FFS_PERM_WRITE | FFS_PERM_SEARCH) != 0) return -1;
  char a_Name[256];
  if (pp_Name == nullptr || cutSlashes(pp_Name, a_Name) != 0) return -1;
  u32 vl_Len = static_cast<u32>(std::strlen(a_Name));
  if (vl_Len == 0 || InvalidNameFFS(a_Name, 0)) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  bool q = v->quota_enabled != 0;
  // Space booked for the new directory: the name without its terminator, 36 for the comm entry, 21
  // for the directory entry and 24 more with quotas. "logs" needs 4 + 57 = 61, or 4 + 81 = 85.
  // ffs_Rmdir takes off the same parts, so the figures must change together.
  u32 vl_Need = vl_Len + (q ? 81 : 57);
  if (q) {
    FDIR_T& pd = pp_Parent->entry.dir;
    // The reserves of all children must fit into the parent's own: with min_q 1000 and res_below
    // 700, a reserve of 400 gives 1100 and is refused. A limit of 0 means unlimited. The sums are
    // made in 64 bits so that large requests can't wrap round and pass.
    if ((pd.min_q != 0 && u64{pd.min_q} < u64{pd.res_below} + vp_Reserve) ||
        (pd.max_q != 0 && pd.max_q < vp_Quota)) {
      ffs_Fail(FFS_EINVAL);
      return -1;
    }
    if (u64{ffs_DirFree(pp_Parent)} < u64{vl_Need} + vp_Reserve) {
      ffs_Fail(FFS_ENOMEM);
      return -1;
    }
  }
  if (FlashRoom(vl_Need) == 0) return -1;
  if (find_file(pp_Parent, a_Name) != nullptr) {
    ffs_Fail(FFS_EEXIST);
    return -1;
  }
  // Two table entries are needed, one for the shared attributes and one for the name. Each failure
  // below hands back what was taken before it.
  FFSEnt* c = find_entry();
  if (c == nullptr) return -1;
  c->type = FT_COMM;
  FFSEnt* e = find_entry();
  if (e == nullptr) {
    FlashRetEntry(c);
    return -1;
  }
  e->type = FT_DIR;
  char* pl = static_cast<char*>(smmAlloc(v->smm, &e->entry.dir.name, vl_Len + 1));
  if (pl == nullptr) {
    FlashRetEntry(e);
    FlashRetEntry(c);
    ffs_Fail(FFS_ENOMEM);
    return -1;
  }
  std::memcpy(pl, a_Name, vl_Len + 1);
  e->entry.dir.name = pl;
  FCOM_T& cc = c->entry.comm;
  cc.addr = c;
  cc.links = 1;
  cc.frst_sect = cc.last_sect = 0xFFFF;
  cc.one_past_last = {0xFFFF, 0};
  cc.mod_time = cc.ac_time = timeAL(nullptr);
  // The counter is used directly while it is below 2^20. From then on numbers have to be searched
  // for, because an earlier entry may still hold them.
  cc.filenoFFS = v->fileno_gen < (1u << 20) ? v->fileno_gen++ : unique_fileno();
  // Overwrites the whole mode, so the permissions have to be set after it.
  cc.mode = 0x4000;
  SetPermFFS(&cc, static_cast<u16>(vp_Mode));
  FDIR_T& d = e->entry.dir;
  d.comm = c;
  if (q) {
    d.max_q = vp_Quota;
    d.min_q = vp_Reserve;
  }
  ffs_LinkChild(pp_Parent, e);
  v->tbls_size += vl_Need;
  ffs_Charge(pp_Parent, vl_Need);
  ffs_ChargeReserve(pp_Parent, vp_Reserve);
  ffs_Changed();
  return FlashSync(v->do_sync);
}

static s32 ffs_Rmdir(FFSEnt* e) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (e == ffs_Root() || e->type != FT_DIR) {
    ffs_Fail(e == ffs_Root() ? FFS_ENOENT : FFS_ENOTDIR);
    return -1;
  }
  FDIR_T& d = e->entry.dir;
  FFSEnt* ce = d.comm;
  FCOM_T& c = ce->entry.comm;
  if (CheckPermFFS(&commOf(d.parent_dir), FFS_PERM_WRITE) != 0) return -1;
  if (!isOwner(c)) {
    ffs_Fail(FFS_EPERM);
    return -1;
  }
  // Children block the removal only when this is the last link. With links at 2, another entry
  // still shares the comm entry.
  if (d.first != nullptr && c.links == 1) {
    ffs_Fail(FFS_EEXIST);
    return -1;
  }
  // An open stream and a task's current directory both hold plain pointers to this entry, which
  // would dangle once it is freed.
  if (d.dir != nullptr || d.cwds != 0) {
    ffs_Fail(FFS_EBUSY);
    return -1;
  }
  // Parent and name length are read now because unlinking and freeing the name come before their
  // last use.
  FFSEnt* pl_Parent = d.parent_dir;
  u32 vl_Len = static_cast<u32>(std::strlen(d.name));
  ffs_UnlinkChild(e);
  if (v->quota_enabled) {
    // The length is widened to s64 before the minus sign; negating it as u32 would give a huge
    // positive charge. The reserve is returned from d.min_q, so this must run before the fields
    // are cleared below.
    ffs_Charge(pl_Parent, -s64{vl_Len + 81});
    ffs_ChargeReserve(pl_Parent, -s64{d.min_q});
  }
  d.max_q = d.min_q = d.used = d.free = d.free_below = d.res_below = 0;
  // The 36 for the comm entry are released only with the last link. For "logs" without quotas that
  // is 36 + 25 = 61, the amount booked by ffs_Mkdir.
  if (--c.links == 0) {
    v->tbls_size -= 36;
    FlashRetEntry(ce);
  }
  v->tbls_size -= vl_Len + 21 + (v->quota_enabled ? 24 : 0);
  ffs_FreeName(e);
  FlashRetEntry(e);
  ffs_Changed();
  return FlashSync(v->do_sync);
}

// open_links counts the streams, while dir.dir remembers just the latest one. A null pos means
// that nothing has been read yet, so the first read starts at the first child.
static void open_dir(FFSEnt* d, FILE_FFS* f) {
  FCOM_T& c = commOf(d);
  ++c.open_links;
  c.ac_time = timeAL(nullptr);
  d->entry.dir.dir = f;
  f->handle = d;
  f->ioctl = FlashIoctl;
  f->acquire = recAcquire;
  f->release = recRelease;
  f->volume = Flash;
  f->pos = nullptr;
  f->flags = FFS_FCB_DIR;
  ffs_DirTransfers(f);
  f->curr_ptr = f->old_ptr = {0, POS_END, 0};
  ++Flash->opendirs;
}

s32 ffs_OpenDir(FFSEnt* d, FILE_FFS* f) {
  if (d->type != FT_DIR) {
    ffs_Fail(FFS_ENOTDIR);
    return -1;
  }
  FCOM_T& c = commOf(d);
  // The owner may open the directory even without read permission; others need it.
  if (!isOwner(c) && CheckPermFFS(&c, FFS_PERM_READ) != 0) return -1;
  open_dir(d, f);
  return 0;
}

s32 close_dir(FILE_FFS* f) {
  FlashGlob* v = Flash;
  FFSEnt* d = f->handle;
  FCOM_T& c = commOf(d);
  if (c.open_links) --c.open_links;
  if (c.open_links == 0) {
    d->entry.dir.dir = nullptr;
  } else if (d->entry.dir.dir == f) {
    d->entry.dir.dir = nullptr;
    for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
      FILE_FFS& o = FilesFFS[i];
      if (&o != f && o.ioctl == FlashIoctl && (o.flags & FFS_FCB_DIR) && o.handle == d) {
        d->entry.dir.dir = &o;
        break;
      }
    }
  }
  // The cleared ioctl marks the record as unused: the searches through FilesFFS accept only
  // records whose ioctl is FlashIoctl.
  f->ioctl = nullptr;
  f->handle = nullptr;
  f->pos = nullptr;
  if (v->opendirs) --v->opendirs;
  // Collection waits for the last directory stream to close, since streams keep raw entry pointers
  // in pos, and for more than 32 free entries.
  if (v->opendirs == 0 && v->free_ent > 32) FlashGarbageCollect();
  return 0;
}

// Steps streams standing on e back to its predecessor, so it must run while e's prev link is still
// valid. With children A, B, C and a stream on B, pos becomes A, and once B is unlinked the next
// read gives C. If e is the first child, pos becomes null and reading continues at the new first
// child.
void ffs_MoveStreams(FFSEnt* e) {
  for (u32 i = 0; i < FFS_MAX_FILES; ++i) {
    FILE_FFS& o = FilesFFS[i];
    if (o.ioctl == FlashIoctl && (o.flags & FFS_FCB_DIR) && o.pos == e) o.pos = e->entry.dir.prev;
  }
}

static s32 ffs_Readdir(FILE_FFS* f, tffs::dirent** pp_Out) {
  *pp_Out = nullptr;
  if (!(f->flags & FFS_FCB_DIR) || f->handle == nullptr || f->handle->type != FT_DIR) {
    ffs_Fail(FFS_EBADF);
    return -1;
  }
  FFSEnt* p = static_cast<FFSEnt*>(f->pos);
  // pos is the entry returned last, not the next one. The end of the directory is reported as 0
  // with a null *pp_Out, and pos stays where it is.
  FFSEnt* n = p == nullptr ? f->handle->entry.dir.first : p->entry.dir.next;
  if (n == nullptr || n == FFS_REMOVED) return 0;
  // A longer name is cut to fit, and strncpy doesn't terminate it then, hence the next line. The
  // result lies in the stream record, so the next successful read on this stream overwrites it.
  std::strncpy(f->dent.d_name, n->entry.dir.name, sizeof f->dent.d_name - 1);
  f->dent.d_name[sizeof f->dent.d_name - 1] = '\0';
  f->pos = n;
  *pp_Out = &f->dent;
  return 0;
}

static void fill_dir_entry(FFSEnt* e, tffs::DirEntry* pp_Out) {
  const FCOM_T& c = commOf(e);
  *pp_Out = {};
  // Points at the entry's own name instead of copying it, so the filled record is usable only as
  // long as that name stays in place.
  pp_Out->st_name = e->entry.dir.name;
  pp_Out->st_ino = c.filenoFFS;
  pp_Out->st_mode = static_cast<u16>((c.mode & 0xFFF) | (e->type == FT_DIR ? 0x4000 : 0));
  pp_Out->st_nlink = c.links;
  pp_Out->st_uid = c.user_id;
  pp_Out->st_gid = c.group_id;
  pp_Out->st_size = c.size;
  pp_Out->st_atime = c.ac_time;
  pp_Out->st_mtime = pp_Out->st_ctime = c.mod_time;
}

namespace {
// A chain through the entries' own next and prev links; sorting needs no extra memory for nodes.
// head and tail are either both null or both set, and the tail allows joining without a walk.
struct t_List {
  FFSEnt* head;
  FFSEnt* tail;
};
// Overwrites both links of e, so a caller walking a chain must fetch the next entry beforehand.
void append(t_List& l, FFSEnt* e) {
  e->entry.dir.next = nullptr;
  e->entry.dir.prev = l.tail;
  if (l.tail) {
    l.tail->entry.dir.next = e;
  } else {
    l.head = e;
  }
  l.tail = e;
}
void join(t_List& l, const t_List& r) {
  if (r.head == nullptr) return;
  if (l.tail == nullptr) {
    l = r;
    return;
  }
  l.tail->entry.dir.next = r.head;
  r.head->entry.dir.prev = l.tail;
  l.tail = r.tail;
}
}  // namespace

// Sorts a list: the first entry is the pivot, an entry x goes after it when
// cmp(pivot, x) < 0. The smaller part is sorted by recursion, the larger in
// the loop, so the depth stays logarithmic.
static t_List QuickSortFFS(t_List l, tffs::t_SortCmp cmp) {
  // vl_Out collects finished entries from the left and vl_Tail those from the right; l is the
  // unsorted middle. Sorting 3, 1, 2 upwards: pivot 3 goes to vl_Tail and l is 1, 2; pivot 1 goes
  // to vl_Out and l is 2; then 2 follows, and the final join gives 1, 2, 3.
  t_List vl_Out{nullptr, nullptr};
  t_List vl_Tail{nullptr, nullptr};  // sorted pieces to the right, in order
  while (l.head != nullptr) {
    FFSEnt* pv = l.head;
    tffs::DirEntry a, b;
    fill_dir_entry(pv, &a);
    t_List vl_Before{nullptr, nullptr}, vl_After{nullptr, nullptr};
    u32 nb = 0, na = 0;
    for (FFSEnt* x = pv->entry.dir.next; x != nullptr;) {
      FFSEnt* nx = x->entry.dir.next;
      fill_dir_entry(x, &b);
      // Entries that compare equal to the pivot land before it, so equal entries don't keep their
      // original order.
      if (cmp(&a, &b) < 0) {
        append(vl_After, x);
        ++na;
      } else {
        append(vl_Before, x);
        ++nb;
      }
      x = nx;
    }
    t_List vl_Pivot{nullptr, nullptr};
    append(vl_Pivot, pv);
    if (nb <= na) {
      t_List s = QuickSortFFS(vl_Before, cmp);
      join(vl_Out, s);
      join(vl_Out, vl_Pivot);
      l = vl_After;
    } else {
      t_List s = QuickSortFFS(vl_After, cmp);
      // Builds pivot, sorted right part and earlier tail in that order. The new piece lies to the
      // left of everything already in vl_Tail.
      join(vl_Pivot, s);
      join(vl_Pivot, vl_Tail);
      vl_Tail = vl_Pivot;
      l = vl_Before;
    }
  }
  join(vl_Out, vl_Tail);
  return vl_Out;
}

static s32 ffs_Sortdir(FFSEnt* d, tffs::t_SortCmp cmp) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (d->type != FT_DIR || cmp == nullptr) {
    ffs_Fail(d->type != FT_DIR ? FFS_ENOTDIR : FFS_EINVAL);
    return -1;
  }
  // A stream's position is an entry in the chain; reordering under it would make reads skip or
  // repeat names.
  if (commOf(d).open_links != 0) {
    ffs_Fail(FFS_EBUSY);
    return -1;
  }
  FDIR_T& dd = d->entry.dir;
  // With no child or just one the order can't change, so nothing is marked as changed or written.
  if (dd.first == nullptr || dd.first->entry.dir.next == nullptr) return 0;
  t_List l{dd.first, nullptr};
  for (FFSEnt* e = dd.first; e; e = e->entry.dir.next) l.tail = e;
  t_List s = QuickSortFFS(l, cmp);
  dd.first = s.head;
  s.head->entry.dir.prev = nullptr;
  ffs_Changed();
  return FlashSync(v->do_sync);
}

// ---- Current directory --------------------------------------------------------

void ffs_CwdDec(FFSEnt* d) {
  // The test for zero keeps the counter from wrapping, which would make ffs_Rmdir report the
  // directory busy.
  if (d != nullptr && d->type == FT_DIR && d->entry.dir.cwds) --d->entry.dir.cwds;
}

// Gives up the task's current directory (on whichever volume it lies).
void ffs_LeaveCwd() {
  u32 vl_Vol, vl_Dir;
  FsReadCWD(&vl_Vol, &vl_Dir);
  if (vl_Dir != 0) {
    FlashGlob* pl_Vol = rtk_U32ToPtr<FlashGlob>(vl_Vol);
    // The counter belongs to the volume that holds the directory, perhaps not the one in use now,
    // so the request goes through that volume's own ioctl. ffs_UnlockedIoctl serves it without a
    // volume lock.
    pl_Vol->sys.ioctl(nullptr, FFS_CHDIR_DEC, pl_Vol, rtk_U32ToPtr<FFSEnt>(vl_Dir));
  }
  FsSaveCWD(0, 0);
}

static s32 ffs_Chdir(FFSEnt* d) {
  if (d->type != FT_DIR) {
    ffs_Fail(FFS_ENOTDIR);
    return -1;
  }
  if (CheckPermFFS(&commOf(d), FFS_PERM_SEARCH) != 0) return -1;
  FlashGlob* v = Flash;
  u32 vl_Vol, vl_Dir;
  FsReadCWD(&vl_Vol, &vl_Dir);
  // On the same volume the counter is lowered directly. Type and permission were tested above, so
  // a refused change leaves the old directory in force. Changing to the directory already current
  // takes its count from 1 to 0 and back to 1.
  if (vl_Dir != 0 && vl_Vol == cwdWord(v)) {
    ffs_CwdDec(rtk_U32ToPtr<FFSEnt>(vl_Dir));
    FsSaveCWD(0, 0);
  } else {
    ffs_LeaveCwd();
  }
  FsSaveCWD(cwdWord(v), cwdWord(d));
  ++d->entry.dir.cwds;
  return 0;
}

// "/" and the names from the volume's root down to d, each followed by "/"
// when vp_Trailing (else without the last one). 0, or -1 (34 too small).
s32 get_path(char* pp_Buf, u32 vp_Max, FFSEnt* d, int vp_Trailing, char** pp_Out) {
  FFSEnt* a_Levels[128];
  u32 n = 0;
  // Levels are gathered from d upwards and written out in reverse below.
  for (FFSEnt* e = d; e && e != FFS_REMOVED && n < 128; e = parentOf(e)) a_Levels[n++] = e;
  // Counts the terminator, the optional last slash and one slash per name. Levels "app", "a" and
  // "b" with a trailing slash need 1 + 1 + 4 + 2 + 2 = 10 bytes, which is "/app/a/b/" with its
  // terminator.
  u64 vl_Need = 1 + (vp_Trailing ? 1 : 0);
  for (u32 i = 0; i < n; ++i) vl_Need += std::strlen(a_Levels[i]->entry.dir.name) + 1;
  // Without a buffer one of exactly the needed size is allocated and vp_Max is ignored. It is not
  // kept here, so the caller has to look after it.
  if (pp_Buf == nullptr) {
    pp_Buf = static_cast<char*>(mallocAL(static_cast<u32>(vl_Need)));
    if (pp_Buf == nullptr) {
      ffs_Fail(FFS_ENOMEM);
      return -1;
    }
  } else if (vp_Max < vl_Need) {
    ffs_Fail(FFS_ERANGE);
    return -1;
  }
  char* p = pp_Buf;
  for (u32 i = n; i-- > 0;) {
    *p++ = '/';
    size_t k = std::strlen(a_Levels[i]->entry.dir.name);
    std::memcpy(p, a_Levels[i]->entry.dir.name, k);
    p += k;
  }
  if (vp_Trailing || n == 0) *p++ = '/';
  *p = '\0';
  *pp_Out = pp_Buf;
  return 0;
}

static s32 ffs_Getcwd(FlashGlob* v, char* pp_Buf, u32 vp_Size, char** pp_Out) {
  u32 vl_Vol, vl_Dir;
  FsReadCWD(&vl_Vol, &vl_Dir);
  // A current directory on another volume counts as none for this one.
  if (vl_Dir == 0 || vl_Vol != cwdWord(v)) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  return get_path(pp_Buf, vp_Size, rtk_U32ToPtr<FFSEnt>(vl_Dir), 1, pp_Out);
}

// ---- File identifiers and names ------------------------------------------------

u32 unique_fileno() {
  FlashGlob* v = Flash;
  for (u32 vl_Try = 0; vl_Try < (1u << 20); ++vl_Try) {
    u32 vl_Id = v->fileno_gen & 0xFFFFF;
    // Only the low 20 bits advance and the upper ones are kept, so a counter that has reached 2^20
    // stays there and ffs_Mkdir goes on searching. At 0x100000 the number 0 is skipped, the
    // counter becomes 0x100001 and 1 is tried next. A result of 0 means that none was free.
    v->fileno_gen = (v->fileno_gen & 0xFFF00000u) | ((vl_Id + 1) & 0xFFFFF);
    if (vl_Id == 0) continue;
    if (scan_for_fid(v, vl_Id) == nullptr) return vl_Id;
  }
  return 0;
}

FFSEnt* scan_for_fid(FlashGlob* v, u32 vp_Fid) {
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    for (FFSEnt& e : t->tbl) {
      if (e.type != FT_DIR && e.type != FT_FILE) continue;
      // Compares the low 20 bits only, so an identifier with a volume number above them also
      // matches. If several links share a comm entry, the first one in table order is returned.
      if (((commOf(&e).filenoFFS ^ vp_Fid) & 0xFFFFF) == 0) return &e;
    }
  }
  return nullptr;
}

static s32 ffs_GetName(FlashGlob* v, char* pp_Buf, u32 vp_Size, s32 vp_Kind, u32 vp_VolNum,
                       u32 vp_Fid, char** pp_Out) {
  *pp_Out = nullptr;
  // A foreign volume number is no error: 0 with a null *pp_Out tells the caller that this volume
  // doesn't hold the file, while -1 means a failure.
  if (vp_VolNum != v->vid) return 0;
  FFSEnt* e = scan_for_fid(v, vp_Fid);
  if (e == nullptr) {
    ffs_Fail(FFS_ENOENT);
    return -1;
  }
  // Kind 2 gives the full path without a trailing slash, kind 1 the bare name.
  if (vp_Kind == 2) return get_path(pp_Buf, vp_Size, e, 0, pp_Out);
  if (vp_Kind != 1) return -1;
  u32 vl_Need = static_cast<u32>(std::strlen(e->entry.dir.name)) + 1;
  if (pp_Buf == nullptr) {
    pp_Buf = static_cast<char*>(mallocAL(vl_Need));
    if (pp_Buf == nullptr) {
      ffs_Fail(FFS_ENOMEM);
      return -1;
    }
  } else if (vp_Size < vl_Need) {
    ffs_Fail(FFS_ERANGE);
    return -1;
  }
  std::memcpy(pp_Buf, e->entry.dir.name, vl_Need);
  *pp_Out = pp_Buf;
  return 0;
}

// 1 when a file name equals pp_Name on some mounted volume, else 0.
static s32 check_name(const char* pp_Name) {
  if (pp_Name == nullptr) return 0;
  for (FlashGlob& v : FlashGlobals) {
    if (!v.v_Mounted || v.files_tbl == nullptr) continue;
    semPend(FlashSem, 0);
    // The flag leads both loops out to the single semPost, so the semaphore is released whether or
    // not a name was found.
    bool vl_Found = false;
    for (FFSEnts* t = v.files_tbl; t && !vl_Found; t = t->next_tbl) {
      for (FFSEnt& e : t->tbl) {
        if (e.type == FT_FILE && std::strcmp(e.entry.file.name, pp_Name) == 0) {
          vl_Found = true;
          break;
        }
      }
    }
    semPost(FlashSem);
    if (vl_Found) return 1;
  }
  return 0;
}

// ---- Attributes and times -------------------------------------------------------

// The named entry with search and write permission, owned by the caller.
static FFSEnt* ownedName(const char* pp_Name, FFSEnt* d, bool vp_EmptyIsDir) {
  FFSEnt* e = nullptr;
  // With vp_EmptyIsDir an empty name stands for d itself. ffs_FindName would refuse it, so d's
  // permissions are tested here.
  if (vp_EmptyIsDir && (pp_Name == nullptr || *pp_Name == '\0')) {
    if (CheckPermFFS(&commOf(d), FFS_PERM_SEARCH | FFS_PERM_WRITE) != 0) return nullptr;
    e = d;
  } else if (ffs_FindName(d, pp_Name, FFS_PERM_SEARCH | FFS_PERM_WRITE, &e) != 0) {
    return nullptr;
  }
  if (!isOwner(commOf(e))) {
    ffs_Fail(FFS_EPERM);
    return nullptr;
  }
  return e;
}

static s32 ffs_Access(const char* pp_Name, FFSEnt* d, s32 vp_Mode) {
  FFSEnt* e = nullptr;
  if (ffs_FindName(d, pp_Name, FFS_PERM_SEARCH, &e) != 0) return -1;
  FCOM_T& c = commOf(e);
  // Bit 4 asks for reading, 2 for writing and 1 for searching; mode 0 tests only that the name
  // exists.
  if ((vp_Mode & 4) && CheckPermFFS(&c, FFS_PERM_READ) != 0) return -1;
  if (vp_Mode & 2) {
    if (CheckPermFFS(&c, FFS_PERM_WRITE) != 0) return -1;
    // A file that is open for writing or appending is reported as not writable, even if its
    // permissions allow it.
    if (e->type == FT_FILE && c.open_links && (c.open_mode & (OM_WRITE | OM_APPEND))) {
      ffs_Fail(FFS_EACCES);
      return -1;
    }
  }
  if ((vp_Mode & 1) && CheckPermFFS(&c, FFS_PERM_SEARCH) != 0) return -1;
  return 0;
}

// ---- Links -------------------------------------------------------------------------

static s32 create_link(const char* pp_Old, const char* pp_New, FFSEnt* od, FFSEnt* nd) {
  FlashGlob* v = Flash;
  if (v->quota_enabled) return -1;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  char a_Old[256], a_New[256];
  if (pp_Old == nullptr || pp_New == nullptr || cutSlashes(pp_Old, a_Old) != 0 ||
      cutSlashes(pp_New, a_New) != 0) {
    return -1;
  }
  u32 vl_Len = static_cast<u32>(std::strlen(a_New));
  if (vl_Len == 0 || InvalidNameFFS(a_New, 0)) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  // The room is tested before the type of the entry is known. A link gets no comm entry of its
  // own, so later only the length plus 21 for a directory or 17 for a file is booked.
  if (FlashRoom(vl_Len + 53) == 0) return -1;
  if (CheckPermFFS(&commOf(od), FFS_PERM_SEARCH) != 0 ||
      CheckPermFFS(&commOf(nd), FFS_PERM_SEARCH) != 0) {
    return -1;
  }
  // An old name that is empty, or was only slashes, means the directory od itself.
  FFSEnt* e = a_Old[0] == '\0' ? od : find_file(od, a_Old);
  if (e == nullptr) {
    ffs_Fail(FFS_ENOENT);
    return -1;
  }
  if (!isOwner(commOf(e))) {
    ffs_Fail(FFS_EPERM);
    return -1;
  }
  if (find_file(nd, a_New) != nullptr) {
    ffs_Fail(FFS_EEXIST);
    return -1;
  }
  if (CheckPermFFS(&commOf(nd), FFS_PERM_WRITE) != 0) return -1;
  // Linking a directory somewhere below itself would close a loop in the tree.
  if (e->type == FT_DIR && inSubtree(e, nd)) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  FCOM_T& c = commOf(e);
  // 255 is the highest link count; the increment below must not go past it.
  if (c.links == 0xFF) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  FFSEnt* n = find_entry();
  if (n == nullptr) return -1;
  n->type = e->type;
  char* pl = static_cast<char*>(smmAlloc(v->smm, &n->entry.dir.name, vl_Len + 1));
  if (pl == nullptr) {
    FlashRetEntry(n);
    ffs_Fail(FFS_ENOMEM);
    return -1;
  }
  std::memcpy(pl, a_New, vl_Len + 1);
  n->entry.dir.name = pl;
  // Raised only after the entry and its name have been obtained, so a failed link leaves the count
  // right.
  ++c.links;
  if (e->type == FT_DIR) {
    n->entry.dir.comm = e->entry.dir.comm;
    n->entry.dir.first = e->entry.dir.first;
    v->tbls_size += vl_Len + 21;
  } else {
    n->entry.file.comm = e->entry.file.comm;
    v->tbls_size += vl_Len + 17;
  }
  ffs_LinkChild(nd, n);
  ffs_Changed();
  return FlashSync(v->do_sync);
}

// ---- Requests ---------------------------------------------------------------------

s32 ffs_Fsearch(FILE_FFS* f, va_list ap) {
  // The arguments have no type check: their order and types must match what the caller passes.
  int vl_Lookup = va_arg(ap, int);
  int vl_AtCwd = va_arg(ap, int);
  FFSEnt** pl_Out = va_arg(ap, FFSEnt**);
  *pl_Out = nullptr;
  return ffs_Search(f, vl_Lookup, vl_AtCwd, pl_Out);
}

bool ffs_DirIoctl(FILE_FFS* f, s32 vp_Code, va_list ap, s32* pp_Result) {
  FlashGlob* v = Flash;
  // Stays -1 for the branches that leave early after setting an error. An unknown code returns
  // false and leaves *pp_Result untouched, so the caller can try elsewhere.
  s32 r = -1;
  switch (vp_Code) {
    case FFS_MKDIR: {
      const char* n = va_arg(ap, const char*);
      u32 mode = va_arg(ap, u32);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      u32 res = va_arg(ap, u32);
      u32 quota = va_arg(ap, u32);
      r = ffs_Mkdir(n, mode, d, res, quota);
      break;
    }
    case FFS_RMDIR:
      r = ffs_Rmdir(va_arg(ap, FFSEnt*));
      break;
    case FFS_OPENDIR:
      r = ffs_OpenDir(va_arg(ap, FFSEnt*), f);
      break;
    case FFS_READDIR:
      r = ffs_Readdir(f, va_arg(ap, tffs::dirent**));
      break;
    case FFS_CLOSEDIR:
      r = (f->flags & FFS_FCB_DIR) && f->handle ? close_dir(f) : 0;
      break;
    case FFS_SORTDIR: {
      // Read into a local first because the order in which call arguments are evaluated is
      // unspecified; two va_arg in one call could swap the values.
      FFSEnt* d = va_arg(ap, FFSEnt*);
      r = ffs_Sortdir(d, va_arg(ap, tffs::t_SortCmp));
      break;
    }
    case FFS_STAT: {
      // The name isn't used, but it has to be taken from the list to reach the arguments behind
      // it.
      va_arg(ap, const char*);
      struct tffs::stat* st = va_arg(ap, struct tffs::stat*);
      FFSEnt* e = va_arg(ap, FFSEnt*);
      statistics(st, e);
      r = 0;
      break;
    }
    case FFS_CHDIR:
      va_arg(ap, const char*);
      r = ffs_Chdir(va_arg(ap, FFSEnt*));
      break;
    case FFS_ACCESS: {
      const char* n = va_arg(ap, const char*);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      r = ffs_Access(n, d, va_arg(ap, s32));
      break;
    }
    case FFS_CHMOD:
    case FFS_CHOWN:
    case FFS_ATTRIB:
    case FFS_UTIME: {
      const char* n = va_arg(ap, const char*);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      if (vp_Code != FFS_ATTRIB && (v->flags & FL_RDONLY)) {
        ffs_Fail(FFS_EROFS);
        break;
      }
      FFSEnt* e = ownedName(n, d, vp_Code == FFS_UTIME);
      if (e == nullptr) break;
      FCOM_T& c = commOf(e);
      if (vp_Code == FFS_CHMOD) {
        SetPermFFS(&c, static_cast<u16>(va_arg(ap, u32)));
      } else if (vp_Code == FFS_CHOWN) {
        c.user_id = static_cast<u16>(va_arg(ap, u32));
        c.group_id = static_cast<u16>(va_arg(ap, u32));
      } else if (vp_Code == FFS_ATTRIB) {
        u32 mask = va_arg(ap, u32);
        u32* pl_Value = va_arg(ap, u32*);
        u32 vl_Old = c.attrib;
        // Replaces only the bits in mask, then hands back the former value. With attributes 0x0F,
        // mask 0x03 and value 0x05 the result is 0x0C | 0x01 = 0x0D, and the caller gets 0x0F. A
        // mask of 0 just reads.
        if (mask != 0 && pl_Value) c.attrib = (c.attrib & ~mask) | (*pl_Value & mask);
        if (pl_Value) *pl_Value = vl_Old;
      } else {
        const tffs::utimbuf* t = va_arg(ap, const tffs::utimbuf*);
        if (t == nullptr) {
          c.mod_time = c.ac_time = timeAL(nullptr);
        } else {
          c.mod_time = t->modtime;
          c.ac_time = t->actime;
        }
      }
      ffs_Changed();
      r = FlashSync(v->do_sync);
      break;
    }
    case FFS_GET_FSUID: {
      const char* n = va_arg(ap, const char*);
      FFSEnt* d = va_arg(ap, FFSEnt*);
      FFSEnt* e = nullptr;
      if (ffs_FindName(d, n, FFS_PERM_SEARCH | FFS_PERM_WRITE, &e) != 0) break;
      // The file number fills bits 0 to 19 and the volume number bits 20 to 27: volume 3 and file
      // 0x12 give 0x300012. The sign bit stays clear, so no identifier can be mistaken for -1.
      r = static_cast<s32>((commOf(e).filenoFFS & 0xFFFFF) | (v->vid & 0xFF) << 20);
      break;
    }
    case FFS_GET_QUOTA: {
      FFSEnt* d = va_arg(ap, FFSEnt*);
      u32* pl_Quota = va_arg(ap, u32*);
      u32* pl_Free = va_arg(ap, u32*);
      u32 q = ffs_QuotaOf(d);
      // A quota of 0 is not stored, so the caller's variable keeps its former value and should be
      // preset.
      if (q != 0 && pl_Quota) *pl_Quota = q;
      if (pl_Free) *pl_Free = ffs_DirFree(d);
      r = 0;
      break;
    }
    case FFS_GET_QUOTAM: {
      FFSEnt* d = va_arg(ap, FFSEnt*);
      tffs::FS_QUOTA_INFO* q = va_arg(ap, tffs::FS_QUOTA_INFO*);
      u32 vl_Free = ffs_DirFree(d);
      u32 vl_Quota = ffs_QuotaOf(d);
      if (vl_Quota != 0) q->quota = vl_Quota;
      const FDIR_T& dd = d->entry.dir;
      q->used = dd.used;
      q->free = vl_Free;
      q->reserved = dd.min_q;
      q->reserved_below = dd.res_below;
      q->free_below = dd.free_below;
      r = 0;
      break;
    }
    case FFS_LINK: {
      const char* o = va_arg(ap, const char*);
      const char* n = va_arg(ap, const char*);
      FFSEnt* od = va_arg(ap, FFSEnt*);
      r = create_link(o, n, od, va_arg(ap, FFSEnt*));
      break;
    }
    default:
      return false;
  }
  *pp_Result = r;
  return true;
}

// Volume requests that take no volume lock.
bool ffs_UnlockedIoctl(s32 vp_Code, va_list ap, s32* pp_Result) {
  switch (vp_Code) {
    case FFS_CHDIR_DEC:
      // ffs_LeaveCwd passes the volume before the directory; it is skipped here because the
      // counter is in the entry itself.
      va_arg(ap, FlashGlob*);
      ffs_CwdDec(va_arg(ap, FFSEnt*));
      *pp_Result = 0;
      return true;
    case FFS_TMPNAM:
      *pp_Result = check_name(va_arg(ap, const char*));
      return true;
    default:
      return false;
  }
}

s32 ffs_GetcwdRequest(FlashGlob* v, va_list ap) {
  char* b = va_arg(ap, char*);
  u32 n = va_arg(ap, u32);
  char** pl_Out = va_arg(ap, char**);
  *pl_Out = nullptr;
  return ffs_Getcwd(v, b, n, pl_Out);
}

s32 ffs_GetNameRequest(FlashGlob* v, va_list ap) {
  char* b = va_arg(ap, char*);
  u32 n = va_arg(ap, u32);
  s32 k = va_arg(ap, s32);
  u32 vol = va_arg(ap, u32);
  u32 fid = va_arg(ap, u32);
  char** pl_Out = va_arg(ap, char**);
  return ffs_GetName(v, b, n, k, vol, fid, pl_Out);
}
