/*
 * Fills icons with copies of a picture enlarged by whole factors up to kLargestFactor.
 */
#include "platform/widgets/PixelArtIcon.h"

namespace platform {

namespace {
constexpr int kLargestFactor = 4;

QPixmap Enlarged(const QPixmap& picture, int factor) {
    // The fast transformation repeats pixels and blends none, which keeps the blocks sharp.
    return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
} // namespace

void AddPixelArt(QIcon& icon, const QPixmap& picture, QIcon::Mode mode, QIcon::State state) {
    if (picture.isNull())
        return;
    icon.addPixmap(picture, mode, state);
    for (int factor = 2; factor <= kLargestFactor; ++factor) {
        QPixmap big = Enlarged(picture, factor);
        // At factor 3 a 16 x 16 picture has 48 pixels a side but still counts as 16 logical ones.
        big.setDevicePixelRatio(factor);
        icon.addPixmap(big, mode, state);
    }
}

QIcon PixelArtIcon(const QPixmap& picture) {
    QIcon icon;
    AddPixelArt(icon, picture, QIcon::Normal);
    return icon;
}

QIcon PixelArtWindowIcon(const QPixmap& picture) {
    QIcon icon;
    if (picture.isNull())
        return icon;
    for (int factor = 1; factor <= kLargestFactor; ++factor)
        icon.addPixmap(Enlarged(picture, factor));
    return icon;
}

} // namespace platform
