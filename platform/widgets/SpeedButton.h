#pragma once
// A speed button. With a group index other than 0 it is a toggle: a click
// flips its down state before OnClick runs (so the handler reads the new
// state), pressing it down releases the other down button of the same group
// and parent, and a down button comes up again on a click only when all-up is
// allowed. Setting Down from code raises no click.
//
// The glyph holds NumGlyphs images of equal width side by side: the first is
// the normal look, the second the disabled look. The colour of its bottom-left
// pixel is transparent.
#include "platform/forms/Event.h"
#include "platform/forms/StringList.h" // TPersistent

#include <QImage>
#include <QToolButton>

namespace platform {

class TSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(platform::TPersistent* Glyph READ GlyphPersistent)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnClick MEMBER OnClick)

public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool Down() const { return isChecked(); }
    void SetDown(bool value);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);

    void SetGlyph(const QImage& image);
    // A bitmap as a form description stores it: a 32-bit length, then the
    // bitmap file. False when the bytes hold no readable image.
    bool SetGlyphData(const std::string& bytes);
    // The image of one look (0 normal, 1 disabled), transparent pixels cleared.
    QPixmap GlyphImage(int index) const;

    TWidgetNotifyEvent OnClick;

    // The key that clicks the button from anywhere in its window, if any; a
    // screen reader names it with the button.
    QString ShortcutText() const { return shortcutText_; }
    void SetShortcutText(const QString& text) { shortcutText_ = text; }

protected:
    void nextCheckState() override;
    // A speed button given the focus presses on Return, as other buttons do.
    void keyPressEvent(QKeyEvent* event) override;
    void checkStateSet() override;

private:
    // The glyph as a form description streams it: "Glyph.Data".
    class TGlyphFiler : public TPersistent {
    public:
        explicit TGlyphFiler(TSpeedButton& button) : button_(button) {}
        void DefineProperties(TFiler& Filer) override;

    private:
        TSpeedButton& button_;
    };
    TPersistent* GlyphPersistent() { return &glyphFiler_; }

    TGlyphFiler glyphFiler_{*this};
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    int numGlyphs_ = 1;
    QImage glyph_;
    QString shortcutText_;

    void UpdateIcon();
    void ReleaseOthers();
};

} // namespace platform
