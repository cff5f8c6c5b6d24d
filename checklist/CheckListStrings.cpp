/*
 * Keeps each list entry as one string of four fields separated by "|" and gives the text and the
 * attributes separate ways in. Text writes are packed and handed to the base list, while attribute
 * writes replace one field of the stored string and raise no event. Attribute reads fall back to a
 * default when a field is absent, empty or not a number. Changes in the number of entries are
 * reported through OnCountChange, replaced texts and sorting through OnItemChange. In a form
 * stream the attributes are three lists matched to the strings by position, so the strings have to
 * be loaded first.
 */
#include "checklist/CheckListStrings.h"

#include "platform/forms/FormDescription.h"

#include <cctype>
#include <charconv>
#include <limits>

using platform::TReader;
using platform::TWriter;

namespace {

// A whole decimal 32-bit integer with an optional sign, or nothing.
bool ParseInt32(const std::string& s, std::int32_t& value) {
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars accepts a minus sign but no plus, so the plus is stepped over here.
    if (*b == '+')
        ++b;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v);
    // Parsing stops at the first foreign character, so "12x" leaves ptr short of e and is refused.
    if (ec != std::errc() || ptr != e)
        return false;
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// The order follows the values of TCheckState: WriteState indexes this table by state and
// ReadState casts the index back.
const char* const kStateNames[] = {"csUnchecked", "csChecked", "csGrayed"};

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must have ended together; "csGray" against "csGrayed" stops at i = 6 with b[6]
    // still 'e', so it is no match.
    return i == a.size() && b[i] == '\0';
}

// Walks S up to the start of field N (fields counted from 1, separated by
// "|"). Field ends as the number of the field reached: below N when S has
// fewer fields, and the result is then the start of its last field.
size_t SeekField(const std::string& S, int N, int& Field) {
    size_t start = 0;
    Field = 1;
    // For "0|radio|1|0" and N = 3, start goes 0, 2, 8 and Field ends as 3.
    while (Field < N) {
        const size_t bar = S.find('|', start);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
        ++Field;
    }
    return start;
}

} // namespace

std::string TCheckListStrings::ExtractField(const std::string& S, int N,
                                            const std::string& Default) {
    int field = 1;
    const size_t start = SeekField(S, N, field);
    if (field != N)
        return Default;
    const size_t bar = S.find('|', start);
    std::string value = S.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // An empty field counts as an absent one, so both give Default.
    return value.empty() ? Default : value;
}

std::string TCheckListStrings::ReplaceField(const std::string& S, const std::string& Value, int N) {
    int field = 1;
    const size_t start = SeekField(S, N, field);
    // Pads with the missing separators: "a" with Value "1" and N = 3 becomes "a||1".
    if (field < N)
        return S + std::string(static_cast<size_t>(N - field), '|') + Value;
    std::string result = S.substr(0, start) + Value;
    const size_t bar = S.find('|', start);
    if (bar != std::string::npos)
        result += S.substr(bar);
    return result;
}

// Text without a bar gets default attributes. Text with a bar is taken as already packed, so "a|b"
// becomes "a|b|1|0", and fields after the fourth are dropped. Packing a packed entry again leaves
// it the same.
std::string TCheckListStrings::PackItem(const std::string& S) {
    if (S.find('|') == std::string::npos)
        return "0|" + S + "|1|0";
    return ExtractField(S, 1, "0") + "|" + ExtractField(S, 2, "") + "|" + ExtractField(S, 3, "1") +
           "|" + ExtractField(S, 4, "0");
}

std::string TCheckListStrings::UnpackText(const std::string& S) {
    return S.find('|') == std::string::npos ? S : ExtractField(S, 2, "");
}

std::string TCheckListStrings::StoredOrEmpty(int Index) const {
    // ExtractField turns the empty string into its default, so outside the list the getters report
    // unchecked, enabled and tag 0.
    if (Index < 0 || Index >= Count())
        return {};
    return TStringList::Get(Index);
}

void TCheckListStrings::ReplaceStoredField(int Index, const std::string& Value, int N) {
    // The base list's own write: no re-packing, no hook.
    TStringList::Put(Index, ReplaceField(TStringList::Get(Index), Value, N));
}

