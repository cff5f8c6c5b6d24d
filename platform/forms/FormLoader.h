#pragma once
// Applies a form description to a form and its components, found by name:
// geometry, Align, captions, fonts, published properties (Q_PROPERTY, so a
// property with a write accessor goes through it) in the order written, the
// list properties that a component streams itself ("Items.Strings",
// "Items.State", ...), the bindings of events to the entries of the form's
// handler table, and the tab order (TabOrder within each parent, a parent's
// controls right after it). Nested object blocks make the inner controls
// children of the outer.
//
// Components and their properties are found by name through Qt's
// meta-object system: plain properties and events are the component's
// Q_PROPERTYs (the properties every control has are set by a table of their
// own), the handlers are the entries of the form's Handlers() table, a dotted
// property ("Items.Strings", "Glyph.Data") is read by the TPersistent that
// the component's Q_PROPERTY of that prefix returns (its DefineProperties),
// and once the whole description is applied each component that has a
// Q_INVOKABLE Loaded() runs it. A name that is not there, or a handler whose
// parameters differ from its event's, is reported at load.
#include "platform/forms/FormDescription.h"

#include <QString>

#include <string>

namespace platform {

class TForm;

// Applies the description to the form. Throws EFormError naming the component
// and property that do not fit.
void ApplyFormDescription(TForm& form, const TFormObject& description);

// Reads the text form from a file or Qt resource path, parses and applies it.
void LoadFormDescription(TForm& form, const QString& path);

// The font family for a name in a description: the name when the system has
// that font, else the system's sans serif.
QString FontFamilyFor(const std::string& name);

} // namespace platform
