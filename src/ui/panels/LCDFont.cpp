/*
 * Loads the bundled LCD font at most once per process and builds LCD fonts from it. loaded() holds
 * a function-local static, so whichever of load or family is called first performs the load and
 * logs with its logger. On failure the family of the fixed-width system font is used instead, and
 * load returns false.
 */
#include "ui/panels/LCDFont.h"

#include "support/FileLogger.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace {

struct Loaded {
    bool ok = false;
    QString family;
};

Loaded loadOnce(FileLogger& logger)
{
    Loaded out;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(lcdfont::kResourcePath));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        logger.Log(enumLogLevel::error, "LCDFont", "load()",
                   std::string("Cannot load the LCD font ") + lcdfont::kResourceName
                       + "; LCD text is drawn in the fixed-width system font");
        out.family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        return out;
    }
    out.ok = true;
    out.family = families.front();
    return out;
}

const Loaded& loaded(FileLogger* logger)
{
    // The static is initialised only once, even if the first calls arrive concurrently. A null
    // logger falls back to the shared one, and any logger passed on later calls is ignored.
    static const Loaded once = loadOnce(logger ? *logger : FileLogger::shared());
    return once;
}

} // namespace

namespace lcdfont {

bool load(FileLogger* logger)
{
    return loaded(logger).ok;
}

QString family()
{
    return loaded(nullptr).family;
}

QFont at(double logicalPixels, double logicalDpi)
{
    QFont font(family());
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    // Pixels convert to points as pixels × 72 / dpi, so 24 px at 96 dpi gives 18 pt. A dpi of zero
    // or less is treated as 96, and the size never drops below 0.1.
    font.setPointSizeF(std::max(0.1, logicalPixels * 72.0 / (logicalDpi > 0 ? logicalDpi : 96.0)));
    return font;
}

} // namespace lcdfont
