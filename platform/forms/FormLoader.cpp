#include "platform/forms/FormLoader.h"

#include "platform/forms/Align.h"
#include "platform/forms/Form.h"
#include "platform/os/AnsiText.h"
#include "platform/os/MulDiv.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ComboBox.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/SpeedButton.h"

#include <QFile>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace platform {

namespace {

struct EventEntry {
    std::string event;
    detail::EventSetter setter;
};
struct ListEntry {
    std::string prefix;
    detail::ListAccessor accessor;
    detail::AfterRead after;
};
struct ValueEntry {
    std::string name;
    detail::ValueSetter setter;
};

std::vector<EventEntry>& events() {
    static std::vector<EventEntry> list;
    return list;
}
std::vector<ListEntry>& listProperties() {
    static std::vector<ListEntry> list;
    return list;
}
std::vector<ValueEntry>& valueProperties() {
    static std::vector<ValueEntry> list;
    return list;
}

// The platform's own components and their events.
void registerPlatformComponents() {
    static const bool done = [] {
        RegisterEvent<TForm>("OnCreate", &TForm::OnCreate);
        RegisterEvent<TForm>("OnClose", &TForm::OnClose);
        RegisterEvent<TButton>("OnClick", &TButton::OnClick);
        RegisterEvent<TSpeedButton>("OnClick", &TSpeedButton::OnClick);
        RegisterEvent<TComboBox>("OnChange", &TComboBox::OnChange);
        RegisterEvent<TCustomGrid>("OnClick", &TCustomGrid::OnClick);
        RegisterEvent<TCustomGrid>("OnDblClick", &TCustomGrid::OnDblClick);
        RegisterEvent<TCustomGrid>("OnEnter", &TCustomGrid::OnEnter);
        RegisterEvent<TCustomGrid>("OnExit", &TCustomGrid::OnExit);
        RegisterEvent<TCustomGrid>("OnMouseDown", &TCustomGrid::OnMouseDown);
        RegisterEvent<TCustomGrid>("OnMouseUp", &TCustomGrid::OnMouseUp);
        RegisterEvent<TCustomGrid>("OnMouseMove", &TCustomGrid::OnMouseMove);
        RegisterEvent<TCustomGrid>("OnKeyDown", &TCustomGrid::OnKeyDown);
        RegisterEvent<TCustomGrid>("OnKeyUp", &TCustomGrid::OnKeyUp);
        RegisterEvent<TCustomGrid>("OnKeyPress", &TCustomGrid::OnKeyPress);
        RegisterListProperty<TComboBox>(
            "Items", [](TComboBox& c) -> TPersistent& { return c.Items(); },
            [](TComboBox& c) { c.ItemsChanged(); });
        RegisterListProperty<TMemo>(
            "Lines", [](TMemo& m) -> TPersistent& { return m.LinesBuffer(); },
            [](TMemo& m) { m.LinesRead(); });
        RegisterValueProperty<TSpeedButton>("Glyph.Data", [](TSpeedButton& b, const TFormValue& v) {
            if (v.kind != TFormValue::Kind::Binary || !b.SetGlyphData(v.text))
                throw EFormError("Glyph.Data holds no bitmap");
        });
        return true;
    }();
    (void)done;
}

const char* const TabOrderProperty = "dorvikTabOrder";

bool hasTabOrder(const QWidget* w) {
    return w->property(TabOrderProperty).isValid();
}

// The controls of container that the description gave a tab order, sorted by
// it, each followed by its own such controls: the order in which Tab visits
// them.
void collectTabChain(QWidget* container, std::vector<QWidget*>& chain) {
    std::vector<QWidget*> controls;
    for (QObject* child : container->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && hasTabOrder(w))
            controls.push_back(w);
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return a->property(TabOrderProperty).toInt() < b->property(TabOrderProperty).toInt();
    });
    for (QWidget* w : controls) {
        chain.push_back(w);
        collectTabChain(w, chain);
    }
}

// The form's Tab key follows the description's tab order rather than the
// order of creation.
void applyTabOrder(TForm& form) {
    std::vector<QWidget*> chain;
    collectTabChain(&form, chain);
    form.SetTabOrder(chain);
}

std::string nameOf(const QObject* o) {
    return o->objectName().toStdString();
}

[[noreturn]] void fail(const QObject* component, const std::string& property,
                       const std::string& what) {
    throw EFormError(nameOf(component) + "." + property + ": " + what);
}

bool equalsNoCase(const std::string& a, const char* b) {
    return qstricmp(a.c_str(), b) == 0;
}

