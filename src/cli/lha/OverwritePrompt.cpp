/*
 * Prints the question, reads one whole line and turns its first non-blank letter into an answer,
 * asking again until the letter is one it knows.
 */
#include "OverwritePrompt.h"

#include <cctype>
#include <string>

namespace kiri::cli {

lha::CommandHooks::Answer OverwritePrompt::ask(const std::filesystem::path& existing) {
    using Answer = lha::CommandHooks::Answer;
    for (;;) {
        std::fprintf(out_, "%s exists. Overwrite? [y]es/[n]o/[a]ll/[q]uit ",
                     existing.string().c_str());
        std::fflush(out_);
        std::string reply;
        int c;
        while ((c = std::fgetc(in_)) != EOF && c != '\n') {
            reply += static_cast<char>(c);
        }
        // A last line without a newline still counts: "y" and then the end of input is Yes, while
        // nothing at all quits.
        if (c == EOF && reply.empty()) {
            std::fputc('\n', out_);
            return Answer::Quit;
        }
        const std::size_t first = reply.find_first_not_of(" \t\r");
        // tolower() is undefined for a negative char, hence the cast.
        const char letter =
            first == std::string::npos
                ? '\0'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(reply[first])));
        switch (letter) {
        case 'y':
            return Answer::Yes;
        case 'n':
            return Answer::No;
        case 'a':
            return Answer::All;
        case 'q':
            return Answer::Quit;
        default:
            break;
        }
    }
}

} // namespace kiri::cli
