/*
 * Holds the entries in one vector, text and object side by side, and sends change notices through
 * a Changing/Changed pair that a shared counter silences while an update bracket is open. Assign,
 * SetText, ReadStrings and Move work through the list's own adding and removing methods inside
 * such a bracket, so a subclass's overrides take part. A file is loaded through readCutLines
 * (bytes), DecodeText (code page), fileLines (characters) and SetText (entries); saving joins the
 * entries in Text and encodes them before writing.
 */
#include "platform/forms/StringList.h"

#include "platform/forms/FormDescription.h"
#include "platform/os/AnsiText.h"
#include "platform/os/RegularFile.h"
#include "platform/os/WholeFile.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>

namespace platform {

int AnsiCompareText(const std::string& a, const std::string& b) {
    // Fold the case first so the comparison ignores it also where the
    // collator's own case handling is not available (the C locale).
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(FromAnsi(a).toCaseFolded(), FromAnsi(b).toCaseFolded());
}

void TStringList::IndexError(int Index) {
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string TStringList::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        IndexError(Index);
    return items_[static_cast<size_t>(Index)].text;
}

// The index is checked before Changing, so a bad one throws without a notice having gone out; the
// other changing methods that take an index keep this order.
void TStringList::Put(int Index, const std::string& S) {
    if (Index < 0 || Index >= Count())
        IndexError(Index);
    Changing();
    items_[static_cast<size_t>(Index)].text = S;
    Changed();
}

void* TStringList::Objects(int Index) const {
    if (Index < 0 || Index >= Count())
        IndexError(Index);
    return items_[static_cast<size_t>(Index)].object;
}

void TStringList::SetObjects(int Index, void* Object) {
    if (Index < 0 || Index >= Count())
        IndexError(Index);
    Changing();
    items_[static_cast<size_t>(Index)].object = Object;
    Changed();
}

void TStringList::InsertItem(int Index, const std::string& S, void* Object) {
    if (Index < 0 || Index > Count())
        IndexError(Index);
    items_.insert(items_.begin() + Index, Item{S, Object});
}

int TStringList::Add(const std::string& S) {
    const int index = Count();
    Insert(index, S);
    return index;
}

// Insert and SetObjects each notify, so outside a bracket listeners get two pairs of notices: at
// the first OnChange the new entry still has a null object.
int TStringList::AddObject(const std::string& S, void* Object) {
    const int index = Add(S);
    SetObjects(index, Object);
    return index;
}

void TStringList::Insert(int Index, const std::string& S) {
    if (Index < 0 || Index > Count())
        IndexError(Index);
    Changing();
    InsertItem(Index, S, nullptr);
    Changed();
}

void TStringList::InsertObject(int Index, const std::string& S, void* Object) {
    Insert(Index, S);
    SetObjects(Index, Object);
}

void TStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        IndexError(Index);
    Changing();
    items_.erase(items_.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= Count())
        IndexError(Index1);
    if (Index2 < 0 || Index2 >= Count())
        IndexError(Index2);
    Changing();
    std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex)
        return;
    // Both indices are checked before the entry is taken out, so a bad
    // target throws without losing the entry.
    if (CurIndex < 0 || CurIndex >= Count())
        IndexError(CurIndex);
    if (NewIndex < 0 || NewIndex >= Count())
        IndexError(NewIndex);
    BeginUpdate();
    try {
        const std::string s = Get(CurIndex);
        void* object = Objects(CurIndex);
        Delete(CurIndex);
        // NewIndex is the entry's final place, counted with the entry taken out: with A B C D,
        // Move(0, 2) leaves B C D and inserts A at 2, giving B C A D. The last index appends, as
        // Count() is one less by now.
        InsertObject(NewIndex, s, object);
    } catch (...) {
        // Without this the counter would stay above zero after an exception and the list would
        // send no more notices.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStringList::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (AnsiCompareText(Get(i), S) == 0)
            return i;
    return -1;
}

