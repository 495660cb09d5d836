// Markup tokeniser and parser of SMIL presentations: tokens of the UCS-2
// text, a state machine over them, events to the SMIL document handler.
#include <cstring>

#include "pp0int.h"

using pp::Alloc;
using pp::Free;

namespace {

// ---- Tokeniser ---------------------------------------------------------------------

UCS2* pucsDocBuf = nullptr;      // start of the current token
// After a successful FormNextToken the token just cut is the text from pucsDocBuf up to, but not
// including, this position.
UCS2* pucsTempDocBuf = nullptr;  // scan position
// Flips at each double quote and is cleared at a token that starts with '<'. While it is set, text
// is cut by the closing quote alone.
u8 inQuotes = 0;
UCS2* gpToken = nullptr;  // the token handed out last

bool IsSpace(UCS2 c) { return c == '\n' || c == '\t' || c == '\r' || c == ' '; }
bool IsSpecial(UCS2 c) { return c == '<' || c == '>' || c == '/' || c == '&' || c == '"' || c == '=' || c == '?'; }

// Copies n units and adds the terminator, so it relies on CreateString(n) leaving room for index
// n. With n of 0, as at the end of the text, the result is an empty string, not null.
UCS2* NewToken(const UCS2* s, MDword n) {
  UCS2* t = CreateString(n);
  if (t == nullptr) return nullptr;
  if (n != 0) std::memcpy(t, s, n * sizeof(UCS2));
  t[n] = 0;
  return t;
}

// Exact match: the final test makes "smile" differ from "smil", and a shorter s fails in the loop
// at its own terminator. s must not be null.
bool Same(const UCS2* s, const char* want) {
  for (; *want != 0; ++s, ++want)
    if (*s != static_cast<UCS2>(static_cast<unsigned char>(*want))) return false;
  return *s == 0;
}

// Text up to the closing quote, or up to a special or white-space character.
const UCS2* TextEnd(const UCS2* p, bool quoted) {
  if (quoted) {
    while (*p != 0 && *p != '"') ++p;
    return p;
  }
  while (*p != 0 && !IsSpecial(*p) && !IsSpace(*p)) ++p;
  return p;
}

// Cuts the next token's extent and type; white space and entities build
// their own text (*built).
V3_ESTATUS FormNextToken(PP_E_TOKEN_TYPE* type, UCS2** built) {
  const UCS2* p = pucsTempDocBuf;
  const UCS2 c = *p;
  const UCS2* end = p + 1;
  *built = nullptr;
  if (c == 0) {
    *type = EEof;
    // The extent is empty, so the scan position stays on the terminator and a further call would
    // give EEof again.
    end = p;
  } else if (c == '<') {
    inQuotes = 0;
    // "<!--" has to be tested before the plain "<!" below, which would match it too. The && chain
    // stops at the first mismatch, so a text ending in "<!" is not read past its terminator.
    if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
      *type = EComment;
      end = p + 4;
    } else if (p[1] == '/') {
      *type = ETag;
      end = p + 2;
    } else if (p[1] == '!') {
      *type = EDocType;
      end = p + 2;
    } else if (p[1] == '?') {
      *type = EProcessInstr;
      end = p + 2;
    } else {
      *type = ETag;
    }
  } else if (c == '"') {
    inQuotes = inQuotes ? 0 : 1;
    *type = ESpecialChar;
  } else if (inQuotes) {
    // A quoted value is one text token whatever it holds.
    *type = EText;
    // Entities and white space inside quotes are not expanded: "a&#x0020;b" comes out as those
    // same characters. An empty value gives no text token, because its closing quote is taken by
    // the branch above.
    end = TextEnd(p, true);
  } else if (c == '/') {
    *type = p[1] == '>' ? ETag : EText;
    if (p[1] == '>') end = p + 2;
  } else if (c == '?') {
    if (p[1] == '>') {
      *type = ETag;
      end = p + 2;
    } else {
      *type = EText;
      // Starts one unit on because '?' is itself a special character; from p, TextEnd would return
      // p and the token would be empty.
      end = TextEnd(p + 1, false);
    }
  } else if (c == '-') {
    // A '-' that does not begin "-->" is handed out alone, so for "--->" the first token is "-"
    // and the next is "-->".
    if (p[1] == '-' && p[2] == '>') {
      *type = ETag;
      end = p + 3;
    } else {
      *type = EText;
    }
  } else if (c == '=') {
    *type = ESpecialChar;
  } else if (c == '>') {
    *type = ETag;
  } else if (c == '&') {
    const UCS2* q = p + 1;
    while (*q != 0 && *q != ';' && !IsSpecial(*q) && !IsSpace(*q)) ++q;
    const MDword n = static_cast<MDword>(q - (p + 1));
    // The name needs a closing ';' and at least two characters. "&lt;" has n = 2 and becomes an
    // entity, while "&a;" has n = 1 and gives the text "&a", with ';' left for the next token.
    if (*q != ';' || n < 2) {
      *type = EText;
      end = q;
    } else {
      end = q + 1;
      // Checked before anything is built, so this return has nothing to free.
      if (end - p > static_cast<long>(PP_MAX_TOKEN_CHARS)) return V3_EInvalidSmilDoc;
      const UCS2* name = p + 1;
      // Compares with the n characters between '&' and ';'. The closing i == n refuses a name that
      // merely begins with w.
      auto is = [&](const char* w) {
        MDword i = 0;
        for (; w[i] != 0; ++i)
          if (i >= n || name[i] != static_cast<UCS2>(w[i])) return false;
        return i == n;
      };
      static const UCS2 kSpace[] = {' '};
      static const UCS2 kTab[] = {' ', ' ', ' ', ' '};
      static const UCS2 kLine[] = {'\n'};
      const UCS2* w = nullptr;
      MDword wn = 0;
      if (is("#x0020")) {
        w = kSpace;
        wn = 1;
      } else if (is("#x0009")) {
        w = kTab;
        wn = 4;
      } else if (is("#x000D") || is("#x000A")) {
        w = kLine;
        wn = 1;
      }
      *type = w != nullptr ? EWhiteSpace : EEntity;
      *built = w != nullptr ? NewToken(w, wn) : NewToken(p, static_cast<MDword>(end - p));
      if (*built == nullptr) return V3_EOutOfMemory;
    }
  } else if (IsSpace(c)) {
    // One run of line ends, or of tabs and spaces; a long run comes in
    // several tokens.
    const bool lines = c == '\n' || c == '\r';
    MDword n = 0;
    MDword out = 0;
    const UCS2* q = p;
    // n counts source characters and is what the limit applies to; out counts the characters to
    // write. Tab, space, tab gives n = 3 and out = 9, so a token of tabs can be up to four times
    // as long as its source.
    for (; n < PP_MAX_TOKEN_CHARS; ++q, ++n) {
      if (lines ? (*q != '\n' && *q != '\r') : (*q != '\t' && *q != ' ')) break;
      out += *q == '\t' ? 4 : 1;
    }
    *built = CreateString(out);
    if (*built == nullptr) return V3_EOutOfMemory;
    MDword k = 0;
    for (const UCS2* s = p; s < q; ++s) {
      // Each line-end character becomes its own '\n', so a CR LF pair yields two.
      if (lines) {
        (*built)[k++] = '\n';
      } else if (*s == '\t') {
        for (int i = 0; i < 4; ++i) (*built)[k++] = ' ';
      } else {
        (*built)[k++] = ' ';
      }
    }
    (*built)[k] = 0;
    *type = EWhiteSpace;
    end = q;
  } else {
    *type = EText;
    end = TextEnd(p, false);
  }
  // The limit is on the source extent, not on the text built from it. Long quoted values and long
  // names are refused here, whereas white space was already split to fit.
  if (end - p > static_cast<long>(PP_MAX_TOKEN_CHARS)) {
    Free(*built);
    *built = nullptr;
    return V3_EInvalidSmilDoc;
  }
  // Both positions move only on success; after an error they still describe the previous token.
  pucsDocBuf = pucsTempDocBuf;
  pucsTempDocBuf = const_cast<UCS2*>(end);
  return V3_ENoError;
}

}  // namespace

