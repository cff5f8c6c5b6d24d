#include "platform/forms/FormLoader.h"

#include "platform/forms/Align.h"
#include "platform/forms/Event.h"
#include "platform/forms/Form.h"
#include "platform/os/AnsiText.h"
#include "platform/os/MulDiv.h"

#include <QFile>
#include <QFontDatabase>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace platform {

namespace {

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

// The event is the component's Q_PROPERTY of that name; the handler is the
// form's method of the handler's name whose parameters fit the event.
void bindEvent(TForm& form, QObject* component, const TFormProperty& p) {
    if (p.value.kind != TFormValue::Kind::Ident)
        fail(component, p.name, "a handler name is expected");
    const QMetaObject* meta = component->metaObject();
    const int index = meta->indexOfProperty(p.name.c_str());
    const QMetaProperty event = index < 0 ? QMetaProperty() : meta->property(index);
    if (index < 0 || !QMetaType::canConvert(QMetaType::fromType<TFormHandler>(), event.metaType()))
        fail(component, p.name, "no such event");
    // Handlers are declared by the form's classes, never by QWidget or QObject.
    bool named = false;
    const QMetaObject* formMeta = form.metaObject();
    for (int i = TForm::staticMetaObject.methodOffset(); i < formMeta->methodCount(); ++i) {
        const QMetaMethod method = formMeta->method(i);
        if (method.name() != p.value.text.c_str())
            continue;
        named = true;
        QVariant handler = QVariant::fromValue(TFormHandler{&form, method});
        if (handler.convert(event.metaType()) && event.write(component, handler))
            return;
    }
    fail(component, p.name,
         named ? p.value.text + " does not fit the event"
               : "the form has no handler " + p.value.text);
}

// A dotted property's prefix names the component's Q_PROPERTY that returns
// the persistent reading the group ("Items" for "Items.Strings").
TPersistent* persistentOf(QObject* component, const std::string& prefix) {
    const QMetaObject* meta = component->metaObject();
    const int index = meta->indexOfProperty(prefix.c_str());
    if (index < 0 || meta->property(index).metaType() != QMetaType::fromType<TPersistent*>())
        return nullptr;
    return meta->property(index).read(component).value<TPersistent*>();
}

void applyObject(TForm& form, QObject* component, const TFormObject& block,
                 std::vector<QObject*>& applied);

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
            if (listsRead.count(prefix))
                continue; // read with the first of its group
            TPersistent* target = persistentOf(component, prefix);
            if (!target)
                fail(component, p.name, "no such property");
            try {
                ReadDefinedProperties(*target, block, prefix);
            } catch (const EFormError& e) {
                fail(component, prefix, e.what());
            }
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

void applyObject(TForm& form, QObject* component, const TFormObject& block,
                 std::vector<QObject*>& applied) {
    applyProperties(form, component, block);
    applied.push_back(component);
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
        applyObject(form, target, child, applied);
    }
}

// Components finish what the description set (show the items they read) once
// all of it is applied.
void runLoaded(const std::vector<QObject*>& components) {
    for (QObject* component : components) {
        const QMetaObject* meta = component->metaObject();
        const int index = meta->indexOfMethod("Loaded()");
        if (index >= 0)
            meta->method(index).invoke(component, Qt::DirectConnection);
    }
}

} // namespace

void ApplyFormDescription(TForm& form, const TFormObject& description) {
    if (form.objectName().isEmpty())
        form.setObjectName(QString::fromStdString(description.name));
    std::vector<QObject*> applied;
    applyObject(form, &form, description, applied);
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
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace platform
