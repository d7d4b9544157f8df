#pragma once
// One of the processor's own counters (cycles, instructions, cache misses)
// for one thread, user mode only. On a shared machine wall times swing with
// the load; instruction counts do not, cycle counts far less.

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

namespace KorvexBench {

// A file descriptor to read the count from (8 bytes), or -1 where the
// kernel does not allow counting. thread 0 is the calling thread.
inline int OpenUserCounter(uint64_t event, pid_t thread = 0) {
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = event;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    return int(syscall(SYS_perf_event_open, &attr, thread, -1, -1, 0));
}

}  // namespace KorvexBench
