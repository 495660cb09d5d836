// Inside the file system's name and file layer: directory entries, paths,
// open records, truncation, seeking and the checker (tests read them too).
#pragma once

#include "tfs0ffs.h"

// Byte offsets inside a 64-byte directory entry. The name starts at 20 and has the remaining 44
// bytes: 43 characters and the terminator.
constexpr u32 ENT_STATUS = 0;
constexpr u32 ENT_NAME_SUM = 1;
constexpr u32 ENT_FIRST_CLUSTER = 4;
constexpr u32 ENT_ATTR = 8;
constexpr u32 ENT_DATE = 12;
constexpr u32 ENT_SIZE = 16;
constexpr u32 ENT_NAME = 20;
constexpr u32 ENT_NAME_MAX = 43;
// Counted in units of 64 bytes, a span takes 65 * 64 = 4,160 bytes. That is 64 more than eight
// sectors, so consecutive spans start at shifting offsets within a sector.
constexpr u32 NAME_SUM_SPAN = 65;  // a name-sum block, then the 64 entries it sums
constexpr u32 RESOLVE_LIMIT = 512;
constexpr u32 REVERSE_LIMIT = 510;
constexpr u8 ST_FILE = 1;
constexpr u8 ST_DIR = 2;
// A value of its own, not a mask: ST_FILE | ST_DIR would be 3.
constexpr u8 ST_ANY = 4;

// One byte longer than the limit, which leaves room for a terminator after 512 characters.
extern char resolvebuf[RESOLVE_LIMIT + 1];
extern char* nameptr[RESOLVE_LIMIT];

u32 ent_get32(const u8* pp_Entry, u32 vp_At);
void ent_put32(u8* pp_Entry, u32 vp_At, u32 vp_Value);
u8 compute_name_sum(const char* pp_Name);

bool find_location(u32 vp_Dir, u32 vp_EntryNo, u32* pp_Sec, u32* pp_Off);
u8* get_dir_entry_with_pos(u32 vp_Dir, u32 vp_EntryPos);
u8* get_dir_entry_with_sector(u32 vp_Sector, u32 vp_Off);
s32 get_num_files_in_dir(u32 vp_Dir);
u8 read_name_sum(u32 vp_Dir, u32 vp_Entry);
void set_name_sum(u32 vp_Dir, u32 vp_Entry, u8 vp_NameSum);
s32 find_file_dir(u32 vp_Dir, const char* pp_Name, u8 vp_Type);
s32 alloc_free_entry(u32 vp_Dir, u32* pp_Sector, u32* pp_Offset);
s32 alloc_free_entry2(u32 vp_Dir, u32* pp_Sector, u32* pp_Offset);
// Also fills in the entry's name sum: nandrig_Volume copies that byte into the name-sum block
// straight after the call, without computing it itself.
void init_dir_entry(u8* pp_Entry, u8 vp_Status, u32 vp_FirstClu, u32 vp_Attr, u32 vp_Date, u32 vp_Size,
                    const char* pp_Name);
u32 remove_f_internal(u32 vp_Dir, u32 vp_EntOff);
s32 move_to_dir(u32 vp_OldDir, u32 vp_OldOff, u32 vp_NewDir, const char* pp_NewName);
const char* find_my_name_in_par_dir(u32 vp_ParDir, u32 vp_Dir);
s32 reverse_strcat(char* pp_To, const char* pp_From);
s32 resolve_name(const char* pp_Name, char** pp_Arg);
s32 path_resolve(const char* pp_Path, u32* pp_Dir, char** pp_LastName);

void init_ofile();
s32 alloc_ofile(u32 vp_Dir, u32 vp_EntOff);
// A file is identified by its directory and the offset of its entry, the pair a FILE_HDR keeps in
// dir and entry_off.
FILE_HDR* find_hdr(u32 vp_Dir, u32 vp_EntOff);
FILE_HDR* alloc_hdr();
void free_hdr(FILE_HDR* pp_Fh);
s32 open_file_internal(s32* pp_Fid, u32 vp_Dir, u32 vp_Entry, u32 vp_Mode);
void free_ofile(s32 vp_Index);
s32 count_ofile();
s32 truncate_f_internal(s32 vp_Fid, u32 vp_NewSize, u32* pp_ClusterToFree);
s32 _ffsSeekFile(s32 vp_Fid, s32 vp_Position, s32 vp_Offset, u32* pp_OldSize, u32* pp_NewPtr);
// The file's first cluster changes (a copy of its first cluster).
void set_first_cluster(FILE_HDR* pp_Fh, u16 vp_Clu);

void fs_check_internal();
void check_dir(u32 vp_Dir);
bool check_dup_files(u32 vp_Dir);
void check_file(u32 vp_Dir, u32 vp_Off);
s32 check_clusters(u32 vp_StartClu, u32 vp_Size);