// apDoc must end in a zero unit and stay allocated until UnInitializeTokenizer, since the scan
// works directly on it. gpToken is overwritten without being freed, so an earlier run has to be
// closed first.
void InitializeTokenizer(UCS2* apDoc) {
  pucsDocBuf = pucsTempDocBuf = apDoc;
  inQuotes = 0;
  gpToken = nullptr;
}

// The token belongs to the tokeniser and lives until the next call, which frees it first; a caller
// that keeps the text must copy it, as Put does. On an error *appToken is null.
V3_ESTATUS Tokeniser_GetNextToken(UCS2** appToken, PP_E_TOKEN_TYPE* apType) {
  Free(gpToken);
  gpToken = nullptr;
  *appToken = nullptr;
  UCS2* built = nullptr;
  const V3_ESTATUS r = FormNextToken(apType, &built);
  if (r != V3_ENoError) return r;
  // Nothing was built, so the token is a plain copy of the source between the two positions.
  if (built == nullptr) {
    built = NewToken(pucsDocBuf, static_cast<MDword>(pucsTempDocBuf - pucsDocBuf));
    if (built == nullptr) return V3_EOutOfMemory;
  }
  gpToken = built;
  *appToken = built;
  return V3_ENoError;
}

// Frees the last token, so pointers to it held by a caller become invalid. The document text is
// only let go of, not freed.
void UnInitializeTokenizer(UCS2** appToken) {
  Free(gpToken);
  gpToken = nullptr;
  if (appToken != nullptr) *appToken = nullptr;
  pucsDocBuf = pucsTempDocBuf = nullptr;
  inQuotes = 0;
}

