/*
 * Registers the embedded form descriptions; Q_INIT_RESOURCE must stay outside any namespace.
 */
#include "app/FormResources.h"

#include <QtGlobal>

void InitFormResources() {
    Q_INIT_RESOURCE(forms);
}
