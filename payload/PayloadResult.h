// Result codes of every payload operation that touches files.
#pragma once

namespace PayloadResult
{
constexpr int Success = 0;        // also: nothing had to be done
constexpr int NotFound = 1;       // neither in the archive nor on disk, or the source cannot be opened
constexpr int NoPayload = 2;      // the program carries no (readable) payload
constexpr int Exists = 3;         // the target exists and overwriting was not asked for
constexpr int WriteFailed = 4;
constexpr int PathNotFound = 6;   // the target's folder does not exist
constexpr int NoArchive = 7;
constexpr int NoDestination = 8;
constexpr int OtherFailure = 9;   // decoder error, exception, invalid or unsafe request
constexpr int TooLarge = 10;      // a block that cannot be streamed is larger than the memory limit
} // namespace PayloadResult
