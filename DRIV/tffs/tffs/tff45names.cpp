// Entry tables, child lists, and the name requests that the file
// operations need: remove and rename.
#include <cstring>
#include <utility>

#include "tff0glob.h"

// Hands out and takes back slots in the chained entry tables, keeps each directory's children in a
// doubly linked list, and builds remove and rename on top. find_entry and FlashRetEntry keep the
// table's and the volume's free counts in step, which lets FlashGarbageCollect recognise an empty
// table. Remove and rename first check the read-only flag, the names and the owner, then change
// links, charges and tbls_size together, and finish with ffs_Changed and FlashSync. Everything
// works on the volume in the global Flash, so that must be set before a call.
static FFSEnts* ffs_TableOf(FFSEnt* e) {
  for (FFSEnts* t = Flash->files_tbl; t; t = t->next_tbl) {
    if (e >= t->tbl && e < t->tbl + FFS_ENTS_PER_TBL) return t;
  }
  return nullptr;
}

// Returns a slot that is already counted as taken but whose type is not yet set. The caller must
// set the type before the next call, or the scan would find the same slot again and count it
// twice. The volume must already have its first table, because a new one is hung behind pl_Last.
FFSEnt* find_entry() {
  FlashGlob* v = Flash;
  FFSEnts* pl_Last = nullptr;
  for (FFSEnts* t = v->files_tbl; t; t = t->next_tbl) {
    pl_Last = t;
    if (t->free == 0) continue;
    for (FFSEnt& e : t->tbl) {
      if (e.type == FT_FREE) {
        --t->free;
        --v->free_ent;
        return &e;
      }
    }
  }
  FFSEnts* t = static_cast<FFSEnts*>(callocAL(1, sizeof(FFSEnts)));
  if (t == nullptr) {
    ffs_Fail(FFS_ENOMEM);
    return nullptr;
  }
  t->prev_tbl = pl_Last;
  pl_Last->next_tbl = t;
  // Slot 0 of the new table is handed out at once, so the total grows by a whole table but the
  // free counts by one less.
  t->free = FFS_ENTS_PER_TBL - 1;
  v->total_ent += FFS_ENTS_PER_TBL;
  v->free_ent += FFS_ENTS_PER_TBL - 1;
  return &t->tbl[0];
}

void FlashRetEntry(FFSEnt* e) {
  FFSEnts* t = ffs_TableOf(e);
  *e = {};
  // An entry that lies in no table is still cleared, but no count changes for it.
  if (t == nullptr) return;
  ++t->free;
  ++Flash->free_ent;
}

// Releases trailing tables that hold no entry.
void FlashGarbageCollect() {
  FlashGlob* v = Flash;
  FFSEnts* t = v->files_tbl;
  while (t->next_tbl) t = t->next_tbl;
  // The first table is kept even when empty, since find_entry needs it. An empty table with a used
  // one behind it also stays, as the walk stops at the first table that holds an entry.
  while (t != v->files_tbl && t->free == static_cast<s32>(FFS_ENTS_PER_TBL)) {
    FFSEnts* p = t->prev_tbl;
    p->next_tbl = nullptr;
    freeAL(t);
    v->total_ent -= FFS_ENTS_PER_TBL;
    v->free_ent -= FFS_ENTS_PER_TBL;
    t = p;
  }
}

void ffs_FreeName(FFSEnt* e) { smmDealloc(Flash->smm, &e->entry.dir.name); }

FFSEnt* find_file(FFSEnt* d, const char* pp_Name) {
  u32 vl_Guard = 0;
  // No list can be longer than total_ent, so the guard ends the walk even if damaged links form a
  // loop. Name and links are read through entry.dir for files as well, so both variants must keep
  // these fields in the same place.
  for (FFSEnt* e = d->entry.dir.first; e && e != FFS_REMOVED && vl_Guard < Flash->total_ent;
       e = e->entry.dir.next, ++vl_Guard) {
    if (std::strcmp(e->entry.dir.name, pp_Name) == 0) return e;
  }
  return nullptr;
}