QVariant toVariant(const TFormValue& v, const QMetaProperty& property) {
    switch (v.kind) {
    case TFormValue::Kind::Integer:
        return QVariant::fromValue(static_cast<qlonglong>(v.integer));
    case TFormValue::Kind::Float:
        return QVariant(v.real);
    case TFormValue::Kind::String:
        return QVariant(FromAnsi(v.text));
    case TFormValue::Kind::Boolean:
        return QVariant(v.boolean);
    case TFormValue::Kind::Ident:
        if (property.isEnumType()) {
            bool ok = false;
            const int value = property.enumerator().keyToValue(v.text.c_str(), &ok);
            if (ok)
                return QVariant(value);
        }
        return QVariant(FromAnsi(v.text));
    default:
        return {};
    }
}

int integerOf(const QObject* component, const TFormProperty& p) {
    if (p.value.kind != TFormValue::Kind::Integer)
        fail(component, p.name, "an integer is expected");
    return static_cast<int>(p.value.integer);
}

void applyFont(TForm& form, QWidget* widget, const TFormProperty& p) {
    QFont font = widget->font();
    const std::string attr = p.name.substr(5);
    if (equalsNoCase(attr, "Name")) {
        if (p.value.kind != TFormValue::Kind::String)
            fail(widget, p.name, "a string is expected");
        font.setFamily(FontFamilyFor(p.value.text));
    } else if (equalsNoCase(attr, "Height")) {
        // A negative height is the character height in pixels at the form's
        // pixels per inch; points keep the size right on any screen.
        const int h = std::abs(integerOf(widget, p));
        font.setPointSize(std::max(1, MulDiv(h, 72, form.PixelsPerInch())));
    } else if (equalsNoCase(attr, "Size")) {
        font.setPointSize(std::max(1, integerOf(widget, p)));
    } else if (equalsNoCase(attr, "Style")) {
        if (p.value.kind != TFormValue::Kind::Set)
            fail(widget, p.name, "a set is expected");
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        for (const TFormValue& s : p.value.items) {
            if (equalsNoCase(s.text, "fsBold"))
                font.setBold(true);
            else if (equalsNoCase(s.text, "fsItalic"))
                font.setItalic(true);
            else if (equalsNoCase(s.text, "fsUnderline"))
                font.setUnderline(true);
            else if (equalsNoCase(s.text, "fsStrikeOut"))
                font.setStrikeOut(true);
            else
                fail(widget, p.name, "unknown style " + s.text);
        }
    } else if (equalsNoCase(attr, "Charset") || equalsNoCase(attr, "Color")) {
        return; // the system's code page and text colour
    } else {
        fail(widget, p.name, "unknown font property");
    }
    widget->setFont(font);
}

bool applyGeometry(QObject* component, const TFormProperty& p) {
    auto* w = qobject_cast<QWidget*>(component);
    if (!w)
        return false;
    const char* names[] = {"Left", "Top", "Width", "Height"};
    int which = -1;
    for (int i = 0; i < 4; ++i)
        if (equalsNoCase(p.name, names[i]))
            which = i;
    if (which < 0)
        return false;
    const int v = integerOf(component, p);
    // A window is placed by its outer size; window systems without a frame
    // (offscreen, a bare X server) give the client area all of it.
    QRect g = w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
    switch (which) {
    case 0:
        g.moveLeft(v);
        break;
    case 1:
        g.moveTop(v);
        break;
    case 2:
        g.setWidth(v);
        break;
    case 3:
        g.setHeight(v);
        break;
    }
    if (w->isWindow()) {
        w->move(g.topLeft());
        w->resize(g.size());
    } else {
        w->setGeometry(g);
    }
    return true;
}

void bindEvent(TForm& form, QObject* component, const TFormProperty& p) {
    if (p.value.kind != TFormValue::Kind::Ident)
        fail(component, p.name, "a handler name is expected");
    const std::any* handler = form.Handler(p.value.text);
    if (!handler)
        fail(component, p.name, "the form has no handler " + p.value.text);
    bool known = false;
    for (const EventEntry& e : events()) {
        if (!equalsNoCase(e.event, p.name.c_str()))
            continue;
        switch (e.setter(component, *handler)) {
        case detail::BindResult::Bound:
            return;
        case detail::BindResult::WrongType:
            known = true;
            break;
        case detail::BindResult::NotThisClass:
            break;
        }
    }
    fail(component, p.name, known ? p.value.text + " does not fit the event" : "no such event");
}

void applyObject(TForm& form, QObject* component, const TFormObject& block);

