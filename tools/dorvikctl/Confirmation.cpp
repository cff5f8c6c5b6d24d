/*
 * Puts the write question to the user and judges the typed answer, with anything unclear taken as
 * no.
 */
#include "Confirmation.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace dorvikctl {

// CanAsk and ReadAnswerLine: one file per OS (ConfirmationPosix.cpp, ConfirmationWindows.cpp).

bool IsYes(std::string Answer) {
    // Blanks go wherever they stand, so " Y " and "y e s" both count. The unsigned char parameter
    // keeps isspace defined for bytes above 127.
    Answer.erase(std::remove_if(Answer.begin(), Answer.end(),
                                [](unsigned char c) { return std::isspace(c) != 0; }),
                 Answer.end());
    std::transform(Answer.begin(), Answer.end(), Answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Answer == "y" || Answer == "yes";
}

bool AskToWrite(std::ostream& Out) {
    Out << "Write these flags? [y/N] " << std::flush;
    return IsYes(ReadAnswerLine());
}

} // namespace dorvikctl
