// Directory quotas: what a subtree uses, what it reserves, and what it may
// still use. A change of use only marks the state stale; it is recomputed
// over the whole tree before anyone reads a directory's free figure.
#include <cstring>

#include "tff0glob.h"

namespace {
constexpr u32 k_DepthGuard = 256;

u32 spare_at(const FDIR_T& d) { return d.min_q > d.used ? d.min_q - d.used : 0; }
u32 free_at(const FDIR_T& d) {
  u32 s = spare_at(d);
  return s > d.free_below ? s - d.free_below : 0;
}
u32 sat(u64 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v); }

bool isDir(const FFSEnt* e) { return e != nullptr && e != FFS_REMOVED && e->type == FT_DIR; }

u32 FlashFreeBelow(FFSEnt* e, u32 vp_Depth) {
  FDIR_T& d = e->entry.dir;
  u64 vl_Below = 0;
  if (vp_Depth < k_DepthGuard) {
    for (FFSEnt* c = d.first; c && c != FFS_REMOVED; c = c->entry.dir.next) {
      if (isDir(c)) vl_Below += FlashFreeBelow(c, vp_Depth + 1);
    }
  }
  d.free_below = sat(vl_Below);
  return sat(u64{free_at(d)} + d.free_below);
}

u32 FlashVirtUsed(FFSEnt* e, u32 vp_Depth) {
  FlashGlob* v = Flash;
  if (e->type == FT_FILE) {
    const FCOM_T& c = e->entry.file.comm->entry.comm;
    u64 vl_Sects = (u64{c.size} + v->sect_sz - 1) / v->sect_sz;
    return sat(std::strlen(e->entry.file.name) + vl_Sects * v->sect_sz + 53);
  }
  FDIR_T& d = e->entry.dir;
  u64 vl_Own = std::strlen(d.name) + 81;
  u64 vl_Children = 0;
  if (vp_Depth < k_DepthGuard) {
    for (FFSEnt* c = d.first; c && c != FFS_REMOVED; c = c->entry.dir.next) {
      vl_Children += FlashVirtUsed(c, vp_Depth + 1);
    }
  }
  return sat(vl_Own + (vl_Children > d.min_q ? vl_Children : d.min_q));
}

void FlashFree(FFSEnt* e, u32 vp_RootSpare, u64 vp_AboveFreeAt, u32 vp_Depth) {
  FDIR_T& d = e->entry.dir;
  u64 vl_Available = u64{free_at(d)} + vp_RootSpare + vp_AboveFreeAt;
  u64 vl_Limit = 0;
  for (FFSEnt* a = e; isDir(a); a = a->entry.dir.parent_dir) {
    if (a->entry.dir.max_q != 0) {
      const FDIR_T& q = a->entry.dir;
      vl_Limit = q.max_q > q.used ? q.max_q - q.used : 0;
      break;
    }
  }
  d.free = sat(vl_Limit < vl_Available ? vl_Limit : vl_Available);
  if (vp_Depth >= k_DepthGuard) return;
  // Children count the free reserve of every ancestor below the root.
  u64 vl_Above = d.parent_dir ? vp_AboveFreeAt + free_at(d) : 0;
  for (FFSEnt* c = d.first; c && c != FFS_REMOVED; c = c->entry.dir.next) {
    if (isDir(c)) FlashFree(c, vp_RootSpare, vl_Above, vp_Depth + 1);
  }
}
}  // namespace

void ffs_QuotaRecompute() {
  FlashGlob* v = Flash;
  v->quota_stale = 0;
  if (!v->quota_enabled || v->files_tbl == nullptr) return;
  FFSEnt* r = ffs_Root();
  FlashFreeBelow(r, 0);
  u32 vl_Virt = FlashVirtUsed(r, 0);
  u32 vl_RootSpare = r->entry.dir.max_q > vl_Virt ? r->entry.dir.max_q - vl_Virt : 0;
  FlashFree(r, vl_RootSpare, 0, 0);
}

u32 ffs_DirFree(FFSEnt* d) {
  if (Flash->quota_stale) ffs_QuotaRecompute();
  return d->entry.dir.free;
}

void ffs_Charge(FFSEnt* d, s64 vp_Bytes) {
  if (!Flash->quota_enabled) return;
  for (u32 vl_Guard = 0; isDir(d) && vl_Guard < k_DepthGuard; ++vl_Guard) {
    FDIR_T& r = d->entry.dir;
    s64 u = s64{r.used} + vp_Bytes;
    r.used = u > 0 ? static_cast<u32>(u) : 0;
    d = r.parent_dir;
  }
  Flash->quota_stale = 1;
}

// Adds (or takes) a reserve to the reserves below of each ancestor up to and
// including the nearest one that reserves itself.
void ffs_ChargeReserve(FFSEnt* d, s64 vp_Bytes) {
  if (!Flash->quota_enabled || vp_Bytes == 0) return;
  for (u32 vl_Guard = 0; isDir(d) && vl_Guard < k_DepthGuard; ++vl_Guard) {
    FDIR_T& r = d->entry.dir;
    s64 u = s64{r.res_below} + vp_Bytes;
    r.res_below = u > 0 ? static_cast<u32>(u) : 0;
    if (r.min_q != 0) break;
    d = r.parent_dir;
  }
  Flash->quota_stale = 1;
}

u32 ffs_QuotaOf(FFSEnt* d) {
  for (u32 vl_Guard = 0; isDir(d) && vl_Guard < k_DepthGuard; ++vl_Guard) {
    if (d->entry.dir.max_q != 0) return d->entry.dir.max_q;
    d = d->entry.dir.parent_dir;
  }
  return 0;
}
