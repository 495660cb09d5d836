// GPRS common library: stored GPRS data and SIM mode, as the protocol
// stack calls it.
#pragma once

#include "rtkgener.h"

// Last serving cell (0xFFFF: none).
void lint02_04SetLastServingCell(u16 vp_Arfcn);
u16 lint02_05ReadLastServingCell();
// Records the SIM mode (SIM configuration) given at registration.
void lint04_01SetSimMode(u8 vp_Mode);
// The SIM mode recorded at registration has a bit of the mask.
bool lint04_02IsSimMode(u8 vp_Mask);
