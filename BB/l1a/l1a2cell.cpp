// Cell records, the four cell lists, the BA array and the serving-channel
// context.
#include <cstring>

#include "din3gd.h"
#include "l1a9pending.h"
#include "l1aint.h"
#include "l1t.h"
#include "upvi.h"

// Keeps the records of monitored carriers and the serving cell. A carrier in a_l1a_MonCellArray
// with no record is far; one with a record is near. Near records start on s_l1a_WaitSyncCellList,
// l1a2_9NextSynchro gives the head a near context and adds it to s_l1a_SyncCellList, and
// l1a2_7NearToFar parks or frees it. l1a2_28InitBestPoolNumbers sets the pool numbers used for
// these records, so it comes first. l1a2_1InitMainCell creates the serving cell and its context,
// l1a2_2MainCtxSet fills a context from a dedicated request, and l1a2_0Init releases them.
u8 v_l1a_PoolCtxCell, v_l1a_PoolCtxNear, v_l1a_PoolCtxMain;
t_l1a_CtxCell* p_l1a_MainCell;
t_l1a_CtxCell* p_l1a_NewMainCell;
t_l1a_CtxMain* p_l1a_MainCtx;
t_l1a_CtxMain* p_l1a_NewMainCtx;
t_l1a_Reestab s_Reestab;
t_l1a_Reestab s_ReestabPacketIdle;
t_RtkQueueEnv s_l1a_SyncCellList, s_l1a_WaitSyncCellList, s_l1a_DeletedCellList, s_l1a_EMWaitSyncCellList;
// 0xFFFF marks an empty slot. The initialisers are written out because an entry left off would
// start as 0 and be taken for carrier 0; a larger L1_BA_MAX needs more of them.
u16 a_l1a_MonCellArray[L1_BA_MAX] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
bool v_l1a_NewBaList;

namespace {

enum : u16 { FREE = 0xFFFF };

void Report(u8 vp_Level, u32 vp_Code) { l1t_GeneralDefense(vp_Level, vp_Code); }

template <typename T>
void Release(T** pp_Field) {
  upv0_22FreeBuffer(reinterpret_cast<void**>(pp_Field));
}

// A zeroed record of pool vp_Pool; null when the pool is exhausted (the
// kernel has reported it).
static_assert(sizeof(t_l1a_CtxCell) <= 16 && sizeof(t_l1a_CtxNear) <= 60 && sizeof(t_l1a_CtxMain) <= 400 &&
              sizeof(t_l1a_CtxMainPacket) <= 512);

template <typename T>
T* NewRecord(u8 vp_Pool) {
  void* pl_Block = RtkGetPoolMemory(vp_Pool);
  if (!pl_Block) return nullptr;
  // Zeroing leaves the pointers inside the record null, which later tests of Near and p_Packet
  // depend on.
  std::memset(pl_Block, 0, sizeof(T));
  return static_cast<T*>(pl_Block);
}

t_l1a_CtxCell* NewCell(u16 vp_Arfcn, u8 vp_Action) {
  auto* pl_Cell = NewRecord<t_l1a_CtxCell>(v_l1a_PoolCtxCell);
  if (!pl_Cell) return nullptr;
  pl_Cell->BcchFreq = vp_Arfcn;
  pl_Cell->CellAction = vp_Action;
  return pl_Cell;
}

// Takes a record out of every list and releases it with its near context.
void DropCell(t_l1a_CtxCell* pp_Cell) {
  if (!pp_Cell) return;
  // The record leaves the lists before it is freed, or a list would keep a pointer to released
  // memory. It can be on the sync and wait lists at once.
  RtkDeleteQueueEnv(&s_l1a_SyncCellList, pp_Cell);
  RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pp_Cell);
  RtkDeleteQueueEnv(&s_l1a_DeletedCellList, pp_Cell);
  Release(&pp_Cell->Near);
  Release(&pp_Cell);
}

// Queues a record; one that cannot be queued is released.
bool Enqueue(t_RtkQueueEnv* pp_List, t_l1a_CtxCell* pp_Cell) {
  if (RtkQueueEnv(pp_List, pp_Cell) == RTK_OK) return true;
  DropCell(pp_Cell);
  return false;
}

