#pragma once
// Installed faces through Qt's font database (fontconfig underneath). A face is named
// "Family" for its regular style and "Family-Style" otherwise ("DejaVu Sans-Bold Oblique");
// that name stands for the font name the face memory and the application tally keep.
#include <optional>
#include <string>
#include <vector>

#include <QFont>

namespace moxel::Faces {

// The installed face of that name at `size` points, or nothing (also without a QGuiApplication).
std::optional<QFont> named(const std::string& name, double size);
// The installed family (case-insensitive name) with the given traits, or nothing.
std::optional<QFont> family(const std::string& family, bool bold, bool italic, double size);
// The face name of a font.
std::string name(const QFont& font);
// The resolved family of a font.
std::string familyName(const QFont& font);
bool isFixedPitch(const QFont& font);
// Two fonts are the same face (the same name).
bool same(const QFont& a, const QFont& b);
// The font has a glyph for every character of the text (line breaks skipped).
bool draws(const QFont& font, const std::string& text);
// The system's text font and its fixed-pitch font at `size` points, as the installed faces
// they resolve to ("DejaVu Sans", not a generic name).
QFont system(double size, bool monospaced = false);
// The installed face a font resolves to, at `size` points.
QFont resolved(const QFont& font, double size);
// The weight on a 0 to 15 scale (5 regular, 6 medium, 8 semibold, 9 bold), from the face's
// fontconfig weight as Qt reports it.
int weightClass(const QFont& font);
bool isItalic(const QFont& font);
// Every installed face at 12 points, read once.
std::vector<QFont> all();

}  // namespace moxel::Faces
