// Application-interface router: who gets a reply, a broadcast indication
// or a confirmation that is also broadcast, and the registrations.
#include <cstring>

#include "din3gd.h"
#include "rapi.h"
#include "rapparam.h"

namespace {

// Picks the receivers of an application-interface message from its operation type and the routing
// tables, then hands one block to each of them. A listed confirmation goes to its requester and is
// then looked up again as an indication; the row found gives the registration mask, and the slot
// table gives the suspend flags and the stubs that receive. The binary search needs the rows in
// ascending order, so rap1_7Init must run before any message is routed. Registration edits the
// same masks that routing reads. Refusals are reported to general defense as a code, followed in
// nearly all cases by a detail.
enum : u32 {
  GD_CNF_WITHOUT_IND = 0xCF010101,
  GD_NEXT_NOT_FIRST_ONLY = 0xCF010200,
  GD_NEXT_NOT_LISTED = 0xCF010201,
  GD_NEXT_NOT_IND = 0xCF010202,
  GD_REG_NO_SLOT = 0xCF010300,
  GD_REG_BAD_VALUE = 0xCF010301,
  GD_REG_NOT_LISTED = 0xCF010302,
  GD_REG_NOT_IND = 0xCF010303,
  GD_REG_BAD_MODE = 0xCF010304,
};

enum : u8 { KIND_CNF = 1, KIND_IND = 3 };

// The low three bits tell the kind: 0x2D81 & 7 is 1, a confirmation, and 0x2D83 & 7 is 3, an
// indication.
u8 Kind(t_OperationType vp_Op) { return vp_Op & 7; }

void Report(u32 vp_Code, u32 vp_Detail) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Detail);
}

// Callers test this after handling the slot, so the flagged slot still counts and only the ones
// behind it are left out.
bool IsLast(u8 vp_Slot) { return (a_rap_ProcessesToBroadcastTo[vp_Slot].v_BroadcastActivation & RAP_LAST_SLOT) != 0; }

// The slot takes broadcasts of the row: registered and not suspended.
bool Takes(const t_rap_BroadcastedMessage& r, u8 vp_Slot) {
  // Suspension leaves the registration bit alone, so a resumed application takes the same
  // broadcasts as before.
  return (r.v_Registration >> vp_Slot & 1) != 0 &&
         (a_rap_ProcessesToBroadcastTo[vp_Slot].v_BroadcastActivation & RAP_SUSPENDED) == 0;
}

// Where a message for a process goes: its application's stub, or itself.
t_ProcessIdentity Delivery(t_ProcessName vp_Process, t_ProcessInstance vp_Instance) {
  const u8 vl_Slot = rap1_4SearchProcessApp(vp_Process);
  return rtk_MakeIdentity(vp_Instance,
                          vl_Slot != RAP_NOT_FOUND ? a_rap_ProcessesToBroadcastTo[vl_Slot].v_ProcessStub : vp_Process);
}

struct t_Delivery {
  t_ProcessIdentity s_Receiver;
  t_OperationType v_Op;
};

// A block of the message's length with its bytes.
t_MsgHeader* Copy(const t_MsgHeader* pp_Message) {
  // The length covers the header too, so the copy is complete. A failed allocation comes back as
  // null and the sender has to skip it.
  t_MsgHeader* pl_Copy = static_cast<t_MsgHeader*>(RtkGetMemory(pp_Message->v_Length));
  if (pl_Copy != nullptr) std::memcpy(pl_Copy, pp_Message, pp_Message->v_Length);
  return pl_Copy;
}

