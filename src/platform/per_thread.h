// Storage of one thread: thread_local, except in the web page's build, which runs on
// one thread and whose linker has no thread-local storage without atomics.
#pragma once

#if defined(__EMSCRIPTEN__)
#define TOVIX_PER_THREAD
#else
#define TOVIX_PER_THREAD thread_local
#endif
