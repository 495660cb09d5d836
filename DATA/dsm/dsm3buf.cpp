// The two ring buffers of clusters between the serial side and the radio
// side, with their break markers.
#include <cstring>

#include "dsm0int.h"

namespace {

// Bytes pass through rings made of separately allocated clusters, either copied in and out or lent
// as pointers into a cluster. The write side advances p_WR and raises v_ByteCount, the read side
// advances p_RD and lowers it, and one byte always stays free. A break is kept as a write
// position, where dsm3_01ReadData stops until the flow code takes the marker off. Without a call
// or without clusters, transfers move nothing and return 0.
t_dsm_Buffer* BufferOf(t_dsm_BufferType vp_Type) {
  if (p_dsm == nullptr) return nullptr;
  return vp_Type == DSM_BUFFER_TYPE_UP ? p_dsm->p_BufferUp : vp_Type == DSM_BUFFER_TYPE_DN ? p_dsm->p_BufferDn : nullptr;
}

u32 Capacity(const t_dsm_Buffer& b) { return u32{b.v_ClusterCount} * DSM_CLUSTER_BYTES; }

// The count is changed by a task and by the DSP result interrupt.
void AddCount(t_dsm_Buffer& b, s32 vp_Delta) {
  // Reading, adding and storing must be one step, or a change made by the interrupt in between
  // would be lost.
  const u32 vl_Saved = mc_rtk_save_disable_irq();
  b.v_ByteCount = static_cast<s16>(b.v_ByteCount + vp_Delta);
  mc_rtk_restore_irq(vl_Saved);
}

// n must not reach past the end of the cluster, since only an exact hit on p_WREnd moves on.
// Callers limit each run to the bytes left there. With 3 clusters, index 2 is followed by (2 + 1)
// % 3 = 0.
void AdvanceWrite(t_dsm_Buffer& b, u16 n) {
  b.p_WR += n;
  if (b.p_WR == b.p_WREnd) {
    b.v_WRCluster = static_cast<u8>((b.v_WRCluster + 1) % b.v_ClusterCount);
    b.p_WR = b.p_Cluster[b.v_WRCluster];
    b.p_WREnd = b.p_WR + DSM_CLUSTER_BYTES;
  }
}

// The same rule holds for reading: a run must end at or before p_RDEnd.
void AdvanceRead(t_dsm_Buffer& b, u16 n) {
  b.p_RD += n;
  if (b.p_RD == b.p_RDEnd) {
    b.v_RDCluster = static_cast<u8>((b.v_RDCluster + 1) % b.v_ClusterCount);
    b.p_RD = b.p_Cluster[b.v_RDCluster];
    b.p_RDEnd = b.p_RD + DSM_CLUSTER_BYTES;
  }
}

// A negative count is taken as empty, which keeps the unsigned sums below from wrapping.
u32 Held(const t_dsm_Buffer& b) { return b.v_ByteCount > 0 ? static_cast<u32>(b.v_ByteCount) : 0; }
u32 Free(const t_dsm_Buffer& b) {
  const u32 h = Held(b);
  // One byte is held back, so a full ring never has p_WR equal to p_RD. An empty ring offers its
  // capacity less 1, and one holding that many offers 0.
  return h + 1 >= Capacity(b) ? 0 : Capacity(b) - 1 - h;
}

}  // namespace

bool dsm3_10Allocate(t_dsm_Buffer* pp_Buffer, u8 vp_Clusters) {
  // Clearing first lets dsm3_11Release free just the clusters obtained if a later one fails. The
  // buffer must not own clusters at this point, as their pointers would be lost.
  std::memset(pp_Buffer, 0, sizeof *pp_Buffer);
  if (vp_Clusters == 0 || vp_Clusters > DSM_MAX_CLUSTERS) return false;
  for (u8 i = 0; i < vp_Clusters; ++i) {
    pp_Buffer->p_Cluster[i] = static_cast<u8*>(RtkGetMemory(DSM_CLUSTER_BYTES));
    if (pp_Buffer->p_Cluster[i] == nullptr) {
      dsm3_11Release(pp_Buffer);
      return false;
    }
    pp_Buffer->v_ClusterCount = static_cast<u8>(i + 1);
  }
  pp_Buffer->p_WR = pp_Buffer->p_RD = pp_Buffer->p_Cluster[0];
  pp_Buffer->p_WREnd = pp_Buffer->p_RDEnd = pp_Buffer->p_Cluster[0] + DSM_CLUSTER_BYTES;
  return true;
}