void ReleaseCtx(t_l1a_CtxMain** pp_Ctx) {
  if (!*pp_Ctx) return;
  Release(&(*pp_Ctx)->p_Packet);
  Release(pp_Ctx);
}

// Forgets a re-establishment kept for this cell (or carrier).
void ForgetKept(t_l1a_Reestab* pp_Kept) {
  pp_Kept->Cell = nullptr;
  ReleaseCtx(&pp_Kept->Ctx);
}

bool IsServing(u16 vp_Arfcn) { return p_l1a_MainCell && p_l1a_MainCell->BcchFreq == vp_Arfcn; }

}  // namespace

t_l1a_CtxCell* l1a_NewCell(u16 vp_Arfcn, u8 vp_Action, bool vp_Near) {
  t_l1a_CtxCell* pl_Cell = NewCell(vp_Arfcn, vp_Action);
  if (!pl_Cell || !vp_Near) return pl_Cell;
  pl_Cell->Near = NewRecord<t_l1a_CtxNear>(v_l1a_PoolCtxNear);
  // Without a near context the cell is given back too. The return below counts on Release having
  // cleared pl_Cell, so the caller gets a complete record or null.
  if (!pl_Cell->Near) Release(&pl_Cell);
  return pl_Cell;
}

void l1a_DropCell(t_l1a_CtxCell* pp_Cell) { DropCell(pp_Cell); }

void l1a_ReleaseNear(t_l1a_CtxCell* pp_Cell) { Release(&pp_Cell->Near); }

t_l1a_CtxMain* l1a_NewMainCtx() {
  auto* pl_Ctx = NewRecord<t_l1a_CtxMain>(v_l1a_PoolCtxMain);
  if (!pl_Ctx) return nullptr;
  pl_Ctx->p_Packet = NewRecord<t_l1a_CtxMainPacket>(L1A_POOL_PACKET);
  if (!pl_Ctx->p_Packet) Release(&pl_Ctx);
  return pl_Ctx;
}

void l1a_ReleaseCtx(t_l1a_CtxMain** pp_Ctx) { ReleaseCtx(pp_Ctx); }

void l1a_ForgetNewMainCtx() {
  // The new context may be the same object as the serving or a kept one. It is released only when
  // none of these holds it; otherwise just the pointer is dropped.
  if (p_l1a_NewMainCtx != p_l1a_MainCtx && p_l1a_NewMainCtx != s_Reestab.Ctx &&
      p_l1a_NewMainCtx != s_ReestabPacketIdle.Ctx)
    ReleaseCtx(&p_l1a_NewMainCtx);
  p_l1a_NewMainCtx = nullptr;
}

void l1a2_28InitBestPoolNumbers() {
  v_l1a_PoolCtxCell = L1A_POOL_CELL;
  v_l1a_PoolCtxNear = L1A_POOL_NEAR;
  v_l1a_PoolCtxMain = L1A_POOL_MAIN;
}

// Returns the first matching index, or 255 for none. Called with FREE it finds the first empty
// slot.
u8 l1a2_34FindCellInBaArray(u16 vp_Arfcn) {
  for (u8 i = 0; i < L1_BA_MAX; ++i)
    if (a_l1a_MonCellArray[i] == vp_Arfcn) return i;
  return 255;
}

void l1a2_35InsertInBaArray(u16 vp_Arfcn) {
  const u8 vl_Free = l1a2_34FindCellInBaArray(FREE);
  if (vl_Free == 255) {
    Report(DIN_GD_BLOCKING, 0x1B022300);
    return;
  }
  a_l1a_MonCellArray[vl_Free] = vp_Arfcn;
  v_l1a_NewBaList = true;
}

// Records with action L1A_EXT_MEAS are passed over, so a carrier present just for that counts as
// not found.
t_l1a_CtxCell* l1a2_42FindCellNear(t_RtkQueueEnv* pp_List, u16 vp_Arfcn) {
  void* pl_Env = nullptr;
  for (void* pl_Item = RtkTopQueueEnv(pp_List, &pl_Env); pl_Item; pl_Item = RtkNextQueueEnv(&pl_Env)) {
    auto* pl_Cell = static_cast<t_l1a_CtxCell*>(pl_Item);
    if (pl_Cell->BcchFreq == vp_Arfcn && pl_Cell->CellAction != L1A_EXT_MEAS) return pl_Cell;
  }
  return nullptr;
}

