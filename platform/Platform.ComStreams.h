#pragma once
// Streams in memory for the COM interfaces that read or write an IStream (GDI+ pictures): the program's own
// bytes handed over without a file, through ole32, which every run has loaded already.

#include <objidl.h>

#include <cstddef>

namespace Platform::ComStreams {

// A new stream holding a copy of Size bytes at Data, positioned at its start, that grows when written to; the
// caller owns the one reference. An empty stream when Size is 0. Null when the memory cannot be had.
IStream* CreateMemoryStream(const void* Data, size_t Size);

}  // namespace Platform::ComStreams
