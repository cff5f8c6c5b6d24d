/*
 * Walks a parsed description tree and sets what it finds on live Qt objects, turning a misfit into
 * an EFormError. ApplyFormDescription takes the handler table once and starts applyObject at the
 * form; applyObject applies a block's own properties, then finds, reparents and descends into its
 * children. applyProperties sends a property down one of several routes: font, streamed group,
 * event, control rule or plain Q_PROPERTY. Two steps wait for the whole tree: the Loaded() calls,
 * and the tab chain, which is built from orders stored on the controls during the walk.
 */
#include "platform/forms/FormLoader.h"

#include "platform/forms/Align.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormHandlers.h"
#include "platform/os/AnsiText.h"
#include "platform/os/MulDiv.h"

#include <QFile>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace platform {

namespace {

// Names a dynamic property that applyTabOrderProperty sets on a control and collectTabChain reads
// back. It carries the order through the walk, as the chain can be built only once the controls
// have their final parents.
const char* const TabOrderProperty = "dorvikTabOrder";

// A dynamic property that was never set reads as an invalid QVariant, which tells a control
// without a TabOrder apart from one with TabOrder = 0.
bool hasTabOrder(const QWidget* w) {
    return w->property(TabOrderProperty).isValid();
}

// The controls of container that the description gave a tab order, sorted by
// it, each followed by its own such controls: the order in which Tab visits
// them.
void collectTabChain(QWidget* container, std::vector<QWidget*>& chain) {
    std::vector<QWidget*> controls;
    // Only direct children are looked at, and the recursion goes only through controls that have
    // an order. A panel without a TabOrder therefore keeps its inner controls out of the chain
    // too.
    for (QObject* child : container->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && hasTabOrder(w))
            controls.push_back(w);
    // The stable sort leaves controls of equal order in the sequence of children().
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return a->property(TabOrderProperty).toInt() < b->property(TabOrderProperty).toInt();
    });
    for (QWidget* w : controls) {
        // Orders are compared only within one parent. With a button of order 0 beside a panel of
        // order 1 that holds edits of order 0 and 1, the chain is button, panel, first edit,
        // second edit.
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

// Builds messages such as "Button1.Caption: no such property". It does not return, so callers use
// it as a guard and go on with the checked pointer or value.
[[noreturn]] void fail(const QObject* component, const std::string& property,
                       const std::string& what) {
    throw EFormError(nameOf(component) + "." + property + ": " + what);
}

bool equalsNoCase(const std::string& a, const char* b) {
    return qstricmp(a.c_str(), b) == 0;
}

// An invalid result means that this kind of value has no plain form; applyProperties then reports
// that the value does not fit.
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
        // A known enum key becomes its number. Any other identifier goes on as text, and the
        // property's write decides whether it is accepted.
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

// Starts from the widget's current font and changes one attribute, so name, size and style add up
// over several calls. Height and Size set the same point size, so the later of the two wins.
void applyFont(TForm& form, QWidget* widget, const TFormProperty& p) {
    QFont font = widget->font();
    // Skips the five characters of "Font.", which the caller has already matched.
    const std::string attr = p.name.substr(5);
    if (equalsNoCase(attr, "Name")) {
        if (p.value.kind != TFormValue::Kind::String)
            fail(widget, p.name, "a string is expected");
        font.setFamily(FontFamilyFor(p.value.text));
    } else if (equalsNoCase(attr, "Height")) {
        // A negative height is the character height in pixels at the form's
        // pixels per inch; points keep the size right on any screen.
        const int h = std::abs(integerOf(widget, p));
        // At 96 pixels per inch a Height of -16 gives 16 * 72 / 96 = 12 points. The lower bound
        // covers a height of 0, since Qt takes only point sizes above zero.
        font.setPointSize(std::max(1, MulDiv(h, 72, form.PixelsPerInch())));
    } else if (equalsNoCase(attr, "Size")) {
        // The sign is not dropped here as it is for Height: a Size below 1 becomes 1 point.
        font.setPointSize(std::max(1, integerOf(widget, p)));
    } else if (equalsNoCase(attr, "Style")) {
        if (p.value.kind != TFormValue::Kind::Set)
            fail(widget, p.name, "a set is expected");
        // The set is the complete style, so what it leaves out must be off: [fsBold] on an italic
        // font gives bold upright text, and an empty set gives plain text.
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

// Left, Top, Width or Height of a control. A window is placed by its outer
// size; window systems without a frame (offscreen, a bare X server) give the
// client area all of it.
bool applyGeometry(QObject* component, const TFormProperty& p, void (QRect::*set)(int)) {
    // One call changes one number. For a control at 0, 0 of 100 by 30, Left = 8 shifts the
    // rectangle to 8, 0 with its size kept, and Width = 75 then keeps the left edge and gives 75
    // by 30.
    auto* w = qobject_cast<QWidget*>(component);
    if (!w)
        return false;
    // For a window pos() and move() count the frame, while geometry() leaves it out. Reading and
    // writing through the matching pair keeps the window from shifting by its frame with each
    // property applied.
    QRect g = w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
    (g.*set)(integerOf(component, p));
    if (w->isWindow()) {
        w->move(g.topLeft());
        w->resize(g.size());
    } else {
        w->setGeometry(g);
    }
    return true;
}

bool applyAlign(QObject* component, const TFormProperty& p) {
    auto* w = qobject_cast<QWidget*>(component);
    TAlign align = alNone;
    if (!w || p.value.kind != TFormValue::Kind::Ident ||
        !AlignFromName(p.value.text.c_str(), align))
        fail(component, p.name, "not an alignment");
    SetAlign(w, align);
    return true;
}

// The returned pointer is never null, since a component that is no control ends in fail just as a
// wrong value does.
QWidget* controlWithBoolean(QObject* component, const TFormProperty& p) {
    auto* w = qobject_cast<QWidget*>(component);
    if (!w || p.value.kind != TFormValue::Kind::Boolean)
        fail(component, p.name, "a Boolean is expected");
    return w;
}

bool applyEnabled(QObject* component, const TFormProperty& p) {
    controlWithBoolean(component, p)->setEnabled(p.value.boolean);
    return true;
}

// A window's Visible is checked but not applied, so loading a description neither shows nor hides
// the form itself.
bool applyVisible(QObject* component, const TFormProperty& p) {
    QWidget* w = controlWithBoolean(component, p);
    if (!w->isWindow())
        w->setVisible(p.value.boolean);
    return true;
}

bool applyTabOrderProperty(QObject* component, const TFormProperty& p) {
    auto* w = qobject_cast<QWidget*>(component);
    if (!w)
        fail(component, p.name, "not a control");
    w->setProperty(TabOrderProperty, integerOf(component, p));
    return true;
}

// The text height is the designer's record of the font.
bool ignore(QObject*, const TFormProperty&) {
    return true;
}

// The properties of every control that are not Q_PROPERTYs of its class.
// A rule that returns false leaves the property to the component's own
// Q_PROPERTY of that name (geometry of a component that is no control).
struct TControlProperty {
    const char* name;
    bool (*apply)(QObject* component, const TFormProperty& p);
};
// These names match in any letter case and are tried before the component's own Q_PROPERTYs. Only
// the four geometry rules can return false; the others handle the property or throw, so a class's
// own Q_PROPERTY named Align is not reached from a description.
constexpr TControlProperty ControlProperties[] = {
    {"Left",
     [](QObject* c, const TFormProperty& p) { return applyGeometry(c, p, &QRect::moveLeft); }},
    {"Top",
     [](QObject* c, const TFormProperty& p) { return applyGeometry(c, p, &QRect::moveTop); }},
    {"Width",
     [](QObject* c, const TFormProperty& p) { return applyGeometry(c, p, &QRect::setWidth); }},
    {"Height",
     [](QObject* c, const TFormProperty& p) { return applyGeometry(c, p, &QRect::setHeight); }},
    {"Align", applyAlign},
    {"Visible", applyVisible},
    {"Enabled", applyEnabled},
    {"TabOrder", applyTabOrderProperty},
    {"TextHeight", ignore},
};

bool applyControlProperty(QObject* component, const TFormProperty& p) {
    for (const TControlProperty& rule : ControlProperties)
        if (equalsNoCase(p.name, rule.name))
            return rule.apply(component, p);
    return false;
}

// The event is the component's Q_PROPERTY of that name; the handler is the
// entry of that name in the form's table, which must be of the event's type.
void bindEvent(const TFormHandlers& handlers, QObject* component, const TFormProperty& p) {
    if (p.value.kind != TFormValue::Kind::Ident)
        fail(component, p.name, "a handler name is expected");
    const QMetaObject* meta = component->metaObject();
    const int index = meta->indexOfProperty(p.name.c_str());
    if (index < 0)
        fail(component, p.name, "no such event");
    const QMetaProperty event = meta->property(index);
    // Handler names must match exactly, letter case included.
    const auto handler = std::find_if(handlers.begin(), handlers.end(), [&](const TFormHandler& h) {
        return h.Name == p.value.text;
    });
    if (handler == handlers.end())
        fail(component, p.name, "the form has no handler " + p.value.text);
    // The types are compared first because a property write may try to convert a value of another
    // type; an event takes only its own type.
    if (handler->Event.metaType() != event.metaType() || !event.write(component, handler->Event))
        fail(component, p.name, p.value.text + " does not fit the event");
}

// A dotted property's prefix names the component's Q_PROPERTY that returns
// the persistent reading the group ("Items" for "Items.Strings").
TPersistent* persistentOf(QObject* component, const std::string& prefix) {
    const QMetaObject* meta = component->metaObject();
    const int index = meta->indexOfProperty(prefix.c_str());
    // The property must be declared as TPersistent* itself; a derived pointer type does not match.
    // The caller reports a null pointer read from the property in the same way as a missing
    // property.
    if (index < 0 || meta->property(index).metaType() != QMetaType::fromType<TPersistent*>())
        return nullptr;
    return meta->property(index).read(component).value<TPersistent*>();
}

// What a description is applied with: the form and its handler table.
struct TLoading {
    TForm& form;
    // Held by value, so all blocks bind against one table and Handlers() is not called again for
    // each component.
    const TFormHandlers handlers;
};

void applyProperties(TLoading& loading, QObject* component, const TFormObject& block) {
    TForm& form = loading.form;
    std::set<std::string> listsRead;
    for (const TFormProperty& p : block.properties) {
        const std::size_t dot = p.name.find('.');
        // Dotted names are sorted out first, because the routes below look up the whole name and
        // would not find them.
        if (dot != std::string::npos) {
            const std::string prefix = p.name.substr(0, dot);
            if (equalsNoCase(prefix, "Font")) {
                auto* w = qobject_cast<QWidget*>(component);
                if (!w)
                    fail(component, p.name, "not a control");
                applyFont(form, w, p);
                continue;
            }
            // The group is read at the place of its first line, so a plain property written
            // between two lines of the group is applied after the whole group.
            if (listsRead.count(prefix))
                continue; // read with the first of its group
            TPersistent* target = persistentOf(component, prefix);
            if (!target)
                fail(component, p.name, "no such property");
            try {
                // The reader's message is thrown again with the component and the group in front,
                // so the error shows where it arose.
                ReadDefinedProperties(*target, block, prefix);
            } catch (const EFormError& e) {
                fail(component, prefix, e.what());
            }
            listsRead.insert(prefix);
            continue;
        }
        // The test minds letter case and takes any longer name that begins with "On", so such a
        // name is treated as an event and never reaches the plain properties.
        if (p.name.size() > 2 && p.name[0] == 'O' && p.name[1] == 'n') {
            bindEvent(loading.handlers, component, p);
            continue;
        }
        if (applyControlProperty(component, p))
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

// A component joins the applied list before its children do, so a container's Loaded() runs before
// those of its inner components.
void applyObject(TLoading& loading, QObject* component, const TFormObject& block,
                 std::vector<QObject*>& applied) {
    TForm& form = loading.form;
    applyProperties(loading, component, block);
    applied.push_back(component);
    auto* container = qobject_cast<QWidget*>(component);
    for (const TFormObject& child : block.children) {
        // The search covers everything below the form, so a component is found whichever parent it
        // was created under. Names have to be unique within the form for the right one to be
        // found.
        QObject* target = form.findChild<QObject*>(QString::fromStdString(child.name));
        if (!target)
            throw EFormError(nameOf(&form) + ": no component " + child.name);
        if (auto* w = qobject_cast<QWidget*>(target);
            w && container && w->parentWidget() != container) {
            // Qt hides a widget when its parent changes, hence the setVisible. Both come before
            // the child's own block is applied, so a Visible = False in that block still has the
            // last word.
            w->setParent(container);
            w->setVisible(true);
        }
        applyObject(loading, target, child, applied);
    }
}

// Components finish what the description set (show the items they read) once
// all of it is applied.
void runLoaded(const std::vector<QObject*>& components) {
    for (QObject* component : components) {
        const QMetaObject* meta = component->metaObject();
        // Only an invokable method without parameters matches, and components that have none are
        // passed over. The direct call finishes before the next component's turn.
        const int index = meta->indexOfMethod("Loaded()");
        if (index >= 0)
            meta->method(index).invoke(component, Qt::DirectConnection);
    }
}

} // namespace

void ApplyFormDescription(TForm& form, const TFormObject& description) {
    // A name the form already has is kept. It is set before anything is applied because error
    // messages use it.
    if (form.objectName().isEmpty())
        form.setObjectName(QString::fromStdString(description.name));
    std::vector<QObject*> applied;
    TLoading loading{form, form.Handlers()};
    // If this throws, the properties set so far stay set, and neither Loaded() nor the tab order
    // is run.
    applyObject(loading, &form, description, applied);
    runLoaded(applied);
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
    // Letter case is ignored in the search, but the name is returned as the description spells it.
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace platform
