/*
 * Gives a QToolButton a down state that can stay, and an icon cut from a strip of images. On a
 * click nextCheckState settles the new state before the clicked signal reaches OnClick. Glyph and
 * NumGlyphs may be set in either order, as both setters end in UpdateIcon, which rebuilds the icon
 * from glyph_ through GlyphImage.
 */
#include "platform/widgets/SpeedButton.h"

#include "platform/forms/FormDescription.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/PixelArtIcon.h"

#include <QBitmap>
#include <QIcon>
#include <QKeyEvent>

#include <cstring>

namespace platform {

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TSpeedButton::keyPressEvent(QKeyEvent* event) {
    if (!ClickOnPressKey(*this, event))
        QToolButton::keyPressEvent(event);
}

void TSpeedButton::SetGroupIndex(int value) {
    groupIndex_ = value;
    // Qt clears the checked state when checkability changes, so going to or from group 0 leaves
    // the button up.
    setCheckable(value != 0);
}

// GroupIndex must be set first: while it is 0, a value for Down is dropped and not kept for later.
void TSpeedButton::SetDown(bool value) {
    if (groupIndex_ == 0)
        return; // a plain speed button cannot stay down
    setChecked(value);
}

void TSpeedButton::nextCheckState() {
    if (groupIndex_ == 0)
        return;
    if (isChecked() && !allowAllUp_)
        return; // the group's one down button stays down
    setChecked(!isChecked());
}

void TSpeedButton::checkStateSet() {
    if (isChecked())
        ReleaseOthers();
}

void TSpeedButton::ReleaseOthers() {
    if (!parentWidget())
        return;
    // Only siblings are searched, so equal group numbers under different parents do not affect
    // each other.
    for (auto* other :
         parentWidget()->findChildren<TSpeedButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != this && other->groupIndex_ == groupIndex_ && other->isChecked())
            other->setChecked(false);
    }
}

void TSpeedButton::SetNumGlyphs(int value) {
    // GlyphImage divides by this count, so it must not fall below 1.
    numGlyphs_ = value < 1 ? 1 : value;
    UpdateIcon();
}

void TSpeedButton::SetGlyph(const QImage& image) {
    glyph_ = image;
    UpdateIcon();
}

bool TSpeedButton::SetGlyphData(const std::string& bytes) {
    if (bytes.size() < 4)
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4); // little-endian on every platform we build for
    // Subtracting from the size cannot wrap after the check above, while adding 4 to length could.
    // Of 10 bytes, 6 are left for the bitmap, so a length of 7 is refused; bytes beyond length are
    // ignored.
    if (length > bytes.size() - 4)
        return false;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data() + 4),
                            static_cast<int>(length), "BMP"))
        return false;
    SetGlyph(image);
    return true;
}

void TSpeedButton::TGlyphFiler::DefineProperties(TFiler& Filer) {
    Filer.DefineProperty(
        "Data",
        [this](TReader& Reader) {
            if (!button_.SetGlyphData(Reader.ReadBinary()))
                throw EFormError("Glyph.Data holds no bitmap");
        },
        {}, false);
}

QPixmap TSpeedButton::GlyphImage(int index) const {
    if (glyph_.isNull())
        return {};
    // Whole pixels only: a strip 33 wide with 2 images gives 16 each, and the last column is left
    // out.
    const int w = glyph_.width() / numGlyphs_;
    if (index >= numGlyphs_)
        index = 0;
    QImage part =
        glyph_.copy(index * w, 0, w, glyph_.height()).convertToFormat(QImage::Format_ARGB32);
    // Read from the whole strip, not from part, so that every image uses the same transparent
    // colour. The comparison below masks out alpha.
    const QRgb transparent = glyph_.pixel(0, glyph_.height() - 1);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if ((part.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF))
                part.setPixel(x, y, 0);
    return QPixmap::fromImage(part);
}

void TSpeedButton::UpdateIcon() {
    if (glyph_.isNull()) {
        setIcon(QIcon());
        return;
    }
    // Crisp on a scaled screen too: enlarged by whole pixels, never smoothed.
    QIcon icon;
    const QPixmap normal = GlyphImage(0);
    AddPixelArt(icon, normal, QIcon::Normal);
    AddPixelArt(icon, normal, QIcon::Active);
    // With a single image the disabled look is the normal picture, set explicitly so that Qt does
    // not derive a greyed one.
    AddPixelArt(icon, numGlyphs_ >= 2 ? GlyphImage(1) : normal, QIcon::Disabled);
    setIcon(icon);
    setIconSize(normal.size());
}

} // namespace platform
