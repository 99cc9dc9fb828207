// The heap as the LZMA SDK asks for it.
#pragma once

extern "C" {
#include "7zTypes.h"
}

#include <cstdlib>

namespace SdkAllocator
{
inline void* Allocate(ISzAllocPtr, size_t size) { return size ? std::malloc(size) : nullptr; }
inline void Free(ISzAllocPtr, void* address) { std::free(address); }
inline const ISzAlloc kHeap = {Allocate, Free};
} // namespace SdkAllocator
