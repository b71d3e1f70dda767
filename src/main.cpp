#include "views/workspace/SQLiteTindleApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    SQLiteTindleApp::configureApplication();
    SQLiteTindleApp tindle;
    tindle.start();
    return QApplication::exec();
}
