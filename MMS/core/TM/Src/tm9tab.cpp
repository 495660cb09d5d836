// Field table, mandatory fields by message type and address type suffixes.
#include "tm0int.h"

// Gives the value encoding for each header field. The rows have no code of their own, so their
// order matters: the row is the field code minus 0x81, which puts From (0x89) in row 8 and the
// last field, 0xA1, in row 32.
const WAP209_S_HDR_TABLE WAP209HdrTable[WAP209_LAST_FIELD] = {
    {WAP209_ENCODED_STRING},        // 0x81 Bcc
    {WAP209_ENCODED_STRING},        // 0x82 Cc
    {WAP209_TEXT_STRING},           // 0x83 X-Mms-Content-Location
    {WAP209_CONTENT},               // 0x84 Content-Type
    {WAP209_LONG_INT},              // 0x85 Date
    {WAP209_OCTET},                 // 0x86 X-Mms-Delivery-Report
    {WAP209_LENGTH_TOKEN_LONG_INT}, // 0x87 X-Mms-Delivery-Time
    {WAP209_LENGTH_TOKEN_LONG_INT}, // 0x88 X-Mms-Expiry
    {WAP209_ENCODED_STRING},        // 0x89 From (value-length form)
    {WAP209_OCTET_OR_TEXT},         // 0x8A X-Mms-Message-Class
    {WAP209_TEXT_STRING},           // 0x8B Message-ID
    {WAP209_OCTET},                 // 0x8C X-Mms-Message-Type
    {WAP209_VERSION},               // 0x8D X-Mms-MMS-Version
    {WAP209_LONG_INT},              // 0x8E X-Mms-Message-Size
    {WAP209_OCTET},                 // 0x8F X-Mms-Priority
    {WAP209_OCTET},                 // 0x90 X-Mms-Read-Reply
    {WAP209_OCTET},                 // 0x91 X-Mms-Report-Allowed
    {WAP209_OCTET},                 // 0x92 X-Mms-Response-Status
    {WAP209_ENCODED_STRING},        // 0x93 X-Mms-Response-Text
    {WAP209_OCTET},                 // 0x94 X-Mms-Sender-Visibility
    {WAP209_OCTET},                 // 0x95 X-Mms-Status
    {WAP209_ENCODED_STRING},        // 0x96 Subject
    {WAP209_ENCODED_STRING},        // 0x97 To
    {WAP209_TEXT_STRING},           // 0x98 X-Mms-Transaction-Id
    {WAP209_OCTET},                 // 0x99 X-Mms-Retrieve-Status
    {WAP209_ENCODED_STRING},        // 0x9A X-Mms-Retrieve-Text
    {WAP209_OCTET},                 // 0x9B X-Mms-Read-Status
    {WAP209_OCTET},                 // 0x9C X-Mms-Reply-Charging
    {WAP209_LENGTH_TOKEN_LONG_INT}, // 0x9D X-Mms-Reply-Charging-Deadline
    {WAP209_TEXT_STRING},           // 0x9E X-Mms-Reply-Charging-ID
    {WAP209_LONG_INT},              // 0x9F X-Mms-Reply-Charging-Size
    {WAP209_LENGTH_TOKEN_LONG_INT}, // 0xA0 X-Mms-Previously-Sent-By
    {WAP209_LENGTH_TOKEN_LONG_INT}, // 0xA1 X-Mms-Previously-Sent-Date
};

namespace {

// Marks a mandatory field in the rows below; 0 marks one that may be absent.
constexpr MBool M = MTrue;

}  // namespace

