#pragma once

// The about window's content: the program's picture, its name and the
// running version and build.
//
// The version line shows the provider's raw values ("Version: 1.2, Build: 34"),
// each one empty when the provider has none. Nothing is read from the
// settings store and nothing is changed.
//
// Threads: main thread only. Lifetime: made by the window router for the
// "About" window; the version provider outlives it.

#include <QWidget>

class AppVersionProvider;
class QLabel;

class AboutView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 350;
    static constexpr int kImageSide = 200;
    static constexpr const char* kImage = ":/images/AboutImage.png";

    explicit AboutView(const AppVersionProvider& version, QWidget* parent = nullptr);

    // "Version: " + version + ", Build: " + build.
    static QString versionLine(const AppVersionProvider& version);

    QLabel* imageLabel() const { return image_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();

    QLabel* image_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
};