// ---- Parser ---------------------------------------------------------------------------

enum PP_E_PARSERSTATES : u8 {
  // The values are indexes into StateHandler, so the order here and the order of that table must
  // change together.
  EInitialState = 0, EParseElementState = 1, EParseTagState = 2, EAttributesState = 3, EProcessInstrState = 4,
  ETextState = 5, EDocTypeState = 6, ECommentState = 7
};

// State of the one parse in progress. The strings and the attribute list are owned here and
// describe the tag being read; ClearTag releases them after each tag.
struct PP_S_GLOBALPARSERINFO {
  UCS2* pucsOpenTag;
  UCS2* pucsTokenData;
  UCS2* pucsCloseTag;
  UCS2* pucsWhiteSpace;
  UCS2* pucsTextBuf;
  UCS2* pucsAttribName;
  UCS2* pucsAttribVal;
  PP_S_ATTRIBNODEINFO* psAttribNodeInfo;
  u8 mAttribBool;
  u8 eParserState;
  u16 eContentType;
  PP_S_MESSAGE_TREE* pMsgTree;
  // Not a count but the step within one attribute: 1 awaits a name, 2 the '=', 3 the opening
  // quote, 4 the value and its closing quote.
  u16 nAttribCount;
};

namespace {

PP_S_GLOBALPARSERINFO sGlobalParserInfo;
// Set once Smil_StartDocument has accepted the root. It makes a second <smil> an error, and
// likewise a </smil> with no start.
bool gDocStarted = false;

void FreeAttribList(PP_S_ATTRIBNODEINFO* n) {
  while (n != nullptr) {
    // The link is read before the node that holds it is freed.
    PP_S_ATTRIBNODEINFO* next = n->pNextAttribNodeInfo;
    Free(n->pucsAttribName);
    Free(n->pucsAttribVal);
    Free(n);
    n = next;
  }
}

// Replaces *dst with a copy of src, or appends src to it.
V3_ESTATUS Put(UCS2** dst, const UCS2* src, bool append) {
  UCS2* t = append && *dst != nullptr ? MMS_AppendString(*dst, src) : MMS_CreateCopyString(src);
  if (t == nullptr) return V3_EOutOfMemory;
  Free(*dst);
  *dst = t;
  return V3_ENoError;
}

// Leaves the parser state, content type and message tree alone, since those outlast a single tag.
// Nulling the pointers lets it run again without freeing twice.
void ClearTag() {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  Free(g.pucsOpenTag);
  Free(g.pucsTokenData);
  Free(g.pucsCloseTag);
  Free(g.pucsAttribName);
  Free(g.pucsAttribVal);
  FreeAttribList(g.psAttribNodeInfo);
  g.pucsOpenTag = g.pucsTokenData = g.pucsCloseTag = g.pucsAttribName = g.pucsAttribVal = nullptr;
  g.psAttribNodeInfo = nullptr;
  g.mAttribBool = 0;
  g.nAttribCount = 1;
}

// Turns one complete tag into handler calls: "<" with ">" is a start, "</" with ">" an end, and
// "<" with "/>" a start followed by an end. "</" with "/>" is refused. The opening mark, name and
// closing mark must all be set.
V3_ESTATUS DocHdlrEventCalls(PP_MESSAGE_HANDLE h) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  const bool open = Same(g.pucsOpenTag, "<");
  const bool empty = Same(g.pucsCloseTag, "/>");
  const bool isSmil = Same(g.pucsTokenData, "smil");
  const bool smilType = g.eContentType == EMtSmil;
  V3_ESTATUS r;
  if (open && !empty) {
    // The root is accepted whatever the content type; other elements need EMtSmil. Its attributes
    // are not passed on.
    if (isSmil) {
      if (gDocStarted) return V3_EInvalidSmilDoc;  // a second root
      r = Smil_StartDocument();
      if (r == V3_ENoError) gDocStarted = true;
      return r;
    }
    return smilType ? Smil_StartElement(g.pucsTokenData, g.psAttribNodeInfo, h) : V3_EInvalidSmilDoc;
  }
  if (!open && !empty) {
    if (isSmil) return gDocStarted ? Smil_EndDocument(&g.pMsgTree, h) : V3_EInvalidSmilDoc;
    return smilType ? Smil_EndElement(g.pucsTokenData) : V3_EInvalidSmilDoc;
  }
  if (open && smilType) {
    r = Smil_StartElement(g.pucsTokenData, g.psAttribNodeInfo, h);
    return r == V3_ENoError ? Smil_EndElement(g.pucsTokenData) : r;
  }
  return V3_EInvalidSmilDoc;
}

