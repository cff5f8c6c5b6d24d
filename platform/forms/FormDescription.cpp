#include "platform/forms/FormDescription.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace platform {

namespace {

// Keywords, property names and object names are compared with this, so "END" closes an object and
// "caption" finds "Caption". The casts to unsigned char matter: std::tolower is undefined for the
// negative values a signed char gives bytes above 127.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Reads the text form by hand: the grammar is small and line numbers in the
// errors matter more than generality.
class Parser {
public:
    // Keeps a reference to the text, so the text must outlive the parser.
    explicit Parser(const std::string& text) : s_(text) {}

    // Accepts exactly one top-level object, with blanks allowed around it; anything else after its
    // "end" is an error rather than being dropped silently.
    TFormObject ParseRoot() {
        SkipBlanks();
        TFormObject root = ParseObject();
        SkipBlanks();
        if (pos_ < s_.size())
            Fail("Text after the last \"end\"");
        return root;
    }

private:
    // Objects and lists inside each other: no form nests more than a few
    // deep, and a text nested deeper is refused before the recursion could
    // overflow the stack.
    static constexpr int MaxNesting = 100;

    const std::string& s_;
    size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;

    class Nested {
    public:
        explicit Nested(Parser& p) : p_(p) {
            if (++p_.depth_ > MaxNesting)
                p_.Fail("Nested more than " + std::to_string(MaxNesting) + " deep");
        }
        ~Nested() { --p_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& p_;
    };

    // Reports the line where the parser stands, which can be past the faulty one: for "Left" with
    // no "=", blanks are skipped first, so the line of the next token is named. Being noreturn, it
    // lets value-returning methods end with a call to it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EFormError("Line " + std::to_string(line_) + ": " + what);
    }

    void SkipBlanks() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Yields a NUL at the end of the text, which matches no token, so callers can compare the
    // result without a bounds check of their own.
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }

    void Expect(char c) {
        SkipBlanks();
        if (Peek() != c)
            Fail(std::string("\"") + c + "\" expected");
        ++pos_;
    }

