#pragma once
// The font the windows are laid out for: Tahoma 8 pt. Systems without a
// Tahoma of their own get the one Debian's fonts-wine ships, which fontconfig
// does not index; without either the program keeps the system font.

namespace platform {

// Registers the fonts-wine Tahoma where the system has none, then makes
// Tahoma 8 pt the application font.
// Returns whether it is; call after the QApplication exists.
bool InstallApplicationFont();

}  // namespace platform