V3_ESTATUS EndTag(const UCS2* token, PP_MESSAGE_HANDLE h) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  V3_ESTATUS r = Put(&g.pucsCloseTag, token, false);
  if (r == V3_ENoError) r = DocHdlrEventCalls(h);
  // Done on failure as well. The name and attribute list lent to the handler are freed here, right
  // after its call returns.
  ClearTag();
  g.eParserState = EInitialState;
  return r;
}

bool IsEndOfTag(const UCS2* t, PP_E_TOKEN_TYPE type) { return type == ETag && (Same(t, ">") || Same(t, "/>")); }

V3_ESTATUS InitialState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  switch (type) {
    case ETag:
      // Other tag tokens, such as a stray ">" or "/>", cannot begin an element.
      if (!Same(t, "<") && !Same(t, "</")) return V3_EInvalidSmilDoc;
      g.eParserState = EParseElementState;
      return Put(&g.pucsOpenTag, t, false);
    case EComment:
      g.eParserState = ECommentState;
      return V3_ENoError;
    case EProcessInstr:
      g.eParserState = EProcessInstrState;
      return V3_ENoError;
    case EDocType:
      g.eParserState = EDocTypeState;
      return V3_ENoError;
    case EText:
    case ESpecialChar:
      // Character data: refused at the next tag (its text is not needed).
      g.eParserState = ETextState;
      return V3_ENoError;
    case EWhiteSpace:
      return V3_ENoError;  // white space between elements is dropped
    default:
      return V3_ENoError;  // entities
  }
}

V3_ESTATUS ElementState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  // White space between the opening mark and the name is skipped, so "< par" reads like "<par".
  if (type == EWhiteSpace) return V3_ENoError;
  if (type != EText) return V3_EInvalidSmilDoc;
  g.eParserState = EParseTagState;
  return Put(&g.pucsTokenData, t, false);
}

