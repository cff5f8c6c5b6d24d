#pragma once
// The form descriptions, built into the session library as resources: the
// window lays itself out from them, and a program without a window takes the
// layout's flag names from the main form's.
inline constexpr const char* MainFormDescription = ":/app/Unit1.dfm";
inline constexpr const char* NamesEditorDescription = ":/app/Unit2.dfm";

// A static library's resources are pulled in by name: called before the first use.
void InitFormResources();
