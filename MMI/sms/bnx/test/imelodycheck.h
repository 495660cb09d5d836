// iMelody 1.2 as its grammar has it, for the tests that read melodies:
// header lines, one MELODY line of notes, rests, octave prefixes,
// led/vibe/backlight and volume marks, and repeat blocks, then END.
#pragma once

#include <regex>
#include <string>

inline bool ValidIMelody(const std::string& t) {
  static const std::string note = R"((\*[0-8])?(&|#)?[a-g][0-5][.:;]?)";
  static const std::string item = "(" + note + R"(|r[0-5][.:;]?|ledon|ledoff|vibeon|vibeoff|backon|backoff|V(\+|-|1[0-5]|[0-9])))";
  static const std::string block = R"(\((ITEM)+@[0-9]+(V(\+|-))?\))";
  std::string b = block;
  b.replace(b.find("ITEM"), 4, item);
  static const std::regex re(
      "BEGIN:IMELODY\r\nVERSION:1\\.2\r\nFORMAT:CLASS1\\.0\r\n"
      "(NAME:[^\r\n]*\r\n)?(COMPOSER:[^\r\n]*\r\n)?(BEAT:[0-9]+\r\n)?(STYLE:S[0-2]\r\n)?"
      "(VOLUME:V([0-9]|1[0-5])\r\n)?MELODY:(" + item + "|" + b + ")+\r\nEND:IMELODY\r\n");
  return std::regex_match(t, re);
}
