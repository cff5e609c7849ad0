// libarchive loaded when it is first needed: dlopen of libarchive.so.13, the
// soname of Debian's libarchive13, and each function of the table looked up.
#pragma once

#include "archive/archive_functions.h"

// False (and nothing loaded) when the library or one of its functions is missing.
bool loadArchiveFunctions(ArchiveFunctions& functions);
