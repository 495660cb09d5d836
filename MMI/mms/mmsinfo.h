// The texts of the MMS result pop-ups (action 69), by information.
#pragma once

#include "rtkgener.h"

// Informations with a text of their own beyond the first eight.
enum : u8 { MMS_INFO_TRY_AGAIN = 9, MMS_INFO_BROKEN_MSG = 20, MMS_INFO_SENDING_FAIL = 21, MMS_INFO_CANCELLED = 22,
            MMS_INFO_WAP_SESSION_USED = 23, MMS_INFO_WAP_CONFIG_ERROR = 24, MMS_INFO_NETWORK_FAIL = 25,
            MMS_INFO_UNABLE_TO_PROCESS = 27, MMS_INFO_HTTP_SERVICE_FAIL = 48 };
// The soft key of the result box.
enum : u16 { SK_MMS_INFO_BACK = 148 };
// The network process's fail codes the network failure names.
enum : u8 { MMS_NET_FAIL_FDN = 84, MMS_NET_FAIL_CONFIG = 33 };

enum : u16 {
  TX_MMS_INFO_FAILED = 1516, TX_MMS_INFO_FDN = 3813,
  TX_MMS_INFO_BROKEN = 4500, TX_MMS_INFO_SENDING_FAIL, TX_MMS_INFO_WAP_SESSION_USED, TX_MMS_INFO_CONFIG_ERROR,
  TX_MMS_INFO_UNABLE_TO_PROCESS, TX_MMS_INFO_CANNOT_CONNECT, TX_MMS_INFO_INVALID_RESPONSE,
  TX_MMS_INFO_AUTHENTICATION, TX_MMS_INFO_URL_NOT_FOUND, TX_MMS_INFO_GENERAL_CONFIG, TX_MMS_INFO_UNSPECIFIED,
  TX_MMS_INFO_SERVICE_DENIED, TX_MMS_INFO_FORMAT_CORRUPT, TX_MMS_INFO_ADDRESS_UNRESOLVED,
  TX_MMS_INFO_MESSAGE_NOT_FOUND, TX_MMS_INFO_NETWORK_PROBLEM, TX_MMS_INFO_CONTENT_NOT_ACCEPTED,
  TX_MMS_INFO_UNSUPPORTED, TX_MMS_INFO_HTTP_SERVICE_FAIL, TX_MMS_INFO_END
};

// The text of an information whose body is one text; 0 for those built
// from several (4, 5, 6, 25), "Failed" for any not described.
u16 mms5_InfoText(u16 vp_Info);
