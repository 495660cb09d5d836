// Shared between the store's files: what the call lists and the copies
// take from the store process, and their handlers in its state table.
#pragma once

#include "rtkgener.h"
#include "smpb.h"
#include "spvdiri.h"

// From the store process.
const t_OperationDescriptor* smb0_2Done();  // the end of an operation
u16 smb0_3OwnIndex();                       // card-table line of the own card
bool smb0_4ShutDownNoted();
const t_OperationDescriptor* smb0_5NoteShutDown(t_RtkObject* o);
void smb0_6ServicesInd();
u16 smb0_7NewLuid();
void smb0_8ListStatusInd(u8 vp_List);
void smb0_9ChangeInd(u16 vp_Luid, u8 vp_Change);
void smb0_10SetOwn(u16 vp_Line, bool vp_Ucs2);  // SMPB_NO_ENTRY: no own card
// The list of changed cards to IRMC: each LUID with its change code, or
// every one `vp_AllCodes` when `pp_Codes` is null.
void smb0_11ChangeListInd(const u16* pp_Luids, const u8* pp_Codes, u8 vp_AllCodes, u8 vp_Nb);

// Messages of the store's first instance.
inline t_ProcessIdentity smb_Me() { return rtk_MakeIdentity(0, PROCESS_SMPB); }
inline const t_MsgHeader* smb_Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
template <typename T>
void smb_To(u8 vp_Process, t_OperationType op, const T& body) {
  rtk_SendMsg(smb_Me(), rtk_MakeIdentity(0, vp_Process), op, body);
}

// Call lists.
void smb5_0InitData();
const t_OperationDescriptor* smb5_1LoadCallLists();  // after the phonebook's loading
void smb5_2CardChanged(u16 vp_Line);                 // a card modified or deleted
const t_OperationDescriptor* smb5_20SaveClReq(t_RtkObject* o);
const t_OperationDescriptor* smb5_21ReadClReq(t_RtkObject* o);
const t_OperationDescriptor* smb5_22DeleteClReq(t_RtkObject* o);
const t_OperationDescriptor* smb5_23ListStatusClReq(t_RtkObject* o);
const t_OperationDescriptor* smb5_24ActivationReq(t_RtkObject* o);
const t_OperationDescriptor* smb5_30OrderTableRead(t_RtkObject* o);
const t_OperationDescriptor* smb5_31SaveBlockRead(t_RtkObject* o);
const t_OperationDescriptor* smb5_32SaveCardRead(t_RtkObject* o);
const t_OperationDescriptor* smb5_33ReadBlockRead(t_RtkObject* o);
const t_OperationDescriptor* smb5_34ReadCardRead(t_RtkObject* o);

// Copies between the SIM and the phone.
const t_OperationDescriptor* smb6_0CopyToPhoneReq(t_RtkObject* o);
const t_OperationDescriptor* smb6_1CopyToSimReq(t_RtkObject* o);
const t_OperationDescriptor* smb6_2CompleteCopyReq(t_RtkObject* o);
const t_OperationDescriptor* smb6_3CopyOwnReq(t_RtkObject* o);
const t_OperationDescriptor* smb6_4AbortCompleteCopy(t_RtkObject* o);
const t_OperationDescriptor* smb6_10CopyEvent(t_RtkObject* o);  // supervisor and file answers
// A SIM entry as the supervisor gives it into number slot 1 to 3 of an
// empty card (slot 1 with the name): 255, or the cause.
u8 smb6_20SimEntryToCard(const t_spd_RecordAppi* pp_Entry, u8 vp_Slot, t_smb_RecordSmartMapi* pp_Card);
