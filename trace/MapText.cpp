#include "trace/MapText.h"

#include "trace/RangeList.h"

namespace maptext {

namespace {
[[noreturn]] void badField(const std::string& text, const char* kind) {
    throw EConvertError("'" + text + "' is not a valid " + kind + " value");
}

// The same on every system: maps and Windows paths name directories with
// backslashes and drive colons, and Windows takes the slash as well.
constexpr const char* PathDelimiters = "\\:/";
} // namespace

std::string Copy(const std::string& line, std::size_t start, std::size_t count) {
    if (start < 1 || start > line.size())
        return {};
    return line.substr(start - 1, count);
}

std::int32_t DecimalField(const std::string& line, std::size_t start, std::size_t width) {
    const std::string field = Copy(line, start, width);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    if (i == field.size())
        badField(field, "integer");
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            badField(field, "integer");
        value = value * 10 + (c - '0');
        if (value > 2147483648LL)
            badField(field, "integer");
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        badField(field, "integer");
    return static_cast<std::int32_t>(value);
}

std::uint32_t HexField(const std::string& line, std::size_t start) {
    const std::string field = Copy(line, start, 8);
    if (field.empty())
        badField("$" + field, "integer");
    std::uint32_t value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            badField("$" + field, "integer");
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string FileNamePart(const std::string& path) {
    const std::size_t cut = path.find_last_of(PathDelimiters);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string MapFileNameFor(const std::string& exeName) {
    const std::string name = FileNamePart(exeName);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return exeName + ".map";
    return exeName.substr(0, exeName.size() - (name.size() - dot)) + ".map";
}

std::string UnitFileName(const std::string& header) {
    const std::size_t open = header.find('(');
    const std::size_t close = header.find(')');
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    if (close == std::string::npos || close < from)
        return {};
    return FileNamePart(header.substr(from, close - from)).substr(0, 255);
}

} // namespace maptext
