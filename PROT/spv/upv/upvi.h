// Supervisor utilities shared by the protocol stack and the supervisors.
#pragma once

// Releases the block the pointer owns and clears the pointer (nothing when
// either is null).
void upv0_22FreeBuffer(void** pp_Pointer);
