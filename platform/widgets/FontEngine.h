#pragma once
// The font engine of the window system, chosen before the application object
// exists. Under wine, Qt's GDI font engine draws no text in line edits (the
// port chooser, the viewer's filter box) and greys that of buttons; there Qt's
// FreeType engine is taken, which draws both. On Windows itself and on other
// systems nothing changes, nor where the user set QT_QPA_PLATFORM.
namespace platform {

void ChooseFontEngine();

} // namespace platform
