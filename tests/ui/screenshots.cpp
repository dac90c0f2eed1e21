// Screenshots of the main window for the documentation: real time, a pass replay, a
// solar transit replay and a crossing of the nearby list, at Xining on 2026-09-21 around a solar transit at 02:59:30 UTC.
// Runs on a copy of the data files in a temporary folder:
//   xvfb-run -a build/tests/tiaoqiong-screenshots docs
#include "charts/ChartState.h"
#include "orbit/DateTime.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "tracking/TrackingState.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QPixmap>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

void Pump()
{
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool Save(QWidget& w, const fs::path& file)
{
    Pump();
    const bool ok = w.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiaoqiong-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);

    const fs::path folder =
        fs::temp_directory_path() / ("tq_screenshots_" + std::to_string(::getpid()));
    fs::create_directories(folder / "docs");
    for (const auto& entry : fs::directory_iterator(TQ_DATA_DIR))
        fs::copy_file(entry.path(), folder / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    const auto elements = platform::ReadLines(folder / "kjz.dat", true).value();
    platform::WriteLinesAtomic(folder / "set.dat",
                               {"101.76792", "36.63887", "46283", elements[3], elements[4], "0",
                                "1", "西宁", "localhost", "GET http://localhost/kjz.txt HTTP/1.1",
                                "", "0"},
                               true);

    orbit::DateTime clock(2026, 9, 21, 2, 59, 20);
    ui::MainFormEnvironment env;
    env.appFolder = folder;
    env.documentsFolder = QString::fromStdString((folder / "docs").string());
    env.showMessage = [](const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    };
    env.showTip = [](const std::string&) {};
    env.openUrl = [](const QUrl&) { return true; };
    env.now = [&clock] { return clock; };
    env.fetchNotice = [] { return netservice::NoticeFetchResult{-3, {}}; };
    env.fetchElements = [] { return netservice::ElementListResult{-3, {}}; };

    int failures = 0;
    {
        ui::TMainForm form(env);
        if (form.ExitRequested()) return 1;
        form.show();
        Pump();
        form.Timer1->stop(); // ticks are driven here, one by one
        form.Timer1Timer();
        failures += !Save(form, out / "window-realtime.png");

        // The pass list's first row, a few ticks into its replay.
        form.StringGrid1->setCurrentCell(0, 1);
        form.StringGrid1Click();
        Pump();
        for (int i = 0; i < 40; ++i) form.Timer1Timer();
        failures += !Save(form, out / "window-pass-replay.png");

        // The solar transit over the site, replayed near its middle.
        form.SpeedButton1->click();
        form.StringGrid1->setCurrentCell(0, 1);
        form.StringGrid1Click();
        Pump();
        const auto& row = form.session.Rows().transits[0];
        const orbit::DateTime start = row.start;
        const orbit::DateTime end = row.end;
        form.session.Seek(start + orbit::Duration((end - start).Ticks() / 2) -
                          orbit::Duration(20 * orbit::TicksPerMillisecond));
        form.Timer1Timer();
        failures += !Save(form, out / "window-solar-transit.png");

        // The transits near the site (the closing row of the list), the crossing at Xining
        // replayed: its direction and distance, bounds and width.
        form.session.GoLive(clock);
        form.StringGrid1->setCurrentCell(form.StringGrid1->rowCount() - 1, 1);
        form.StringGrid1Click();
        Pump();
        const auto& nearby = form.session.Rows().nearby;
        size_t closest = 0;
        for (size_t i = 0; i < nearby.size(); ++i)
            if (nearby[i].groundDistanceKm < nearby[closest].groundDistanceKm) closest = i;
        form.StringGrid1->setCurrentCell(int(closest), 1);
        form.StringGrid1Click();
        Pump();
        for (int i = 0; i < 2; ++i) form.Timer1Timer();
        failures += !Save(form, out / "window-nearby.png");
    }
    {
        // The top row in December with the shipped elements of 2026-09-18: their age in red
        // and the stale-element notice in the status line.
        clock = orbit::DateTime(2026, 12, 12, 2, 0, 0);
        ui::TMainForm form(env);
        if (form.ExitRequested()) return 1;
        form.show();
        Pump();
        form.Timer1->stop();
        const QPixmap row = form.grab(QRect(0, 0, form.width(), 64));
        const fs::path file = out / "window-top-row.png";
        const bool ok = row.save(QString::fromStdString(file.string()), "PNG");
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
        failures += !ok;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return failures == 0 ? 0 : 1;
}
