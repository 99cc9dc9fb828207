// Checks of a text file's bytes before any reader sees them: an encoding the
// setup reads as the author meant it, and lines no longer than the reader
// takes.
#pragma once

#include "tools/packer/checks/Finding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// UTF-8 with or without its byte-order mark, or UTF-16 with its mark, pass.
// A file marked as UTF-8 that is not UTF-8 reads as empty: an error. Bytes
// that are no UTF-8 and have no mark are read as UTF-16: a file of NUL-free
// bytes (Latin-1, Windows-1252) turns into nonsense, an error; UTF-16
// without its mark reads as meant, a warning. Lines longer than
// `maxLineLength` characters are cut by the reader: an error each.
std::vector<Finding> CheckTextFile(const std::vector<std::uint8_t>& bytes, std::size_t maxLineLength,
                                   const std::string& file);

// False when the setup reads the bytes as something else than the author
// wrote (the errors above): what it makes of them is not worth checking.
bool ReadsAsWritten(const std::vector<std::uint8_t>& bytes);
