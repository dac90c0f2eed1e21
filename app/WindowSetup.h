// What the window program settles before its window exists: the language of Qt's own
// dialogs and where its files are kept. Kept apart from main() so tests start the window
// exactly as an installed program does.
#pragma once

#include "platform/DataFolder.h"
#include "ui/MainForm.h"

#include <QLocale>
#include <QString>

#include <filesystem>

class QCoreApplication;

namespace app {

// The window is Chinese whatever the system's language, so Qt's standard dialogs and
// buttons are too: the system's Chinese variant when it has one (zh_TW stays traditional),
// else simplified Chinese. Dates in those dialogs keep following the system's locale.
// Looks in translations/ beside the program (a portable copy), then in Qt's own folder.
// Returns the language loaded, or an invalid (C) locale when none was found.
QLocale InstallQtTranslations(QCoreApplication& app, const QString& programDir);

// The window's folders from the lookup order; a problem with the user's data folder
// becomes a Chinese text in *warning (empty when there is none).
ui::MainFormEnvironment WindowEnvironment(const std::filesystem::path& programDir,
                                          QString* warning);

} // namespace app
