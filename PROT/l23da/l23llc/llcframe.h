// LLC frame coding shared by LLC management and the LLC entities: the frame
// buffer's head, address and control fields, classification of received
// frames, XID parameters, overflow counters, cipher input and the DSP's
// frame treatment.
#pragma once

#include "dspcmd.h"
#include "llc.h"

// General Defense codes of LLC management, which the frame coding shares.
constexpr u32 LLM_GD(u32 vp_File, u32 vp_Function, u32 vp_Error) {
  return 0xD4000000u | vp_File << 16 | vp_Function << 8 | vp_Error;
}

// ---------------------------------------------------------------- frame buffer

enum : u8 {
  LLC_HEAD_NPDU = 0, LLC_HEAD_SIZE = 4, LLC_HEAD_OFFSET = 8, LLC_HEAD_TI = 9, LLC_HEAD_PD = 10, LLC_HEAD_MT = 11,
  LLC_OWN_FRAME_OFFSET = 12,  // U and S frames, the null frame
  LLC_I_INFO_OFFSET = 18,     // information field of an I frame
  LLC_UI_HEADER = 3,          // address and UI control in front of the PDU
  LLC_FCS_LGTH = 3,
};
enum : u32 { LLC_HEAD_KEEP = 0xFFFFFFFFu };
enum : u16 { LLC_MAX_LLPDU_LGTH = 1543 };

// Writes the head: attached block (LLC_HEAD_KEEP leaves it), frame length,
// offset of the address octet.
void llc01_01WriteHead(u8* pp_Buffer, u32 vp_NPdu, u16 vp_Length, u8 vp_Offset);
u16 llc01_02HeadLength(const u8* pp_Buffer);
// Releases a frame buffer and the block attached to it.
void llc01_06ReleaseFrame(u8* pp_Buffer);
// Duplicate check of a received UI frame against the 32 marks below V(UR)
// (entry i: V(UR) - 1 - i, 1 not received); true when accepted.
bool llc01_07AcceptUI(u8* pp_Marks, u16* pp_VUR, u16 vp_NU);

// ---------------------------------------------------------------- formats

enum : u8 {
  LL_RRI_FRAME = 0, LL_RR_FRAME = 1, LL_ACKI_FRAME = 2, LL_ACK_FRAME = 3, LL_RNRI_FRAME = 4, LL_RNR_FRAME = 5,
  LL_SACKI_FRAME = 6, LL_SACK_FRAME = 7, LL_UI_FRAME = 8, LL_DM_FRAME = 9, LL_DISC_FRAME = 10, LL_UA_FRAME = 11,
  LL_SABM_FRAME = 12, LL_FRMR_FRAME = 13, LL_XID_FRAME = 14,
};
enum : u8 { LLC_CR = 0x40 };  // address: this mobile's responses, the network's commands
enum : u8 { LLC_U_SABM = 0xE7, LLC_U_DM = 0xE1, LLC_U_UA = 0xE6, LLC_U_FRMR = 0xE8, LLC_U_XID = 0xEB };
enum : u8 { LLC_M_DM = 1, LLC_M_DISC = 4, LLC_M_UA = 6, LLC_M_SABM = 7, LLC_M_FRMR = 8, LLC_M_XID = 11 };

inline u8 llc01_Address(u8 vp_CR, u8 vp_Sapi) { return static_cast<u8>((vp_CR ? LLC_CR : 0) | (vp_Sapi & 0x0F)); }
// UI control field: N(U), E, PM.
inline void llc01_WriteUIControl(u8* pp_Control, u16 vp_NU, u8 vp_E, u8 vp_PM) {
  pp_Control[0] = static_cast<u8>(0xC0 | (vp_NU >> 6 & 7));
  pp_Control[1] = static_cast<u8>((vp_NU & 0x3F) << 2 | (vp_E & 1) << 1 | (vp_PM & 1));
}
inline u8 llc01_UControl(u8 vp_Command, u8 vp_PF) { return static_cast<u8>(vp_Command | (vp_PF & 1) << 4); }

// Classification results.
enum : u8 {
  LLC_VALID = 0, LLC_UNDEFINED_CONTROL = 1, LLC_I_TOO_LONG = 2, LLC_S_LENGTH = 3, LLC_U_LENGTH = 4,
  LLC_UI_TOO_LONG = 5, LLC_SACK_SHORT = 6, LLC_ISACK_BAD = 7, LLC_TOO_SHORT = 8,
};

typedef struct st_llc_FrameDesc {
  u8 v_Type;        // LL_..._FRAME
  u8 v_CR;          // received C/R bit
  u8 v_A, v_PF, v_E, v_PM;
  u16 v_NS, v_NR, v_NU;
  u8 v_ControlLgth;  // octets of the control field (SACK bitmap excluded)
  u8 v_BitmapOffset; // SACK bitmap: offset in the frame, length (0: none)
  u8 v_BitmapLgth;
  u8 v_M;            // U frames: M bits
} t_llc_FrameDesc;

// pp_Frame: vp_Length octets from the address to the FCS. Reads nothing
// past them.
u8 llc01_03Classify(const u8* pp_Frame, u16 vp_Length, u16 vp_N201I, u16 vp_N201U, t_llc_FrameDesc* pp_Desc);

// Address octet of a delivered frame: PD 0, SAPI 1, 3, 5, 7, 9 or 11.
bool llc01_04AddressValid(u8 vp_Address);

// FRMR information field (10 octets) for a rejected frame.
void llc01_05FrmrField(u8* pp_Field, const u8* pp_Rejected, u16 vp_RejectedLgth, const t_llc_FrameDesc* pp_Desc,
                       u16 vp_VS, u16 vp_VR, u8 vp_W);
