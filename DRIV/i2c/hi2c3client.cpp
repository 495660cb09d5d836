// Client calls: post a request to HI2C and block until it is served.
#include "hi2c.h"
#include "rtke.h"

namespace {

// Posts the request and waits on the caller's semaphore until HI2C has
// served it; status 0 when it could not be posted.
template <typename T>
void Post(u8 vp_Semaphore, u8 vp_Process, t_OperationType vp_Op, const T& vp_Req, u8* pp_Status) {
  if (!rtk_SendMsg(rtk_MakeIdentity(0, vp_Process), rtk_MakeIdentity(0, PROCESS_HI2C), vp_Op, vp_Req)) {
    *pp_Status = 0;
    return;
  }
  RtkSemConsume(vp_Semaphore);
}

}  // namespace

void hi2c3_0SendReadReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length, u8* pp_Data,
                        u8* pp_Status) {
  t_hi2c_ReadReq sl_Req{};
  sl_Req.p_Data = pp_Data;
  sl_Req.p_Status = pp_Status;
  sl_Req.v_Length = vp_Length;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  sl_Req.v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_READ_REQ, sl_Req, pp_Status);
}

void hi2c3_1SendWriteReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u16 vp_Length,
                         const u8* pp_Data, u8* pp_Status) {
  t_hi2c_WriteReq sl_Req{};
  // The DMA only reads the source.
  sl_Req.p_Data = const_cast<u8*>(pp_Data);
  sl_Req.p_Status = pp_Status;
  sl_Req.v_Length = vp_Length;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  sl_Req.v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_WRITE_REQ, sl_Req, pp_Status);
}

void hi2c3_2SendTestSlavePresenceReq(u8 vp_Semaphore, u8 vp_Process, u8 vp_Slave, u8* pp_Status) {
  t_hi2c_TestSlavePresenceReq sl_Req{};
  sl_Req.p_Status = pp_Status;
  sl_Req.v_SemaphoreId = vp_Semaphore;
  sl_Req.v_SlaveAdr = vp_Slave;
  Post(vp_Semaphore, vp_Process, I2C_TEST_SLAVE_PRESENCE_REQ, sl_Req, pp_Status);
}
