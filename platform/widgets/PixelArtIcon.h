#pragma once
// An icon from a small picture drawn pixel by pixel (a glyph): on a scaled
// screen Qt would smooth it into a blur, so the icon carries copies enlarged
// by whole pixels, which stay crisp.
#include <QIcon>
#include <QPixmap>

namespace platform {

// The picture at its own size and at 2, 3 and 4 times that size with the
// matching device pixel ratio, each pixel a square block.
QIcon PixelArtIcon(const QPixmap& picture);
// The same for an icon of several modes, added to icon: one mode and state.
void AddPixelArt(QIcon& icon, const QPixmap& picture, QIcon::Mode mode,
                 QIcon::State state = QIcon::Off);
// Copies as window icons: the picture at 1 to 4 times its size as sizes of
// their own, since a title bar asks for a size in device pixels.
QIcon PixelArtWindowIcon(const QPixmap& picture);

} // namespace platform
