// File system files: open records sharing one header per file, removal at
// the last close, truncation and seeking.
#include "look.h"
#include "rtkcore.h"
#include "tfs.h"
#include "tfs0dir.h"

// Keeps open files in two fixed tables: records with their own offset and mode, and headers with
// the size, first cluster and open count shared by all records of one file. Opening joins a header
// in use or fills a free one. Closing lowers the count, and the last close also carries out a
// pending removal. A slot is free when its used field is 0, the state init_ofile gives both
// tables.
void init_ofile() {
  for (u32 i = 0; i < FFS_OFILES; ++i) {
    ofile[i] = {};
    filehdr[i] = {};
  }
}

s32 alloc_ofile(u32, u32) {
  for (u32 i = 0; i < FFS_OFILES; ++i) {
    if (ofile[i].used == 0) return static_cast<s32>(i);
  }
  return -1;
}

FILE_HDR* find_hdr(u32 vp_Dir, u32 vp_EntOff) {
  for (FILE_HDR& h : filehdr) {
    if (h.used == 1 && h.drv == fs_curdrv && h.dir == vp_Dir && h.entry_off == vp_EntOff) return &h;
  }
  return nullptr;
}

FILE_HDR* alloc_hdr() {
  for (FILE_HDR& h : filehdr) {
    if (h.used == 0) return &h;
  }
  return nullptr;
}

void free_hdr(FILE_HDR* pp_Fh) { pp_Fh->used = 0; }

// Every lookup comes before the first change, so a failure leaves both tables as they were. A
// missing directory entry gives the same FFS_MAXOPEN as a full table.
s32 open_file_internal(s32* pp_Fid, u32 vp_Dir, u32 vp_Entry, u32 vp_Mode) {
  const s32 i = alloc_ofile(vp_Dir, vp_Entry);
  const u8* e = get_dir_entry_with_pos(vp_Dir, vp_Entry);
  FILE_HDR* fh = find_hdr(vp_Dir, vp_Entry);
  if (fh == nullptr && i >= 0) fh = alloc_hdr();
  if (i < 0 || e == nullptr || fh == nullptr) {
    *pp_Fid = -1;
    return FFS_MAXOPEN;
  }
  // A further open only raises the count: size and first cluster stay those of the header and are
  // not read from the entry again.
  if (fh->used == 1) {
    ++fh->opencnt;
  } else {
    *fh = {};
    fh->used = 1;
    fh->drv = fs_curdrv;
    fh->opencnt = 1;
    fh->copy_from_clu = fh->copy_to_clu = FAT_FREE;
    fh->copy_start_sector = fh->copy_end_sector = -1;
    fh->hint_last_off = -1;
    fh->attr = ent_get32(e, ENT_ATTR);
    fh->dir = vp_Dir;
    fh->entry_off = vp_Entry;
    fh->first_cluster = ent_get32(e, ENT_FIRST_CLUSTER);
    fh->size = ent_get32(e, ENT_SIZE);
  }
  OFILE_T& of = ofile[i];
  of.used = 1;
  of.status = e[ENT_STATUS];
  of.rwoffset = 0;
  of.mode = vp_Mode;
  of.fh = fh;
  *pp_Fid = i;
  return FFS_SUCCESS;
}

void free_ofile(s32 vp_Index) {
  if (vp_Index < 0 || vp_Index >= static_cast<s32>(FFS_OFILES) || ofile[vp_Index].used == 0) return;
  FILE_HDR* fh = ofile[vp_Index].fh;
  if (fh != nullptr && --fh->opencnt <= 0) {
    if (fh->deleted != 0) {
      ffs_begin_tr(0, 0);
      const u32 vl_Chain = remove_f_internal(fh->dir, fh->entry_off);
      // The chain goes into the log inside the transaction that removes the entry, and is freed
      // only after it ends. Freed earlier, its clusters would be up for reuse while the entry
      // still named them.
      ffs_setlog(0, vl_Chain);
      ffs_end_tr();
      free_chain(vl_Chain);
    }
    free_hdr(fh);
  }
  ofile[vp_Index] = {};
}

s32 count_ofile() {
  s32 n = 0;
  for (const OFILE_T& of : ofile) n += of.used == 1 ? 1 : 0;
  return n;
}

void set_first_cluster(FILE_HDR* pp_Fh, u16 vp_Clu) {
  pp_Fh->first_cluster = vp_Clu;
  u32 s = 0, o = 0;
  if (!find_location(pp_Fh->dir, pp_Fh->entry_off, &s, &o)) return;
  ent_put32(get_dir_entry_with_sector(s, o), ENT_FIRST_CLUSTER, vp_Clu);
  buf_modified(static_cast<s32>(s));
}

