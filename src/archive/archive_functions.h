// The functions of libarchive the container walk calls, as a table: filled by
// dlopen of libarchive.so.13 (archive_loader.h) in a dynamic program, or from the
// functions linked in (linkedArchiveFunctions) in a static one.
#pragma once

#include <archive.h>
#include <archive_entry.h>

struct ArchiveFunctions {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_format_lha) formatLha = nullptr;
    decltype(&archive_read_support_format_zip) formatZip = nullptr;
    decltype(&archive_read_support_format_tar) formatTar = nullptr;
    decltype(&archive_read_support_format_7zip) format7zip = nullptr;
    decltype(&archive_read_support_format_cab) formatCab = nullptr;
    decltype(&archive_read_support_filter_gzip) filterGzip = nullptr;
    decltype(&archive_read_support_filter_bzip2) filterBzip2 = nullptr;
    decltype(&archive_read_support_filter_xz) filterXz = nullptr;
    decltype(&archive_read_set_options) setOptions = nullptr;
    decltype(&archive_read_set_read_callback) setReadCallback = nullptr;
    decltype(&archive_read_set_seek_callback) setSeekCallback = nullptr;
    decltype(&archive_read_set_callback_data) setCallbackData = nullptr;
    decltype(&archive_read_open1) open = nullptr;
    decltype(&archive_read_next_header) nextHeader = nullptr;
    decltype(&archive_read_data) readData = nullptr;
    decltype(&archive_format) format = nullptr;
    decltype(&archive_entry_pathname) pathname = nullptr;
    decltype(&archive_entry_filetype) filetype = nullptr;
    decltype(&archive_entry_size_is_set) sizeIsSet = nullptr;
    decltype(&archive_entry_size) size = nullptr;
    decltype(&archive_entry_mtime_is_set) mtimeIsSet = nullptr;
    decltype(&archive_entry_mtime) mtime = nullptr;
};

// The table from the functions linked into the program (only a program that links
// libarchive calls it, so only it needs them).
inline bool linkedArchiveFunctions(ArchiveFunctions& f) {
    f = ArchiveFunctions{&archive_read_new, &archive_read_free, &archive_read_support_format_lha,
                         &archive_read_support_format_zip, &archive_read_support_format_tar,
                         &archive_read_support_format_7zip, &archive_read_support_format_cab,
                         &archive_read_support_filter_gzip, &archive_read_support_filter_bzip2,
                         &archive_read_support_filter_xz, &archive_read_set_options, &archive_read_set_read_callback,
                         &archive_read_set_seek_callback, &archive_read_set_callback_data, &archive_read_open1,
                         &archive_read_next_header, &archive_read_data, &archive_format,
                         &archive_entry_pathname, &archive_entry_filetype, &archive_entry_size_is_set,
                         &archive_entry_size, &archive_entry_mtime_is_set, &archive_entry_mtime};
    return true;
}