// Puts the child at the head of the list, so the newest entry is found first. Quota charges are
// not touched here; ffs_Place adds them.
void ffs_LinkChild(FFSEnt* d, FFSEnt* e) {
  FFSEnt* f = d->entry.dir.first;
  e->entry.dir.next = f;
  e->entry.dir.prev = nullptr;
  if (f) f->entry.dir.prev = e;
  d->entry.dir.first = e;
  if (e->type == FT_FILE) {
    e->entry.file.parent_dir = d;
  } else {
    e->entry.dir.parent_dir = d;
  }
}

// Takes the entry out of its list but leaves its parent_dir set, which ffs_DropName relies on when
// it charges the directory afterwards.
void ffs_UnlinkChild(FFSEnt* e) {
  ffs_MoveStreams(e);
  FFSEnt* d = e->type == FT_FILE ? e->entry.file.parent_dir : e->entry.dir.parent_dir;
  FFSEnt* n = e->entry.dir.next;
  FFSEnt* p = e->entry.dir.prev;
  if (p) {
    p->entry.dir.next = n;
  } else if (d) {
    d->entry.dir.first = n;
  }
  if (n) n->entry.dir.prev = p;
  e->entry.dir.next = e->entry.dir.prev = nullptr;
}

bool ffs_Owns(FFSEnt* e) {
  FFSEnt* c = e->type == FT_DIR ? e->entry.dir.comm : e->entry.file.comm;
  u16 vl_User, vl_Group;
  FsGetId(&vl_User, &vl_Group);
  return c->entry.comm.user_id == vl_User;
}

// Returns 0, or -1 with the error set. 255 characters is the longest name taken, which with its
// terminator just fills the 256-byte buffers of ffs_Rename.
static s32 ffs_Name(const char* pp_Name) {
  if (pp_Name == nullptr || *pp_Name == '\0' || std::strchr(pp_Name, '/') != nullptr ||
      InvalidNameFFS(pp_Name, 0)) {
    ffs_Fail(FFS_EINVAL);
    return -1;
  }
  if (std::strlen(pp_Name) > 255) {
    ffs_Fail(FFS_ENAMETOOLONG);
    return -1;
  }
  return 0;
}

// Drops a file name; the file goes with its last name unless it is open.
static void ffs_DropName(FFSEnt* e) {
  FlashGlob* v = Flash;
  FFSEnt* c = e->entry.file.comm;
  FCOM_T& cc = c->entry.comm;
  --cc.links;
  ffs_UnlinkChild(e);
  if (cc.open_links) {
    // The entry, its name and its charges stay while a stream has the file open. The mark must
    // follow ffs_UnlinkChild, which sets both links to null.
    e->entry.file.next = e->entry.file.prev = FFS_REMOVED;
    return;
  }
  // A name costs its length plus 17, and the last name gives back 36 more for the shared entry.
  // For "a.txt" that is 22 + 36 = 58, the same as the length plus 53 that ffs_Amount counts.
  u32 vl_Name = static_cast<u32>(std::strlen(e->entry.file.name)) + 17;
  if (cc.links == 0) {
    FlashTruncZero(e, 1);
    v->tbls_size -= 36;
    // cc refers into c, so it must not be read once the entry is returned.
    FlashRetEntry(c);
    ffs_Charge(e->entry.file.parent_dir, -36);
  }
  // Widened before the minus sign, because negating the u32 would wrap to a large positive charge.
  ffs_Charge(e->entry.file.parent_dir, -s64{vl_Name});
  v->tbls_size -= vl_Name;
  ffs_FreeName(e);
  FlashRetEntry(e);
}