    // Skips leading blanks but stops right after the last identifier character, so the caller sees
    // whether a "." follows directly.
    std::string Ident() {
        SkipBlanks();
        if (!IsIdentStart(Peek()))
            Fail("Identifier expected");
        const size_t start = pos_;
        while (!AtEnd() && IsIdentChar(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Dotted property name: Font.Name, Items.Strings.
    std::string DottedName() {
        std::string name = Ident();
        while (Peek() == '.') {
            ++pos_;
            name += '.';
            name += Ident();
        }
        return name;
    }

    // The next word without consuming it.
    std::string PeekWord() {
        // Blanks are consumed here although the word is not. ParseObject relies on that when it
        // steps over "end" by adding the word's length to pos_.
        SkipBlanks();
        size_t p = pos_;
        while (p < s_.size() && IsIdentChar(s_[p]))
            ++p;
        return s_.substr(pos_, p - pos_);
    }

    TFormObject ParseObject() {
        const Nested nested(*this);
        const std::string keyword = Ident();
        TFormObject obj;
        if (EqualsNoCase(keyword, "inherited"))
            obj.inherited = true;
        else if (!EqualsNoCase(keyword, "object") && !EqualsNoCase(keyword, "inline"))
            Fail("\"object\" expected");
        std::string first = Ident();
        SkipBlanks();
        if (Peek() == ':') {
            ++pos_;
            obj.name = first;
            obj.className = Ident();
        } else {
            obj.className = first;
        }
        SkipBlanks();
        if (Peek() == '[') { // creation order index of inherited forms
            ++pos_;
            Number();
            Expect(']');
        }
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail("\"end\" expected");
            const std::string word = PeekWord();
            if (EqualsNoCase(word, "end")) {
                pos_ += word.size();
                return obj;
            }
            if (EqualsNoCase(word, "object") || EqualsNoCase(word, "inherited") ||
                EqualsNoCase(word, "inline")) {
                obj.children.push_back(ParseObject());
                continue;
            }
            TFormProperty prop;
            prop.name = DottedName();
            Expect('=');
            prop.value = Value();
            obj.properties.push_back(std::move(prop));
        }
    }

    // Finds the extent of the number first and converts it afterwards. A ".", "e" or "E" makes it
    // a Float; otherwise it stays an Integer, which is the default kind of TFormValue.
    TFormValue Number() {
        SkipBlanks();
        const size_t start = pos_;
        if (Peek() == '-' || Peek() == '+')
            ++pos_;
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
            Fail("Number expected");
        bool real = false;
        while (!AtEnd() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                            s_[pos_] == 'e' || s_[pos_] == 'E')) {
            if (!std::isdigit(static_cast<unsigned char>(s_[pos_])))
                real = true;
            // A sign belongs to the number only directly after the exponent letter. In "1e-5" this
            // step passes the "e" and the one below passes the "-"; the digits then continue as
            // usual.
            if ((s_[pos_] == 'e' || s_[pos_] == 'E') && pos_ + 1 < s_.size() &&
                (s_[pos_ + 1] == '-' || s_[pos_ + 1] == '+'))
                ++pos_;
            ++pos_;
        }
        const std::string text = s_.substr(start, pos_ - start);
        TFormValue v;
        if (real) {
            v.kind = TFormValue::Kind::Float;
            size_t used = 0;
            try {
                v.real = std::stod(text, &used);
            } catch (...) {
                used = 0;
            }
            if (used != text.size()) // "1.2.3", "1e": not a number as a whole
                Fail("Invalid number \"" + text + "\"");
            return v;
        }
        // std::from_chars takes a leading "-" but not a "+", so the plus is stepped over. A value
        // too large for 64 bits comes back as an error code and is rejected below.
        const char* b = text.data() + (text[0] == '+' ? 1 : 0);
        auto [ptr, ec] = std::from_chars(b, text.data() + text.size(), v.integer);
        if (ec != std::errc() || ptr != text.data() + text.size())
            Fail("Invalid number \"" + text + "\"");
        return v;
    }

    // 'quoted' and #nn pieces, joined directly or with "+" across lines.
    std::string StringValue() {
        std::string out;
        for (;;) {
            SkipBlanks();
            if (Peek() == '\'') {
                ++pos_;
                for (;;) {
                    if (AtEnd() || s_[pos_] == '\n' || s_[pos_] == '\r')
                        Fail("Unterminated string");
                    if (s_[pos_] == '\'') {
                        // Two quotes in a row stand for one quote inside the string, so 'It''s'
                        // yields It's; a single one ends the piece.
                        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                            out += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    out += s_[pos_++];
                }
            } else if (Peek() == '#') {
                ++pos_;
                const size_t start = pos_;
                while (!AtEnd() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
                // Starting at -1 covers overflow: std::from_chars leaves code unchanged when the
                // digits do not fit an int, so the range check rejects them along with codes above
                // 255.
                int code = -1;
                std::from_chars(s_.data() + start, s_.data() + pos_, code);
                if (pos_ == start || code < 0 || code > 255)
                    Fail("Invalid character code");
                out += static_cast<char>(code);
            } else {
                break;
            }
            // Adjacent pieces join directly; a "+" joins the next line's.
            if (Peek() == '\'' || Peek() == '#')
                continue;
            // Looking for a "+" may cross line ends. When there is none, the line count must go
            // back together with the position, or the next SkipBlanks would count the same
            // newlines twice.
            const size_t save = pos_;
            const int saveLine = line_;
            SkipBlanks();
            if (Peek() != '+') {
                pos_ = save;
                line_ = saveLine;
                break;
            }
            ++pos_;
            SkipBlanks();
            if (Peek() != '\'' && Peek() != '#')
                Fail("String expected after \"+\"");
        }
        return out;
    }

    TFormValue Value() {
        SkipBlanks();
        const char c = Peek();
        if (c == '\'' || c == '#')
            return TFormValue::MakeString(StringValue());
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c)))
            return Number();
        if (c == '(') {
            const Nested nested(*this);
            ++pos_;
            TFormValue list = TFormValue::MakeList();
            for (;;) {
                SkipBlanks();
                if (AtEnd())
                    Fail("\")\" expected");
                if (Peek() == ')') {
                    ++pos_;
                    return list;
                }
                list.items.push_back(Value());
            }
        }
        if (c == '[') {
            ++pos_;
            TFormValue set;
            set.kind = TFormValue::Kind::Set;
            SkipBlanks();
            if (Peek() == ']') {
                ++pos_;
                return set;
            }
            for (;;) {
                set.items.push_back(TFormValue::MakeIdent(Ident()));
                SkipBlanks();
                if (Peek() == ']') {
                    ++pos_;
                    return set;
                }
                Expect(',');
            }
        }
        if (c == '{') {
            ++pos_;
            TFormValue bin;
            bin.kind = TFormValue::Kind::Binary;
            int high = -1;
            for (;;) {
                SkipBlanks();
                if (AtEnd())
                    Fail("\"}\" expected");
                const char h = s_[pos_++];
                if (h == '}')
                    break;
                if (!std::isxdigit(static_cast<unsigned char>(h)))
                    Fail("Hex digit expected");
                const int nibble = std::isdigit(static_cast<unsigned char>(h))
                                       ? h - '0'
                                       : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10;
                if (high < 0) {
                    high = nibble;
                } else {
                    bin.text += static_cast<char>(high * 16 + nibble);
                    high = -1;
                }
            }
            if (high >= 0)
                Fail("Odd number of hex digits");
            return bin;
        }
        if (IsIdentStart(c)) {
            const std::string name = DottedName();
            if (EqualsNoCase(name, "True"))
                return TFormValue::MakeBoolean(true);
            if (EqualsNoCase(name, "False"))
                return TFormValue::MakeBoolean(false);
            return TFormValue::MakeIdent(name);
        }
        if (c == '<')
            Fail("Collections are not supported");
        Fail("Value expected");
    }
};

