#pragma once

#include <QDateTime>
#include <QString>

// A short wording of when something happened, seen from `now`: "now", "5 sec. ago",
// "3 min. ago", "2 hr. ago", "yesterday", "4 days ago", "2 wk. ago", "3 mo. ago", "1 yr. ago";
// a moment after `now` reads "in 5 min.", "tomorrow", …
QString relativeDateText(const QDateTime &when, const QDateTime &now);
