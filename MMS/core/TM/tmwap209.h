// MMS PDU headers: the header record shared by the decoder, the encoder and
// the PDU builder, the decoder of received headers (resumable across parts
// of any size) and the encoder of the headers the handset posts.
#pragma once

#include "mmstore.h"

// ---- Header record -----------------------------------------------------------

enum WAP209_E_MESSAGETYPE : MOctet {
  ESendReq = 128,
  ESendConf = 129,
  ENotification = 130,
  ENotifyRsp = 131,
  ERetrieve = 132,
  EAcknowledge = 133,
  EDelivery = 134,
  EReadRec = 135,
  EReadOrig = 136,
  EForwardReq = 137,
  EForwardConf = 138
};
enum WAP209_E_MESSAGE_CLASS : MOctet {
  V3_EPersonal = 128,
  V3_EAdvertisement = 129,
  V3_EInformational = 130,
  V3_EAuto = 131,
  V3_EUnknownClass = 132
};
enum WAP209_E_PRIORITY : MOctet { ELow = 128, ENormal = 129, EHigh = 130 };
enum WAP209_E_SNDRVISIBILITY : MOctet { EHide = 128, EShow = 129 };
enum WAP209_E_RESPONSE_STATUS : MOctet {
  EErrOk = 128,
  EErr_Unspecf = 129,
  EErrServiceDenied = 130,
  EErrMsgFmtCorrupt = 131,
  EErrSndAddrUnres = 132,
  EErrMsgNotFound = 133,
  EErrNetworkPrblm = 134,
  EErrContNotAccptd = 135,
  EErrUnsprtdMsg = 136,
  EErrTransFailure = 192,
  EErrTransSndAddrUnreslvd = 193,
  EErrTransMsgNotFound = 194,
  EErrTransNetworkPrblm = 195,
  EErrPermFailure = 224,
  EErrPermServiceDenied = 225,
  EErrPermMsgFmtCorrupt = 226,
  EErrPermSndAddrUnreslvd = 227,
  EErrPermMsgNotFound = 228,
  EErrPermContNotAccptd = 229,
  EErrPermRplyChrgLimitNotMet = 230,
  EErrPermRplyChrgReqNotAccptd = 231,
  EErrPermRplyChrgFwrdDenied = 232,
  EErrPermRplyChrgNotSpprtd = 233
};

// Field codes (the name octet without its high bit).
enum : MByte {
  WAP209_BCC = 0x01,
  WAP209_CC = 0x02,
  WAP209_CONTENT_LOCATION = 0x03,
  WAP209_CONTENT_TYPE = 0x04,
  WAP209_DATE = 0x05,
  WAP209_DELIVERY_REPORT = 0x06,
  WAP209_DELIVERY_TIME = 0x07,
  WAP209_EXPIRY = 0x08,
  WAP209_FROM = 0x09,
  WAP209_MESSAGE_CLASS = 0x0A,
  WAP209_MESSAGE_ID = 0x0B,
  WAP209_MESSAGE_TYPE = 0x0C,
  WAP209_MMS_VERSION = 0x0D,
  WAP209_MESSAGE_SIZE = 0x0E,
  WAP209_PRIORITY = 0x0F,
  WAP209_READ_REPLY = 0x10,
  WAP209_REPORT_ALLOWED = 0x11,
  WAP209_RESPONSE_STATUS = 0x12,
  WAP209_RESPONSE_TEXT = 0x13,
  WAP209_SENDER_VISIBILITY = 0x14,
  WAP209_STATUS = 0x15,
  WAP209_SUBJECT = 0x16,
  WAP209_TO = 0x17,
  WAP209_TRANSACTION_ID = 0x18,
  WAP209_RETRIEVE_STATUS = 0x19,
  WAP209_RETRIEVE_TEXT = 0x1A,
  WAP209_READ_STATUS = 0x1B,
  WAP209_REPLY_CHARGING = 0x1C,
  WAP209_REPLY_CHARGING_DEADLINE = 0x1D,
  WAP209_REPLY_CHARGING_ID = 0x1E,
  WAP209_REPLY_CHARGING_SIZE = 0x1F,
  WAP209_PREVIOUSLY_SENT_BY = 0x20,
  WAP209_PREVIOUSLY_SENT_DATE = 0x21,
  WAP209_LAST_FIELD = 0x21,
  WAP209_FIELD_TABLE_SIZE = 34  // presence tables, indexed by code
};

