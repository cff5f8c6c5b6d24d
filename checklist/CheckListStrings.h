#pragma once
// The item list of the check list control. Each entry is stored packed as
// "state|text|enabled|tag" ("0|radio is present|1|0"): the ordinary string
// access sees the text only, the attributes are read and written through
// State, ItemEnabled and ItemTag. Attribute reads never fail.
#include "checklist/CheckState.h"
#include "platform/forms/StringList.h"

#include <cstdint>
#include <functional>
#include <string>

class TCheckListStrings;

// Index is the changed entry, or -1 for all entries (after a sort).
using TItemChangeEvent = std::function<void(platform::TPersistent* Sender, int Index)>;

class TCheckListStrings : public platform::TStringList {
public:
    TCheckListStrings() = default;

    // Field 1 read as an integer: 1 checked, 2 grayed, anything else
    // unchecked (also for an index outside the list).
    TCheckState State(int Index) const;
    // Stores "0", "1" or "2"; any other value leaves the entry unchanged.
    // Throws platform::EStringListError for an index outside the list.
    void SetState(int Index, TCheckState Value);
    // Field 3: true when its low 8 bits are not all zero; true by default.
    bool ItemEnabled(int Index) const;
    void SetItemEnabled(int Index, bool Value);
    // Field 4; 0 by default.
    std::int32_t ItemTag(int Index) const;
    void SetItemTag(int Index, std::int32_t Value);

    int Add(const std::string& S) override;
    int AddObject(const std::string& S, void* Object) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    // Also calls OnCountChange when entries were removed, so an owner's row
    // count never points past the entries.
    void Clear() override;
    // Ascending by text, attributes travelling with their entries; nothing
    // while Sorted is set. Calls OnItemChange with -1.
    void Sort() override;

    bool Sorted() const { return sorted_; }
    // Switching it on sorts once; while it stays on, Sort does nothing.
    void SetSorted(bool Value);

    // "Strings", then "State", "Enabled" and "Tag".
    void DefineProperties(platform::TFiler& Filer) override;

    platform::TNotifyEvent OnCountChange;
    TItemChangeEvent OnItemChange;

    // Field helpers of the packed form, fields counted from 1.
    static std::string ExtractField(const std::string& S, int N, const std::string& Default);
    static std::string ReplaceField(const std::string& S, const std::string& Value, int N);
    static std::string PackItem(const std::string& S);
    static std::string UnpackText(const std::string& S);

    // The stored packed entry (for tests and diagnostics).
    std::string Packed(int Index) const { return TStringList::Get(Index); }

protected:
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;

private:
    bool sorted_ = false;

    void CountChanged();
    void QuickSort(int L, int R);
    bool HasItemData(const platform::TFiler& Filer) const;
    // The packed entry, or "" when the index is outside the list.
    std::string StoredOrEmpty(int Index) const;
    void ReplaceStoredField(int Index, const std::string& Value, int N);
    void ReadState(platform::TReader& Reader);
    void WriteState(platform::TWriter& Writer);
    void ReadEnabled(platform::TReader& Reader);
    void WriteEnabled(platform::TWriter& Writer);
    void ReadTag(platform::TReader& Reader);
    void WriteTag(platform::TWriter& Writer);
};