// Goes by the non-null pointers and not by the count, then clears them, so a second call frees
// nothing.
void dsm3_11Release(t_dsm_Buffer* pp_Buffer) {
  for (u8 i = 0; i < DSM_MAX_CLUSTERS; ++i)
    if (pp_Buffer->p_Cluster[i] != nullptr) RtkReleaseMemory(pp_Buffer->p_Cluster[i]);
  std::memset(pp_Buffer, 0, sizeof *pp_Buffer);
}

void dsm3_12AddBreak(t_dsm_Buffer* pp_Buffer, u8 vp_Len) {
  t_dsm_Buffer& b = *pp_Buffer;
  if (b.v_NumOfBreaks >= DSM_MAX_BREAKS || b.v_ClusterCount == 0) return;  // further breaks are dropped
  // The break belongs before the next byte to be written. The entry is filled before the count
  // goes up, so the reader cannot see an unfinished marker.
  b.a_Break[(b.v_BreakFirst + b.v_NumOfBreaks) % DSM_MAX_BREAKS] = {b.p_WR, vp_Len};
  const u32 vl_Saved = mc_rtk_save_disable_irq();  // the reader takes markers off
  ++b.v_NumOfBreaks;
  mc_rtk_restore_irq(vl_Saved);
}

u16 dsm3_01ReadData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType) {
  t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  // After a stop at a break nothing more is read until TakeBreak has removed the marker and
  // cleared v_BreakPending.
  if (pl_B == nullptr || pl_B->v_ClusterCount == 0 || pl_B->v_DataClear || pl_B->v_BreakPending) return 0;
  t_dsm_Buffer& b = *pl_B;
  u32 vl_Left = Held(b) < vp_BytesToCopy ? Held(b) : vp_BytesToCopy;
  // Only the oldest marker matters, because a call never reads past it.
  const u8* pl_Mark = b.v_NumOfBreaks ? b.a_Break[b.v_BreakFirst].v_BreakPos : nullptr;
  u16 n = 0;
  while (vl_Left > 0) {
    if (b.p_RD == pl_Mark) {
      b.v_BreakPending = true;
      break;
    }
    u32 k = static_cast<u32>(b.p_RDEnd - b.p_RD);
    if (k > vl_Left) k = vl_Left;
    // The run is cut at a marker inside it. If the marker is 10 bytes ahead in this cluster and 25
    // bytes are asked for and held, 10 are copied, the next turn stops, and 10 is returned.
    if (pl_Mark != nullptr && pl_Mark > b.p_RD && pl_Mark < b.p_RD + k) k = static_cast<u32>(pl_Mark - b.p_RD);
    std::memcpy(pp_Buffer + n, b.p_RD, k);
    AdvanceRead(b, static_cast<u16>(k));
    n = static_cast<u16>(n + k);
    vl_Left -= k;
  }
  // The data may run out exactly at the marker. Without this test, a break with no data behind it
  // would go unnoticed by this call.
  if (vl_Left == 0 && n < vp_BytesToCopy && b.p_RD == pl_Mark) b.v_BreakPending = true;
  // The count falls only after copying, so the writer cannot reuse space that is still being read.
  AddCount(b, -n);
  return n;
}