s32 ffs_Remove(const char* pp_Name, FFSEnt* d) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (ffs_Name(pp_Name) != 0) return -1;
  FFSEnt* e = nullptr;
  if (ffs_FindName(d, pp_Name, FFS_PERM_SEARCH | FFS_PERM_WRITE, &e) != 0) return -1;
  if (e->type != FT_FILE) {
    ffs_Fail(FFS_EISDIR);
    return -1;
  }
  if (!ffs_Owns(e)) {
    ffs_Fail(FFS_EPERM);
    return -1;
  }
  ffs_DropName(e);
  ffs_Changed();
  if (v->free_ent >= 33) FlashGarbageCollect();
  return FlashSync(v->do_sync);
}

// Bytes a name and what hangs below it are charged to its ancestors.
static u32 ffs_Amount(FFSEnt* e, u32 vp_NameLen) {
  FlashGlob* v = Flash;
  if (e->type == FT_DIR) return vp_NameLen + e->entry.dir.used + 81;
  const FCOM_T& c = e->entry.file.comm->entry.comm;
  // Files are charged in whole sectors. With 512-byte sectors, a size of 1000 and a 5-letter name
  // give 2 sectors, so 5 + 1024 + 53 = 1082; an empty file has no sectors.
  u32 vl_Sects = (c.size + v->sect_sz - 1) / v->sect_sz;
  return vp_NameLen + vl_Sects * v->sect_sz + 53;
}

static void ffs_Place(FFSEnt* e, FFSEnt* d, s64 vp_Amount) {
  ffs_LinkChild(d, e);
  ffs_Charge(d, vp_Amount);
  if (e->type == FT_DIR) ffs_ChargeReserve(d, e->entry.dir.min_q);
}

static void ffs_Unplace(FFSEnt* e, s64 vp_Amount) {
  // The parent is fetched before unlinking. The amount must equal the one given to ffs_Place, or
  // the used figures of the ancestors drift.
  FFSEnt* d = ffs_ParentOf(e);
  ffs_UnlinkChild(e);
  ffs_Charge(d, -vp_Amount);
  if (e->type == FT_DIR) ffs_ChargeReserve(d, -s64{e->entry.dir.min_q});
}

// Whether the new directory admits a moved entry of vp_Amount bytes; the
// error number is set when it does not.
static bool ffs_Admits(FFSEnt* e, FFSEnt* nd, u64 vp_Amount) {
  if (!Flash->quota_enabled) return true;
  const FDIR_T& t = nd->entry.dir;
  if (e->type == FT_DIR) {
    const FDIR_T& s = e->entry.dir;
    // The new directory's own reserve must cover those already below it plus the moved one: 1000
    // with 700 below refuses another 400. A limit smaller than the moved directory's own limit is
    // refused too.
    if ((s.min_q != 0 && t.min_q != 0 && u64{t.min_q} < u64{t.res_below} + s.min_q) ||
        (s.max_q != 0 && t.max_q != 0 && t.max_q < s.max_q)) {
      ffs_Fail(FFS_EINVAL);
      return false;
    }
    vp_Amount += s.min_q;
  }
  if (ffs_DirFree(nd) < vp_Amount) {
    ffs_Fail(FFS_ENOMEM);
    return false;
  }
  return true;
}

