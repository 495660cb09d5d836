// What the PDU header coder's files share.
#pragma once

#include "tmwap209.h"

// Value codings of the field table.
enum : MByte {
  WAP209_ENCODED_STRING = 1,
  WAP209_OCTET = 2,
  WAP209_TEXT_STRING = 3,
  WAP209_LONG_INT = 4,
  WAP209_LENGTH_TOKEN_LONG_INT = 5,
  WAP209_OCTET_OR_TEXT = 7,
  WAP209_VERSION = 8,
  WAP209_CONTENT = 9,
  WAP209_CHARSET_TEXT = 10  // continuation of a charset-prefixed text
};

struct WAP209_S_HDR_TABLE {
  MByte IEdataType;
};
extern const WAP209_S_HDR_TABLE WAP209HdrTable[WAP209_LAST_FIELD];

// Mandatory fields by message type, indexed by field code.
extern const MBool MANDATORY_IE_SEND_CONF[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_NOTIFICATION_IND[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_RETRIEVE_CONF[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_DELIVERY_IND[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_READ_ORIG[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_SEND_REQ[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_NOTIFYRESP_IND[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_ACKNOWLEDGE_IND[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_FORWARD_REQ[WAP209_FIELD_TABLE_SIZE];
extern const MBool MANDATORY_IE_READ_REC[WAP209_FIELD_TABLE_SIZE];

// Address type suffixes.
enum { WAP209_TYPE_SUFFIX_CHARS = 10 };
extern const char kTypePlmn[];
extern const char kTypeIpv4[];
extern const char kTypeIpv6[];

// Every field of the table against its first presence.
MBool AllMandatoryPresent(const MBool* apTable, const MByte* apSeen);