TCheckState TCheckListStrings::State(int Index) const {
    std::int32_t v = 0;
    if (!ParseInt32(ExtractField(StoredOrEmpty(Index), 1, "0"), v))
        return csUnchecked;
    if (v == 1)
        return csChecked;
    if (v == 2)
        return csGrayed;
    return csUnchecked;
}

void TCheckListStrings::SetState(int Index, TCheckState Value) {
    if (Value != csUnchecked && Value != csChecked && Value != csGrayed)
        return;
    ReplaceStoredField(Index, std::to_string(static_cast<int>(Value)), 1);
}

bool TCheckListStrings::ItemEnabled(int Index) const {
    std::int32_t v = 1;
    if (!ParseInt32(ExtractField(StoredOrEmpty(Index), 3, "1"), v))
        return true;
    // A stored 256 has its low 8 bits zero and reads as disabled; 257 reads as enabled.
    return (v & 0xFF) != 0;
}

void TCheckListStrings::SetItemEnabled(int Index, bool Value) {
    ReplaceStoredField(Index, Value ? "1" : "0", 3);
}

std::int32_t TCheckListStrings::ItemTag(int Index) const {
    std::int32_t v = 0;
    if (!ParseInt32(ExtractField(StoredOrEmpty(Index), 4, "0"), v))
        return 0;
    return v;
}

void TCheckListStrings::SetItemTag(int Index, std::int32_t Value) {
    ReplaceStoredField(Index, std::to_string(Value), 4);
}

std::string TCheckListStrings::Get(int Index) const {
    return UnpackText(TStringList::Get(Index));
}

// The entry is rebuilt from S alone: putting "new" over "1|old|0|5" stores "0|new|1|0". Pass a
// packed string to set the attributes along with the text.
void TCheckListStrings::Put(int Index, const std::string& S) {
    TStringList::Put(Index, PackItem(S));
    if (OnItemChange)
        OnItemChange(this, Index);
}

void TCheckListStrings::CountChanged() {
    if (OnCountChange)
        OnCountChange(this);
}

// Appends at the end even while Sorted is set. The base Insert is called by its qualified name so
// that the override does not send a second notice.
int TCheckListStrings::Add(const std::string& S) {
    const int index = Count();
    TStringList::Insert(index, PackItem(S));
    CountChanged();
    return index;
}

int TCheckListStrings::AddObject(const std::string& S, void* Object) {
    // The generic AddObject runs the Add above (one notice), then sets the object.
    const int index = TStringList::AddObject(PackItem(S), Object);
    // This second notice comes once the object is in place.
    CountChanged();
    return index;
}

void TCheckListStrings::Insert(int Index, const std::string& S) {
    TStringList::Insert(Index, PackItem(S));
    CountChanged();
}

void TCheckListStrings::Delete(int Index) {
    TStringList::Delete(Index);
    CountChanged();
}

void TCheckListStrings::Clear() {
    // Taken before clearing, since Count is 0 afterwards; an empty list sends no notice.
    const bool hadEntries = Count() > 0;
    TStringList::Clear();
    if (hadEntries)
        CountChanged();
}

void TCheckListStrings::Sort() {
    if (sorted_ || Count() < 2)
        return;
    BeginUpdate();
    QuickSort(0, Count() - 1);
    EndUpdate();
    if (OnItemChange)
        OnItemChange(this, -1);
}

// Sorts the entries L to R, both of which must exist, by text and ignoring case. The pivot is a
// copy because exchanges can move its entry. Entries with equal texts may change their order.
void TCheckListStrings::QuickSort(int L, int R) {
    const std::string pivot = Get((L + R) / 2);
    int i = L, j = R;
    do {
        while (platform::AnsiCompareText(Get(i), pivot) < 0)
            ++i;
        while (platform::AnsiCompareText(Get(j), pivot) > 0)
            --j;
        // Equality must be included: when i and j meet on one entry, both have to step past it or
        // the loop would never end.
        if (i <= j) {
            Exchange(i, j);
            ++i;
            --j;
        }
    } while (i <= j);
    if (L < j)
        QuickSort(L, j);
    if (i < R)
        QuickSort(i, R);
}

