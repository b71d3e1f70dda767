#pragma once

#include "models/FilePathName.h"
#include "models/SavedConnection.h"

#include <QList>
#include <QString>

// The connection screen's rules that need no widget: names, texts and sizes derived from
// saved connections and the form's record.
namespace ConnectionRules {

// A new record for the form: schema "main", local, port 22, blue, row limit 100.
SavedConnection freshConnection();

// The trimmed name, or the file name of the path when the name is blank.
QString displayName(const SavedConnection &connection);

// "user@host:path" for a remote record (blank parts left out), the path for a local one.
QString rowSubtitle(const SavedConnection &connection);

// "<name> Copy", then "<name> Copy 2", "… 3", … until no stored record is named so.
QString duplicateName(const SavedConnection &connection, const QList<SavedConnection> &stored);

// Test, Save and Open need a path, and for a remote record a host, a user and a port in
// 1 … 65535.
bool isComplete(const SavedConnection &connection);

// The name the create panel proposes: "/" becomes "-", blank becomes "Untitled", and
// ".sqlite" is added when the name has no extension.
QString proposedDatabaseFileName(const QString &name);

// The form card: 475 (local) or 700 (remote) points, 44 more with an outcome line, limited to
// the area's height less 40 but never below 360.
int preferredCardHeight(SavedConnection::Location location, bool hasResult);
int cardHeight(SavedConnection::Location location, bool hasResult, int areaHeight);

// The saved-connections column follows the sidebar width setting within its bounds.
int columnWidth(double sidebarWidth);

// Group names sorted as a person reads them: by the locale, ignoring case.
QStringList sortedGroupNames(QStringList groups);

} // namespace ConnectionRules