V3_ESTATUS TagState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE h) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  if (IsEndOfTag(t, type)) return EndTag(t, h);
  // A name can arrive in pieces because special characters cut tokens: "a/b" comes as "a", "/" and
  // "b", and is joined again here.
  if (type == EText) return Put(&g.pucsTokenData, t, true);
  if (type == EWhiteSpace) {
    g.eParserState = EAttributesState;
    g.nAttribCount = 1;
    return V3_ENoError;
  }
  return V3_EInvalidSmilDoc;
}

// For x="1" the steps run: "x" is stored (1 to 2), "=" (2 to 3), the opening quote (3 to 4), "1"
// is stored, and the closing quote adds the node and returns to 1.
V3_ESTATUS AttributeState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE h) {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  switch (g.nAttribCount) {
    case 1:
      if (IsEndOfTag(t, type)) return EndTag(t, h);
      if (type == EWhiteSpace) return V3_ENoError;
      if (type == EText) {
        g.nAttribCount = 2;
        return Put(&g.pucsAttribName, t, false);
      }
      return V3_ENoError;  // out of order: ignored
    case 2:
      if (type == EWhiteSpace) {
        g.mAttribBool = 1;
        return V3_ENoError;
      }
      if (type == ESpecialChar && Same(t, "=")) {
        g.nAttribCount = 3;
        return V3_ENoError;
      }
      break;
    case 3:
      if (type == EWhiteSpace) {
        g.mAttribBool = 1;
        return V3_ENoError;
      }
      if (type == ESpecialChar && Same(t, "\"")) {
        g.nAttribCount = 4;
        return V3_ENoError;
      }
      break;
    case 4:
      if (type == EText) return Put(&g.pucsAttribVal, t, true);
      if (type == ESpecialChar) {
        V3_ESTATUS r = V3_ENoError;
        // An attribute with an empty value, such as alt="", is dropped without an error and the
        // handler does not see it.
        if (g.pucsAttribVal != nullptr && g.pucsAttribVal[0] != 0) r = AddAttribNode();
        // After a successful AddAttribNode both pointers are already null. These calls matter when
        // the value was empty or the node could not be allocated.
        Free(g.pucsAttribName);
        Free(g.pucsAttribVal);
        g.pucsAttribName = g.pucsAttribVal = nullptr;
        g.nAttribCount = 1;
        g.mAttribBool = 0;
        return r;
      }
      break;
    default:
      break;
  }
  // Out of order: the pair being read is dropped and the token taken afresh.
  Free(g.pucsAttribName);
  Free(g.pucsAttribVal);
  g.pucsAttribName = g.pucsAttribVal = nullptr;
  g.nAttribCount = 1;
  g.mAttribBool = 0;
  // Recurses once at most, because step 1 returns on every path.
  return AttributeState(t, type, h);
}

// The contents are still cut into tokens and then discarded, so the token length limit applies
// here too. A "?>" inside quotes is part of a text token and does not end the instruction.
V3_ESTATUS ProcessInstrState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  if (type == ETag && Same(t, "?>")) sGlobalParserInfo.eParserState = EInitialState;
  return V3_ENoError;
}
V3_ESTATUS DocTypeState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  // A '>' inside a quoted identifier belongs to its text token, so it does not end the
  // declaration.
  if (type == ETag && Same(t, ">")) sGlobalParserInfo.eParserState = EInitialState;
  return V3_ENoError;
}
V3_ESTATUS CommentState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  if (type == ETag && Same(t, "-->")) sGlobalParserInfo.eParserState = EInitialState;
  return V3_ENoError;
}

// Character data is refused by the document handler.
V3_ESTATUS TextState(const UCS2* t, PP_E_TOKEN_TYPE type, PP_MESSAGE_HANDLE) {
  if (type == ETag && (Same(t, "<") || Same(t, "</"))) return V3_EInvalidSmilDoc;
  return V3_ENoError;
}

typedef V3_ESTATUS (*StateFn)(const UCS2*, PP_E_TOKEN_TYPE, PP_MESSAGE_HANDLE);
// Indexed by eParserState, in the order of PP_E_PARSERSTATES.
const StateFn StateHandler[] = {InitialState,  ElementState, TagState,     AttributeState,
                                ProcessInstrState, TextState, DocTypeState, CommentState};

}  // namespace