void TCheckListStrings::SetSorted(bool Value) {
    if (Value == sorted_)
        return;
    if (Value)
        Sort();
    // Set only after sorting, because Sort returns at once while the flag is on.
    sorted_ = Value;
}

// Decides whether the attribute lists are written. Without an ancestor any entry is enough; with
// one, a different type, count or text is needed.
bool TCheckListStrings::HasItemData(const platform::TFiler& Filer) const {
    if (Filer.Ancestor() == nullptr)
        return Count() > 0;
    const auto* ancestor = dynamic_cast<const TCheckListStrings*>(Filer.Ancestor());
    if (!ancestor || ancestor->Count() != Count())
        return true;
    for (int i = 0; i < Count(); ++i)
        if (ancestor->Get(i) != Get(i))
            return true;
    return false;
}

void TCheckListStrings::DefineProperties(platform::TFiler& Filer) {
    TStringList::DefineProperties(Filer);
    const bool hasData = HasItemData(Filer);
    Filer.DefineProperty(
        "State", [this](TReader& r) { ReadState(r); }, [this](TWriter& w) { WriteState(w); },
        hasData);
    Filer.DefineProperty(
        "Enabled", [this](TReader& r) { ReadEnabled(r); }, [this](TWriter& w) { WriteEnabled(w); },
        hasData);
    Filer.DefineProperty(
        "Tag", [this](TReader& r) { ReadTag(r); }, [this](TWriter& w) { WriteTag(w); }, hasData);
}

void TCheckListStrings::ReadState(TReader& Reader) {
    Reader.ReadListBegin();
    for (int i = 0; !Reader.EndOfList(); ++i) {
        const std::string name = Reader.ReadString();
        // The name is read before this test, so surplus names are consumed and the loop still
        // reaches the end of the list. An unknown name leaves the entry's state alone.
        if (i >= Count())
            continue;
        for (int s = 0; s < 3; ++s)
            if (EqualsNoCase(name, kStateNames[s]))
                SetState(i, static_cast<TCheckState>(s));
    }
    Reader.ReadListEnd();
}

void TCheckListStrings::WriteState(TWriter& Writer) {
    Writer.WriteListBegin();
    for (int i = 0; i < Count(); ++i)
        Writer.WriteString(kStateNames[State(i)]);
    Writer.WriteListEnd();
}

void TCheckListStrings::ReadEnabled(TReader& Reader) {
    Reader.ReadListBegin();
    for (int i = 0; !Reader.EndOfList(); ++i) {
        const bool enabled = Reader.ReadBoolean();
        if (i < Count())
            SetItemEnabled(i, enabled);
    }
    Reader.ReadListEnd();
}

void TCheckListStrings::WriteEnabled(TWriter& Writer) {
    Writer.WriteListBegin();
    for (int i = 0; i < Count(); ++i)
        Writer.WriteBoolean(ItemEnabled(i));
    Writer.WriteListEnd();
}

void TCheckListStrings::ReadTag(TReader& Reader) {
    Reader.ReadListBegin();
    for (int i = 0; !Reader.EndOfList(); ++i) {
        const std::int64_t tag = Reader.ReadInteger();
        // Checked before narrowing and for surplus tags too: 2147483648 throws, and tags already
        // read stay set.
        if (tag < std::numeric_limits<std::int32_t>::min() ||
            tag > std::numeric_limits<std::int32_t>::max())
            throw platform::EFormError("Tag " + std::to_string(tag) + " is out of range");
        if (i < Count())
            SetItemTag(i, static_cast<std::int32_t>(tag));
    }
    Reader.ReadListEnd();
}

void TCheckListStrings::WriteTag(TWriter& Writer) {
    Writer.WriteListBegin();
    // Writes one number per entry, 0 where none is stored, so that positions still match on
    // reading.
    for (int i = 0; i < Count(); ++i)
        Writer.WriteInteger(ItemTag(i));
    Writer.WriteListEnd();
}
