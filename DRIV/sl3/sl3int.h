// Serial link layer's own pieces shared between its files.
#pragma once

#include "duart.h"
#include "sl3.h"

// Opens UART n for the layer at a speed (false when the driver refuses);
// closes it.
bool sl304_OpenUart(u8 n, u32 vp_Speed);
void sl304_CloseUart(u8 n);
bool sl304_IsOpen(u8 n);
t_duart_services* sl304_Connexion(u8 n);  // nullptr when closed
// Sends one frame of a queue's type on the queue's UART.
void sl305_00SendMessageOnUart(u8 vp_Queue, const u8* pp_Data, u16 vp_Length, bool vp_Polling);
// Releases the frame sent on UART n.
void sl305_ReleaseSent(u8 n);