// Slots: presence, field code, value. An octet is kept as on the wire.
struct WAP209_S_OCTET_SLOT {
  MBool bPres;
  MByte ieId;
  MOctet value;
};
struct WAP209_S_STRING_SLOT {
  MBool bPres;
  MByte ieId;
  UCS2* pValue;  // owned; several values separated by ","
};
struct WAP209_S_DWORD_SLOT {
  MBool bPres;
  MByte ieId;
  MDword value;
};
struct WAP209_S_TIMESTAMP_SLOT {
  MBool bPres;
  MByte ieId;
  MM_S_TIME_STAMP value;
};
struct WAP209_S_PREVIOUSLY_SENTBY {
  MBool bPres;
  MByte ieId;
  MDword dwEntryCount;
  MM_S_PREV_SENT_BY_ENTRY* pEntries;  // owned, with their strings
};
struct WAP209_S_PREVIOUSLY_SENTDATE {
  MBool bPres;
  MByte ieId;
  MDword dwEntryCount;
  MM_S_PREV_SENT_DATE_ENTRY* pEntries;  // owned
};
typedef WAP209_S_OCTET_SLOT WAP209_S_MESSAGETYPE, WAP209_S_VERSION, WAP209_S_STATUS, WAP209_S_REPORTALLOWED,
    WAP209_S_RESPONSESTATUS, WAP209_S_MESSAGECLASS, WAP209_S_PRIORITY, WAP209_S_SENDERVISIBILITY,
    WAP209_S_DELIVERYREPORT, WAP209_S_READREPLY, WAP209_S_RETRIEVESTATUS, WAP209_S_READSTATUS,
    WAP209_S_REPLYCHARGING;
typedef WAP209_S_STRING_SLOT WAP209_S_TRANSACTIONID, WAP209_S_MESSAGEID, WAP209_S_RESPONSETEXT, WAP209_S_FROM,
    WAP209_S_SUBJECT, WAP209_S_TO, WAP209_S_CC, WAP209_S_BCC, WAP209_S_CONTENTTYPE, WAP209_S_CONTENTLOCATION,
    WAP209_S_RETRIEVETEXT, WAP209_S_REPLYCHARGINGID;
typedef WAP209_S_DWORD_SLOT WAP209_S_DATE, WAP209_S_MESSAGESIZE, WAP209_S_REPLYCHARGINGSIZE;
typedef WAP209_S_TIMESTAMP_SLOT WAP209_S_EXPIRY, WAP209_S_DELIVERYTIME, WAP209_S_REPLYCHARGINGDEADLINE;

struct TM_S_HDRLIST {
  WAP209_S_MESSAGECLASS msgClassStruct;
  WAP209_S_PRIORITY priorityStruct;
  WAP209_S_SENDERVISIBILITY sndrVisbltyStruct;
  WAP209_S_DELIVERYREPORT dlvryRprtStruct;
  WAP209_S_READREPLY rdRpyStruct;
  WAP209_S_DATE dateStruct;  // seconds since 1970-01-01 00:00:00
  WAP209_S_EXPIRY expiryStruct;
  WAP209_S_DELIVERYTIME dlvryTmStruct;
  WAP209_S_MESSAGESIZE msgSzStruct;
  WAP209_S_FROM frmLstStruct;
  WAP209_S_SUBJECT subjectStruct;
  WAP209_S_TO toLstStruct;
  WAP209_S_CC ccLstStruct;
  WAP209_S_BCC bccLstStruct;
  WAP209_S_CONTENTTYPE cntTypeStruct;  // the decoder sets only its presence
  WAP209_S_CONTENTLOCATION cntLocStruct;
  WAP209_S_RETRIEVESTATUS retrieveStatusStruct;
  WAP209_S_RETRIEVETEXT retrieveTextStruct;
  WAP209_S_READSTATUS readStatusStruct;
  WAP209_S_REPLYCHARGING replyChargingStruct;
  WAP209_S_REPLYCHARGINGDEADLINE replyChargingDeadlineStruct;
  WAP209_S_REPLYCHARGINGID replyChargingIdStruct;
  WAP209_S_REPLYCHARGINGSIZE replyChargingSizeStruct;
  WAP209_S_PREVIOUSLY_SENTBY previouslySentByStruct;
  WAP209_S_PREVIOUSLY_SENTDATE previouslySentDateStruct;
};