// ---- Writer ----

bool IsPrintable(unsigned char c) {
    // Bytes from 0x80 up count as printable, so 8-bit text stays readable inside quotes; control
    // characters and 0x7F are written as #nn.
    return c >= 0x20 && c != 0x7F;
}

// Switches between quoted runs and #nn codes without any "+", as the parser joins adjacent pieces.
// A CR LF between a and b becomes 'a'#13#10'b', and a quote in the text is doubled.
std::string QuoteString(const std::string& s) {
    if (s.empty())
        return "''";
    std::string out;
    bool inQuote = false;
    for (unsigned char c : s) {
        if (IsPrintable(c)) {
            if (!inQuote) {
                out += '\'';
                inQuote = true;
            }
            if (c == '\'')
                out += '\'';
            out += static_cast<char>(c);
        } else {
            if (inQuote) {
                out += '\'';
                inQuote = false;
            }
            out += '#';
            out += std::to_string(c);
        }
    }
    if (inQuote)
        out += '\'';
    return out;
}

// Seventeen significant digits are enough to restore the same finite double. A whole value such as
// 2 prints as "2", so ".0" is added; otherwise it would be read back as an Integer.
std::string FormatFloat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s = buf;
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

// The indent is that of the line on which the value starts; continuation lines of lists and binary
// data go two blanks deeper. The caller ends the last line.
void WriteValue(std::string& out, const TFormValue& v, const std::string& indent) {
    using K = TFormValue::Kind;
    switch (v.kind) {
    case K::Integer:
        out += std::to_string(v.integer);
        break;
    case K::Float:
        out += FormatFloat(v.real);
        break;
    case K::String:
        out += QuoteString(v.text);
        break;
    case K::Ident:
        out += v.text;
        break;
    case K::Boolean:
        out += v.boolean ? "True" : "False";
        break;
    case K::Set:
        out += '[';
        for (size_t i = 0; i < v.items.size(); ++i) {
            if (i)
                out += ", ";
            out += v.items[i].text;
        }
        out += ']';
        break;
    case K::List:
        out += '(';
        for (const TFormValue& item : v.items) {
            out += "\r\n" + indent + "  ";
            WriteValue(out, item, indent + "  ");
        }
        out += ')';
        break;
    case K::Binary: {
        static const char hex[] = "0123456789ABCDEF";
        out += '{';
        for (size_t i = 0; i < v.text.size(); ++i) {
            // Starts a new line every 32 bytes, that is, after 64 hex digits. Empty data gives
            // "{}".
            if (i % 32 == 0)
                out += "\r\n" + indent + "  ";
            // The byte must be unsigned: a negative char shifted right would index outside the
            // digit table.
            const auto b = static_cast<unsigned char>(v.text[i]);
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += '}';
        break;
    }
    }
}

void WriteObject(std::string& out, const TFormObject& obj, const std::string& indent) {
    out += indent + (obj.inherited ? "inherited " : "object ");
    if (!obj.name.empty())
        out += obj.name + ": ";
    out += obj.className + "\r\n";
    const std::string inner = indent + "  ";
    for (const TFormProperty& p : obj.properties) {
        out += inner + p.name + " = ";
        WriteValue(out, p.value, inner);
        out += "\r\n";
    }
    // Children follow all properties, whatever their order was in the parsed text.
    for (const TFormObject& child : obj.children)
        WriteObject(out, child, inner);
    out += indent + "end\r\n";
}

// ---- Filers over an object block ----

class PropertyReader : public TFiler {
public:
    // Keeps references to the object and the prefix, so it must not outlive the call that creates
    // it.
    PropertyReader(const TFormObject& obj, const std::string& prefix)
        : obj_(obj), prefix_(prefix) {}
    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&,
                        bool) override {
        // The component drives the lookup, so properties in the block that it does not define are
        // passed over without an error.
        const TFormProperty* p = obj_.FindProperty(prefix_.empty() ? Name : prefix_ + "." + Name);
        if (!p || !ReadData)
            return;
        TReader reader(p->value);
        ReadData(reader);
    }

private:
    const TFormObject& obj_;
    const std::string& prefix_;
};

