// The network object, the activation table and the small utilities.
#include "din3gd.h"
#include "mmsnetutil.h"

// Storage shared by the MMS network code: the process object, the start-failure flag and a fixed
// activation table. A table slot is free while v_IsTure is false. Entries are filled by
// mmsnet3_25UtilSetCancelID, found by id, handle or age, and freed by writing a zeroed entry over
// them, so a slot can be reused at once. The other functions convert timer ticks and seconds or
// read and set single values.
t_MMSNET_OBJECT gv_MmsnetObject;
u8 gv_wntDcmError;
t_MmsDeativateData gv_DeactivateData[MMSNET_NB_DEACTIVATE];
u8 v_NumWapActivate;
u8 gv_AllWapSessionReleased;

namespace {
u8 v_TransportProtocol = 1;
enum : u32 { MMSNET_GD_TABLE_FULL = 0xEE010E01 };
}  // namespace

u8 mmsnet3_6UtilGetTransportProtocol() { return v_TransportProtocol == 1 ? 1 : 0; }
void mmsnet3_7UtilSetTransportProtocol(u8 vp_Protocol) { v_TransportProtocol = vp_Protocol == 1 ? 1 : 0; }
u8 mmsnet3_8UtilGetNetFailCode() { return gv_MmsnetObject.vNetFailCode; }
void mmsnet3_9UtilSetNetFailCode(u8 vp_Code) {
  if (gv_wntDcmError == 0) gv_MmsnetObject.vNetFailCode = vp_Code;
}
u8 mmsnet3_17UtilGetCurrentBearerSetting() { return 3; }
u8 mmsnet3_19UtilTranslateDeviceOmaVersion() { return 0x10; }

u32 mmsnet3_21UtilElapsedSeconds(u32 vp_RemainingTicks) {
  // This also keeps the unsigned subtraction below from wrapping, and leaves at least one tick for
  // the formula.
  if (vp_RemainingTicks >= MMSNET_GPRS_USED_TIMER_TICKS) return 0;
  // 9.23 ms a tick; the product needs 64 bits past about 71 minutes.
  const u64 vl_Ticks = MMSNET_GPRS_USED_TIMER_TICKS - vp_RemainingTicks;
  // One tick is taken off before dividing: 1 tick used gives 0, and with 0 ticks remaining 9331200
  // * 9230 / 1000000 gives 86126 seconds.
  return (u32)((vl_Ticks * 9230 - 9230) / 1000000);
}

void mmsnet3_20UtilGetElapsedTime(u32* pp_Hours, u32* pp_Minutes, u32* pp_Seconds) {
  // Each output is optional; 3725 seconds gives 1, 2 and 5.
  const u32 t = gv_MmsnetObject.vTotalElapsedTime;
  if (pp_Hours != nullptr) *pp_Hours = t / 3600;
  if (pp_Minutes != nullptr) *pp_Minutes = t % 3600 / 60;
  if (pp_Seconds != nullptr) *pp_Seconds = t % 60;
}

void mmsnet3_25UtilSetCancelID(u32 vp_Id, void* pp_Handle, u8 vp_Mode) {
  t_MmsDeativateData* pl_Free = nullptr;
  for (t_MmsDeativateData& e : gv_DeactivateData) {
    if (!e.v_IsTure) {
      // The first free slot is only remembered: an entry with this id further on must win over it.
      if (pl_Free == nullptr) pl_Free = &e;
    } else if (vp_Mode == MMSNET_READY_ACTIVATION && e.v_DeactivateID == vp_Id) {
      // The entry keeps its age here, so gaining a handle does not cost a session its place in the
      // order.
      e.v_CancelHandle = static_cast<EVT_HANDLE>(pp_Handle);
      e.v_InsertSession = MMSNET_READY_ACTIVATION;
      return;
    }
  }
  // An unknown mode ends here too, under the same code as a full table. Updating an existing entry
  // in mode 4 has already returned, so it works with the table full.
  if (pl_Free == nullptr || (vp_Mode != MMSNET_INSERT_SESSION && vp_Mode != MMSNET_READY_ACTIVATION)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSNET_GD_TABLE_FULL);
    return;
  }
  // Insert mode ignores pp_Handle and stores null. A new entry starts at age 1.
  const bool vl_Insert = vp_Mode == MMSNET_INSERT_SESSION;
  *pl_Free = t_MmsDeativateData{vp_Id, true, vl_Insert ? nullptr : static_cast<EVT_HANDLE>(pp_Handle), 1,
                                vl_Insert ? MMSNET_INSERT_SESSION : MMSNET_REDAY_ACTIVATION_INIT};
}

bool mmsnet3_24UtilGetCancelID(u32 vp_Id, t_MmsDeativateData** pp_Entry, u8* pp_Status) {
  for (t_MmsDeativateData& e : gv_DeactivateData) {
    // On a miss neither output is written.
    if (e.v_IsTure && e.v_DeactivateID == vp_Id && e.v_InsertSession != MMSNET_ZERO) {
      if (pp_Entry != nullptr) *pp_Entry = &e;
      if (pp_Status != nullptr) *pp_Status = e.v_InsertSession;
      return true;
    }
  }
  return false;
}

void mmsnet3_26UtilCancelClearByID(u32 vp_Id) {
  for (t_MmsDeativateData& e : gv_DeactivateData) {
    if (e.v_IsTure && e.v_DeactivateID == vp_Id) {
      e = t_MmsDeativateData{};
      return;
    }
  }
}

bool mmsnet3_27UtilCancelClearByHandle(EVT_HANDLE pp_Handle) {
  for (t_MmsDeativateData& e : gv_DeactivateData) {
    if (e.v_IsTure && e.v_CancelHandle == pp_Handle) {
      e = t_MmsDeativateData{};
      return true;
    }
  }
  return false;
}

void mmsnet3_28UtilAddAgeDeactivateData() {
  for (t_MmsDeativateData& e : gv_DeactivateData)
    if (e.v_IsTure && e.v_Age != 0xFFFF) ++e.v_Age;  // saturates: the oldest stays the oldest
}

u8 mmsnet3_2UtilSelectDeactivateDataByAge(t_MmsDeativateData** pp_Entry) {
  t_MmsDeativateData* pl_Oldest = nullptr;
  u8 n = 0;
  for (t_MmsDeativateData& e : gv_DeactivateData) {
    // Sessions inserted without a handle are neither counted nor chosen.
    if (!e.v_IsTure || e.v_CancelHandle == nullptr) continue;
    ++n;
    // The strict comparison leaves equal ages to the lower slot.
    if (pl_Oldest == nullptr || e.v_Age > pl_Oldest->v_Age) pl_Oldest = &e;
  }
  if (pp_Entry != nullptr) *pp_Entry = pl_Oldest;
  return n;
}

void mmsnet3_30UtilAllCancelClear() {
  for (t_MmsDeativateData& e : gv_DeactivateData) e = t_MmsDeativateData{};
}
