#pragma once
// The platform's string list: an ordered list of 8-bit strings, each with an
// untyped object pointer, with change notices, an update bracket and text
// load and save. Subclasses change how an entry is stored by overriding the
// entry read and write (Get, Put) and the operations that add and remove.
#include "platform/forms/TextEncoding.h"

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class TFiler;

// Root of the streamable non-visual classes.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    // Declares the list properties the object streams itself (see FormDescription.h).
    virtual void DefineProperties(TFiler& /*Filer*/) {}
};

using TNotifyEvent = std::function<void(TPersistent* Sender)>;

// An index outside the list on a write, delete or strict read.
class EStringListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A file that could not be opened, read, created or written. The message
// names the file; callers that show a fixed text ignore it.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text comparison in the user's locale, letter case ignored: <0, 0, >0.
int AnsiCompareText(const std::string& a, const std::string& b);

class TStringList : public TPersistent {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    ~TStringList() override = default;

    int Count() const { return static_cast<int>(items_.size()); }

    // Entry access goes through the virtual Get and Put.
    std::string Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const std::string& S) { Put(Index, S); }
    void* Objects(int Index) const;
    void SetObjects(int Index, void* Object);

    virtual int Add(const std::string& S);
    // Add, then set the object of the new entry.
    virtual int AddObject(const std::string& S, void* Object);
    virtual void Insert(int Index, const std::string& S);
    // Insert, then set the object of the new entry.
    void InsertObject(int Index, const std::string& S, void* Object);
    virtual void Delete(int Index);
    virtual void Clear();
    // Swaps two stored entries as they are, objects included.
    void Exchange(int Index1, int Index2);
    // Reads the entry and its object, deletes it, inserts it again at NewIndex.
    // Throws EStringListError, the list unchanged, when either index is
    // outside the list.
    void Move(int CurIndex, int NewIndex);
    // First entry whose string equals S without regard to case, or -1.
    int IndexOf(const std::string& S) const;
    // Clear, then AddObject of each of the source's strings with its object.
    virtual void Assign(const TStringList& Source);
    // Ascending by AnsiCompareText of the entries' strings.
    virtual void Sort();

    // Every entry's string followed by CR LF.
    std::string Text() const;
    // Clear, then Add of each line. A line ends at CR LF, a lone CR or a lone
    // LF; a NUL ends the text; a last line without a line end counts.
    void SetText(const std::string& Text);

    // Throw EFileError when the file cannot be opened or read; the list is
    // then unchanged. The file may come in any encoding of TextEncoding.h;
    // Encoding, when given, gets the one it was read in. A NUL ends its line
    // (the row keeps the text before it), and a line is cut after
    // MaxLineLength characters, more than any row can show, so a file of one
    // huge line costs no more than a short one.
    void LoadFromFile(const std::string& FileName, TTextEncoding* Encoding = nullptr);
    static constexpr std::size_t MaxLineLength = 1024;
    void LoadFromStream(std::istream& Stream);
    // Whole or not at all: throws EFileError, the file as it was, when it
    // cannot be created or written. Written in Encoding.
    void SaveToFile(const std::string& FileName,
                    TTextEncoding Encoding = TTextEncoding::CodePage) const;
    void SaveToStream(std::ostream& Stream) const;

    // While the bracket is open the change notices are held back: OnChanging
    // fires when it opens, OnChange when the last one closes.
    void BeginUpdate();
    void EndUpdate();

    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

    // Streams "Strings" (see FormDescription.h).
    void DefineProperties(TFiler& Filer) override;

protected:
    // The stored entry. Throws EStringListError for an index outside the list.
    virtual std::string Get(int Index) const;
    virtual void Put(int Index, const std::string& S);
    // Stores S as it stands at Index (0..Count), no notices.
    void InsertItem(int Index, const std::string& S, void* Object);
    void Changing();
    void Changed();
    [[noreturn]] static void IndexError(int Index);

private:
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    std::vector<Item> items_;
    int updateCount_ = 0;

    void ReadStrings(class TReader& Reader);
    void WriteStrings(class TWriter& Writer);
};

} // namespace platform
