// Entry tables, child lists, and the name requests that the file
// operations need: remove and rename.
#include <cstring>

#include "tff0glob.h"

static FFSEnts* ffs_TableOf(FFSEnt* e) {
  for (FFSEnts* t = Flash->files_tbl; t; t = t->next_tbl) {
    if (e >= t->tbl && e < t->tbl + FFS_ENTS_PER_TBL) return t;
  }
  return nullptr;
}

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
  t->free = FFS_ENTS_PER_TBL - 1;
  v->total_ent += FFS_ENTS_PER_TBL;
  v->free_ent += FFS_ENTS_PER_TBL - 1;
  return &t->tbl[0];
}

void FlashRetEntry(FFSEnt* e) {
  FFSEnts* t = ffs_TableOf(e);
  *e = {};
  if (t == nullptr) return;
  ++t->free;
  ++Flash->free_ent;
}

// Releases trailing tables that hold no entry.
void FlashGarbageCollect() {
  FlashGlob* v = Flash;
  FFSEnts* t = v->files_tbl;
  while (t->next_tbl) t = t->next_tbl;
  while (t != v->files_tbl && t->free == static_cast<s32>(FFS_ENTS_PER_TBL)) {
    FFSEnts* p = t->prev_tbl;
    p->next_tbl = nullptr;
    freeAL(t);
    v->total_ent -= FFS_ENTS_PER_TBL;
    v->free_ent -= FFS_ENTS_PER_TBL;
    t = p;
  }
}

void ffs_Charge(FFSEnt* d, s64 vp_Bytes) {
  if (!Flash->quota_enabled) return;
  for (u32 vl_Guard = 0; d && d != FFS_REMOVED && vl_Guard < 256; ++vl_Guard) {
    FDIR_T& r = d->entry.dir;
    s64 u = s64{r.used} + vp_Bytes;
    r.used = u > 0 ? static_cast<u32>(u) : 0;
    r.free = r.max_q > r.used ? r.max_q - r.used : 0;
    d = r.parent_dir;
  }
}

void ffs_FreeName(FFSEnt* e) { smmDealloc(Flash->smm, &e->entry.dir.name); }

FFSEnt* find_file(FFSEnt* d, const char* pp_Name) {
  u32 vl_Guard = 0;
  for (FFSEnt* e = d->entry.dir.first; e && e != FFS_REMOVED && vl_Guard < Flash->total_ent;
       e = e->entry.dir.next, ++vl_Guard) {
    if (std::strcmp(e->entry.dir.name, pp_Name) == 0) return e;
  }
  return nullptr;
}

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

void ffs_UnlinkChild(FFSEnt* e) {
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
    e->entry.file.next = e->entry.file.prev = FFS_REMOVED;
    return;
  }
  u32 vl_Name = static_cast<u32>(std::strlen(e->entry.file.name)) + 17;
  if (cc.links == 0) {
    FlashTruncZero(e, 1);
    v->tbls_size -= 36;
    FlashRetEntry(c);
    ffs_Charge(e->entry.file.parent_dir, -36);
  }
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
  FFSEnt* e = find_file(d, pp_Name);
  if (e == nullptr) {
    ffs_Fail(FFS_ENOENT);
    return -1;
  }
  if (e->type != FT_FILE) {
    ffs_Fail(FFS_EISDIR);
    return -1;
  }
  ffs_DropName(e);
  ffs_Changed();
  if (v->free_ent >= 33) FlashGarbageCollect();
  return FlashSync(v->do_sync);
}

s32 ffs_Rename(const char* pp_Old, const char* pp_New, FFSEnt* pp_OldDir, FFSEnt* pp_NewDir) {
  FlashGlob* v = Flash;
  if (v->flags & FL_RDONLY) {
    ffs_Fail(FFS_EROFS);
    return -1;
  }
  if (ffs_Name(pp_Old) != 0 || ffs_Name(pp_New) != 0) return -1;
  FFSEnt* e = find_file(pp_OldDir, pp_Old);
  if (e == nullptr) {
    ffs_Fail(FFS_ENOENT);
    return -1;
  }
  if (find_file(pp_NewDir, pp_New) != nullptr) {
    ffs_Fail(FFS_EEXIST);
    return -1;
  }
  u32 vl_Old = static_cast<u32>(std::strlen(e->entry.dir.name));
  u32 vl_New = static_cast<u32>(std::strlen(pp_New));
  char a_Keep[256];
  std::memcpy(a_Keep, e->entry.dir.name, vl_Old + 1);
  ffs_FreeName(e);
  char* pl = static_cast<char*>(smmAlloc(v->smm, &e->entry.dir.name, vl_New + 1));
  if (pl == nullptr) {
    pl = static_cast<char*>(smmAlloc(v->smm, &e->entry.dir.name, vl_Old + 1));
    if (pl) std::memcpy(pl, a_Keep, vl_Old + 1);
    e->entry.dir.name = pl;
    ffs_Fail(FFS_ENOMEM);
    return -1;
  }
  std::memcpy(pl, pp_New, vl_New + 1);
  e->entry.dir.name = pl;
  ffs_UnlinkChild(e);
  FFSEnt* pl_From = e->type == FT_FILE ? e->entry.file.parent_dir : e->entry.dir.parent_dir;
  u32 vl_Own = e->type == FT_FILE ? 17 + 36 : 21 + 24;
  ffs_Charge(pl_From, -s64{vl_Old + vl_Own});
  ffs_LinkChild(pp_NewDir, e);
  ffs_Charge(pp_NewDir, s64{vl_New} + vl_Own);
  v->tbls_size = v->tbls_size - vl_Old + vl_New;
  ffs_Changed();
  return FlashSync(v->do_sync);
}
