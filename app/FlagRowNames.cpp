/*
 * Fills a flag list in two layers: first the names in the main form's embedded description, then
 * the lines of gem.dat over them.
 */
#include "app/FlagRowNames.h"

#include "app/FlagNamesFile.h"
#include "app/FormResources.h"
#include "platform/forms/FormDescription.h"

#include <QFile>

#include <exception>

void LoadLayoutRowNames(TCheckListStrings& Items) {
    InitFormResources();
    // Cleared before the resource is opened, so a missing description or list leaves no rows, not
    // the caller's old ones.
    Items.Clear();
    QFile layout(QString::fromLatin1(MainFormDescription));
    if (layout.open(QIODevice::ReadOnly)) {
        const platform::TFormObject form =
            platform::ParseFormDescription(layout.readAll().toStdString());
        if (const platform::TFormObject* list = form.FindObject("CheckListBox1"))
            platform::ReadDefinedProperties(Items, *list, "Items");
    }
}

void LoadFlagRowNames(TCheckListStrings& Items) {
    LoadLayoutRowNames(Items);
    // As the window loads them: a file that cannot be read leaves the layout's names.
    try {
        Items.LoadFromFile(FlagNamesFileName());
    } catch (const std::exception&) {
    }
}
