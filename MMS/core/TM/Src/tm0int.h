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

// The slot of a field code, or null when the field has another kind.
WAP209_S_STRING_SLOT* StringSlot(TM_S_WAP209_HEADER* h, MByte aCode);
WAP209_S_OCTET_SLOT* OctetSlot(TM_S_WAP209_HEADER* h, MByte aCode);
WAP209_S_DWORD_SLOT* DwordSlot(TM_S_HDRLIST* l, MByte aCode);
WAP209_S_TIMESTAMP_SLOT* TimeSlot(TM_S_HDRLIST* l, MByte aCode);

// Encoding order of the posted header: field code and value coding.
enum : MByte {
  WAP209_ENC_OCTET,
  WAP209_ENC_TEXT,
  WAP209_ENC_LIST,
  WAP209_ENC_LONG,
  WAP209_ENC_STRING_VALUE,
  WAP209_ENC_TIME,
  WAP209_ENC_FROM
};
struct WAP209_S_ENC_RULE {
  MByte code;
  MByte coding;
};
enum { WAP209_ENC_FIELDS = 28 };
extern const WAP209_S_ENC_RULE WAP209EncOrder[WAP209_ENC_FIELDS];

// Steps of the decoder, named for its tests and traces.
V3_ESTATUS SkipUnrecognisedFields(MM_S_MESSAGE_PART_DATA* apBuffer, WAP_S_209DECODESTATUSINFO* apDecStatus,
                                  MDword* apCurrLength);
V3_ESTATUS CopyToHeader(TM_S_WAP209_HEADER* apwapHdr, WAP_S_209DECODESTATUSINFO* apDecStatus);
V3_ESTATUS Wap209ConvertCharset(UCS2** appValue, WAP_S_209DECODESTATUSINFO* apDecStatus);
