#include "app/WorkspaceManager.h"
#include "app/WorkspaceTab.h"
#include "models/SavedConnection.h"
#include "viewmodel/AppViewModel.h"
#include "views/workspace/SQLiteTindleApp.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SQLiteTindleApp::configureApplication();
    SQLiteTindleApp tindle;
    tindle.start();

    // The file manager passes a database file it was asked to open with us (the desktop entry's
    // %f); the first tab opens it as a local file, as the connection screen's Open would.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        SavedConnection file;
        file.filePath = QFileInfo(arguments.at(1)).absoluteFilePath();
        tindle.workspaces()->selectedTab()->vm()->connectTo(file);
    }
    return QApplication::exec();
}
