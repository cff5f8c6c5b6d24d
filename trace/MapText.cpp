/*
 * Cuts fixed columns and file names out of link map text and converts the numeric fields. Field
 * does the bounds handling for both converters, which then check each character and throw
 * EConvertError through the badField helpers. FileNamePart finds the last path delimiter for both
 * UnitFileName and MapFileNameFor. The returned views point into the caller's text, so that text
 * must outlive them.
 */
#include "trace/MapText.h"

#include "trace/RangeList.h"

#include <array>

namespace maptext {

namespace {
[[noreturn]] void badField(std::string_view text, const char* kind) {
    std::string message = "'";
    message.append(text).append("' is not a valid ").append(kind).append(" value");
    throw EConvertError(message);
}

// A hexadecimal field is converted with "$" in front, and named so in errors.
[[noreturn]] void badHexField(std::string_view field) {
    std::string text = "$";
    text.append(field);
    badField(text, "integer");
}

// The same on every system: maps and Windows paths name directories with
// backslashes and drive colons, and Windows takes the slash as well.
bool isPathDelimiter(char c) {
    return c == '\\' || c == ':' || c == '/';
}
} // namespace

std::string_view Field(std::string_view line, std::size_t start, std::size_t count) {
    // Checked first because substr throws when its start lies past the end; a count that runs too
    // far is merely cut short.
    if (start < 1 || start > line.size())
        return {};
    return line.substr(start - 1, count);
}

std::int32_t DecimalField(std::string_view line, std::size_t start, std::size_t width) {
    const std::string_view field = Field(line, start, width);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    // Reached with no digit left: an empty field, blanks alone or a lone sign.
    if (i == field.size())
        badField(field, "integer");
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            badField(field, "integer");
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the 64-bit value from overflowing in a long field.
        // 2147483648 must pass here because "-2147483648" is valid; the test after negation
        // rejects it when positive.
        if (value > 2147483648LL)
            badField(field, "integer");
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        badField(field, "integer");
    return static_cast<std::int32_t>(value);
}

namespace {
// The value of each character as a hexadecimal digit of either case; 16 for
// any other character. A map holds tens of thousands of these fields.
constexpr std::array<std::uint8_t, 256> HexDigitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(16);
    for (int c = 0; c < 10; ++c)
        values['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values['a' + c] = static_cast<std::uint8_t>(10 + c);
        values['A' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return values;
}();
} // namespace

std::uint32_t HexField(std::string_view line, std::size_t start) {
    const std::string_view field = Field(line, start, 8);
    if (field.empty())
        badHexField(field);
    std::uint32_t value = 0;
    for (const char c : field) {
        // Without the cast, a char above 127 could be negative where char is signed and index
        // before the table.
        const std::uint8_t digit = HexDigitValues[static_cast<unsigned char>(c)];
        if (digit > 15)
            badHexField(field);
        // Eight digits of 4 bits fill the 32 bits exactly, so no overflow test is needed.
        value = value * 16 + digit;
    }
    return value;
}

std::string_view FileNamePart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isPathDelimiter(path[i - 1]))
            return path.substr(i);
    return path;
}

std::string MapFileNameFor(const std::string& exeName) {
    const std::string_view name = FileNamePart(std::string_view(exeName));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return exeName + ".map";
    // For "dir.x/app.exe", 13 - (7 - 3) keeps 9 characters, giving "dir.x/app.map"; the dot in the
    // directory is ignored.
    return exeName.substr(0, exeName.size() - (name.size() - dot)) + ".map";
}

std::string_view UnitFileName(std::string_view header) {
    const std::size_t open = header.find('(');
    const std::size_t close = header.find(')');
    const std::size_t from = open == std::string_view::npos ? 0 : open + 1;
    // A first ")" ahead of the "(" would make the length below wrap around.
    if (close == std::string_view::npos || close < from)
        return {};
    return FileNamePart(header.substr(from, close - from)).substr(0, 255);
}

} // namespace maptext