void l1a2_5NearCreation(u16 vp_Arfcn, u8 vp_Action) {
  if (l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn)) return Report(DIN_GD_BLOCKING, 0x1B020500);
  if (l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn)) return Report(DIN_GD_BLOCKING, 0x1B020501);
  if (l1a2_34FindCellInBaArray(vp_Arfcn) != 255) return Report(DIN_GD_BLOCKING, 0x1B020502);
  // The record is obtained before the array entry, so an exhausted pool leaves the BA array as it
  // was.
  t_l1a_CtxCell* pl_Cell = NewCell(vp_Arfcn, vp_Action);
  if (!pl_Cell) return;
  l1a2_35InsertInBaArray(vp_Arfcn);
  Enqueue(&s_l1a_WaitSyncCellList, pl_Cell);
}

void l1a2_36FarCreation(u16 vp_Arfcn) {
  // A carrier not yet listed needs just an array entry. One already listed is brought back to far:
  // its record goes, its entry stays, and the serving cell is left alone.
  if (l1a2_34FindCellInBaArray(vp_Arfcn) == 255) {
    l1a2_35InsertInBaArray(vp_Arfcn);
    return;
  }
  Report(DIN_GD_NON_BLOCKING, 0x1B022400);
  if (IsServing(vp_Arfcn)) return;
  if (s_Reestab.Cell && s_Reestab.Cell->BcchFreq == vp_Arfcn) {
    ForgetKept(&s_Reestab);
    ForgetKept(&s_ReestabPacketIdle);
  }
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_DeletedCellList, vp_Arfcn);
  DropCell(pl_Cell);
}

void l1a2_6FarToNear(u16 vp_Arfcn, u8 vp_Action) {
  if (l1a2_34FindCellInBaArray(vp_Arfcn) == 255 || l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn) ||
      l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn))
    return Report(DIN_GD_BLOCKING, 0x1B020600);
  // A record parked by l1a2_7NearToFar may still exist for this carrier; it goes before a fresh
  // one is made, which starts without a near context.
  DropCell(l1a2_42FindCellNear(&s_l1a_DeletedCellList, vp_Arfcn));
  t_l1a_CtxCell* pl_Cell = NewCell(vp_Arfcn, vp_Action);
  if (pl_Cell) Enqueue(&s_l1a_WaitSyncCellList, pl_Cell);
}

void l1a2_7NearToFar(u16 vp_Arfcn) {
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (pl_Cell) {
    RtkDeleteQueueEnv(&s_l1a_SyncCellList, pl_Cell);
    // l1a2_9NextSynchro leaves a record on the wait list when it adds it to the sync list, so both
    // are cleared here.
    RtkDeleteQueueEnv(&s_l1a_WaitSyncCellList, pl_Cell);
    if (v_l1a_Mode >= L1A_D) {
      if (pl_Cell->Near) pl_Cell->Near->Time.CmptSleepTime1 = 6;
      // Kept re-establishments let go of the cell before Enqueue, which frees the record if it
      // cannot be queued.
      if (s_Reestab.Cell == pl_Cell) ForgetKept(&s_Reestab);
      if (s_ReestabPacketIdle.Cell == pl_Cell) ForgetKept(&s_ReestabPacketIdle);
      Enqueue(&s_l1a_DeletedCellList, pl_Cell);
    } else {
      DropCell(pl_Cell);
    }
    return;
  }
  pl_Cell = l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (!pl_Cell) return Report(DIN_GD_BLOCKING, 0x1B020700);
  DropCell(pl_Cell);
}

