#pragma once
// Streams in memory for the COM interfaces that read or write an IStream (GDI+ pictures): the program's own
// bytes handed over without a file: the shell's memory stream for bytes to read, bound when first needed, and
// ole32's stream over global memory for a stream to write (and where the shell's cannot be had).

#include <objidl.h>

#include <cstddef>

namespace Platform::ComStreams {

// A new stream holding a copy of Size bytes at Data, positioned at its start, that grows when written to; the
// caller owns the one reference. An empty stream when Size is 0. Null when the memory cannot be had.
IStream* CreateMemoryStream(const void* Data, size_t Size);

}  // namespace Platform::ComStreams
