// Service records and their places in the parameter blocks.
#include "hfd12serv.h"

#define B(rec, len, block, off, code) {rec, len, block, off, HFD12_BYTES, 0, 0, code}
#define T(rec, len, block, off, code) {rec, len, block, off, HFD12_TEXT, 0, 0, code}
#define S(rec, len, block, off, code) {rec, len, block, off, HFD12_SECRET, 0, 0, code}
#define F(rec, block, hi, lo, code) {rec, 1, block, 0, HFD12_BITS, hi, lo, code}
#define FO(rec, block, off, hi, lo, code) {rec, 1, block, off, HFD12_BITS, hi, lo, code}
#define RECORD(name, size, ...)                                  \
  namespace {                                                    \
  const t_hfd12_Field name##_Fields[] = {__VA_ARGS__};           \
  }                                                              \
  const t_hfd12_Record name = {name##_Fields, sizeof name##_Fields / sizeof name##_Fields[0], size};

// Table A (in check order).
RECORD(k_hfd12_Settings, 228,
       F(0, 0x0F01, 31, 26, 0x101), F(1, 0x0F01, 25, 20, 0x102), F(2, 0x0F01, 19, 17, 0x103),
       F(3, 0x0F01, 16, 15, 0x104), F(4, 0x0F01, 14, 13, 0x105), F(5, 0x0F01, 12, 12, 0x106),
       F(6, 0x0F01, 11, 10, 0x107), F(7, 0x0F01, 9, 9, 0x108), F(8, 0x0F01, 8, 8, 0x109),
       F(9, 0x0F01, 7, 5, 0x10A), F(10, 0x0F01, 4, 2, 0x10B),
       B(12, 1, 0x0F5D, 0, 0x211), B(13, 1, 0x0F5D, 1, 0x212), B(14, 1, 0x0F5D, 2, 0x213),
       B(16, 68, 0x0F08, 0, 0x321), B(84, 1, 0x0F08, 68, 0x322), B(85, 1, 0x0F08, 69, 0x323),
       B(86, 1, 0x0F08, 70, 0x324), B(87, 1, 0x0F08, 73, 0x325), B(224, 1, 0x0F08, 71, 0x327),
       F(88, 0x0F06, 9, 9, 0x431), F(89, 0x0F06, 28, 27, 0x432), F(90, 0x0F06, 18, 15, 0x433),
       F(91, 0x0F05, 23, 21, 0x541), F(92, 0x0F05, 20, 20, 0x542),
       B(93, 1, 0x0F5C, 1, 0x651), B(94, 1, 0x0F5C, 2, 0x652), B(95, 1, 0x0F5C, 3, 0x653),
       B(96, 1, 0x0F5C, 0, 0x654),
       B(97, 1, 0x0F68, 0, 0x761), B(98, 1, 0x0F68, 1, 0x762), B(99, 1, 0x0F68, 2, 0x763),
       T(100, 41, 0x0F6B, 0, 0x871), T(144, 21, 0x0F6B, 44, 0x872),
       B(165, 1, 0x0F71, 0, 0xDA1), B(166, 1, 0x0F71, 1, 0xDA2), B(167, 1, 0x0F71, 2, 0xDA3),
       B(141, 1, 0x0F36, 0, 0xCB1), B(142, 1, 0x0F45, 0, 0xEB2),
       B(15, 1, 0x0F69, 2, 0))  // v_cal_sms_cb_flag_onoff: not checked

// Table B.
RECORD(k_hfd12_Settings2, 96,
       B(0, 1, 0x0F68, 3, 0xC1), B(1, 1, 0x0F68, 4, 0xC2), B(2, 1, 0x0F68, 8, 0xC3),
       T(4, 45, 0x0F7C, 0, 0xC4), B(49, 1, 0x0F7D, 0, 0xC5), B(3, 1, 0x0F68, 6, 0xC6),
       F(52, 0x0F05, 31, 30, 0xD1), F(84, 0x0F06, 6, 3, 0xE1))

RECORD(k_hfd12_BtAddr, 8, B(0, 4, 0x1701, 0, 1), B(4, 1, 0x1701, 4, 2), B(5, 1, 0x1701, 5, 3),
       B(6, 2, 0x1701, 6, 4))

// Table C: the check ORs every differing code.
RECORD(k_hfd12_Settings3, 188,
       T(0, 41, 0x0F6D, 0, 0x10), T(41, 41, 0x0F6E, 0, 0x20), T(82, 21, 0x0F6E, 44, 0x40),
       T(103, 41, 0x0F6F, 0, 0x80), T(144, 41, 0x0F70, 0, 0x100))

RECORD(k_hfd12_Organizer, 29,
       B(4, 1, 0x1901, 0, 0x101), B(5, 23, 0x1901, 1, 0x102), B(0, 1, 0x1902, 12, 0x201),
       B(1, 1, 0x1903, 12, 0x301), B(2, 1, 0x1904, 12, 0x401))

// Table D: profile blocks of 800 bytes (block names relative to the first).
RECORD(k_hfd12_WapGsm0, 128,
       T(0, 32, 0, 4, 1), T(32, 42, 0, 36, 2), T(74, 33, 0, 78, 3), S(107, 21, 0, 111, 4))
RECORD(k_hfd12_WapGsm1, 164,
       T(0, 141, 0, 132, 5), B(144, 6, 0, 273, 6), B(152, 4, 0, 420, 7), B(156, 4, 0, 424, 8),
       B(160, 1, 0, 782, 9))
RECORD(k_hfd12_WapGprs, 184,
       T(0, 101, 0, 471, 1), T(104, 33, 0, 572, 2), S(140, 21, 0, 605, 3), FO(172, 0, 796, 3, 2, 4),
       FO(173, 0, 796, 1, 1, 5), B(164, 6, 0, 626, 6), B(176, 4, 0, 773, 7), B(180, 4, 0, 777, 8))
RECORD(k_hfd12_MmsGsm0, 128,
       T(0, 32, 0, 4, 1), T(32, 42, 0, 36, 2), T(74, 33, 0, 78, 3), S(107, 21, 0, 111, 4))
RECORD(k_hfd12_MmsGsm1, 164,
       T(0, 141, 0, 132, 5), B(144, 6, 0, 273, 6), B(152, 4, 0, 420, 7), B(156, 4, 0, 424, 8),
       B(160, 1, 0, 782, 9), FO(161, 0, 796, 3, 2, 10))
RECORD(k_hfd12_MmsGprs0, 184,
       T(0, 32, 0, 4, 1), T(32, 141, 0, 132, 2), B(173, 6, 0, 626, 3), FO(180, 0, 796, 1, 1, 4))
RECORD(k_hfd12_MmsGprs1, 176,
       T(0, 33, 0, 572, 5), S(36, 21, 0, 605, 6), T(60, 101, 0, 471, 7), B(164, 4, 0, 773, 8),
       B(168, 4, 0, 777, 9), FO(172, 0, 796, 3, 2, 10))

// A bookmark entry of block 0x130B (offsets in the entry).
RECORD(k_hfd12_Bookmark, 176, T(0, 32, 0, 0, 0x31), T(32, 141, 0, 32, 0x32))

RECORD(k_hfd12_FacFlag, 8, B(0, 8, 0x1700, 106, 1))
RECORD(k_hfd12_GprsAppli, 4, F(0, 0x1500, 0, 0, 1))
RECORD(k_hfd12_PresetMsg, 144, B(0, 142, 0, 0, 0))  // block 0x0F5D + message; the code is the number
RECORD(k_hfd12_MmsSend, 8,
       B(0, 1, 0x0F72, 0, 0x101), B(1, 1, 0x0F72, 1, 0x102), B(2, 1, 0x0F72, 2, 0x103),
       B(3, 1, 0x0F72, 3, 0x104), B(4, 1, 0x0F72, 4, 0x105), B(5, 1, 0x0F72, 5, 0x106),
       B(6, 1, 0x0F72, 6, 0x107))
RECORD(k_hfd12_MmsReceive, 8,
       B(0, 1, 0x0F73, 0, 0x201), B(1, 1, 0x0F73, 1, 0x202), B(2, 1, 0x0F73, 2, 0x203),
       B(3, 1, 0x0F73, 3, 0x204), B(4, 1, 0x0F73, 4, 0x205))
RECORD(k_hfd12_BtRf, 4, B(0, 1, 0x0F81, 0, 0))
RECORD(k_hfd12_Ltrst, 12, B(0, 4, 0x0F0C, 0, 0), B(4, 4, 0x0F0E, 0, 0), B(8, 4, 0x0F10, 0, 0))