// Only cuts the chain; the caller gets the head of the cut part and has to free it. 0xFFFFFFFF
// means that no cluster was cut off.
s32 truncate_f_internal(s32 vp_Fid, u32 vp_NewSize, u32* pp_ClusterToFree) {
  *pp_ClusterToFree = 0xFFFFFFFF;
  if (vp_Fid < 0 || vp_Fid >= static_cast<s32>(FFS_OFILES) || ofile[vp_Fid].used == 0) return FFS_INVALIDFID;
  OFILE_T& of = ofile[vp_Fid];
  FILE_HDR* fh = of.fh;
  // Other open records share this header and may hold offsets beyond the new end.
  if (fh->opencnt > 1) return FFS_PERMISSIONERR;
  if (vp_NewSize >= fh->size) return FFS_SUCCESS;
  flush_overwrite_cache(&of);
  free_delayed_cluster();
  u32 s = 0, o = 0;
  if (!find_location(fh->dir, fh->entry_off, &s, &o)) return FFS_ERROR;
  u8* e = get_dir_entry_with_sector(s, o);
  ent_put32(e, ENT_SIZE, vp_NewSize);
  ent_put32(e, ENT_DATE, RtcGetDateNTime32Bit());
  fh->size = vp_NewSize;
  if (vp_NewSize == 0) {
    *pp_ClusterToFree = fh->first_cluster;
    ent_put32(e, ENT_FIRST_CLUSTER, 0);
    fh->first_cluster = 0;
  } else {
    // Rounds up to whole clusters: with clusters of 16384 bytes, 20000 bytes keep 2, and the loop
    // then takes one step to reach the second.
    const u32 vl_Keep = (vp_NewSize + br->cluster_size - 1) / br->cluster_size;
    u32 c = fh->first_cluster;
    for (u32 k = 1; k < vl_Keep && is_FAT_range_OK(c); ++k) c = FAT_read(c);
    if (is_FAT_range_OK(c)) {
      // The link must be read before FAT_END overwrites it, or the rest of the chain could no
      // longer be found.
      const u16 vl_Next = FAT_read(c);
      FAT_write(c, FAT_END);
      *pp_ClusterToFree = vl_Next == FAT_FREE ? 0 : vl_Next;
    }
  }
  buf_modified(static_cast<s32>(s));
  fh->hint_last_off = -1;
  return FFS_SUCCESS;
}

s32 _ffsSeekFile(s32 vp_Fid, s32 vp_Position, s32 vp_Offset, u32* pp_OldSize, u32* pp_NewPtr) {
  if (fs_curdrv != 0) return FFS_MEDIAERR;
  if (vp_Fid < 0 || vp_Fid >= static_cast<s32>(FFS_OFILES)) return FFS_INVALIDFID;
  RtkSemConsume(TFS_FSS_SEM);
  OFILE_T& of = ofile[vp_Fid];
  if (of.used != 1 || of.status != ST_FILE || of.fh == nullptr) {
    RtkSemProduce(TFS_FSS_SEM);
    return FFS_NOTOPENED;
  }
  const s32 vl_Previous = fs_curdrv;
  fs_set_drv(of.fh->drv);
  s64 vl_Pos;
  switch (vp_Position) {
    case 0:
      vl_Pos = vp_Offset;
      break;
    case 1:
      // Widened to 64 bits so that a step back past 0 turns negative instead of wrapping: offset
      // 10 moved by -20 gives -10, which becomes 0 below.
      vl_Pos = s64{of.rwoffset} + vp_Offset;
      break;
    case 2:
      vl_Pos = s64{of.fh->size} + vp_Offset;
      break;
    default:
      fs_set_drv(vl_Previous);
      RtkSemProduce(TFS_FSS_SEM);
      return FFS_POSITIONERR;
  }
  if (vl_Pos < 0) vl_Pos = 0;
  if (vl_Pos > 0xFFFFFFFF) vl_Pos = 0xFFFFFFFF;
  if (pp_OldSize != nullptr) *pp_OldSize = of.fh->size;
  if (pp_NewPtr != nullptr) *pp_NewPtr = static_cast<u32>(vl_Pos);
  // The stored offset stops at the file size, while pp_NewPtr gets the position asked for: in a
  // file of 100 bytes, a seek to 150 reports 150 and stores 100.
  of.rwoffset = vl_Pos > of.fh->size ? of.fh->size : static_cast<u32>(vl_Pos);
  flush_overwrite_cache(&of);
  ffs_begin_tr(0, 4);
  ffs_end_tr();
  fs_set_drv(vl_Previous);
  RtkSemProduce(TFS_FSS_SEM);
  return FFS_SUCCESS;
}
