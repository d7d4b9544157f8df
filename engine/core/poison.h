#pragma once
// Marks memory a pool holds but has not handed out, so that the address
// sanitizer reports a read or write of it as it would one of freed memory.
// Without the sanitizer the marks cost nothing.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KORVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KORVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KORVEX_POISON(p, n) ((void)(p), (void)(n))
#define KORVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
