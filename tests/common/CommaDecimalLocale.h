#pragma once

// A comma-decimal locale (German) put in force for the life of the object
// or until restore(): the C locale of the whole process, the C++ global
// locale and, in programs with QtCore, Qt's default locale. The locale is
// built with localedef into a scratch folder that LOCPATH points at, so the
// machine needs no installed locales; where it cannot be built, available()
// is false and nothing changes.
//
//     testsupport::CommaDecimalLocale locale;
//     if (!locale.available())
//         GTEST_SKIP() << "no comma-decimal locale can be built here";
//     ... the work under the locale ...
//     locale.restore();
//     ASSERT_TRUE(locale.switched());
//     ASSERT_EQ(locale.probe(), "1,5"); // the locale really was in force

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>
#include <system_error>

#include <unistd.h>

#ifdef QT_CORE_LIB
#include <QLocale>
#endif

namespace testsupport {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
        : dir_(std::filesystem::temp_directory_path() / ("quorvane-locale-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef warns with a non-zero status and still writes the locale.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(dir_ / "de_DE.UTF-8" / "LC_NUMERIC")) {
            removeScratch();
            return;
        }
        available_ = true;
        active_ = true;
        if (const char* old = std::getenv("LOCPATH")) {
            hadLocpath_ = true;
            savedLocpath_ = old;
        }
        ::setenv("LOCPATH", dir_.c_str(), 1);
        previousC_ = std::setlocale(LC_ALL, nullptr);
        switched_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (switched_)
            previousGlobal_ = std::locale::global(std::locale("de_DE.UTF-8"));
#ifdef QT_CORE_LIB
        previousQt_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
#endif
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        probe_ = probe;
    }

    ~CommaDecimalLocale()
    {
        restore();
    }

    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    // Whether the locale could be built here at all.
    bool available() const
    {
        return available_;
    }
    // Whether the C library accepted it.
    bool switched() const
    {
        return switched_;
    }
    // 1.5 as printf wrote it while the locale was in force ("1,5" under it).
    const std::string& probe() const
    {
        return probe_;
    }

    // Puts everything back as it was; the destructor does it otherwise.
    void restore()
    {
        if (!active_)
            return;
        active_ = false;
#ifdef QT_CORE_LIB
        QLocale::setDefault(previousQt_);
#endif
        if (switched_)
            std::locale::global(previousGlobal_);
        std::setlocale(LC_ALL, previousC_.c_str());
        if (hadLocpath_)
            ::setenv("LOCPATH", savedLocpath_.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
        removeScratch();
    }

private:
    void removeScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    bool available_ = false;
    bool active_ = false;
    bool switched_ = false;
    bool hadLocpath_ = false;
    std::string savedLocpath_;
    std::string previousC_;
    std::locale previousGlobal_;
    std::string probe_;
#ifdef QT_CORE_LIB
    QLocale previousQt_;
#endif
};

} // namespace testsupport