// Renames or moves one entry. An empty old name, or one of slashes alone, means pp_OldDir itself.
s32 ffs_Rename(const char* pp_Old, const char* pp_New, FFSEnt* pp_OldDir, FFSEnt* pp_NewDir) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  char a_Old[256], a_New[256];
  for (auto [pl_In, pl_Out] : {std::pair{pp_Old, a_Old}, std::pair{pp_New, a_New}}) {
    size_t n = pl_In ? std::strlen(pl_In) : 0;
    while (n > 0 && pl_In[n - 1] == '/') --n;
    if (n > 255) {
      ffs_Fail(FFS_ENAMETOOLONG);
      return -1;
    }
    if (n) std::memcpy(pl_Out, pl_In, n);
    pl_Out[n] = '\0';
  }
  if ((a_Old[0] != '\0' && ffs_Name(a_Old) != 0) || ffs_Name(a_New) != 0) return -1;
  if (CheckPermFFS(&pp_OldDir->entry.dir.comm->entry.comm, FFS_PERM_SEARCH) != 0 ||
      CheckPermFFS(&pp_NewDir->entry.dir.comm->entry.comm, FFS_PERM_SEARCH) != 0) {
    return -1;
  }
  FFSEnt* e = a_Old[0] == '\0' ? pp_OldDir : find_file(pp_OldDir, a_Old);
  if (e == nullptr || e == ffs_Root()) {
    ffs_Fail(e == nullptr ? FFS_ENOENT : FFS_EINVAL);
    return -1;
  }
  if (!ffs_Owns(e)) {
    ffs_Fail(FFS_EPERM);
    return -1;
  }
  // An existing target is refused rather than replaced, and that includes renaming an entry to the
  // name it already has.
  if (find_file(pp_NewDir, a_New) != nullptr) {
    ffs_Fail(FFS_EEXIST);
    return -1;
  }
  if (CheckPermFFS(&pp_NewDir->entry.dir.comm->entry.comm, FFS_PERM_WRITE) != 0) return -1;
  if (e->type == FT_DIR) {
    // Walks from the target up to the root. Meeting e on the way means the directory would end up
    // inside itself and be cut off from the tree.
    for (FFSEnt* d = pp_NewDir; d && d != FFS_REMOVED; d = d->entry.dir.parent_dir) {
      if (d == e) {
        ffs_Fail(FFS_EINVAL);
        return -1;
      }
    }
  }
  FFSEnt* pl_From = ffs_ParentOf(e);
  u32 vl_Old = static_cast<u32>(std::strlen(e->entry.dir.name));
  u32 vl_New = static_cast<u32>(std::strlen(a_New));
  // Signed, as the new name may be shorter: "log" to "logs7" gives 2, the reverse gives -2.
  s64 vl_Diff = s64{vl_New} - vl_Old;
  bool vl_Moves = pl_From != pp_NewDir;
  u32 vl_Amount = ffs_Amount(e, vl_Old);
  if (!vl_Moves) {
    if (v->quota_enabled && vl_Diff > 0 && ffs_DirFree(pp_NewDir) < static_cast<u64>(vl_Diff)) {
      ffs_Fail(FFS_ENOMEM);
      return -1;
    }
  } else {
    // Taken out before the quota check, so that an ancestor common to both directories does not
    // count the bytes twice. On refusal the same amount is put back, though the entry then stands
    // at the head of its old list.
    ffs_Unplace(e, vl_Amount);
    if (!ffs_Admits(e, pp_NewDir, static_cast<u64>(s64{vl_Amount} + vl_Diff))) {
      ffs_Place(e, pl_From, vl_Amount);
      return -1;
    }
  }
  if (vl_Diff != 0 || std::strcmp(a_Old, a_New) != 0) {
    ffs_FreeName(e);
    char* pl = static_cast<char*>(smmAlloc(v->smm, &e->entry.dir.name, vl_New + 1));
    const char* pl_Name = pl ? a_New : a_Old;
    if (pl == nullptr) pl = static_cast<char*>(smmAlloc(v->smm, &e->entry.dir.name, vl_Old + 1));
    if (pl) std::memcpy(pl, pl_Name, std::strlen(pl_Name) + 1);
    e->entry.dir.name = pl;
    if (pl_Name == a_Old) {
      if (vl_Moves) ffs_Place(e, pl_From, vl_Amount);
      ffs_Fail(FFS_ENOMEM);
      return -1;
    }
  }
  if (vl_Moves) {
    ffs_Place(e, pp_NewDir, s64{vl_Amount} + vl_Diff);
  } else {
    ffs_Charge(pp_NewDir, vl_Diff);
  }
  v->tbls_size = static_cast<u32>(s64{v->tbls_size} + vl_Diff);
  ffs_Changed();
  return FlashSync(v->do_sync);
}
