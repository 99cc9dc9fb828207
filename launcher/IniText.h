// The bytes of autorun.inf as the UTF-8 text CIniFile parses. The file may
// be written as 8-bit text (UTF-8 or ASCII, with or without the UTF-8
// byte-order mark), as UTF-16 little- or big-endian with its byte-order
// mark, or as UTF-16 little-endian without one when it starts with an ASCII
// character (its second byte is NUL, which no 8-bit text starts with).
// 8-bit text is kept byte for byte after its mark and ends at a Ctrl-Z,
// as the C runtime's text mode always read it; UTF-16 becomes UTF-8 (an
// unpaired surrogate becomes U+FFFD, an odd last byte is ignored).
#pragma once

#include <string>

std::string IniTextAsUtf8(const std::string& bytes);