void TStringList::Assign(const TStringList& Source) {
    // Assigning a list to itself must stop here: Clear would empty the source before it is read.
    if (&Source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < Source.Count(); ++i)
            AddObject(Source.Strings(i), Source.Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Equal strings keep their order, since only a strictly greater left neighbour is swapped. C A B
// becomes A C B at i = 1 and A B C at i = 2, where A, not greater, ends the inner loop.
void TStringList::Sort() {
    if (Count() < 2)
        return;
    BeginUpdate();
    // Insertion of each entry into its place keeps the entries' objects;
    // the lists here are short.
    for (int i = 1; i < Count(); ++i)
        for (int j = i; j > 0 && AnsiCompareText(Get(j - 1), Get(j)) > 0; --j)
            Exchange(j - 1, j);
    EndUpdate();
}

// The last entry gets its line end too. SetText starts no further line after it, so entries a and
// b come back as two, not three.
std::string TStringList::Text() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        out += Get(i);
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(const std::string& Text) {
    BeginUpdate();
    try {
        Clear();
        const std::string text = Text.substr(0, Text.find('\0'));
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find_first_of("\r\n", pos);
            if (end == std::string::npos)
                end = text.size();
            Add(text.substr(pos, end - pos));
            // At most one CR and then one LF are stepped over. For "a\r\nb" pos goes 1, 2, 3 and b
            // is next; for "a\n\nb" it goes from 1 to 2, where the next pass finds a line end at
            // once and adds an empty entry.
            pos = end;
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
            if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r'))
                ++pos;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Takes the bytes as code-page text: unlike LoadFromFile it neither detects an encoding nor cuts
// long lines, and the first NUL ends the whole text.
void TStringList::LoadFromStream(std::istream& Stream) {
    std::string data{std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
    SetText(data);
}

namespace {

// A line cut in the middle of a UTF-8 character would make the whole file
// invalid UTF-8: the character's first bytes go too.
void dropPartialCharacter(std::string& Bytes) {
    std::size_t lead = Bytes.size();
    while (lead > 0 && Bytes.size() - lead < 4 &&
           (static_cast<unsigned char>(Bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return;
    const auto c = static_cast<unsigned char>(Bytes[lead - 1]);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // lead - 1 is the index of the last character's first byte. With E2 82 at indexes 8 and 9,
    // length is 3 and 8 + 3 exceeds the size 10, so both go; with AC after them the size is 11 and
    // the character stays.
    if (lead - 1 + length > Bytes.size())
        Bytes.erase(lead - 1);
}

// The file's bytes with every line cut after MaxBytes bytes, read in pieces,
// so a file of one huge line is never held whole. A file with a UTF-16 or
// UTF-32 byte-order mark is taken whole: its line ends are not single bytes.
bool readCutLines(const std::string& FileName, std::size_t MaxBytes, std::string& Bytes,
                  std::string& Why) {
    const UniqueFile file = OpenRegularFile(FileName, nullptr, &Why);
    if (!file) {
        Why = "Cannot open file \"" + FileName + "\" (" + Why + ")";
        return false;
    }
    std::string data;
    std::vector<char> buffer(65536);
    std::size_t line = 0; // bytes of the current line kept so far
    bool whole = false;
    bool first = true;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        const char* at = buffer.data();
        const char* const end = at + n;
        if (first) {
            first = false;
            // Past the end of a short first piece u gives 0x100, a value no byte has, so the tests
            // fail there. FF FE also begins the UTF-32 little-endian mark, which thus needs no
            // test of its own.
            const auto u = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(at[i]) : 0x100; };
            whole = (u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF) ||
                    (u(0) == 0 && u(1) == 0 && u(2) == 0xFE && u(3) == 0xFF);
        }
        if (whole) {
            data.append(at, n);
            continue;
        }
        while (at < end) {
            const char* cr = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
            const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>((cr ? cr : end) - at)));
            const char* stop = lf ? lf : (cr ? cr : end);
            // line never exceeds MaxBytes, so the difference cannot wrap. With MaxBytes 4096 and
            // 4000 kept, a stretch of 500 bytes gives 96 and the other 404 are skipped.
            const std::size_t take = std::min(static_cast<std::size_t>(stop - at), MaxBytes - line);
            data.append(at, take);
            line += take;
            if (take > 0 && line == MaxBytes && take < static_cast<std::size_t>(stop - at))
                dropPartialCharacter(data);
            if (stop == end)
                break;
            // CR LF passes here twice, as the end of a line and of an empty one after it; both
            // bytes are kept, even when they fall into different pieces.
            data += *stop; // the line end
            line = 0;
            at = stop + 1;
        }
    }
    // fread returns 0 at the end of the file and on an error alike. Bytes is still untouched when
    // this fails.
    if (std::ferror(file.get())) {
        Why = "Cannot read file \"" + FileName + "\"";
        return false;
    }
    Bytes = std::move(data);
    return true;
}

// The file's lines as SetText takes them: each cut at its first NUL and after
// MaxLength characters, its line end kept.
std::string fileLines(const std::string& Text, std::size_t MaxLength) {
    std::string out;
    out.reserve(Text.size());
    std::size_t length = 0;
    bool cut = false;
    for (const char c : Text) {
        if (c == '\r' || c == '\n') {
            out += c;
            length = 0;
            cut = false;
        } else if (!cut && c != '\0' && length < MaxLength) {
            out += c;
            ++length;
        } else {
            // Stays set up to the line end. "ab\0cd\r\nef" becomes "ab\r\nef": no NUL gets
            // through, so SetText, which stops at the first one, sees the later lines too.
            cut = true;
        }
    }
    return out;
}

} // namespace

void TStringList::LoadFromFile(const std::string& FileName, TTextEncoding* Encoding) {
    // Four bytes a character at most (UTF-8): enough for every character a row keeps.
    std::string data, why;
    if (!readCutLines(FileName, 4 * MaxLineLength, data, why))
        throw EFileError(why);
    TTextEncoding found;
    data = DecodeText(data, found);
    // The list is first touched here, after the steps that throw EFileError. The cut counts
    // characters, because the decoded text has one byte for each.
    SetText(fileLines(data, MaxLineLength));
    if (Encoding)
        *Encoding = found;
}

void TStringList::SaveToStream(std::ostream& Stream) const {
    const std::string text = Text();
    Stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TStringList::SaveToFile(const std::string& FileName, TTextEncoding Encoding) const {
    std::string why;
    if (!WriteWholeFile(FileName, EncodeText(Text(), Encoding), &why))
        throw EFileError(why);
}

// Changing comes before the count goes up, as it is silent above zero. When its handler throws,
// the bracket is not open, so callers keep this call outside their try.
void TStringList::BeginUpdate() {
    if (updateCount_ == 0)
        Changing();
    ++updateCount_;
}

// A call without an open bracket does nothing, so the count cannot go below zero. The last close
// notifies whether or not an entry changed.
void TStringList::EndUpdate() {
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0)
        Changed();
}

void TStringList::Changing() {
    if (updateCount_ == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed() {
    if (updateCount_ == 0 && OnChange)
        OnChange(this);
}

void TStringList::ReadStrings(TReader& Reader) {
    Reader.ReadListBegin();
    BeginUpdate();
    try {
        Clear();
        while (!Reader.EndOfList())
            Add(Reader.ReadString());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Reader.ReadListEnd();
}

// Objects are not streamed; ReadStrings adds the entries by their strings alone.
void TStringList::WriteStrings(TWriter& Writer) {
    Writer.WriteListBegin();
    for (int i = 0; i < Count(); ++i)
        Writer.WriteString(Get(i));
    Writer.WriteListEnd();
}

void TStringList::DefineProperties(TFiler& Filer) {
    // Written when it differs from the ancestor's list, or, without an
    // ancestor, when there is anything to write.
    bool hasData = Count() > 0;
    if (const auto* ancestor = dynamic_cast<const TStringList*>(Filer.Ancestor())) {
        // A list emptied below a filled ancestor counts as different and is written, with no
        // entries. Strings are compared byte for byte, letter case included; objects are left out.
        hasData = ancestor->Count() != Count();
        for (int i = 0; !hasData && i < Count(); ++i)
            hasData = ancestor->Get(i) != Get(i);
    }
    Filer.DefineProperty(
        "Strings", [this](TReader& r) { ReadStrings(r); }, [this](TWriter& w) { WriteStrings(w); },
        hasData);
}

} // namespace platform