void l1a2_8CellDeletion(u16 vp_Arfcn) {
  const u8 vl_Index = l1a2_34FindCellInBaArray(vp_Arfcn);
  if (vl_Index == 255) return Report(DIN_GD_BLOCKING, 0x1B020800);
  a_l1a_MonCellArray[vl_Index] = FREE;
  if (IsServing(vp_Arfcn)) return;
  if (s_Reestab.Cell && s_Reestab.Cell->BcchFreq == vp_Arfcn) ForgetKept(&s_Reestab);
  if (s_ReestabPacketIdle.Cell && s_ReestabPacketIdle.Cell->BcchFreq == vp_Arfcn) ForgetKept(&s_ReestabPacketIdle);
  t_l1a_CtxCell* pl_Cell = l1a2_42FindCellNear(&s_l1a_SyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_WaitSyncCellList, vp_Arfcn);
  if (!pl_Cell) pl_Cell = l1a2_42FindCellNear(&s_l1a_DeletedCellList, vp_Arfcn);
  DropCell(pl_Cell);
  v_l1a_NewBaList = true;
}

void l1a2_4DeleteNeighb() {
  // The callbacks free the record being visited, so l1a_ForEachCell must not read it after the
  // call. Here the serving cell and L1A_EXT_MEAS records are spared.
  l1a_ForEachCell(&s_l1a_SyncCellList, [](t_l1a_CtxCell* c) {
    if (c != p_l1a_MainCell && c->CellAction != L1A_EXT_MEAS) DropCell(c);
  });
  l1a_ForEachCell(&s_l1a_WaitSyncCellList, [](t_l1a_CtxCell* c) {
    if (c != p_l1a_MainCell) DropCell(c);
  });
  l1a_ForEachCell(&s_l1a_DeletedCellList, [](t_l1a_CtxCell* c) { DropCell(c); });
  for (u16& vl_Entry : a_l1a_MonCellArray) vl_Entry = FREE;
}

t_l1a_CtxCell* l1a2_9NextSynchro() {
  void* pl_Env = nullptr;
  auto* pl_Cell = static_cast<t_l1a_CtxCell*>(RtkTopQueueEnv(&s_l1a_WaitSyncCellList, &pl_Env));
  if (!pl_Cell) return nullptr;
  if (pl_Cell->Near) return pl_Cell;  // already taken
  pl_Cell->Near = NewRecord<t_l1a_CtxNear>(v_l1a_PoolCtxNear);
  if (!pl_Cell->Near) return nullptr;
  if (RtkQueueEnv(&s_l1a_SyncCellList, pl_Cell) != RTK_OK) {
    // A near context marks the record as already on the sync list, so it must go when queueing
    // fails; the next call then tries again.
    Release(&pl_Cell->Near);
    return nullptr;
  }
  return pl_Cell;
}

void l1a2_0Init() {
  // Must come first: it compares the new context with the serving and kept ones. Once those are
  // released and cleared, a shared context would look unshared and be released again.
  l1a_ForgetNewMainCtx();
  l1a9_2DeleteAllCell();
  t_l1a_CtxCell* pl_Serving = p_l1a_MainCell;
  p_l1a_MainCell = nullptr;
  DropCell(pl_Serving);
  s_Reestab.Cell = nullptr;
  s_ReestabPacketIdle.Cell = nullptr;
  if (p_l1a_MainCtx) Release(&p_l1a_MainCtx->p_Packet);
  if (s_Reestab.Ctx) Release(&s_Reestab.Ctx->p_Packet);
  ReleaseCtx(&s_ReestabPacketIdle.Ctx);
  ReleaseCtx(&p_l1a_MainCtx);
  ReleaseCtx(&s_Reestab.Ctx);
}

void l1a2_1InitMainCell(Msg_t* pp_IsBcchReq) {
  t_l1a_CtxCell* pl_Cell = NewCell(pp_IsBcchReq->Body.Ph_IsBcchReq.Arfcn, L1A_NEAR);
  auto* pl_Ctx = NewRecord<t_l1a_CtxMain>(v_l1a_PoolCtxMain);
  auto* pl_Packet = NewRecord<t_l1a_CtxMainPacket>(L1A_POOL_PACKET);
  if (!pl_Cell || !pl_Ctx || !pl_Packet) {
    Release(&pl_Cell);
    Release(&pl_Ctx);
    Release(&pl_Packet);
    return;
  }
  pl_Ctx->PagingMode = 0;
  pl_Ctx->p_Packet = pl_Packet;
  if (RtkQueueEnv(&s_l1a_WaitSyncCellList, pl_Cell) != RTK_OK) {
    Release(&pl_Cell);
    ReleaseCtx(&pl_Ctx);
    return;
  }
  // Set only after the cell is queued, so a failure leaves the globals alone. Old values are
  // overwritten, not released, and must have been emptied before, as l1a2_0Init does.
  p_l1a_MainCell = pl_Cell;
  p_l1a_MainCtx = pl_Ctx;
}

