#include "platform/forms/StringList.h"

#include "platform/forms/FormDescription.h"
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"

#include <QCollator>
#include <algorithm>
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
        InsertObject(NewIndex, s, object);
    } catch (...) {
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

void TStringList::LoadFromStream(std::istream& Stream) {
    std::string data{std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
    SetText(data);
}

namespace {

// The file's lines as SetText takes them: each cut at its first NUL and after
// MaxLength characters, its line end kept.
std::string fileLines(const std::string& Text, std::size_t MaxLength) {
    std::string out;
    out.reserve(std::min(Text.size(), std::size_t{1} << 20));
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
            cut = true;
        }
    }
    return out;
}

} // namespace

void TStringList::LoadFromFile(const std::string& FileName, TTextEncoding* Encoding) {
    std::string data, why;
    if (!ReadWholeFile(FileName, data, &why))
        throw EFileError(why);
    TTextEncoding found;
    data = DecodeText(data, found);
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

void TStringList::BeginUpdate() {
    if (updateCount_ == 0)
        Changing();
    ++updateCount_;
}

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
        hasData = ancestor->Count() != Count();
        for (int i = 0; !hasData && i < Count(); ++i)
            hasData = ancestor->Get(i) != Get(i);
    }
    Filer.DefineProperty(
        "Strings", [this](TReader& r) { ReadStrings(r); }, [this](TWriter& w) { WriteStrings(w); },
        hasData);
}

} // namespace platform
