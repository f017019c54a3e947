#pragma once

#include <zip.h>

namespace kiri::unzip {

// The libzip functions used for the members PlainMember does not read (the
// methods other than stored and deflated), bound when the first such member
// is read: a run without one never loads libzip and the libraries it
// brings (which cost a program start several milliseconds).
#define KIRI_LIBZIP_FUNCTIONS(X)                                                                   \
    X(zip_compression_method_supported)                                                            \
    X(zip_discard)                                                                                 \
    X(zip_error_code_zip)                                                                          \
    X(zip_error_fini)                                                                              \
    X(zip_error_init)                                                                              \
    X(zip_error_init_with_code)                                                                    \
    X(zip_error_strerror)                                                                          \
    X(zip_error_to_data)                                                                           \
    X(zip_fclose)                                                                                  \
    X(zip_file_get_error)                                                                          \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_open_from_source)                                                                        \
    X(zip_source_free)                                                                             \
    X(zip_source_function_create)                                                                  \
    X(zip_source_keep)                                                                             \
    X(zip_source_make_command_bitmap)                                                              \
    X(zip_source_seek_compute_offset)                                                              \
    X(zip_stat_index)                                                                              \
    X(zip_stat_init)                                                                               \
    X(zip_strerror)

class Libzip {
public:
    // The bound functions. Throws MemberError, naming the library and why,
    // when libzip cannot be loaded or lacks one of them.
    static const Libzip& Get();

#define KIRI_LIBZIP_MEMBER(name) decltype(&::name) name = nullptr;
    KIRI_LIBZIP_FUNCTIONS(KIRI_LIBZIP_MEMBER)
#undef KIRI_LIBZIP_MEMBER

private:
    Libzip() = default;
};

} // namespace kiri::unzip
