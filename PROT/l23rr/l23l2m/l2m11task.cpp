// The task's start, the instances' initialisation, layer 1's uplink places
// and the queue of layer-3 messages waiting for I frames.
#include "l1a.h"
#include "l1s.h"
#include "l2m0int.h"

T_l2m_based_data v_l2m_based_data[2];
T_l2m_based_data* v_l2m_InstanceUserDataPtr[2] = {&v_l2m_based_data[0], &v_l2m_based_data[1]};
t_RtkQueueEnv l2_fifo_sapi0, l2_fifo_sapi3;

namespace {

enum : u32 { GD_INIT_INSTANCE = 0x0F0B0502 };

t_RtkQueueEnv** Layer1Queue(u8 vp_Fifo) {
  return vp_Fifo == L2M_FIFO_SAPI0 ? &l1_MainSapi0Queue : vp_Fifo == L2M_FIFO_SAPI3 ? &l1_Sapi3Queue : nullptr;
}

// Takes out and releases every record; layer 1 sees no queue meanwhile.
void Empty(t_RtkQueueEnv** pp_Layer1, t_RtkQueueEnv* pp_Own) {
  t_RtkQueueEnv* pl_Saved = *pp_Layer1;
  *pp_Layer1 = nullptr;
  while (void* pl_Record = RtkDeQueueEnv(pp_Own)) RtkReleaseMemory(pl_Record);
  *pp_Layer1 = pl_Saved;
}

t_RtkQueueEnv* Own(u8 vp_Fifo) { return vp_Fifo == L2M_FIFO_SAPI3 ? &l2_fifo_sapi3 : &l2_fifo_sapi0; }

}  // namespace

void l2m11_05InitTask() {
  for (u8 i = 0; i < 2; ++i) {
    u8 vl_Instance = 0;
    if (Rtk05_3CreateProcessInstance(PROCESS_L2M, &vl_Instance) != RTK_OK) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_INIT_INSTANCE);
      return;
    }
    Rtk05_6SetProcessInstanceUserData(PROCESS_L2M, vl_Instance, rtk_PtrToU32(v_l2m_InstanceUserDataPtr[i]));
  }
  p_l1s_StartTimer = l2m08_31StartT200;
  p_l1s_CalcInstance = l2m09_15CalcInstance;
}

T_l2m_based_data* l2m_Inst(t_RtkObject* pp_Object) {
  v_l2m_BasedInstDataPtr = rtk_U32ToPtr<T_l2m_based_data>(pp_Object->v_UserData);
  v_l2m_FsmMsgPtr = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  return v_l2m_BasedInstDataPtr;
}

u8 l2m11_07PutFifo(u8 vp_Fifo, t_l1_DataReqRecord* pp_Record) {
  if (vp_Fifo == L2M_FIFO_SACCH) {
    const u32 vl_Status = mc_rtk_save_disable_int();
    t_l1_DataReqRecord* pl_Old = l1_AssocSapi0Buffer;
    l1_AssocSapi0Buffer = pp_Record;
    mc_rtk_restore_int(vl_Status);
    if (pl_Old != nullptr) RtkReleaseMemory(pl_Old);
    return L2M_PUT_DONE;
  }
  if (vp_Fifo != L2M_FIFO_SAPI0 && vp_Fifo != L2M_FIFO_SAPI3) return L2M_PUT_NO_FIFO;
  return RtkQueueEnv(Own(vp_Fifo), pp_Record) == RTK_OK ? L2M_PUT_DONE : L2M_PUT_REFUSED;
}

void l2m11_08OverwriteFifo(u8 vp_Fifo, t_l1_DataReqRecord* pp_New, t_l1_DataReqRecord* pp_Old) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  for (t_RtkEnvelop* e = Own(vp_Fifo)->p_First; e != nullptr; e = e->p_PtrNext) {
    if (e->u_obj.p_PtrObj == pp_Old) {
      e->u_obj.p_PtrObj = pp_New;
      break;
    }
  }
  mc_rtk_restore_int(vl_Status);
}

void l2m11_EmptyFifo(T_l2m_based_data* pp_Inst) {
  Empty(Layer1Queue(pp_Inst->l2m_fifo_id), Own(pp_Inst->l2m_fifo_id));
  pp_Inst->LastAllocMsgPtr = nullptr;
  pp_Inst->l2m_rr_piggy = false;
}

void l2m11_EmptySacch() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  t_l1_DataReqRecord* pl_Old = l1_AssocSapi0Buffer;
  l1_AssocSapi0Buffer = nullptr;
  mc_rtk_restore_int(vl_Status);
  if (pl_Old != nullptr) RtkReleaseMemory(pl_Old);
}

void l2m11_ReleaseReassembly() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  if (p->l2m_l3_msg_ptr != nullptr) RtkReleaseMemory(p->l2m_l3_msg_ptr);
  p->l2m_l3_msg_ptr = nullptr;
  p->l2m_l3_info_ptr = nullptr;
  p->l2m_msg_buff_alloc_flag = false;
  p->l2m_discard_segments = false;
}

void l2m11_DiscardIFrames() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  T_l3_queue& q = p->l3_queue;
  for (u8 n = 0; n < q.num_of_entries; ++n) {
    const u8 i = static_cast<u8>((q.read_index + n) % L2M_L3_QUEUE_MAX);
    if (q.l3_msg_ptr[i] != nullptr) RtkReleaseMemory(q.l3_msg_ptr[i]);
    q.l3_msg_ptr[i] = nullptr;
  }
  q = {};
  p->l3_segment_index = 0;
  l2m11_ReleaseReassembly();
  l2m11_EmptyFifo(p);
}

void l2m11_InitInstance() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const bool vl_Sapi3 = p == &v_l2m_based_data[1];
  l2m08_08StopT200(0);
  if (p->v_l2m_RetrIfPtr != nullptr) RtkReleaseMemory(p->v_l2m_RetrIfPtr);
  if (p->l2m_l3_msg_ptr != nullptr) RtkReleaseMemory(p->l2m_l3_msg_ptr);
  for (t_MsgHeader* m : p->l3_queue.l3_msg_ptr)
    if (m != nullptr) RtkReleaseMemory(m);
  const T_channel_type vl_Chan = p->channel_type;
  *p = {};
  p->channel_type = vl_Chan;
  p->l2m_sapi = vl_Sapi3 ? 3 : 0;
  p->l2m_fifo_id = vl_Sapi3 ? L2M_FIFO_SAPI3 : L2M_FIFO_SAPI0;
  p->l2m_n201 = l2m_N201(vl_Chan);
  if (vl_Sapi3) {
    l1_Sapi3Queue = &l2_fifo_sapi3;
    Empty(&l1_Sapi3Queue, &l2_fifo_sapi3);
  } else {
    l1_MainSapi0Queue = &l2_fifo_sapi0;
    Empty(&l1_MainSapi0Queue, &l2_fifo_sapi0);
    l2m11_EmptySacch();
  }
  p->v_l2m_RetrIfPtr = static_cast<u8*>(RtkGetMemory(L2M_FRAME));
  p->l2m_timer_count = p->l2m_last_timer_count = L2M_SLOT_FIRST;
}
