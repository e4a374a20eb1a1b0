// The editor's main window. For now it is the empty, borderless full-screen frame that later
// parts of the editor fill in.
#pragma once

#include <QWidget>

class TFormDisplay : public QWidget {
public:
    explicit TFormDisplay(QWidget* parent = nullptr);
};

// The one main window, set while it exists.
extern TFormDisplay* FormDisplay;
