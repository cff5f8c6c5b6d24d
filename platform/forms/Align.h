#pragma once
// Alignment of a control inside its parent: alTop and alBottom controls keep
// their height and take the parent's full width, stacked from the edge in the
// order the parent holds them; alLeft and alRight likewise keep their width;
// an alClient control fills what is left. The parent re-aligns whenever it is
// resized.
class QWidget;

namespace platform {

enum TAlign { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);

// Places every aligned child of parent.
void AlignControls(QWidget* parent);

// The identifier as it stands in a form description ("alTop"); false when unknown.
bool AlignFromName(const char* name, TAlign& align);

} // namespace platform