u16 dsm3_02WriteData(u8* pp_Buffer, u16 vp_BytesToCopy, t_dsm_BufferType v_BufferType) {
  t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  if (pl_B == nullptr || pl_B->v_ClusterCount == 0) return 0;
  t_dsm_Buffer& b = *pl_B;
  // While the ring is being cleared, the bytes are dropped but reported as taken, so the caller
  // sees no shortfall.
  if (b.v_DataClear) return vp_BytesToCopy;
  u32 vl_Left = Free(b) < vp_BytesToCopy ? Free(b) : vp_BytesToCopy;
  u16 n = 0;
  while (vl_Left > 0) {
    u32 k = static_cast<u32>(b.p_WREnd - b.p_WR);
    if (k > vl_Left) k = vl_Left;
    std::memcpy(b.p_WR, pp_Buffer + n, k);
    AdvanceWrite(b, static_cast<u16>(k));
    n = static_cast<u16>(n + k);
    vl_Left -= k;
  }
  // Raised only now, so the reader does not count bytes that are not yet stored.
  AddCount(b, n);
  return n;
}

u16 dsm3_03ReadDataPtr(u8** pp_Ptr, u16 vp_Count, t_dsm_BufferType v_BufferType) {
  t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  if (pl_B == nullptr || pl_B->v_ClusterCount == 0 || pl_B->v_DataClear) return 0;
  t_dsm_Buffer& b = *pl_B;
  // A lent block is given back by the next call: if 20 bytes were lent, that call first advances
  // by 20 and lowers the count by 20. The caller must be done with the old block by then. Break
  // markers are not looked at on this path.
  if (b.v_RDCount) {
    AdvanceRead(b, b.v_RDCount);
    AddCount(b, -b.v_RDCount);
    b.v_RDCount = 0;
  }
  // A block never crosses a cluster end, so data that spans two clusters takes two calls.
  u32 k = static_cast<u32>(b.p_RDEnd - b.p_RD);
  if (k > Held(b)) k = Held(b);
  if (k > vp_Count) k = vp_Count;
  *pp_Ptr = b.p_RD;
  b.v_RDCount = static_cast<u16>(k);
  return b.v_RDCount;
}

u16 dsm3_04WriteDataPtr(u8** pp_Ptr, u16 vp_Count, t_dsm_BufferType v_BufferType) {
  t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  if (pl_B == nullptr || pl_B->v_ClusterCount == 0 || pl_B->v_DataClear) return 0;
  t_dsm_Buffer& b = *pl_B;
  // The block lent last time now counts as written, in the full size granted, so the caller must
  // have filled all of it.
  if (b.v_WRCount) {
    AdvanceWrite(b, b.v_WRCount);
    AddCount(b, b.v_WRCount);
    b.v_WRCount = 0;
  }
  u32 k = static_cast<u32>(b.p_WREnd - b.p_WR);
  if (k > Free(b)) k = Free(b);
  if (k > vp_Count) k = vp_Count;
  *pp_Ptr = b.p_WR;
  b.v_WRCount = static_cast<u16>(k);
  return b.v_WRCount;
}

void dsm3_07ClearData(t_dsm_BufferType v_BufferType) {
  t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  if (pl_B == nullptr || pl_B->v_ClusterCount == 0) return;
  t_dsm_Buffer& b = *pl_B;
  // Raised before the pointers move, so that reads, writes and loans started meanwhile leave the
  // ring alone.
  b.v_DataClear = true;
  const u32 vl_Saved = mc_rtk_save_disable_irq();
  // The write side moves to the read position, which empties the ring without moving the reader.
  // Loans not yet given back are forgotten along with the breaks.
  b.p_WR = b.p_RD;
  b.v_WRCluster = b.v_RDCluster;
  b.p_WREnd = b.p_RDEnd;
  b.v_ByteCount = 0;
  b.v_WRCount = b.v_RDCount = 0;
  b.v_BreakPending = false;
  b.v_NumOfBreaks = 0;
  b.v_BreakFirst = 0;
  mc_rtk_restore_irq(vl_Saved);
  b.v_DataClear = false;
}

// Includes bytes behind a break and bytes lent by dsm3_03ReadDataPtr that are not yet given back.
u16 dsm3_08ReadDataSize(t_dsm_BufferType v_BufferType) {
  const t_dsm_Buffer* pl_B = BufferOf(v_BufferType);
  return pl_B ? static_cast<u16>(Held(*pl_B)) : u16{0};
}
