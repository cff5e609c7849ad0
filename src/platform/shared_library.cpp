// dlopen.
#include "platform/shared_library.h"

#include <dlfcn.h>

// RTLD_NOW makes unresolved symbols fail here, as nullptr, rather than at a later call.
void* openSharedLibrary(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* sharedLibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

// Pointers from sharedLibrarySymbol must not be used afterwards.
void closeSharedLibrary(void* library) { ::dlclose(library); }