// All slots share one 32-bit mask per row. The semaphore covers the whole read-modify-write, as
// otherwise two tasks registering at once could lose a bit. Slot 6 changes only 0x40.
bool SetRegistration(u8 vp_Row, u8 vp_Slot, u8 vp_Value) {
  RtkSemConsume(RAP_SEMAPHORE);
  u32& rl_Mask = a_rap_BroadcastedMessages[vp_Row].v_Registration;
  rl_Mask = vp_Value ? rl_Mask | 1u << vp_Slot : rl_Mask & ~(1u << vp_Slot);
  RtkSemProduce(RAP_SEMAPHORE);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- tables

void rap1_8SortRoutingTable(u8 vp_NbRows) {
  // Each pass carries the highest remaining type to the end, so pass p can stop p rows earlier:
  // 5,3,1 becomes 3,1,5 and then 1,3,5.
  for (u8 p = 0; p < vp_NbRows; ++p) {
    for (u8 i = 1; i + p < vp_NbRows; ++i) {
      if (a_rap_BroadcastedMessages[i - 1].v_OpType > a_rap_BroadcastedMessages[i].v_OpType) {
        const t_rap_BroadcastedMessage sl_Row = a_rap_BroadcastedMessages[i - 1];
        a_rap_BroadcastedMessages[i - 1] = a_rap_BroadcastedMessages[i];
        a_rap_BroadcastedMessages[i] = sl_Row;
      }
    }
  }
}

void rap1_7Init() { rap1_8SortRoutingTable(v_rap_NbBroadcastedMessages); }

u8 rap1_9FindIndexOfOpTypeInTab(u8 vp_Left, u8 vp_Right, t_OperationType vp_OpType) {
  u8 vl_Left = vp_Left, vl_Right = vp_Right;
  // The right bound is exclusive. From 0 and 5, row 2 is tried first; a higher type moves left to
  // 3, row 4 is tried, a lower type moves right to 4, and row 3 remains for the check below.
  while (vl_Right - vl_Left >= 2) {
    const u8 vl_Mid = static_cast<u8>((vl_Left + vl_Right) / 2);
    const t_OperationType vl_Op = a_rap_BroadcastedMessages[vl_Mid].v_OpType;
    if (vl_Op == vp_OpType) return vl_Mid;
    if (vl_Op < vp_OpType)
      vl_Left = static_cast<u8>(vl_Mid + 1);
    else
      vl_Right = vl_Mid;
  }
  // The loop can end on a row it has not compared, and left may have moved past the table, hence
  // the bound before the access.
  if (vl_Left < v_rap_NbBroadcastedMessages && a_rap_BroadcastedMessages[vl_Left].v_OpType == vp_OpType)
    return vl_Left;
  return RAP_NOT_FOUND;
}

u8 rap1_6IsThisIndToBeBroadcasted(t_OperationType vp_OpType) {
  // Passing the last index as the exclusive bound keeps the final row out of the search: with 72
  // rows, 0 to 70 are searched. That row must therefore be a closing entry, not a real indication.
  return rap1_9FindIndexOfOpTypeInTab(0, static_cast<u8>(v_rap_NbBroadcastedMessages - 1), vp_OpType);
}

u8 rap1_5IsThisCnfToBeBroadcastedAsInd(t_OperationType vp_OpType) {
  for (u8 i = 0; i < v_rap_NbBroadcastedCnf; ++i)
    if (a_rap_CnfBroadcastedAsInd[i] == vp_OpType) return i;
  return RAP_NOT_FOUND;
}

u8 rap1_4SearchProcessApp(t_ProcessName vp_Process) {
  for (u8 s = 0; s < v_rap_NbRegisteredAppli; ++s) {
    if (a_rap_ProcessesToBroadcastTo[s].v_ProcessApp == vp_Process) return s;
    if (IsLast(s)) break;
  }
  return RAP_NOT_FOUND;
}

// ---------------------------------------------------------------- sending

u8 rap1_01SendAppiMessage(t_ProcessName vp_ProcessTx, t_ProcessInstance vp_InstanceTx, t_ProcessName vp_ProcessRx,
                          t_ProcessInstance vp_InstanceRx, t_OperationType vp_OpType, t_MsgHeader* pp_FsmMessage) {
  // One entry more than there are slots: a requester without a slot can come on top of all of
  // them.
  t_Delivery al_To[RAP_NB_REGISTERED_APPLI + 1];
  u8 vl_Count = 0;
  t_OperationType vl_Op = vp_OpType;
  u8 vl_CnfSlot = RAP_NOT_FOUND;
  const bool vl_Cnf = Kind(vl_Op) == KIND_CNF && rap1_5IsThisCnfToBeBroadcastedAsInd(vl_Op) != RAP_NOT_FOUND;
  if (vl_Cnf) {
    al_To[vl_Count++] = {Delivery(vp_ProcessRx, vp_InstanceRx), vl_Op};
    // Remembered so that the requester does not get its own confirmation a second time as an
    // indication.
    vl_CnfSlot = rap1_4SearchProcessApp(vp_ProcessRx);
    // Only the kind changes: 0x2D81 becomes 0x2D83, the type under which the row is listed.
    vl_Op = static_cast<t_OperationType>((vl_Op & ~7u) | KIND_IND);
  }
  const u8 vl_Row = Kind(vl_Op) == KIND_IND ? rap1_6IsThisIndToBeBroadcasted(vl_Op) : u8{RAP_NOT_FOUND};
  if (vl_Row != RAP_NOT_FOUND) {
    const t_rap_BroadcastedMessage& rl_Row = a_rap_BroadcastedMessages[vl_Row];
    // A first-only row adds nobody once a confirmation has its requester; for a plain indication
    // the count is still 0 and the search runs.
    if (rl_Row.v_BroadcastType == RAP_TO_ALL || vl_Count == 0) {
      for (u8 s = 0; s < v_rap_NbRegisteredAppli; ++s) {
        // Without a requester slot vl_CnfSlot is 255, which no slot index reaches, so nobody is
        // left out.
        if (Takes(rl_Row, s) && s != vl_CnfSlot) {
          al_To[vl_Count++] = {rtk_MakeIdentity(0, a_rap_ProcessesToBroadcastTo[s].v_ProcessStub), vl_Op};
          if (rl_Row.v_BroadcastType == RAP_TO_FIRST) break;
        }
        if (IsLast(s)) break;
      }
    }
  } else if (vl_Cnf) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_CNF_WITHOUT_IND);
  } else {
    // Everything that is not broadcast, unlisted indications included, goes to the addressee
    // alone.
    al_To[vl_Count++] = {Delivery(vp_ProcessRx, vp_InstanceRx), vl_Op};
  }
  if (vl_Count == 0) {
    // The router owns the message, so with no receiver it must free the block itself.
    RtkReleaseMemory(pp_FsmMessage);
    return 0;
  }
  // Every further receiver gets a copy of the message as received, taken
  // before the message itself goes to the first one.
  t_MsgHeader* al_Msg[RAP_NB_REGISTERED_APPLI + 1];
  al_Msg[0] = pp_FsmMessage;
  for (u8 i = 1; i < vl_Count; ++i) al_Msg[i] = Copy(pp_FsmMessage);
  const t_ProcessIdentity vl_Tx = rtk_MakeIdentity(vp_InstanceTx, vp_ProcessTx);
  u8 vl_Sent = 0;
  for (u8 i = 0; i < vl_Count; ++i) {
    // A copy that could not be allocated costs only that receiver its message; the count returned
    // covers real sends.
    if (al_Msg[i] == nullptr) continue;
    Rtk05_2SendMsgToProcess(vl_Tx, al_To[i].s_Receiver, al_To[i].v_Op, al_Msg[i]);
    ++vl_Sent;
  }
  return vl_Sent;
}

