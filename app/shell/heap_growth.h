#pragma once

#include <cstddef>
#include <functional>
#include <thread>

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

// What prefaultHeap backed: its bytes, and where the last of them ends.
struct PrefaultedHeap {
  std::size_t bytes = 0;
  const void* end = nullptr;
};

// Touches up to `bytes` of the calling thread's heap, a block at a time
// while `pending` holds (asked before each block: the GUI thread delivers
// its posted calls there), then frees the blocks: the heap keeps them at
// its top, their pages backed, up to its growth step. What the thread
// allocates next comes from there without a page fault.
//
// The window's first frame took its page faults in the signed-in views and
// in the frame itself (the heap's fresh pages); at launch the GUI thread
// does this while it waits for the window's files instead.
PrefaultedHeap prefaultHeap(std::size_t bytes, const std::function<bool()>& pending);

// Goes on from where `backed` ends, on a thread of its own: backs up to
// `bytes` more of the main heap's pages, up to the heap's end (its break,
// which the growth step keeps well ahead). It only asks the kernel to back
// the pages (MADV_POPULATE_WRITE) and never writes to them, so the heap's
// own thread goes on allocating there meanwhile; a page it reaches first
// is simply backed already. Nothing is done for blocks that did not come
// from the main heap (a sanitizer's allocator, a thread's own heap), nor by
// a kernel without the call (before 5.14). Stops early when asked to.
//
// At launch the GUI thread's wait for the window's files is shorter than
// what the window, the signed-in views and their first frame use: they
// took some 800 page faults more (3 MB), which this moves to another
// processor.
std::jthread backHeapAhead(const PrefaultedHeap& backed, std::size_t bytes);

// Hands malloc's free pages back to the system: what prefaultHeap backed
// and the start did not use stays resident otherwise (under X11 the
// window's image lives in the X server's shared memory, not in the heap
// the wait backed for it: some 4 MB). For once the start is through.
void releaseSpareHeap();

}  // namespace corvane::app
