// Shared libraries loaded while the program runs (dlopen), for what only some runs
// need: libarchive, loaded at the first archive. A unit of its own: a static
// program, which cannot load one, never takes it in.
#pragma once

// The library of that soname, kept loaded for the rest of the run; nullptr when it
// is not there.
void* openSharedLibrary(const char* soname);
// A function of it, or nullptr.
void* sharedLibrarySymbol(void* library, const char* name);
void closeSharedLibrary(void* library);
