// Fuzz targets of the supervisor library's readers of outside bytes (SIM
// records and answers, numbers and texts from the SIM and the air). Each
// takes one input and starts from the file table as at power-on, so that
// every input replays alone. They run on the kernel (General Defense and
// the pools): the tests call them on the supervisor fixture.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0: IndexId (any value), byte 1: SIM phase (low 2 bits), byte 2:
// status words of an error; the rest: a SELECT answer of that row, then
// the same bytes as EF SST or the CPHS information; every access test.
int upv_FuzzSimFile(const uint8_t* pp_Data, size_t vp_Size);
// Byte 0 chooses the field; the rest is a BCD number, subaddress, PLMN or
// bearer capability as a SIM record or the stack holds it.
int upv_FuzzNumber(const uint8_t* pp_Data, size_t vp_Size);
// Byte 0 chooses the reader; the rest is a packed or unpacked GSM text, a
// SIM alpha field (GSM or UCS2), a coding scheme or a language code.
int upv_FuzzText(const uint8_t* pp_Data, size_t vp_Size);
