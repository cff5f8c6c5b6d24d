#pragma once
// Form descriptions in text form:
//
//   object Form1: TForm1
//     Left = 314
//     Caption = 'Dorvik'
//     Font.Height = -11
//     object CheckListBox1: TCheckListBox
//       Items.Strings = (
//         'radio is present')
//       Items.State = (
//         'csUnchecked')
//     end
//   end
//
// ParseFormDescription turns such a text into a tree of objects with ordered,
// typed properties; WriteFormDescription writes a tree back. Components that
// stream list properties themselves (a string list's "Strings", the check
// list's "State", "Enabled" and "Tag") declare them in DefineProperties; the
// filer helpers at the end read and write them under a prefix ("Items").
#include "platform/forms/StringList.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A malformed description, or a value of the wrong kind for a property.
class EFormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TFormValue {
    enum class Kind {
        Integer, // 8, -11
        Float,   // 1.5
        String,  // 'Edit...', 'It''s', #13#10, 'a' + 'b'
        Ident,   // alTop, Button1Click, clWindow
        Boolean, // True, False (any letter case)
        Set,     // [akLeft, akTop]: the identifiers in items
        List,    // ( ... ): any values in items
        Binary,  // { 0A1B... }: the bytes in text
    };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::string text; // String: the 8-bit text; Ident: the name; Binary: the bytes
    std::vector<TFormValue> items;

    static TFormValue MakeInteger(std::int64_t v);
    static TFormValue MakeString(std::string s);
    static TFormValue MakeIdent(std::string s);
    static TFormValue MakeBoolean(bool b);
    static TFormValue MakeList(std::vector<TFormValue> items = {});

    bool operator==(const TFormValue&) const = default;
};

struct TFormProperty {
    std::string name; // dotted: "Font.Name", "Items.Strings"
    TFormValue value;
    bool operator==(const TFormProperty&) const = default;
};

struct TFormObject {
    std::string name;                      // may be empty
    std::string className;                 // "TCheckListBox"
    bool inherited = false;                // "inherited" instead of "object"
    std::vector<TFormProperty> properties; // in the order written
    std::vector<TFormObject> children;     // in the order written

    // The property of that name (letter case ignored), or nullptr.
    const TFormProperty* FindProperty(const std::string& name) const;
    // The object of that name in this subtree (this one included), or nullptr.
    const TFormObject* FindObject(const std::string& name) const;
    bool operator==(const TFormObject&) const = default;
};

// Parses one top-level object block. Throws EFormError with the line number
// of the fault.
TFormObject ParseFormDescription(const std::string& text);

// Writes the object in the text form that ParseFormDescription reads, two
// blanks of indent per level, lines ended by CR LF.
std::string WriteFormDescription(const TFormObject& object);

// ---- Streaming of list properties that a component defines itself ----

// Reads the elements of one list property in order.
class TReader {
public:
    explicit TReader(const TFormValue& value);
    void ReadListBegin(); // throws EFormError unless the value is a list
    bool EndOfList() const;
    void ReadListEnd();
    // String or identifier element as text.
    std::string ReadString();
    // True only for the true value; any other element reads as False.
    bool ReadBoolean();
    // Integer element; throws EFormError for any other kind.
    std::int64_t ReadInteger();
    // Skips one element of any kind.
    void SkipValue();
    // The bytes of a binary value ({ 0A1B... }), read whole rather than as a
    // list; throws EFormError for any other kind.
    std::string ReadBinary() const;

private:
    const TFormValue& value_;
    size_t next_ = 0;
    bool inList_ = false;
    const TFormValue& NextElement();
};

// Builds the value of one list property.
class TWriter {
public:
    void WriteListBegin();
    void WriteListEnd();
    void WriteString(const std::string& s);
    void WriteBoolean(bool b);
    // Integers are written in the smallest encoding that holds them; in text
    // form that is simply the decimal number.
    void WriteInteger(std::int64_t v);
    void WriteIdent(const std::string& s);
    const TFormValue& Value() const { return value_; }

private:
    TFormValue value_ = TFormValue::MakeList();
};

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;

// What DefineProperties talks to. When writing, Ancestor is the matching
// component of the ancestor form, or nullptr when the form has none.
class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    const TPersistent* Ancestor() const { return ancestor_; }

protected:
    const TPersistent* ancestor_ = nullptr;
};

// Reads every property that Component defines from the object block's
// properties named Prefix + "." + name ("Items.Strings"), in the order the
// component defines them. Properties the block does not hold are left alone.
void ReadDefinedProperties(TPersistent& Component, const TFormObject& Object,
                           const std::string& Prefix);

// Appends Prefix + "." + name for every property that Component defines and
// whose HasData is true, judged against Ancestor (nullptr: no ancestor form).
void WriteDefinedProperties(TPersistent& Component, const TPersistent* Ancestor,
                            std::vector<TFormProperty>& Properties, const std::string& Prefix);

} // namespace platform
