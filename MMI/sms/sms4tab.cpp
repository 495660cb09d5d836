// Reply rows of the module's requests: row k answers request k; the file types
// of the PC connection's folder lists.
#include "smsint.h"
#include "smssend.h"

t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR] = {
    {APPI_SMS_SEND_MSG_CNF, APPI_SMS_SEND_MSG_ERR},
    {APPI_SMS_DELETE_MSG_CNF, APPI_SMS_DELETE_MSG_ERR},
    {APPI_SMS_READ_MSG_CNF, APPI_SMS_READ_MSG_ERR},
    {APPI_SMS_STATUS_MSG_LIST_CNF, APPI_SMS_STATUS_MSG_LIST_ERR},
    {APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR},
    {APPI_SMS_READ_PARAM_CNF, APPI_SMS_READ_PARAM_ERR},
    {APPI_SMS_SAVE_PARAM_CNF, APPI_SMS_SAVE_PARAM_ERR},
    {APPI_SMS_SAVE_MSG_CNF, APPI_SMS_SAVE_MSG_ERR},
    {APPI_SMS_READ_PARAM_PROFILE_INFO_CNF, APPI_SMS_READ_PARAM_PROFILE_INFO_ERR},
};

// File types of the PC connection's folder lists by extension.
const t_sms_FileType ga_file_type[SMS_NB_FILE_TYPE] = {
    {101, "BMP"}, {102, "ICN"}, {105, "PAICN"}, {106, "JPG"}, {106, "JPEG"}, {109, "PNG"}, {110, "GIF"},
    {111, "MBM"}, {112, "WBMP"}, {113, "TIFF-F"}, {200, "AMR"}, {302, "MMF"}, {303, "IMY"}, {304, "MP3"},
    {305, "AAC"}, {306, "MID"}, {306, "MIDI"}, {307, "WAV"}, {400, "MP4"},
};
