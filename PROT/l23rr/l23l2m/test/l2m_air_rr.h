// RR's builders for the LAPDm air test, in a unit of their own (RR's and
// layer 1's primitive headers do not mix). RR runs in task 0 and sends to
// LAPDm SAPI 0.
#pragma once

namespace airrr {

// The handset's identities (IMSI, TMSI), CKSN 2, E-GSM and DCS, an SDCCH
// assigned, cause 9; the cell 30 (BSIC 0x0B) in the dedicated list.
void Start();
// Releases the message RR holds in hand.
void Stop();
// PAGING RESPONSE with the TMSI, or the IMSI when the TMSI was not used.
void PagingResponse(bool tmsi);
enum Message {
  ASSIGNMENT_FAILURE, HANDOVER_FAILURE, RR_STATUS, CIPHERING_COMPLETE, CLASSMARK_CHANGE, CLOSE_TCH_LOOP_ACK,
  MODE_MODIFY_ACK,
};
void Send(Message m);
// Levels 40 and 38, qualities 2 and 3, the cell 30 at level 33; or a
// measurement without a valid sub level.
void MeasurementReport(bool valid);
// RR's examination of a dedicated message (from its discriminator): 1
// accepted, 0 rejected; the cause.
int Examine(const unsigned char* l3, int length, int* cause);

}  // namespace airrr