u8 rap1_2SendAppiMessageToNextProcess(t_ProcessName vp_ProcessTx, t_OperationType vp_OpType,
                                      t_MsgHeader* pp_FsmMessage) {
  // Operation type in the upper half, process in the lower: type 0x2D1B gives 0x2D1B0000 plus the
  // process number.
  const u32 vl_Detail = static_cast<u32>(vp_OpType) << 16 | vp_ProcessTx;
  if (Kind(vp_OpType) != KIND_IND) {
    Report(GD_NEXT_NOT_IND, vl_Detail);
    return 0;
  }
  const u8 vl_Row = rap1_6IsThisIndToBeBroadcasted(vp_OpType);
  if (vl_Row == RAP_NOT_FOUND) {
    Report(GD_NEXT_NOT_LISTED, vl_Detail);
    return 0;
  }
  const t_rap_BroadcastedMessage& rl_Row = a_rap_BroadcastedMessages[vl_Row];
  if (rl_Row.v_BroadcastType != RAP_TO_FIRST) {
    Report(GD_NEXT_NOT_FIRST_ONLY, vl_Row);
    return 0;
  }
  const u8 vl_Own = rap1_4SearchProcessApp(vp_ProcessTx);
  // A sender without a slot, or in the last one, has no successor; this returns 0 without a
  // report.
  if (vl_Own == RAP_NOT_FOUND || IsLast(vl_Own)) return 0;
  for (u8 s = static_cast<u8>(vl_Own + 1); s < v_rap_NbRegisteredAppli; ++s) {
    if (Takes(rl_Row, s)) {
      // No copy is made here: the next application gets the same block. The extra reference must
      // exist before the send, or the receiver's release would take the one the caller still
      // holds.
      RtkLinkMemory(pp_FsmMessage);
      Rtk05_2SendMsgToProcess(pp_FsmMessage->s_Transmitter,
                              rtk_MakeIdentity(0, a_rap_ProcessesToBroadcastTo[s].v_ProcessStub), vp_OpType,
                              pp_FsmMessage);
      return 1;
    }
    if (IsLast(s)) break;
  }
  return 0;
}

