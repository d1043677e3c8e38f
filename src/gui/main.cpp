// SPDX-License-Identifier: MIT
// kazoemi: the window program. Files named on the command line are surveyed at start as if they
// had been dropped on the window.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/blockloopchoice.h"
#include "fmmain.h"
#include "qtsjis.h"
#include "screenshots.h"
#include "startup.h"
#include "util/outputfile.h"

int main(int argc, char* argv[])
{
    // Answered before QApplication, which ends the program when it finds no display.
    if (const auto text = kazoemi::InfoOptionText(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Refused before the window opens: a misspelt kernel name would otherwise give the best
    // kernels without a word.
    if (const char* unknown = kazoemi::UnknownBlockLoopVariable(); unknown != nullptr) {
        std::fprintf(stderr, "kazoemi: %s=%s names no kernels; it takes %s\n", kazoemi::kBlockLoopVariable, unknown,
                     kazoemi::BlockLoopNames().c_str());
        return 2;
    }
    QApplication app(argc, argv);
    kazoemi::SetUpApplication(app);
    // A window stopped by a signal (the session ending) while it saves leaves no temporary file.
    kazoemi::RemoveTemporariesOnSignals();

    std::vector<std::string> files;
    const QStringList arguments = QApplication::arguments();
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // The first "--" only ends the options (see InfoOptionText); it names no file.
        if (!optionsEnded && arguments[i] == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        files.push_back(kazoemi::PathBytes(QFileInfo(arguments[i]).absoluteFilePath()));
    }

    kazoemi::WindowOptions options;
    // Lets a test run or a screenshot keep its settings and log files away from the program.
    options.configDir = qEnvironmentVariable("KAZOEMI_CONFIG_DIR");
    kazoemi::TFmMain window(options);
    window.show();

    // Not a user option: pictures of every page for checking the layout, then the program ends.
    const QString screenshotDir = qEnvironmentVariable("KAZOEMI_SCREENSHOT_DIR");
    QTimer::singleShot(0, &window, [&window, &files, screenshotDir] {
        if (!files.empty()) {
            window.SurveyPaths(files);
        }
        if (!screenshotDir.isEmpty()) {
            for (const QString& file : kazoemi::SaveScreenshots(window, screenshotDir)) {
                std::printf("%s\n", file.toLocal8Bit().constData());
            }
            window.close();
        }
    });
    return QApplication::exec();
}
