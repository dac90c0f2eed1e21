/*
 * Settles two things before the window exists: which Qt translation to install for Qt's own
 * dialogs, and which data folders to use, with any warning about them. Translation lookup tries
 * each wanted locale against each folder in turn and installs the first qtbase catalogue that
 * loads. The folder step refreshes the user's elements from the shipped ones only when the folders
 * have no problem, then turns the problem kind into a Chinese message.
 */
#include "app/WindowSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "netservice/ShippedElements.h"
#include "platform/Files.h"
#include "tracking/TrackingState.h"

namespace app {

QLocale InstallQtTranslations(QCoreApplication& app, const QString& programDir)
{
    const QLocale system = QLocale::system();
    QList<QLocale> wanted;
    // The system locale is tried first only when it is Chinese, so a traditional variant wins over
    // the simplified fallback.
    if (system.language() == QLocale::Chinese) wanted << system;
    wanted << QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    const QStringList folders = {programDir + "/translations",
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QLocale& locale : wanted) {
        for (const QString& folder : folders) {
            // Parented to app, so an installed translator lives as long as the application; a
            // translator that fails to load is deleted at once rather than kept attached.
            auto* translator = new QTranslator(&app);
            if (translator->load(locale, "qtbase", "_", folder)) {
                app.installTranslator(translator);
                return locale;
            }
            delete translator;
        }
    }
    return QLocale::c();
}

ui::MainFormEnvironment WindowEnvironment(const std::filesystem::path& programDir, QString* warning)
{
    const platform::DataFolders folders = platform::FindDataFolders(programDir);
    platform::RemoveStaleTemporaries(folders);
    // After an upgrade the user's elements take the newer sets and new targets shipped.
    if (folders.problem == platform::DataFolders::Problem::None)
        netservice::TakeNewerShippedElements(folders.user / "kjz.dat", folders.shipped / "kjz.dat",
                                             &tracking::TryLoadTarget);
    ui::MainFormEnvironment env;
    env.appFolder = folders.user;
    env.shareFolder = folders.shipped;
    // problemPath is shown only in the two messages that name a folder.
    const QString where = QString::fromStdString(platform::PathToUtf8(folders.problemPath));
    QString text;
    switch (folders.problem) {
    case platform::DataFolders::Problem::NoHome:
        text = QString::fromUtf8("找不到用户文件夹(HOME 未设置),观测位置和轨道参数将无法保存");
        break;
    case platform::DataFolders::Problem::CannotCreate:
        text = QString::fromUtf8("无法建立数据文件夹 %1,观测位置和轨道参数将无法保存").arg(where);
        break;
    case platform::DataFolders::Problem::CannotSeed:
        text = QString::fromUtf8("无法写入 %1,暂用安装目录中的数据").arg(where);
        break;
    case platform::DataFolders::Problem::None:
        break;
    }
    if (warning) *warning = text;
    return env;
}

} // namespace app
