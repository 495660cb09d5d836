// Phonebook family: IPC codes 2004-2046, their local operations, link
// lengths and field maps.
#include <cstddef>

#include "spvdiri.h"
#include "tipc2fam.h"

namespace {

// Describes every phonebook code as one row: its local operation, link length, local size,
// destination and field map. A field map pairs a place and size on the link with a place and size
// in the local struct, so the two layouts may differ. tipc4dir.cpp searches a_tipc_DirRows by
// operation for outgoing messages and by code for incoming ones, then uses the map of the row it
// found.
constexpr u16 H = TIPC_IPC_HEADER;
// Order of an entry: link offset, local offset, link size, local size, kind. The local half
// follows the struct by itself; the link half is fixed by hand and has to agree with the other
// processor.
#define F(IPC, T, M, ISZ, KIND) {IPC, offsetof(T, M), ISZ, sizeof(T::M), KIND}
// A record on the link: a 12-byte head, then its fields.
#define TIPC_RECORD(IPC, T, M)                                                              \
  F(IPC + 12, T, M.a_Datation, 4, TIPC_F_BYTES), F(IPC + 16, T, M.s_PhoneNum, 44, TIPC_F_STR), \
      {IPC + 72, offsetof(T, M.s_Bearer.v_Length), 1, sizeof(T::M.s_Bearer.a_Contents), TIPC_F_LEN}, \
      F(IPC + 73, T, M.s_Bearer.a_Contents, 15, TIPC_F_BYTES), F(IPC + 88, T, M.v_Alphabet, 1, TIPC_F_BYTES), \
      F(IPC + 89, T, M.a_Name, 51, TIPC_F_STR)

const t_tipc_Field k_ListStatusReq[] = {F(12, t_spd_AppiListStatusReq, v_ListTypeOnAppi, 2, TIPC_F_U16)};
// The ten bytes from v_NbTotalRecordInListVisible on cross as one raw run, link bytes 14 to 23, so
// their local layout must stay as the master expects it.
const t_tipc_Field k_ListStatusCnf[] = {
    F(12, t_spd_AppiListStatusCnf, v_ListTypeOnAppi, 2, TIPC_F_U16),
    {14, offsetof(t_spd_AppiListStatusCnf, v_NbTotalRecordInListVisible), 10, 10, TIPC_F_BYTES},
};
// Error bodies start with two raw bytes at 12, which pushes the list type to 14, where requests
// and confirmations have it at 12.
const t_tipc_Field k_ListStatusErr[] = {
    {12, 12, 2, 2, TIPC_F_BYTES},
    F(14, t_spd_AppiListStatusErr, v_ListTypeOnAppi, 2, TIPC_F_U16),
};
const t_tipc_Field k_DeleteReq[] = {
    F(12, t_spd_AppiDeleteReq, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiDeleteReq, v_RecordIdPhysical, 1, TIPC_F_BYTES),
};
// The one-byte physical id leaves byte 15 unmapped, so the two-byte v_RecordIdAlpha starts at 16.
const t_tipc_Field k_DeleteCnf[] = {
    F(12, t_spd_AppiDeleteCnf, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiDeleteCnf, v_RecordIdPhysical, 1, TIPC_F_BYTES),
    F(16, t_spd_AppiDeleteCnf, v_RecordIdAlpha, 2, TIPC_F_U16),
};
// Shared by the delete error 2013 and the save error 2021, which use the same local struct; a
// change here alters both.
const t_tipc_Field k_RecordErr[] = {
    {12, 12, 2, 2, TIPC_F_BYTES},
    F(14, t_spd_AppiRecordErr, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(16, t_spd_AppiRecordErr, v_RecordIdPhysical, 1, TIPC_F_BYTES),
};
// The three strings lie back to back: 18 + 42 = 60, 60 + 40 = 100, and the last ends at 140.
// Resizing one on the link moves those after it.
const t_tipc_Field k_ReadReq[] = {
    F(12, t_spd_AppiReadReq, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiReadReq, v_RecordId, 2, TIPC_F_U16),
    F(16, t_spd_AppiReadReq, v_ResearchType, 1, TIPC_F_BYTES),
    F(17, t_spd_AppiReadReq, v_Alphabet, 1, TIPC_F_BYTES),
    F(18, t_spd_AppiReadReq, a_SearchedString, 42, TIPC_F_STR),
    F(60, t_spd_AppiReadReq, a_SearchedString_Initials, 40, TIPC_F_STR),
    F(100, t_spd_AppiReadReq, a_SearchedString_Stroke, 40, TIPC_F_STR),
};
// Follows the read request up to byte 59, then differs: 60 holds v_RecordIdAlpha, not a second
// string. Bytes 72 to 83 are unmapped. The record at 84 has its number at 100 and its name at 173,
// ending at 224, inside the link length of 240.
const t_tipc_Field k_ReadCnf[] = {
    F(12, t_spd_AppiReadCnf, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiReadCnf, v_RecordId, 2, TIPC_F_U16),
    F(16, t_spd_AppiReadCnf, v_ResearchType, 1, TIPC_F_BYTES),
    F(17, t_spd_AppiReadCnf, v_Alphabet, 1, TIPC_F_BYTES),
    F(18, t_spd_AppiReadCnf, a_SearchedString, 42, TIPC_F_STR),
    F(60, t_spd_AppiReadCnf, v_RecordIdAlpha, 2, TIPC_F_U16),
    F(62, t_spd_AppiReadCnf, v_ListTypeNotCombined, 2, TIPC_F_U16),
    F(64, t_spd_AppiReadCnf, v_RecordIdPhysical, 1, TIPC_F_BYTES),
    F(65, t_spd_AppiReadCnf, v_RecordValid, 1, TIPC_F_BYTES),
    F(66, t_spd_AppiReadCnf, v_RecordIdPhoneNum, 2, TIPC_F_U16),
    F(68, t_spd_AppiReadCnf, v_NbSelectedRecords, 2, TIPC_F_U16),
    F(70, t_spd_AppiReadCnf, v_InfNb_NumberType, 1, TIPC_F_BYTES),
    F(71, t_spd_AppiReadCnf, v_InfNb_Bits, 1, TIPC_F_BYTES),
    TIPC_RECORD(84, t_spd_AppiReadCnf, s_Record),
};
// The two leading bytes shift the echoed request by two, so the searched string is at 20 here and
// at 18 in the request.
const t_tipc_Field k_ReadErr[] = {
    {12, 12, 2, 2, TIPC_F_BYTES},
    F(14, t_spd_AppiReadErr, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(16, t_spd_AppiReadErr, v_RecordId, 2, TIPC_F_U16),
    F(18, t_spd_AppiReadErr, v_ResearchType, 1, TIPC_F_BYTES),
    F(19, t_spd_AppiReadErr, v_Alphabet, 1, TIPC_F_BYTES),
    F(20, t_spd_AppiReadErr, a_SearchedString, 42, TIPC_F_STR),
};
// With the record at 16, the number lands at 32, the bearer length at 88 and the name at 105,
// ending at 156.
const t_tipc_Field k_SaveReq[] = {
    F(12, t_spd_AppiSaveReq, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiSaveReq, v_RecordIdPhysical, 1, TIPC_F_BYTES),
    TIPC_RECORD(16, t_spd_AppiSaveReq, s_Record),
};
const t_tipc_Field k_SaveCnf[] = {
    F(12, t_spd_AppiSaveCnf, v_ListTypeOnAppi, 2, TIPC_F_U16),
    F(14, t_spd_AppiSaveCnf, v_RecordIdPhysical, 1, TIPC_F_BYTES),
    F(16, t_spd_AppiSaveCnf, v_RecordIdAlpha, 2, TIPC_F_U16),
    F(18, t_spd_AppiSaveCnf, v_ListTypeNotCombined, 2, TIPC_F_U16),
};
// Serves four rows, the change-mode and restriction requests and confirmations: three bytes at the
// same offset on both sides.
const t_tipc_Field k_Mode[] = {{H, H, 3, 3, TIPC_F_BYTES}};
const t_tipc_Field k_ModeErr[] = {{H, H, 5, 5, TIPC_F_BYTES}};
const t_tipc_Field k_FdnSdnInfo[] = {{H, H, 10, 10, TIPC_F_BYTES}};

// Given as a number because rows 2038 and 2039 have no struct for ROW to measure, which is why
// they are written out in full.
constexpr u16 k_FdnSdnInfoSize = 22;

// The field count comes from sizeof, so FIELDS must be the array itself; a pointer would give a
// wrong count.
#define ROW(CODE, OP, LINK, T, TO, FIELDS) \
  {CODE, OP, LINK, sizeof(T), TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
#define NOBODY(CODE, OP, LINK, TO) {CODE, OP, LINK, sizeof(t_upv_AppiMsgHeader), TO, TIPC_ID_NONE, 0, nullptr, 0}

}  // namespace

// Requests from the master have link length 0 and a destination; messages to the master have a
// real length and TIPC_TO_NONE. TIPC_TO_SELF rows are handled by code inside Tipc4_02. Operation 0
// marks codes without a local operation, found by code alone. A new code must also lie within the
// range Tipc4_02 checks.
const t_tipc_FamilyRow a_tipc_DirRows[] = {
    ROW(2004, APPI_DIR_LIST_STATUS_REQ, 0, t_spd_AppiListStatusReq, TIPC_TO_SPD, k_ListStatusReq),
    ROW(2005, APPI_DIR_LIST_STATUS_CNF, 28, t_spd_AppiListStatusCnf, TIPC_TO_NONE, k_ListStatusCnf),
    ROW(2006, APPI_DIR_LIST_STATUS_ERR, 20, t_spd_AppiListStatusErr, TIPC_TO_NONE, k_ListStatusErr),
    ROW(2011, APPI_DIR_DELETE_REQ, 0, t_spd_AppiDeleteReq, TIPC_TO_SPD, k_DeleteReq),
    ROW(2012, APPI_DIR_DELETE_CNF, 24, t_spd_AppiDeleteCnf, TIPC_TO_NONE, k_DeleteCnf),
    ROW(2013, APPI_DIR_DELETE_ERR, 24, t_spd_AppiRecordErr, TIPC_TO_NONE, k_RecordErr),
    ROW(2014, APPI_DIR_READ_REQ, 0, t_spd_AppiReadReq, TIPC_TO_SPD, k_ReadReq),
    ROW(2017, APPI_DIR_READ_CNF, 240, t_spd_AppiReadCnf, TIPC_TO_NONE, k_ReadCnf),
    ROW(2018, APPI_DIR_READ_ERR, 68, t_spd_AppiReadErr, TIPC_TO_NONE, k_ReadErr),
    ROW(2019, APPI_DIR_SAVE_REQ, 0, t_spd_AppiSaveReq, TIPC_TO_SPD, k_SaveReq),
    ROW(2020, APPI_DIR_SAVE_CNF, 24, t_spd_AppiSaveCnf, TIPC_TO_NONE, k_SaveCnf),
    ROW(2021, APPI_DIR_SAVE_ERR, 24, t_spd_AppiRecordErr, TIPC_TO_NONE, k_RecordErr),
    ROW(2022, APPI_DIR_CHANGE_MODE_REQ, 0, t_spd_AppiChangeModeReq, TIPC_TO_SPD, k_Mode),
    ROW(2023, APPI_DIR_CHANGE_MODE_CNF, 20, t_spd_AppiChangeModeCnf, TIPC_TO_NONE, k_Mode),
    ROW(2024, APPI_DIR_CHANGE_MODE_ERR, 24, t_spd_AppiChangeModeErr, TIPC_TO_NONE, k_ModeErr),
    ROW(2029, APPI_DIR_RESTRICTION_REQ, 0, t_spd_AppiChangeModeReq, TIPC_TO_SPD, k_Mode),
    ROW(2030, APPI_DIR_RESTRICTION_CNF, 20, t_spd_AppiRestrictionCnf, TIPC_TO_NONE, k_Mode),
    NOBODY(2037, 0, 0, TIPC_TO_SELF),
    {2038, TIPC_DIR_SLAVE_FDN_SDN_INFO_CNF, 26, k_FdnSdnInfoSize, TIPC_TO_NONE, TIPC_ID_NONE, 0, k_FdnSdnInfo, 1},
    {2039, TIPC_DIR_SLAVE_FDN_SDN_INFO_IND, 26, k_FdnSdnInfoSize, TIPC_TO_NONE, TIPC_ID_NONE, 0, k_FdnSdnInfo, 1},
    ROW(2040, APPI_DIR_LIST_DATA_READ_REQ, 0, t_spd_AppiListStatusReq, TIPC_TO_SPD, k_ListStatusReq),
    NOBODY(2042, TIPC_DIR_LIST_DATA_READ_ERR, 16, TIPC_TO_NONE),
    NOBODY(2043, APPI_DIR_LIST_DATA_READ_CNF, 16, TIPC_TO_NONE),
    NOBODY(2044, 0, 0, TIPC_TO_SELF),
    NOBODY(2045, 0, TIPC_DIR_FRAME_LINK, TIPC_TO_NONE),
    NOBODY(2046, 0, 0, TIPC_TO_SELF),
};
const u16 v_tipc_NbDirRows = sizeof(a_tipc_DirRows) / sizeof(a_tipc_DirRows[0]);
