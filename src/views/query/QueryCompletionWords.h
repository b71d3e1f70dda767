#pragma once

#include <QStringList>

class AppViewModel;

// The names the SQL editor completes for a workspace: the tables and views of the selected
// database, the columns the view model knows of that database's tables, and the columns of the
// selected table or view, each once. Keywords are not among them.
QStringList queryCompletionWords(const AppViewModel &vm);