// Variadic, because the commas of a row would otherwise split it into separate macro arguments.
#define ROW(...) {__VA_ARGS__}
// Columns: code 0x00 to 0x21.
//                                                      0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21
const MBool MANDATORY_IE_SEND_CONF[WAP209_FIELD_TABLE_SIZE] =        ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// The column is the field code without its top bit, one more than the row in WAP209HdrTable:
// Expiry, 0x88, is column 8 here and row 7 there. Marked are Content-Location, Expiry,
// Message-Class, type, version, size and transaction id; From is not.
const MBool MANDATORY_IE_NOTIFICATION_IND[WAP209_FIELD_TABLE_SIZE] = ROW(0, 0, 0, M, 0, 0, 0, 0, M, 0, M, 0, M, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// The transaction id is not marked, so a response without one passes, and tmSetValuesMsgMgr then
// keeps the stored id.
const MBool MANDATORY_IE_RETRIEVE_CONF[WAP209_FIELD_TABLE_SIZE] =    ROW(0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// A delivery report names its message by Message-ID and carries no mandatory transaction id; Date,
// Status and To are required as well.
const MBool MANDATORY_IE_DELIVERY_IND[WAP209_FIELD_TABLE_SIZE] =     ROW(0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, M, M, M, 0, 0, 0, 0, 0, 0, 0, M, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// Besides Message-ID, type and version this needs Date, From, To and Read-Status.
const MBool MANDATORY_IE_READ_ORIG[WAP209_FIELD_TABLE_SIZE] =        ROW(0, 0, 0, 0, 0, M, 0, 0, 0, M, 0, M, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, M, 0, 0, 0, 0, 0, 0);
// No address field is marked here, so a request without To is not caught by this row.
const MBool MANDATORY_IE_SEND_REQ[WAP209_FIELD_TABLE_SIZE] =         ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// Status tells the server what became of the notification, so it is required next to type, version
// and transaction id.
const MBool MANDATORY_IE_NOTIFYRESP_IND[WAP209_FIELD_TABLE_SIZE] =   ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
const MBool MANDATORY_IE_ACKNOWLEDGE_IND[WAP209_FIELD_TABLE_SIZE] =  ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// Content-Location is required because it tells the server which stored message to forward.
const MBool MANDATORY_IE_FORWARD_REQ[WAP209_FIELD_TABLE_SIZE] =      ROW(0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, 0, 0, 0, 0, 0, 0);
// Same as the read-orig row but without Date and From.
const MBool MANDATORY_IE_READ_REC[WAP209_FIELD_TABLE_SIZE] =         ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, M, M, 0, 0, 0, 0, 0, 0, 0, 0, 0, M, 0, 0, 0, M, 0, 0, 0, 0, 0, 0);
#undef ROW

// Suffixes that follow an address and tell its kind: a phone number is written like
// +123/TYPE=PLMN, an IP address with one of the other two.
const char kTypePlmn[] = "/TYPE=PLMN";
const char kTypeIpv4[] = "/TYPE=IPv4";
const char kTypeIpv6[] = "/TYPE=IPv6";

// Lists the fields in encoding order with the rule for each value. Message-Type, Transaction-Id
// and version have to stay first, in this order, as the MMS encapsulation standard demands.
// Content-Type has no row, nor have the retrieve and previously-sent fields. Message-Class uses
// the plain octet rule here, although WAP209HdrTable also allows text for it.
const WAP209_S_ENC_RULE WAP209EncOrder[WAP209_ENC_FIELDS] = {
    {WAP209_MESSAGE_TYPE, WAP209_ENC_OCTET},
    {WAP209_TRANSACTION_ID, WAP209_ENC_TEXT},
    {WAP209_MMS_VERSION, WAP209_ENC_OCTET},
    {WAP209_CC, WAP209_ENC_LIST},
    {WAP209_BCC, WAP209_ENC_LIST},
    {WAP209_CONTENT_LOCATION, WAP209_ENC_TEXT},
    {WAP209_DATE, WAP209_ENC_LONG},
    {WAP209_DELIVERY_REPORT, WAP209_ENC_OCTET},
    {WAP209_RESPONSE_TEXT, WAP209_ENC_STRING_VALUE},
    {WAP209_MESSAGE_CLASS, WAP209_ENC_OCTET},
    {WAP209_SUBJECT, WAP209_ENC_STRING_VALUE},
    {WAP209_TO, WAP209_ENC_LIST},
    {WAP209_MESSAGE_ID, WAP209_ENC_TEXT},
    {WAP209_PRIORITY, WAP209_ENC_OCTET},
    {WAP209_SENDER_VISIBILITY, WAP209_ENC_OCTET},
    {WAP209_READ_REPLY, WAP209_ENC_OCTET},
    {WAP209_REPORT_ALLOWED, WAP209_ENC_OCTET},
    {WAP209_RESPONSE_STATUS, WAP209_ENC_OCTET},
    {WAP209_STATUS, WAP209_ENC_OCTET},
    {WAP209_DELIVERY_TIME, WAP209_ENC_TIME},
    {WAP209_EXPIRY, WAP209_ENC_TIME},
    {WAP209_FROM, WAP209_ENC_FROM},
    {WAP209_MESSAGE_SIZE, WAP209_ENC_LONG},
    {WAP209_READ_STATUS, WAP209_ENC_OCTET},
    {WAP209_REPLY_CHARGING, WAP209_ENC_OCTET},
    {WAP209_REPLY_CHARGING_DEADLINE, WAP209_ENC_TIME},
    {WAP209_REPLY_CHARGING_SIZE, WAP209_ENC_LONG},
    {WAP209_REPLY_CHARGING_ID, WAP209_ENC_TEXT},
};