struct TM_S_WAP209_HEADER {
  ORPHAN_MEM_HEADER memHeader;  // WAP209HeaderDestroy for a header of its own
  WAP209_S_MESSAGETYPE msgtypeStruct;
  WAP209_S_VERSION verStruct;
  WAP209_S_STATUS statusStruct;
  WAP209_S_REPORTALLOWED rprtAllwdStruct;
  WAP209_S_RESPONSESTATUS rspStatStruct;
  WAP209_S_TRANSACTIONID tranIdStruct;
  WAP209_S_MESSAGEID svrMsgIdStruct;
  WAP209_S_RESPONSETEXT rspTxtStruct;
  TM_S_HDRLIST* pHdrLst;  // owned
};

// A zero-filled header with its list and free function; null without memory.
TM_S_WAP209_HEADER* WAP209HeaderCreate();
// Frees every string and list of the header and clears its slots (the list
// record stays).
void WAP209HeaderClear(TM_S_WAP209_HEADER* apHdr);
// Free function of the header: its values, its list and the record.
void WAP209HeaderDestroy(void* apHdr);

// ---- Decoder -------------------------------------------------------------------

struct TM_S_DECODER {
  ORPHAN_MEM_HEADER memHeader;
  TM_S_WAP209_HEADER* psWap209Hdr;
  MBool bHdrComplete;  // Content-Type met (or the PDU is header only) and the mandatory fields seen
  MByte* pBeginData;   // in the current part: the Content-Type name octet
};

// Decode state kept between the parts of one PDU.
struct WAP_S_209DECODESTATUSINFO {
  ORPHAN_MEM_HEADER memHeader;  // WAP209StatusInfoDestroy
  MByte decdStatus;             // 1 start of field, 2 field continues, 3 bad value length
  MByte EncodeMethod;           // coding of the value being decoded
  MByte charSet;                // 1: the collected value starts with a charset
  MByte ieId;                   // field code; 254/255: unrecognised field cut in its name/value
  MByte* pIEData;               // owned: the value octets collected so far
  MDword bytesCpd;
  MDword integerCount;  // octets still expected after a value length; a Long-integer's length
  MByte msgType;
  MByte MandIEHistory[WAP209_FIELD_TABLE_SIZE];
  MDword unsupportedFieldLength;  // octets of the cut unrecognised field seen so far
  // Where a cut length or skipped item stands.
  MByte lengthStep;  // 0 no length yet, 1 inside a uintvar, 2 length known
  MByte skipStep;    // 0 at an item's start, 1 inside a uintvar length, 2 counting octets, 3 inside a text
  MDword uintVar;
  MDword uintVarBytes;
  MDword skipLeft;
  MBool afterTransactionId;  // zero octets after its value are skipped
};

enum : MByte {
  WAP209_START_OF_FIELD = 1,
  WAP209_FIELD_INCOMPLETE = 2,
  WAP209_BAD_LENGTH = 3,
  WAP209_SKIP_IN_NAME = 254,
  WAP209_SKIP_IN_VALUE = 255
};

V3_ESTATUS WAP209DecoderInit(WAP_S_209DECODESTATUSINFO* apDecStatus);
void WAP209StatusInfoDestroy(void* apStatus);
// Decodes the fields of one part into apHdr->psWap209Hdr. V3_EEndOfBuffer:
// the part ended inside a field, which the next part continues. After any
// other error the state is at a field's start and filled fields stay.
// Between fields a header-only type answers its mandatory check, so a
// caller that gets such a PDU in parts judges by bHdrComplete at its end.
V3_ESTATUS WAP209DecodePdu(MM_S_MESSAGE_PART_DATA* apBuffer, TM_S_DECODER* apHdr,
                           WAP_S_209DECODESTATUSINFO* apDecStatus);
MBool De_AreMandatoryIEsPresent(MByte amsgType, const MByte* amsgIEArr);
MBool IsValidDecMsgType(MOctet aType);
MBool IsValidIEID(MOctet aCode);
// Big-endian octets shifted into *apValue (only the last four count).
V3_ESTATUS ReadDword(const MByte* apData, MDword aCount, MDword* apValue);

// ---- Encoder -------------------------------------------------------------------

// Encodes every present field into aPbuffer (zero-filled); the output then
// belongs to the caller, also the partial output after V3_EOutOfMemory.
V3_ESTATUS WAP209EncodePdu(const TM_S_WAP209_HEADER* parm, MM_S_MESSAGE_PART_DATA* aPbuffer);
MBool IsValidEncMsgType(MOctet aType);
MBool En_AreMandatoryIEsPresent(const TM_S_WAP209_HEADER* apHdr);
// Appends the address types to an 8-bit list of addresses separated by ","
// (replaces *appList; V3_EOutOfMemory leaves it).
V3_ESTATUS AddTypeToAddress(MByte** appList);
