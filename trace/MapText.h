#pragma once
// Field rules of the link map's fixed columns. Columns count from 1. The
// fields are read in place: a line is parsed without copying its parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace maptext {

// Up to count characters from column start (fewer when the line is shorter).
std::string_view Field(std::string_view line, std::size_t start, std::size_t count);
inline std::string Copy(std::string_view line, std::size_t start, std::size_t count) {
    return std::string(Field(line, start, count));
}

// Optional leading blanks, an optional sign, then digits to the end of the
// field; fits 32 bits signed. Anything else throws EConvertError.
std::int32_t DecimalField(std::string_view line, std::size_t start, std::size_t width);

// The 8 characters from column start as a hexadecimal number of 1 to 8
// digits of either case. Anything else throws EConvertError.
std::uint32_t HexField(std::string_view line, std::size_t start);

// The file name of a line-number section header: the text between the
// first "(" and the first ")", after its last backslash, colon or slash, at
// most 255 characters. Empty when there is no such text.
std::string_view UnitFileName(std::string_view header);

// The part of a path after its last backslash, colon or slash.
std::string_view FileNamePart(std::string_view path);

// The map file's name for an executable path: its extension (from the last
// "." of its file name part) replaced by ".map", or ".map" appended when it
// has none. The build writes the map under this name and start-up reads it.
std::string MapFileNameFor(const std::string& exeName);

} // namespace maptext
