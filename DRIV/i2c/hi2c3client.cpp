// Client calls: post a request to HI2C and block until it is served.
#include "hi2c.h"

namespace {

template <typename T>
T* NewRequest() {
  T* pl_Req = static_cast<T*>(RtkGetMemory(sizeof(T)));
  if (pl_Req != nullptr) pl_Req->s_Header.v_Length = sizeof(T);
  return pl_Req;
}

void Post(u8 vp_Semaphore, u8 vp_Process, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_Process), rtk_MakeIdentity(0, PROCESS_HI2C), vp_Op,
                          pp_Msg);
  RtkSemConsume(vp_Semaphore);
}

}  // namespace

void hi2c3_0SendReadReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length, u8* pp_Data,
                        u8* pp_Status) {
  auto* pl_Req = NewRequest<t_hi2c_ReadReq>();
  if (pl_Req == nullptr) {
    *pp_Status = 0;
    return;
  }
  pl_Req->p_Data = pp_Data;
  pl_Req->p_Status = pp_Status;
  pl_Req->v_Length = vp_Length;
  pl_Req->v_SemaphoreId = vp_Semaphore;
  pl_Req->v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_READ_REQ, &pl_Req->s_Header);
}

void hi2c3_1SendWriteReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length,
                         const u8* pp_Data, u8* pp_Status) {
  auto* pl_Req = NewRequest<t_hi2c_WriteReq>();
  if (pl_Req == nullptr) {
    *pp_Status = 0;
    return;
  }
  // The DMA only reads the source.
  pl_Req->p_Data = const_cast<u8*>(pp_Data);
  pl_Req->p_Status = pp_Status;
  pl_Req->v_Length = vp_Length;
  pl_Req->v_SemaphoreId = vp_Semaphore;
  pl_Req->v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_WRITE_REQ, &pl_Req->s_Header);
}

void hi2c3_2SendTestSlavePresenceReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u8* pp_Status) {
  auto* pl_Req = NewRequest<t_hi2c_TestSlavePresenceReq>();
  if (pl_Req == nullptr) {
    *pp_Status = 0;
    return;
  }
  pl_Req->p_Status = pp_Status;
  pl_Req->v_SemaphoreId = vp_Semaphore;
  pl_Req->v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_TEST_SLAVE_PRESENCE_REQ, &pl_Req->s_Header);
}
