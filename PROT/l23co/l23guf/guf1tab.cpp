// Constant tables of the facility component scanner: the grammar of the
// components and their operation parameters, the operation and error codes
// with their parameter rows, and the CAPI output list types.
#include "guf.h"

namespace {
// Mandatory flag, the top bit of Mask. Below it are two bits of kind and five of action, so an
// action above 31 would spill into the kind.
constexpr u8 M = 0x80, O = 0x00;
// Primitive element with up to max contents octets, 0 meaning it must be empty. Start 255 tells it
// apart from SO, which shares its kind.
constexpr ASN1_TAG_INFO P(u8 t, u8 m, u8 max, u8 a) { return {t, static_cast<u8>(m | 0x60 | a), 255, max}; }
// Integer from lo to hi. Both limits are single octets, so a larger maximum needs B.
constexpr ASN1_TAG_INFO I(u8 t, u8 m, u8 lo, u8 hi, u8 a) { return {t, static_cast<u8>(m | a), lo, hi}; }
// Integer from 0 to max, split over two octets: 8191 is stored as 31 and 255, and CheckKind
// restores 31 * 256 + 255.
constexpr ASN1_TAG_INFO B(u8 t, u8 m, u16 max, u8 a) {
  return {t, static_cast<u8>(m | 0x20 | a), static_cast<u8>(max >> 8), static_cast<u8>(max & 0xFF)};
}
// Constructed element whose children are rows a to b, tried in table order.
constexpr ASN1_TAG_INFO S(u8 t, u8 m, u8 a, u8 b, u8 act) { return {t, static_cast<u8>(m | 0x40 | act), a, b}; }
// SEQUENCE OF: one row repeated up to n times. The row can't be 255, which marks a primitive.
constexpr ASN1_TAG_INFO SO(u8 t, u8 m, u8 row, u8 n, u8 a) { return {t, static_cast<u8>(m | 0x60 | a), row, n}; }
// Choice among rows a to b. It has no tag in the data and takes no octets itself.
constexpr ASN1_TAG_INFO G(u8 m, u8 a, u8 b, u8 act) { return {0xFF, static_cast<u8>(m | act), a, b}; }
// Row without limits or action, for the extension marker 0xFB and the slot tags.
constexpr ASN1_TAG_INFO X(u8 t) { return {t, 0, 0, 0}; }
}  // namespace