class PropertyWriter : public TFiler {
public:
    PropertyWriter(const TPersistent* ancestor, std::vector<TFormProperty>& props,
                   const std::string& prefix)
        : props_(props), prefix_(prefix) {
        // Set before DefineProperties runs, since the component may consult Ancestor() to work out
        // HasData.
        ancestor_ = ancestor;
    }
    void DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData,
                        bool HasData) override {
        if (!HasData || !WriteData)
            return;
        // A fresh writer for each property keeps elements of one list from running into the next.
        // If WriteData writes nothing, the result is an empty list.
        TWriter writer;
        WriteData(writer);
        props_.push_back({prefix_.empty() ? Name : prefix_ + "." + Name, writer.Value()});
    }

private:
    std::vector<TFormProperty>& props_;
    const std::string& prefix_;
};

} // namespace

TFormValue TFormValue::MakeInteger(std::int64_t v) {
    TFormValue r;
    r.kind = Kind::Integer;
    r.integer = v;
    return r;
}
TFormValue TFormValue::MakeString(std::string s) {
    TFormValue r;
    r.kind = Kind::String;
    r.text = std::move(s);
    return r;
}
TFormValue TFormValue::MakeIdent(std::string s) {
    TFormValue r;
    r.kind = Kind::Ident;
    r.text = std::move(s);
    return r;
}
TFormValue TFormValue::MakeBoolean(bool b) {
    TFormValue r;
    r.kind = Kind::Boolean;
    r.boolean = b;
    return r;
}
TFormValue TFormValue::MakeList(std::vector<TFormValue> items) {
    TFormValue r;
    r.kind = Kind::List;
    r.items = std::move(items);
    return r;
}

// With duplicate names the first one written wins. The pointer refers into the properties vector
// and is invalid once that vector is changed.
const TFormProperty* TFormObject::FindProperty(const std::string& n) const {
    for (const TFormProperty& p : properties)
        if (EqualsNoCase(p.name, n))
            return &p;
    return nullptr;
}

