#pragma once
// RT_VECTOR_CLONES marks a function whose loops gain from wider vectors: on x86-64 with GCC and
// the GNU C library's indirect functions the compiler builds an AVX2 clone beside the baseline
// one, and the program picks the clone the processor can run when it starts. The clone performs
// the same operations on each element (fused multiply-add is a separate instruction set that it
// does not use), so both give the same results to the bit.
// Defining RT_NO_VECTOR_CLONES builds the baseline functions alone, to compare the two.
#include <cstddef>  // defines __GLIBC__ on the GNU C library

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__GLIBC__) && \
    !defined(RT_NO_VECTOR_CLONES)
#define RT_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RT_VECTOR_CLONES
#endif
