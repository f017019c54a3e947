#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiri::unzip {

// Turns the raw bytes of a ZIP member name into UTF-8. ZIP archives carry no
// reliable encoding: the UTF-8 flag is set by few writers, and archives made
// on Japanese Windows hold code page 932 names without saying so. The order
// is: UTF-8 when flagged or valid, else code page 932 when the bytes are
// valid in it, else code page 437 (which decodes any byte).
class NameDecoder {
public:
    NameDecoder();
    ~NameDecoder();
    NameDecoder(const NameDecoder&) = delete;
    NameDecoder& operator=(const NameDecoder&) = delete;

    std::string decode(std::string_view raw);

    // Member path as the listing shows it: "\" from DOS and Windows archives
    // becomes "/", control characters become "_".
    static std::string displayPath(std::string decoded, bool backslashIsSeparator);

    // Whether raw name bytes are their own display path: ASCII with no
    // control character and no "\" to turn into "/". Most names are; they
    // need neither decoding nor a copy of their raw bytes.
    static bool isPlainPath(std::string_view raw, bool backslashIsSeparator);

private:
    std::optional<std::string> convert(void* converter, std::string_view raw);

    void* fromCp932_;
    void* fromCp437_;
};

bool isValidUtf8(std::string_view text);

// Upper-cases a UTF-8 text for comparisons that ignore case.
std::string foldCase(std::string_view utf8);

} // namespace kiri::unzip
