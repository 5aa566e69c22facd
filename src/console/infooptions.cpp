#include "infooptions.h"

#include "hoiversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace {
bool AsksForInfo(int argc, char* argv[])
{
    static const char* const kInfoOptions[] = {"-h", "--help", "--help-all", "-v", "--version"};
    for (int i = 1; i < argc; ++i) {
        for (const char* szOption : kInfoOptions) {
            if (std::strcmp(argv[i], szOption) == 0)
                return true;
        }
    }
    return false;
}
} // namespace

void AnswerInfoOptions(int argc, char* argv[])
{
    if (!AsksForInfo(argc, argv))
        return;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("hoi-console");
    QCoreApplication::setApplicationVersion(HOI_VERSION_TEXT);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The desktop console of an HDMI-over-IP matrix and video wall installation: finds its encoders and "
        "decoders on the local network, builds scenes and video walls and applies them, runs them on "
        "schedules and relays infrared, serial and CEC commands. It reads its settings from app.ini beside "
        "the program (/etc/hoi-console/app.ini when installed) and keeps the project in "
        "~/DUDUdidaVU/project.hoi. The options of the Qt framework, such as -platform, are taken as well.");
    parser.addHelpOption();
    parser.addVersionOption();
    // Both options end the program here.
    parser.process(app);
}