// Searches depth first, an object before its children, so of several equal names the earliest in
// text order is found. An empty name matches the first unnamed object.
const TFormObject* TFormObject::FindObject(const std::string& n) const {
    if (EqualsNoCase(name, n))
        return this;
    for (const TFormObject& child : children)
        if (const TFormObject* found = child.FindObject(n))
            return found;
    return nullptr;
}

TFormObject ParseFormDescription(const std::string& text) {
    return Parser(text).ParseRoot();
}

std::string WriteFormDescription(const TFormObject& object) {
    std::string out;
    WriteObject(out, object, "");
    return out;
}

// Only a reference is kept; the value must stay alive and unmoved while the reader is used.
TReader::TReader(const TFormValue& value) : value_(value) {}

// Also rewinds, so calling it again reads the same list from its first element.
void TReader::ReadListBegin() {
    if (value_.kind != TFormValue::Kind::List)
        throw EFormError("List expected");
    inList_ = true;
    next_ = 0;
}

bool TReader::EndOfList() const {
    // Outside ReadListBegin and ReadListEnd this reports the end, which makes NextElement throw if
    // an element is asked for before the list was opened.
    return !inList_ || next_ >= value_.items.size();
}

// Elements left unread are an error, so a component that wants to ignore some must call SkipValue
// for them.
void TReader::ReadListEnd() {
    if (!EndOfList())
        throw EFormError("End of list expected");
    inList_ = false;
}

// The single place where the position advances. The element is consumed before its kind is
// checked, so a read that throws for a wrong kind has still moved past it.
const TFormValue& TReader::NextElement() {
    if (EndOfList())
        throw EFormError("Read beyond the end of the list");
    return value_.items[next_++];
}

std::string TReader::ReadString() {
    const TFormValue& v = NextElement();
    // Identifiers are accepted too, so an element written as csUnchecked reads the same as
    // 'csUnchecked'.
    if (v.kind != TFormValue::Kind::String && v.kind != TFormValue::Kind::Ident)
        throw EFormError("String expected");
    return v.text;
}

bool TReader::ReadBoolean() {
    const TFormValue& v = NextElement();
    return v.kind == TFormValue::Kind::Boolean && v.boolean;
}

std::int64_t TReader::ReadInteger() {
    const TFormValue& v = NextElement();
    if (v.kind != TFormValue::Kind::Integer)
        throw EFormError("Integer expected");
    return v.integer;
}

// A nested list counts as one element and is skipped whole.
void TReader::SkipValue() {
    NextElement();
}

std::string TReader::ReadBinary() const {
    if (value_.kind != TFormValue::Kind::Binary)
        throw EFormError("Binary data expected");
    return value_.text;
}

// Starts over with an empty list, dropping any elements written before.
void TWriter::WriteListBegin() {
    value_ = TFormValue::MakeList();
}
// Nothing is left to close: the value is a complete list after every write. The call mirrors
// ReadListEnd.
void TWriter::WriteListEnd() {}
void TWriter::WriteString(const std::string& s) {
    value_.items.push_back(TFormValue::MakeString(s));
}
void TWriter::WriteBoolean(bool b) {
    value_.items.push_back(TFormValue::MakeBoolean(b));
}
void TWriter::WriteInteger(std::int64_t v) {
    value_.items.push_back(TFormValue::MakeInteger(v));
}
void TWriter::WriteIdent(const std::string& s) {
    value_.items.push_back(TFormValue::MakeIdent(s));
}

// The filer lives only for this call, so the component must not keep a reference to it after
// DefineProperties returns.
void ReadDefinedProperties(TPersistent& Component, const TFormObject& Object,
                           const std::string& Prefix) {
    PropertyReader reader(Object, Prefix);
    Component.DefineProperties(reader);
}

// New entries go after those already in Properties, with no check for a name that is present
// already.
void WriteDefinedProperties(TPersistent& Component, const TPersistent* Ancestor,
                            std::vector<TFormProperty>& Properties, const std::string& Prefix) {
    PropertyWriter writer(Ancestor, Properties, Prefix);
    Component.DefineProperties(writer);
}

} // namespace platform
