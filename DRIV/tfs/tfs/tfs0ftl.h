// Inside the translation layer: its records, its RAM state and the routines
// its files share (tests read them too).
#pragma once

#include <initializer_list>

#include "tfs.h"

constexpr u32 FTL_PAGES = 32;
constexpr u32 FTL_PAGE_BYTES = 528;
constexpr u32 FTL_MAGIC = 0x20031229;
constexpr u32 FTL_FLAG = 0x3FFF;
constexpr u32 FTL_VALID = 0xAAAA;
constexpr u32 FTL_ALT_TBL = 203;
constexpr u32 FTL_HASH_HEADS = 64;
constexpr u32 FTL_COMMITS = FTL_ALT_SIZE - 1;
constexpr u32 FTL_DIRECT = 4;
constexpr u32 FTL_BMAP_BYTES = 33 / 8 + 1;
constexpr u32 FTL_EC_BUCKETS = 20;
constexpr u32 FTL_SHIFT_ERASES = 20;
constexpr u32 FTL_MIN_BLOCKS = 128;
constexpr u32 FTL_MAX_BAD = 20;
constexpr u32 FTL_NONE = 255;
constexpr u16 FTL_FREE = 0xFFFF;
// Completion mark: Flag2 after the first and after the second write.
constexpr u8 FTL_FLAG2_FIRST = 0x7F;
constexpr u8 FTL_FLAG2_DONE = 0x3F;

struct FTL_CONFIG_T {
  u16 Flag;
  u32 MagicNumber;
  u32 BlockSize;
  u16 NumBlock;
  u16 PagesInBlock;
  u32 NumSector;
  u16 MasterBlock;
  u16 MasterBlock2;
  u16 L1MapAreaStart;
  u16 L1MapAreaSize;
  u16 DataAltL2MapAreaStart;
  u16 DataAltL2MapAreaSize;
  u16 DataSize;
  u16 AltSize;
  u16 L2MapSize;
  u16 ReservedAreaStart;
  u16 ReservedAreaSize;
  u8 Flag2[2];
};

struct SWAP_PAIR_T {
  u16 blkno1;
  u16 blkno2;
};

struct MAP_PAGE_T {
  u16 Flag;
  u16 L2_map_start;
  SWAP_PAIR_T swap_table[FTL_SWAP_PAIRS];
  u32 fs_log[FTL_LOG_WORDS];
  u16 swap_log1;
  u16 swap_log2;
  u16 alt_map_tbl[FTL_ALT_TBL];
  u16 DataStart;
  u16 DataFirstHalfSize;
  u16 AltStart;
  u64 map_seq;
  u8 Flag2[2];
};

struct COMMIT_T {
  u8 op;  // 0: the block got its alternate slot in this transaction, 1: it had one
  u8 bitmap[FTL_BMAP_BYTES];
  u8 alttbl_off;
  u8 org_alt;  // slot to free at commit, FTL_NONE = none
  u16 blkno;
  u16 phy_old;
  u16 phy_new;
};

struct ALT_BLK_HASH_BUCKET_T {
  u16 blkno;
  u8 tbl_off;
  u8 next;
  u8 prev;
};

struct EC_BUCKET_T {
  u16 blkno;
  u16 ecount;
  u8 lrunext;
  u8 lruprev;
  u8 hashnext;
  u8 hashprev;
};

struct FTL_T {
  FTL_CONFIG_T config_tbl;
  MAP_PAGE_T map_page;
  u8 alt_hash_lists[FTL_HASH_HEADS];
  u8 alt_free_bucket_list;
  ALT_BLK_HASH_BUCKET_T alt_bucket[FTL_ALT_SIZE];
  u32 blk_bitmap_size;
  u32 blocks_in_tr;
  u32 free_alt_block;
  u32 map_tbl_search;
  u32 cur_L2_map_block;
  u32 cur_L2_map_page;
  u32 cur_L1_map_block;
  u32 cur_L1_map_page;
  s32 L2map_write_reset;
  s32 in_transaction;
  u32 fs_log[FTL_LOG_WORDS];
  COMMIT_T direct_write_tbl[FTL_DIRECT];
  u32 num_direct_write;
  u32 direct_write_tbl_replace_ptr;
  u32 shift_erase_count;
  u32 wl_total_ecount;
  EC_BUCKET_T wl_ec_bucket[FTL_EC_BUCKETS];
  u8 wc_ec_hash[FTL_EC_BUCKETS];
  u8 wl_freebucket;
  u8 wl_lru_list;
  s32 wl_swap_tbl_empty;
  u32 wl_trigger_ptr;
  u32 wl_next_candidate;
};

struct Ftl_Vol_Init_Data {
  s32 ftl_inited;
  COMMIT_T* commit_tbl;
};

extern FTL_T ftl_struct;
extern FTL_T* p_cur_ftl;
extern COMMIT_T commit_tbl[FTL_COMMITS];
extern Ftl_Vol_Init_Data ftl_vol_init_data[1];
extern const u16 glob_wl_trigger_table[6];

// On-flash records, big-endian (528 bytes).
void ftl_EncodeConfig(const FTL_CONFIG_T& rp_Config, u8* pp_Page);
void ftl_DecodeConfig(const u8* pp_Page, FTL_CONFIG_T* pp_Config);
void ftl_EncodeMap(const MAP_PAGE_T& rp_Map, u8* pp_Page);
void ftl_DecodeMap(const u8* pp_Page, MAP_PAGE_T* pp_Map);
u16 ftl_SeqChecksum(u64 vp_Seq);
bool CheckFlag2(const u8* pp_Page);
// The map page's sequence number agrees with its checksum.
bool ftl_SeqSound(const u8* pp_Page);

// Device access with retries and the trace of a failure.
s32 FDM_Read_General(u32 vp_Block, u32 vp_Page, u8* pp_Buffer, u32 vp_Length);
s32 FDM_Write_General(u32 vp_Block, u32 vp_Page, const u8* pp_Buffer, u32 vp_Length);
// The trace of the layer's failures.
void ftl_Trace(const char* pp_Text);

// Ring addressing (each through wl_swap).
u16 wl_swap(u16 vp_Block);
u16 L1MAP_AREA_L2P(u32 i);
u16 L2MAP_AREA_L2P(u32 i);
u16 ALT_AREA_L2P(u32 i);
u16 DATA_AREA_L2P(u32 b);

// Shared routines.
u16 _ftl_erase_ecount(u16 vp_Block, bool vp_Count);
bool copy_block(u16 vp_From, u16 vp_To);
void write_L2_map_page();
void write_L1_map_page();
void wl_init();
u16 wl_erase_block(u16 vp_Block);
u16 wl_do_swap(u16 vp_Block);
bool in_commit_tbl(u16 vp_Physical);
void change_commit_table(u16 vp_A, u16 vp_B);