// Rows refer to each other by number, so inserting one shifts the references in S, SO and G rows,
// in a_guf_asn1_SS_OPERATION_to_PARAM_lookup and in the start values of
// guf1_6Asn1ScanFacilityComponent. Order matters within a range: optional rows that do not fit are
// passed over and not tried again, except those behind an extension marker after a skip. For an
// invoke, row 148 opens rows 136 to 139: invoke id, an optional element, the operation code, then
// the slot that is replaced by the parameter row.
const ASN1_TAG_INFO a_guf_asn1_COMPONENT_TAGS_table[GUF_ASN1_ROWS] = {
    /*0*/ P(0x82, O, 1, 23), P(0x83, O, 1, 23), G(O, 0, 1, 31), P(0x84, O, 1, 3), P(0x85, O, 20, 0),
    /*5*/ P(0x88, O, 21, 1), P(0x86, O, 1, 31), I(0x87, O, 5, 30, 2), X(0xFB), G(O, 0, 1, 31),
    /*10*/ P(0x84, O, 1, 3), X(0xFB), P(0x80, M, 20, 0), P(0x81, O, 21, 1), X(0xFB),
    /*15*/ P(0x80, M, 1, 31), I(0x81, M, 1, 160, 31), P(0x82, M, 160, 31), X(0xFB), I(0x80, O, 1, 5, 0),
    /*20*/ P(0x81, O, 20, 1), P(0x82, O, 21, 2), S(0xA3, O, 37, 37, 31), X(0xFB), I(0x82, O, 0, 2, 6),
    /*25*/ I(0x81, O, 0, 1, 7), G(O, 0, 1, 25), S(0x30, O, 2, 8, 25), S(0x30, O, 9, 11, 25), S(0xA0, O, 12, 14, 16),
    /*30*/ P(0x81, O, 0, 15), P(0x82, O, 0, 15), S(0xA3, O, 12, 14, 14), S(0xA0, O, 15, 18, 31), P(0x81, O, 0, 31),
    /*35*/ P(0x82, O, 0, 31), S(0xA3, O, 15, 18, 31), G(O, 0, 1, 31), S(0x30, O, 19, 23, 24), P(0x04, M, 1, 3),
    /*40*/ I(0x0A, O, 0, 2, 6), X(0xFB), I(0x80, O, 0, 15, 31), I(0x81, O, 0, 15, 31), SO(0xA2, O, 38, 5, 21),
    /*45*/ P(0x04, O, 1, 2), SO(0x30, M, 27, 13, 22), X(0xFB), P(0x04, O, 1, 2), SO(0x30, M, 28, 13, 22),
    /*50*/ X(0xFB), P(0x04, O, 1, 2), P(0x84, O, 1, 3), G(O, 24, 25, 31), SO(0x30, O, 26, 13, 22),
    /*55*/ X(0xFB), G(O, 29, 32, 31), G(O, 33, 36, 31), B(0x81, O, 8191, 0), B(0x82, O, 8191, 1),
    /*60*/ B(0x83, O, 8191, 2), B(0x84, O, 8191, 3), B(0x85, O, 8191, 4), B(0x86, O, 8191, 5), B(0x87, O, 8191, 6),
    /*65*/ X(0xFB), P(0x04, M, 1, 4), P(0x04, M, 160, 5), X(0xFB), P(0x80, O, 1, 3),
    /*70*/ P(0x81, O, 20, 0), SO(0xA2, O, 26, 13, 22), SO(0xA3, O, 27, 13, 22), S(0xA4, O, 39, 44, 31),
    S(0xA0, O, 45, 47, 31),
    /*75*/ S(0xA1, O, 48, 50, 31), S(0xA3, O, 51, 55, 31), P(0x82, M, 1, 0), I(0x80, M, 0, 1, 0), S(0xA1, O, 56, 56, 31),
    /*80*/ X(0xFB), S(0xA0, O, 57, 57, 31), S(0xA0, O, 19, 23, 17), X(0xFB), P(0x80, M, 1, 2),
    /*85*/ P(0x81, O, 1, 3), X(0xFB), B(0x80, O, 32767, 31), P(0x81, O, 0, 31), P(0x82, O, 0, 31),
    /*90*/ P(0x81, O, 1, 2), P(0x84, O, 1, 3), P(0x85, O, 1, 20), P(0x8E, O, 0, 20), I(0x8F, O, 0, 1, 20),
    /*95*/ P(0x90, O, 0, 20), B(0x91, O, 32767, 4), P(0x92, O, 0, 20), X(0xFB), S(0xEA, O, 77, 77, 13),
    /*100*/ S(0xB3, O, 78, 80, 18), S(0xB4, O, 81, 81, 31), S(0xB5, O, 19, 23, 17), P(0xB6, O, 1, 31),
    P(0x80, M, 1, 2),
    /*105*/ S(0xA1, M, 58, 65, 19), X(0xFB), P(0x81, O, 1, 2), G(O, 0, 1, 31), P(0x84, O, 1, 3),
    /*110*/ X(0xFB), P(0x12, M, 4, 31), P(0x16, M, 200, 5), S(0x30, M, 66, 68, 31), G(M, 69, 73, 31),
    /*115*/ G(M, 74, 76, 31), S(0x30, M, 82, 83, 31), S(0x30, M, 84, 86, 31), S(0x30, O, 87, 89, 31),
    I(0x0A, M, 0, 4, 6),
    /*120*/ S(0x30, M, 90, 103, 31), S(0x30, M, 104, 106, 31), I(0x0A, O, 0, 1, 8), P(0x04, O, 1, 3),
    I(0x0A, O, 0, 7, 31),
    /*125*/ I(0x0A, M, 0, 2, 9), G(O, 24, 25, 31), S(0x30, O, 107, 110, 31), P(0x02, M, 1, 30), X(0xFD),
    /*130*/ P(0x02, O, 1, 26), P(0x05, O, 0, 31), I(0x80, O, 0, 2, 27), I(0x81, O, 0, 7, 27), I(0x82, O, 0, 2, 27),
    /*135*/ I(0x83, O, 0, 4, 27), P(0x02, M, 1, 26), P(0x80, O, 1, 31), P(0x02, M, 1, 30), X(0xFE),
    /*140*/ P(0x02, M, 1, 26), S(0x30, O, 128, 129, 31), P(0x02, M, 1, 26), P(0x02, M, 1, 29), X(0xFC),
    /*145*/ G(M, 130, 131, 31), G(M, 132, 135, 31), X(0xFA), S(0xA1, O, 136, 139, 28), S(0xA2, O, 140, 141, 28),
    /*150*/ S(0xA3, O, 142, 144, 28), S(0xA4, O, 145, 147, 28), G(M, 148, 151, 31),
};

