#pragma once
// Giving freed memory back to the system.

namespace cv {

// Returns to the system the whole pages that freed memory left unused in
// every allocator arena. The allocator keeps what a thread freed for that
// thread's arena and gives back only the top of a heap, so a burst of work
// spread over many threads (a flood of packets cut by every worker) would
// stay in the process long after it was freed. Takes a few milliseconds for
// hundreds of megabytes; safe from any thread.
void ReturnFreeMemory();

}  // namespace cv