enum : u8 { LLC_W1 = 1, LLC_W2 = 2, LLC_W3 = 4, LLC_W4 = 8 };

// ---------------------------------------------------------------- XID

enum : u8 {
  LLC_XID_VERSION = 0, LLC_XID_IOV_UI = 1, LLC_XID_IOV_I = 2, LLC_XID_T200 = 3, LLC_XID_N200 = 4,
  LLC_XID_N201_U = 5, LLC_XID_N201_I = 6, LLC_XID_MD = 7, LLC_XID_MU = 8, LLC_XID_KD = 9, LLC_XID_KU = 10,
  LLC_XID_L3 = 11, LLC_XID_RESET = 12, LLC_NB_L2_PARAM = 11,
};
enum : u8 { LLC_XID_BLOCK_MAX = 52, LLC_XID_EMPTY_ANSWER = 255, LLC_XID_NO_L3 = 255 };
enum : u16 { LLC_XID_NO_PENDING = 0xFFFF };

extern const u8 a_llm_ParameterLgth[13];
extern const u32 a_llm_MinParameterValue[LLC_NB_L2_PARAM];
extern const u32 a_llm_MaxParameterValue[LLC_NB_L2_PARAM];
extern const u32 a_llm_MaxSupportedParameterValue[LLC_NB_L2_PARAM];

// What an analysis is given and gives.
typedef struct st_llc_Xid {
  // in
  u8 v_Command;   // the frame needs an answer
  u8 v_XidFrame;  // an XID frame (SABM and UA carry XID fields too)
  u8 v_Sapi17;    // the rules of SAPIs 1 and 7
  u8 v_Abm;
  const u32* p_Defaults;  // restored by Reset
  // out
  u32 a_Work[LLC_NB_L2_PARAM];  // the parameters if they are applied
  u32 v_IovUI;
  u8 v_IovUINamed;
  u8 v_Reset;
  u8 v_N201Changed;
  u16 v_PendingN201U;  // LLC_XID_NO_PENDING or the value applied once answered
  u8 a_Answer[LLC_XID_BLOCK_MAX];
  u8 v_AnswerLgth;  // LLC_XID_EMPTY_ANSWER: an answer without parameters
  u8 v_L3Offset, v_L3Lgth;  // layer-3 block in the field, v_L3Lgth LLC_XID_NO_L3 when none
} t_llc_Xid;

// Analyses an information field of vp_Length octets against the current
// parameters (and IOV-UI); true when valid. Applying is the caller's.
bool llc02_01AnalyseXid(const u8* pp_Field, u16 vp_Length, const u32* pp_Current, u32 vp_IovUI, t_llc_Xid* pp_Xid);
// Appends one parameter in its written form; false when it does not fit.
bool llc02_02PutParameter(u8* pp_Block, u8* pp_Lgth, u8 vp_Type, u32 vp_Value);
// Own limits proposed before an XID or SABM command.
void llc02_03ProposeLimits(const u32* pp_Current, u8* pp_Block, u8* pp_Lgth);
// Layer-3 block header: 1 or 2 octets written, their count.
u8 llc02_04PutL3Header(u8* pp_Out, u16 vp_Length);

// ---------------------------------------------------------------- ciphering and FCS

// Overflow counter of a downlink UI frame: the frame's, and the stored one
// to keep once its FCS proved right.
void llc03_01DownlinkOcUI(u16 vp_NU, u16 vp_VUR, u32 vp_StoredOc, u32* pp_FrameOc, u32* pp_NewStoredOc);
void llc03_02DownlinkOcI(u16 vp_NS, u16 vp_VR, u16 vp_KD, u32 vp_StoredOc, u32* pp_FrameOc, u32* pp_NewStoredOc);
u32 llc03_03CipherInput(bool vp_UI, u8 vp_Sapi, u32 vp_Iov, u16 vp_Seq, u32 vp_Oc);
// Octets under the FCS of a frame of vp_Length octets (FCS included).
u16 llc03_04FcsBytes(bool vp_UIUnprotected, u16 vp_Length);

typedef struct st_ll_TLLIContext {
  u32 v_TLLI;
  u8 a_Kc[8];
  u8 v_CipheringAlgo;
} t_ll_TLLIContext;
enum : u8 { LL_NO_ALGO = 0, LL_GEA_1 = 1, LL_GEA_2 = 2 };
enum : u8 { LLC_KIND_OTHER = 0, LLC_KIND_I = 1, LLC_KIND_UI = 2 };

// Fills the DSP request (Kc of the TLLI record vp_TLLIIndex).
void llc03_05FillRequest(t_dsp_LLCParam* pp_Param, const u8* pp_Frame, u8 vp_Sapi, u16 vp_FcsBytes, u8 vp_Direction,
                         u16 vp_FrameBytes, bool vp_Cipher, u8 vp_Kind, u32 vp_Iov, u8 vp_TLLIIndex,
                         u16 vp_CipherStart, u16 vp_Seq, u32 vp_Oc);
// Hands the frame to the DSP and waits (semaphore 52). Downlink: true when
// the FCS was right.
bool llc03_06Treat(t_dsp_LLCParam* pp_Param);

// Ciphering context shared by LLC management and the entities: TLLI
// records (0 old, 1 current), the record a received frame matched, IOV-UI,
// and whether uplink UI and I frames are ciphered.
extern t_ll_TLLIContext a_llm_TLLIContext[2];
extern u8 v_llm_TLLIIndex;
extern u32 v_llm_IOV_UI;
extern u8 v_llm_CipherUIFrame, v_llm_CipherIFrame;

// TLLI of a received frame: true when it matches a record (v_llm_TLLIIndex
// set), false for 0, no record, or no match (reported).
bool llc03_07CheckTlli(u32 vp_Tlli);