void applyProperties(TForm& form, QObject* component, const TFormObject& block) {
    std::set<std::string> listsRead;
    for (const TFormProperty& p : block.properties) {
        const std::size_t dot = p.name.find('.');
        if (dot != std::string::npos) {
            const std::string prefix = p.name.substr(0, dot);
            if (equalsNoCase(prefix, "Font")) {
                auto* w = qobject_cast<QWidget*>(component);
                if (!w)
                    fail(component, p.name, "not a control");
                applyFont(form, w, p);
                continue;
            }
            bool done = false;
            for (const ValueEntry& e : valueProperties())
                if (equalsNoCase(e.name, p.name.c_str()) && e.setter(component, p.value))
                    done = true;
            if (done)
                continue;
            if (listsRead.count(prefix))
                continue; // read with the first of its group
            for (const ListEntry& e : listProperties()) {
                if (!equalsNoCase(e.prefix, prefix.c_str()))
                    continue;
                if (TPersistent* target = e.accessor(component)) {
                    ReadDefinedProperties(*target, block, prefix);
                    e.after(component);
                    done = true;
                    break;
                }
            }
            if (!done)
                fail(component, p.name, "no such property");
            listsRead.insert(prefix);
            continue;
        }
        if (p.name.size() > 2 && p.name[0] == 'O' && p.name[1] == 'n') {
            bindEvent(form, component, p);
            continue;
        }
        if (applyGeometry(component, p))
            continue;
        if (equalsNoCase(p.name, "Align")) {
            auto* w = qobject_cast<QWidget*>(component);
            TAlign align = alNone;
            if (!w || p.value.kind != TFormValue::Kind::Ident ||
                !AlignFromName(p.value.text.c_str(), align))
                fail(component, p.name, "not an alignment");
            SetAlign(w, align);
            continue;
        }
        if (equalsNoCase(p.name, "Visible") || equalsNoCase(p.name, "Enabled")) {
            auto* w = qobject_cast<QWidget*>(component);
            if (!w || p.value.kind != TFormValue::Kind::Boolean)
                fail(component, p.name, "a Boolean is expected");
            if (equalsNoCase(p.name, "Enabled"))
                w->setEnabled(p.value.boolean);
            else if (!w->isWindow())
                w->setVisible(p.value.boolean);
            continue;
        }
        if (equalsNoCase(p.name, "TabOrder")) {
            auto* w = qobject_cast<QWidget*>(component);
            if (!w)
                fail(component, p.name, "not a control");
            w->setProperty(TabOrderProperty, integerOf(component, p));
            continue;
        }
        // The text height is the designer's record of the font.
        if (equalsNoCase(p.name, "TextHeight"))
            continue;
        const QMetaObject* meta = component->metaObject();
        const int index = meta->indexOfProperty(p.name.c_str());
        if (index < 0)
            fail(component, p.name, "no such property");
        const QMetaProperty property = meta->property(index);
        const QVariant value = toVariant(p.value, property);
        if (!value.isValid() || !property.write(component, value))
            fail(component, p.name, "the value does not fit");
    }
}

void applyObject(TForm& form, QObject* component, const TFormObject& block) {
    applyProperties(form, component, block);
    auto* container = qobject_cast<QWidget*>(component);
    for (const TFormObject& child : block.children) {
        QObject* target = form.findChild<QObject*>(QString::fromStdString(child.name));
        if (!target)
            throw EFormError(nameOf(&form) + ": no component " + child.name);
        if (auto* w = qobject_cast<QWidget*>(target);
            w && container && w->parentWidget() != container) {
            w->setParent(container);
            w->setVisible(true);
        }
        applyObject(form, target, child);
    }
}

} // namespace

namespace detail {
void AddEvent(const std::string& event, EventSetter setter) {
    events().push_back({event, std::move(setter)});
}
void AddListProperty(const std::string& prefix, ListAccessor accessor, AfterRead after) {
    listProperties().push_back({prefix, std::move(accessor), std::move(after)});
}
void AddValueProperty(const std::string& name, ValueSetter setter) {
    valueProperties().push_back({name, std::move(setter)});
}
} // namespace detail

void ApplyFormDescription(TForm& form, const TFormObject& description) {
    registerPlatformComponents();
    if (form.objectName().isEmpty())
        form.setObjectName(QString::fromStdString(description.name));
    applyObject(form, &form, description);
    applyTabOrder(form);
}

void LoadFormDescription(TForm& form, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFormError("cannot read " + path.toStdString());
    const QByteArray bytes = file.readAll();
    ApplyFormDescription(form, ParseFormDescription(std::string(
                                   bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QString FontFamilyFor(const std::string& name) {
    const QString wanted = FromAnsi(name);
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace platform
