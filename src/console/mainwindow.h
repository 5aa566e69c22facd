#pragma once

#include <QMainWindow>
#include <memory>

namespace Ui {
class MainWindow;
}

// The console's only top-level window.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* pParent = nullptr);
    ~MainWindow() override;

    // The default title, or the executable's "AppTitle", with the version appended unless app.ini says no.
    static QString ComposeTitle();

private:
    std::unique_ptr<Ui::MainWindow> m_pUi;
};