bool l1a2_12DecodeMobAlloc(u8 vp_Nb, const u16* pp_List, u8 vp_Band, u16* pp_Ma, u8* pp_NbOut) {
  if (vp_Band != PH_BAND_P900 && vp_Band != PH_BAND_E900 && vp_Band != PH_BAND_DCS && vp_Band != PH_BAND_PCS &&
      vp_Band != PH_BAND_850) {
    Report(DIN_GD_BLOCKING, 0x1B020C00);
    *pp_NbOut = 0;
    return false;
  }
  if (vp_Nb == 0 || vp_Nb > PH_MA_MAX) {  // Ma holds 64 channels
    Report(DIN_GD_BLOCKING, 0x1B020C01);
    *pp_NbOut = 0;
    return false;
  }
  // pp_Ma must have room for vp_Nb entries; 3 channels copy 6 bytes. The refusals above leave
  // pp_Ma untouched and give a count of 0.
  std::memcpy(pp_Ma, pp_List, vp_Nb * sizeof(u16));
  *pp_NbOut = vp_Nb;
  return true;
}

// Bit 0 of vp_MapConf chooses the branch, bit 1 is half rate in the first and combined in the
// second, and bits 2 to 6 hold the mode. For instance 0x47 with subchannel 1 gives mode 17 at half
// rate, hence ChanType 3 and ChanMode 3.
void l1a2_3SetChannel(t_l1a_CtxMain* pp_Ctx, u8 vp_MapConf, u8 vp_SubChannel, const u16* pp_AmrConf) {
  const u8 vl_Mode = (vp_MapConf >> 2) & 0x1F;
  auto Amr = [&] {
    if (pp_AmrConf) std::memcpy(pp_Ctx->AMRConf, pp_AmrConf, sizeof pp_Ctx->AMRConf);
  };
  if (vp_MapConf & 1) {
    const bool vl_Half = (vp_MapConf & 2) != 0;
    pp_Ctx->ChanType = vl_Half ? static_cast<u8>(vp_SubChannel | 2) : 1;
    switch (vl_Mode) {
      case 0: pp_Ctx->ChanMode = 0; break;
      case 1: pp_Ctx->ChanMode = 1; break;
      case 2: pp_Ctx->ChanMode = 4; break;
      case 3: pp_Ctx->ChanMode = 5; break;
      case 17: pp_Ctx->ChanMode = 3; Amr(); break;
      case 4:
        // Modes 4 and 9 are accepted at full rate only; at half rate they get the report of an
        // unknown mode.
        if (!vl_Half) { pp_Ctx->ChanMode = 6; break; }
        return Report(DIN_GD_BLOCKING, 0x1B020301);
      case 9:
        if (!vl_Half) { pp_Ctx->ChanMode = 2; break; }
        return Report(DIN_GD_BLOCKING, 0x1B020301);
      default:
        return Report(DIN_GD_BLOCKING, vl_Half ? 0x1B020301 : 0x1B020300);
    }
  } else {
    pp_Ctx->SD4Combined = (vp_MapConf & 2) != 0;
    // The added bit keeps the ranges apart: subchannel 3 gives 7 when combined, subchannel 5 gives
    // 13 otherwise.
    pp_Ctx->ChanType = static_cast<u8>(vp_SubChannel | (pp_Ctx->SD4Combined ? 4 : 8));
    pp_Ctx->ChanMode = 0;
  }
  s_l1s_Ftm.ChannelMode_DBG = pp_Ctx->ChanMode;
  s_l1s_Ftm.ChannelType_DBG = pp_Ctx->ChanType;
  s_l1s_Ftm.SdcchCombined_DBG = pp_Ctx->SD4Combined;
}

