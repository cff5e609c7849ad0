// The dlopen of libarchive. A unit of its own, so that a static program, which
// links libarchive instead, never takes dlopen in.
#include "archive/archive_loader.h"

#include "platform/shared_library.h"

namespace {

// Looks up one symbol and stores it in a table field. F is deduced from that field, so the cast
// takes the exact type ArchiveFunctions declares. The cast accepts any pairing, so name and field
// must be matched by hand.
template <class F>
bool find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(sharedLibrarySymbol(library, name));
    return function != nullptr;
}

}  // namespace

// Fits setArchiveProvider; archiveFunctions then keeps the first answer, so a failed load is not
// tried again until a provider is set anew.
bool loadArchiveFunctions(ArchiveFunctions& f) {
    // Kept loaded for the rest of the run: the table points into it.
    void* library = openSharedLibrary("libarchive.so.13");
    // Nothing to close yet, and f is left as the caller passed it.
    if (library == nullptr) return false;
    // The chain stops at the first missing symbol. A field added to ArchiveFunctions needs a
    // lookup here too, or it can stay null while the load still returns true.
    bool all = find(library, "archive_read_new", f.readNew) && find(library, "archive_read_free", f.readFree) &&
               find(library, "archive_read_support_format_lha", f.formatLha) &&
               find(library, "archive_read_support_format_zip", f.formatZip) &&
               find(library, "archive_read_support_format_tar", f.formatTar) &&
               find(library, "archive_read_support_format_7zip", f.format7zip) &&
               find(library, "archive_read_support_format_cab", f.formatCab) &&
               find(library, "archive_read_support_filter_gzip", f.filterGzip) &&
               find(library, "archive_read_support_filter_bzip2", f.filterBzip2) &&
               find(library, "archive_read_support_filter_xz", f.filterXz) &&
               find(library, "archive_read_set_options", f.setOptions) &&
               find(library, "archive_read_set_read_callback", f.setReadCallback) &&
               find(library, "archive_read_set_seek_callback", f.setSeekCallback) &&
               find(library, "archive_read_set_callback_data", f.setCallbackData) &&
               find(library, "archive_read_open1", f.open) &&
               find(library, "archive_read_next_header", f.nextHeader) &&
               find(library, "archive_read_data", f.readData) && find(library, "archive_format", f.format) &&
               find(library, "archive_entry_pathname", f.pathname) &&
               find(library, "archive_entry_filetype", f.filetype) &&
               find(library, "archive_entry_size_is_set", f.sizeIsSet) &&
               find(library, "archive_entry_size", f.size) &&
               find(library, "archive_entry_mtime_is_set", f.mtimeIsSet) &&
               find(library, "archive_entry_mtime", f.mtime);
    if (!all) {
        closeSharedLibrary(library);
        // Lookups before the failing one have already stored pointers into the library just
        // closed: if archive_read_free is missing, readNew is already set.
        f = ArchiveFunctions{};
    }
    return all;
}
