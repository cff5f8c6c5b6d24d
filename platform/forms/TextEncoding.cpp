/*
 * Converts whole texts between a file's encoding and the code page. DecodeText tries the
 * byte-order marks, then UTF-8, and falls back to the code page; the encoding it reports is what
 * EncodeText takes to build the same kind of file again.
 */
#include "platform/forms/TextEncoding.h"

#include "platform/os/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace platform {

namespace {

struct Bom {
    const char* bytes;
    // Kept apart from bytes because the UTF-32 marks contain zero bytes, where a C string would
    // end.
    std::size_t size;
    TTextEncoding encoding;
    QStringConverter::Encoding qt;
};

// UTF-32 LE first: its mark begins with UTF-16 LE's.
constexpr Bom Boms[] = {
    {"\xFF\xFE\x00\x00", 4, TTextEncoding::Utf32LE, QStringConverter::Utf32LE},
    {"\x00\x00\xFE\xFF", 4, TTextEncoding::Utf32BE, QStringConverter::Utf32BE},
    {"\xEF\xBB\xBF", 3, TTextEncoding::Utf8Bom, QStringConverter::Utf8},
    {"\xFF\xFE", 2, TTextEncoding::Utf16LE, QStringConverter::Utf16LE},
    {"\xFE\xFF", 2, TTextEncoding::Utf16BE, QStringConverter::Utf16BE},
};

QByteArray bytesOf(const std::string& s, std::size_t from = 0) {
    return QByteArray(s.data() + from, static_cast<qsizetype>(s.size() - from));
}

} // namespace

std::string DecodeText(const std::string& Bytes, TTextEncoding& Found) {
    for (const Bom& bom : Boms) {
        if (Bytes.compare(0, bom.size, bom.bytes, bom.size) != 0)
            continue;
        Found = bom.encoding;
        QStringDecoder decode(bom.qt, QStringConverter::Flag::Stateless);
        return ToAnsi(decode(bytesOf(Bytes, bom.size)));
    }
    // ASCII reads the same either way, so such a file, an empty one included, counts as code page.
    const bool ascii = std::all_of(Bytes.begin(), Bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        // Stateless makes a character cut off at the end an error too. A lone E9, é in the code
        // page, fails here and falls through to it.
        QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decode(bytesOf(Bytes));
        if (!decode.hasError()) {
            Found = TTextEncoding::Utf8;
            return ToAnsi(text);
        }
    }
    Found = TTextEncoding::CodePage;
    return Bytes;
}

std::string EncodeText(const std::string& Text, TTextEncoding Encoding) {
    if (Encoding == TTextEncoding::CodePage)
        return Text;
    if (Encoding == TTextEncoding::Utf8)
        return FromAnsi(Text).toUtf8().toStdString();
    const Bom* bom = std::find_if(std::begin(Boms), std::end(Boms),
                                  [&](const Bom& b) { return b.encoding == Encoding; });
    // bom points into the table here: the two encodings without a mark have returned above, and
    // the others each have a row, which a new one would need too.
    QStringEncoder encode(bom->qt, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encode(FromAnsi(Text));
    return std::string(bom->bytes, bom->size) + std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace platform
