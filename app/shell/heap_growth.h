#pragma once

#include <cstddef>
#include <functional>

namespace corvane::app {

// How far the heaps of malloc grow at a time once this is set.
inline constexpr std::size_t kHeapGrowthStep = std::size_t{8} << 20;

// Makes malloc's heaps grow `step` bytes at a time rather than by what each
// allocation needs. Call it first thing in main, before any thread starts.
//
// glibc gives every thread that allocates a heap of its own and makes it
// writable one page at a time as it fills, one mprotect for every 4 KB. The
// QML loader thread made about 900 of them while it compiled the window's
// files. Each one changes the process's memory map, so the page faults of
// every other thread (the GUI thread's among them) wait for it. With a step,
// a new thread's heap starts with `step` bytes writable, and the main heap
// moves its break `step` bytes at a time. This is address space: pages are
// backed when they are first touched, as before. A heap does keep up to
// `step` bytes of freed memory at its top instead of handing it back.
//
// glibc also keeps its threshold for serving large blocks with their own mmap at
// its starting value (128 KB) from then on, instead of raising it as large
// blocks are freed.
void setHeapGrowthStep(std::size_t step);

// Touches up to `bytes` of the calling thread's heap, a block at a time
// while `pending` holds (asked before each block: the GUI thread delivers
// its posted calls there), then frees the blocks: the heap keeps them at
// its top, their pages backed, up to its growth step. What the thread
// allocates next comes from there without a page fault. Returns the bytes
// touched.
//
// The window's first frame took its page faults in the signed-in views and
// in the frame itself (the heap's fresh pages); at launch the GUI thread
// does this while it waits for the window's files instead.
std::size_t prefaultHeap(std::size_t bytes, const std::function<bool()>& pending);

// Hands malloc's free pages back to the system: what prefaultHeap backed
// and the start did not use stays resident otherwise (under X11 the
// window's image lives in the X server's shared memory, not in the heap
// the wait backed for it: some 4 MB). For once the start is through.
void releaseSpareHeap();

}  // namespace corvane::app