// Clearing the record also selects EInitialState, whose value is 0. Strings left from an earlier
// parse would be lost here, so UnInitializeParser must have run before.
void InitializeParser() {
  sGlobalParserInfo = PP_S_GLOBALPARSERINFO{};
  sGlobalParserInfo.nAttribCount = 1;
  gDocStarted = false;
}

// Clears pMsgTree without freeing it; the caller has to take the tree out first.
void UnInitializeParser() {
  ClearTag();
  Free(sGlobalParserInfo.pucsWhiteSpace);
  Free(sGlobalParserInfo.pucsTextBuf);
  sGlobalParserInfo = PP_S_GLOBALPARSERINFO{};
  gDocStarted = false;
}

// Moves the current name and value into a new node, which then owns them. If the allocation fails
// they stay in the parser record for the caller to free.
V3_ESTATUS AddAttribNode() {
  PP_S_GLOBALPARSERINFO& g = sGlobalParserInfo;
  auto* n = Alloc<PP_S_ATTRIBNODEINFO>();
  if (n == nullptr) return V3_EOutOfMemory;
  n->pucsAttribName = g.pucsAttribName;
  n->pucsAttribVal = g.pucsAttribVal;
  g.pucsAttribName = g.pucsAttribVal = nullptr;
  // Nodes go in at the front, so a="1" b="2" is listed as b, then a. Repeated names are not
  // checked and each gets a node.
  n->pNextAttribNodeInfo = g.psAttribNodeInfo;
  g.psAttribNodeInfo = n;
  return V3_ENoError;
}

// Takes over apObjData and frees it on every path where it is not null. On success *appMsgTree
// receives the tree; on failure it is null and the result is either V3_EOutOfMemory or
// V3_EInvalidSmilDoc.
V3_ESTATUS Parser_ParseDoc(PP_S_OBJECT_DATA* apObjData, PP_MESSAGE_HANDLE aMsgHandle,
                           PP_S_MESSAGE_TREE** appMsgTree) {
  if (appMsgTree != nullptr) *appMsgTree = nullptr;
  if (apObjData == nullptr || appMsgTree == nullptr || apObjData->dataType != EPPText ||
      apObjData->objData.pUcsData == nullptr) {
    if (apObjData != nullptr) FreeObjectData(apObjData);
    return V3_EInvalidSmilDoc;
  }
  // The tokeniser and parser keep their state in single file-level variables, so the lock is held
  // for the whole parse, clean-up included.
  PP_LOCK();
  InitializeTokenizer(apObjData->objData.pUcsData);
  InitializeParser();
  sGlobalParserInfo.eContentType = apObjData->contentType;
  V3_ESTATUS r = V3_ENoError;
  for (;;) {
    UCS2* t = nullptr;
    PP_E_TOKEN_TYPE type = EEof;
    r = Tokeniser_GetNextToken(&t, &type);
    if (r != V3_ENoError) break;
    // Running out of text is an error: the parse succeeds only when a handler returns
    // V3_EReturnMsgTree, which also leaves the loop through the check below.
    if (type == EEof) {
      r = V3_EInvalidSmilDoc;
      break;
    }
    r = StateHandler[sGlobalParserInfo.eParserState](t, type, aMsgHandle);
    if (r != V3_ENoError) break;
  }
  // Taken out before UnInitializeParser, which would otherwise wipe the only pointer to it.
  PP_S_MESSAGE_TREE* tree = sGlobalParserInfo.pMsgTree;
  sGlobalParserInfo.pMsgTree = nullptr;
  UnInitializeTokenizer(nullptr);
  UnInitializeParser();
  if (r == V3_EReturnMsgTree) {
    *appMsgTree = tree;
    r = V3_ENoError;
  } else {
    FreeMsgTree(tree);
    UnInitializeDocHdlr();
    if (r != V3_EOutOfMemory) r = V3_EInvalidSmilDoc;
  }
  // The text is freed only now, after the tokeniser has dropped its pointers into it.
  FreeObjectData(apObjData);
  PP_UNLOCK();
  return r;
}
