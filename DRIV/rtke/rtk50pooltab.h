// Pool configuration: declared sizes of the 23 static and 5 dynamic pools.
#pragma once

#include "rtkpool.h"

struct t_rtk_PoolTab {
  u16 v_Length;     // declared user bytes
  u16 v_NbCluster;
};

inline constexpr t_rtk_PoolTab a_rtk_PoolTab[RTK_NB_POOL] = {
    {12, 140},  {20, 250},  {44, 253},   {52, 50},  {96, 16},    {180, 36},
    {288, 20},  {512, 40},  {576, 2},    {750, 1},  {780, 1},    {800, 4},
    {1331, 5},  {1568, 12}, {3100, 4},   {8352, 10}, {9000, 1},  {55000, 2},
    {16, 30},   {60, 30},   {60, 80},    {400, 3},  {512, 3},
};

inline constexpr u32 a_rtk_DynPoolTab[RTK_NB_DYN_POOL] = {18450, 19108, 30000, 102400, 504800};

// Pool rights and default dynamic pool set by the kernel start.
constexpr u32 RTK_POOL_RIGHTS = 0xFF83FFFFu;
constexpr u8 RTK_DEFAULT_DYN_POOL = 23;

constexpr u32 rtk_Round4(u32 vp_Value) { return (vp_Value + 3u) & ~3u; }

// Static clusters are laid out on 8-byte boundaries so that a user area
// holding a host pointer is aligned; v_ClusterLength stays the 4-byte rounding.
constexpr u32 RTK_CLUSTER_ALIGN = 8;
constexpr u32 rtk_ClusterStride(u32 vp_Length) {
  return static_cast<u32>(sizeof(t_RtkCluster)) + ((vp_Length + RTK_CLUSTER_ALIGN - 1) & ~(RTK_CLUSTER_ALIGN - 1));
}

constexpr u32 rtk_PoolAreaSize() {
  u32 vl_Size = 0;
  for (const t_rtk_PoolTab& sl_Pool : a_rtk_PoolTab) vl_Size += sl_Pool.v_NbCluster * rtk_ClusterStride(sl_Pool.v_Length);
  return vl_Size;
}

constexpr u32 rtk_DynPoolAreaSize() {
  u32 vl_Size = 0;
  for (u32 vl_Bytes : a_rtk_DynPoolTab) vl_Size += rtk_Round4(vl_Bytes);
  return vl_Size;
}

constexpr u32 RTK_POOL_AREA_SIZE = rtk_PoolAreaSize();
constexpr u32 RTK_DYN_POOL_AREA_SIZE = rtk_DynPoolAreaSize();