// Invoke, return result, return error, reject: their slot tag, results and
// range of codes.
const ASN1_COMPONENT_INFO a_guf_asn1_COMP_to_SS_OPERATION_lookup[4] = {
    {0xFE, 162, 157, 0, 6}, {0xFD, 152, 154, 7, 17}, {0xFC, 158, 155, 18, 45}, {0xFA, 158, 155, 46, 54}};

// Searched within the index range of the component type, as the same code can occur in several.
// The index found is used unchanged in the next table, so both must be extended at the same place
// and the ranges adjusted.
const u8 a_guf_asn1_SS_OPERATION_type_lookup[GUF_ASN1_OPS] = {
    16, 18, 38, 125, 60, 61, 120,                                        // invoke
    10, 11, 12, 13, 14, 17, 19, 59, 119, 77, 117,                        // return result
    13, 17, 19, 20, 34, 37, 16, 18,                                      // return error with a parameter
    1, 9, 10, 11, 12, 21, 27, 35, 36, 38, 43, 71, 72, 127, 126, 29, 30,  //
    123, 124, 125,                                                       //
    0, 1, 2, 3, 4, 5, 6, 7, 0,                                           // reject problems
};
// Grammar row of the parameter for the code at the same index; 255 means none, 254 an optional
// element that is skipped unread. Invoke code 18 is at index 1 and leads to row 119.
const u8 a_guf_asn1_SS_OPERATION_to_PARAM_lookup[GUF_ASN1_OPS] = {
    120, 119, 255, 121, 113, 113, 118,                                   //
    115, 115, 115, 115, 114, 111, 112, 113, 116, 117, 255,               //
    122, 123, 126, 127, 124, 125, 254, 254,                              //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255,                                                       //
    0, 0, 0, 0, 0, 0, 0, 0, 0,                                           //
};

// First and last index, both inclusive, of each list type in the next table. Adding a code to one
// list moves the ranges of all later ones.
const CAPI_MSG_INFO a_guf_capi_SS_MSG_to_PARAM_lookup[GUF_CAPI_LIST_TYPES] = {
    {0, 12}, {13, 19}, {20, 29}, {30, 34}, {35, 41}, {42, 42}, {43, 46}, {47, 48}, {49, 52}};
// The order within a list is the output order, and a missing code leaves a 0 octet. A type 3
// element with just actions 23 and 1 becomes the three octets of 23, two zeros for 3 and 0, the
// length and contents of 1, and a final zero for 2. Codes must be listed in the order their
// elements arrive, because Locate drops one that falls behind the last position written.
const u8 a_guf_capi_MSG_PARAMETERS_table[GUF_CAPI_LIST_CODES] = {
    0, 1, 2, 23, 3, 4, 5, 6, 7, 22, 21, 8, 9,  // 0: result, error or reject
    0, 1, 2, 3, 4, 5, 6,                       // 1: invoke
    0, 1, 2, 3, 20, 19, 4, 13, 18, 17,         // 2: component in a CC message
    23, 3, 0, 1, 2,                            // 3: list element
    0, 1, 2, 3, 4, 5, 6,                       // 4
    0,                                         // 5
    0, 16, 15, 14,                             // 6
    0, 1,                                      // 7
    0, 1, 2, 23,                               // 8
};
// The index is part of the result: action 15 writes 6 minus the index, action 20 the index minus
// the contents value, except for tag 0x85. Reordering the tags would change the values written.
const u8 a_guf_capi_TAG_to_NOTIFICATION_table[GUF_NOTIFICATION_TAGS] = {0x8E, 0x85, 0x8F, 0x90, 0x92, 0x82, 0x81};
