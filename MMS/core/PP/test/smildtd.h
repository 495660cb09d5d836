// A DTD of the SMIL subset the engine reads and writes, for xmllint
// --dtdvalid in the tests that check the presentations it writes.
#pragma once

// Holds the whole grammar as one string. A smil element takes an optional head and then a body,
// and within the head every meta precedes the layout. The body may hold seq, par and media, a seq
// may hold par but no further seq, and a par only media. Region ids are of type ID and media refer
// to them by IDREF, so a region attribute that names an undeclared region fails validation.
inline constexpr char kSmilDtd[] = R"(<!ELEMENT smil (head?, body)>
<!ELEMENT head (meta*, layout?)>
<!ELEMENT meta EMPTY>
<!ATTLIST meta name CDATA #REQUIRED content CDATA #REQUIRED>
<!ELEMENT layout (root-layout?, region*)>
<!ELEMENT root-layout EMPTY>
<!ATTLIST root-layout width CDATA #IMPLIED height CDATA #IMPLIED background-color CDATA #IMPLIED>
<!ELEMENT region EMPTY>
<!ATTLIST region id ID #REQUIRED width CDATA #IMPLIED height CDATA #IMPLIED top CDATA #IMPLIED
  left CDATA #IMPLIED fit (hidden|meet|slice|scroll|fill) #IMPLIED>
<!ELEMENT body (par|seq|img|video|text|audio|ref)*>
<!ELEMENT seq (par|img|video|text|audio|ref)*>
<!ATTLIST seq repeatcount CDATA #IMPLIED>
<!ELEMENT par (img|video|text|audio|ref)*>
<!ATTLIST par dur CDATA #IMPLIED>
<!ELEMENT img EMPTY>
<!ATTLIST img src CDATA #REQUIRED region IDREF #IMPLIED alt CDATA #IMPLIED begin CDATA #IMPLIED end CDATA #IMPLIED>
<!ELEMENT video EMPTY>
<!ATTLIST video src CDATA #REQUIRED region IDREF #IMPLIED alt CDATA #IMPLIED begin CDATA #IMPLIED end CDATA #IMPLIED>
<!ELEMENT audio EMPTY>
<!ATTLIST audio src CDATA #REQUIRED alt CDATA #IMPLIED begin CDATA #IMPLIED end CDATA #IMPLIED>
<!ELEMENT ref EMPTY>
<!ATTLIST ref src CDATA #REQUIRED region IDREF #IMPLIED alt CDATA #IMPLIED begin CDATA #IMPLIED end CDATA #IMPLIED>
<!ELEMENT text (param*)>
<!ATTLIST text src CDATA #REQUIRED region IDREF #IMPLIED alt CDATA #IMPLIED begin CDATA #IMPLIED end CDATA #IMPLIED>
<!ELEMENT param EMPTY>
<!ATTLIST param name CDATA #REQUIRED value CDATA #REQUIRED>
)";
