#pragma once

// What a window shows while its real content is not part of the program yet:
// the window keeps its title and says so in one line.

#include <QWidget>

class PlaceholderWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kText = "Not available yet";

    explicit PlaceholderWindow(QWidget* parent = nullptr);
};
