// Include in exactly one source file of a test program: freed memory is then overwritten, so that code which goes
// on using an object freed by one of its own handlers reads garbage (and fails) instead of the values the object
// had.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new is malloc here, so delete is free
void* operator new(std::size_t Size) {
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
    if (!P)
        return;
    std::memset(P, 0xDB, _msize(P));
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    operator delete(P);
}
#pragma GCC diagnostic pop