void l1a2_2MainCtxSet(t_l1a_CtxMain* pp_Ctx, const Ph_DedicatedReq_t* pp_Req) {
  if (!pp_Ctx) return;
  const t_l1a_CtxMain* pl_Serving = p_l1a_MainCtx;
  if (!pl_Serving || !IsServing(pp_Req->Arfcn)) {
    pp_Ctx->BsAgBlkRes = 1;
    pp_Ctx->BsPaMfrms = 9;
    pp_Ctx->Scn = 0;
    pp_Ctx->NoMulti51PCH = 0;
  } else {
    pp_Ctx->BsAgBlkRes = pl_Serving->BsAgBlkRes;
    pp_Ctx->BsPaMfrms = pl_Serving->BsPaMfrms;
    pp_Ctx->Scn = pl_Serving->Scn;
    pp_Ctx->NoMulti51PCH = pl_Serving->NoMulti51PCH;
  }
  pp_Ctx->GPRS_Access = pp_Req->GPRS_Access;
  if (pl_Serving && pl_Serving->p_Packet) pl_Serving->p_Packet->MultiframeConfig = 1;
  pp_Ctx->HandoRef = pp_Req->HandoRef;
  pp_Ctx->TxPower = pp_Req->TxPower;
  pp_Ctx->Tsc = pp_Req->Tsc;
  // 0 gives 4 and 15 gives 64; the signed byte holds the result up to a request value of 30.
  pp_Ctx->Rlt = static_cast<s8>((pp_Req->Rlt + 1) * 4);
  pp_Ctx->Maio = pp_Req->Maio;
  pp_Ctx->Hsn = pp_Req->Hsn;
  pp_Ctx->NbAlloc = pp_Req->NbFreq;
  pp_Ctx->ActMode = pp_Req->ActMode;
  pp_Ctx->Scn = pp_Req->Scn;
  pp_Ctx->TimeSlotNumber = pp_Req->TimeSlot;
  pp_Ctx->StartTime = pp_Req->StartTime;
  pp_Ctx->FreqBand = pp_Req->FreqBand;
  l1a2_3SetChannel(pp_Ctx, pp_Req->MapConf, pp_Req->Scn, pp_Req->AMRConf);
  // Mode 2 carries on with the serving context's flag and key. With no serving context it falls to
  // the other branch and yields flag 0.
  if (pp_Req->CiphMode == 2 && pl_Serving) {
    pp_Ctx->CipheringFlag = pl_Serving->CipheringFlag;
    std::memcpy(pp_Ctx->CipherKey, pl_Serving->CipherKey, sizeof pp_Ctx->CipherKey);
  } else {
    // Algorithm numbers are shifted by one because 0 means no ciphering: CiphAlgo 0 gives flag 1.
    pp_Ctx->CipheringFlag = pp_Req->CiphMode == 1 ? static_cast<u8>(pp_Req->CiphAlgo + 1) : 0;
    std::memcpy(pp_Ctx->CipherKey, pp_Req->CiphKey, sizeof pp_Ctx->CipherKey);
  }
  pp_Ctx->MapConf = pp_Req->MapConf;
  pp_Ctx->MaioBefore = pp_Req->MaioBefore;
  pp_Ctx->HsnBefore = pp_Req->HsnBefore;
  pp_Ctx->NbFreqBefore = pp_Req->NbFreqBefore;
  pp_Ctx->FreqBandBefore = pp_Req->FreqBandBefore;
  // Replaces the NbAlloc copied above with the checked count, 0 when the list is refused.
  l1a2_12DecodeMobAlloc(pp_Req->NbFreq, pp_Req->Ma, pp_Req->FreqBand, pp_Ctx->Ma, &pp_Ctx->NbAlloc);
  // The list used before the starting time is taken only when a time is given and MaioBefore is
  // below 255. Otherwise MaBefore keeps its contents.
  if (pp_Req->StartTime != 0xFFFF && pp_Req->MaioBefore < 255)
    l1a2_12DecodeMobAlloc(pp_Req->NbFreqBefore, pp_Req->MaBefore, pp_Req->FreqBandBefore, pp_Ctx->MaBefore,
                          &pp_Ctx->NbFreqBefore);
}
