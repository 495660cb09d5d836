// Testing classes of the ASCII codes.
#include "bid0int.h"

namespace {
// Gives each of the 128 ASCII codes a class for tests, so that plain text can stand for all 21
// classes: a-z are L, A-F are AL, G-Z are R, 0-5 are EN and 6-9 are AN. The aliases only keep the
// rows short.
constexpr BidiCharType ON = BIDI_CT_ON, L = BIDI_CT_L, R = BIDI_CT_R, AN = BIDI_CT_AN, EN = BIDI_CT_EN,
                       AL = BIDI_CT_AL, NSM = BIDI_CT_NSM, CS = BIDI_CT_CS, ES = BIDI_CT_ES, ET = BIDI_CT_ET,
                       BN = BIDI_CT_BN, S = BIDI_CT_S, WS = BIDI_CT_WS, B = BIDI_CT_B, RLO = BIDI_CT_RLO,
                       RLE = BIDI_CT_RLE, LRO = BIDI_CT_LRO, LRE = BIDI_CT_LRE, PDF = BIDI_CT_PDF,
                       RLM = BIDI_CT_RLM, LRM = BIDI_CT_LRM;
}  // namespace

// The index is the code itself, so an entry added or dropped shifts every later one: '<' is 0x3C,
// entry 12 of row 0x30, RLM.
const BidiCharType TypesFromChar[128] = {
    // 0x00
    BN, BN, BN, BN, BN, BN, BN, BN, BN, S, B, S, WS, B, BN, BN,
    // 0x10
    BN, BN, BN, BN, BN, BN, BN, BN, BN, BN, BN, BN, B, B, B, S,
    // 0x20  ! " # $ % & ' ( ) * + , - . /
    WS, ON, ON, ON, ET, ON, ON, ON, ON, ON, ON, ET, CS, ON, ES, ES,
    // 0x30 0-9 : ; < = > ?
    EN, EN, EN, EN, EN, EN, AN, AN, AN, AN, CS, ON, RLM, ON, LRM, ON,
    // 0x40 @ A-O
    NSM, AL, AL, AL, AL, AL, AL, R, R, R, R, R, R, R, R, R,
    // 0x50 P-Z [ \ ] ^ _
    R, R, R, R, R, R, R, R, R, R, R, LRE, B, RLE, ON, WS,
    // 0x60 ` a-o
    NSM, L, L, L, L, L, L, L, L, L, L, L, L, L, L, L,
    // 0x70 p-z { | } ~ DEL
    L, L, L, L, L, L, L, L, L, L, L, LRO, S, RLO, PDF, ON,
};
