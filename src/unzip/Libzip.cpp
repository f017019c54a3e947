/*
 * Loads libzip at run time and binds its functions on the first call of Get(). The outcome is kept
 * in a function-local static, which is initialized once even with several threads, so later calls
 * get the same table or the same failure without another attempt.
 */
#include "unzip/Libzip.h"

#include "unzip/Error.h"

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>

#ifndef KIRI_LIBZIP_SONAME
#define KIRI_LIBZIP_SONAME "libzip.so.4"
#endif

namespace kiri::unzip {

namespace {

struct Loaded {
    Libzip functions;
    std::string failure; // why libzip could not be bound; empty when it was
};

} // namespace

const Libzip& Libzip::Get() {
    static const std::unique_ptr<Loaded> loaded = [] {
        auto result = std::make_unique<Loaded>(Loaded{Libzip(), {}});
        // Kept for the life of the process, as a linked library would be.
        void* library = dlopen(KIRI_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror() can return null, which a std::string must not be built from.
            const char* reason = dlerror();
            result->failure = std::string("cannot load ") + KIRI_LIBZIP_SONAME + ": " +
                              (reason ? reason : "unknown reason");
            return result;
        }
// dlsym gives an untyped pointer; the cast takes the function's type from zip.h. Binding goes on
// after a missing function, but the failure names the first one.
#define KIRI_LIBZIP_BIND(name)                                                                     \
    result->functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));           \
    if (!result->functions.name && result->failure.empty()) {                                      \
        result->failure = std::string(KIRI_LIBZIP_SONAME) + " lacks " #name;                       \
    }
        KIRI_LIBZIP_FUNCTIONS(KIRI_LIBZIP_BIND)
#undef KIRI_LIBZIP_BIND
        return result;
    }();
    if (!loaded->failure.empty()) {
        throw MemberError("compression method needs libzip: " + loaded->failure);
    }
    return loaded->functions;
}

} // namespace kiri::unzip