// ---------------------------------------------------------------- registration

u8 rap1_3RegisterForMsg(t_ProcessName vp_ProcessTx, t_OperationType vp_OpType, const t_Reg_desc* pp_Reg_desc,
                        u8 vp_NbElem, u8 vp_Mode) {
  const u8 vl_Slot = rap1_4SearchProcessApp(vp_ProcessTx);
  if (vl_Slot == RAP_NOT_FOUND) {
    Report(GD_REG_NO_SLOT, static_cast<u32>(vp_OpType) << 16 | vp_ProcessTx);
    return false;
  }
  u8& rl_Activation = a_rap_ProcessesToBroadcastTo[vl_Slot].v_BroadcastActivation;
  switch (vp_Mode) {
    // Suspend and resume act on the whole slot, so the operation type and the list are ignored.
    case RAP_SUSPEND: rl_Activation |= RAP_SUSPENDED; return true;
    case RAP_RESUME: rl_Activation &= static_cast<u8>(~RAP_SUSPENDED); return true;
    case RAP_UNREGISTER: case RAP_REGISTER: case RAP_APPLY_LIST: break;
    default: Report(GD_REG_BAD_MODE, GD_REG_NO_SLOT | vp_Mode); return false;
  }
  // Modes 0 and 1 equal the register values, so a single request runs through the list loop as one
  // element.
  const t_Reg_desc sl_One = {vp_OpType, vp_Mode};
  const t_Reg_desc* pl_List = vp_Mode == RAP_APPLY_LIST ? pp_Reg_desc : &sl_One;
  const u8 vl_Count = vp_Mode == RAP_APPLY_LIST ? vp_NbElem : 1;
  // A null list passes only with zero elements, and the call then returns true with nothing
  // changed.
  if (pl_List == nullptr && vl_Count != 0) return false;
  for (u8 i = 0; i < vl_Count; ++i) {
    const t_OperationType vl_Op = pl_List[i].v_OpType;
    const u32 vl_Detail = static_cast<u32>(vl_Op) << 16 | i;
    if (Kind(vl_Op) != KIND_IND) {
      Report(GD_REG_NOT_IND, vl_Detail);
      return false;
    }
    const u8 vl_Row = rap1_6IsThisIndToBeBroadcasted(vl_Op);
    if (vl_Row == RAP_NOT_FOUND) {
      Report(GD_REG_NOT_LISTED, vl_Detail);
      return false;
    }
    const u8 vl_Value = pl_List[i].v_RegValue;
    if (vl_Value > 1) {
      // Value 2 gives the detail 0xCF010302, the same number as GD_REG_NOT_LISTED; only its place
      // after the code tells them apart.
      Report(GD_REG_BAD_VALUE, GD_REG_NO_SLOT | vl_Value);
      return false;
    }
    SetRegistration(vl_Row, vl_Slot, vl_Value);
  }
  return true;
}
